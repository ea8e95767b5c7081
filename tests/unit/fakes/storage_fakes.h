// Fakes for the Windows side of storage and localization in native tests.
#pragma once

#include <string>

#include "storage/vault.h"

namespace kestrovan::fakes {

struct StorageFake {
  int saveCalls = 0;
  VaultSaveStatus saveResult = VaultSaveStatus::Saved;  // what every SaveVault reports
  std::string lastSavedBytes;  // SerializeVault of the store at the last save that wrote
  int sealCalls = 0;
  bool sealFails = false;
  bool romanianUi = false;     // what IsRomanianUi answers
  int languageTests = 0;       // how often IsRomanianUi was asked
};

StorageFake& Storage();
void ResetStorageFake();

}  // namespace kestrovan::fakes
