// Chat output, commands through the client's table and through the send hook, and
// chat hiding, on every build of the stand-in client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/inline_hook.h"
#include "samp_standin.h"

namespace kestrovan::bench {
namespace {

using namespace standin_samp;

std::vector<std::string> g_calls;  // "name:arguments" per handler call
void KestrovanHandler(const char* arguments) { g_calls.push_back(std::string("kestrovan:") + arguments); }
void LongHandler(const char* arguments) { g_calls.push_back(std::string("long:") + arguments); }
void ModsHandler(const char* arguments) { g_calls.push_back(std::string("mods:") + arguments); }

const std::string kLongName(63, 'q');  // the longest name the send hook compares

class SampChatTest : public ::testing::TestWithParam<ClientCase> {
 protected:
  void SetUp() override {
    g_calls.clear();
    ASSERT_TRUE(client_.Load(GetParam().folder));
  }
  void RegisterAll() {
    ASSERT_TRUE(RegisterChatCommand("kestrovan", KestrovanHandler));
    ASSERT_TRUE(RegisterChatCommand(kLongName.c_str(), LongHandler));
    ASSERT_TRUE(RegisterChatCommand("mods", ModsHandler));
  }
  std::vector<std::string> TableNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < client_.CommandCount(); ++i) names.push_back(client_.CommandName(i));
    return names;
  }
  StandinClient client_;
};

TEST_P(SampChatTest, ChatLineIsPrintedCutAt144) {
  const std::string text(200, 'x');
  EXPECT_TRUE(AddChatMessage(("{FF505E}" + text).c_str(), 0xFFFF505E));
  ASSERT_EQ(client_.ChatLineCount(), 1);
  uint32_t colour = 0;
  EXPECT_EQ(client_.ChatLine(0, &colour), ("{FF505E}" + text).substr(0, 144));
  EXPECT_EQ(colour, 0xFFFF505Eu);
  EXPECT_FALSE(AddChatMessage("", 0xFFFFFFFF));
  EXPECT_EQ(client_.ChatLineCount(), 1);
}

TEST_P(SampChatTest, CommandsAreAddedToTheClientTableAndCounted) {
  RegisterAll();
  const std::vector<std::string> expected{"kestrovan", kLongName.substr(0, 31), "mods"};
  EXPECT_EQ(TableNames(), expected);
  // Replaces the handler, keeps the entry's registered flag and adds nothing.
  EXPECT_TRUE(RegisterChatCommand("Mods", KestrovanHandler));
  EXPECT_EQ(GetCommandRegistry().size(), 3u);
  EXPECT_EQ(client_.CommandCount(), 3);
  client_.TypeLine("/mods x");
  EXPECT_EQ(g_calls, std::vector<std::string>{"kestrovan:x"});
  const BridgeStatus status = GetBridgeStatus();
  EXPECT_EQ(status.ver, GetParam().build);
  EXPECT_EQ(status.input, AddressOf(client_.Object(kInputObject)));
  EXPECT_EQ(status.cmds, 3);
  EXPECT_EQ(status.added, 1);
  EXPECT_EQ(status.sendHook, 1);
}

TEST_P(SampChatTest, TypedLinesGoThroughTheSendHook) {
  RegisterAll();
  ASSERT_TRUE(IsSendHookInstalled());
  struct Case {
    std::string line;
    std::string handled;  // empty: the line must reach the server unchanged
  };
  const Case cases[] = {
      {"/KESTROVAN list", "kestrovan:list"},
      {"/   kestrovan    a b", "kestrovan:a b"},
      {"/kestrovan", "kestrovan:"},
      {"/" + kLongName + "tail end", "long:tail end"},
      {"/" + kLongName + " x", "long:x"},
      {"/kestrovanx", ""},
      {"kestrovan", ""},
      {"/unknown arg", ""},
  };
  int sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    g_calls.clear();
    client_.TypeLine(c.line.c_str());
    if (c.handled.empty()) {
      EXPECT_TRUE(g_calls.empty());
      ASSERT_EQ(client_.SentCount(), sent + 1);
      EXPECT_EQ(client_.Sent(sent), c.line);
      ++sent;
    } else {
      EXPECT_EQ(g_calls, std::vector<std::string>{c.handled});
      EXPECT_EQ(client_.SentCount(), sent);
    }
  }
  EXPECT_EQ(client_.Runs(kSendInput), sent);  // consumed lines never reach the client
}

