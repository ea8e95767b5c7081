/*
 * Runs the chat functions against a fake client held in memory: cutting long lines, adding
 * commands to the client, matching typed lines to handlers, and hiding and restoring the chat
 * window. The fixture loads build 3, puts a chat object and an input object behind their slots and
 * installs routines that record what they are passed. Tests then call a function and compare the
 * recorded calls, the bridge status or fields in the objects. Command handlers report through
 * file-level globals.
 */
#include "samp/chat.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_samp_client.h"

namespace kestrovan {
namespace {

using fake::kClientBase;

// Handlers are plain function pointers with no context, so what they receive is kept here. The
// text is not reset between tests; it means something once g_calls shows a call.
std::string g_lastArguments;
int g_calls = 0;
void RecordArguments(const char* arguments) {
  g_lastArguments = arguments;
  ++g_calls;
}
void OtherHandler(const char*) {}

TEST(ChatLineTest, LongLinesAreCutAt144Characters) {
  // 144 characters pass whole; 145 is the first length to lose one.
  const struct {
    size_t length;
    size_t printed;
  } rows[] = {{0, 0}, {1, 1}, {144, 144}, {145, 144}, {200, 144}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    const std::string text(row.length, 'x');
    // The byte beyond the limit holds the terminating zero that std::string(out) reads up to.
    char out[kChatLineLimit + 1];
    CutChatLine(text.c_str(), out);
    EXPECT_EQ(std::string(out), text.substr(0, row.printed));
  }
}

class ChatClientTest : public ::testing::Test {
 protected:
  uint32_t chat = 0, input = 0;
  std::vector<std::pair<uint32_t, std::string>> printed;
  std::vector<std::string> added;

  void SetUp() override {
    fake::LoadFakeClient(fake::EntryPointOf(3));
    g_calls = 0;
    chat = fake::NewObject(0x100);
    fake::Put32(kClientBase + ChatEntriesForBuild(3).chatSlot, chat);
    // The text is copied during the call, so the record does not depend on how long the caller's
    // buffer lives.
    fake::g_world.routines[kClientBase + ChatEntriesForBuild(3).chatAddMessage] =
        [this](uint32_t object, const std::vector<uintptr_t>& args) {
          EXPECT_EQ(object, chat);
          printed.emplace_back(uint32_t(args[0]), reinterpret_cast<const char*>(args[1]));
          return 0u;
        };
    NewInputObject();
    fake::g_world.routines[kClientBase + KnownBuildAddresses(3).addCommand] =
        [this](uint32_t object, const std::vector<uintptr_t>& args) {
          EXPECT_EQ(object, input);
          added.emplace_back(reinterpret_cast<const char*>(args[0]));
          // Counting up here is what moves the status from 10 to 12 after two commands.
          fake::Put32(input + kInputCommandCount, fake::Get32(input + kInputCommandCount) + 1);
          return 0u;
        };
  }
  // A second call acts out the client replacing its input object: the slot and `input` move on to
  // a fresh object whose count is back at 10.
  void NewInputObject() {
    input = fake::NewObject(0x1600);
    fake::Put32(input + kInputCommandCount, 10);
    fake::Put32(kClientBase + KnownBuildAddresses(3).inputSlot, input);
  }
};

TEST_F(ChatClientTest, ChatLineReachesTheClientCut) {
  const std::string text(200, 'a');
  EXPECT_TRUE(AddChatMessage(text.c_str(), 0xFFFF505E));
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].first, 0xFFFF505Eu);
  EXPECT_EQ(printed[0].second, text.substr(0, 144));
  EXPECT_FALSE(AddChatMessage("", 0xFFFFFFFF));
  EXPECT_FALSE(AddChatMessage(nullptr, 0xFFFFFFFF));
}

