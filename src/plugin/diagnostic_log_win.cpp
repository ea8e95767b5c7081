// Writes Kestrovan.log next to the module.
#include <windows.h>

#include <cwchar>

#include "plugin/diagnostic_log.h"

namespace kestrovan {

namespace {

constexpr DWORD kPathCapacity = 260;
constexpr wchar_t kLogName[] = L"Kestrovan.log";

}  // namespace

void LogStage(const char* stage) {
  HMODULE self = nullptr;
  // An address inside this function identifies the module that contains it, whatever its file
  // name. The reference count stays unchanged, so there is no handle to release.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&LogStage), &self)) {
    return;
  }
  // Leaves room for the longest accepted module path plus the log name and its terminator, so the
  // copy below cannot overflow.
  wchar_t path[kPathCapacity + sizeof kLogName / sizeof(wchar_t)];
  const DWORD length = GetModuleFileNameW(self, path, kPathCapacity);
  // A result equal to the capacity means the path was truncated.
  if (length == 0 || length >= kPathCapacity) return;
  wchar_t* slash = std::wcsrchr(path, L'\\');
  if (slash == nullptr) return;
  std::wcscpy(slash + 1, kLogName);

  SYSTEMTIME now;
  GetLocalTime(&now);
  const LogTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  char line[kLogLineBuffer];
  const size_t size = FormatLogLine(time, stage, GetBridgeStatus(), line);
  if (size == 0) return;

  // CREATE_ALWAYS empties an existing log, so only the latest stage remains.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
}

}  // namespace kestrovan
