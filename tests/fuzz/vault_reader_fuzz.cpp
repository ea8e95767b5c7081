// Fuzzes the vault reader: any bytes must parse without fault, yield only records
// the format allows, and once written out, read and write back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/vault_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrovan;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  AccountStore store;
  ParseVault(bytes, store);
  for (const ServerEntry& entry : store) {
    if (entry.key.empty() || entry.label.empty()) abort();
    for (const std::string& alias : entry.aliases) {
      if (alias.empty() || alias.find(',') != std::string::npos) abort();
    }
    for (const AccountRecord& account : entry.accounts) {
      if (account.nickname.empty()) abort();
      if (account.sealedPassword.find_first_of("|\n") != std::string::npos) abort();
    }
  }
  const std::string written = SerializeVault(store);
  AccountStore reread;
  ParseVault(written, reread);
  if (SerializeVault(reread) != written) abort();
  return 0;
}
