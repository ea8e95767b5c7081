// The user's five options, kept in Kestrovan.ini beside the module.
#pragma once

#include <cstdint>

namespace kestrovan {

inline constexpr int32_t kDefaultSubmitDelayMs = 300;
inline constexpr int32_t kMinSubmitDelayMs = 100;
inline constexpr int32_t kMaxSubmitDelayMs = 1500;
// The settings window's slider moves the delay in these steps from the minimum.
inline constexpr int32_t kSubmitDelayStepMs = 50;
static_assert((kMaxSubmitDelayMs - kMinSubmitDelayMs) % kSubmitDelayStepMs == 0, "the range is whole steps");

// Valid before anything is read: the initial values are the defaults.
struct Settings {
  bool Enabled = true;             // master switch of automatic login
  bool AutoSubmit = true;          // submit the dialog after filling
  int32_t SubmitDelayMs = kDefaultSubmitDelayMs;
  bool CaptureOnLogin = true;      // offer to save passwords typed into login dialogs
  bool ChatNotifications = true;   // status lines in the chat
};

// The values as the profile file holds them, in file order.
struct SettingsProfileValues {
  int32_t enabled;
  int32_t autoSubmit;
  int32_t submitDelayMs;
  int32_t captureOnLogin;
  int32_t chatNotifications;
};

// Keeps the delay within 100..1500 as a signed value.
int32_t ClampSubmitDelay(int32_t value);
// A switch is on when its value is not 0; the delay is clamped.
Settings SettingsFromProfile(const SettingsProfileValues& values);
// Switches as 1 or 0, the delay clamped (the record itself is not changed).
SettingsProfileValues ProfileFromSettings(const Settings& settings);

Settings& GetSettings();

// Windows side (settings_win.cpp).
void LoadSettings();
// True when every key was written and the file is there afterwards.
bool SaveSettings();
// The five options back to their defaults, then SaveSettings.
bool ResetSettings();
// Start-up: the settings, then the vault. Called once when the renderer is ready.
void LoadStorage();

}  // namespace kestrovan
