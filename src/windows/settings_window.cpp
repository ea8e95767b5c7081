#include "windows/settings_window.h"

namespace kestrovan {

SettingsWindowState g_settingsWindow;

// The window's contents arrive with the window itself; until then nothing opens it.
void DrawSettingsWindow(OverlayDevice* device, const OverlayViewport& viewport) {}

}  // namespace kestrovan
