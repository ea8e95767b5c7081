// What the module costs a game frame, in the stand-in game under Wine: the two
// per-frame events timed at their patched call sites against the same callees
// called untouched, on every client file of the bench (and without SA-MP), with
// and without samp.asi, idle, with a login dialog waiting and with a dialog only
// Ctrl+L fills; frames back to back and spaced 10 ms apart in real time. The unknown build without the patterns
// also shows that its code is searched once and the module still runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "harness/game_process.h"
#include "samp_standin.h"

namespace kestrovan::bench {
namespace {

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

std::string ClientPath(const char* folder) { return Narrow(BenchFolder()) + "samp\\" + folder + "\\samp.dll"; }

struct FrameFigures {
  double median = 0, p99 = 0, max = 0, base = 0;
  int over500 = 0;
  std::string spikes;  // "FRAME:US,..." of the frames above 0.5 ms
  bool ok = false;
};

FrameFigures TimeFrames(GameProcess& game, uint32_t frames, uint32_t spacingUs) {
  const GameReply reply = game.Command("timeframes " + std::to_string(frames) + " " + std::to_string(spacingUs));
  FrameFigures f;
  EXPECT_TRUE(reply.ok) << reply.text;
  if (!reply.ok) return f;
  auto fields = ReplyFields(reply.text);
  f.median = std::atof(fields["median"].c_str());
  f.p99 = std::atof(fields["p99"].c_str());
  f.max = std::atof(fields["max"].c_str());
  f.base = std::atof(fields["base"].c_str());
  f.over500 = std::atoi(fields["over500"].c_str());
  f.spikes = fields["spikes"];
  f.ok = true;
  return f;
}

std::string Triple(const FrameFigures& f) {
  char text[64];
  std::snprintf(text, sizeof text, "%7.2f %7.2f %8.1f", f.median, f.p99, f.max);
  return text;
}

// Seconds of frames spaced in real time: ten for `make bench`
// (KESTROVAN_FRAME_COST_SECONDS), a short run otherwise.
double SpacedSeconds() {
  const char* value = std::getenv("KESTROVAN_FRAME_COST_SECONDS");
  const double seconds = value != nullptr ? std::atof(value) : 0;
  return seconds > 0 ? seconds : 0.5;
}

constexpr uint32_t kSpacingUs = 10000;
constexpr uint32_t kBackToBackFrames = 5000;
constexpr char kLoginDialog[] = "Login|Welcome back, Player_One.~Enter your password to log in:|Login";
constexpr char kRegisteredDialog[] = "Account|This account is registered. Enter your password to login.|Enter";

struct Configuration {
  const char* folder;  // null: no SA-MP client
  bool canShowDialogs;
};

const Configuration kConfigurations[] = {
    {nullptr, false},       {"build1", true},  {"build2", true},  {"build3a", true},
    {"build3b", true},      {"build4", true},  {"build5", true},  {"build6", true},
    {"build7", true},       {"unknown", true}, {"unknown_bare", false},
};

// One game process: the module, a client (or none) and samp.asi (or not), after
// the renderer started and the first frames ran.
class CostGame {
 public:
  bool Start(const Configuration& c, bool sampAsi, std::string* why) {
    GameOptions options;
    options.traceOff = true;
    options.commandTimeoutMs = 120000;
    if (sampAsi) options.extraFiles.push_back(Narrow(BenchFolder()) + "samp\\asi\\samp.asi");
    if (!game_.Start(options)) return Fail(why, "start: " + game_.LastError());
    if (c.folder != nullptr) {
      if (!game_.Load(ClientPath(c.folder))) return Fail(why, "load samp.dll: " + game_.LastError());
      if (!Ok("samp server 127.0.0.1 7777 Test Server", why)) return false;
      if (c.canShowDialogs && !Ok("samp name Player_One", why)) return false;
    }
    if (!Ok("frames lean", why)) return false;
    const GameReply init = game_.Command("timeinit");
    if (!init.ok) return Fail(why, "init: " + init.text);
    initUs_ = std::atof(init.text.c_str());
    // Past the first second: command registration, the hooks and their first checks.
    return TimeFrames(game_, 120, kSpacingUs).ok;
  }
  bool Ok(const std::string& line, std::string* why) {
    const GameReply reply = game_.Command(line);
    return reply.ok || Fail(why, line + ": " + reply.text);
  }
  GameProcess& Game() { return game_; }
  double InitUs() const { return initUs_; }

