// Starts the stand-in game (gta_sa.exe) in a fresh scenario folder and drives it
// through its command pipe: one command line out, one reply line back, each with
// a timeout after which the game is killed and the command fails.
//
// Where the files come from:
// - the game: %KESTROVAN_GAME% if set, else gta_sa.exe next to the running exe;
// - the module: %KESTROVAN_ASI% if set, else Kestrovan.asi next to the running exe.
// Both are copied into the scenario folder, as a player's game folder holds them,
// and the game loads the folder's *.asi at start.
//
// Every operation reports failure by its result; LastError() says why.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrovan::bench {

struct GameOptions {
  bool copyModule = true;        // put Kestrovan.asi into the folder
  bool noLoad = false;           // start the game with --no-load (load later with Load)
  std::vector<std::string> extraFiles;  // further files copied into the folder ("PATH>NAME": renamed)
  std::string folder;            // scenario folder; empty = a fresh one under %TEMP%
  std::string commandLineArgs;   // appended to the game's command line, e.g. the launcher's -n/-h/-p
  int width = 800;
  int height = 600;
  DWORD commandTimeoutMs = 10000;
  // The module's GetTickCount reads the game's bench clock (--clock bench), which
  // moves only with frames and the clock commands.
  bool benchClock = false;
  // The module finds no d3dx9_43.dll (--no-d3dx).
  bool noD3dx = false;
  // The module's developer trace off (--trace off), as in the real game: for timing.
  bool traceOff = false;
};

// The game's answer to one command: ok, and the text after "OK " (or the reason).
struct GameReply {
  bool ok = false;
  std::string text;
};

// How often `entry` stands in a log of the game, and the log as indented lines.
inline size_t CountOf(const std::vector<std::string>& log, const std::string& entry) {
  size_t n = 0;
  for (const std::string& e : log) n += e == entry ? 1 : 0;
  return n;
}
inline std::string Joined(const std::vector<std::string>& log) {
  std::string text;
  for (const std::string& entry : log) text += "\n  " + entry;
  return text;
}

// The "key=value" words of a reply's text.
std::map<std::string, std::string> ReplyFields(const std::string& text);

// Where the module the bench tests is: %KESTROVAN_ASI%, else next to this exe.
std::string ModulePath();
// Where the stand-in game is: %KESTROVAN_GAME%, else next to this exe.
std::string GamePath();
// The whole file; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

class GameProcess {
 public:
  GameProcess() = default;
  ~GameProcess();  // kills a game still running
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Prepares the folder, starts the game and waits for its ready line.
  bool Start(const GameOptions& options = {});
  bool Running() const { return process_ != nullptr; }

  // What the game reported at start: the modules it loaded and those it could not.
  const std::vector<std::string>& LoadedModules() const { return loaded_; }
  const std::vector<std::string>& FailedModules() const { return failed_; }
  const std::string& Folder() const { return folder_; }
  const std::string& LastError() const { return lastError_; }

  // Sends one command line and returns the reply.
  GameReply Command(const std::string& line);

  bool Frame(uint32_t count = 1);
  bool Call(uint32_t address);
  bool Init();
  bool Lost(uint32_t siteIndex = 0);
  bool Reset(uint32_t siteIndex = 0);  // lost site, device Reset, reset site
  bool Shutdown();
  bool Peek(uint32_t address, uint32_t size, std::vector<uint8_t>* out);
  bool Poke(uint32_t address, const std::vector<uint8_t>& bytes);
  bool Read32(uint32_t address, uint32_t* out);
  bool Checksum(uint32_t address, uint32_t size, uint32_t* out);
  // Bounds of the game's image section.
  bool Image(uint32_t* first, uint32_t* size);
  bool Esc(bool down);
  bool Load(const std::string& path);
  bool Unload(uint32_t* freed = nullptr);
  // Unloads one module by file name, leaving the others loaded.
  bool UnloadModule(const std::string& name);
  // Returns the event log since the last call and clears it. On failure the
  // result is empty and LastError() is set.
  std::vector<std::string> Log();
  bool SavePng(const std::string& path);
  // The clock the module reads (bench or real); setting and advancing need the bench clock.
  bool ReadClock(uint32_t* ms);
  bool SetClock(uint32_t ms);
  bool AdvanceClock(uint32_t ms);
  // Asks the game to quit and waits for it; the exit code, or -1.
  int Quit();
  // Ends the game at once.
  void Kill();

 private:
  bool Fail(const std::string& why);
  bool ReadLine(std::string* line);
  bool Simple(const std::string& line);
  std::string StderrTail() const;

  HANDLE process_ = nullptr;
  HANDLE toGame_ = nullptr;
  HANDLE fromGame_ = nullptr;
  std::string pending_;  // bytes read past the last reply line
  std::string folder_;
  bool ownsFolder_ = false;
  std::string stderrPath_;
  std::vector<std::string> loaded_;
  std::vector<std::string> failed_;
  std::string lastError_;
  DWORD timeoutMs_ = 10000;
};

}  // namespace kestrovan::bench
