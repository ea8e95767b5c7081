// One game process for the suite scenarios: the stand-in game on the bench clock
// with Kestrovan.asi, a stand-in SA-MP client (build 1), and the suite's stand-in
// modules the scenario chooses, all in one game folder whose parent the scenario
// may also use (for the parent's tesavo.ini). What the siblings received is read
// from their call logs; the module's record is read and called as a sibling would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness/game_process.h"
#include "login_e2e_support.h"

namespace kestrovan::bench {

inline constexpr char kWelcomeStart[] = "{8B5CF6}[tesavo] {FFFFFF}Foloseste {A78BFA}/mods {FFFFFF}pentru setari";
inline constexpr uint32_t kMinusOne = 0xBF800000u;  // -1.0f as the 32-bit argument

struct SuiteOptions {
  // Built stand-ins copied under their own names, relative to standin\ (e.g.
  // "Vorlets.asi", "Centrivo.asi", "noresume\\Centrivo.asi", "Remendo.asi").
  std::vector<std::string> siblings{};
  // Names under which the self-describing member stand-in is copied ("Aurelia.asi",
  // "Brisa_faultclose.asi", ...).
  std::vector<std::string> members{};
  std::string tesavoIni{};      // contents of tesavo.ini beside the module; empty = none
  std::string parentTesavoIni{};  // contents of ..\tesavo.ini; empty = none
  bool samp = true;
  uint32_t fps = 60;
  int width = 800;
  int height = 600;
  bool leanFrames = true;
  bool worldReady = true;  // what the game's world-ready routine answers from the start
};

class SuiteGame {
 public:
  SuiteGame() = default;
  ~SuiteGame() {
    game_.Kill();
    if (!root_.empty() && EnvOr("KESTROVAN_KEEP_SCENARIOS").empty()) RemoveTree(root_);
  }

  bool Start(const SuiteOptions& options = {}) {
    options_ = options;
    root_ = Narrow(MakeScratchFolder(L"suite"));
    folder_ = root_ + "game\\";
    if (!CreateDirectoryA(folder_.c_str(), nullptr)) return Fail("cannot make " + folder_);
    const std::string standin = Narrow(BenchFolder()) + "standin\\";
    for (const std::string& s : options.siblings) {
      const std::string name = s.substr(s.find_last_of('\\') + 1);
      if (!CopyFileA((standin + s).c_str(), (folder_ + name).c_str(), FALSE)) return Fail("cannot copy " + s);
    }
    for (const std::string& m : options.members) {
      if (!AddMemberFile(m)) return false;
    }
    if (!options.tesavoIni.empty() && !WriteFileBytes(Widen(folder_ + "tesavo.ini"), options.tesavoIni)) {
      return Fail("cannot write tesavo.ini");
    }
    if (!options.parentTesavoIni.empty() &&
        !WriteFileBytes(Widen(root_ + "tesavo.ini"), options.parentTesavoIni)) {
      return Fail("cannot write ..\\tesavo.ini");
    }
    GameOptions game;
    game.folder = folder_.substr(0, folder_.size() - 1);
    game.benchClock = true;
    game.width = options.width;
    game.height = options.height;
    if (!game_.Start(game)) return Fail("start: " + game_.LastError());
    if (options.samp) {
      if (!game_.Load(Narrow(BenchFolder()) + "samp\\build1\\samp.dll")) return Fail("load samp.dll: " + game_.LastError());
      if (!Ok("samp server 127.0.0.1 7777 Test Server") || !Ok("samp name Player_One")) return false;
    }
    if (!Ok("fps " + std::to_string(options.fps))) return false;
    if (options.leanFrames && !Ok("frames lean")) return false;
    if (!options.worldReady && !Ok("world 0")) return false;
    if (!game_.Init()) return Fail("init: " + game_.LastError());
    return Frames(2);
  }

  // A copy of the member stand-in under `name` in the game folder (to load later with Load).
  bool AddMemberFile(const std::string& name) {
    const std::string built = Narrow(BenchFolder()) + "standin\\members\\SuiteMember.asi";
    if (!CopyFileA(built.c_str(), (folder_ + name).c_str(), FALSE)) return Fail("cannot copy the member as " + name);
    return true;
  }
  bool Load(const std::string& nameInFolder) {
    return game_.Load(folder_ + nameInFolder) || Fail("load " + nameInFolder + ": " + game_.LastError());
  }