// Without the send hook the client's own table still runs the command.
TEST_P(SampChatTest, ClientTableRunsCommandsWithoutTheSendHook) {
  RegisterAll();
  RemoveSendHook();
  client_.TypeLine("/kestrovan list");
  EXPECT_EQ(g_calls, std::vector<std::string>{"kestrovan:list"});
  EXPECT_EQ(client_.SentCount(), 0);
  EXPECT_EQ(GetBridgeStatus().sendHook, 0);
}

// Another module hooks the send routine over ours and calls through to us: lines
// still reach the client once, commands still run once, before and after our
// removal, and with our hook installed again on top of theirs.
InlineHook* g_overSend = nullptr;
int g_overSendRuns = 0;
void __attribute__((thiscall)) OverSend(void* input, const char* text) {
  ++g_overSendRuns;
  g_overSend->Original<void(__attribute__((thiscall))*)(void*, const char*)>()(input, text);
}

TEST_P(SampChatTest, AModuleHookedOverTheSendHookCallsThroughBeforeAndAfterRemoval) {
  RegisterAll();
  ASSERT_TRUE(IsSendHookInstalled());
  InlineHook over = InlineHook::Create(reinterpret_cast<void*>(client_.Routine(kSendInput)),
                                       reinterpret_cast<void*>(&OverSend));
  ASSERT_TRUE(over.Valid());
  g_overSend = &over;
  g_overSendRuns = 0;
  int sent = 0, runs = 0;
  // theirRuns: how many of the two lines pass through their hook.
  auto typeBoth = [&](const char* stage, int theirRuns) {
    SCOPED_TRACE(stage);
    g_calls.clear();
    client_.TypeLine("/kestrovan list");
    EXPECT_EQ(g_calls, std::vector<std::string>{"kestrovan:list"});
    client_.TypeLine("hello");
    ASSERT_EQ(client_.SentCount(), ++sent);
    EXPECT_EQ(client_.Sent(sent - 1), "hello");
    runs += theirRuns;
    EXPECT_EQ(g_overSendRuns, runs);
  };
  typeBoth("installed under their hook", 2);
  RemoveSendHook();  // their patch stays; the client's own table takes the command
  typeBoth("removed under their hook", 2);
  ForgetSendHookAttemptForTesting();
  UpkeepChatCommands();
  ASSERT_TRUE(IsSendHookInstalled());
  typeBoth("installed again over their hook", 1);  // ours, first, takes the command
  RemoveSendHook();
  over.Reset();  // puts our first jump back
  typeBoth("both removed, our old jump left", 0);
  g_overSend = nullptr;
}

TEST_P(SampChatTest, CommandsAreAddedAgainToARecreatedInputObject) {
  RegisterAll();
  client_.RecreateInput();
  EXPECT_EQ(client_.CommandCount(), 0);
  UpkeepChatCommands();
  EXPECT_EQ(TableNames().size(), 3u);
  EXPECT_EQ(GetBridgeStatus().input, AddressOf(client_.Object(kInputObject)));
  EXPECT_EQ(GetBridgeStatus().cmds, 3);
  UpkeepChatCommands();  // nothing new: nothing added twice
  EXPECT_EQ(client_.CommandCount(), 3);
}

TEST_P(SampChatTest, HidingTheChatIsUndoneOnceAndRespectsTheUser) {
  uint8_t* chat = client_.Object(kChatObject);
  auto mode = [&] { return static_cast<int32_t>(Read32(AddressOf(chat) + 8)); };
  SetChatWindowHidden(true);
  EXPECT_EQ(mode(), 0);
  SetChatWindowHidden(true);
  SetChatWindowHidden(false);
  EXPECT_EQ(mode(), 2);  // the mode before the first hide
  SetChatWindowHidden(false);
  EXPECT_EQ(mode(), 2);

  SetChatWindowHidden(true);
  Write32(AddressOf(chat) + 8, 1);  // the user switches the chat back on
  SetChatWindowHidden(false);
  EXPECT_EQ(mode(), 1);
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, SampChatTest, ::testing::ValuesIn(kKnownClients),
                         [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
}  // namespace kestrovan::bench
