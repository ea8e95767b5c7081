// The vault file Kestrovan.vault and the sealing of single passwords with the
// Windows data-protection API for the current user.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "storage/secret_buffer.h"

namespace kestrovan {

// What the last SaveVault did.
enum class VaultSaveStatus {
  Saved,          // the vault now holds the store
  Blocked,        // the vault existed but could not be read at start-up; it is kept as it is
  CreateFailed,   // the temporary file could not be created; nothing was written
  WriteFailed,    // writing, flushing or closing the temporary file failed; it was removed
  ReplaceFailed,  // the temporary file could not replace the vault; it was removed
};
const char* VaultSaveStatusName(VaultSaveStatus status);

// What LoadVault found.
enum class VaultLoadStatus {
  NotLoaded,   // LoadVault has not run
  Loaded,      // read whole
  Absent,      // no vault yet; the first save creates it
  Unreadable,  // it exists but could not be opened or read; saves leave it alone this run
};
const char* VaultLoadStatusName(VaultLoadStatus status);

// Reads the seal entropy from the settings file (done by LoadStorage).
void LoadSealEntropy();

// Replaces the store with the vault's contents.
VaultLoadStatus LoadVault();
// Writes the whole store through a flushed temporary file that replaces the vault.
// The in-memory store keeps its contents whatever happens.
VaultSaveStatus SaveVault();

// Seals plain bytes into upper-case hex; sealed is cleared first, false on failure.
bool SealPassword(const char* plain, size_t plainLength, std::string& sealed);
// Opens a sealed text into the fixed buffer; plain is wiped first, false on failure.
bool UnsealPassword(std::string_view sealed, PlainPassword& plain);

}  // namespace kestrovan
