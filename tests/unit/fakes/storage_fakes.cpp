// Native stand-ins for vault_win.cpp and localization_win.cpp. Sealing is a
// reversible marker ("5345414C" = "SEAL" in hex, then the plain bytes in hex),
// enough to tell sealed from plain in the store.
#include "fakes/storage_fakes.h"

#include <cstring>

#include "storage/account_store.h"
#include "storage/hex.h"
#include "storage/learned_logins.h"
#include "storage/vault.h"
#include "storage/vault_format.h"
#include "ui/localization.h"

namespace kestrovan {

namespace fakes {
namespace {
StorageFake g_fake;
}
StorageFake& Storage() { return g_fake; }
void ResetStorageFake() { g_fake = StorageFake(); }
}  // namespace fakes

// Serialises the store only when the configured result is Saved, so after a failed save
// lastSavedBytes still shows the previous successful one.
VaultSaveStatus SaveVault() {
  fakes::StorageFake& fake = fakes::Storage();
  ++fake.saveCalls;
  if (fake.saveResult == VaultSaveStatus::Saved) fake.lastSavedBytes = SerializeVault(GetServers());
  return fake.saveResult;
}

// Failed attempts are counted too, and they leave `sealed` empty. Sealing "ab" gives
// "5345414C6162".
bool SealPassword(const char* plain, size_t plainLength, std::string& sealed) {
  ++fakes::Storage().sealCalls;
  sealed.clear();
  if (plain == nullptr || plainLength == 0 || fakes::Storage().sealFails) return false;
  sealed = "5345414C" + HexEncode(reinterpret_cast<const uint8_t*>(plain), plainLength);
  return true;
}

// The plain text is wiped first, so a refusal never leaves an earlier password behind. The marker
// alone, four bytes, is refused; with "ab" behind it there are six bytes and the last two are
// handed over.
bool UnsealPassword(std::string_view sealed, PlainPassword& plain) {
  plain.Wipe();
  std::vector<uint8_t> bytes;
  if (!HexDecode(sealed, bytes) || bytes.size() <= 4 || std::memcmp(bytes.data(), "SEAL", 4) != 0)
    return false;
  return plain.Assign(reinterpret_cast<const char*>(bytes.data()) + 4, bytes.size() - 4);
}

// Rebuilds key=value lines and passes them to the real line parser, so a test can write, reload
// and compare.
void LoadLearnedLogins() {
  std::vector<std::string> lines;
  for (const auto& [key, value] : fakes::Storage().learnedLines) lines.push_back(key + "=" + value);
  LoadLearnedLoginsFromLines(lines);
}

// A null value removes the key, and removing an absent key still succeeds. A failing write is
// counted but changes no line.
bool WriteLearnedLoginsLine(std::string_view key, const std::string* value) {
  fakes::StorageFake& fake = fakes::Storage();
  ++fake.learnedWrites;
  if (fake.learnedWriteFails) return false;
  if (value == nullptr) {
    fake.learnedLines.erase(std::string(key));
  } else {
    fake.learnedLines[std::string(key)] = *value;
  }
  return true;
}

bool IsRomanianUi() {
  ++fakes::Storage().languageTests;
  return fakes::Storage().romanianUi;
}

}  // namespace kestrovan
