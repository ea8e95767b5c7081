/*
 * Runs the game as a child process with its standard handles redirected to pipes. Start fills the
 * folder, launches the game and consumes its READY line; after that the wrappers turn their
 * arguments into a text line for Command, which writes it and lets ReadLine poll for the answer.
 * Replies carry no identifier, so they are matched to commands purely by order. A non-null
 * process_ is what Running means, and Kill is the shared way out that closes it and both pipe
 * ends. Failures leave their reason in lastError_ through Fail.
 */
#include "harness/game_process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kestrovan::bench {

namespace {

// How long the game may take to exit after "quit".
constexpr DWORD kExitTimeoutMs = 30000;

// GetEnvironmentVariableA gives the length without the terminator, 0 for an unset or empty
// variable, and the size needed when the buffer is too small. The range test therefore sends
// unset, empty and overlong values to the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
  char value[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return (n > 0 && n < sizeof value) ? std::string(value, n) : fallback;
}

std::string OwnFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  const size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? "." : folder.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Empty text gives no parts, but empty pieces inside text are kept: "a,,b" gives "a", "" and "b",
// and "a," gives "a" and "".
std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t at = 0;
  while (true) {
    const size_t next = text.find(separator, at);
    // For the last piece next is npos, so the length is far too large and substr cuts it to what
    // is left.
    parts.push_back(text.substr(at, next - at));
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return parts;
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// CreateDirectoryA fails on a name that exists, so success means the folder is new and belongs to
// this call. GetTempPathA's result already ends in a backslash, hence no separator in the format.
bool MakeFreshFolder(std::string* out) {
  // Shared by all calls in this process and raised on each attempt, so two folders made within the
  // same tick still get different names.
  static unsigned serial = 0;
  char temp[MAX_PATH];
  const DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%skestrovan-bench-%lu-%u-%lu", temp, GetCurrentProcessId(), ++serial,
                  GetTickCount());
    if (CreateDirectoryA(name, nullptr)) {
      *out = name;
      return true;
    }
  }
  return false;
}

// Deletes the files directly in the folder, not those in subfolders. RemoveDirectoryA takes only
// an empty folder, so one that still holds a subfolder or a locked file stays.
void RemoveFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

// Words without '=' are skipped, the first '=' splits the word, and a later duplicate key wins:
// "a=1 b a=2=3" gives just a -> "2=3".
std::map<std::string, std::string> ReplyFields(const std::string& text) {
  std::map<std::string, std::string> fields;
  size_t at = 0;
  while (at < text.size()) {
    // Without a further space find gives npos, which min turns into the text's end; at then
    // becomes size + 1 and the loop stops.
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    const size_t eq = word.find('=');
    if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
    at = end + 1;
  }
  return fields;
}

std::string ModulePath() { return EnvOr("KESTROVAN_ASI", OwnFolder() + "\\Kestrovan.asi"); }
std::string GamePath() { return EnvOr("KESTROVAN_GAME", OwnFolder() + "\\gta_sa.exe"); }

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

//-----------------------------------------------------------------------------
// Start and stop
//-----------------------------------------------------------------------------

GameProcess::~GameProcess() {
  // Must come before the folder is removed: Windows does not delete the exe of a running process
  // or the folder it runs in.
  Kill();
  // Scenario folders we made are removed unless asked to keep them for a look.
  if (ownsFolder_ && EnvOr("KESTROVAN_KEEP_SCENARIOS", "").empty()) RemoveFolder(folder_);
}

// Returns false so that bool methods can record the reason and leave in one statement.
bool GameProcess::Fail(const std::string& why) {
  lastError_ = why;
  return false;
}

