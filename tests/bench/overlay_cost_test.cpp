// What an overlay frame adds in the stand-in game: the time spent inside the
// drawing event (the module's composition and its one draw, Direct3D under Wine)
// for idle frames, toast frames and save-prompt frames; apart, what the state
// block's capture and apply cost of that; and what building a font set (three
// fonts; the glyphs the frame draws rasterised into the atlas) adds to the frame
// that does it. Printed, not asserted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "overlay_support.h"

namespace kestrovan::bench {
namespace {

constexpr E2eClient kClient = {"build7", true};
constexpr uint32_t kFrames = 300;

// `drained`: each frame with the device drained before it.
double DrawingMicroseconds(OverlayGame& game, bool drained = false) {
  std::string reply;
  if (!game.Ok("drawcost " + std::to_string(kFrames) + (drained ? " drained" : ""), &reply)) return -1;
  return std::stod(reply) / kFrames;
}

TEST(OverlayCostFigures, DrawingEventTimeOfIdleToastAndPromptFrames) {
  OverlayGame game(kClient);
  E2eOptions options;
  options.seedPassword = true;
  options.width = 1920;
  options.height = 1080;
  options.fps = 1000;  // a frame moves the bench clock by 1 ms, so the toast lasts the run
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(game.Ok("trace quiet"));  // the real game has no developer trace
  ASSERT_TRUE(game.Frames(50));
  const double idle = DrawingMicroseconds(game);

  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Ok("until response 400"));
  ASSERT_TRUE(game.Wait(2600));  // "Kestrovan OK" once the login dialog stayed away (no trace to wait on)
  ASSERT_TRUE(game.Frames(20));  // fonts made, caches warm
  const double toast = DrawingMicroseconds(game);
  const double toastDrained = DrawingMicroseconds(game, true);
  // A new bottom-bar scale: the frame builds a set; the kept one makes the next
  // switches free, so a third scale each time.
  double builds = 0;
  int built = 0;
  for (const int height : {900, 1000, 800, 700}) {
    ASSERT_TRUE(game.Ok("viewport 1920 " + std::to_string(height)));
    std::string reply;
    ASSERT_TRUE(game.Ok("drawcost 1", &reply));
    builds += std::stod(reply) - toast;
    ++built;
  }
  ASSERT_TRUE(game.Ok("viewport 1920 1080"));
  ASSERT_TRUE(game.Frames(5));
  std::string block, whole;
  ASSERT_TRUE(game.Ok("blockcost 300 recorded", &block));
  ASSERT_TRUE(game.Ok("blockcost 300 all", &whole));
  double capture = 0, apply = 0, wholeCapture = 0, wholeApply = 0;
  ASSERT_EQ(std::sscanf(block.c_str(), "%lf %lf", &capture, &apply), 2) << block;
  ASSERT_EQ(std::sscanf(whole.c_str(), "%lf %lf", &wholeCapture, &wholeApply), 2) << whole;
  ASSERT_TRUE(game.Wait(3000));

  ASSERT_TRUE(game.SwitchAccount(true));
  ASSERT_TRUE(game.Wait(2500));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type("cost-of-the-prompt"));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(2400));
  ASSERT_NE(game.FrameUntilTrace("offer: shown", 200), 0u);
  ASSERT_TRUE(game.Frames(20));
  const double prompt = DrawingMicroseconds(game);
  const double promptDrained = DrawingMicroseconds(game, true);
  ASSERT_TRUE(game.Traced("offer: shown"));

  std::printf("[ overlay ] drawing event, us per frame at 1920x1080 under Wine (%u frames each)\n", kFrames);
  std::printf("[ overlay ] idle %8.1f\n", idle);
  std::printf("[ overlay ] toast %7.1f  (+%.1f over idle)\n", toast, toast - idle);
  std::printf("[ overlay ] prompt %6.1f  (+%.1f over idle)\n", prompt, prompt - idle);
  std::printf("[ overlay ] with the device drained before each frame: toast %.1f, prompt %.1f\n", toastDrained,
              promptDrained);
  std::printf("[ overlay ] of that, the state block (recorded around the overlay's states): capture %.1f + apply "
              "%.1f = %.1f (a whole-device block: %.1f + %.1f = %.1f)\n",
              capture, apply, capture + apply, wholeCapture, wholeApply, wholeCapture + wholeApply);
  std::printf("[ overlay ] building a font set (three fonts: lines and advances; the toast's glyphs rasterised as it draws): %.1f us a build "
              "(mean of %d)\n",
              builds / built, built);
}

}  // namespace
}  // namespace kestrovan::bench