 private:
  static bool Fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
  }
  GameProcess game_;
  double initUs_ = 0;
};

TEST(FrameCostFigures, WhatTheModuleAddsToAGameFrame) {
  const double seconds = SpacedSeconds();
  const uint32_t spacedFrames = static_cast<uint32_t>(seconds * 1e6 / kSpacingUs);
  std::printf("frame cost: what the module adds to one game frame (both events), in us; median p99 max\n");
  std::printf("  back to back: %u frames; spaced: %u frames %u ms apart (%.1f s)\n", kBackToBackFrames,
              spacedFrames, kSpacingUs / 1000, seconds);
  std::printf("  %-13s %-8s %-7s | %-25s | %-25s | %-7s | %s\n", "client", "samp.asi", "state",
              "back to back", "spaced", ">0.5 ms", "init event");
  std::map<std::string, double> idleMedian;
  for (const Configuration& c : kConfigurations) {
    for (bool sampAsi : {false, true}) {
      const std::string client = c.folder != nullptr ? c.folder : "(no samp.dll)";
      SCOPED_TRACE(client + (sampAsi ? " with samp.asi" : ""));
      CostGame game;
      std::string why;
      ASSERT_TRUE(game.Start(c, sampAsi, &why)) << why;
      // Idle; a login dialog waiting; a dialog only Ctrl+L fills (its keys read each frame).
      for (const char* state : {"idle", "dialog", "ctrl+L"}) {
        const bool dialog = std::strcmp(state, "idle") != 0;
        if (dialog) {
          if (!c.canShowDialogs) continue;
          const bool login = std::strcmp(state, "dialog") == 0;
          ASSERT_TRUE(game.Ok(std::string(login ? "samp show 1 3 " : "samp show 27 3 ") +
                                  (login ? kLoginDialog : kRegisteredDialog),
                              &why))
              << why;
          ASSERT_TRUE(TimeFrames(game.Game(), 60, kSpacingUs).ok);  // the engine took it in
        }
        const FrameFigures tight = TimeFrames(game.Game(), kBackToBackFrames, 0);
        const FrameFigures spaced = TimeFrames(game.Game(), spacedFrames, kSpacingUs);
        if (!tight.ok || !spaced.ok) continue;
        if (!dialog && !sampAsi) idleMedian[client] = tight.median;
        char init[32] = "";
        if (!dialog) std::snprintf(init, sizeof init, "%.0f us", game.InitUs());
        std::printf("  %-13s %-8s %-7s | %s | %s | %7d | %s\n", client.c_str(), sampAsi ? "yes" : "no",
                    state, Triple(tight).c_str(), Triple(spaced).c_str(),
                    tight.over500 + spaced.over500, init);
        if (!tight.spikes.empty()) std::printf("    frames above 0.5 ms back to back (frame:us): %s\n", tight.spikes.c_str());
        if (!spaced.spikes.empty()) std::printf("    frames above 0.5 ms spaced (frame:us): %s\n", spaced.spikes.c_str());
      }
      EXPECT_EQ(game.Game().Quit(), 0) << game.Game().LastError();
    }
  }
  double knownWorst = 0;
  for (const ClientCase& k : kKnownClients) knownWorst = std::max(knownWorst, idleMedian[k.folder]);
  if (knownWorst > 0) {
    std::printf("  unknown build without the patterns, idle back to back: %.2f us, %.2fx the slowest known build's\n",
                idleMedian["unknown_bare"], idleMedian["unknown_bare"] / knownWorst);
  }
}

// The first resolution on the unknown build without patterns searches its whole
// code for the four patterns; every later one costs a flag test and a module
// look-up.
TEST(FrameCostFigures, OneTimeScanOfAnUnknownBuild) {
  StandinClient client;
  ASSERT_TRUE(client.Load(kBareUnknownClient.folder));
  CodeSection code;
  ASSERT_TRUE(FindCodeSection(client.Base(), &code));
  LARGE_INTEGER frequency, t0, t1;
  QueryPerformanceFrequency(&frequency);
  auto us = [&] { return static_cast<double>(t1.QuadPart - t0.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart); };
  QueryPerformanceCounter(&t0);
  ResolveClientAddresses();
  QueryPerformanceCounter(&t1);
  const double first = us();
  std::vector<double> later;
  for (int i = 0; i < 1000; ++i) {
    QueryPerformanceCounter(&t0);
    ResolveClientAddresses();
    QueryPerformanceCounter(&t1);
    later.push_back(us());
  }
  std::sort(later.begin(), later.end());
  EXPECT_EQ(GetClientAddresses().dialogShow, 0u);
  std::printf("unknown build without the patterns: code section %.1f MB; first resolution (four scans) %.2f ms, "
              "later ones median %.2f us (max %.1f)\n",
              code.size / 1e6, first / 1000, later[later.size() / 2], later.back());
}

// The four scans against memchr over the same client code in this process (the
// module's own build, under Wine).
TEST(FrameCostFigures, ScansAgainstMemchrUnderWine) {
  StandinClient client;
  ASSERT_TRUE(client.Load(kBareUnknownClient.folder));
  CodeSection code;
  ASSERT_TRUE(FindCodeSection(client.Base(), &code));
  const auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(code.start));
  static const uint8_t kPatterns[4][21] = {
      {0x83, 0xEC, 0x14, 0x53, 0x55, 0x56, 0x57, 0x8B, 0xF9, 0x8B, 0x47, 0x28, 0x85, 0xC0},
      {0x83, 0xEC, 0x10, 0x53, 0x56, 0x57, 0x8B, 0x7C, 0x24, 0x20, 0x33, 0xDB, 0x3B, 0xFB, 0x8B, 0xF1, 0x7D, 0x17,
       0x39, 0x5E, 0x28},
      {0x81, 0xEC, 0xB0, 0x01, 0x00, 0x00, 0x53, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x28, 0x85, 0xC0},
      {0x51, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x04, 0x3D, 0xFF, 0xFF, 0x00, 0x00}};
  const size_t lengths[4] = {14, 21, 15, 12};
  // A byte the section does not hold, for memchr to look for in vain.
  bool seen[256] = {};
  for (uint32_t i = 0; i < code.size; ++i) seen[bytes[i]] = true;
  int absent = -1;
  for (int b = 0; b < 256 && absent < 0; ++b) absent = seen[b] ? -1 : b;
  const uint8_t* plain = bytes;
  std::vector<uint8_t> copy;
  if (absent < 0) {  // every byte occurs: look in a copy with one byte value replaced
    copy.assign(bytes, bytes + code.size);
    std::replace(copy.begin(), copy.end(), uint8_t{0xCC}, uint8_t{0xCD});
    plain = copy.data();
    absent = 0xCC;
  }
  LARGE_INTEGER frequency, t0, t1, t2;
  QueryPerformanceFrequency(&frequency);
  double scans = 0, chr = 0, plainScans = 0;
  const int rounds = 20;
  volatile uintptr_t sink = 0;
  for (int r = 0; r < rounds; ++r) {
    QueryPerformanceCounter(&t0);
    for (int p = 0; p < 4; ++p) {
      sink = sink + reinterpret_cast<uintptr_t>(ScanPattern(bytes, code.size, kPatterns[p], "xxxxxxxxxxxxxxxxxxxxx", lengths[p]));
    }
    QueryPerformanceCounter(&t1);
    for (int p = 0; p < 4; ++p) sink = sink + reinterpret_cast<uintptr_t>(std::memchr(plain, absent, code.size));
    QueryPerformanceCounter(&t2);
    scans += static_cast<double>(t1.QuadPart - t0.QuadPart);
    chr += static_cast<double>(t2.QuadPart - t1.QuadPart);
    if (r < 3) {
      QueryPerformanceCounter(&t0);
      for (int p = 0; p < 4; ++p) {
        sink = sink + reinterpret_cast<uintptr_t>(
                          ScanPatternPlain(bytes, code.size, kPatterns[p], "xxxxxxxxxxxxxxxxxxxxx", lengths[p]));
      }
      QueryPerformanceCounter(&t1);
      plainScans += static_cast<double>(t1.QuadPart - t0.QuadPart);
    }
  }
  const double ms = 1e3 / static_cast<double>(frequency.QuadPart);
  const char* widths[] = {"byte by byte", "SSE2", "AVX2"};
  std::printf("four scans of %.1f MB of client code under Wine (%s): %.2f ms, memchr x4 %.2f ms, ratio %.2f; "
              "byte-by-byte scans %.2f ms (%.1fx memchr)\n",
              code.size / 1e6, widths[static_cast<int>(WidestScanVectors())], scans * ms / rounds,
              chr * ms / rounds, scans / chr, plainScans * ms / 3, plainScans / 3 / (chr / rounds));
}

