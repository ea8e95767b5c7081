// Settings file: the five keys of section "Kestrovan" in Kestrovan.ini, read and
// written with the profile routines, which define the file's exact layout.
#include <windows.h>

#include <cstdio>

#include "storage/learned_logins.h"
#include "storage/settings.h"
#include "storage/storage_paths.h"
#include "storage/vault.h"

namespace kestrovan {

namespace {

constexpr const wchar_t* kSection = L"Kestrovan";

bool WriteInt(const wchar_t* key, int32_t value, const wchar_t* path) {
  // Digits in ASCII, widened: the wide formatter would be 12 KB of the module.
  char digits[16] = {};
  std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
  wchar_t text[16] = {};
  for (size_t i = 0; digits[i] != '\0'; ++i) text[i] = static_cast<wchar_t>(digits[i]);
  return WritePrivateProfileStringW(kSection, key, text, path) != FALSE;
}

int32_t ReadInt(const wchar_t* key, int32_t fallback, const wchar_t* path) {
  // The profile routine returns the value as an unsigned number; a negative one
  // read back as its two's complement is the signed value.
  return static_cast<int32_t>(GetPrivateProfileIntW(kSection, key, fallback, path));
}

}  // namespace

void LoadSettings() {
  const wchar_t* path = StoragePaths().iniPath.c_str();
  const Settings defaults;
  SettingsProfileValues values;
  values.enabled = ReadInt(L"Enabled", defaults.Enabled ? 1 : 0, path);
  values.autoSubmit = ReadInt(L"AutoSubmit", defaults.AutoSubmit ? 1 : 0, path);
  values.submitDelayMs = ReadInt(L"SubmitDelayMs", defaults.SubmitDelayMs, path);
  values.captureOnLogin = ReadInt(L"CaptureOnLogin", defaults.CaptureOnLogin ? 1 : 0, path);
  values.chatNotifications =
      ReadInt(L"ChatNotifications", defaults.ChatNotifications ? 1 : 0, path);
  GetSettings() = SettingsFromProfile(values);
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) SaveSettings();
}

bool SaveSettings() {
  const wchar_t* path = StoragePaths().iniPath.c_str();
  const SettingsProfileValues values = ProfileFromSettings(GetSettings());
  // Failures (a read-only folder, a full disk) leave the values in memory in effect
  // for the run. Every key is tried even after one failed.
  const struct {
    const wchar_t* key;
    int32_t value;
  } keys[] = {{L"Enabled", values.enabled},
              {L"AutoSubmit", values.autoSubmit},
              {L"SubmitDelayMs", values.submitDelayMs},
              {L"CaptureOnLogin", values.captureOnLogin},
              {L"ChatNotifications", values.chatNotifications}};
  bool written = true;
  for (const auto& k : keys) written = WriteInt(k.key, k.value, path) && written;
  if (!written || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return false;
  // Wine's profile routine reports a write to a full disk as done (the file is
  // created, its bytes never land): the keys are read back from the file itself,
  // its cached copy dropped first.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
  for (const auto& k : keys) {
    if (ReadInt(k.key, k.value ^ 1, path) != k.value) return false;
  }
  return true;
}

bool ResetSettings() {
  GetSettings() = Settings();
  return SaveSettings();
}

void LoadStorage() {
  LoadSettings();
  LoadSealEntropy();
  LoadVault();
  LoadLearnedLogins();
}

}  // namespace kestrovan
