// The settings window's module-level state.
#pragma once

namespace kestrovan {

struct SettingsWindowState {
  bool open = false;  // the window is up: input goes to the overlay, ESC is kept from the game
};

extern SettingsWindowState g_settingsWindow;

inline bool IsSettingsWindowOpen() { return g_settingsWindow.open; }

}  // namespace kestrovan
