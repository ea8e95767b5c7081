/*
 * Drives the frame driver through its entry points, against a fake game, client and drawing
 * device, and checks what one game frame may do. The process and drawing events share a guard on
 * the game's frame counter, so a test has to advance the counter before it can expect the body to
 * run again. The body releases ESC, registers the chat commands, ticks the login engine, asks for
 * the welcome tip and replaces the window procedure, the last only once the client is ready.
 * Device objects are made while drawing and released on device loss or clean-up, and clean-up may
 * be called repeatedly.
 */
#include "plugin/frame_driver.h"

#include <gtest/gtest.h>

#include "fakes/fake_game.h"
#include "fakes/fake_login_services.h"
#include "fakes/fake_overlay_device.h"
#include "ui/atlas.h"
#include "fakes/fake_samp_client.h"
#include "fakes/fake_suite_services.h"
#include "suite/welcome_tip.h"
#include "login/login_engine.h"
#include "samp/chat.h"
#include "samp/client_build.h"
#include "fakes/fake_input_platform.h"
#include "samp/dialog.h"
#include "ui/esc_grace_gate.h"
#include "windows/input_routing.h"
#include "ui/renderer.h"
#include "ui/text.h"
#include "ui/toast.h"
#include "windows/settings_window.h"

namespace kestrovan {
namespace {

class FrameDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFakeWorld(); }
};

// Both events go through the same guard, which compares the counter with the one of the last run
// for inequality, not for growth. At counter 1 the process event runs the body and the drawing
// event does not; at counter 2 the order is reversed and the outcome is the same.
TEST_F(FrameDriverTest, BodyRunsOncePerGameFrameWhicheverEventComesFirst) {
  struct Step {
    uint32_t counter;
    void (*event)();
    uint32_t bodyRunsAfter;
  };
  const Step steps[] = {
      // Before the first frame the counter is 0: every call runs the body.
      {0, &OnGameProcess, 1}, {0, &OnDrawing, 2}, {0, &OnGameProcess, 3},
      {1, &OnGameProcess, 4}, {1, &OnDrawing, 4},
      {2, &OnDrawing, 5},     {2, &OnGameProcess, 5}, {2, &OnDrawing, 5},
      // A counter going back (or wrapping) is still a new frame.
      {1, &OnDrawing, 6},
      {0, &OnDrawing, 7},     {0, &OnDrawing, 8},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "counter " << s.counter);
    g_fakeGame.frameCounter = s.counter;
    s.event();
    EXPECT_EQ(g_frameDriver.bodyRuns, s.bodyRunsAfter);
  }
}

// Both the current and the previous ESC word are cleared. With only one of them cleared, the game
// could still see a change between the two frames.
TEST_F(FrameDriverTest, EscIsReleasedEveryFrameOnlyWhileTheSettingsWindowIsOpen) {
  g_fakeGame.frameCounter = 1;
  g_fakeGame.escWord = g_fakeGame.prevEscWord = 0x80;
  RunFrame();
  EXPECT_EQ(g_fakeGame.escWord, 0x80);
  EXPECT_EQ(g_fakeGame.prevEscWord, 0x80);

  g_settingsWindow.open = true;
  g_fakeGame.frameCounter = 2;
  RunFrame();
  EXPECT_EQ(g_fakeGame.escWord, 0);
  EXPECT_EQ(g_fakeGame.prevEscWord, 0);

  // Within the same frame the guard returns early: ESC pressed again stays seen
  // until the next frame's body.
  g_fakeGame.escWord = 0x80;
  RunFrame();
  EXPECT_EQ(g_fakeGame.escWord, 0x80);
  g_fakeGame.frameCounter = 3;
  RunFrame();
  EXPECT_EQ(g_fakeGame.escWord, 0);
}

