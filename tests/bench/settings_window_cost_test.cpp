// What the open settings window adds to a frame in the stand-in game: the time
// spent inside the drawing event (the module's frame and its draws, Direct3D under
// Wine), per frame, for the Settings tab, the Accounts tab with 40 accounts and a
// toast over the open window, beside frames with the window closed. Printed, not
// asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "overlay_support.h"

namespace kestrovan::bench {
namespace {

constexpr uint32_t kFrames = 200;

struct Spread {
  double median = 0, p99 = 0, max = 0;
};

// One drawing event at a time, so the slowest frame shows too; `drained`: each with
// the device drained before it.
Spread DrawingMicroseconds(OverlayGame& game, bool drained = false) {
  std::vector<double> us;
  for (uint32_t i = 0; i < kFrames; ++i) {
    std::string reply;
    if (!game.Ok(drained ? "drawcost 1 drained" : "drawcost 1", &reply)) return {};
    us.push_back(std::stod(reply));
  }
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)], us.back()};
}

void Print(const char* what, const Spread& s, const Spread& idle) {
  std::printf("[ settings window ] %-28s median %7.1f  p99 %7.1f  max %7.1f  (+%.1f median over closed)\n", what,
              s.median, s.p99, s.max, s.median - idle.median);
}

TEST(SettingsWindowCostFigures, DrawingEventTimeWithTheWindowOpen) {
  OverlayGame game(E2eClient{"build7", true});
  E2eOptions options;
  options.seedPassword = true;
  options.otherAccounts = 39;
  options.width = 1920;
  options.height = 1080;
  options.fps = 1000;  // a frame moves the bench clock by 1 ms, so a toast lasts the run
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(game.Frames(50));
  const Spread closed = DrawingMicroseconds(game);

  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(30));
  const Spread settings = DrawingMicroseconds(game);
  const Spread settingsDrained = DrawingMicroseconds(game, true);
  ASSERT_TRUE(game.Line("/kestrovan on") && game.Frames(5));  // "Kestrovan ON" over the window, 1200 ms
  const Spread toast = DrawingMicroseconds(game);
  ASSERT_TRUE(game.Game().AdvanceClock(1500) && game.Frames(2));  // the toast is over
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(30));
  const Spread accounts = DrawingMicroseconds(game);
  const Spread accountsDrained = DrawingMicroseconds(game, true);

  std::printf("[ settings window ] drawing event, us per frame at 1920x1080 under Wine (%u frames each)\n",
              kFrames);
  Print("window closed", closed, closed);
  Print("Settings tab", settings, closed);
  Print("Settings tab + toast", toast, closed);
  Print("Accounts tab, 40 accounts", accounts, closed);
  std::printf("[ settings window ] each frame with the device drained before it (the module's own time):\n");
  Print("Settings tab, drained", settingsDrained, closed);
  Print("Accounts tab 40, drained", accountsDrained, closed);
}

}  // namespace
}  // namespace kestrovan::bench