TEST_F(ChatClientTest, ChatLineFailsQuietlyOnBadChatObjects) {
  const uint32_t slot = kClientBase + ChatEntriesForBuild(3).chatSlot;
  for (uint32_t bad : {0u, 0x00001000u, 0xFFFE0000u, 0x50000000u /* unmapped */}) {
    SCOPED_TRACE(bad);
    fake::Put32(slot, bad);
    // The routine faults for the bad address alone, so false is right both when the address is
    // refused beforehand and when the fault of the call is caught.
    fake::g_world.routines[kClientBase + ChatEntriesForBuild(3).chatAddMessage] =
        [bad](uint32_t object, const std::vector<uintptr_t>&) -> uint32_t {
          if (object == bad) throw fake::RoutineFault{};  // following it faults
          return 0u;
        };
    EXPECT_FALSE(AddChatMessage("hello", 0xFFFFFFFF));
  }
  fake::LoadFakeClient(0x777);  // unknown build: no chat entries
  EXPECT_FALSE(AddChatMessage("hello", 0xFFFFFFFF));
}

TEST_F(ChatClientTest, CommandsAreAddedAndAddedAgainToANewInputObject) {
  EXPECT_TRUE(RegisterChatCommand("kestrovan", RecordArguments));
  EXPECT_TRUE(RegisterChatCommand("mods", OtherHandler));
  EXPECT_EQ(added, (std::vector<std::string>{"kestrovan", "mods"}));
  EXPECT_EQ(GetBridgeStatus().cmds, 12);
  EXPECT_EQ(GetBridgeStatus().input, input);
  // A flag, not a count: two commands were added and it is 1.
  EXPECT_EQ(GetBridgeStatus().added, 1);

  UpkeepChatCommands();
  EXPECT_EQ(added.size(), 2u);  // nothing new
  // The slot now holds another address, which makes upkeep add the whole registry again, in
  // registration order.
  NewInputObject();
  UpkeepChatCommands();
  EXPECT_EQ(added, (std::vector<std::string>{"kestrovan", "mods", "kestrovan", "mods"}));
  EXPECT_EQ(GetBridgeStatus().input, input);

  // Same name in other case: handler replaced, no entry added.
  EXPECT_TRUE(RegisterChatCommand("Mods", RecordArguments));
  EXPECT_EQ(GetCommandRegistry().size(), 2u);
  EXPECT_EQ(GetCommandRegistry()[1].handler, &RecordArguments);
  EXPECT_FALSE(RegisterChatCommand(nullptr, RecordArguments));
  EXPECT_FALSE(RegisterChatCommand("x", nullptr));
}

TEST_F(ChatClientTest, FaultingAddCommandIsRetriedNextFrame) {
  bool fault = true;
  fake::g_world.routines[kClientBase + KnownBuildAddresses(3).addCommand] =
      [&](uint32_t, const std::vector<uintptr_t>& args) -> uint32_t {
        if (fault) throw fake::RoutineFault{};
        added.emplace_back(reinterpret_cast<const char*>(args[0]));
        return 0u;
      };
  // A registration that returns false still leaves its entry in the registry, which is what lets
  // upkeep try again.
  EXPECT_FALSE(RegisterChatCommand("kestrovan", RecordArguments));
  EXPECT_EQ(GetBridgeStatus().added, 0);
  fault = false;
  UpkeepChatCommands();
  EXPECT_EQ(added, std::vector<std::string>{"kestrovan"});
  EXPECT_TRUE(GetCommandRegistry()[0].registered);
}

TEST_F(ChatClientTest, StatusBeforeAnyClientRead) {
  fake::g_world.modules.clear();
  // SetUp has loaded a client, so the chat state and the remembered build are both dropped once
  // its module is gone.
  ResetChatStateForTesting();
  ForgetClientDetection();
  RegisterChatCommand("kestrovan", RecordArguments);
  const BridgeStatus s = GetBridgeStatus();
  EXPECT_EQ(s.ver, 0);
  EXPECT_EQ(s.input, 0u);
  // -1 tells an unread count from a client with no commands.
  EXPECT_EQ(s.cmds, -1);
  EXPECT_EQ(s.added, 0);
  EXPECT_EQ(s.sendHook, 0);
}

