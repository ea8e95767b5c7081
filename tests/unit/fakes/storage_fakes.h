// Fakes for the Windows side of storage and localization in native tests.
#pragma once

#include <map>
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
  // The [LearnedLogins] lines as written (key as given), and whether a write fails.
  std::map<std::string, std::string> learnedLines;
  int learnedWrites = 0;
  bool learnedWriteFails = false;
};

StorageFake& Storage();
void ResetStorageFake();

}  // namespace kestrovan::fakes
