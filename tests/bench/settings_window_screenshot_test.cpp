// The settings window on screen: both tabs in English and Romanian, with and
// without a session, with the capture card, with 0, 3 and 40 saved accounts. The
// pictures stay in the bench's screenshot folder (docs/ holds copies for the
// README); a few pixels whose colour and place the design fixes are checked.
#include <gtest/gtest.h>

#include "settings_window_support.h"

namespace kestrovan::bench {
namespace {

using G = SettingsGame;

constexpr uint32_t kAccentRgb = 0xFF505E;

struct Scene {
  const char* name;
  bool romanian;
  bool session;
  int tab;
  int accounts;   // saved accounts besides the player's own
  bool seeded;    // the player's own password saved
  bool capture;   // a captured password waiting
};

class SettingsScreenshotTest : public testing::TestWithParam<Scene> {};

TEST_P(SettingsScreenshotTest, WindowIsDrawnWhereTheDesignPutsIt) {
  const Scene& scene = GetParam();
  // A build that knows the name only from the launcher's -n, started without it.
  SettingsGame game(scene.session ? kE2eClients[2] : E2eClient{"build4", true});
  E2eOptions options;
  options.seedPassword = scene.seeded;
  options.otherAccounts = scene.accounts;
  ASSERT_TRUE(game.StartWindow(options));
  ASSERT_TRUE(game.Romanian(scene.romanian));
  if (scene.capture) {
    ASSERT_NE(game.Show(), 0u);
    ASSERT_TRUE(game.Type(kPassword) && game.Press(1));
    ASSERT_TRUE(game.FramesFor(2400));
    ASSERT_NE(game.FrameUntilTrace("offer: shown", 30), 0u);
  }
  ASSERT_TRUE(game.Move(G::kWidth - 40, G::kHeight - 40));  // the pointer away from the window
  ASSERT_TRUE(game.Line(scene.tab == 1 ? "/kestrovan list" : "/kestrovan") && game.Frames(2));
  Picture picture;
  const FrameCalls f = game.Shot(std::string("settings-") + scene.name, &picture);
  ASSERT_TRUE(game.Ok("pngcrop 0 0 " + std::to_string(static_cast<int>(G::Px(770))) + " " +
                      std::to_string(G::kHeight) + " " + ScreenshotFolder() + "settings-" + scene.name + "-window.png"));

  EXPECT_TRUE(G::HasText(f, scene.romanian ? "Setari - Kestrovan" : "Settings - Kestrovan"));
  // The selected tab's underline in the accent colour, across its half of the bar.
  const int underlineY = static_cast<int>(G::Top() + G::Px(52 + 35));
  const int tabX = static_cast<int>(G::Px(274 + (scene.tab == 1 ? 340 : 110)));
  EXPECT_TRUE(Near(picture.At(tabX, underlineY), kAccentRgb, 24)) << std::hex << picture.At(tabX, underlineY);
  // The other half has none.
  const int otherX = static_cast<int>(G::Px(274 + (scene.tab == 1 ? 110 : 340)));
  EXPECT_FALSE(Near(picture.At(otherX, underlineY), kAccentRgb, 40));
  // The window's backdrop darkens the game's clear colour left of the column.
  EXPECT_LT(picture.At(static_cast<int>(G::Px(250)), G::kHeight / 2) & 0xFF, 0x30u);
  if (scene.tab == 0) {
    const char* pill = !scene.session || !scene.seeded ? (scene.romanian ? "Nesalvata" : "Not saved")
                                                       : (scene.romanian ? "Salvata (DA)" : "Saved (ON)");
    EXPECT_TRUE(G::HasText(f, pill));
    EXPECT_EQ(G::HasText(f, scene.romanian ? "Mesaje in chat" : "Chat Notifications"), !scene.capture);
  } else {
    const int listed = scene.accounts + (scene.seeded ? 1 : 0);
    EXPECT_TRUE(G::HasText(f, std::to_string(listed)));
    EXPECT_EQ(G::HasText(f, scene.romanian ? "ACTIV" : "ACTIVE"), scene.session && scene.seeded);
  }
  EXPECT_EQ(game.Game().Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SettingsScreenshotTest,
    testing::Values(Scene{"en-session", false, true, 0, 0, true, false},
                    Scene{"ro-session", true, true, 0, 0, true, false},
                    Scene{"en-no-session", false, false, 0, 0, false, false},
                    Scene{"en-capture", false, true, 0, 0, false, true},
                    Scene{"ro-capture", true, true, 0, 0, false, true},
                    Scene{"accounts-en-0", false, true, 1, 0, false, false},
                    Scene{"accounts-en-3", false, true, 1, 2, true, false},
                    Scene{"accounts-ro-3", true, true, 1, 2, true, false},
                    Scene{"accounts-en-no-session-3", false, false, 1, 3, false, false},
                    Scene{"accounts-en-40", false, true, 1, 39, true, false}),
    [](const testing::TestParamInfo<Scene>& info) {
      std::string name = info.param.name;
      for (char& c : name) c = c == '-' ? '_' : c;
      return name;
    });

}  // namespace
}  // namespace kestrovan::bench
