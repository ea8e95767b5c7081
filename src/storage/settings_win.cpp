// Settings file: the five keys of section "Kestrovan" in Kestrovan.ini, read and
// written with the profile routines, which define the file's exact layout.
#include <windows.h>

#include <cwchar>

#include "storage/learned_logins.h"
#include "storage/settings.h"
#include "storage/storage_paths.h"
#include "storage/vault.h"

namespace kestrovan {

namespace {

constexpr const wchar_t* kSection = L"Kestrovan";

void WriteInt(const wchar_t* key, int32_t value, const wchar_t* path) {
  wchar_t text[16] = {};
  swprintf(text, 16, L"%ld", static_cast<long>(value));
  WritePrivateProfileStringW(kSection, key, text, path);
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

void SaveSettings() {
  const wchar_t* path = StoragePaths().iniPath.c_str();
  const SettingsProfileValues values = ProfileFromSettings(GetSettings());
  // Failures (a read-only folder) leave the values in memory in effect for the run.
  WriteInt(L"Enabled", values.enabled, path);
  WriteInt(L"AutoSubmit", values.autoSubmit, path);
  WriteInt(L"SubmitDelayMs", values.submitDelayMs, path);
  WriteInt(L"CaptureOnLogin", values.captureOnLogin, path);
  WriteInt(L"ChatNotifications", values.chatNotifications, path);
}

void ResetSettings() {
  GetSettings() = Settings();
  SaveSettings();
}

void LoadStorage() {
  LoadSettings();
  LoadSealEntropy();
  LoadVault();
  LoadLearnedLogins();
}

}  // namespace kestrovan
