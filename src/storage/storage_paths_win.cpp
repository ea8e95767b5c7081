/*
 * Works out the storage paths on first use and keeps them in one shared set; an override fills
 * that same set, so no module lookup follows.
 */
#include <windows.h>

#include "storage/storage_paths.h"

namespace kestrovan {

namespace {

constexpr DWORD kModulePathChars = 260;

bool g_pathsComputed = false;
StoragePathSet g_paths;

}  // namespace

std::wstring OwnModuleFolder() {
  HMODULE self = nullptr;
  // The function's own address picks the module holding it; the reference count stays unchanged,
  // so there is no handle to release.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&OwnModuleFolder), &self)) {
    self = nullptr;
  }
  wchar_t path[kModulePathChars] = {};
  // With no handle GetModuleFileNameW would name the executable, not this module.
  if (self != nullptr) GetModuleFileNameW(self, path, kModulePathChars);
  path[kModulePathChars - 1] = L'\0';
  return FolderOfPath(path);
}

const StoragePathSet& StoragePaths() {
  if (!g_pathsComputed) {
    g_paths = StoragePathsForFolder(OwnModuleFolder());
    g_pathsComputed = true;
  }
  return g_paths;
}

void OverrideStorageFolder(std::wstring_view folder) {
  g_paths = StoragePathsForFolder(folder);
  g_pathsComputed = true;
}

}  // namespace kestrovan
