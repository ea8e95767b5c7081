// The settings window's module-level state.
#pragma once

#include "ui/overlay_device.h"

namespace kestrovan {

struct SettingsWindowState {
  bool open = false;  // the window is up: input goes to the overlay, ESC is kept from the game
};

extern SettingsWindowState g_settingsWindow;

inline bool IsSettingsWindowOpen() { return g_settingsWindow.open; }

// Draws the open window (with its sidebar) inside the frame's overlay bracket.
void DrawSettingsWindow(OverlayDevice* device, const OverlayViewport& viewport);

}  // namespace kestrovan
