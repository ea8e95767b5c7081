// In the game (no developer trace) the overlay records a frame's calls and builds its
// list at the frame's end, drawing the kept list unbuilt when the calls are the kept
// frame's, and taking what comes before the first changed call from the kept copy.
// With the trace on, every text is laid out as it is drawn. Both ways must give the
// very same pixels, frame after frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_window_support.h"

namespace kestrovan::bench {
namespace {

using G = SettingsGame;

// One game's pictures of the settings window as the pointer moves over it.
std::vector<Picture> WindowPictures(bool trace) {
  SettingsGame game;
  E2eOptions options;
  options.seedPassword = true;
  options.otherAccounts = 12;
  options.traceOff = !trace;
  std::vector<Picture> out;
  if (!game.StartWindow(options)) {
    ADD_FAILURE() << game.Error();
    return out;
  }
  const std::string tag = trace ? "recorded-traced-" : "recorded-game-";
  const auto shot = [&](const char* name) {
    Picture picture;
    game.Shot(tag + name, &picture);
    out.push_back(std::move(picture));
  };
  EXPECT_TRUE(game.Move(G::kWidth - 40, G::kHeight - 40));  // the pointer away from the window
  EXPECT_TRUE(game.Line("/kestrovan") && game.Frames(3));
  shot("settings");
  shot("settings-again");  // the frame before's calls
  EXPECT_TRUE(game.Move(G::kWidth - 70, G::kHeight - 55));
  shot("pointer-moved");  // only the pointer's calls changed
  EXPECT_TRUE(game.Move(G::Px(520), G::Y0() + G::Px(20)));
  shot("row-hovered");
  shot("row-hovered-again");
  EXPECT_TRUE(game.Line("/kestrovan list") && game.Frames(2));
  shot("accounts");
  EXPECT_TRUE(game.Move(G::Px(420), G::Y0() + G::Px(130)));
  shot("accounts-row-hovered");
  EXPECT_TRUE(game.Move(G::kWidth - 40, G::kHeight - 40));
  shot("accounts-pointer-away");
  EXPECT_EQ(game.Game().Quit(), 0);
  return out;
}

int DifferingPixels(const Picture& a, const Picture& b) {
  int n = 0;
  for (size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3) {
    n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
  }
  return n;
}

TEST(RecordedFrames, DrawTheSamePixelsAsTextsLaidOutAsTheyAreDrawn) {
  const std::vector<Picture> traced = WindowPictures(true);
  const std::vector<Picture> game = WindowPictures(false);
  ASSERT_EQ(traced.size(), 8u);
  ASSERT_EQ(game.size(), traced.size());
  for (size_t i = 0; i < traced.size(); ++i) {
    ASSERT_EQ(game[i].width, traced[i].width) << i;
    ASSERT_EQ(game[i].height, traced[i].height) << i;
    EXPECT_EQ(DifferingPixels(game[i], traced[i]), 0) << "picture " << i;
  }
  // The pictures show what changed between them: the pointer, a hovered row.
  EXPECT_GT(DifferingPixels(traced[1], traced[2]), 0);
  EXPECT_GT(DifferingPixels(traced[2], traced[3]), 0);
  EXPECT_GT(DifferingPixels(traced[5], traced[6]), 0);
}

}  // namespace
}  // namespace kestrovan::bench
