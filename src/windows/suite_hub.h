// The suite hub: the 232-unit sidebar every suite member draws at its settings
// window's left edge. It lists the installed members and moves between their
// settings pages, switches the suite's language, offers "Back to game", tells the
// suite manager that a menu is up, and keeps the game's pause menu shut while it
// is drawn.
#pragma once

#include <cstdint>

#include "ui/overlay_device.h"
#include "ui/text.h"

namespace kestrovan {

constexpr uint32_t kHubEscGraceMs = 80;

// State kept between frames and windows.
struct SuiteHubState {
  float scroll = 0;             // design units, 0 .. overflow
  bool dragging = false;        // the scrollbar thumb follows the mouse
  bool escGateTried = false;    // the first frame installed (or tried) the ESC gate
  uint32_t lastMemberOpenMs = 0;
};
extern SuiteHubState g_suiteHub;

// Draws the hub for the calling window's page; (mx, my) in pixels, click on the
// frame the left button went down. True when the user navigated away: the calling
// window has been closed through closeOwner and must stop drawing this frame.
struct DrawList;
bool DrawSuiteSidebar(DrawList& list, const GlyphFont* bodyFont, const GlyphFont* smallFont, int currentPage,
                      float mx, float my, bool click, float s, void (*closeOwner)(), bool viaManager,
                      float xOffset);

}  // namespace kestrovan
