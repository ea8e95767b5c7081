// The in-memory list of servers and the accounts saved under each. Every change is
// written to the vault at once (SaveVault); the vault fills it at start-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrovan {

struct AccountRecord {
  std::string nickname;        // non-empty
  std::string sealedPassword;  // upper-case hex of a sealed blob; empty = only a never-ask choice
  bool loginEnabled = false;   // takes part in automatic login
  bool neverAsk = false;       // never offer to save a password for it
};

struct ServerEntry {
  std::string key;                   // host:port, lower case
  std::string label;                 // display name; the key when none is known
  std::vector<std::string> aliases;  // other keys of the same server
  std::vector<AccountRecord> accounts;
};

using AccountStore = std::vector<ServerEntry>;

// Equal length and equal bytes after folding ASCII A-Z to a-z.
bool TextEqualsIgnoreCase(std::string_view a, std::string_view b);

// Lookups return records inside the store, valid until its next change; nullptr = none.
ServerEntry* FindServer(std::string_view key, std::string_view altKey);
AccountRecord* FindAccount(std::string_view key, std::string_view altKey,
                           std::string_view nickname, std::string* matchedKey = nullptr);

ServerEntry& EnsureServer(std::string_view key, std::string_view label, std::string_view alias);
void AddAlias(ServerEntry& entry, std::string_view alias);

// The changes below save the vault. False for missing texts (nothing changes) and
// when the vault was not written (the change stays in memory, lost when the game exits).
bool StoreAccount(std::string_view key, std::string_view label, std::string_view alias,
                  std::string_view nickname, std::string_view sealedPassword, bool loginEnabled);
// Seals the plain password first; the caller wipes its own copy.
bool SealAndStoreAccount(std::string_view key, std::string_view label, std::string_view alias,
                         std::string_view nickname, const char* plainPassword, size_t plainLength,
                         bool loginEnabled);
bool SetLoginEnabled(std::string_view key, std::string_view nickname, bool on);
bool SetNeverAsk(std::string_view key, std::string_view label, std::string_view alias,
                 std::string_view nickname, bool on);
// A server whose last account goes is dropped, with its learned login dialogs
// (false also when their line was not written).
bool DeleteAccount(std::string_view key, std::string_view nickname);

// A saved password that opened only under an older entropy, sealed again under the
// configured one: the next save puts `resealed` in place of `sealed` in every account
// that still holds it (the vault's unseal queues it; a later change of the store
// saves it).
void QueueReseal(std::string_view sealed, std::string resealed);

const AccountStore& GetServers();
// The store itself, for the vault's load (it replaces the contents) and for tests.
AccountStore& MutableAccountStore();

}  // namespace kestrovan
