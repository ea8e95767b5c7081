// Input routing while the settings window is open: which window messages the
// overlay keeps from the game, and typing into the password entry. The window
// procedure itself (plugin/window_proc_win.cpp) only asks HandleOverlayMessage.
// The settings window's own, so beside it; the message and key values are the
// toolkit's (ui/input_keys.h).
#pragma once

#include <cstdint>

#include "ui/input_keys.h"

namespace kestrovan {

// Wheel: pixels of list scroll per unit of wheel delta (one notch of 120 = 42 px).
inline constexpr float kWheelScrollPerUnit = 0.35f;

// True when the overlay keeps the message (the window procedure then returns 0);
// false lets it through to the game unchanged. Everything passes while the
// settings window is closed.
bool HandleOverlayMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace kestrovan
