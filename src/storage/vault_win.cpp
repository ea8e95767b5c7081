// Vault
// - Sealing: SealPassword, UnsealPassword (DPAPI for the current user)
// - Loading: LoadVault, remembering whether an existing vault could not be read
// - Saving: SaveVault through a flushed temporary file and MoveFileExW
#include "storage/dpapi_win.h"

#include <cstring>
#include <string>
#include <vector>

#include "storage/account_store.h"
#include "storage/hex.h"
#include "storage/seal_entropy.h"
#include "storage/storage_paths.h"
#include "storage/vault.h"
#include "storage/vault_format.h"

namespace kestrovan {

namespace {

// The entropy mixed into every seal is a setting: [Kestrovan] SealEntropy in
// Kestrovan.ini, absent from the file unless the user puts it there. A password
// sealed before it was set opens under the built-in entropy and is sealed again
// under the configured one.
SealEntropyBytes g_entropy;  // size 0 until read
constexpr const wchar_t* kSealDescription = L"TESAVO Kestrovan";
constexpr DWORD kSealFlags = CRYPTPROTECT_UI_FORBIDDEN;
constexpr DWORD kReplaceFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
constexpr DWORD kReadChunk = 64 * 1024;

VaultLoadStatus g_loadStatus = VaultLoadStatus::NotLoaded;

// Wipes and frees a DPAPI output.
void ReleaseBlob(DATA_BLOB& blob) {
  if (blob.pbData == nullptr) return;
  SecureZero(blob.pbData, blob.cbData);
  Dpapi().localFree(blob.pbData);
  blob.pbData = nullptr;
  blob.cbData = 0;
}

bool IsMissingFileError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool ReadWholeFile(HANDLE file, std::string& out) {
  out.clear();
  std::vector<char> chunk(kReadChunk);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk.data(), kReadChunk, &got, nullptr)) return false;
    if (got == 0) return true;
    out.append(chunk.data(), got);
  }
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    const DWORD want = static_cast<DWORD>(bytes.size() - done);
    if (!WriteFile(file, bytes.data() + done, want, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

}  // namespace

DpapiFunctions& Dpapi() {
  static DpapiFunctions functions{&CryptProtectData, &CryptUnprotectData, &LocalFree};
  return functions;
}

void LoadSealEntropy() {
  wchar_t value[kSealEntropyCapacity] = {};
  const DWORD n = GetPrivateProfileStringW(L"Kestrovan", L"SealEntropy", L"", value,
                                           kSealEntropyCapacity, StoragePaths().iniPath.c_str());
  g_entropy = SealEntropyFromSetting(std::wstring_view(value, n < kSealEntropyCapacity ? n : 0));
}

DATA_BLOB SealEntropy() {
  if (g_entropy.size == 0) LoadSealEntropy();
  return DATA_BLOB{static_cast<DWORD>(g_entropy.size), reinterpret_cast<BYTE*>(g_entropy.bytes)};
}

void ResetVaultStateForTesting() {
  g_loadStatus = VaultLoadStatus::NotLoaded;
  g_entropy.size = 0;
}

//-----------------------------------------------------------------------------
// Sealing
//-----------------------------------------------------------------------------

bool SealPassword(const char* plain, size_t plainLength, std::string& sealed) {
  sealed.clear();
  if (plain == nullptr || plainLength == 0) return false;
  DATA_BLOB input{static_cast<DWORD>(plainLength),
                  reinterpret_cast<BYTE*>(const_cast<char*>(plain))};
  DATA_BLOB entropy = SealEntropy();
  DATA_BLOB output{0, nullptr};
  if (!Dpapi().protect(&input, kSealDescription, &entropy, nullptr, nullptr, kSealFlags,
                       &output)) {
    return false;
  }
  sealed = HexEncode(output.pbData, output.cbData);
  ReleaseBlob(output);
  return !sealed.empty();
}

namespace {

struct UnprotectCall {
  DATA_BLOB input;
  DATA_BLOB output;
};

bool UnprotectWith(const SealEntropyBytes* entropy, void* context) {
  UnprotectCall& call = *static_cast<UnprotectCall*>(context);
  DATA_BLOB blob{0, nullptr};
  if (entropy != nullptr) {
    blob = DATA_BLOB{static_cast<DWORD>(entropy->size),
                     reinterpret_cast<BYTE*>(const_cast<char*>(entropy->bytes))};
  }
  return Dpapi().unprotect(&call.input, nullptr, entropy != nullptr ? &blob : nullptr, nullptr,
                           nullptr, kSealFlags, &call.output) != FALSE;
}

}  // namespace

bool UnsealPassword(std::string_view sealed, PlainPassword& plain) {
  plain.Wipe();
  std::vector<uint8_t> blobBytes;
  if (!HexDecode(sealed, blobBytes)) return false;
  if (g_entropy.size == 0) LoadSealEntropy();
  UnprotectCall call{DATA_BLOB{static_cast<DWORD>(blobBytes.size()), blobBytes.data()},
                     DATA_BLOB{0, nullptr}};
  const SealOpening opening = OpenWithKnownEntropies(g_entropy, &UnprotectWith, &call);
  SecureZero(blobBytes.data(), blobBytes.size());
  if (opening == SealOpening::Failed) return false;
  const bool fits = plain.Assign(reinterpret_cast<const char*>(call.output.pbData),
                                 call.output.cbData);
  ReleaseBlob(call.output);
  if (!fits || plain.empty()) return false;
  // Opened under the built-in entropy (or none) only: sealed again under the
  // configured one, written in its place at the next save.
  if (opening == SealOpening::Older) {
    std::string resealed;
    if (SealPassword(plain.bytes, plain.length, resealed)) QueueReseal(sealed, std::move(resealed));
  }
  return true;
}

//-----------------------------------------------------------------------------
// Loading
//-----------------------------------------------------------------------------

VaultLoadStatus LoadVault() {
  const std::wstring& path = StoragePaths().vaultPath;
  AccountStore& store = MutableAccountStore();
  store.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A vault that is there but cannot be opened (locked, no permission) must not be
    // replaced by a save that would lack all its accounts.
    const DWORD error = GetLastError();
    g_loadStatus = IsMissingFileError(error) ? VaultLoadStatus::Absent : VaultLoadStatus::Unreadable;
    return g_loadStatus;
  }
  std::string bytes;
  const bool read = ReadWholeFile(file, bytes);
  CloseHandle(file);
  if (!read) {
    g_loadStatus = VaultLoadStatus::Unreadable;
    return g_loadStatus;
  }
  ParseVault(bytes, store);
  g_loadStatus = VaultLoadStatus::Loaded;
  return g_loadStatus;
}

//-----------------------------------------------------------------------------
// Saving
//-----------------------------------------------------------------------------

VaultSaveStatus SaveVault() {
  if (g_loadStatus == VaultLoadStatus::Unreadable) return VaultSaveStatus::Blocked;
  const std::wstring& path = StoragePaths().vaultPath;
  const std::wstring tempPath = path + L".tmp";
  const std::string bytes = SerializeVault(GetServers());

  HANDLE file = CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return VaultSaveStatus::CreateFailed;
  // The data must be on the disk before the temporary file takes the vault's place.
  bool whole = WriteAll(file, bytes);
  whole = whole && FlushFileBuffers(file);
  whole = CloseHandle(file) && whole;
  if (!whole) {
    DeleteFileW(tempPath.c_str());
    return VaultSaveStatus::WriteFailed;
  }
  if (!MoveFileExW(tempPath.c_str(), path.c_str(), kReplaceFlags)) {
    DeleteFileW(tempPath.c_str());
    return VaultSaveStatus::ReplaceFailed;
  }
  return VaultSaveStatus::Saved;
}

}  // namespace kestrovan
