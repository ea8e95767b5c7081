// What D3DX text costs in the stand-in game, beside a shape: one DrawTextA without
// a sprite, with one shared sprite, with a sprite begun and ended around each text
// (the overlay's way), one DrawPrimitiveUP of a quad per letter and one measure
// of the text (DT_CALCRECT); and the OpenGL renderer Wine draws with, which decides
// whether these are a player's figures or the bench machine's. Printed, not asserted.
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
  double alone = 0, shared = 0, perText = 0, shape = 0;
  double measure = 0;
  unsigned letters = 0;
  ASSERT_TRUE(in >> alone >> shared >> perText >> shape >> letters >> measure) << reply;

  std::printf("[ text ] OpenGL renderer under Wine: %s\n", renderer.c_str());
  std::printf("[ text ] us per call at 1920x1080 under Wine, until the device is done (%u calls each)\n", kTexts);
  std::printf("[ text ] DrawTextA, no sprite (D3DX makes one)  %8.1f\n", alone);
  std::printf("[ text ] DrawTextA, one sprite for all          %8.1f\n", shared);
  std::printf("[ text ] DrawTextA, sprite begun/ended per text %8.1f  (the overlay's)\n", perText);
  std::printf("[ text ] DrawPrimitiveUP, %u quads (one per letter) %6.1f\n", letters, shape);
  std::printf("[ text ] DrawTextA measure (DT_CALCRECT)        %8.1f\n", measure);
}

}  // namespace
}  // namespace kestrovan::bench
