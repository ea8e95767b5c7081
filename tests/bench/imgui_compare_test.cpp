// The overlay's settings window against Dear ImGui 1.86 (Debian's source package,
// built into the stand-in game with its own Direct3D 9 back end) drawing the native
// benchmark's comparable window on the same device in the same run under Wine.
// Each timed frame of either side begins with the device drained (untimed), so
// each side's own time is compared, not Wine's wait for the frame before. Printed,
// not asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "overlay_support.h"
#include "samp_standin.h"

namespace kestrovan::bench {
namespace {

constexpr uint32_t kFrames = 200;

struct Spread {
  double median = 0, p99 = 0, max = 0;
};

// `moving`: the cursor goes back and forth between two points before each frame, so
// each frame draws the pointer somewhere else and hands its list over.
Spread ModuleFrames(OverlayGame& game, bool moving = false) {
  std::vector<double> us;
  for (uint32_t i = 0; i < kFrames; ++i) {
    std::string reply;
    if (moving && !game.Ok(i % 2 == 0 ? "mouse move 900 500" : "mouse move 940 530")) return {};
    if (!game.Ok("drawcost 1 drained", &reply)) return {};
    us.push_back(std::stod(reply));
  }
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)], us.back()};
}

void Line(const char* what, const Spread& module, const std::string& imgui) {
  Spread im;
  int vertices = 0, commands = 0;
  if (std::sscanf(imgui.c_str(), "%lf %lf %lf %d %d", &im.median, &im.p99, &im.max, &vertices, &commands) != 5) {
    std::printf("[ vs Dear ImGui under Wine ] %s: no ImGui figure (%s)\n", what, imgui.c_str());
    return;
  }
  std::printf("[ vs Dear ImGui under Wine ] %-32s module median %7.1f p99 %7.1f max %7.1f us | Dear ImGui median "
              "%6.1f p99 %6.1f max %6.1f us (%d vertices, %d draw calls) | ratio %.2f\n",
              what, module.median, module.p99, module.max, im.median, im.p99, im.max, vertices, commands,
              im.median > 0 ? module.median / im.median : 0.0);
}

TEST(DearImGuiFigures, TheSettingsWindowBesideImGuiOnTheSameDevice) {
  OverlayGame game(E2eClient{"build7", true});
  E2eOptions options;
  options.seedPassword = true;
  options.otherAccounts = 39;
  options.width = 1920;
  options.height = 1080;
  options.fps = 1000;
  options.traceOff = true;  // the real game has no developer trace
  options.extraFiles = {Narrow(BenchFolder()) + "standin\\Vorlets.asi", SuiteMemberCopy("Aurelia.asi"),
                        SuiteMemberCopy("Brisa.asi")};
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(game.Frames(20));
  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(30));
  const Spread settings = ModuleFrames(game);
  const Spread settingsMoving = ModuleFrames(game, true);
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(30));
  const Spread accounts = ModuleFrames(game);
  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(5));  // closed
  std::string imSettings, imAccounts, imSidebar;
  const bool built = game.Ok("imguicost " + std::to_string(kFrames) + " settings", &imSettings);
  if (built) {
    ASSERT_TRUE(game.Ok("imguicost " + std::to_string(kFrames) + " accounts", &imAccounts));
    ASSERT_TRUE(game.Ok("imguicost " + std::to_string(kFrames) + " sidebar", &imSidebar));
  }
  std::printf("[ vs Dear ImGui under Wine ] us per frame at 1920x1080, %u frames each, the device drained before "
              "each (the module's window always has the sidebar, here beside Vorlets and two members)\n",
              kFrames);
  Line("Settings tab", settings, built ? imSettings : "not built");
  Line("Accounts tab, 40 accounts", accounts, built ? imAccounts : "not built");
  Line("window with the sidebar (members)", settings, built ? imSidebar : "not built");
  // Frames above draw what the frame before drew, so the module hands nothing over
  // (its list stays on the device); here every frame's list is new.
  Line("Settings tab, the cursor moving", settingsMoving, built ? imSettings : "not built");
  EXPECT_EQ(game.Game().Quit(), 0);
}

}  // namespace
}  // namespace kestrovan::bench
