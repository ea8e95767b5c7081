// What D3DX text costs in the stand-in game, beside a shape: one DrawTextA without
// a sprite, with one shared sprite, with a sprite begun and ended around each text
// (the overlay's way), one DrawPrimitiveUP of a quad per letter and one measure
// of the text (DT_CALCRECT); each until the calls return (what a frame's drawing
// event pays while Wine's device works on) and until the device is done. And the
// OpenGL renderer Wine draws with, which decides whether these are a player's
// figures or the bench machine's. Printed, not asserted.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "overlay_support.h"

namespace kestrovan::bench {
namespace {

constexpr uint32_t kTexts = 200;

TEST(TextCostFigures, OneTextWithAndWithoutASpriteBesideAShape) {
  OverlayGame game(E2eClient{"build7", true});
  E2eOptions options;
  options.width = 1920;
  options.height = 1080;
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(game.Frames(10));
  std::string renderer;
  ASSERT_TRUE(game.Ok("glrenderer", &renderer));
  std::string reply;
  ASSERT_TRUE(game.Ok("textcost " + std::to_string(kTexts), &reply));
  std::istringstream in(reply);
  unsigned letters = 0;
  double measure = 0, alone[2] = {}, shared[2] = {}, perText[2] = {}, shape[2] = {};
  ASSERT_TRUE(in >> letters >> measure >> alone[0] >> alone[1] >> shared[0] >> shared[1] >> perText[0] >>
              perText[1] >> shape[0] >> shape[1])
      << reply;

  std::printf("[ text ] OpenGL renderer under Wine: %s\n", renderer.c_str());
  std::printf("[ text ] us per call at 1920x1080 under Wine (%u calls each): until the calls return | until the "
              "device is done\n",
              kTexts);
  const auto row = [](const char* what, const double* figure) {
    std::printf("[ text ] %-50s %8.1f %8.1f\n", what, figure[0], figure[1]);
  };
  row("DrawTextA, no sprite (D3DX makes one)", alone);
  row("DrawTextA, one sprite for all", shared);
  row("DrawTextA, sprite begun/ended per text (overlay)", perText);
  const std::string quads = "DrawPrimitiveUP, " + std::to_string(letters) + " quads (one per letter)";
  row(quads.c_str(), shape);
  std::printf("[ text ] %-50s %8.1f\n", "DrawTextA measure (DT_CALCRECT)", measure);
}

}  // namespace
}  // namespace kestrovan::bench
