// Account store
// - Text equality
// - Lookups: FindServer (three passes), FindAccount
// - Changes: EnsureServer, AddAlias, StoreAccount, SealAndStoreAccount,
//   SetLoginEnabled, SetNeverAsk, DeleteAccount; each saves the vault and reports
//   false when the vault was not written (the change stays in memory). Deleting a
//   server's last account also forgets its learned login dialogs.
#include "storage/account_store.h"

#include "storage/learned_logins.h"
#include "storage/vault.h"

namespace kestrovan {

namespace {

AccountStore g_store;

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

AccountRecord* FindByNickname(ServerEntry& entry, std::string_view nickname) {
  for (AccountRecord& account : entry.accounts) {
    if (TextEqualsIgnoreCase(account.nickname, nickname)) return &account;
  }
  return nullptr;
}

// Seals made again under the configured entropy, waiting for the next save.
struct Reseal {
  std::string sealed;
  std::string resealed;
};
constexpr size_t kMaxQueuedReseals = 64;
std::vector<Reseal> g_reseals;

void ApplyQueuedReseals() {
  for (const Reseal& r : g_reseals) {
    for (ServerEntry& entry : g_store) {
      for (AccountRecord& account : entry.accounts) {
        if (account.sealedPassword == r.sealed) account.sealedPassword = r.resealed;
      }
    }
  }
  g_reseals.clear();
}

// A change the vault did not take lives only until the game exits: not a success.
bool Persist() {
  ApplyQueuedReseals();
  return SaveVault() == VaultSaveStatus::Saved;
}

bool HasAlias(const ServerEntry& entry, std::string_view text) {
  for (const std::string& alias : entry.aliases) {
    if (TextEqualsIgnoreCase(alias, text)) return true;
  }
  return false;
}

}  // namespace

//-----------------------------------------------------------------------------
// Text equality
//-----------------------------------------------------------------------------

bool TextEqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

//-----------------------------------------------------------------------------
// Lookups
//-----------------------------------------------------------------------------

ServerEntry* FindServer(std::string_view key, std::string_view altKey) {
  if (!key.empty()) {
    for (ServerEntry& entry : g_store) {
      if (TextEqualsIgnoreCase(entry.key, key)) return &entry;
    }
  }
  if (!altKey.empty()) {
    for (ServerEntry& entry : g_store) {
      if (TextEqualsIgnoreCase(entry.key, altKey) || HasAlias(entry, altKey)) return &entry;
    }
  }
  if (!key.empty()) {
    for (ServerEntry& entry : g_store) {
      if (HasAlias(entry, key)) return &entry;
    }
  }
  return nullptr;
}

AccountRecord* FindAccount(std::string_view key, std::string_view altKey,
                           std::string_view nickname, std::string* matchedKey) {
  if (nickname.empty()) return nullptr;
  ServerEntry* entry = FindServer(key, altKey);
  if (entry == nullptr) return nullptr;
  if (matchedKey != nullptr) *matchedKey = entry->key;
  return FindByNickname(*entry, nickname);
}

void QueueReseal(std::string_view sealed, std::string resealed) {
  if (sealed.empty() || resealed.empty()) return;
  for (Reseal& r : g_reseals) {
    if (r.sealed == sealed) return;  // opened again before the save: the first reseal stands
  }
  if (g_reseals.size() >= kMaxQueuedReseals) return;  // still opens; resealed at a later run
  g_reseals.push_back(Reseal{std::string(sealed), std::move(resealed)});
}

const AccountStore& GetServers() { return g_store; }
AccountStore& MutableAccountStore() { return g_store; }

//-----------------------------------------------------------------------------
// Changes
//-----------------------------------------------------------------------------

void AddAlias(ServerEntry& entry, std::string_view alias) {
  if (alias.empty() || TextEqualsIgnoreCase(alias, entry.key) || HasAlias(entry, alias)) return;
  entry.aliases.emplace_back(alias);
}

ServerEntry& EnsureServer(std::string_view key, std::string_view label, std::string_view alias) {
  if (ServerEntry* entry = FindServer(key, alias)) {
    if (!label.empty()) entry->label = std::string(label);
    AddAlias(*entry, alias);
    return *entry;
  }
  ServerEntry created;
  created.key = std::string(key);
  created.label = std::string(label.empty() ? key : label);
  AddAlias(created, alias);
  g_store.push_back(std::move(created));
  return g_store.back();
}

bool StoreAccount(std::string_view key, std::string_view label, std::string_view alias,
                  std::string_view nickname, std::string_view sealedPassword, bool loginEnabled) {
  if (key.empty() || nickname.empty() || sealedPassword.empty()) return false;
  ServerEntry& entry = EnsureServer(key, label, alias);
  if (AccountRecord* account = FindByNickname(entry, nickname)) {
    account->nickname = std::string(nickname);
    account->sealedPassword = std::string(sealedPassword);
    account->loginEnabled = loginEnabled;
    account->neverAsk = false;
  } else {
    entry.accounts.push_back(
        AccountRecord{std::string(nickname), std::string(sealedPassword), loginEnabled, false});
  }
  return Persist();
}

bool SealAndStoreAccount(std::string_view key, std::string_view label, std::string_view alias,
                         std::string_view nickname, const char* plainPassword, size_t plainLength,
                         bool loginEnabled) {
  if (plainPassword == nullptr || plainLength == 0) return false;
  std::string sealed;
  if (!SealPassword(plainPassword, plainLength, sealed) || sealed.empty()) return false;
  return StoreAccount(key, label, alias, nickname, sealed, loginEnabled);
}

bool SetLoginEnabled(std::string_view key, std::string_view nickname, bool on) {
  if (nickname.empty()) return false;
  // Only the key and the aliases: an alternative key never names the account here.
  ServerEntry* entry = FindServer(key, std::string_view());
  if (entry == nullptr) return false;
  AccountRecord* account = FindByNickname(*entry, nickname);
  if (account == nullptr) return false;
  account->loginEnabled = on;
  return Persist();
}

bool SetNeverAsk(std::string_view key, std::string_view label, std::string_view alias,
                 std::string_view nickname, bool on) {
  if (key.empty() || nickname.empty()) return false;
  ServerEntry& entry = EnsureServer(key, label, alias);
  if (AccountRecord* account = FindByNickname(entry, nickname)) {
    account->neverAsk = on;
  } else {
    entry.accounts.push_back(AccountRecord{std::string(nickname), std::string(), false, on});
  }
  return Persist();
}

bool DeleteAccount(std::string_view key, std::string_view nickname) {
  for (auto entry = g_store.begin(); entry != g_store.end(); ++entry) {
    if (!TextEqualsIgnoreCase(entry->key, key)) continue;
    for (auto account = entry->accounts.begin(); account != entry->accounts.end(); ++account) {
      if (!TextEqualsIgnoreCase(account->nickname, nickname)) continue;
      entry->accounts.erase(account);
      if (!entry->accounts.empty()) return Persist();
      // The server's last account: its learned login dialogs go with it.
      const std::string serverKey = entry->key;
      g_store.erase(entry);
      const bool saved = Persist();
      return ForgetLearnedDialogs(serverKey) && saved;
    }
  }
  return false;
}

}  // namespace kestrovan