bool GameProcess::Start(const GameOptions& options) {
  if (Running()) return Fail("game already running");
  timeoutMs_ = options.commandTimeoutMs;
  // Leftovers of an earlier run must go: a stale line in pending_ would be taken for the new
  // game's READY line.
  loaded_.clear();
  failed_.clear();
  pending_.clear();

  folder_ = options.folder;
  ownsFolder_ = folder_.empty();
  if (ownsFolder_ && !MakeFreshFolder(&folder_)) return Fail("cannot make a scenario folder under %TEMP%");
  // A folder named by the caller may exist already, and with ownsFolder_ false the destructor
  // leaves it in place.
  if (!ownsFolder_ && !CreateDirectoryA(folder_.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return Fail("cannot make folder " + folder_);
  }

  std::vector<std::string> files = {GamePath()};
  if (options.copyModule) files.push_back(ModulePath());
  files.insert(files.end(), options.extraFiles.begin(), options.extraFiles.end());
  // Renamed copies are made before the plain ones, and CopyFileA with FALSE overwrites, so a plain
  // file of the same name replaces a renamed one.
  for (const std::string& entry : options.extraFiles) {
    // "PATH>NAME": copied under another name.
    const size_t rename = entry.find('>');
    if (rename == std::string::npos) continue;
    const std::string file = entry.substr(0, rename);
    if (!CopyFileA(file.c_str(), (folder_ + "\\" + entry.substr(rename + 1)).c_str(), FALSE)) {
      return Fail("cannot copy " + file + " (" + std::to_string(GetLastError()) + ")");
    }
  }
  for (const std::string& file : files) {
    if (file.find('>') != std::string::npos) continue;
    if (!CopyFileA(file.c_str(), (folder_ + "\\" + BaseName(file)).c_str(), FALSE)) {
      return Fail("cannot copy " + file + " (" + std::to_string(GetLastError()) + ")");
    }
  }

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE childIn = nullptr, childOut = nullptr;
  if (!CreatePipe(&childIn, &toGame_, &inherit, 0)) return Fail("CreatePipe failed");
  if (!CreatePipe(&fromGame_, &childOut, &inherit, 0)) {
    CloseHandle(childIn);
    return Fail("CreatePipe failed");
  }
  // Our own ends must not be inherited. If the game held a copy of toGame_, closing ours would not
  // end its standard input.
  SetHandleInformation(toGame_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(fromGame_, HANDLE_FLAG_INHERIT, 0);
  // Error output goes to a file so that it does not mix with the reply lines on standard output;
  // StderrTail reads it for failure messages. If the file cannot be created, the game's error
  // output shares the reply pipe.
  stderrPath_ = folder_ + "\\gta_sa.stderr.txt";
  HANDLE childErr = CreateFileA(stderrPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn;
  startup.hStdOutput = childOut;
  startup.hStdError = childErr != INVALID_HANDLE_VALUE ? childErr : childOut;
  // The quotes keep a folder with spaces in one piece, since CreateProcessA gets no separate
  // application name and takes the exe from the first token. The string is not const because the
  // call wants a writable buffer.
  std::string commandLine = "\"" + folder_ + "\\gta_sa.exe\" --size " + std::to_string(options.width) + "x" +
                            std::to_string(options.height);
  if (options.noLoad) commandLine += " --no-load";
  if (options.benchClock) commandLine += " --clock bench";
  if (options.noD3dx) commandLine += " --no-d3dx";
  if (options.traceOff) commandLine += " --trace off";
  if (!options.commandLineArgs.empty()) commandLine += " " + options.commandLineArgs;
  PROCESS_INFORMATION info = {};
  const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder_.c_str(), &startup, &info);
  // Saved at once, because the CloseHandle calls below may change the last error.
  const DWORD startError = GetLastError();
  // The child has its own copies by now. Keeping childIn open here would let writes to a dead game
  // still succeed instead of failing with a broken pipe.
  CloseHandle(childIn);
  CloseHandle(childOut);
  if (childErr != INVALID_HANDLE_VALUE) CloseHandle(childErr);
  if (!started) {
    Kill();
    return Fail("CreateProcess failed (" + std::to_string(startError) + ")");
  }
  CloseHandle(info.hThread);
  // From here on Running() is true, and ReadLine can notice the game ending while it waits.
  process_ = info.hProcess;

  // READY loaded=a.asi,b.asi failed=c.asi:193
  std::string ready;
  // On failure ReadLine has already killed the game and set lastError_.
  if (!ReadLine(&ready)) return false;
  if (ready.rfind("READY ", 0) != 0) {
    Kill();
    return Fail("unexpected first line from the game: " + ready);
  }
  // The 6 skips "READY ". With "loaded=a.asi,b.asi failed=c.asi:193" loaded_ gets two names and
  // failed_ gets "c.asi:193", number included.
  std::istringstream fields(ready.substr(6));
  std::string field;
  while (fields >> field) {
    if (field.rfind("loaded=", 0) == 0) loaded_ = SplitOn(field.substr(7), ',');
    if (field.rfind("failed=", 0) == 0) failed_ = SplitOn(field.substr(7), ',');
  }
  return true;
}

// May be called in any state, even after a half-finished Start: what is closed is set to null, so
// a second call does nothing.
void GameProcess::Kill() {
  if (process_ != nullptr) {
    // A zero wait only asks whether the game still runs; one that has ended keeps its own exit
    // code.
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_, 99);
      // TerminateProcess returns before the process is gone, and its files stay locked until then.
      WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
    process_ = nullptr;
  }
  if (toGame_ != nullptr) CloseHandle(toGame_);
  if (fromGame_ != nullptr) CloseHandle(fromGame_);
  toGame_ = fromGame_ = nullptr;
}

int GameProcess::Quit() {
  if (!Running()) return -1;
  const GameReply reply = Command("quit");
  if (!reply.ok) return -1;
  // Leaving the game tears down Direct3D and unloads every module: on a loaded
  // machine that can take longer than one command is allowed.
  if (WaitForSingleObject(process_, std::max<DWORD>(timeoutMs_, kExitTimeoutMs)) != WAIT_OBJECT_0) {
    Kill();
    Fail("game did not exit after quit");
    return -1;
  }
  // The exit code must be read before Kill closes the handle. The game has ended by now, so Kill
  // merely cleans up.
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  Kill();
  return static_cast<int>(code);
}

// Reads from the start of the file, at most 1023 bytes; empty when the file cannot be opened.
std::string GameProcess::StderrTail() const {
  FILE* file = std::fopen(stderrPath_.c_str(), "rb");
  if (file == nullptr) return "";
  char text[1024];
  const size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  return std::string(text, n);
}

//-----------------------------------------------------------------------------
// Command pipe
//-----------------------------------------------------------------------------

bool GameProcess::ReadLine(std::string* line) {
  // Taken once, so the timeout covers the whole line and not each chunk. The unsigned difference
  // below survives the counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const DWORD started = GetTickCount();
  while (true) {
    // One read may bring part of a line or several lines. With "OK 1\nOK" pending, "OK 1" is
    // returned and "OK" waits for the next call.
    const size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      *line = pending_.substr(0, newline);
      if (!line->empty() && line->back() == '\r') line->pop_back();
      pending_.erase(0, newline + 1);
      return true;
    }
    DWORD available = 0;
    // ReadFile on an empty pipe would block and defeat the timeout, so it is called only when the
    // peek has found bytes.
    if (!PeekNamedPipe(fromGame_, nullptr, 0, nullptr, &available, nullptr)) available = 0;
    if (available > 0) {
      char buffer[4096];
      DWORD got = 0;
      if (ReadFile(fromGame_, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr)) {
        pending_.append(buffer, got);
      }
      continue;
    }
    // Checked only once the pipe looked empty, so that a last reply is not lost to the exit.
    if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
      // Take what it wrote before it ended, then report the end.
      if (PeekNamedPipe(fromGame_, nullptr, 0, nullptr, &available, nullptr) && available > 0) continue;
      DWORD code = 0;
      // The code is fetched before Kill closes the handle; an unfinished line in pending_ goes
      // into the message.
      GetExitCodeProcess(process_, &code);
      Kill();
      return Fail("game exited with code " + std::to_string(code) + (pending_.empty() ? "" : ": " + pending_) +
                  "; stderr: " + StderrTail());
    }
    if (GetTickCount() - started >= timeoutMs_) {
      Kill();
      return Fail("no answer from the game within " + std::to_string(timeoutMs_) + " ms (killed); stderr: " +
                  StderrTail());
    }
    Sleep(1);
  }
}

