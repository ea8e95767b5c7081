// Every text of every surface inside its box and clear of every other text and
// control, and none of the window's own texts shortened (only names may be), in
// English and Romanian at 800x600, 1280x720, 1600x900, 1920x1080 and 3840x2160, checked
// from what the module draws: each text's box and the pixels its glyphs cover (the
// module's trace), and the solid shapes of its draw list. The surfaces of one game:
// the save prompt, the Settings tab with the capture card and the options, a toast
// over the window, the Accounts tab with 40 accounts, each window frame with the
// sidebar beside Vorlets and two self-describing members. Also the draw calls each
// surface makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings_window_support.h"
#include "samp_standin.h"
#include "ui/localization.h"

namespace kestrovan::bench {
namespace {

struct Screen {
  int width, height;
  bool romanian;
};

std::string Describe(const TextCall& t) {
  return "\"" + t.text + "\" box " + std::to_string(t.left) + "," + std::to_string(t.top) + "-" +
         std::to_string(t.right) + "," + std::to_string(t.bottom) + " ink " + std::to_string(t.inkLeft) + "," +
         std::to_string(t.inkTop) + "-" + std::to_string(t.inkRight) + "," + std::to_string(t.inkBottom);
}

// A window's own text shortened with "...": the part before it begins one of the
// module's texts (English or Romanian) without being all of it. Only names (a
// nickname, a server, a member's label) may be shortened; a text of the table
// that ends in "..." itself (a placeholder) is whole.
bool IsCutOwnText(const std::string& drawn) {
  const size_t dots = drawn.find("...");
  if (dots == std::string::npos) return false;
  const std::string before = drawn.substr(0, dots);
  size_t count = 0;
  const TranslationPair* pairs = TranslationPairs(&count);
  for (size_t i = 0; i < count; ++i) {
    for (const char* own : {pairs[i].english, pairs[i].romanian}) {
      const std::string text = own;
      if (text == drawn) return false;
      if (before.size() >= 3 && text.size() > before.size() && text.compare(0, before.size(), before) == 0) return true;
    }
  }
  return false;
}

// Overlap of more than a pixel each way.
bool Overlap(int l0, int t0, int r0, int b0, int l1, int t1, int r1, int b1) {
  return std::min(r0, r1) - std::max(l0, l1) > 1 && std::min(b0, b1) - std::max(t0, t1) > 1;
}

// The checks of one surface's frame; `maxDraws`: the draw calls it may make.
void ExpectTextsApart(const FrameCalls& f, const Screen& run, const std::string& surface, size_t maxDraws) {
  SCOPED_TRACE(surface + (run.romanian ? " RO " : " EN ") + std::to_string(run.width) + "x" +
               std::to_string(run.height));
  EXPECT_LE(f.calls.size(), maxDraws) << "draw calls";
  std::printf("[ boxes ] %-34s %s %4dx%-4d %3zu texts, %zu draw call(s)\n", surface.c_str(),
              run.romanian ? "RO" : "EN", run.width, run.height, f.texts.size(), f.calls.size());
  ASSERT_FALSE(f.texts.empty()) << "no text drawn";
  std::vector<const TextCall*> inked;
  for (const TextCall& t : f.texts) {
    if (!t.Inked()) continue;
    inked.push_back(&t);
    // Inside its box across (a glyph may reach a pixel or two past its advance) and on screen.
    EXPECT_GE(t.inkLeft, t.left - 2) << Describe(t);
    EXPECT_LE(t.inkRight, t.right + 2) << Describe(t);
    EXPECT_GE(t.inkLeft, 0) << Describe(t);
    EXPECT_LE(t.inkRight, run.width) << Describe(t);
    EXPECT_LE(t.inkBottom, run.height) << Describe(t);
    // Shown whole: only names are shortened.
    EXPECT_FALSE(IsCutOwnText(t.text)) << Describe(t) << " is cut";
  }
  for (size_t i = 0; i < inked.size(); ++i) {
    for (size_t j = i + 1; j < inked.size(); ++j) {
      const TextCall& a = *inked[i];
      const TextCall& b = *inked[j];
      EXPECT_FALSE(Overlap(a.inkLeft, a.inkTop, a.inkRight, a.inkBottom, b.inkLeft, b.inkTop, b.inkRight, b.inkBottom))
          << Describe(a) << " overlaps " << Describe(b);
    }
  }
  // No control drawn over a text: the small solid shapes (switches, knobs, badges,
  // buttons, not the panels under them) stay off every text's glyphs.
  for (const DrawCall& shape : f.draws) {
    const float area = (shape.maxX - shape.minX) * (shape.maxY - shape.minY);
    // Shapes the scissor hides (bounds clipped to nothing) show nowhere.
    if (shape.maxX <= shape.minX || shape.maxY <= shape.minY) continue;
    if (area > 0.02f * static_cast<float>(run.width * run.height) || shape.maxY - shape.minY < 3) continue;
    const uint32_t alpha = shape.vertices.empty() ? 0 : shape.vertices[0].colour >> 24;
    if (alpha < 0x80) continue;  // tints and hover fills let the text show through
    for (const TextCall* t : inked) {
      const int l = static_cast<int>(shape.minX + 0.5f), r = static_cast<int>(shape.maxX + 0.5f);
      const int top = static_cast<int>(shape.minY + 0.5f), bottom = static_cast<int>(shape.maxY + 0.5f);
      const bool under = t->inkLeft >= l && t->inkRight <= r && t->inkTop >= top && t->inkBottom <= bottom;
      if (under) continue;  // a label on its own button or badge
      EXPECT_FALSE(Overlap(t->inkLeft, t->inkTop, t->inkRight, t->inkBottom, l, top, r, bottom))
          << Describe(*t) << " under a shape " << l << "," << top << "-" << r << "," << bottom << " colour "
          << std::hex << shape.vertices[0].colour;
    }
  }
}

class TextBoxesTest : public testing::TestWithParam<Screen> {};

TEST_P(TextBoxesTest, EverySurfaceKeepsItsTextsInTheirBoxesAndApart) {
  const Screen run = GetParam();
  SettingsGame game;
  E2eOptions options;
  options.otherAccounts = 39;
  options.width = run.width;
  options.height = run.height;
  options.extraFiles = {Narrow(BenchFolder()) + "standin\\Vorlets.asi", SuiteMemberCopy("Aurelia.asi"),
                        SuiteMemberCopy("Brisa.asi")};
  ASSERT_TRUE(game.StartRecorded(options) && game.Ok("foreground"));
  ASSERT_TRUE(game.Romanian(run.romanian));
  ASSERT_TRUE(game.Move(static_cast<float>(run.width - 4), static_cast<float>(run.height - 4)));

  // The save prompt for the password typed into the login dialog.
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type(kPassword) && game.Press(1));
  ASSERT_TRUE(game.FramesFor(2400));
  ASSERT_NE(game.FrameUntilTrace("offer: shown", 30), 0u);
  ExpectTextsApart(game.Frame(), run, "save prompt", 1);

  // The window: the Settings tab with the capture card, the options below it.
  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(2));
  // The window's frame, the sidebar's clipped rows, the rest: at most three draws.
  ExpectTextsApart(game.Frame(), run, "Settings tab, capture card", 3);
  // A toast over it.
  ASSERT_TRUE(game.Line("/kestrovan off") && game.Frames(1));
  ExpectTextsApart(game.Frame(), run, "Settings tab and a toast", 3);
  ASSERT_TRUE(game.Game().AdvanceClock(1500) && game.Frames(2));

  // The Accounts tab with 40 accounts.
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(2));
  ExpectTextsApart(game.Frame(), run, "Accounts tab, 40 accounts", 6);
  EXPECT_EQ(game.Game().Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextBoxesTest,
                         testing::Values(Screen{800, 600, false}, Screen{800, 600, true}, Screen{1280, 720, false},
                                         Screen{1280, 720, true}, Screen{1600, 900, false},
                                         Screen{1600, 900, true}, Screen{1920, 1080, false}, Screen{1920, 1080, true},
                                         Screen{3840, 2160, false}, Screen{3840, 2160, true}),
                         [](const testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                  (info.param.romanian ? "_ro" : "_en");
                         });

}  // namespace
}  // namespace kestrovan::bench
