#include "storage/settings.h"

namespace kestrovan {

namespace {
Settings g_settings;
}

Settings& GetSettings() { return g_settings; }

int32_t ClampSubmitDelay(int32_t value) {
  if (value < kMinSubmitDelayMs) return kMinSubmitDelayMs;
  if (value > kMaxSubmitDelayMs) return kMaxSubmitDelayMs;
  return value;
}

Settings SettingsFromProfile(const SettingsProfileValues& values) {
  Settings settings;
  settings.Enabled = values.enabled != 0;
  settings.AutoSubmit = values.autoSubmit != 0;
  settings.SubmitDelayMs = ClampSubmitDelay(values.submitDelayMs);
  settings.CaptureOnLogin = values.captureOnLogin != 0;
  settings.ChatNotifications = values.chatNotifications != 0;
  return settings;
}

SettingsProfileValues ProfileFromSettings(const Settings& settings) {
  return SettingsProfileValues{settings.Enabled ? 1 : 0, settings.AutoSubmit ? 1 : 0,
                               ClampSubmitDelay(settings.SubmitDelayMs),
                               settings.CaptureOnLogin ? 1 : 0,
                               settings.ChatNotifications ? 1 : 0};
}

}  // namespace kestrovan
