/*
 * Joins folder and file name as they are, so the folder must end in its separator: "C:\g\a.asi"
 * gives "C:\g\", then "C:\g\Kestrovan.ini".
 */
#include "storage/storage_paths.h"

namespace kestrovan {

std::wstring FolderOfPath(std::wstring_view path) {
  const size_t at = path.find_last_of(L"\\/");
  if (at == std::wstring_view::npos) return std::wstring();
  return std::wstring(path.substr(0, at + 1));
}

StoragePathSet StoragePathsForFolder(std::wstring_view folder) {
  StoragePathSet paths;
  paths.iniPath = std::wstring(folder) + L"Kestrovan.ini";
  paths.vaultPath = std::wstring(folder) + L"Kestrovan.vault";
  return paths;
}

}  // namespace kestrovan