// The line must hold no newline, or the game would see two commands and later replies would be off
// by one. An ordinary error reply leaves the game running.
GameReply GameProcess::Command(const std::string& line) {
  GameReply reply;
  if (!Running()) {
    reply.text = "game not running";
    Fail(reply.text);
    return reply;
  }
  const std::string out = line + "\n";
  DWORD written = 0;
  if (!WriteFile(toGame_, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) || written != out.size()) {
    reply.text = "cannot write to the game";
    Fail(reply.text);
    return reply;
  }
  std::string answer;
  if (!ReadLine(&answer)) {
    reply.text = lastError_;
    return reply;
  }
  // The space in "OK " keeps a word that merely begins with OK from counting as success. "OK 12"
  // gives the text "12", a bare "OK" gives "".
  if (answer == "OK" || answer.rfind("OK ", 0) == 0) {
    reply.ok = true;
    reply.text = answer.size() > 3 ? answer.substr(3) : "";
    return reply;
  }
  reply.text = line + ": " + answer;
  Fail(reply.text);
  // The game answers a fault with this line and then ends.
  if (answer.rfind("ERR fault", 0) == 0) {
    // Gives the game time to end by itself; Kill then makes Running() false whether it did or not.
    WaitForSingleObject(process_, timeoutMs_);
    Kill();
  }
  return reply;
}

