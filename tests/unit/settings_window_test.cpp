// The settings window on a recording device: the frame's input, the Settings tab's
// options and status, and the bottom elements both tabs share.
#include <gtest/gtest.h>

#include <cmath>

#include "fakes/fake_game.h"
#include "fakes/settings_window_fixture.h"
#include "plugin/frame_driver.h"
#include "windows/overlay_frame.h"

namespace kestrovan {
namespace {

using fake::g_input;

class SettingsTabTest : public SettingsWindowFixture {
 protected:
  // Rows without the capture card: Kestrovan, Auto-Submit, delay, capture, chat.
  static constexpr float kRowY[] = {238, 290, 342, 394, 446};
  static constexpr float kTrackX = 274 + 0.54f * 457.88f;
  static constexpr float kTrackW = 0.46f * 457.88f;
  static float SliderX(int ms) { return kTrackX + kTrackW * (ms - 100) / 1400.0f; }
};

TEST_F(SettingsTabTest, EveryToggleRowFlipsItsOptionSavesAndShowsSaved) {
  const struct {
    const char* label;
    float y;
    bool Settings::*option;
  } rows[] = {{"Kestrovan", kRowY[0], &Settings::Enabled},
              {"Auto-Submit Login", kRowY[1], &Settings::AutoSubmit},
              {"Capture Password on Login", kRowY[3], &Settings::CaptureOnLogin},
              {"Chat Notifications", kRowY[4], &Settings::ChatNotifications}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ResetAll();
    Open();
    Frame();
    ASSERT_TRUE(Drew(row.label));
    Click(300, row.y + 20);
    EXPECT_FALSE(GetSettings().*row.option);
    EXPECT_EQ(fake::g_login.saveSettingsCalls, 1);
    EXPECT_EQ(g_toast.text, "Saved");
    EXPECT_EQ(g_toast.until, Now() + 1000);
    EXPECT_TRUE(Drew("OFF"));
    Click(700, row.y + 1);  // the switch end of the row, and its top edge
    EXPECT_TRUE(GetSettings().*row.option);
    EXPECT_EQ(fake::g_login.saveSettingsCalls, 2);
    // The row's bottom edge belongs to the gap: nothing flips.
    Click(300, row.y + 48);
    EXPECT_TRUE(GetSettings().*row.option);
    EXPECT_EQ(fake::g_login.saveSettingsCalls, 2);
  }
}

TEST_F(SettingsTabTest, DelaySliderMovesInFiftyMillisecondStepsAndLeavesAnOffGridValueAlone) {
  GetSettings().SubmitDelayMs = 333;
  Open();
  Frame();
  EXPECT_TRUE(Drew("333 ms"));
  // Pressing the label side of the row starts no drag.
  Click(300, kRowY[2] + 24);
  EXPECT_EQ(GetSettings().SubmitDelayMs, 333);
  EXPECT_EQ(fake::g_login.saveSettingsCalls, 0);
  // Moving over it without a button changes nothing either.
  MoveTo(SliderX(900), kRowY[2] + 24);
  Frame();
  EXPECT_EQ(GetSettings().SubmitDelayMs, 333);

  // A press on the track jumps to the cursor; the drag follows while held, beyond
  // the row and both ends.
  MoveTo(SliderX(333), kRowY[2] + 24);
  LeftDown();
  Frame();
  EXPECT_EQ(GetSettings().SubmitDelayMs, 333);  // pressed right on the value: not moved
  MoveTo(SliderX(340), kRowY[2] + 24);
  Frame();
  EXPECT_EQ(GetSettings().SubmitDelayMs, 350);  // the nearest step
  const struct {
    float x, y;
    int ms;
  } drag[] = {{SliderX(612), kRowY[2] + 24, 600}, {SliderX(640), 900, 650},  {SliderX(1000), 10, 1000},
              {kTrackX - 300, kRowY[2], 100},     {kTrackX + kTrackW + 400, 0, 1500}, {SliderX(140), 500, 150}};
  for (const auto& step : drag) {
    MoveTo(step.x, step.y);
    Frame();
    EXPECT_EQ(GetSettings().SubmitDelayMs, step.ms) << step.x;
    EXPECT_EQ(GetSettings().SubmitDelayMs % 50, 0);
  }
  const int saves = fake::g_login.saveSettingsCalls;
  EXPECT_EQ(saves, 7);
  // Released anywhere: the drag ends.
  LeftUp();
  Frame();
  EXPECT_TRUE(Drew("150 ms"));
  MoveTo(SliderX(1200), kRowY[2] + 24);
  Frame();
  EXPECT_EQ(GetSettings().SubmitDelayMs, 150);
  EXPECT_EQ(g_settingsWindow.activeSliderId, kNoActiveSlider);
}

TEST_F(SettingsTabTest, ResetToDefaultsRestoresTheFiveOptionsAndClearsThePause) {
  GetSettings() = Settings{false, false, 1250, false, false};
  g_loginEngine.paused = true;
  SaveAccount("pw");
  Open();
  Click(300, kF + 25);
  const Settings& s = GetSettings();
  EXPECT_TRUE(s.Enabled && s.AutoSubmit && s.CaptureOnLogin && s.ChatNotifications);
  EXPECT_EQ(s.SubmitDelayMs, 300);
  EXPECT_FALSE(g_loginEngine.paused);
  EXPECT_EQ(g_toast.text, "Reset!");
  EXPECT_EQ(fake::g_login.saveSettingsCalls, 1);
  EXPECT_EQ(SavedPlain(), "pw");  // accounts are not touched
}

// Kestrovan.ini not written: every option row, the slider and Reset to Defaults say
// "Save failed" instead of "Saved" / "Reset!"; the window shows the values in memory.
TEST_F(SettingsTabTest, EveryControlShowsSaveFailedWhenTheIniIsNotWritten) {
  const struct {
    const char* name;
    float x, y;
    bool (*changed)();
  } controls[] = {
      {"Kestrovan", 300, kRowY[0] + 20, [] { return !GetSettings().Enabled; }},
      {"Auto-Submit Login", 300, kRowY[1] + 20, [] { return !GetSettings().AutoSubmit; }},
      {"Submit Delay", SliderX(1000), kRowY[2] + 24, [] { return GetSettings().SubmitDelayMs == 1000; }},
      {"Capture Password on Login", 300, kRowY[3] + 20, [] { return !GetSettings().CaptureOnLogin; }},
      {"Chat Notifications", 300, kRowY[4] + 20, [] { return !GetSettings().ChatNotifications; }},
      {"Reset to Defaults", 300, kF + 25, [] { return GetSettings().SubmitDelayMs == 300; }},
  };
  for (const bool fails : {true, false}) {
    for (const auto& control : controls) {
      SCOPED_TRACE(testing::Message() << control.name << (fails ? " (not written)" : " (written)"));
      const bool reset = &control == &controls[5];
      ResetAll();
      if (reset) GetSettings().SubmitDelayMs = 900;
      fake::g_login.settingsWriteFails = fails;
      Open();
      Frame();
      Click(control.x, control.y);
      EXPECT_TRUE(control.changed());  // kept in memory for this run either way
      EXPECT_EQ(fake::g_login.saveSettingsCalls, 1);
      EXPECT_EQ(g_toast.text, fails ? "Save failed" : reset ? "Reset!" : "Saved");
      EXPECT_EQ(g_toast.until, Now() + (fails ? 1400 : 1000));
    }
  }
}

TEST_F(SettingsTabTest, StatusPillFollowsPauseAndTheSavedAccount) {
  const struct {
    const char* name;
    bool paused;
    const char* password;  // null: no account
    bool loginEnabled;
    const char* pill;
    uint32_t colour;
  } rows[] = {
      {"paused", true, "pw", true, "Paused", palette::kAmber},
      {"saved on", false, "pw", true, "Saved (ON)", palette::kGreen},
      {"saved off", false, "pw", false, "Saved (OFF)", palette::kAmber},
      {"never-ask only", false, "", true, "Not saved", palette::kMuted},
      {"no account", false, nullptr, true, "Not saved", palette::kMuted},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    g_loginEngine.paused = row.paused;
    if (row.password != nullptr) SaveAccount(row.password, row.loginEnabled);
    Open();
    Frame();
    const DeviceCall* pill = TextCall(row.pill);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->b, row.colour);
    EXPECT_TRUE(Drew("Nick"));
    EXPECT_TRUE(Drew("Example RP  |  play.example.ro:7777"));
  }
}

TEST_F(SettingsTabTest, WithoutASessionTheCardSaysNotConnectedInTheUiLanguage) {
  fake::g_login.identity = SessionIdentity{};
  Open();
  Frame();
  EXPECT_TRUE(Drew("Not connected"));
  EXPECT_TRUE(Drew("Join a SA-MP server for automatic detection"));
  EXPECT_TRUE(Drew("Not saved"));
  fakes::Storage().romanianUi = true;
  Frame();
  EXPECT_TRUE(Drew("Neconectat"));
  EXPECT_TRUE(Drew("Setari - Kestrovan"));
  EXPECT_TRUE(Drew("Nesalvata"));
  EXPECT_TRUE(Drew("DA"));
}

TEST_F(SettingsTabTest, ClickingTheStatusCardShowsAccountsFromTheNextFrame) {
  Open();
  std::vector<DeviceCall> pressFrame;
  Click(400, kY0 + 30, &pressFrame);
  EXPECT_EQ(g_settingsWindow.selectedTab, 1);
  bool pressFrameShowedOptions = false;
  for (const DeviceCall& c : pressFrame) pressFrameShowedOptions |= c.text == "OPTIONS";
  EXPECT_TRUE(pressFrameShowedOptions);
  EXPECT_TRUE(Drew("SAVED ACCOUNTS"));
  EXPECT_FALSE(Drew("OPTIONS"));
}

TEST_F(SettingsTabTest, TheTabBarSwitchesAtItsMiddleAndKeepsTheTab) {
  Open();
  Click(502.94f, 100);  // exactly the middle: the right tab
  EXPECT_EQ(g_settingsWindow.selectedTab, 1);
  Click(502.9f, 100);
  EXPECT_EQ(g_settingsWindow.selectedTab, 0);
  Click(731.88f, 100);  // the bar's right edge is outside
  EXPECT_EQ(g_settingsWindow.selectedTab, 0);
}

TEST_F(SettingsTabTest, CaptureCardSavesOrNeverAndKeepsChatNotifications) {
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "Save" : "Never");
    ResetAll();
    ShowLogin();
    fake::UserCloses("typed-pw", 1);
    TickAt(Now() + 2500);
    ASSERT_TRUE(LoginEngine::IsSaveOfferVisible());
    Open();
    Frame();
    EXPECT_TRUE(Drew("Captured login password ready"));
    EXPECT_TRUE(Drew("Capture Password on Login"));
    EXPECT_TRUE(Drew("Chat Notifications")) << "the panel grows for the capture card";
    Click(save ? 560 : 670, 210 + 20);
    EXPECT_FALSE(g_loginEngine.offer.exists);
    if (save) {
      EXPECT_EQ(SavedPlain(), "typed-pw");
    } else {
      ASSERT_NE(Account(), nullptr);
      EXPECT_TRUE(Account()->neverAsk);
      EXPECT_TRUE(Account()->sealedPassword.empty());
    }
    Frame();
    EXPECT_FALSE(Drew("Captured login password ready"));
    EXPECT_TRUE(Drew("Chat Notifications"));
  }
}

