// Where the storage files live: beside the module's own file, not in the game's
// working folder.
#pragma once

#include <string>
#include <string_view>

namespace kestrovan {

struct StoragePathSet {
  std::wstring iniPath;    // <folder>Kestrovan.ini
  std::wstring vaultPath;  // <folder>Kestrovan.vault
};

// Everything up to and including the last "\" or "/"; empty when there is neither.
std::wstring FolderOfPath(std::wstring_view path);
StoragePathSet StoragePathsForFolder(std::wstring_view folder);

// Windows side (storage_paths_win.cpp): computed once from the module's file name.
const StoragePathSet& StoragePaths();
// The folder of the file of the module that holds this code (with its separator).
std::wstring OwnModuleFolder();
// Tests run inside an executable, whose folder is not the one under test: this
// replaces the folder (with its trailing separator) for the rest of the run.
void OverrideStorageFolder(std::wstring_view folder);

}  // namespace kestrovan
