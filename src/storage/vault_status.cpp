/*
 * Maps save and load results to short fixed texts. The switches have no default, so a value
 * outside the enumerators reaches "unknown"; the texts are literals that last for the whole run
 * and need no freeing.
 */
#include "storage/vault.h"

namespace kestrovan {

const char* VaultSaveStatusName(VaultSaveStatus status) {
  switch (status) {
    case VaultSaveStatus::Saved: return "saved";
    case VaultSaveStatus::Blocked: return "blocked";
    case VaultSaveStatus::CreateFailed: return "create failed";
    case VaultSaveStatus::WriteFailed: return "write failed";
    case VaultSaveStatus::ReplaceFailed: return "replace failed";
  }
  return "unknown";
}

const char* VaultLoadStatusName(VaultLoadStatus status) {
  switch (status) {
    case VaultLoadStatus::NotLoaded: return "not loaded";
    case VaultLoadStatus::Loaded: return "loaded";
    case VaultLoadStatus::Absent: return "absent";
    case VaultLoadStatus::Unreadable: return "unreadable";
  }
  return "unknown";
}

}  // namespace kestrovan