//-----------------------------------------------------------------------------
// Input, closing, both tabs
//-----------------------------------------------------------------------------

class SettingsWindowTest : public SettingsWindowFixture {};

TEST_F(SettingsWindowTest, CloseCrossCloseButtonAndEscCloseTheWindow) {
  const struct {
    const char* name;
    float x, y;  // a click; negative: ESC
  } rows[] = {{"cross", 724.88f, 62}, {"cross corner", 703.88f, 38}, {"Close", 600, kF + 25}, {"ESC", -1, -1}};
  for (const int tab : {0, 1}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << row.name << " tab " << tab);
      ResetAll();
      Open(tab);
      g_settingsWindow.entry.focused = false;
      Frame();
      if (row.x < 0) {
        PressEsc();
      } else {
        Click(row.x, row.y);
      }
      EXPECT_FALSE(g_settingsWindow.open);
    }
  }
}

TEST_F(SettingsWindowTest, EscWithTheEntryFocusedOnlyUnfocusesTheSecondCloses) {
  Open(1);
  Click(400, 190);  // into the entry
  ASSERT_TRUE(g_settingsWindow.entry.focused);
  PressEsc();
  EXPECT_TRUE(g_settingsWindow.open);
  EXPECT_FALSE(g_settingsWindow.entry.focused);
  PressEsc();
  EXPECT_FALSE(g_settingsWindow.open);
}

