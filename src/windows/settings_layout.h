// What the settings window's frame and its Accounts tab share: the column's design
// constants and the frame's running geometry and input.
#pragma once

#include <bit>

#include "samp/session_identity.h"
#include "ui/overlay_device.h"
#include "ui/widgets.h"

namespace kestrovan {

namespace settings_layout {
// Half the content column less its 12-unit gap (bits 0x435EF0A3, 222.93999); the
// other widths ending in .88 or .94 derive from it.
inline constexpr float kHalfContentWidth = std::bit_cast<float>(0x435EF0A3u);
inline constexpr float kContentLeft = 274.0f;
inline constexpr float kContentWidth = 2 * kHalfContentWidth + 12;  // 457.88
inline constexpr float kContentRight = kContentLeft + kContentWidth;  // 731.88
inline constexpr float kBackdropSplit = kContentRight + 14;            // 745.88
}  // namespace settings_layout

// One frame of the window: scale, the window top T, the first content row y0 and
// the button row F (pixels), the mouse as read for the frame.
struct WindowFrame {
  DrawList* list = nullptr;  // the frame's
  float s = 1.0f;
  float T = 0, y0 = 0, F = 0;
  // How much taller than its one line each the security note is (its texts wrapped).
  float noteExtra = 0;
  MouseInput mouse;

  // A design-unit x (or length) in pixels.
  float X(float design) const { return design * s; }
  // The mouse inside a pixel box, edges included.
  bool Hit(float x, float y, float w, float h) const {
    return x <= mouse.x && mouse.x <= x + w && y <= mouse.y && mouse.y <= y + h;
  }
};

// The Accounts tab; returns the top of the button row after the list (never above F).
float DrawAccountsTab(const WindowFrame& frame, const OverlayViewport& viewport, const SessionIdentity& session,
                      bool sessionKnown);

}  // namespace kestrovan
