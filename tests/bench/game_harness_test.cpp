// The bench itself: a game that faults or hangs ends the command at once or after
// the timeout instead of hanging the test run; commands the game cannot carry
// out are refused.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kestrovan::bench