// The game pumps its messages between frames, so the key-down reaches the entry
// before the window's own check sees ESC held: that press must still only unfocus.
TEST_F(SettingsWindowTest, EscKeyMessageThatUnfocusesDoesNotAlsoCloseOnTheNextFrame) {
  Open(1);
  Click(400, 190);
  ASSERT_TRUE(g_settingsWindow.entry.focused);
  g_input.held.insert(vk::kEscape);
  EXPECT_TRUE(HandleOverlayMessage(win_msg::kKeyDown, vk::kEscape, 0));
  EXPECT_FALSE(g_settingsWindow.entry.focused);
  Frame();
  Frame();
  EXPECT_TRUE(g_settingsWindow.open);
  g_input.held.erase(vk::kEscape);
  Frame();
  g_input.held.insert(vk::kEscape);
  HandleOverlayMessage(win_msg::kKeyDown, vk::kEscape, 0);
  Frame();
  EXPECT_FALSE(g_settingsWindow.open);
}

TEST_F(SettingsWindowTest, APressOrEscHeldWhileOpeningIsNotAClickOrAClose) {
  MoveTo(300, 238 + 20);
  g_input.held = {vk::kLButton, vk::kEscape};
  Open();
  Frame();
  Frame();
  EXPECT_TRUE(g_settingsWindow.open);
  EXPECT_TRUE(GetSettings().Enabled);
  g_input.held.clear();
  Frame();
  Click(300, 238 + 20);  // the next press is a click
  EXPECT_FALSE(GetSettings().Enabled);
  PressEsc();
  EXPECT_FALSE(g_settingsWindow.open);
}

