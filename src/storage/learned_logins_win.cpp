// The [LearnedLogins] section of Kestrovan.ini through the profile routines: read
// whole at start-up, written one server's line at a time, so every other line of
// the file stays as it is.
#include <windows.h>

#include <string>
#include <vector>

#include "storage/learned_logins.h"
#include "storage/storage_paths.h"

namespace kestrovan {

namespace {

constexpr const wchar_t* kSection = L"LearnedLogins";
constexpr DWORD kSectionChars = 32767;  // the profile routines' own limit

std::wstring WideAnsi(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string NarrowAnsi(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), narrow.data(), n, nullptr, nullptr);
  return narrow;
}

}  // namespace

void LoadLearnedLogins() {
  std::vector<wchar_t> buffer(kSectionChars + 1, L'\0');
  const DWORD got = GetPrivateProfileSectionW(kSection, buffer.data(), kSectionChars, StoragePaths().iniPath.c_str());
  std::vector<std::string> lines;
  // "key=value\0key=value\0\0"
  for (DWORD at = 0; at < got && buffer[at] != L'\0';) {
    const wchar_t* line = buffer.data() + at;
    const size_t length = wcslen(line);
    lines.push_back(NarrowAnsi(line, length));
    at += static_cast<DWORD>(length) + 1;
  }
  LoadLearnedLoginsFromLines(lines);
}

bool WriteLearnedLoginsLine(std::string_view key, const std::string* value) {
  const std::wstring wideKey = WideAnsi(key);
  if (wideKey.empty()) return false;
  const std::wstring wideValue = value != nullptr ? WideAnsi(*value) : std::wstring();
  return WritePrivateProfileStringW(kSection, wideKey.c_str(), value != nullptr ? wideValue.c_str() : nullptr,
                                    StoragePaths().iniPath.c_str()) != FALSE;
}

}  // namespace kestrovan