// The module on the unknown build without patterns, trace on: frames run, the
// code is searched once for each pattern, and what such a build allows still
// works (the log line, the game's own ESC).
TEST(UnknownBuildWithoutPatterns, ModuleRunsManyFramesAndSearchesTheCodeOnce) {
  GameProcess game;
  ASSERT_TRUE(game.Start()) << game.LastError();
  ASSERT_TRUE(game.Load(ClientPath(kBareUnknownClient.folder))) << game.LastError();
  ASSERT_TRUE(game.Init()) << game.LastError();
  constexpr uint32_t kFrames = 600;
  std::vector<std::string> log;
  for (uint32_t done = 0; done < kFrames; done += 100) {
    ASSERT_TRUE(game.Frame(100)) << game.LastError();
    const std::vector<std::string> part = game.Log();
    log.insert(log.end(), part.begin(), part.end());
  }
  std::map<std::string, int> scans;
  int bodies = 0;
  for (const std::string& line : log) {
    if (line.rfind("module:client scan: ", 0) == 0) {
      const std::string pattern = line.substr(20, 2);
      ++scans[pattern];
      EXPECT_NE(line.find(": none"), std::string::npos) << line;
    }
    if (line.rfind("module:frame ", 0) == 0 && line.find(": body") != std::string::npos) ++bodies;
  }
  EXPECT_EQ(scans, (std::map<std::string, int>{{"P1", 1}, {"P2", 1}, {"P3", 1}, {"P4", 1}}));
  EXPECT_EQ(bodies, static_cast<int>(kFrames));
  // The log line names the unknown build; nothing of the client was found.
  const std::vector<uint8_t> bytes = ReadFileBytes(game.Folder() + "\\Kestrovan.log");
  const std::string line(bytes.begin(), bytes.end());
  EXPECT_NE(line.find("stage=init_rw ver=0 client=none input=0x00000000 cmds=-1"), std::string::npos) << line;
  // The game keeps its ESC: the module holds nothing back.
  ASSERT_TRUE(game.Esc(true));
  ASSERT_TRUE(game.Frame(2)) << game.LastError();
  std::vector<uint8_t> esc;
  ASSERT_TRUE(game.Peek(0xB72F20 + 0x218, 2, &esc));
  EXPECT_EQ(esc, (std::vector<uint8_t>{0xFF, 0x00}));
  EXPECT_EQ(game.Quit(), 0) << game.LastError();
}

}  // namespace
}  // namespace kestrovan::bench
