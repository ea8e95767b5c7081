// Walks the real Kestrovan.asi through a short game session in the stand-in game
// and tells, frame by frame, what the module did: which game event ran, when the
// game's own routine ran, and what the module reported. Ends by checking that the
// game's bytes are as before once the module is unloaded. Then plays a player's
// evening with the stand-in SA-MP client: a password typed and saved with Ctrl+S,
// the automatic login on the next visit, a login the server refuses, and a login
// dialog the rules do not know, filled with Ctrl+L and remembered. All the
// while a second mod (the stand-in Sidewrap.asi) wraps the same event call sites,
// loaded after the module as an ASI loader would.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/standin_layout.h"
#include "harness/game_process.h"

using namespace kestrovan::bench;

namespace {

// Tests the prefixes in order; an entry with none of them is printed as it stands. The number
// given to substr is the length of the prefix cut off: 7 for "callee:", 4 for "mod:".
std::string Plain(const std::string& entry) {
  if (entry.rfind("callee:", 0) == 0) return "  the game's own " + entry.substr(7) + " routine ran";
  if (entry.rfind("mod:", 0) == 0) {  // "mod:NAME before|after EVENT"
    // For "mod:A before B" the rest is "A before B": space is 1 and second is 8, so the name is
    // "A", the 6 characters from position 2 are "before" and the event is "B". A name with a space
    // in it would shift these cuts.
    const std::string line = entry.substr(4);
    const size_t space = line.find(' '), second = line.find(' ', space + 1);
    const std::string name = line.substr(0, space), event = line.substr(second + 1);
    if (line.compare(space + 1, second - space - 1, "before") == 0) {
      return "  " + name + "'s wrapper of the " + event + " event began";
    }
    return "  " + name + "'s wrapper of the " + event + " event got the result back";
  }
  if (entry.rfind("module:", 0) != 0) return "  " + entry;
  const std::string line = entry.substr(7);
  if (line.rfind("event: ", 0) == 0) return "  Kestrovan handled the " + line.substr(7) + " event";
  if (line.find(": body") != std::string::npos) return "  Kestrovan ran its once-per-frame work (" + line + ")";
  if (line.rfind("drawing: device ", 0) == 0) return "  Kestrovan got the Direct3D device " + line.substr(16) + " to draw its overlay";
  if (line == "cleanup") return "  Kestrovan cleaned up what it had installed";
  return "  Kestrovan: " + line;
}

// Prints the title before the running check and the entries after it. False means that the game
// has ended, and callers treat that as a failed step.
bool Tell(GameProcess& game, const char* what) {
  std::printf("%s\n", what);
  const std::vector<std::string> log = game.Log();
  if (!game.Running()) return false;
  if (log.empty()) std::printf("  (nothing happened)\n");
  for (const std::string& entry : log) std::printf("%s\n", Plain(entry).c_str());
  return true;
}

// Takes the bytes of the cells that play may change, in the order of kCellsChangedInPlay, and a
// checksum of the whole image. main pokes the cells back by the same index, so the order must
// stay.
bool Snapshot(GameProcess& game, std::vector<std::vector<uint8_t>>* cells, uint32_t* sum) {
  cells->clear();
  for (const CellRange& r : kCellsChangedInPlay) {
    std::vector<uint8_t> bytes;
    if (!game.Peek(r.first, r.size, &bytes)) return false;
    cells->push_back(bytes);
  }
  return game.Checksum(kGameImageFirst, kGameImageEnd - kGameImageFirst, sum);
}

// Reads every event call site of the game, in event order.
bool ReadSites(GameProcess& game, std::vector<std::vector<uint8_t>>* sites) {
  // Cleared so that two readings have the same length and order, and entry i of one can be
  // compared with entry i of the other.
  sites->clear();
  for (size_t e = 0; e < kStandinEventCount; ++e) {
    const SiteList list = StandinSitesOf(static_cast<StandinEvent>(e));
    for (size_t i = 0; i < list.count; ++i) {
      std::vector<uint8_t> bytes;
      if (!game.Peek(list.sites[i], 6, &bytes)) return false;
      sites->push_back(bytes);
    }
  }
  return true;
}

constexpr char kSecondMod[] = "Sidewrap.asi";

std::string SecondModPath() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string exe(path, n);
  return exe.substr(0, exe.find_last_of("\\/")) + "\\standin\\" + kSecondMod;
}

