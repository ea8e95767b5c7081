// The vault reader: any bytes parse without fault, yield only records the format
// allows, and once written out, read and write back to the same bytes.
#include <string_view>

#include "properties/fuzz_input.h"
#include "properties/fuzz_properties.h"
#include "storage/vault_format.h"

namespace kestrovan::fuzz {

std::string CheckVaultReader(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  AccountStore store;
  ParseVault(bytes, store);
  for (const ServerEntry& entry : store) {
    if (entry.key.empty() || entry.label.empty()) return "a server without key or label";
    for (const std::string& alias : entry.aliases) {
      if (alias.empty() || alias.find(',') != std::string::npos) {
        return "alias " + Quote(alias) + " of " + Quote(entry.key);
      }
    }
    for (const AccountRecord& account : entry.accounts) {
      if (account.nickname.empty()) return "an account without nickname in " + Quote(entry.key);
      if (account.sealedPassword.find_first_of("|\n") != std::string::npos) {
        return "sealed password of " + Quote(account.nickname) + " holds a separator";
      }
    }
  }
  const std::string written = SerializeVault(store);
  AccountStore reread;
  ParseVault(written, reread);
  const std::string rewritten = SerializeVault(reread);
  if (rewritten != written)
    return "written " + Quote(written) + ", read back and written " + Quote(rewritten);
  return {};
}

}  // namespace kestrovan::fuzz