// The device is fetched outside the once-per-frame guard: two drawing events at counter 5 fetch it
// twice but run the body once. The third event still has counter 5, so what it adds to the trace
// comes from the overlay and not from the body.
TEST_F(FrameDriverTest, DrawingFetchesTheDeviceEveryTimeAndSkipsTheOverlayWithoutOne) {
  g_fakeGame.frameCounter = 5;
  OnDrawing();
  OnDrawing();
  EXPECT_EQ(g_fakeGame.deviceFetches, 2);
  EXPECT_EQ(g_frameDriver.bodyRuns, 1u);
  FakeOverlayDevice device;
  g_fakeGame.device = &device;
  g_fakeGame.trace.clear();
  OnDrawing();
  ASSERT_FALSE(g_fakeGame.trace.empty());
  EXPECT_NE(g_fakeGame.trace.back().find("drawing: device"), std::string::npos);
}

// Follows the overlay's objects through creation, device loss, creation again and clean-up. They
// are made lazily, by the first frame that has something to draw; here that is the toast.
TEST_F(FrameDriverTest, DrawingComposesTheOverlayDeviceLostAndCleanupReleaseItsObjects) {
  FakeOverlayDevice device;
  g_fakeGame.device = &device;
  g_fakeGame.frameCounter = 1;
  OnDrawing();
  EXPECT_TRUE(device.calls.empty()) << "an idle frame touched the device";
  PostToast("Saved", 1000);
  g_fakeGame.frameCounter = 2;
  OnDrawing();
  EXPECT_EQ(device.Draws().size(), 1u);  // the toast's box and text in one list
  EXPECT_EQ(device.fonts.size(), 3u);
  ASSERT_EQ(device.textures.size(), 1u);  // the atlas

  OnDeviceLost();
  for (const FakeDeviceFont* f : device.fonts) EXPECT_TRUE(f->released);
  EXPECT_TRUE(device.stateBlocks[0]->released);
  EXPECT_TRUE(device.textures[0]->released);
  OnDeviceReset();  // nothing of its own: the next frame makes them again
  g_fakeGame.frameCounter = 3;
  OnDrawing();
  // The fake device keeps released objects in its lists. Three new fonts therefore bring the count
  // to 6, and the new state block and texture are found at index 1.
  EXPECT_EQ(device.fonts.size(), 6u);
  EXPECT_EQ(device.stateBlocks.size(), 2u);
  // The font data is registered once and outlives the device loss, so only the device's own fonts
  // are made again.
  EXPECT_EQ(device.Calls("AddFontMemResource").size(), 1u);

  ASSERT_EQ(device.textures.size(), 2u);
  Cleanup();
  for (const FakeDeviceFont* f : device.fonts) EXPECT_TRUE(f->released);
  EXPECT_TRUE(device.stateBlocks[1]->released);
  EXPECT_TRUE(device.textures[1]->released);
  EXPECT_EQ(g_atlas.device, nullptr);
  // The second clean-up must not touch the device, since by then its objects are already released.
  const size_t calls = device.calls.size();
  Cleanup();
  EXPECT_EQ(device.calls.size(), calls);
}

// The comparison covers the whole call list, so an extra, missing or reordered call fails. Storage
// comes before the hooks, and the log line is written last.
TEST_F(FrameDriverTest, RendererInitialisedLoadsStorageTriesTheHooksThenLogs) {
  OnRendererInitialised();
  const std::vector<std::string> expected = {"LoadStorage", "SetDialogEventSink", "UpkeepDialogHooks",
                                             "LogStage init_rw"};
  EXPECT_EQ(g_fakeGame.calls, expected);
}

TEST_F(FrameDriverTest, CleanupTwiceIsHarmless) {
  fake::g_world.sendHookInstalled = true;
  OnRendererShutdown();
  EXPECT_FALSE(fake::g_world.sendHookInstalled);
  Cleanup();
  EXPECT_FALSE(fake::g_world.sendHookInstalled);
  // The driver keeps working after a clean-up.
  g_fakeGame.frameCounter = 9;
  RunFrame();
  EXPECT_EQ(g_frameDriver.lastFrameCounter, 9u);
}

