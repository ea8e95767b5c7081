#include "windows/settings_window.h"

namespace kestrovan {

SettingsWindowState g_settingsWindow;

}  // namespace kestrovan
