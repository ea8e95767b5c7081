// The settings window with the real module in the stand-in game: opened with
// /kestrovan, closed with ESC, the cross and "Close"; what reaches the game's window
// procedure while it is open and closed; the ESC grace; the clean-up.
#include <gtest/gtest.h>

#include "settings_window_support.h"

namespace kestrovan::bench {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += " " + line;
  return all;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(SettingsWindowRoad, KestrovanOpensTheWindowAndEscTheCrossAndCloseCloseIt) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  EXPECT_FALSE(game.WindowShown());
  const float s = SettingsGame::S();
  struct Way {
    const char* name;
    bool (*close)(SettingsGame&);
  };
  const Way ways[] = {
      {"ESC", [](SettingsGame& g) { return g.Tap(kVkEscape); }},
      {"cross", [](SettingsGame& g) { return g.Click(SettingsGame::Px(724), SettingsGame::Top() + 24 * SettingsGame::S()); }},
      {"Close", [](SettingsGame& g) { return g.Click(SettingsGame::Px(620), SettingsGame::ButtonRow() + 25 * SettingsGame::S()); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(game.Line("/kestrovan"));
    ASSERT_TRUE(game.Frames(1));
    EXPECT_TRUE(game.WindowShown());
    ASSERT_TRUE(way.close(game));
    EXPECT_FALSE(game.WindowShown());
  }
  // /kestrovan list opens on Accounts; /kestrovan toggles it shut again.
  ASSERT_TRUE(game.Line("/kestrovan list"));
  const FrameCalls accounts = game.Frame();
  EXPECT_TRUE(SettingsGame::HasText(accounts, "SAVED ACCOUNTS"));
  EXPECT_FALSE(SettingsGame::HasText(accounts, "OPTIONS"));
  ASSERT_TRUE(game.Line("/kestrovan"));
  EXPECT_FALSE(game.WindowShown());
  (void)s;
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SettingsWindowRoad, WhileOpenTypingAndTheMouseStayAwayFromTheGame) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  ASSERT_TRUE(game.Move(400, 300));
  game.GameMessages();
  // Closed: everything reaches the game's procedure.
  ASSERT_TRUE(game.Keys(true, {'A'}) && game.Keys(false, {'A'}));
  ASSERT_TRUE(game.Move(410, 310) && game.Button(true) && game.Button(false));
  std::vector<std::string> closed = game.GameMessages();
  EXPECT_TRUE(Contains(closed, "100:41")) << Joined(closed);
  EXPECT_TRUE(Contains(closed, "102:61")) << Joined(closed);
  EXPECT_TRUE(Contains(closed, "101:41"));
  EXPECT_TRUE(Contains(closed, "200:0"));
  EXPECT_TRUE(Contains(closed, "201:1"));
  EXPECT_TRUE(Contains(closed, "202:0"));

  ASSERT_TRUE(game.Line("/kestrovan"));
  ASSERT_TRUE(game.Frames(1));
  game.GameMessages();
  ASSERT_TRUE(game.Keys(true, {'A'}) && game.Keys(false, {'A'}));
  ASSERT_TRUE(game.Keys(true, {0x77}) && game.Keys(false, {0x77}));                       // F8
  ASSERT_TRUE(game.Keys(true, {kVkMenu, kVkReturn}) && game.Keys(false, {kVkReturn, kVkMenu}));  // Alt+Enter
  ASSERT_TRUE(game.Move(420, 320));
  ASSERT_TRUE(game.Button(true) && game.Button(false));
  ASSERT_TRUE(game.Ok("mouse rdown") && game.Ok("mouse rup"));
  const std::vector<std::string> open = game.GameMessages();
  const std::string all = Joined(open);
  EXPECT_FALSE(Contains(open, "100:41")) << all;  // the letter's key-down
  EXPECT_FALSE(Contains(open, "102:61")) << all;  // no character anywhere
  EXPECT_TRUE(Contains(open, "101:41")) << all;   // its release
  EXPECT_TRUE(Contains(open, "100:77")) << all;   // F8
  EXPECT_TRUE(Contains(open, "104:D")) << all;    // Alt+Enter
  EXPECT_FALSE(Contains(open, "200:0")) << all;   // mouse moves
  EXPECT_FALSE(Contains(open, "201:1")) << all;   // left press
  EXPECT_TRUE(Contains(open, "202:0")) << all;    // left release
  EXPECT_FALSE(Contains(open, "204:2")) << all;   // right press
  EXPECT_TRUE(Contains(open, "205:0")) << all;    // right release
  EXPECT_EQ(game.Game().Quit(), 0);
}

}  // namespace
}  // namespace kestrovan::bench
