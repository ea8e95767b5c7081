// The settings window on screen: both tabs in English and Romanian, with and
// without a session, with the capture card, with 0, 3 and 40 saved accounts. The
// pictures stay in the bench's screenshot folder (docs/ holds copies for the
// README); a few pixels whose colour and place the design fixes are checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_window_support.h"
#include "samp_standin.h"
#include "ui/localization.h"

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
    // With the capture card too: the panel grows for it.
    EXPECT_TRUE(G::HasText(f, scene.romanian ? "Mesaje in chat" : "Chat Notifications"));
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

// Both tabs in both languages at the smallest, a common and the largest screen,
// the Settings tab with the capture card: every explanation, the card's line, the
// security note and the buttons whole (wrapped where needed), nothing shortened
// but names. Written as settings-<size>-<tab>-<language>.png.
struct Size {
  int width, height;
};

class SettingsScreenSizesTest : public testing::TestWithParam<Size> {};

TEST_P(SettingsScreenSizesTest, BothTabsInBothLanguagesShowEveryTextWhole) {
  const Size size = GetParam();
  const std::vector<std::string> whole = {
      "Fill or submit your saved password on login dialogs.", "Automatically press Login (OFF = Auto-Fill only).",
      "Offer to save newly typed passwords after login.", "Show subtle chat notices when auto-login triggers."};
  for (const bool romanian : {false, true}) {
    SCOPED_TRACE(romanian ? "RO" : "EN");
    SettingsGame game(kE2eClients[2]);
    E2eOptions options;
    options.otherAccounts = 2;
    options.width = size.width;
    options.height = size.height;
    ASSERT_TRUE(game.StartRecorded(options) && game.Ok("foreground"));
    ASSERT_TRUE(game.Romanian(romanian));
    ASSERT_TRUE(game.Move(static_cast<float>(size.width - 4), static_cast<float>(size.height - 4)));
    ASSERT_NE(game.Show(), 0u);
    ASSERT_TRUE(game.Type(kPassword) && game.Press(1));
    ASSERT_TRUE(game.FramesFor(2400));
    ASSERT_NE(game.FrameUntilTrace("offer: shown", 30), 0u);
    const std::string stem = "settings-" + std::to_string(size.width) + "x" + std::to_string(size.height);
    const char* language = romanian ? "-ro" : "-en";
    Picture picture;
    ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(2));
    const FrameCalls settings = game.Shot(stem + "-settings" + language, &picture);
    // Each explanation's words all drawn, on one line or two.
    std::string drawn;
    for (const TextCall& t : settings.texts) drawn += t.text + " ";
    for (const std::string& text : whole) {
      const char* shown = romanian ? LookupRomanian(text.c_str()) : text.c_str();
      ASSERT_NE(shown, nullptr);
      EXPECT_NE(drawn.find(shown), std::string::npos) << shown << " not drawn whole in: " << drawn;
    }
    EXPECT_TRUE(G::HasText(settings, romanian ? "Mesaje in chat" : "Chat Notifications"));
    for (const TextCall& t : settings.texts) EXPECT_EQ(t.text.find("..."), std::string::npos) << t.text;
    ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(2));
    game.Shot(stem + "-accounts" + language, &picture);
    EXPECT_EQ(game.Game().Quit(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SettingsScreenSizesTest,
                         testing::Values(Size{800, 600}, Size{1280, 720}, Size{3840, 2160}),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace kestrovan::bench