bool GameProcess::Simple(const std::string& line) { return Command(line).ok; }

bool GameProcess::Frame(uint32_t count) { return Simple("frame " + std::to_string(count)); }
bool GameProcess::Call(uint32_t address) { return Simple("call " + Hex(address)); }
bool GameProcess::Init() { return Simple("init"); }
bool GameProcess::Lost(uint32_t siteIndex) { return Simple("lost " + std::to_string(siteIndex)); }
bool GameProcess::Reset(uint32_t siteIndex) { return Simple("reset " + std::to_string(siteIndex)); }
bool GameProcess::Shutdown() { return Simple("shutdown"); }
bool GameProcess::Esc(bool down) { return Simple(down ? "esc down" : "esc up"); }
bool GameProcess::Load(const std::string& path) { return Simple("load " + path); }

bool GameProcess::Unload(uint32_t* freed) {
  const GameReply reply = Command("unload");
  // The count is decimal, unlike the hexadecimal replies of Checksum and Image.
  if (reply.ok && freed != nullptr) *freed = static_cast<uint32_t>(std::strtoul(reply.text.c_str(), nullptr, 10));
  return reply.ok;
}

bool GameProcess::UnloadModule(const std::string& name) { return Simple("unload " + name); }

bool GameProcess::Peek(uint32_t address, uint32_t size, std::vector<uint8_t>* out) {
  const GameReply reply = Command("peek " + Hex(address) + " " + std::to_string(size));
  if (!reply.ok) return false;
  // Two hex digits stand for each byte, so size 4 needs 8 characters, as "DEADBEEF" for DE AD BE
  // EF. Checked before parsing, and out stays untouched on failure.
  if (reply.text.size() != static_cast<size_t>(size) * 2) return Fail("peek: short answer " + reply.text);
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(std::strtoul(reply.text.substr(i * 2, 2).c_str(), nullptr, 16));
  }
  *out = std::move(bytes);
  return true;
}

bool GameProcess::Poke(uint32_t address, const std::vector<uint8_t>& bytes) {
  std::string hex;
  char byte[3];
  for (uint8_t b : bytes) {
    // The leading zero matters, as the digits run together: 90 0A becomes "900A".
    std::snprintf(byte, sizeof byte, "%02X", b);
    hex += byte;
  }
  return Simple("poke " + Hex(address) + " " + hex);
}

bool GameProcess::Read32(uint32_t address, uint32_t* out) {
  std::vector<uint8_t> bytes;
  // Bytes come lowest first: 78 56 34 12 gives 0x12345678. The cast below keeps the top byte from
  // being shifted into an int's sign bit.
  if (!Peek(address, 4, &bytes)) return false;
  *out = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

bool GameProcess::Checksum(uint32_t address, uint32_t size, uint32_t* out) {
  const GameReply reply = Command("checksum " + Hex(address) + " " + std::to_string(size));
  if (!reply.ok) return false;
  *out = static_cast<uint32_t>(std::strtoul(reply.text.c_str(), nullptr, 16));
  return true;
}

bool GameProcess::Image(uint32_t* first, uint32_t* size) {
  const GameReply reply = Command("image");
  if (!reply.ok) return false;
  // The reply is two hex numbers; end marks where the first stopped, and strtoul skips the space
  // before the second.
  char* end = nullptr;
  *first = static_cast<uint32_t>(std::strtoul(reply.text.c_str(), &end, 16));
  *size = static_cast<uint32_t>(std::strtoul(end, nullptr, 16));
  return true;
}

std::vector<std::string> GameProcess::Log() {
  const GameReply reply = Command("log");
  if (!reply.ok) return {};
  // Entries are separated by '|', so an empty reply gives an empty log and not one blank entry.
  return SplitOn(reply.text, '|');
}

bool GameProcess::SavePng(const std::string& path) { return Simple("png " + path); }

bool GameProcess::ReadClock(uint32_t* ms) {
  const GameReply reply = Command("clock");
  if (reply.ok) *ms = static_cast<uint32_t>(std::strtoul(reply.text.c_str(), nullptr, 10));
  return reply.ok;
}

bool GameProcess::SetClock(uint32_t ms) { return Simple("clock set " + std::to_string(ms)); }
bool GameProcess::AdvanceClock(uint32_t ms) { return Simple("clock advance " + std::to_string(ms)); }

}  // namespace kestrovan::bench
