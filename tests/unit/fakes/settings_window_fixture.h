// The settings window on a recording device at 1210 x 1110, where one design unit
// is one pixel: the window top is 38, the first content row 138, the button row 572.
#pragma once

#include <string>
#include <vector>

#include "fakes/fake_input_platform.h"
#include "fakes/fake_overlay_device.h"
#include "fakes/fake_suite_services.h"
#include "fakes/login_fixture.h"
#include "windows/suite_hub.h"
#include "windows/input_routing.h"
#include "ui/renderer.h"
#include "ui/text.h"
#include "ui/widgets.h"
#include "windows/settings_window.h"

namespace kestrovan {

class SettingsWindowFixture : public LoginFixture {
 protected:
  static constexpr float kTop = 38, kY0 = 138, kF = 572;

  void SetUp() override {
    LoginFixture::SetUp();
    device_.viewport.width = 1210;
    device_.viewport.height = 1110;
    fake::ResetSuiteWorld();  // the sidebar: no sibling modules
    g_suiteHub = SuiteHubState{};
  }
  void TearDown() override {
    ReleaseDeviceResources();  // the fonts and the atlas belong to this test's device
    AbandonDeviceResources();
    g_fontSet = FontSet{};
    g_widgetStyle = WidgetStyle{};
    LoginFixture::TearDown();
  }

  void Open(int tab = 0) { OpenSettingsWindowOnTab(tab); }
  // One frame of the open window with the cursor where it is, in the overlay's bracket.
  void Frame() {
    device_.Clear();
    if (!g_settingsWindow.open) return;
    OverlayFrame& frame = BeginOverlayDraw(&device_);
    frame.main.viewport = device_.viewport;
    DrawSettingsWindow(frame, device_.viewport);
    EndOverlayDraw(&device_);
  }
  // The cursor moves, and the game window is told (WM_MOUSEMOVE, client pixels).
  void MoveTo(float x, float y) {
    fake::g_input.cursorX = x;
    fake::g_input.cursorY = y;
    HandleOverlayMessage(win_msg::kMouseMove, 0, CursorWords());
  }
  // The cursor as a mouse message's lParam.
  static intptr_t CursorWords() {
    const auto word = [](float v) { return static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(v))); };
    return static_cast<intptr_t>(word(fake::g_input.cursorX) | word(fake::g_input.cursorY) << 16);
  }
  // The left button goes down or up where the cursor is, and the game window is told.
  void LeftDown() {
    fake::g_input.held.insert(vk::kLButton);
    HandleOverlayMessage(win_msg::kLButtonDown, 1, CursorWords());
  }
  void LeftUp() {
    fake::g_input.held.erase(vk::kLButton);
    HandleOverlayMessage(win_msg::kLButtonUp, 0, CursorWords());
  }
  // ESC goes down or up, and the game window is told.
  void EscDown() {
    fake::g_input.held.insert(vk::kEscape);
    HandleOverlayMessage(win_msg::kKeyDown, vk::kEscape, 0);
  }
  void EscUp() {
    fake::g_input.held.erase(vk::kEscape);
    HandleOverlayMessage(win_msg::kKeyUp, vk::kEscape, 0);
  }
  // Press (one frame) and release (one frame) at (x, y); the press frame is recorded
  // in `pressFrame` when given.
  void Click(float x, float y, std::vector<DeviceCall>* pressFrame = nullptr) {
    MoveTo(x, y);
    LeftDown();
    Frame();
    if (pressFrame != nullptr) *pressFrame = device_.calls;
    LeftUp();
    Frame();
  }
  void PressEsc() {
    EscDown();
    Frame();
    EscUp();
    Frame();
  }

  // The texts drawn in the last frame (measurements left out), in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const DeviceCall* c : device_.Calls("DrawText")) {
      if (c->a != text_format::kMeasure) out.push_back(c->text);
    }
    return out;
  }
  bool Drew(const std::string& text) const {
    for (const std::string& t : Texts()) {
      if (t == text) return true;
    }
    return false;
  }
  const DeviceCall* TextCall(const std::string& text) const {
    for (const DeviceCall* c : device_.Calls("DrawText")) {
      if (c->a != text_format::kMeasure && c->text == text) return c;
    }
    return nullptr;
  }
  // How many shapes of the last frame have a vertex of this colour.
  int ShapesOfColour(uint32_t colour) const {
    int n = 0;
    for (const std::vector<OverlayVertex>& shape : device_.Shapes()) {
      for (const OverlayVertex& v : shape) {
        if (v.colour == colour) {
          ++n;
          break;
        }
      }
    }
    return n;
  }

  FakeOverlayDevice device_;
};

}  // namespace kestrovan
