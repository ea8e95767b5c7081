// The overlay's settings window against Dear ImGui 1.86 (Debian's source package,
// built into the stand-in game with its own Direct3D 9 back end) drawing a window
// of the same content and about as many vertices (bench/imgui/comparable_window.h)
// on the same device in the same run under Wine. Each timed frame of either side
// begins with the device drained (untimed), so each side's own time is compared,
// not Wine's wait for the frame before; each line prints both sides' vertices and
// draw calls. The module's frame reads its input (its key reads are also timed
// alone); ImGui's is handed the mouse position, so a second ImGui figure runs the
// same window as a game overlay does, with ImGui's Win32 platform back end on the
// game's window (ImGui_ImplWin32_NewFrame in each timed frame), in the same turns,
// its vertices checked equal to the plain way's. Printed, not asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "overlay_support.h"
#include "samp_standin.h"

namespace kestrovan::bench {
namespace {

// Both sides take turns: blocks of 20 frames, ten of each, so a slow spell of this
// machine falls on both and not on one side's whole figure.
constexpr uint32_t kRounds = 10;
constexpr uint32_t kBlock = 20;
constexpr uint32_t kFrames = kRounds * kBlock;

struct Spread {
  double median = 0, mean = 0, p99 = 0, max = 0;
};

Spread SpreadOf(std::vector<double> us) {
  if (us.empty()) return {};
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double t : us) sum += t;
  return {us[us.size() / 2], sum / static_cast<double>(us.size()), us[std::min(us.size() - 1, us.size() * 99 / 100)],
          us.back()};
}

// One block of the module's frames into `us`, back to back in one command as Dear
// ImGui's are; `moving` ("X1 Y1 X2 Y2"): the cursor goes back and forth between two
// points before each frame, so each frame draws the pointer somewhere else and hands
// its list over.
bool ModuleBlock(OverlayGame& game, std::vector<double>* us, const char* moving = nullptr) {
  std::string reply;
  if (!game.Ok("drawtimes " + std::to_string(kBlock) + (moving != nullptr ? std::string(" moving ") + moving : ""),
               &reply)) {
    return false;
  }
  std::istringstream in(reply);
  size_t frames = 0;
  for (double t; in >> t; ++frames) us->push_back(t);
  return frames == kBlock;
}

// What the module's drawing event handed the device in one more frame, recorded
// apart from the timed ones (the recorder reads every list back): its vertices
// and draw calls.
struct Drawn {
  uint64_t vertices = 0, triangles = 0, calls = 0;
};
bool ModuleDrawn(OverlayGame& game, Drawn* drawn) {
  std::string reply;
  if (!game.Ok("drawcount", &reply)) return false;
  std::istringstream in(reply);
  return static_cast<bool>(in >> drawn->vertices >> drawn->triangles >> drawn->calls) && drawn->calls > 0;
}

// Dear ImGui's side of a block; its vertices and draw calls into `shape`. False
// when the stand-in game was built without the ImGui source.
struct ImGuiSide {
  std::vector<double> us;
  int vertices = 0, commands = 0;
  std::string error;
  // With the Win32 back end: its own share of each frame, and whether it read the cursor.
  std::vector<double> backEndUs;
  std::string cursor;
};
// `win32`: with ImGui's Win32 platform back end reading the input as an overlay's does.
bool ImGuiBlock(OverlayGame& game, const std::string& kind, ImGuiSide* side, bool win32 = false) {
  std::string reply;
  if (!game.Ok("imguicost " + std::to_string(kBlock) + " " + kind + (win32 ? " win32" : ""), &reply)) {
    side->error = reply.empty() ? "no reply" : reply;
    return false;
  }
  std::istringstream in(reply);
  in >> side->vertices >> side->commands;
  for (double t; in >> t;) side->us.push_back(t);
  if (win32) {
    in.clear();
    std::string bar;
    in >> bar >> side->cursor;
    for (double t; in >> t;) side->backEndUs.push_back(t);
  }
  return true;
}

// The key reads the module's window makes, timed alone at the same place in a
// frame: part of the module's figure in the frames that make them, none of ImGui's
// (its window is given the mouse position).
bool KeyBlock(OverlayGame& game, std::vector<double>* us) {
  std::string reply;
  if (!game.Ok("keycost " + std::to_string(kBlock), &reply)) return false;
  std::istringstream in(reply);
  for (double t; in >> t;) us->push_back(t);
  return true;
}

// The module's frame and Dear ImGui's of this kind, saved as imgui-compare-<kind>-module.png
// and imgui-compare-<kind>-imgui.png in the screenshot folder.
void Shots(OverlayGame& game, const std::string& kind) {
  Picture picture;
  game.Shot("imgui-compare-" + kind + "-module", &picture);
  std::string reply;
  if (!game.Ok("imguishot " + kind + " " + ScreenshotFolder() + "imgui-compare-" + kind + "-imgui.png", &reply)) {
    std::printf("[ vs Dear ImGui under Wine ] no picture of Dear ImGui's %s window (%s)\n", kind.c_str(),
                reply.c_str());
  }
}

void Line(const char* what, const std::vector<double>& moduleUs, const Drawn& drawn, const ImGuiSide& imgui) {
  const Spread module = SpreadOf(moduleUs), im = SpreadOf(imgui.us);
  if (imgui.us.empty()) {
    std::printf("[ vs Dear ImGui under Wine ] %s: module median %.1f us (%llu vertices, %llu draw calls), no ImGui "
                "figure (%s)\n",
                what, module.median, static_cast<unsigned long long>(drawn.vertices),
                static_cast<unsigned long long>(drawn.calls), imgui.error.c_str());
    return;
  }
  std::printf("[ vs Dear ImGui under Wine ] %-40s module median %7.1f mean %7.1f p99 %7.1f max %7.1f us (%llu "
              "vertices, %llu draw calls) | Dear ImGui median %6.1f mean %6.1f p99 %6.1f max %6.1f us (%d vertices, "
              "%d draw calls) | ratio %.2f (of the means %.2f), vertices %.2f\n",
              what, module.median, module.mean, module.p99, module.max,
              static_cast<unsigned long long>(drawn.vertices), static_cast<unsigned long long>(drawn.calls),
              im.median, im.mean, im.p99, im.max, imgui.vertices, imgui.commands,
              im.median > 0 ? module.median / im.median : 0.0, im.mean > 0 ? module.mean / im.mean : 0.0,
              imgui.vertices > 0 ? static_cast<double>(drawn.vertices) / imgui.vertices : 0.0);
}

// The module's figure beside ImGui's with its Win32 back end, both ImGui ways'
// vertices printed (the same frame, so the same count).
void Win32Line(const char* what, const std::vector<double>& moduleUs, const ImGuiSide& plain, const ImGuiSide& win32) {
  const Spread module = SpreadOf(moduleUs), im = SpreadOf(win32.us), backEnd = SpreadOf(win32.backEndUs);
  if (win32.us.empty()) {
    std::printf("[ vs Dear ImGui under Wine ] %s beside Dear ImGui with its Win32 back end: no figure (%s)\n", what,
                win32.error.c_str());
    return;
  }
  std::printf("[ vs Dear ImGui under Wine ] %s beside Dear ImGui with its Win32 back end (input read as an overlay "
              "does): module median %.1f us | Dear ImGui + Win32 back end median %.1f p99 %.1f max %.1f us (%d "
              "vertices, %d draw calls; without the back end %d vertices, median %.1f us; of it the back end's "
              "ImGui_ImplWin32_NewFrame median %.1f p99 %.1f us, %s) | ratio %.2f\n",
              what, module.median, im.median, im.p99, im.max, win32.vertices, win32.commands, plain.vertices,
              SpreadOf(plain.us).median, backEnd.median, backEnd.p99,
              win32.cursor == "cursor" ? "the cursor read" : "the window not focused: no cursor read",
              im.median > 0 ? module.median / im.median : 0.0);
}

TEST(DearImGuiFigures, TheSettingsWindowBesideImGuiOnTheSameDevice) {
  OverlayGame game(E2eClient{"build7", true});
  E2eOptions options;
  options.seedPassword = true;
  options.otherAccounts = 39;
  options.width = 1920;
  options.height = 1080;
  // The bench clock runs as a player's game does at 60 frames a second; the window
  // reads its keys again every 50 ms without a message, so in every third frame.
  options.fps = 60;
  options.traceOff = true;  // the real game has no developer trace
  options.extraFiles = {Narrow(BenchFolder()) + "standin\\Vorlets.asi", SuiteMemberCopy("Aurelia.asi"),
                        SuiteMemberCopy("Brisa.asi")};
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(game.Frames(20));
  // ImGui's frames run while the module's window is open: they do not go through
  // the drawing event, so the module draws nothing in them.
  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(30));
  std::vector<double> settings, settingsMoving, settingsCross, accounts, keys;
  ImGuiSide imSettings, imAccounts, imSettingsWin32, imAccountsWin32;
  // Each kind of frame counted once, after its last block, where that block left the cursor.
  Drawn settingsDrawn, movingDrawn, crossDrawn, accountsDrawn;
  bool built = true, builtWin32 = true;
  for (uint32_t round = 0; round < kRounds; ++round) {
    const bool last = round + 1 == kRounds;
    ASSERT_TRUE(ModuleBlock(game, &settings));
    if (last) {
      ASSERT_TRUE(ModuleDrawn(game, &settingsDrawn));
    }
    if (built) built = ImGuiBlock(game, "settings", &imSettings);
    if (built && builtWin32) builtWin32 = ImGuiBlock(game, "settings", &imSettingsWin32, true);
    // Below the window's controls: only the pointer's calls change.
    ASSERT_TRUE(ModuleBlock(game, &settingsMoving, "900 500 940 530"));
    if (last) {
      ASSERT_TRUE(ModuleDrawn(game, &movingDrawn));
    }
    // On the close cross and off it: the cross is drawn fourth, so the frame is
    // built from there on, nearly whole.
    ASSERT_TRUE(ModuleBlock(game, &settingsCross, "705 60 705 100"));
    if (last) {
      ASSERT_TRUE(ModuleDrawn(game, &crossDrawn));
    }
    ASSERT_TRUE(KeyBlock(game, &keys));
  }
  // Both sides' pictures, for the eye: comparable windows, not only comparable counts.
  Shots(game, "settings");
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(30));
  for (uint32_t round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(ModuleBlock(game, &accounts));
    if (round + 1 == kRounds) {
      ASSERT_TRUE(ModuleDrawn(game, &accountsDrawn));
    }
    if (built) built = ImGuiBlock(game, "accounts", &imAccounts);
    if (built && builtWin32) builtWin32 = ImGuiBlock(game, "accounts", &imAccountsWin32, true);
  }
  Shots(game, "accounts");
  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(5));  // closed
  std::printf("[ vs Dear ImGui under Wine ] us per frame at 1920x1080, %u frames each in turns of %u, the device "
              "drained before each (both windows with the suite's sidebar, the module's always has it: here Vorlets "
              "and two members; each side's vertices and draw calls as handed to the device)\n",
              kFrames, kBlock);
  Line("Settings tab", settings, settingsDrawn, imSettings);
  Line("Accounts tab, 40 accounts", accounts, accountsDrawn, imAccounts);
  Win32Line("Settings tab", settings, imSettings, imSettingsWin32);
  Win32Line("Accounts tab, 40 accounts", accounts, imAccounts, imAccountsWin32);
  if (!imSettingsWin32.us.empty()) {
    EXPECT_EQ(imSettingsWin32.vertices, imSettings.vertices);
  }
  if (!imAccountsWin32.us.empty()) {
    EXPECT_EQ(imAccountsWin32.vertices, imAccounts.vertices);
  }
  // Frames above make the calls the frame before made, so the module draws the list
  // the device keeps without building it; below every frame's list is new: built
  // after the calls it shares with the frame before (the pointer's), or nearly whole.
  Line("Settings tab, the cursor moving", settingsMoving, movingDrawn, imSettings);
  Line("Settings tab, the cross hovered in turns", settingsCross, crossDrawn, imSettings);
  const Spread key = SpreadOf(keys);
  std::printf("[ vs Dear ImGui under Wine ] the window's two key reads (GetAsyncKeyState of ESC and of the left "
              "button), timed alone in the same turns: median %.1f p99 %.1f max %.1f us; the window makes them only "
              "in a frame after a button or ESC message, while one is held, and every 50 ms (in the frames above, "
              "every third)\n",
              key.median, key.p99, key.max);
  EXPECT_EQ(game.Game().Quit(), 0);
}

}  // namespace
}  // namespace kestrovan::bench