TEST_F(SettingsWindowTest, EveryFrameKeepsTheCursorAndTheGamesMouseAndDrawsThePointerLast) {
  Open();
  fake::g_world.plainCalls.clear();
  g_settingsWindow.cursorCaptured = false;
  MoveTo(500, 400);
  Frame();
  Frame();
  EXPECT_EQ(fake::g_world.plainCalls.size(), 2u);  // the game's mouse reset, each frame
  EXPECT_TRUE(g_settingsWindow.cursorCaptured);
  const std::vector<std::vector<OverlayVertex>> shapes = device_.Shapes();
  ASSERT_GE(shapes.size(), 4u);
  const std::vector<OverlayVertex>& pointer = shapes[shapes.size() - 4];
  ASSERT_EQ(pointer.size(), 3u);
  EXPECT_FLOAT_EQ(pointer[0].x, 500);
  EXPECT_FLOAT_EQ(pointer[1].x, 514);
  EXPECT_FLOAT_EQ(pointer[2].y, 414.5f);
  EXPECT_EQ(pointer[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(shapes.back()[0].colour, 0xFF0A0A0Eu);
  // The Settings tab with the sidebar and its clipped rows: one draw, the pointer's after it.
  EXPECT_EQ(device_.Draws().size(), 2u);
  EXPECT_EQ(device_.Draws()[1]->vertexCount, 3u + 3 * 4);
}

TEST_F(SettingsWindowTest, TheCursorComesFromTheMouseMessagesAndTheSystemIsAskedOnlyOnOpeningAndAtAPress) {
  const auto pointerX = [&] {
    const std::vector<std::vector<OverlayVertex>> shapes = device_.Shapes();
    return shapes.size() < 4 ? -1.0f : shapes[shapes.size() - 4][0].x;
  };
  g_input.cursorX = 300, g_input.cursorY = 300;
  Open();
  Frame();
  EXPECT_EQ(g_input.cursorReads, 1);  // not known yet: asked
  EXPECT_FLOAT_EQ(pointerX(), 300);
  MoveTo(500, 400);
  Frame();
  Frame();
  EXPECT_EQ(g_input.cursorReads, 1);
  EXPECT_FLOAT_EQ(pointerX(), 500);
  // Moved and pressed, and a window procedure put in after ours kept both messages:
  // the frame draws where the messages said, but the press, found when the keys are
  // read again, acts where the cursor is.
  g_input.cursorX = 620;
  Frame();
  EXPECT_FLOAT_EQ(pointerX(), 500);
  g_input.held.insert(vk::kLButton);
  fake::g_world.tick += kKeysRecheckMs;
  Frame();
  EXPECT_EQ(g_input.cursorReads, 2);
  EXPECT_FLOAT_EQ(pointerX(), 620);
  g_input.held.clear();
  Frame();
  EXPECT_EQ(g_input.cursorReads, 2);
  // Closed and opened again: asked once more.
  CloseSettingsWindow();
  Open();
  Frame();
  EXPECT_EQ(g_input.cursorReads, 3);
}

// The left button and ESC cost a round trip to the Wine server each; a still or
// moving frame must not pay it, and no press may be lost for it.
TEST_F(SettingsWindowTest, TheKeysAreReadOnlyInAFrameThatMayFindThemChanged) {
  Open();
  Frame();
  const int opened = g_input.keyReads;
  EXPECT_GT(opened, 0) << "the first frame reads them";
  for (int i = 0; i < 5; ++i) {
    MoveTo(300.0f + 10 * i, 300);
    Frame();
  }
  EXPECT_EQ(g_input.keyReads, opened) << "still and moving frames read nothing";
  // Messages that cannot change them: a letter, another key, the wheel, the right button.
  HandleOverlayMessage(win_msg::kChar, 'a', 0);
  HandleOverlayMessage(win_msg::kKeyDown, 'A', 0);
  HandleOverlayMessage(win_msg::kMouseWheel, uintptr_t{120} << 16, 0);
  HandleOverlayMessage(win_msg::kRButtonDown, 0, CursorWords());
  Frame();
  EXPECT_EQ(g_input.keyReads, opened);
  // A press: read in the frame after its message, then in every frame while held.
  LeftDown();
  Frame();
  Frame();
  EXPECT_EQ(g_input.keyReads, opened + 4);
  // Released where the game window is not told (the cursor outside it): the read of
  // the held button finds it, and the frame after reads nothing.
  g_input.held.erase(vk::kLButton);
  Frame();
  Frame();
  EXPECT_EQ(g_input.keyReads, opened + 6);
  // ESC's own messages and a change of focus call for a read.
  for (const uint32_t message : {win_msg::kKeyUp, win_msg::kKillFocus, win_msg::kActivateApp}) {
    HandleOverlayMessage(message, message == win_msg::kKeyUp ? vk::kEscape : 0, 0);
    const int before = g_input.keyReads;
    Frame();
    EXPECT_EQ(g_input.keyReads, before + 2) << message;
  }
  // And at least every kKeysRecheckMs.
  const int before = g_input.keyReads;
  fake::g_world.tick += kKeysRecheckMs - 1;
  Frame();
  EXPECT_EQ(g_input.keyReads, before);
  fake::g_world.tick += 1;
  Frame();
  EXPECT_EQ(g_input.keyReads, before + 2);
}

// A press counts once its message came, also when it was let go before the next
// frame (a short click at a low frame rate); a window procedure put in after ours
// may keep the messages to itself, and a press held is then taken at the recheck.
// A press from before the window opened is not its own.
TEST_F(SettingsWindowTest, APressIsTakenWhetherItsMessageCameOrNot) {
  enum Press { kClickBetweenFrames, kEscBetweenFrames, kLeftHeldUnseen, kEscHeldUnseen };
  const struct {
    const char* name;
    Press press;
    uint32_t wait;
  } rows[] = {
      {"the cross clicked between two frames", kClickBetweenFrames, 0},
      {"ESC pressed and let go between two frames", kEscBetweenFrames, 0},
      {"the cross held, its message kept", kLeftHeldUnseen, kKeysRecheckMs},
      {"ESC held, its message kept", kEscHeldUnseen, kKeysRecheckMs},
  };
  const auto press = [this](Press how) {
    switch (how) {
      case kClickBetweenFrames: LeftDown(), LeftUp(); break;
      case kEscBetweenFrames: EscDown(), EscUp(); break;
      case kLeftHeldUnseen: g_input.held.insert(vk::kLButton); break;
      case kEscHeldUnseen: g_input.held.insert(vk::kEscape); break;
    }
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    g_input.held.clear();
    MoveTo(724.88f, 62);
    press(row.press);  // before the window opens: not its press
    g_input.held.clear();
    Open();
    Frame();
    fake::g_world.tick += kKeysRecheckMs;
    Frame();
    ASSERT_TRUE(g_settingsWindow.open);
    press(row.press);
    Frame();
    fake::g_world.tick += row.wait;
    Frame();
    EXPECT_FALSE(g_settingsWindow.open);
    CloseSettingsWindow();
  }
}

// What the window keeps from the game while it is open: a letter, a key, a press.
static int KeptMessages() {
  return HandleOverlayMessage(win_msg::kChar, 'k', 0) + HandleOverlayMessage(win_msg::kKeyDown, 'K', 0) +
         HandleOverlayMessage(win_msg::kLButtonDown, 0, 0) + HandleOverlayMessage(win_msg::kMouseMove, 0, 0);
}

TEST_F(SettingsWindowTest, AWindowThatCannotDrawItsFirstFrameClosesAndTheChatIsToldOnce) {
  device_.fontsFail = true;
  for (const bool romanian : {false, true}) {
    SCOPED_TRACE(romanian ? "RO" : "EN");
    fakes::Storage().romanianUi = romanian;
    Open();
    Frame();
    EXPECT_TRUE(device_.Draws().empty());
    EXPECT_TRUE(Texts().empty());
    EXPECT_FALSE(g_settingsWindow.open);
    EXPECT_EQ(KeptMessages(), 0);
  }
  // Said once a run, in the language of the first time.
  ASSERT_EQ(fake::g_login.chat.size(), 1u);
  EXPECT_EQ(fake::g_login.chat[0].first,
            "[Kestrovan] {E8E8F0}The settings window cannot be drawn on this PC. /kestrovan on and /kestrovan off "
            "still work.");
  // With fonts it opens and stays.
  device_.fontsFail = false;
  fakes::Storage().romanianUi = false;
  Open();
  Frame();
  EXPECT_TRUE(g_settingsWindow.open);
  EXPECT_TRUE(Drew("Settings - Kestrovan"));
  EXPECT_EQ(KeptMessages(), 4);
}

TEST_F(SettingsWindowTest, WithoutADeviceOrWithATooSmallViewportTheWindowDoesNotStayOpen) {
  const struct {
    const char* name;
    void (*frame)(FakeOverlayDevice& device);
  } rows[] = {
      {"no device", [](FakeOverlayDevice&) { OnDrawing(); }},
      {"viewport 319 wide", [](FakeOverlayDevice& d) { d.viewport.width = 319; ComposeOverlay(&d); }},
      {"viewport not read", [](FakeOverlayDevice& d) { d.viewportFails = true; ComposeOverlay(&d); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    FakeOverlayDevice device;
    device.viewport = device_.viewport;
    Open();
    row.frame(device);
    EXPECT_FALSE(g_settingsWindow.open);
    EXPECT_EQ(KeptMessages(), 0);
    EXPECT_EQ(fake::g_login.chat.size(), 1u);
  }
}

// Drawn, then the device is lost: nothing of the window is on screen, so every
// message reaches the game, the cursor and the mouse are handed back, and ESC,
// read by the frame driver, still closes it. Back from the reset, it draws again.
TEST_F(SettingsWindowTest, ALostDeviceHidesTheWindowLetsInputThroughAndEscStillCloses) {
  Open(1);
  Click(400, 190);  // into the entry
  ASSERT_TRUE(g_settingsWindow.entry.focused);
  ASSERT_TRUE(g_settingsWindow.cursorCaptured);
  EXPECT_EQ(KeptMessages(), 4);
  const size_t typed = g_settingsWindow.entry.length;
  OnDeviceLost();
  EXPECT_TRUE(g_settingsWindow.open);
  EXPECT_TRUE(g_settingsWindow.hidden);
  EXPECT_FALSE(g_settingsWindow.entry.focused);
  EXPECT_FALSE(g_settingsWindow.cursorCaptured);
  EXPECT_EQ(KeptMessages(), 0);
  EXPECT_EQ(g_settingsWindow.entry.length, typed);  // the letter went to the game
  // A drawing event while lost touches nothing of the device and makes no fonts.
  const size_t fonts = device_.fonts.size();
  device_.Clear();
  ComposeOverlay(&device_);
  EXPECT_TRUE(device_.calls.empty());
  Frame();
  EXPECT_TRUE(device_.Draws().empty());
  EXPECT_EQ(device_.fonts.size(), fonts);
  EXPECT_TRUE(fake::g_login.chat.empty()) << "a lost device is not a window that cannot draw";

  OnDeviceReset();
  Frame();
  EXPECT_FALSE(g_settingsWindow.hidden);
  EXPECT_TRUE(Drew("Settings - Kestrovan"));
  EXPECT_EQ(KeptMessages(), 4);

  // Lost again; ESC with no drawing event at all: the frame driver closes it.
  OnDeviceLost();
  EscDown();
  g_fakeGame.escWord = 0x80;
  g_fakeGame.frameCounter += 1;
  RunFrame();
  EXPECT_FALSE(g_settingsWindow.open);
  EXPECT_EQ(g_fakeGame.escWord, 0) << "the closing press reached the game";
  fake::g_input.held.erase(vk::kEscape);
}

TEST_F(SettingsWindowTest, ScaleFollowsTheSmallerSide) {
  const struct {
    uint32_t w, h;
    float s, top;
  } rows[] = {{1210, 1110, 1, 38}, {2420, 1110, 1, 38}, {1920, 1080, 1080 / 1110.0f, 1080 / 1110.0f * 38},
              {605, 1110, 0.5f, 19}, {1210, 600, 600 / 1110.0f, 600 / 1110.0f * 38}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.w << "x" << row.h);
    ResetAll();
    ReleaseDeviceResources();
    device_.viewport.width = row.w;
    device_.viewport.height = row.h;
    Open();
    Frame();
    EXPECT_NEAR(g_fontSet.scale, row.s, 1e-5);
    const DeviceCall* title = TextCall("Settings - Kestrovan");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect.top, static_cast<int32_t>(row.top));
    EXPECT_EQ(title->rect.left, static_cast<int32_t>(274 * row.s));
  }
}

TEST(OptionTooltips, KnownLabelsOnlyExactCase) {
  EXPECT_STREQ(OptionTooltip("Kestrovan"), "Fill or submit your saved password on login dialogs.");
  EXPECT_STREQ(OptionTooltip("Chat Notifications"), "Show subtle chat notices when auto-login triggers.");
  EXPECT_STREQ(OptionTooltip("Capture Password on Login"), "Offer to save newly typed passwords after login.");
  EXPECT_EQ(OptionTooltip("Suggest Copy for Alt Accounts"), nullptr);  // no such option
  EXPECT_EQ(OptionTooltip("kestrovan"), nullptr);
  EXPECT_EQ(OptionTooltip("Submit Delay"), nullptr);
  EXPECT_EQ(OptionTooltip(nullptr), nullptr);
}

}  // namespace
}  // namespace kestrovan
