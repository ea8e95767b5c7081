// The bench itself: a game that faults or hangs ends the command at once or after
// the timeout instead of hanging the test run; commands the game cannot carry
// out are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/standin_layout.h"
#include "harness/game_process.h"

namespace kestrovan::bench {
namespace {

// Scratch code in the bench area, away from everything the game lays out.
constexpr uint32_t kScratchCode = kBenchCells + 0x800;

struct BadCodeCase {
  const char* name;
  std::vector<uint8_t> code;
  const char* expect;  // part of the harness's error
};

class BadGameCode : public testing::TestWithParam<BadCodeCase> {};

TEST_P(BadGameCode, EndsTheGameAndFailsTheCommand) {
  const BadCodeCase& c = GetParam();
  GameProcess game;
  GameOptions options;
  options.copyModule = false;
  options.commandTimeoutMs = 2000;
  ASSERT_TRUE(game.Start(options)) << game.LastError();
  ASSERT_TRUE(game.Poke(kScratchCode, c.code)) << game.LastError();
  const DWORD started = GetTickCount();
  EXPECT_FALSE(game.Call(kScratchCode));
  EXPECT_LT(GetTickCount() - started, 8000u);
  EXPECT_NE(game.LastError().find(c.expect), std::string::npos) << game.LastError();
  EXPECT_FALSE(game.Running());
  EXPECT_FALSE(game.Frame(1));  // and later commands fail at once
}

INSTANTIATE_TEST_SUITE_P(Cases, BadGameCode,
                         testing::Values(BadCodeCase{"Fault", {0x31, 0xC0, 0x8B, 0x00}, "fault 0xC0000005"},  // mov eax,[0]
                                         BadCodeCase{"Hang", {0xEB, 0xFE}, "no answer"}),                   // jmp $
                         [](const testing::TestParamInfo<BadCodeCase>& info) { return info.param.name; });

TEST(GameCommands, RefuseWhatTheGameCannotDo) {
  GameProcess game;
  GameOptions options;
  options.copyModule = false;
  ASSERT_TRUE(game.Start(options)) << game.LastError();
  for (const char* line : {"peek 0x10 4", "poke 0x10 00", "call 0x10", "checksum 0x10 4", "frame x", "esc sideways",
                           "reset 13", "no-such-command"}) {
    SCOPED_TRACE(line);
    const GameReply reply = game.Command(line);
    EXPECT_FALSE(reply.ok) << reply.text;
    EXPECT_TRUE(game.Running());
  }
  EXPECT_EQ(game.Quit(), 0) << game.LastError();
}

// A site's call that leaves the stack moved or the routine's result wrong fails
// the command that ran it, while the game runs on.
TEST(GameCommands, SiteCallsCheckTheResultAndTheStack) {
  GameProcess game;
  GameOptions options;
  options.copyModule = false;
  ASSERT_TRUE(game.Start(options)) << game.LastError();
  for (uint32_t site : {kGameProcessSites[0], kDrawingSites[0], kDeviceLostSites[0]}) {
    EXPECT_TRUE(game.Call(site)) << std::hex << site << " " << game.LastError();
  }
  auto aim = [&](uint32_t site, uint32_t target) {
    const uint32_t rel = target - (site + 5);
    return game.Poke(site + 1, {static_cast<uint8_t>(rel), static_cast<uint8_t>(rel >> 8),
                                static_cast<uint8_t>(rel >> 16), static_cast<uint8_t>(rel >> 24)});
  };
  auto targetOf = [&](uint32_t site) {
    uint32_t rel = 0;
    EXPECT_TRUE(game.Read32(site + 1, &rel));
    return site + 5 + rel;
  };
  struct Case {
    const char* name;
    uint32_t site;
    uint32_t target;
    const char* expect;
  };
  const Case cases[] = {
      // A stdcall site reaching a cdecl routine: nobody pops the arguments.
      {"arguments left on the stack", kDeviceLostSites[0], targetOf(kGameProcessSites[0]), "stack moved by -8"},
      // A cdecl site reaching a stdcall routine: popped twice.
      {"arguments popped twice", kGameProcessSites[0], targetOf(kDeviceResetSites[0]), "stack moved by 8"},
      // A routine that answers something else.
      {"wrong result", kRendererInitialisedSites[0], 0x7F9D50, "result 0x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t original = targetOf(c.site);
    ASSERT_TRUE(aim(c.site, c.target));
    const GameReply reply = game.Command("call 0x" + [](uint32_t v) {
      char text[16];
      std::snprintf(text, sizeof text, "%X", v);
      return std::string(text);
    }(c.site));
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.text.find(c.expect), std::string::npos) << reply.text;
    ASSERT_TRUE(aim(c.site, original));
    EXPECT_TRUE(game.Call(c.site)) << game.LastError();
  }
  EXPECT_EQ(game.Quit(), 0) << game.LastError();
}

}  // namespace
}  // namespace kestrovan::bench
