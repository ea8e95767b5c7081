// The vault's text format over plain bytes: one header comment, then a server line
// "S|key|label|aliases" followed by its account lines "A|nick|on|never|sealed".
// Lines end in CR LF when written; reading splits at LF and drops one trailing CR.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "storage/account_store.h"

namespace kestrovan {

inline constexpr std::string_view kVaultHeader =
    "# TESAVO Kestrovan Vault (Windows DPAPI encrypted per-user)";

// Every separator is a boundary: empty fields are kept, a trailing one included;
// the empty text is one empty field.
std::vector<std::string> SplitFields(std::string_view text, char separator);

// CR, LF and "|" become spaces, so a field can never break its line or its fields.
std::string SanitizeField(std::string_view text);

// Appends the entries found in the bytes to the store (no merging; malformed lines
// are skipped).
void ParseVault(std::string_view bytes, AccountStore& store);

// The whole file for the store: header, then every entry with accounts.
std::string SerializeVault(const AccountStore& store);

}  // namespace kestrovan
