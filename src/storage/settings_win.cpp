// Settings file: the five keys of section "Kestrovan" in Kestrovan.ini, read and
// written with the profile routines, which define the file's exact layout.
#include <windows.h>

#include <cwchar>

#include "storage/settings.h"
#include "storage/storage_paths.h"
#include "storage/vault.h"

namespace kestrovan {

namespace {

constexpr const wchar_t* kSection = L"Kestrovan";

bool WriteInt(const wchar_t* key, int32_t value, const wchar_t* path) {
  wchar_t text[16] = {};
  swprintf(text, 16, L"%ld", static_cast<long>(value));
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
  bool written = WriteInt(L"Enabled", values.enabled, path);
  written = WriteInt(L"AutoSubmit", values.autoSubmit, path) && written;
  written = WriteInt(L"SubmitDelayMs", values.submitDelayMs, path) && written;
  written = WriteInt(L"CaptureOnLogin", values.captureOnLogin, path) && written;
  written = WriteInt(L"ChatNotifications", values.chatNotifications, path) && written;
  return written && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool ResetSettings() {
  GetSettings() = Settings();
  return SaveSettings();
}

void LoadStorage() {
  LoadSettings();
  LoadSealEntropy();
  LoadVault();
}

}  // namespace kestrovan
