// One game process for a login road: the stand-in game on the bench clock with
// Kestrovan.asi and one build of the stand-in SA-MP client, connected as
// Player_One to 127.0.0.1:7777, and the operations a road needs: dialogs shown by
// the "server", typing and buttons, real keys, frames at a frame rate, what the
// module reported (toasts, chat lines, trace), what the "server" received, and the
// scan of the game's memory for the password.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "harness/game_process.h"
#include "samp_standin.h"
#include "storage/account_store.h"
#include "storage/vault.h"
#include "storage_test_support.h"

namespace kestrovan::bench {

inline constexpr char kNick[] = "Player_One";
inline constexpr char kOtherNick[] = "Player_Two";
inline constexpr char kServerKey[] = "127.0.0.1:7777";
// Long enough (16 or more) that the scan also finds copies whose start a heap overwrote.
inline constexpr char kPassword[] = "Kv!pass-4817-Zebrina";
// Caption|body|button; '~' is a line break.
inline constexpr char kLoginDialog[] = "Login|Welcome back, Player_One.~Enter your password to log in:|Login";
inline constexpr int kLoginId = 1;
inline constexpr int kStylePassword = 3;
inline constexpr uint32_t kVirtualKeyControl = 0x11;

// A client file and where that build keeps the player's name: in its memory (the
// text object or the name routine), or only on the launcher's command line.
struct E2eClient {
  const char* folder;
  bool nameInMemory;
  // The stand-in mod that wraps every event call site (Sidewrap.asi) is loaded
  // after the module, as a player's other mods are.
  bool laterMod = false;
};
inline constexpr E2eClient kE2eClients[] = {
    {"build1", true},  {"build2", true}, {"build3a", true}, {"build3b", true},
    {"build4", false}, {"build5", false}, {"build6", true}, {"build7", true},
};
inline constexpr E2eClient kE2eClientsWithLaterMod[] = {
    {"build1", true, true},  {"build2", true, true},  {"build3a", true, true}, {"build3b", true, true},
    {"build4", false, true}, {"build5", false, true}, {"build6", true, true},  {"build7", true, true},
};

inline std::string ToHex(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : text) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

inline std::string FromHex(std::string_view hex) {
  std::string text;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    text.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return text;
}

inline std::vector<std::string> SplitBars(const std::string& text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t at = 0;
  while (true) {
    const size_t next = text.find('|', at);
    parts.push_back(text.substr(at, next - at));
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return parts;
}

struct ServerResponse {
  int id = 0;
  int button = 0;
  std::string text;
};

struct ChatLine {
  uint32_t colour = 0;
  std::string text;
};

struct MemoryHit {
  std::string address, kind, owner;
};

// Settings written to Kestrovan.ini before the renderer starts; the defaults otherwise.
struct E2eSettings {
  int enabled = 1, autoSubmit = 1, submitDelayMs = 300, captureOnLogin = 1, chatNotifications = 1;
};

struct E2eOptions {
  E2eSettings settings;
  bool vorlets = false;       // the stand-in Vorlets.asi beside the module
  std::vector<std::string> extraFiles;  // further modules copied beside it
  int otherAccounts = 0;      // saved accounts Player_00.. on another server, besides any seeded one
  bool seedPassword = false;  // the vault already holds kPassword for Player_One
  const char* seeded = kPassword;
  bool seededLoginEnabled = true;
  bool seededNeverAsk = false;
  uint32_t fps = 60;
  bool benchClock = true;
  // Kestrovan.asi loaded from this folder (Windows path, with its trailing "\") rather
  // than from a copy in the game folder: the module keeps its files there. No
  // Kestrovan.ini is written for it; the module runs on its defaults.
  std::string moduleFolder;
  // Another process holds the vault open without sharing while the module starts.
  bool vaultLockedAtStart = false;
  int width = 800;  // the game's back buffer
  int height = 600;
  bool noD3dx = false;  // the module finds no d3dx9_43.dll
  std::string nickname = kNick;  // the player's name
  std::string iniExtra;  // further lines of Kestrovan.ini after the [Kestrovan] section
  bool traceOff = false;  // the module's developer trace off, as in the real game (timed figures)
};

class E2eGame {
 public:
  explicit E2eGame(const E2eClient& client) : client_(client) {}

  // Starts the game and brings it to a running session; false with a reason.
  bool Start(const E2eOptions& options = {}) {
    options_ = options;
    GameOptions game;
    game.benchClock = options.benchClock;
    game.width = options.width;
    game.height = options.height;
    game.noD3dx = options.noD3dx;
    game.traceOff = options.traceOff;
    if (options.vorlets) game.extraFiles.push_back(Narrow(BenchFolder()) + "standin\\Vorlets.asi");
    if (!options.moduleFolder.empty()) {
      game.copyModule = false;
      const std::string& m = options.moduleFolder;
      game.commandLineArgs = "--asi-dir \"" + m.substr(0, m.size() - 1) + "\"";
    }
    if (client_.laterMod) game.extraFiles.push_back(Narrow(BenchFolder()) + "standin\\Sidewrap.asi");
    game.extraFiles.insert(game.extraFiles.end(), options.extraFiles.begin(), options.extraFiles.end());
    if (!game_.Start(game)) return Fail("start: " + game_.LastError());
    if (client_.laterMod && (game_.LoadedModules().size() < 2 || game_.LoadedModules()[0] != "Kestrovan.asi" ||
                             game_.LoadedModules()[1] != "Sidewrap.asi")) {
      return Fail("the later mod was not loaded after the module");
    }
    // The roads count the login engine's chat lines: the suite's welcome line is
    // taken as sent by a sibling (it has its own tests).
    if (!Ok("env TESAVO_WELCOME_SENT 1")) return false;
    const std::string folder = StorageFolder();
    const E2eSettings& s = options.settings;
    const std::string ini = "[Kestrovan]\r\nEnabled=" + std::to_string(s.enabled) +
                            "\r\nAutoSubmit=" + std::to_string(s.autoSubmit) +
                            "\r\nSubmitDelayMs=" + std::to_string(s.submitDelayMs) +
                            "\r\nCaptureOnLogin=" + std::to_string(s.captureOnLogin) +
                            "\r\nChatNotifications=" + std::to_string(s.chatNotifications) + "\r\n" +
                            options.iniExtra;
    if (options.moduleFolder.empty() && !WriteFileBytes(Widen(folder + "Kestrovan.ini"), ini)) {
      return Fail("cannot write Kestrovan.ini");
    }
    if (options.seedPassword || options.seededNeverAsk || options.otherAccounts > 0) {
      // Sealed here as the module seals it: same user, same entropy.
      StartRunIn(Widen(folder));
      std::string sealed;
      if (options.seedPassword &&
          !SealPassword(options.seeded, std::string_view(options.seeded).size(), sealed)) {
        return Fail("cannot seal the seeded password");
      }
      // A never-ask account alone has no password: SetNeverAsk below makes its record.
      if (options.seedPassword &&
          !StoreAccount(kServerKey, "Test Server", kServerKey, kNick, sealed, options.seededLoginEnabled)) {
        return Fail("cannot store the seeded account");
      }
      if (options.seededNeverAsk && !SetNeverAsk(kServerKey, "Test Server", kServerKey, kNick, true)) {
        return Fail("cannot mark never-ask");
      }
      for (int i = 0; i < options.otherAccounts; ++i) {
        char nick[16];
        std::snprintf(nick, sizeof nick, "Player_%02d", i);
        std::string other;
        if (!SealPassword("other-pass", 10, other) ||
            !StoreAccount("10.0.0.9:7777", "Other Server", "10.0.0.9:7777", nick, other, i % 3 != 0)) {
          return Fail("cannot store the other accounts");
        }
      }
    }
    // Builds without the name in memory take it from the launcher's -n, as SA-MP starts the game.
    if (!client_.nameInMemory && !Ok("cmdline -n " + options.nickname)) return false;
    if (!game_.Load(Narrow(BenchFolder()) + "samp\\" + client_.folder + "\\samp.dll")) {
      return Fail("load samp.dll: " + game_.LastError());
    }
    if (!Ok("samp server 127.0.0.1 7777 Test Server")) return false;
    if (client_.nameInMemory && !Ok("samp name " + options.nickname)) return false;
    if (!Ok("fps " + std::to_string(options.fps)) || !Ok("frames lean")) return false;
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (options.vaultLockedAtStart) {
      lock = CreateFileW(Widen(folder + "Kestrovan.vault").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (lock == INVALID_HANDLE_VALUE) return Fail("cannot lock the vault");
    }
    const bool started = game_.Init() && game_.Frame(2);
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    if (!started) return Fail("init: " + game_.LastError());
    TakeTrace();
    return true;
  }

  // Where the module keeps its files, with the trailing "\".
  std::string StorageFolder() const {
    return options_.moduleFolder.empty() ? game_.Folder() + "\\" : options_.moduleFolder;
  }

  GameProcess& Game() { return game_; }
  // How often the later mod's hook over a client routine ran (0 Show, 1 Close,
  // 2 Hide, 3 send); -1 when it cannot be asked.
  int LaterModClientHookRuns(int which) {
    std::string text;
    if (!Ok("invoke Sidewrap.asi Sidewrap_ClientHookRuns " + std::to_string(which), &text)) return -1;
    return static_cast<int>(std::strtoul(text.c_str(), nullptr, 16));
  }
  const std::string& Error() const { return error_; }
  uint32_t Fps() const { return options_.fps; }
  // The longest time one frame advances the bench clock.
  uint32_t FrameMs() const { return (1000 + options_.fps - 1) / options_.fps; }

  // Sends a command; the reply text, or failure recorded in Error().
  bool Ok(const std::string& line, std::string* text = nullptr) {
    const GameReply reply = game_.Command(line);
    if (!reply.ok) return Fail(reply.text);
    if (text != nullptr) *text = reply.text;
    return true;
  }

  uint32_t Clock() {
    uint32_t ms = 0;
    if (!game_.ReadClock(&ms)) Fail("clock: " + game_.LastError());
    return ms;
  }

  bool Frames(uint32_t n) { return n == 0 || Ok("frame " + std::to_string(n)); }
  // Frames until the clock has moved on by at least `ms`.
  bool FramesFor(uint32_t ms) { return Frames((ms * options_.fps + 999) / 1000); }
  // A long wait: the clock jumps (a stalled frame), then a few frames run.
  bool Wait(uint32_t ms) {
    if (ms > 200 && !game_.AdvanceClock(ms - 200)) return Fail("clock: " + game_.LastError());
    return FramesFor(ms > 200 ? 200 : ms);
  }
  // Frames, one at a time, until the clock reaches `target`.
  bool FramesUntilClock(uint32_t target) {
    for (int32_t left = static_cast<int32_t>(target - Clock()); left > 0;
         left = static_cast<int32_t>(target - Clock())) {
      // Whole frames that stay at or before the target, then single frames.
      const uint32_t frames = static_cast<uint32_t>(left) * options_.fps / 1000;
      if (!Frames(frames > 1 ? frames - 1 : 1)) return false;
    }
    return true;
  }
  // Frames one at a time until a trace line containing `text` appears; the clock
  // of that frame, or 0.
  uint32_t FrameUntilTrace(const std::string& text, uint32_t maxFrames) {
    for (uint32_t i = 0; i < maxFrames; ++i) {
      if (!Frames(1)) return 0;
      for (const std::string& line : TakeTrace()) {
        if (line.find(text) != std::string::npos) return Clock();
      }
    }
    return 0;
  }

  // After an auto-submit: frames until the login is reported (the login dialog has
  // stayed away for 2500 ms); the clock of that frame, or 0.
  uint32_t UntilLoggedIn() {
    if (!Wait(2450)) return 0;
    return FrameUntilTrace("login: accepted", 200);
  }

  // The server shows a dialog (the login dialog by default); the clock then.
  uint32_t Show(int id = kLoginId, const char* dialog = kLoginDialog, int style = kStylePassword) {
    if (!Ok("samp show " + std::to_string(id) + " " + std::to_string(style) + " " + dialog)) return 0;
    return Clock();
  }
  // A dialog that appears without the client's Show routine (no Show detour).
  uint32_t ShowUnhooked(int id, const char* captionAndBody, int style = kStylePassword) {
    if (!Ok("samp unhooked " + std::to_string(id) + " " + std::to_string(style) + " " + captionAndBody)) return 0;
    return Clock();
  }
  bool Type(std::string_view text) { return Ok("samp type " + ToHex(text)); }
  bool Press(int button) { return Ok("samp press " + std::to_string(button)); }
  bool Hide() { return Ok("samp hide"); }
  bool ChatInputOpen(bool open) { return Ok(std::string("samp chatopen ") + (open ? "1" : "0")); }
  // The player enters a chat line, exactly as given.
  bool Line(const std::string& text) { return Ok("samp line " + text); }
  bool SetName(const char* name) { return Ok(std::string("samp name ") + name); }
  bool SetHost(const char* host) { return Ok(std::string("samp server ") + host + " 7777 Test Server"); }
  // Another account: the nickname where the build keeps it in memory, else the server.
  bool SwitchAccount(bool away) {
    if (client_.nameInMemory) return SetName(away ? kOtherNick : kNick);
    return SetHost(away ? "127.0.0.2" : "127.0.0.1");
  }

  // The stand-in Vorlets.asi's answers: the dialog known, its save box shown and
  // ticked, the text of its own input field (and whether it reports one).
  bool Vorlets(bool known, bool shown, bool ticked, std::string_view input = "", bool inputResult = false) {
    std::string line = std::string("vorlets ") + (known ? "1 " : "0 ") + (shown ? "1 " : "0 ") +
                       (ticked ? "1 " : "0 ") + (inputResult ? "1" : "0");
    if (!input.empty()) line += " " + ToHex(input);
    return Ok(line);
  }
  // Calls of Vorlets.asi's SetInputText and the last text set.
  int VorletsLastSet(std::string* text) {
    std::string reply;
    if (!Ok("vorlets lastset", &reply)) return -1;
    const size_t space = reply.find(' ');
    *text = FromHex(space == std::string::npos ? "" : reply.substr(space + 1));
    return std::stoi(reply.substr(0, space));
  }
  // The module's checkbox export called inside the game by name or ordinal 1;
  // "RESULT HAS" (HAS starts true, so an unwritten output shows).
  std::string Query(bool byName, int id, const char* dialog, int style = kStylePassword) {
    std::string reply;
    Ok(std::string("query ") + (byName ? "name " : "ordinal ") + std::to_string(id) + " " +
           std::to_string(style) + " " + dialog,
       &reply);
    return reply;
  }
  std::string Ini() {
    std::string bytes;
    kestrovan::bench::ReadFileBytes(Widen(StorageFolder() + "Kestrovan.ini"), bytes);
    return bytes;
  }

  std::string EditBox() {
    std::string hex;
    return Ok("samp edit", &hex) ? FromHex(hex) : "<no edit box>";
  }

  // Real key events of the game window (foreground).
  bool Keys(bool down, std::initializer_list<uint32_t> keys) {
    std::string line = down ? "keys down" : "keys up";
    for (uint32_t k : keys) line += " " + std::to_string(k);
    return Ok(line);
  }
  // Ctrl+key pressed for one frame and released, then one more frame.
  bool CtrlPress(char key) {
    return Keys(true, {kVirtualKeyControl, static_cast<uint32_t>(key)}) && Frames(1) &&
           Keys(false, {static_cast<uint32_t>(key), kVirtualKeyControl}) && Frames(1);
  }

  std::vector<ServerResponse> Responses() {
    std::string text;
    std::vector<ServerResponse> out;
    if (!Ok("samp responses", &text)) return out;
    for (const std::string& part : SplitBars(text)) {
      ServerResponse r;
      const size_t a = part.find(','), b = part.find(',', a + 1);
      r.id = std::stoi(part.substr(0, a));
      r.button = std::stoi(part.substr(a + 1, b - a - 1));
      r.text = FromHex(part.substr(b + 1));
      out.push_back(r);
    }
    return out;
  }

  std::vector<ChatLine> Chat() {
    std::string text;
    std::vector<ChatLine> out;
    if (!Ok("samp chat", &text)) return out;
    for (const std::string& part : SplitBars(text)) {
      out.push_back({static_cast<uint32_t>(std::stoul(part.substr(0, 8), nullptr, 16)), part.substr(9)});
    }
    return out;
  }
  std::vector<std::string> ChatTexts() {
    std::vector<std::string> texts;
    for (const ChatLine& line : Chat()) texts.push_back(line.text);
    return texts;
  }
  std::vector<std::string> Sent() {
    std::string text;
    return Ok("samp sent", &text) ? SplitBars(text) : std::vector<std::string>{};
  }

  // The module's trace since the last call, without the per-frame lines; kept
  // for Toasts().
  std::vector<std::string> TakeTrace() {
    std::vector<std::string> lines;
    for (const std::string& entry : game_.Log()) {
      if (entry.rfind("module:", 0) != 0) continue;
      const std::string line = entry.substr(7);
      if (line.rfind("frame ", 0) == 0 || line.rfind("event: ", 0) == 0 || line.rfind("drawing: ", 0) == 0) {
        continue;
      }
      lines.push_back(line);
      trace_.push_back(line);
    }
    return lines;
  }
  // Every toast posted so far, as "TEXT (N ms)".
  std::vector<std::string> Toasts() {
    TakeTrace();
    std::vector<std::string> toasts;
    for (const std::string& line : trace_) {
      if (line.rfind("toast: ", 0) == 0) toasts.push_back(line.substr(7));
    }
    return toasts;
  }
  bool Traced(const std::string& text) {
    TakeTrace();
    for (const std::string& line : trace_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::string Vault() {
    std::string bytes;
    kestrovan::bench::ReadFileBytes(Widen(StorageFolder() + "Kestrovan.vault"), bytes);
    return bytes;
  }

  // Every copy of the text in the game's memory.
  std::vector<MemoryHit> Scan(std::string_view text) {
    std::string reply;
    if (!Ok("scan " + ToHex(text), &reply)) return {};
    return Hits(reply);
  }
  // Every place in the game's memory holding `bytes` where `mask` is 0xFF (a mask
  // byte of 0 leaves that byte free); the two of one size.
  std::vector<MemoryHit> ScanMasked(std::string_view bytes, std::string_view mask) {
    std::string reply;
    if (!Ok("scanmask " + ToHex(bytes) + " " + ToHex(mask), &reply)) return {};
    return Hits(reply);
  }

 private:
  static std::vector<MemoryHit> Hits(const std::string& reply) {
    std::vector<MemoryHit> hits;
    std::vector<std::string> parts = SplitBars(reply);
    for (size_t i = 1; i < parts.size(); ++i) {
      MemoryHit hit;
      const size_t a = parts[i].find(' '), b = parts[i].find(' ', a + 1);
      hit.address = parts[i].substr(0, a);
      hit.kind = parts[i].substr(a + 1, b - a - 1);
      hit.owner = parts[i].substr(b + 1);
      hits.push_back(hit);
    }
    return hits;
  }

  bool Fail(const std::string& why) {
    error_ = why;
    ADD_FAILURE() << client_.folder << ": " << why;
    return false;
  }

  E2eClient client_;
  E2eOptions options_;
  GameProcess game_;
  std::string error_;
  std::vector<std::string> trace_;
};

// Memory the module owns: its image, the heaps it allocates from, the game thread's
// stack it runs on. The bench keeps its own copies on a private heap ("heap:bench"),
// and the client's edit box and "server" record lie in samp.dll's image.
inline bool OwnedByModule(const MemoryHit& hit) {
  if (hit.owner == "image:Kestrovan.asi" || hit.owner == "stack:main") return true;
  return hit.owner.rfind("heap:", 0) == 0 && hit.owner.rfind("heap:bench", 0) != 0;
}

// No copy of the password in memory the module owns; every hit is listed.
inline void ExpectNoModuleCopies(E2eGame& game, std::string_view password, bool expectClientCopy = true) {
  const std::vector<MemoryHit> hits = game.Scan(password);
  std::string all;
  bool clientCopy = false;
  for (const MemoryHit& hit : hits) {
    all += "\n  " + hit.address + " " + hit.kind + " " + hit.owner;
    if (hit.owner == "image:samp.dll") clientCopy = true;
  }
  for (const MemoryHit& hit : hits) {
    EXPECT_FALSE(OwnedByModule(hit)) << "password copy at " << hit.address << " (" << hit.kind << ") in "
                                     << hit.owner << "; every copy:" << all;
  }
  // The scan sees the copies the client keeps (its edit box, the server's record).
  if (expectClientCopy) {
    EXPECT_TRUE(clientCopy) << "the scan missed the client's copy; hits:" << all;
  }
}

}  // namespace kestrovan::bench
