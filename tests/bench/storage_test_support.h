// Helpers of the storage bench tests: scratch folders, whole-file reads and writes,
// and a fresh start of the store as at a new run.
#pragma once

#include <windows.h>

#include <string>

#include "storage/account_store.h"
#include "storage/dpapi_win.h"
#include "storage/storage_paths.h"

namespace kestrovan::bench {

inline std::wstring Widen(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

inline std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

// A new empty folder under the temporary folder, with a trailing "\". Process ids
// repeat across runs, so a name already taken is skipped.
inline std::wstring MakeScratchFolder(const wchar_t* tag) {
  static unsigned counter = 0;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  for (;;) {
    std::wstring folder = std::wstring(temp) + L"kv_storage_" + tag + L"_" +
                          std::to_wstring(GetCurrentProcessId()) + L"_" +
                          std::to_wstring(++counter) + L"\\";
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return folder;
  }
}

// A folder named by an environment variable, as a Unix path (seen through Wine's
// Z: drive) or a Windows one; empty when the variable is absent.
inline std::wstring FolderFromEnvironment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  std::wstring folder(value);
  if (folder[0] == L'/') {
    folder = L"Z:" + folder;
    for (wchar_t& c : folder) {
      if (c == L'/') c = L'\\';
    }
  }
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

// Fills what is left of the folder's disk with the file "filler"; the bytes written.
inline size_t FillDisk(const std::wstring& folder) {
  HANDLE filler = CreateFileW((folder + L"filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (filler == INVALID_HANDLE_VALUE) return 0;
  const std::string block(4096, 'F');
  DWORD wrote = 0;
  size_t filled = 0;
  while (WriteFile(filler, block.data(), 4096, &wrote, nullptr) && wrote == 4096) filled += wrote;
  while (WriteFile(filler, block.data(), 1, &wrote, nullptr) && wrote == 1) ++filled;
  CloseHandle(filler);
  return filled;
}

// Leaves the full folder as the storage fault tests expect it: the module link only.
struct FullFolderCleanup {
  std::wstring folder;
  void Clear() const {
    if (folder.empty()) return;
    for (const wchar_t* name : {L"filler", L"Kestrovan.vault", L"Kestrovan.vault.tmp", L"Kestrovan.ini",
                                L"Kestrovan.log"}) {
      DeleteFileW((folder + name).c_str());
    }
  }
  ~FullFolderCleanup() { Clear(); }
};

inline bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The whole file, or false when it cannot be read.
inline bool ReadFileBytes(const std::wstring& path, std::string& out) {
  out.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                            FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char chunk[4096];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr)) && got != 0) {
    out.append(chunk, got);
  }
  CloseHandle(file);
  return ok;
}

inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote,
                            nullptr) && wrote == bytes.size();
  return CloseHandle(file) && ok;
}

// Points storage at the folder and forgets the store and what the last load found.
inline void StartRunIn(const std::wstring& folder) {
  OverrideStorageFolder(folder);
  MutableAccountStore().clear();
  ResetVaultStateForTesting();
}

// A store of n accounts spread over servers of five accounts each; every sealed text
// carries the generation, so a vault mixed from two saves can be told apart.
inline AccountStore GenerationStore(int accounts, unsigned generation) {
  AccountStore store;
  char sealed[64];
  for (int i = 0; i < accounts; ++i) {
    if (i % 5 == 0) {
      const std::string key = "server" + std::to_string(i / 5) + ".example.ro:7777";
      store.push_back(ServerEntry{key, "Server " + std::to_string(i / 5),
                                  {"10.0.0." + std::to_string(i / 5) + ":7777"}, {}});
    }
    wsprintfA(sealed, "01000000D08C9DDF0115D1118C7A00C0%08X%04X", generation, i);
    store.back().accounts.push_back(
        AccountRecord{"Player_" + std::to_string(i), sealed, i % 2 == 0, i % 7 == 0});
  }
  return store;
}

}  // namespace kestrovan::bench
