// Session identity, the busy test, the cursor and SAMPFUNCS against the stand-in
// client; the launch arguments go through the command-line text seam.
#include <gtest/gtest.h>

#include <string>

#include "samp/session_identity.h"
#include "samp_standin.h"

namespace kestrovan::bench {
namespace {

using namespace standin_samp;

// One row of the table below. The fields before `expected` are what the test feeds in: an empty
// string or a client port of 0 means the client holds no such value. `expected` is filled by
// position: server key, label, alternative key, nickname.
struct IdentityCase {
  const char* name;
  const char* folder;
  const char* commandLine;
  const char* clientHost;
  const char* serverName;
  int clientPort;
  const char* textObjectName;
  const char* getterName;
  SessionIdentity expected;
};

const IdentityCase kIdentityCases[] = {
    {"HostNameBeatsAddress", "build1", "gta_sa.exe -n Ana -h Play.Example.RO -p 7777", "51.68.1.2",
     "{FF0000}Example RP", 7777, "", "",
     {"play.example.ro:7777", "Example RP", "51.68.1.2:7777", "Ana"}},
    {"DottedHostEqualsAddress", "build3a", "gta_sa.exe -n Ana -h 51.68.1.2 -p 7777", "51.68.1.2", "",
     7777, "", "", {"51.68.1.2:7777", "51.68.1.2", "51.68.1.2:7777", "Ana"}},
    {"QuotedNicknameKeepsSpace", "build2", "gta_sa.exe -n \"Ana Maria\" -h host.ro", "", "", 0, "", "",
     {"host.ro:7777", "host.ro", "", "Ana Maria"}},
    {"PortZeroIgnored", "build4", "gta_sa.exe -n A -h h.ro -p 0", "", "", 0, "", "",
     {"h.ro:7777", "h.ro", "", "A"}},
    {"Port65536Ignored", "build4", "gta_sa.exe -n A -h h.ro -p 65536", "", "", 0, "", "",
     {"h.ro:7777", "h.ro", "", "A"}},
    {"PortWithTrailingText", "build4", "gta_sa.exe -n A -h h.ro -p 7778abc", "", "", 0, "", "",
     {"h.ro:7778", "h.ro", "", "A"}},
    {"ClientPortWins", "build6", "gta_sa.exe -n A -h h.ro -p 7778", "1.2.3.4", "", 7790, "", "",
     {"h.ro:7790", "h.ro", "1.2.3.4:7790", "A"}},
    {"Build1TextObjectName", "build1", "gta_sa.exe -h h.ro", "", "", 0, "Player_One", "Getter_Name",
     {"h.ro:7777", "h.ro", "", "Player_One"}},
    {"Build1LongTextObjectName", "build1", "gta_sa.exe -h h.ro", "", "", 0, "Long_Player_Name_Of_Sixteen",
     "Getter", {"h.ro:7777", "h.ro", "", "Long_Player_Name_Of_Sixteen"}},
    {"Build1RejectedTextObjectUsesGetter", "build1", "gta_sa.exe -h h.ro", "", "", 0,
     "Twenty_Nine_Characters_Name_X", "Getter_Name", {"h.ro:7777", "h.ro", "", "Getter_Name"}},
    {"Build2RejectedTextObjectHasNoGetter", "build2", "gta_sa.exe -h h.ro", "", "", 0,
     "Twenty_Nine_Characters_Name_X", "Getter_Name", {"h.ro:7777", "h.ro", "", ""}},
    {"Build2TextObjectWithSpaceRejected", "build2", "gta_sa.exe -h h.ro", "", "", 0, "Ana Maria", "",
     {"h.ro:7777", "h.ro", "", ""}},
    {"Build7Getter", "build7", "gta_sa.exe -h h.ro", "", "", 0, "Ignored", "Seven", {"h.ro:7777", "h.ro", "", "Seven"}},
    {"NoHostAtAll", "build5", "gta_sa.exe -n Ana", "", "Name", 0, "", "", {"", "Name", "", "Ana"}},
    {"UnknownBuildRestsOnCommandLine", "unknown", "gta_sa.exe -n Ana -h H.ro", "", "", 0, "", "",
     {"h.ro:7777", "H.ro", "", "Ana"}},
};

class SampIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

// The client has to be loaded before its setters run, because they call exports of the loaded
// module. Load also resets the bridge, so a row cannot pass on what an earlier row left cached.
TEST_P(SampIdentityTest, IdentityCombinesCommandLineAndClient) {
  const IdentityCase& c = GetParam();
  StandinClient client;
  ASSERT_TRUE(client.Load(c.folder));
  client.SetServer(c.clientHost, c.serverName, c.clientPort);
  client.SetLocalName(c.textObjectName, c.getterName);
  // The row's text is parsed instead of this process's own command line, which belongs to the test
  // runner.
  const SessionIdentity id = ReadSessionIdentityWith(ParseCommandLineText(c.commandLine));
  EXPECT_EQ(id.serverKey, c.expected.serverKey);
  EXPECT_EQ(id.serverLabel, c.expected.serverLabel);
  EXPECT_EQ(id.altServerKey, c.expected.altServerKey);
  EXPECT_EQ(id.nickname, c.expected.nickname);
  // Complete() needs both key and nickname: NoHostAtAll has only Ana and
  // Build2TextObjectWithSpaceRejected has only h.ro:7777, so both must give false.
  EXPECT_EQ(id.Complete(), !c.expected.serverKey.empty() && !c.expected.nickname.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SampIdentityTest, ::testing::ValuesIn(kIdentityCases),
                         [](const auto& info) { return std::string(info.param.name); });

//-----------------------------------------------------------------------------
// Busy test, SAMPFUNCS, cursor
//-----------------------------------------------------------------------------

class SampInputTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so either module may be absent here. The lookup is forgotten
  // last, so that the next test does not start with something found in a SAMPFUNCS that has been
  // freed.
  void TearDown() override {
    client_.Unload();
    if (sampfuncs_ != nullptr) FreeLibrary(sampfuncs_);
    ForgetSampfuncsLookup();
  }
  // Keeps the handle for SampfuncsProc and TearDown. Call it once per test, as TearDown frees only
  // the handle stored last.
  HMODULE LoadSampfuncs(const wchar_t* folder) {
    sampfuncs_ = LoadLibraryW((BenchFolder() + L"samp\\" + folder + L"\\SAMPFUNCS.asi").c_str());
    return sampfuncs_;
  }
  template <class Fn>
  Fn SampfuncsProc(const char* name) {
    // Needs a successful LoadSampfuncs first. A missing export gives a null pointer, and the
    // callers here call the result without checking it.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(sampfuncs_, name)));
  }
  StandinClient client_;
  HMODULE sampfuncs_ = nullptr;
};

TEST_F(SampInputTest, BusyTestsRunInOrderAndStopAtTheFirst) {
  ASSERT_TRUE(client_.Load("build1"));
  ASSERT_NE(LoadSampfuncs(L"sampfuncs"), nullptr);
  auto setConsole = SampfuncsProc<void (*)(int)>("StandinSampfuncs_SetConsoleOpen");
  auto queries = SampfuncsProc<int (*)()>("StandinSampfuncs_Queries");
  // Console, dialog and chat input are now all open. IsClientInputBusy would return true whichever
  // it asked first, so the console's query counter is what shows the order.
  setConsole(1);
  client_.ShowDialog(1, 1, "c", "b", "OK");
  client_.SetChatInputOpen(true);
  EXPECT_TRUE(IsChatInputOpen());
  EXPECT_TRUE(IsClientInputBusy());
  EXPECT_EQ(queries(), 0);  // the chat input answered first
  client_.SetChatInputOpen(false);
  EXPECT_TRUE(IsClientInputBusy());
  EXPECT_EQ(queries(), 0);  // the dialog answered first
  // With chat input and dialog both closed, only the console is left to answer, and the counter
  // goes from 0 to 1.
  client_.HideDialog();
  EXPECT_TRUE(IsClientInputBusy());
  EXPECT_EQ(queries(), 1);
  // The game's pause and menu bytes are the stand-in game's; this process has
  // none of its own, so only the console query is checked here.
  setConsole(0);
  // This asks the console directly, which adds the second query.
  EXPECT_FALSE(IsSampfuncsConsoleOpen());
  EXPECT_EQ(queries(), 2);
}

TEST_F(SampInputTest, SampfuncsLoadedLateIsLookedUpThen) {
  // No client is loaded in this test, so the reset that Load normally does has to be made by hand.
  ResetBridgeForTesting();
  // This first lookup finds no module. If that miss were remembered for good, the check after
  // loading would fail.
  EXPECT_FALSE(IsSampfuncsConsoleOpen());
  ASSERT_NE(LoadSampfuncs(L"sampfuncs"), nullptr);
  SampfuncsProc<void (*)(int)>("StandinSampfuncs_SetConsoleOpen")(1);
  EXPECT_TRUE(IsSampfuncsConsoleOpen());
  // Without a client there is no chat input or dialog to report, so the console alone makes the
  // input busy.
  EXPECT_TRUE(IsClientInputBusy());
}

TEST_F(SampInputTest, SampfuncsWithoutTheExportIsNeverOpen) {
  ResetBridgeForTesting();
  ASSERT_NE(LoadSampfuncs(L"sampfuncs_bare"), nullptr);
  // The console is really set open here, so a false answer can only come from the export the
  // bridge cannot find.
  SampfuncsProc<void (*)(int)>("StandinSampfuncs_SetConsoleOpen")(1);
  EXPECT_FALSE(IsSampfuncsConsoleOpen());
  // The second call covers the state left behind by the first failed lookup.
  EXPECT_FALSE(IsSampfuncsConsoleOpen());
}

TEST_F(SampInputTest, CursorIsShownAndReleasedOnEveryBuild) {
  // Each Load frees the previous client, so the call and run counts are expected to start at zero
  // for every folder, including build3a and build3b.
  for (const ClientCase& k : kKnownClients) {
    SCOPED_TRACE(k.folder);
    ASSERT_TRUE(client_.Load(k.folder));
    SetClientCursor(true);
    SetClientCursor(false);
    // Asserted before the calls are read, so that indexes 0 and 1 exist. Showing passes (3, 0) and
    // releasing passes (0, 1).
    ASSERT_EQ(client_.CursorCallCount(), 2);
    EXPECT_EQ(client_.CursorCall(0), std::make_pair(3, 0));
    EXPECT_EQ(client_.CursorCall(1), std::make_pair(0, 1));
    // Build 7 has no refreshInputEnabling: releasing never calls one.
    EXPECT_EQ(client_.Runs(kRefreshInput), k.build == 7 ? 0 : 1);
  }
}

TEST_F(SampInputTest, UnknownBuildUsesTheDerivedCursorRoutineAndInput) {
  // This client has no row in kKnownClients, so the cursor call and the chat input must both be
  // found without a known build number.
  ASSERT_TRUE(client_.Load(kUnknownClient.folder));
  SetClientCursor(true);
  ASSERT_EQ(client_.CursorCallCount(), 1);
  EXPECT_EQ(client_.CursorCall(0), std::make_pair(3, 0));
  client_.SetChatInputOpen(true);
  EXPECT_TRUE(IsChatInputOpen());
}

}  // namespace
}  // namespace kestrovan::bench