// An attempt is spent even when the client is not ready, and the next one is due 500 ms later.
// After the attempt at 10000 the dialog object appears, but the frames at 10200 and 10499 come too
// early; the one at 10500 registers.
TEST_F(FrameDriverTest, CommandsAreRegisteredOnceTheClientIsReadyAtMostTwiceASecond) {
  for (const bool managerLoaded : {false, true}) {
    SCOPED_TRACE(managerLoaded ? "Centrivo.asi loaded" : "no suite manager");
    ResetFakeWorld();
    fake::ResetSuiteWorld();
    if (managerLoaded) fake::AddModule("Centrivo.asi");
    fake::LoadFakeClient(fake::EntryPointOf(4));
    const uint32_t slot = fake::kClientBase + KnownBuildAddresses(4).dialogSlot;
    // The counter moves with each call, or the guard would skip the body and the new tick would go
    // unseen.
    auto frame = [](uint32_t tick) {
      fake::g_world.tick = tick;
      ++g_fakeGame.frameCounter;
      RunFrame();
    };
    frame(10000);  // not ready: the attempt is spent
    EXPECT_FALSE(g_frameDriver.commandsRegistered);
    EXPECT_EQ(g_frameDriver.lastRegistrationAttemptMs, 10000u);
    fake::Put32(slot, fake::NewObject(0x100));  // the dialog object appears
    frame(10200);
    frame(10499);
    EXPECT_FALSE(g_frameDriver.commandsRegistered);
    frame(10500);
    EXPECT_TRUE(g_frameDriver.commandsRegistered);
    // The suite manager owns /mods and /tesavo when it is there.
    std::vector<std::string> names;
    for (const ChatCommand& c : GetCommandRegistry()) names.push_back(c.name);
    const std::vector<std::string> expected =
        managerLoaded ? std::vector<std::string>{"kestrovan"} : std::vector<std::string>{"kestrovan", "mods", "tesavo"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(g_fakeGame.calls, std::vector<std::string>{"LogStage cmds_registered"});
    // Both frames are past the 500 ms interval, so it is the registered flag and not the waiting
    // time that prevents a second registration.
    frame(11500);
    frame(20000);
    EXPECT_EQ(GetCommandRegistry().size(), names.size());
    EXPECT_EQ(g_fakeGame.calls.size(), 1u);
    // The fixture has no TearDown, so each pass drops its commands and its fake client here.
    ResetChatStateForTesting();
    fake::ResetForeignWorld();
  }
  fake::ResetSuiteWorld();
}

// Two runs at counter 3 tick the engine once. Each clean-up asks for the removal again, hence 2,
// and a pending offer does not survive it.
TEST_F(FrameDriverTest, TheLoginEngineTicksOncePerFrameAndShutsDownInCleanup) {
  fake::ResetLoginClient();
  g_fakeGame.frameCounter = 3;
  RunFrame();
  RunFrame();
  EXPECT_EQ(fake::g_login.upkeepCalls, 1);
  g_loginEngine.offer.exists = true;
  Cleanup();
  Cleanup();
  EXPECT_EQ(fake::g_login.removeCalls, 2);
  EXPECT_FALSE(g_loginEngine.offer.exists);
  fake::ResetLoginClient();
}

// Frames 1 to 3 read the environment once each. Frame 4 reads it a fourth time and finds the tip
// already sent, so frames 5 to 8 leave the count at 4.
TEST_F(FrameDriverTest, TheWelcomeTipIsAskedEveryFrameUntilItIsDoneThenNoMore) {
  fake::ResetSuiteWorld();
  fake::g_suite.sampLoaded = false;  // not done yet: asked again next frame
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    g_fakeGame.frameCounter = frame;
    RunFrame();
  }
  EXPECT_EQ(fake::g_suite.environmentReads, 3);
  fake::g_suite.environment[kWelcomeSentVariable] = "1";  // a sibling sent it
  for (uint32_t frame = 4; frame <= 8; ++frame) {
    g_fakeGame.frameCounter = frame;
    RunFrame();
  }
  EXPECT_EQ(fake::g_suite.environmentReads, 4);
  fake::ResetSuiteWorld();
}

