// What an overlay frame adds in the stand-in game: the time spent inside the
// drawing event (the module's composition, Direct3D under Wine, D3DX's text) for
// idle frames, toast frames and save-prompt frames. Printed, not asserted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "overlay_support.h"

namespace kestrovan::bench {
namespace {

constexpr E2eClient kClient = {"build7", true};
constexpr uint32_t kFrames = 300;

double DrawingMicroseconds(OverlayGame& game) {
  std::string reply;
  if (!game.Ok("drawcost " + std::to_string(kFrames), &reply)) return -1;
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
  ASSERT_TRUE(game.Frames(50));
  const double idle = DrawingMicroseconds(game);

  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Ok("until response 400"));
  ASSERT_TRUE(game.Frames(20));  // fonts made, caches warm
  const double toast = DrawingMicroseconds(game);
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
  ASSERT_TRUE(game.Traced("offer: shown"));

  std::printf("[ overlay ] drawing event, us per frame at 1920x1080 under Wine (%u frames each)\n", kFrames);
  std::printf("[ overlay ] idle %8.1f\n", idle);
  std::printf("[ overlay ] toast %7.1f  (+%.1f over idle)\n", toast, toast - idle);
  std::printf("[ overlay ] prompt %6.1f  (+%.1f over idle)\n", prompt, prompt - idle);
}

}  // namespace
}  // namespace kestrovan::bench
