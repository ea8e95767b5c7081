// The data-protection calls the vault makes, behind a table so that bench tests can
// watch them (count calls, check that outputs are wiped before they are freed).
#pragma once

#include <windows.h>
#include <wincrypt.h>

namespace kestrovan {

struct DpapiFunctions {
  decltype(&CryptProtectData) protect;
  decltype(&CryptUnprotectData) unprotect;
  decltype(&LocalFree) localFree;
};

// The functions in use; the system's own by default.
DpapiFunctions& Dpapi();

// The entropy bytes mixed into every seal (no terminating NUL): the SealEntropy
// setting, or the built-in default when it is absent or not printable ASCII.
DATA_BLOB SealEntropy();

// Forgets what LoadVault found, so a test can load again as at a fresh start.
void ResetVaultStateForTesting();

}  // namespace kestrovan