// Starts with the client loaded but not ready, because its dialog slot is still empty. ClientReady
// puts an object there, which lets a test choose the frame from which the window procedure may be
// replaced.
class WindowProcTest : public FrameDriverTest {
 protected:
  void SetUp() override {
    FrameDriverTest::SetUp();
    fake::ResetInputPlatform();
    g_escGrace = EscGraceState{};
    fake::LoadFakeClient(fake::EntryPointOf(4));
    dialogSlot_ = fake::kClientBase + KnownBuildAddresses(4).dialogSlot;
  }
  void TearDown() override {
    ResetChatStateForTesting();
    fake::ResetForeignWorld();
  }
  void ClientReady() { fake::Put32(dialogSlot_, fake::NewObject(0x100)); }
  static void Frame() {
    ++g_fakeGame.frameCounter;
    RunFrame();
  }
  uint32_t dialogSlot_ = 0;
};

// The two recorded calls are the failed attempt and the one that succeeded, with window 0x77 shown
// as 119. Frames without a ready client or a window make no call, and neither do the frames after
// the success.
TEST_F(WindowProcTest, ReplacedOnceTheClientIsReadyAndAWindowExistsRetriedUntilThen) {
  g_fakeGame.window = 0x77;
  Frame();  // client not ready
  EXPECT_TRUE(g_fakeGame.procCalls.empty());
  ClientReady();
  g_fakeGame.window = 0;
  Frame();  // no window yet
  EXPECT_TRUE(g_fakeGame.procCalls.empty());
  g_fakeGame.window = 0x77;
  g_fakeGame.replaceFails = true;
  Frame();  // SetWindowLongA gave 0: counts as not replaced
  EXPECT_EQ(g_frameDriver.previousWindowProc, 0u);
  g_fakeGame.replaceFails = false;
  Frame();
  EXPECT_EQ(g_frameDriver.gameWindow, 0x77u);
  EXPECT_EQ(g_frameDriver.previousWindowProc, 0x1234u);
  Frame();
  Frame();
  const std::vector<std::string> expected = {"replace 119", "replace 119"};
  EXPECT_EQ(g_fakeGame.procCalls, expected);
}

// The restore call names window 119 (0x77) and procedure 4660 (0x1234), the one that was there
// before. The stored procedure is zero afterwards, so the second clean-up restores nothing.
TEST_F(WindowProcTest, CleanupRestoresTheProcedureOnceAndClosesTheWindowWiped) {
  ClientReady();
  g_fakeGame.window = 0x77;
  Frame();
  OpenSettingsWindow();
  g_settingsWindow.entry.focused = true;
  for (char c : std::string("typed-pw")) HandleOverlayMessage(win_msg::kChar, static_cast<uint8_t>(c), 0);
  ASSERT_EQ(g_settingsWindow.entry.length, 8u);
  Cleanup();
  Cleanup();
  const std::vector<std::string> expected = {"replace 119", "restore 119 4660"};
  EXPECT_EQ(g_fakeGame.procCalls, expected);
  EXPECT_EQ(g_fakeGame.windowProc, 0x1234u);
  EXPECT_EQ(g_frameDriver.previousWindowProc, 0u);
  EXPECT_FALSE(g_settingsWindow.open);
  EXPECT_EQ(g_settingsWindow.entry.length, 0u);
  // The whole buffer is checked, because a length of 0 alone would leave the typed password in
  // memory.
  for (char c : g_settingsWindow.entry.text) ASSERT_EQ(c, 0);
}

// With ESC held at tick 40000 the deadline becomes 40280, replacing 40100 but not 50000. With one
// of the suite's ESC modules loaded the grace is not armed at all.
TEST_F(WindowProcTest, CleanupWithEscHeldArmsTheGraceOnlyWithoutTheSuiteEscModules) {
  fake::g_world.tick = 40000;
  fake::g_input.held.insert(vk::kEscape);
  g_escGrace.until = 40100;
  Cleanup();
  EXPECT_EQ(g_escGrace.until, 40280u);
  g_escGrace.until = 50000;  // a later deadline is kept
  Cleanup();
  EXPECT_EQ(g_escGrace.until, 50000u);
  g_escGrace.until = 0;
  fake::g_world.modules["Pauvrel.asi"] = 0x61000000;
  Cleanup();
  EXPECT_EQ(g_escGrace.until, 0u);
}

}  // namespace
}  // namespace kestrovan
