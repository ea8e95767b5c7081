// The UI language on Windows: TESAVO_UI_LANG, else MenuLanguage.ini (whose value is
// then put into the variable for later calls and for the sibling modules).
#include <windows.h>

#include "platform/loaded_modules.h"
#include "ui/localization.h"

namespace kestrovan {

namespace {

constexpr const char* kLanguageVariable = "TESAVO_UI_LANG";
constexpr DWORD kLanguageBytes = 8;
constexpr DWORD kModulePathBytes = 260;

HMODULE OwnModule() {
  static HMODULE self = [] {
    HMODULE found = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&OwnModule), &found)) {
      found = nullptr;
    }
    return found;
  }();
  return self;
}

}  // namespace

std::string MenuLanguagePath() {
  HMODULE module = reinterpret_cast<HMODULE>(LoadedModuleHandle("Centrivo.asi"));
  if (module == nullptr) module = reinterpret_cast<HMODULE>(LoadedModuleHandle("Centrivo"));
  if (module == nullptr) module = OwnModule();
  char path[kModulePathBytes] = {};
  if (module != nullptr) GetModuleFileNameA(module, path, kModulePathBytes);
  path[kModulePathBytes - 1] = '\0';
  std::string folder(path);
  const size_t at = folder.find_last_of("\\/");
  folder.resize(at == std::string::npos ? 0 : at + 1);
  return folder + "MenuLanguage.ini";
}

bool IsRomanianUi() {
  char value[kLanguageBytes] = {};
  const DWORD length = GetEnvironmentVariableA(kLanguageVariable, value, kLanguageBytes);
  if (length >= kLanguageBytes) {
    // Too long to read back whole: the suite never writes such a value; it is not "EN".
    value[0] = '\0';
  } else if (length == 0) {
    GetPrivateProfileStringA("Menu", "Language", "EN", value, kLanguageBytes,
                             MenuLanguagePath().c_str());
    SetEnvironmentVariableA(kLanguageVariable, value);
  }
  value[kLanguageBytes - 1] = '\0';
  return IsRomanianLanguageValue(value);
}

}  // namespace kestrovan
