#include <windows.h>

#include "storage/storage_paths.h"

namespace kestrovan {

namespace {

constexpr DWORD kModulePathChars = 260;
constexpr size_t kLongestPathChars = 32768;  // the longest path Windows has

bool g_pathsComputed = false;
StoragePathSet g_paths;

// The longest file name kept in the folder ("Kestrovan.vault.tmp"), with its end.
constexpr size_t kLongestFileNameChars = 20;

// A folder whose files' paths would reach MAX_PATH, which the profile routines and
// plain file calls do not take, is named by its short (8.3) form when the file
// system has one; otherwise it stays as it is (and its files cannot be written).
std::wstring UsableFolder(const std::wstring& folder) {
  if (folder.empty() || folder.size() + kLongestFileNameChars < MAX_PATH) return folder;
  const DWORD needed = GetShortPathNameW(folder.c_str(), nullptr, 0);
  if (needed == 0) return folder;
  std::wstring shortForm(needed, L'\0');
  const DWORD length = GetShortPathNameW(folder.c_str(), shortForm.data(), needed);
  if (length == 0 || length >= needed) return folder;
  shortForm.resize(length);
  return shortForm.size() < folder.size() ? shortForm : folder;
}

}  // namespace

std::wstring OwnModuleFolder() {
  HMODULE self = nullptr;
  // With no handle GetModuleFileNameW would name the executable, not this module.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&OwnModuleFolder), &self)) {
    return std::wstring();
  }
  // A path that fills the buffer may have been cut: read again into a longer one,
  // so the files never land in a parent folder of a long installation path.
  std::wstring path(kModulePathChars, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return FolderOfPath(path);
    }
    if (path.size() >= kLongestPathChars) return std::wstring();
    path.resize(path.size() * 2);
  }
}

const StoragePathSet& StoragePaths() {
  if (!g_pathsComputed) {
    g_paths = StoragePathsForFolder(UsableFolder(OwnModuleFolder()));
    g_pathsComputed = true;
  }
  return g_paths;
}

void OverrideStorageFolder(std::wstring_view folder) {
  g_paths = StoragePathsForFolder(folder);
  g_pathsComputed = true;
}

}  // namespace kestrovan