// Returns 1 so that a caller can report and leave in one statement; main hands the value on as the
// exit code.
int Fail(GameProcess& game, const char* step) {
  std::printf("FAILED at %s: %s\n", step, game.LastError().c_str());
  return 1;
}

}  // namespace

//-----------------------------------------------------------------------------
// The login story
//-----------------------------------------------------------------------------

constexpr char kPassword[] = "Kv!pass-4817";
constexpr char kNewPassword[] = "Kv!pass-9902";
constexpr char kLoginDialog[] = "Login|Welcome back, Player_One.~Enter your password to log in:|Login";
// Refused by the login rules: "registered" holds the exclusion word "register".
constexpr char kRegisteredDialog[] = "Account|This account is registered. Enter your password to login.|Enter";

// The [LearnedLogins] section of the game folder's Kestrovan.ini, one line per line.
std::vector<std::string> LearnedSection(const std::string& folder) {
  // The section header is kept as element 0, so learned lines start at index 1. A file that cannot
  // be opened gives an empty list.
  std::vector<std::string> lines;
  FILE* f = std::fopen((folder + "\\Kestrovan.ini").c_str(), "rb");
  if (f == nullptr) return lines;
  char line[512];
  bool in = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // Binary mode leaves the CR of a CR LF ending in the text. Both characters are stripped, or
    // the comparison with the section name would fail.
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // A line that starts with a bracket decides the flag anew, so the next section's header ends
    // the copying.
    if (!text.empty() && text[0] == '[') in = text == "[LearnedLogins]";
    if (in) lines.push_back(text);
  }
  std::fclose(f);
  return lines;
}

std::string ExeFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of("\\/"));
}

// Two digits per byte keep spaces and punctuation of a password out of the command line: 'K' is
// 0x4B and becomes "4B". The loop takes unsigned char so that bytes above 127 still give a valid
// index into kDigits.
std::string ToHex(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : text) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

// Undoes ToHex: "4B76" gives "Kv". A lone digit at the end is ignored, and empty input gives empty
// text.
std::string FromHex(const std::string& hex) {
  std::string text;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    text.push_back(static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  }
  return text;
}

