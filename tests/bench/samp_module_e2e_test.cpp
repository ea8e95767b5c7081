// The module in the stand-in game with a stand-in SA-MP client, end to end: the
// client is loaded before the renderer starts, as the real game loads samp.dll
// first, and the test drives the client through its control exports inside the
// game process ("invoke").
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "harness/game_process.h"
#include "samp/standin_samp_layout.h"
#include "samp_standin.h"

namespace kestrovan::bench {
namespace {

//-----------------------------------------------------------------------------
// Calls into the game process
//-----------------------------------------------------------------------------

// An argument of an export call: a number, a text, or an out buffer of N bytes.
struct Arg {
  std::string word;
  static Arg Int(int64_t v) { return {std::to_string(v)}; }
  static Arg Text(const std::string& text) {
    std::string w = "s:";
    char byte[3];
    for (unsigned char c : text) {
      std::snprintf(byte, sizeof byte, "%02X", c);
      w += byte;
    }
    return {w};
  }
  static Arg Buffer(int size) { return {"b:" + std::to_string(size)}; }
};

struct InvokeResult {
  bool ok = false;
  uint32_t eax = 0;
  std::vector<uint8_t> buffer;  // the first out buffer after the call
  std::string error;
};

InvokeResult Invoke(GameProcess& game, const std::string& module, const std::string& name,
                    const std::vector<Arg>& args = {}) {
  std::string line = "invoke " + module + " " + name;
  for (const Arg& a : args) line += " " + a.word;
  const GameReply reply = game.Command(line);
  InvokeResult r;
  if (!reply.ok) {
    r.error = reply.text;
    return r;
  }
  char* end = nullptr;
  r.eax = static_cast<uint32_t>(std::strtoul(reply.text.c_str(), &end, 16));
  while (*end == ' ') ++end;
  for (const char* p = end; p[0] != '\0' && p[1] != '\0'; p += 2) {
    r.buffer.push_back(static_cast<uint8_t>(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
  }
  r.ok = true;
  return r;
}

std::string BufferText(const InvokeResult& r) {
  std::string text;
  for (uint8_t b : r.buffer) {
    if (b == 0) break;
    text += static_cast<char>(b);
  }
  return text;
}

// The stand-in client inside the game process.
class GameClient {
 public:
  explicit GameClient(GameProcess& game) : game_(game) {}

  uint32_t Call(const char* name, const std::vector<Arg>& args = {}) {
    const InvokeResult r = Invoke(game_, "samp.dll", name, args);
    EXPECT_TRUE(r.ok) << name << ": " << r.error;
    return r.eax;
  }
  void TypeLine(const std::string& text) { Call("StandinSamp_TypeLine", {Arg::Text(text)}); }
  int SentCount() { return static_cast<int>(Call("StandinSamp_SentCount")); }
  std::string Sent(int i) {
    return BufferText(Invoke(game_, "samp.dll", "StandinSamp_Sent", {Arg::Int(i), Arg::Buffer(320), Arg::Int(320)}));
  }
  int ChatLineCount() { return static_cast<int>(Call("StandinSamp_ChatLineCount")); }
  int Runs(standin_samp::Routine r) { return static_cast<int>(Call("StandinSamp_Runs", {Arg::Int(r)})); }
  int CommandCount() { return static_cast<int>(Call("StandinSamp_CommandCount")); }
  std::string CommandName(int i) {
    return BufferText(
        Invoke(game_, "samp.dll", "StandinSamp_CommandName", {Arg::Int(i), Arg::Buffer(64), Arg::Int(64)}));
  }
  uint32_t Object(standin_samp::Object o) { return Call("StandinSamp_Object", {Arg::Int(o)}); }
  void SetLocalName(const std::string& textObject, const std::string& getter) {
    Call("StandinSamp_SetLocalName", {Arg::Text(textObject), Arg::Text(getter)});
  }
  void SetServer(const std::string& host, const std::string& name, int port) {
    Call("StandinSamp_SetServer", {Arg::Text(host), Arg::Text(name), Arg::Int(port)});
  }

 private:
  GameProcess& game_;
};

//-----------------------------------------------------------------------------
// Scenario
//-----------------------------------------------------------------------------

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

std::string ClientPath(const char* folder) { return Narrow(BenchFolder()) + "samp\\" + folder + "\\samp.dll"; }

// Starts the game with the module, loads the client and starts the renderer.
::testing::AssertionResult StartWithClient(GameProcess& game, const char* clientFolder,
                                           const std::string& commandLineArgs = "") {
  GameOptions options;
  options.commandLineArgs = commandLineArgs;
  if (!game.Start(options)) return ::testing::AssertionFailure() << "start: " << game.LastError();
  if (!game.Load(ClientPath(clientFolder))) return ::testing::AssertionFailure() << "load: " << game.LastError();
  if (!game.Init()) return ::testing::AssertionFailure() << "init: " << game.LastError();
  return ::testing::AssertionSuccess();
}

// Runs frames until the module's log names the command registration; the frame
// driver retries it at most twice a second on the real clock.
bool RunFramesUntilRegistered(GameProcess& game) {
  const DWORD started = GetTickCount();
  do {
    if (!game.Frame()) return false;
    if (ReadText(game.Folder() + "\\Kestrovan.log").find("stage=cmds_registered") != std::string::npos) return true;
    Sleep(20);
  } while (GetTickCount() - started < 2000);
  return false;
}

// Enabled as the module last wrote it to Kestrovan.ini; -1 when not written.
int EnabledInIni(const GameProcess& game) {
  return static_cast<int>(GetPrivateProfileIntA("Kestrovan", "Enabled", -1, (game.Folder() + "\\Kestrovan.ini").c_str()));
}

std::string ClientName(const ::testing::TestParamInfo<ClientCase>& info) { return info.param.folder; }

class SampModuleE2eTest : public ::testing::TestWithParam<ClientCase> {};

// After a normal start only the registration line is left, with the client's
// input object, its command count after our commands (kestrovan, and mods and
// tesavo while no suite manager is loaded) and both hooks in place.
TEST_P(SampModuleE2eTest, LogHoldsOnlyTheRegistrationLine) {
  GameProcess game;
  ASSERT_TRUE(StartWithClient(game, GetParam().folder));
  ASSERT_TRUE(RunFramesUntilRegistered(game)) << game.LastError() << " log: " << ReadText(game.Folder() + "\\Kestrovan.log");
  GameClient client(game);
  char input[16];
  std::snprintf(input, sizeof input, "0x%08X", client.Object(standin_samp::kInputObject));
  const std::string pattern = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d kestrovan=\d+\.\d+\.\d+(\+dirty)? stage=cmds_registered ver=)" +
                              std::to_string(GetParam().build) + R"( client=0\.3\.[0-9A-Z.-]+ input=)" + input +
                              R"( cmds=3 added=1 sendHook=1\r\n)";
  const std::string log = ReadText(game.Folder() + "\\Kestrovan.log");
  EXPECT_TRUE(std::regex_match(log, std::regex(pattern))) << log << "\nexpected: " << pattern;
  ASSERT_EQ(client.CommandCount(), 3);
  EXPECT_EQ(client.CommandName(0), "kestrovan");
  EXPECT_EQ(client.CommandName(1), "mods");
  EXPECT_EQ(client.CommandName(2), "tesavo");
  // Further frames leave the log alone: the registration is logged once.
  ASSERT_TRUE(game.Frame(5)) << game.LastError();
  Sleep(600);
  ASSERT_TRUE(game.Frame(5)) << game.LastError();
  EXPECT_EQ(ReadText(game.Folder() + "\\Kestrovan.log"), log);
  EXPECT_EQ(game.Quit(), 0);
}

// Our command is handled in the send hook, before the client's own routine runs,
// and never reaches the server; other lines pass unchanged.
TEST_P(SampModuleE2eTest, CommandsThroughTheSendHook) {
  GameProcess game;
  ASSERT_TRUE(StartWithClient(game, GetParam().folder));
  ASSERT_TRUE(RunFramesUntilRegistered(game)) << game.LastError();
  GameClient client(game);
  const int chatLines = client.ChatLineCount();
  EXPECT_NE(EnabledInIni(game), 0);

  struct Step {
    const char* line;
    int enabledAfter;     // Kestrovan.ini's Enabled after the line
    bool reachesClient;   // the client's own send routine runs
  };
  const Step steps[] = {
      {"/kestrovan off", 0, false},
      {"/KESTROVAN on", 1, false},
      {"/kestrovan    off", 0, false},
      {"/kestrovanx", 0, true},
      {"hello", 0, true},
  };
  std::vector<std::string> expectedSent;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    const int runs = client.Runs(standin_samp::kSendInput);
    client.TypeLine(s.line);
    ASSERT_TRUE(game.Frame()) << game.LastError();
    EXPECT_EQ(EnabledInIni(game), s.enabledAfter);
    EXPECT_EQ(client.Runs(standin_samp::kSendInput) - runs, s.reachesClient ? 1 : 0);
    if (s.reachesClient) expectedSent.push_back(s.line);
  }
  std::vector<std::string> sent;
  for (int i = 0; i < client.SentCount(); ++i) sent.push_back(client.Sent(i));
  EXPECT_EQ(sent, expectedSent);
  // "on" and "off" answer with a toast, not in the chat.
  EXPECT_EQ(client.ChatLineCount(), chatLines);
  EXPECT_EQ(game.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryBuild, SampModuleE2eTest, ::testing::ValuesIn(kKnownClients), ClientName);

//-----------------------------------------------------------------------------
// Session identity, seen through the checkbox export
//-----------------------------------------------------------------------------

// The export offers the save box for a login dialog only when the identity is
// complete (server key and nickname). With a password dialog whose only login
// sign is the nickname in its text, its answer shows the nickname as well.
struct IdentityCase {
  const char* name;
  const char* commandLine;
  const char* clientHost;  // address the client holds, "" = none
  const char* localName;   // the client's local player name, "" = none
  const char* body;
  bool offered;
};

const IdentityCase kIdentityCases[] = {
    {"QuotedNicknameWithHostName", R"(-n "John Doe" -h play.example.ro -p 7777)", "", "", "Welcome, John Doe.", true},
    {"QuotedNicknameIsWhole", R"(-n "John Doe" -h play.example.ro -p 7777)", "", "", "Welcome, John.", false},
    {"DottedHostAndPortOutOfRange", "-h 127.0.0.1 -p 65536", "", "Tester", "Welcome, Tester.", true},
    {"NoCommandLineNoHost", "", "", "Tester", "Welcome, Tester.", false},
    {"NoCommandLineClientHost", "", "10.0.0.5", "Tester", "Welcome, Tester.", true},
    {"HostWithoutAnyNickname", "-h 127.0.0.1 -p 7777", "", "", "Welcome, Tester.", false},
    {"LauncherFlagsAroundTheValues", R"(-c -n Tester -z secret -h play.example.ro -d)", "", "", "Welcome, Tester.",
     true},
};

class SampIdentityE2eTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(SampIdentityE2eTest, CheckboxExportSeesTheIdentity) {
  const IdentityCase& c = GetParam();
  GameProcess game;
  // Build 1: the local name comes from the text object or the getter.
  ASSERT_TRUE(StartWithClient(game, "build1", c.commandLine));
  GameClient client(game);
  client.SetLocalName(c.localName, c.localName);
  if (c.clientHost[0] != '\0') client.SetServer(c.clientHost, "Server", 7777);
  const InvokeResult r = Invoke(game, "Kestrovan.asi", "Tesavo_Kestrovan_QueryDialogCheckbox",
                                {Arg::Int(5), Arg::Int(3), Arg::Text("Account"), Arg::Text(c.body), Arg::Text("OK"),
                                 Arg::Buffer(4)});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ((r.eax & 0xFF) != 0, c.offered);
  ASSERT_EQ(r.buffer.size(), 4u);
  EXPECT_EQ(r.buffer[0], 0) << "no account is stored, so none has a saved password";
  EXPECT_EQ(game.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, SampIdentityE2eTest, ::testing::ValuesIn(kIdentityCases),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

//-----------------------------------------------------------------------------
// Long module paths
//-----------------------------------------------------------------------------

// Paths here reach 260 characters, beyond the ANSI file calls: wide calls with
// the "\\?\" prefix reach them.
std::wstring LongPath(const std::string& path) { return L"\\\\?\\" + std::wstring(path.begin(), path.end()); }

bool FileExists(const std::string& path) { return GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Wide names all the way: a file the system made with a name outside the code
// page is removed as well.
void RemoveTreeW(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTreeW(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

void RemoveTree(const std::string& folder) { RemoveTreeW(LongPath(folder)); }

// Makes nested folders under %TEMP% so that the deepest one has exactly `length`
// characters; returns it, or "" when that cannot be done. *top is the folder to
// remove afterwards.
std::string MakeFolderOfLength(size_t length, std::string* top, std::string* why) {
  char temp[MAX_PATH];
  const DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return "";
  char name[64];
  std::snprintf(name, sizeof name, "kestrovan-long-%lu-%zu", GetCurrentProcessId(), length);
  std::string folder = std::string(temp) + name;
  *top = folder;
  if (folder.size() + 2 > length) {
    *why = folder + " is too long already";
    return "";
  }
  RemoveTree(folder);
  while (folder.size() < length) {
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
      *why = "CreateDirectory " + folder + " failed (" + std::to_string(GetLastError()) + ")";
      return "";
    }
    // Parts of 50 characters, then the rest; never leave room for only a separator.
    const size_t room = length - folder.size() - 1;
    const size_t part = room > 60 ? 50 : room;
    folder += "\\" + std::string(part, 'd');
  }
  if (!CreateDirectoryA(folder.c_str(), nullptr)) {
    *why = "CreateDirectory " + folder + " failed (" + std::to_string(GetLastError()) + ")";
    return "";
  }
  return folder;
}

struct LongPathCase {
  size_t modulePathLength;
  bool logWritten;
};

class SampLongPathE2eTest : public ::testing::TestWithParam<LongPathCase> {};

// The module's path must fit a 260-character buffer with room for its NUL. Longer
// paths are out of reach here: the game and the harness use the ANSI file calls,
// which stop at 260 characters.
TEST_P(SampLongPathE2eTest, LogOnlyWhenThePathFits) {
  const LongPathCase& c = GetParam();
  std::string top, why;
  const std::string folder =
      MakeFolderOfLength(c.modulePathLength - std::string("\\Kestrovan.asi").size(), &top, &why);
  ASSERT_FALSE(folder.empty()) << "cannot make a folder for a module path of " << c.modulePathLength << ": "
                               << why;
  {
    GameProcess game;
    GameOptions options;
    options.folder = folder;
    ASSERT_TRUE(game.Start(options)) << game.LastError();
    ASSERT_EQ(game.LoadedModules(), std::vector<std::string>{"Kestrovan.asi"}) << "failed: "
                                                                             << ::testing::PrintToString(game.FailedModules());
    ASSERT_TRUE(game.Load(ClientPath("build5"))) << game.LastError();
    ASSERT_TRUE(game.Init()) << game.LastError();
    ASSERT_TRUE(game.Frame(3)) << game.LastError();
    ASSERT_TRUE(FileExists(folder + "\\Kestrovan.asi"));
    EXPECT_EQ(FileExists(folder + "\\Kestrovan.log"), c.logWritten);
    if (c.logWritten) {
      const std::string log = ReadText(folder + "\\Kestrovan.log");
      EXPECT_NE(log.find("stage=cmds_registered ver=5 "), std::string::npos) << log;
    }
    // The module runs all the same: its commands are in the client's table.
    GameClient client(game);
    EXPECT_EQ(client.CommandCount(), 3);
    EXPECT_EQ(game.Quit(), 0);
  }
  RemoveTree(top);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SampLongPathE2eTest,
                         ::testing::Values(LongPathCase{259, true}, LongPathCase{260, false}),
                         [](const ::testing::TestParamInfo<LongPathCase>& info) {
                           return "Path" + std::to_string(info.param.modulePathLength);
                         });

}  // namespace
}  // namespace kestrovan::bench
