// End-to-end: another mod subclasses the game window after the module (the stand-in
// Sidewrap.asi, loaded after it). Unloading the module leaves that mod's procedure
// on the window, and every message it passes on still reaches the game's own
// procedure, through the module's entry, which outlives the module; the mod
// unloaded afterwards leaves the game's messages flowing too.
#include <gtest/gtest.h>

#include <string>

#include "login_e2e_support.h"

namespace kestrovan::bench {
namespace {

constexpr uint32_t kKeyDown = 0x100;  // WM_KEYDOWN
constexpr uint32_t kKeyA = 0x41;

// The key's message sent to the window; the input messages the game's own
// procedure got meanwhile.
std::string SendKey(E2eGame& game, uint32_t key) {
  std::string reply;
  game.Ok("wndmsgs");  // what came before
  game.Ok("invoke Sidewrap.asi Sidewrap_SendToGameWindow " + std::to_string(kKeyDown) + " " + std::to_string(key));
  game.Ok("wndmsgs", &reply);
  return reply;
}

int LaterModMessages(E2eGame& game) {
  std::string reply;
  if (!game.Ok("invoke Sidewrap.asi Sidewrap_WindowMessages", &reply)) return -1;
  return static_cast<int>(std::strtoul(reply.c_str(), nullptr, 16));
}

TEST(WindowProcChainTest, ALaterSubclassSurvivesTheModulesUnloadAndTheGameStillGetsItsMessages) {
  E2eGame game(E2eClient{"build1", true, true});
  ASSERT_TRUE(game.Start()) << game.Error();
  ASSERT_TRUE(game.Frames(2));
  ASSERT_TRUE(game.Traced("window procedure replaced"));
  std::string reply;
  ASSERT_TRUE(game.Ok("invoke Sidewrap.asi Sidewrap_SubclassGameWindow", &reply));
  ASSERT_EQ(std::strtoul(reply.c_str(), nullptr, 16), 1u) << reply;
  // The game's procedure logs "MESSAGE:WPARAM" in hexadecimal.
  EXPECT_EQ(SendKey(game, kKeyA), "100:41");
  EXPECT_GE(LaterModMessages(game), 1);

  ASSERT_TRUE(game.Game().UnloadModule("Kestrovan.asi")) << game.Game().LastError();
  ASSERT_TRUE(game.Ok("wndproc", &reply));
  EXPECT_EQ(reply, "other") << "the later mod's procedure was taken off the window";
  const int before = LaterModMessages(game);
  EXPECT_EQ(SendKey(game, kKeyA + 1), "100:42") << "the game's procedure no longer gets the messages";
  EXPECT_GT(LaterModMessages(game), before);

  // The later mod goes too: it puts back what it replaced, the module's entry,
  // which passes the messages on to the game.
  ASSERT_TRUE(game.Game().UnloadModule("Sidewrap.asi")) << game.Game().LastError();
  ASSERT_TRUE(game.Ok("wndproc", &reply));
  EXPECT_EQ(reply, "other");  // the entry, which forwards to the game's procedure
  ASSERT_TRUE(game.Frames(2));
  EXPECT_EQ(game.Game().Quit(), 0) << game.Game().LastError();
}

}  // namespace
}  // namespace kestrovan::bench