// Splits at the bars and keeps empty parts: "a||b" gives three. Empty text gives no parts at all,
// so a reply with nothing in it counts as zero lines.
std::vector<std::string> Bars(const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (!text.empty()) {
    const size_t next = text.find('|', at);
    // With no bar left, next is npos; the length is then huge and substr stops at the end of the
    // text.
    parts.push_back(text.substr(at, next - at));
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return parts;
}

// A password as the demo shows it: never in the clear.
std::string Masked(const std::string& password) {
  std::string shown(password.size(), '*');
  if (password == kPassword) return shown + " (the password typed first)";
  if (password == kNewPassword) return shown + " (the new password)";
  return shown + (password.empty() ? "(empty)" : " (something else)");
}

// Chat text without the client's {RRGGBB} colour codes, as the player reads it.
std::string Uncoloured(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A code is 8 characters long, so the first closing brace must sit exactly 7 after the opening
    // one; "{ab}" stays as text. Adding 7 here plus the loop's own step passes the whole code.
    if (text[i] == '{' && i + 7 < text.size() + 1 && text.find('}', i) == i + 7) {
      i += 7;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Drives one game through bench commands and narrates it. It remembers how many chat lines and
// responses were printed, so that Tell reports only new ones. It holds a reference, so the game
// must outlive it.
class Story {
 public:
  explicit Story(GameProcess& game) : game_(game) {}

  // Prints a refusal itself, so callers need only stop. On failure *text keeps its old value.
  bool Do(const std::string& line, std::string* text = nullptr) {
    const GameReply reply = game_.Command(line);
    if (!reply.ok) {
      std::printf("  (bench command failed: %s)\n", reply.text.c_str());
      return false;
    }
    if (text != nullptr) *text = reply.text;
    return true;
  }
  uint32_t Clock() {
    uint32_t ms = 0;
    game_.ReadClock(&ms);
    return ms;
  }
  // The difference is in unsigned 32-bit milliseconds. The waits of the story add up to about 695
  // million, well inside the range of about 4295 million.
  void Say(const char* what) { std::printf("[t=%6.2f s] %s\n", (Clock() - start_) / 1000.0, what); }
  void Begin() { start_ = Clock(); }

  // What the module told the player since the last look: chat lines and toasts.
  void Tell() {
    std::string chat;
    if (Do("samp chat", &chat)) {
      // The reply is taken as the whole chat so far, so the loop starts at the first line not yet
      // printed.
      const std::vector<std::string> lines = Bars(chat);
      for (size_t i = chatSeen_; i < lines.size(); ++i) {
        std::printf("             chat:   %s\n", Uncoloured(lines[i].substr(9)).c_str());
      }
      chatSeen_ = lines.size();
    }
    for (const std::string& entry : game_.Log()) {
      if (entry.rfind("module:toast: ", 0) == 0) {
        std::printf("             toast:  %s\n", entry.substr(14).c_str());
      } else if (entry.rfind("module:offer: captured", 0) == 0) {
        // Prints nothing yet: this entry tells whether the coming prompt saves or updates. The
        // prompt may turn up in a later call of Tell, so the answer is kept in a field.
        update_ = entry.find("(update)") != std::string::npos;
      } else if (entry.rfind("module:learn: shown", 0) == 0) {
        std::printf("             prompt: Remember this login for Test Server?  [Ctrl+S] remember  [Ctrl+N] no\n");
      } else if (entry.rfind("module:offer: shown", 0) == 0) {
        std::printf("             prompt: %s password for Player_One?  [Ctrl+S] save  [Ctrl+N] never\n",
                    update_ ? "Update saved" : "Save");
      }
    }
    std::string responses;
    if (Do("samp responses", &responses)) {
      // A response reads dialog,button,hex. In "1,1,4B76" a is 1 and b is 3, so dialog and button
      // are both 1 and the password is two characters, shown masked.
      const std::vector<std::string> parts = Bars(responses);
      for (size_t i = responsesSeen_; i < parts.size(); ++i) {
        const size_t a = parts[i].find(','), b = parts[i].find(',', a + 1);
        std::printf("             server: dialog %s answered with button %s, password %s\n",
                    parts[i].substr(0, a).c_str(), parts[i].substr(a + 1, b - a - 1).c_str(),
                    Masked(FromHex(parts[i].substr(b + 1))).c_str());
      }
      responsesSeen_ = parts.size();
    }
  }
  // Rounds up to whole frames at 60 per second: 500 ms gives 30999 / 1000 = 30 frames, and 1 ms
  // gives 1. The product must fit in 32 bits, which holds up to about 71 million ms; longer spans
  // go through Wait.
  bool Frames(uint32_t ms) { return Do("frame " + std::to_string((ms * 60 + 999) / 1000)); }
  // Jumps the clock, then runs 3 frames (50 ms) so that per-frame work meets the new time before
  // the next step.
  bool Wait(uint32_t ms) { return game_.AdvanceClock(ms) && Frames(50); }
  bool Show() { return Do(std::string("samp show 1 3 ") + kLoginDialog); }
  bool ShowRegistered() { return Do(std::string("samp show 27 3 ") + kRegisteredDialog); }
  // 17 and 76 are the Windows key codes of Ctrl and L. A frame runs while both are down, since
  // work done once per frame could miss a press and release between two frames; the second frame
  // runs with both up.
  bool CtrlL() {
    return Do("keys down 17 76") && Do("frame 1") && Do("keys up 76 17") && Do("frame 1");
  }
  // The same sequence as CtrlL, with 83 for S.
  bool CtrlS() {
    return Do("keys down 17 83") && Do("frame 1") && Do("keys up 83 17") && Do("frame 1");
  }
  // The next frame presented and saved as NAME.png in the screenshot folder, with
  // the bottom of the screen (where the prompt and the toasts sit) as NAME-bar.png.
  bool Shot(const std::string& folder, const char* name) {
    // Full frames are switched on for the picture and lean ones put back at the end. The crop fits
    // a 1280x720 picture: 240 + 800 leaves 240 on the right, and 600 + 120 reaches the bottom edge
    // at 720. Another window size needs other numbers.
    const std::string path = folder + "\\" + name;
    if (!Do("frames full") || !Do("frame 1") || !Do("png " + path + ".png") ||
        !Do("pngcrop 240 600 800 120 " + path + "-bar.png") || !Do("frames lean")) {
      return false;
    }
    std::printf("             screenshot: %s.png\n", name);
    return true;
  }
  // The next frame presented, whole, as NAME.png.
  bool FullShot(const std::string& folder, const char* name) {
    if (!Do("frames full") || !Do("frame 1") || !Do("png " + folder + "\\" + name + ".png") || !Do("frames lean")) {
      return false;
    }
    std::printf("             screenshot: %s.png\n", name);
    return true;
  }
  // A key pressed and released in the game window, a frame after each.
  bool Tap(uint32_t key) {
    const std::string k = std::to_string(key);
    return Do("keys down " + k) && Do("frame 1") && Do("keys up " + k) && Do("frame 1");
  }

 private:
  GameProcess& game_;
  uint32_t start_ = 0;
  size_t chatSeen_ = 0, responsesSeen_ = 0;
  // True when the login captured last would replace a saved password.
  bool update_ = false;
};

// The steps build on each other: the first visit saves a password, the second uses it, the third
// has it refused and updated, and the unknown dialog is filled with the updated one. Moving or
// dropping a step changes what the later ones show.
int PlayLoginStory() {
  std::printf("\n=== A player's evening on a SA-MP server (stand-in client build 6, bench clock, 60 fps) ===\n");
  GameProcess game;
  GameOptions options;
  // Wait moves this clock ahead, so the days between visits need no real waiting.
  options.benchClock = true;
  options.width = 1280;
  options.height = 720;
  options.extraFiles.push_back(SecondModPath());
  if (!game.Start(options)) return Fail(game, "start");
  std::string loaded;
  for (const std::string& name : game.LoadedModules()) loaded += (loaded.empty() ? "" : ", ") + name;
  std::printf("The game folder holds Kestrovan.asi and %s; the loader loaded, in this order: %s.\n"
              "%s also hooks SA-MP's dialog and chat routines, over Kestrovan's hooks, once they are in place.\n",
              kSecondMod, loaded.c_str(), kSecondMod);
  // build/demo-screenshots, beside the folder of this exe.
  const std::string exeFolder = ExeFolder();
  const std::string shots = exeFolder.substr(0, exeFolder.find_last_of("\\/")) + "\\demo-screenshots";
  // The call fails when the folder is there from an earlier run. That is fine, so the result is
  // not looked at.
  CreateDirectoryA(shots.c_str(), nullptr);
  Story story(game);
  // The chain stops at the first command that fails. The client library comes first, then its
  // server and player name; the renderer is initialised and two frames run after that, so the
  // story opens with a connected player.
  const bool ready = story.Do("load " + ExeFolder() + "\\samp\\build6\\samp.dll") &&
                     story.Do("samp server 127.0.0.1 7777 Test Server") && story.Do("samp name Player_One") &&
                     story.Do("fps 60") && story.Do("frames lean") && game.Init() && game.Frame(2);
  if (!ready) return Fail(game, "connecting");
  // Start-up entries are taken and dropped, so that the first Tell reports only what follows.
  game.Log();
  story.Begin();

  story.Say("Connected to 127.0.0.1:7777 as Player_One. The server asks for the password:");
  if (!story.Show() || !story.Frames(500)) return Fail(game, "login dialog");
  story.Say("Kestrovan knows no password for this account and leaves the dialog to the player.");
  story.Tell();
  story.Say("The player types the password and presses Login.");
  if (!story.Do("samp type " + ToHex(kPassword)) || !story.Do("samp press 1")) return Fail(game, "typing");
  story.Tell();
  // 2600 ms is 156 frames, just past the 2.5 s after which the save prompt is expected.
  if (!story.Frames(2600)) return Fail(game, "frames");
  story.Say("2.5 s later the server has not asked again, so the password was right:");
  story.Tell();
  if (!story.Shot(shots, "1-save-prompt")) return Fail(game, "screenshot");
  story.Say("The player presses Ctrl+S.");
  if (!story.CtrlS()) return Fail(game, "Ctrl+S");
  story.Tell();
  if (!story.Shot(shots, "2-toast-saved")) return Fail(game, "screenshot");

  story.Say("Later that evening the player reconnects. The server asks for the password again:");
  // 100 ms is 6 frames: enough for the fill but less than the 300 ms submit delay, so the edit box
  // can be read with the password still in it. The 400 ms run further down carry the dialog past
  // the delay.
  if (!story.Wait(60000) || !story.Show() || !story.Frames(100)) return Fail(game, "second visit");
  std::string edit;
  story.Do("samp edit", &edit);
  story.Say(("Kestrovan has filled in the saved password: " + Masked(FromHex(edit))).c_str());
  if (!story.Frames(400)) return Fail(game, "frames");
  story.Say("and submitted it after the submit delay (300 ms):");
  story.Tell();
  if (!story.Shot(shots, "3-toast-auto-login")) return Fail(game, "screenshot");

  story.Say("The next day the password was changed on the server's website. The player reconnects:");
  if (!story.Wait(3600000) || !story.Show() || !story.Frames(500)) return Fail(game, "third visit");
  story.Tell();
  story.Say("The server refuses the old password and shows its login dialog again:");
  // The refusal is played by showing the same dialog once more; no other message is sent.
  if (!story.Frames(2500) || !story.Show() || !story.Frames(500)) return Fail(game, "refused");
  story.Do("samp edit", &edit);
  story.Say(("Nothing is filled in this time (edit box: " + Masked(FromHex(edit)) + "):").c_str());
  story.Tell();
  if (!story.Shot(shots, "4-toast-paused")) return Fail(game, "screenshot");
  story.Say("The player types the new password and presses Login.");
  if (!story.Do("samp type " + ToHex(kNewPassword)) || !story.Do("samp press 1")) return Fail(game, "new password");
  story.Tell();
  if (!story.Frames(2600)) return Fail(game, "frames");
  story.Say("2.5 s later:");
  story.Tell();
  if (!story.Shot(shots, "5-update-prompt")) return Fail(game, "screenshot");
  story.Say("The player presses Ctrl+S to update the saved password.");
  if (!story.CtrlS()) return Fail(game, "Ctrl+S");
  story.Tell();

  story.Say("The player types /kestrovan in the chat to look at the settings:");
  if (!story.Do("foreground") || !story.Do("samp line /kestrovan") || !story.Frames(100)) {
    return Fail(game, "/kestrovan");
  }
  std::printf("             the settings window: the account playing, its saved password switched on, the five\n"
              "             options; on the left the suite's sidebar (this module alone here), RO/EN, Back to game\n");
  if (!story.FullShot(shots, "6-settings-window")) return Fail(game, "screenshot");
  story.Say("/kestrovan list shows the saved accounts:");
  if (!story.Do("samp line /kestrovan list") || !story.Frames(100)) return Fail(game, "/kestrovan list");
  if (!story.FullShot(shots, "7-accounts")) return Fail(game, "screenshot");
  story.Say("ESC closes the window.");
  if (!story.Tap(27) || !story.Frames(100)) return Fail(game, "ESC");
  if (!story.FullShot(shots, "8-window-closed")) return Fail(game, "screenshot");
  story.Tell();

  std::printf("\n--- A week later the server changes its game mode, and its login dialog with it ---\n");
  // 604800000 ms is 7 days of 86400000 ms. The span goes to the clock and not to Frames, where
  // multiplying it by 60 would overflow.
  if (!story.Wait(604800000) || !story.ShowRegistered() || !story.Frames(1000)) return Fail(game, "new dialog");
  story.Say("The server asks: \"This account is registered. Enter your password to login.\"");
  story.Do("samp edit", &edit);
  story.Say(("Kestrovan's rules do not take it for a login dialog (\"registered\" holds \"register\"): nothing is "
             "filled (edit box: " + Masked(FromHex(edit)) + "), only a hint:").c_str());
  story.Tell();
  story.Say("The player presses Ctrl+L:");
  if (!story.CtrlL()) return Fail(game, "Ctrl+L");
  story.Do("samp edit", &edit);
  story.Say(("the saved password is in the edit box (" + Masked(FromHex(edit)) + "), nothing is sent yet:").c_str());
  story.Tell();
  if (!story.Shot(shots, "9-toast-filled")) return Fail(game, "screenshot");
  story.Say("The player presses Enter.");
  if (!story.Do("samp press 1")) return Fail(game, "Enter");
  story.Tell();
  if (!story.Frames(2600)) return Fail(game, "frames");
  story.Say("2.5 s later the server has not asked again:");
  story.Tell();
  if (!story.Shot(shots, "10-remember-prompt")) return Fail(game, "screenshot");
  story.Say("The player presses Ctrl+S. Kestrovan.ini now holds:");
  if (!story.CtrlS()) return Fail(game, "Ctrl+S");
  // The file is read straight after CtrlS, so the module must have written it within the two
  // frames that CtrlS runs.
  for (const std::string& line : LearnedSection(game.Folder())) std::printf("             %s\n", line.c_str());
  story.Tell();
  story.Say("/kestrovan list: the account's server is marked \"learned login\".");
  if (!story.Do("samp line /kestrovan list") || !story.Frames(100)) return Fail(game, "/kestrovan list");
  if (!story.FullShot(shots, "11-accounts-learned-login")) return Fail(game, "screenshot");
  if (!story.Tap(27) || !story.Frames(100)) return Fail(game, "ESC");
  story.Say("The next evening the player reconnects:");
  // One day on, and again just 6 frames, to read the edit box before the submit delay ends.
  if (!story.Wait(86400000) || !story.ShowRegistered() || !story.Frames(100)) return Fail(game, "next evening");
  story.Do("samp edit", &edit);
  story.Say(("Kestrovan fills it by itself (" + Masked(FromHex(edit)) + ")").c_str());
  if (!story.Frames(400)) return Fail(game, "frames");
  story.Say("and submits it after the submit delay:");
  story.Tell();
  story.Say("/kestrovan forget makes Kestrovan forget the remembered dialog of this server:");
  if (!story.Do("samp line /kestrovan forget") || !story.Frames(100)) return Fail(game, "/kestrovan forget");
  story.Tell();
  // Element 0 is the section header, so one element or none means that no learned line remains.
  const std::vector<std::string> left = LearnedSection(game.Folder());
  std::printf("             Kestrovan.ini: %s\n",
              left.size() <= 1 ? "no learned line left" : ("still " + left[1]).c_str());

  std::string runs[2];
  // Argument 0 asks for the Show count and 1 for the Close count. The replies are read as
  // hexadecimal, hence base 16 below. If either call fails the sentence is left out and the story
  // goes on.
  if (story.Do("invoke Sidewrap.asi Sidewrap_ClientHookRuns 0", &runs[0]) &&
      story.Do("invoke Sidewrap.asi Sidewrap_ClientHookRuns 1", &runs[1])) {
    std::printf("All evening SA-MP's dialog routines went through %s's hooks over Kestrovan's: Show %lu times, "
                "Close %lu times.\n",
                kSecondMod, std::strtoul(runs[0].c_str(), nullptr, 16), std::strtoul(runs[1].c_str(), nullptr, 16));
  }
  std::printf("\nScreenshots of the prompts, the toasts (1280x720, and their bottom bars) and the settings window: %s "
              "(build/demo-screenshots)\n",
              shots.c_str());
  return game.Quit() == 0 ? 0 : 1;
}

// Runs two games, one after the other. The first gets its mods by hand, so that its bytes can be
// compared before, during and after. The login story starts only if that game quits with code 0
// and its image is restored.
int main() {
  GameProcess game;
  GameOptions options;
  options.noLoad = true;  // load by hand, after a look at the game's untouched bytes
  options.extraFiles.push_back(SecondModPath());
  std::printf("Starting the stand-in game with %s\n", ModulePath().c_str());
  std::printf("A second mod, %s, is loaded after it (as an ASI loader would, by name): it wraps the same\n"
              "event call sites the way the game plug-in SDK does, so the game's calls reach Kestrovan through it.\n",
              kSecondMod);
  if (!game.Start(options)) return Fail(game, "start");

  std::vector<std::vector<uint8_t>> before;
  uint32_t sumBefore = 0;
  // Must come before the first Load: these bytes are what the image is later restored from and
  // compared with.
  if (!Snapshot(game, &before, &sumBefore)) return Fail(game, "checksum before loading");
  std::vector<std::vector<uint8_t>> sitesBefore, sitesLoaded;
  if (!ReadSites(game, &sitesBefore)) return Fail(game, "reading the call sites");
  if (!game.Load(game.Folder() + "\\Kestrovan.asi")) return Fail(game, "loading Kestrovan.asi");
  if (!ReadSites(game, &sitesLoaded)) return Fail(game, "reading the call sites");
  size_t redirected = 0;
  // Compares the 6 bytes read at site i before and after loading; a difference adds 1.
  for (size_t i = 0; i < sitesBefore.size(); ++i) redirected += sitesBefore[i] != sitesLoaded[i];
  if (!Tell(game, "Kestrovan.asi loaded (an ASI loader would do this at game start):")) return Fail(game, "log");
  std::printf("Kestrovan redirected %zu of the game's %zu event call sites to its handlers.\n", redirected,
              sitesBefore.size());
  if (!game.Load(game.Folder() + "\\" + kSecondMod)) return Fail(game, "loading the second mod");
  std::vector<std::vector<uint8_t>> sitesWrapped;
  if (!ReadSites(game, &sitesWrapped)) return Fail(game, "reading the call sites");
  size_t rewrapped = 0;
  // Compared with the reading after the first load, not with the untouched one, so this counts
  // what the second mod changed.
  for (size_t i = 0; i < sitesLoaded.size(); ++i) rewrapped += sitesLoaded[i] != sitesWrapped[i];
  std::printf("%s loaded next and re-aimed %zu of them at its own wrappers, which call Kestrovan's.\n", kSecondMod,
              rewrapped);

  if (!game.Init() || !Tell(game, "\nThe game initialised its renderer:")) return Fail(game, "init");
  for (int frame = 1; frame <= 3; ++frame) {
    // One frame at a time, with a Tell after it, so that the entries land under the right heading.
    if (!game.Frame(1)) return Fail(game, "frame");
    const std::string title = "\nFrame " + std::to_string(frame) + " (game update, then drawing):";
    if (!Tell(game, title.c_str())) return Fail(game, "frame log");
  }
  if (!game.Reset() || !Tell(game, "\nThe Direct3D device was lost and reset (e.g. alt-tab):")) return Fail(game, "reset");
  if (!game.Frame(1) || !Tell(game, "\nThe next frame after the reset:")) return Fail(game, "frame after reset");
  if (!game.Shutdown() || !Tell(game, "\nThe game shut its renderer down:")) return Fail(game, "shutdown");
  uint32_t freed = 0;
  // The later mod's wrappers call Kestrovan's, so the other order would leave calls leading into a
  // module that is gone.
  if (!game.Unload(&freed) || !Tell(game, "\nBoth mods were unloaded, the later one first:")) return Fail(game, "unload");

  // Put back the cells the module and the game may change, then compare the rest.
  for (size_t i = 0; i < before.size(); ++i) {
    if (!game.Poke(kCellsChangedInPlay[i].first, before[i])) return Fail(game, "restoring cells");
  }
  uint32_t sumAfter = 0;
  if (!game.Checksum(kGameImageFirst, kGameImageEnd - kGameImageFirst, &sumAfter)) return Fail(game, "checksum");
  const bool restored = sumAfter == sumBefore;
  std::printf("\nGame image 0x%X..0x%X after unload: %s (CRC32 %08X before, %08X after)\n", kGameImageFirst,
              kGameImageEnd, restored ? "every byte as before loading" : "CHANGED", sumBefore, sumAfter);
  // The game is closed before the verdict is used, so a changed image also ends with an orderly
  // quit.
  const int code = game.Quit();
  if (code != 0) {
    std::printf("The game ended with exit code %d: %s\n", code, game.LastError().c_str());
    return 1;
  }
  if (!restored) return 1;
  return PlayLoginStory();
}