TEST_F(ChatClientTest, TypedLinesAreMatchedToCommands) {
  RegisterChatCommand("kestrovan", RecordArguments);
  const std::string longName(70, 'k');
  // Spaces around the name are skipped, but those after the arguments are kept. A line end also
  // ends the name, yet is not skipped, so "\r\n" arrives as the arguments. An unconsumed line must
  // not reach the handler.
  const struct {
    const char* what;
    std::string line;
    bool consumed;
    std::string arguments;
  } rows[] = {
      {"upper case name", "/KESTROVAN list", true, "list"},
      {"spaces before name and argument", "/   kestrovan    a b", true, "a b"},
      {"alone", "/kestrovan", true, ""},
      {"trailing spaces kept", "/kestrovan on  ", true, "on  "},
      {"line end ends the name", "/kestrovan\r\n", true, "\r\n"},
      {"longer name", "/kestrovanx", false, ""},
      {"no slash", "kestrovan list", false, ""},
      {"64 characters", "/" + longName, false, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    g_calls = 0;
    EXPECT_EQ(HandleTypedCommand(row.line.c_str()), row.consumed);
    EXPECT_EQ(g_calls, row.consumed ? 1 : 0);
    // After an unconsumed line the global still holds an earlier row's text, so it is not
    // compared.
    if (row.consumed) {
      EXPECT_EQ(g_lastArguments, row.arguments);
    }
  }
}

TEST(TypedCommandTest, LongNamesAreCutAt63AndTheArgumentsStartRightAfter) {
  const std::string name63(63, 'n');
  const std::string line = "/" + name63 + "xyz rest";
  TypedCommand typed;
  ASSERT_TRUE(ParseTypedCommand(line.c_str(), &typed));
  EXPECT_EQ(std::string(typed.name), name63);
  EXPECT_EQ(std::string(typed.arguments), "xyz rest");
  // Offset 64 is the slash plus 63 name characters. The arguments point into the caller's line
  // rather than at a copy, so the line must outlive the parsed result.
  EXPECT_EQ(typed.arguments, line.c_str() + 64);
}

class ChatHidingTest : public ChatClientTest {
 protected:
  void SetMode(int32_t mode) { fake::Put32(chat + kChatDisplayMode, uint32_t(mode)); }
  int32_t Mode() { return int32_t(fake::Get32(chat + kChatDisplayMode)); }
  void SetUp() override {
    // The base creates the chat object whose fields are written next.
    ChatClientTest::SetUp();
    fake::Put32(chat + kChatPageSize, 10);
    SetMode(2);
  }
};

TEST_F(ChatHidingTest, HideTwiceRestoreOnceGivesTheFirstMode) {
  SetChatWindowHidden(true);
  EXPECT_EQ(Mode(), 0);
  // The second hide finds mode 0 and must not save it over the 2 saved by the first.
  SetChatWindowHidden(true);
  SetChatWindowHidden(false);
  EXPECT_EQ(Mode(), 2);
}

TEST_F(ChatHidingTest, UserWhoSwitchedTheChatOnKeepsIt) {
  SetChatWindowHidden(true);
  SetMode(1);
  // Restoring writes the saved mode back only while the chat is still at 0, and forgets it either
  // way.
  SetChatWindowHidden(false);
  EXPECT_EQ(Mode(), 1);
  SetMode(0);
  SetChatWindowHidden(false);  // nothing saved any more
  EXPECT_EQ(Mode(), 0);
}

TEST_F(ChatHidingTest, ImplausibleOrReplacedChatObjectIsLeftAlone) {
  // A page size of 101 marks the object as implausible, so its mode is not touched.
  fake::Put32(chat + kChatPageSize, 101);
  SetChatWindowHidden(true);
  EXPECT_EQ(Mode(), 2);
  fake::Put32(chat + kChatPageSize, 10);
  SetChatWindowHidden(true);
  // A restore after the client replaced its chat object does not touch the new one.
  const uint32_t other = fake::NewObject(0x100);
  fake::Put32(other + kChatPageSize, 10);
  fake::Put32(kClientBase + ChatEntriesForBuild(3).chatSlot, other);
  // The 2 saved from the old object must not be written into the new one, even though that one is
  // at 0 like a hidden chat.
  SetChatWindowHidden(false);
  EXPECT_EQ(fake::Get32(other + kChatDisplayMode), 0u);
}

}  // namespace
}  // namespace kestrovan