  GameProcess& Game() { return game_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Error() const { return error_; }

  bool Ok(const std::string& line, std::string* text = nullptr) {
    const GameReply reply = game_.Command(line);
    if (!reply.ok) return Fail(line + ": " + reply.text);
    if (text != nullptr) *text = reply.text;
    return true;
  }
  bool Frames(uint32_t n) { return n == 0 || Ok("frame " + std::to_string(n)); }
  bool FramesFor(uint32_t ms) { return Frames((ms * options_.fps + 999) / 1000); }
  uint32_t Clock() {
    uint32_t ms = 0;
    game_.ReadClock(&ms);
    return ms;
  }

  // An export's 32-bit result; `ok` false when the call failed.
  uint32_t Invoke(const std::string& module, const std::string& exportAndArgs, bool* ok = nullptr) {
    std::string text;
    const bool done = Ok("invoke " + module + " " + exportAndArgs, &text);
    if (ok != nullptr) *ok = done;
    return done ? static_cast<uint32_t>(std::stoul(text.substr(0, 10), nullptr, 16)) : 0;
  }
  uint32_t CallAt(uint32_t address, const std::string& args = "") {
    std::string text;
    if (!Ok("callfn " + std::to_string(address) + (args.empty() ? "" : " " + args), &text)) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  }

  // The calls a stand-in sibling received since the last look, ';'-separated.
  std::string Calls(const std::string& module) {
    std::string text;
    if (!Ok("invoke " + module + " StandinSuite_Calls b:2048 2048 1", &text)) return "<" + error_ + ">";
    const size_t space = text.find(' ');
    std::string calls = space == std::string::npos ? std::string() : FromHex(text.substr(space + 1));
    calls.resize(calls.find('\0') == std::string::npos ? calls.size() : calls.find('\0'));
    return calls;
  }

  std::vector<std::string> Chat() {
    std::string text;
    return Ok("samp chat", &text) ? SplitBars(text) : std::vector<std::string>{};
  }
  std::vector<std::string> Sent() {
    std::string text;
    return Ok("samp sent", &text) ? SplitBars(text) : std::vector<std::string>{};
  }
  bool Line(const std::string& text) { return Ok("samp line " + text); }
  // The chat lines of the suite's welcome tip.
  std::vector<std::string> TipLines() {
    std::vector<std::string> tips;
    for (const std::string& line : Chat()) {
      if (line.find("[tesavo]") != std::string::npos) tips.push_back(line);
    }
    return tips;
  }
  std::string Env(const std::string& name) {
    std::string text;
    return Ok("getenv " + name, &text) ? text : "<" + error_ + ">";
  }

  // Bytes of the game process's memory.
  std::vector<uint8_t> Peek(uint32_t address, uint32_t size) {
    std::vector<uint8_t> bytes;
    if (!game_.Peek(address, size, &bytes)) Fail("peek: " + game_.LastError());
    return bytes;
  }
  std::string PeekText(uint32_t address) {
    const std::vector<uint8_t> bytes = Peek(address, 32);
    std::string text(bytes.begin(), bytes.end());
    return text.substr(0, text.find('\0'));
  }
  static uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | bytes[offset + i];
    return v;
  }

  // Kestrovan.asi's own record, as Tesavo_GetModInfo returns it.
  uint32_t OwnRecord() { return Invoke("Kestrovan.asi", "Tesavo_GetModInfo"); }
  // The settings window is open, asked through the record's isOpen.
  bool WindowOpen() {
    const uint32_t record = OwnRecord();
    const std::vector<uint8_t> bytes = Peek(record, 36);
    return bytes.size() == 36 && (CallAt(Word(bytes, 28)) & 0xFF) != 0;
  }

 private:
  static std::string EnvOr(const char* name) {
    char value[64] = {};
    return GetEnvironmentVariableA(name, value, sizeof value) != 0 ? value : "";
  }
  static void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(folder + name + "\\");
        } else {
          DeleteFileA((folder + name).c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
  }
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  SuiteOptions options_;
  GameProcess game_;
  std::string root_, folder_, error_;
};

}  // namespace kestrovan::bench
