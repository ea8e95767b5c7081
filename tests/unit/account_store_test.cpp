#include <gtest/gtest.h>

#include <functional>

#include "fakes/storage_fakes.h"
#include "storage/account_store.h"
#include "storage/vault_format.h"

namespace kestrovan {
namespace {

constexpr char kHostKey[] = "play.example.ro:7777";
constexpr char kNumericKey[] = "203.0.113.9:7777";

class AccountStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MutableAccountStore().clear();
    fakes::ResetStorageFake();
  }
  void TearDown() override { MutableAccountStore().clear(); }

  // A host-name entry with a numeric alias, as a session that saw both leaves it.
  void StoreHostWithAlias() {
    ASSERT_TRUE(StoreAccount(kHostKey, "Example RP", kNumericKey, "Andrei_Pop", "AB01", true));
  }
};

TEST_F(AccountStoreTest, TextEqualityFoldsOnlyAsciiLetters) {
  struct Row { const char* a; const char* b; bool equal; };
  const Row rows[] = {
      {"Andrei_Pop", "andrei_pop", true}, {"ABC", "abc", true},   {"", "", true},
      {"abc", "abcd", false},             {"[x]", "{x}", false}, {"\xC9", "\xE9", false},
      {"a b", "A B", true},               {"@", "`", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
    EXPECT_EQ(TextEqualsIgnoreCase(row.a, row.b), row.equal);
  }
}

TEST_F(AccountStoreTest, FindServerPassesInOrder) {
  // Three entries so that each pass can be told apart from the others.
  AccountStore& store = MutableAccountStore();
  store.push_back(ServerEntry{"a:1", "A", {"shared:9", "b:2"}, {}});
  store.push_back(ServerEntry{"b:2", "B", {}, {}});
  store.push_back(ServerEntry{"c:3", "C", {"alt:5"}, {}});
  struct Row { const char* key; const char* altKey; const char* found; };
  const Row rows[] = {
      {"b:2", "alt:5", "b:2"},      // pass 1 wins over pass 2 and over a's alias
      {"B:2", "", "b:2"},           // keys compare ignoring case
      {"zzz:1", "alt:5", "c:3"},    // pass 2 through an alias
      {"zzz:1", "C:3", "c:3"},      // pass 2 through an entry key
      {"shared:9", "", "a:1"},      // pass 3
      {"shared:9", "alt:5", "c:3"}, // pass 2 comes before pass 3
      {"", "b:2", "a:1"},           // empty key: pass 2 only, each entry by key or alias in order
      {"", "", nullptr},
      {"zzz:1", "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " / " + row.altKey);
    ServerEntry* entry = FindServer(row.key, row.altKey);
    if (row.found == nullptr) {
      EXPECT_EQ(entry, nullptr);
    } else {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->key, row.found);
    }
  }
}

TEST_F(AccountStoreTest, AccountFoundWhicheverWayThePlayerConnected) {
  StoreHostWithAlias();
  std::string matched;
  // Connected by numeric address with no alternative key: pass 3.
  AccountRecord* account = FindAccount(kNumericKey, "", "andrei_pop", &matched);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->nickname, "Andrei_Pop");
  EXPECT_EQ(matched, kHostKey);
  // An unrelated key with the numeric address as alternative: pass 2.
  matched.clear();
  EXPECT_NE(FindAccount("other.host:7777", kNumericKey, "Andrei_Pop", &matched), nullptr);
  EXPECT_EQ(matched, kHostKey);
}

TEST_F(AccountStoreTest, FindAccountReportsMatchedKeyWithoutAccount) {
  StoreHostWithAlias();
  std::string matched = "untouched";
  EXPECT_EQ(FindAccount(kHostKey, "", "Nobody", &matched), nullptr);
  EXPECT_EQ(matched, kHostKey);
  matched = "untouched";
  EXPECT_EQ(FindAccount(kHostKey, "", "", &matched), nullptr);
  EXPECT_EQ(matched, "untouched");  // an empty nickname stops before the lookup
  EXPECT_EQ(FindAccount("none:1", "", "Andrei_Pop", &matched), nullptr);
  EXPECT_EQ(matched, "untouched");
}

TEST_F(AccountStoreTest, StoringUnderOtherCaseReplacesNicknameAndClearsNeverAsk) {
  ASSERT_TRUE(SetNeverAsk(kHostKey, "", "", "andrei_pop", true));
  ASSERT_TRUE(StoreAccount(kHostKey, "", "", "Andrei_Pop", "CAFE", false));
  const ServerEntry& entry = GetServers().at(0);
  ASSERT_EQ(entry.accounts.size(), 1u);
  EXPECT_EQ(entry.accounts[0].nickname, "Andrei_Pop");
  EXPECT_EQ(entry.accounts[0].sealedPassword, "CAFE");
  EXPECT_FALSE(entry.accounts[0].loginEnabled);
  EXPECT_FALSE(entry.accounts[0].neverAsk);
  EXPECT_EQ(fakes::Storage().saveCalls, 2);
}

TEST_F(AccountStoreTest, MissingTextsChangeNothing) {
  struct Row { const char* key; const char* nickname; const char* sealed; };
  const Row rows[] = {{"", "Nick", "AB"}, {"k:1", "", "AB"}, {"k:1", "Nick", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + "|" + row.nickname + "|" + row.sealed);
    EXPECT_FALSE(StoreAccount(row.key, "L", "alias:1", row.nickname, row.sealed, true));
  }
  EXPECT_FALSE(SetNeverAsk("", "", "", "Nick", true));
  EXPECT_FALSE(SetNeverAsk("k:1", "", "", "", true));
  EXPECT_FALSE(SetLoginEnabled("k:1", "", true));
  EXPECT_TRUE(GetServers().empty());
  EXPECT_EQ(fakes::Storage().saveCalls, 0);
}

TEST_F(AccountStoreTest, EnsureServerKeepsLabelAndAliasRules) {
  ServerEntry& created = EnsureServer("k:1", "", "K:1");
  EXPECT_EQ(created.label, "k:1");    // no label known: the key
  EXPECT_TRUE(created.aliases.empty());  // alias equal to the key ignoring case
  EnsureServer("k:1", "Named", "n:2");
  EnsureServer("k:1", "", "N:2");       // same alias in other case: not added twice
  EnsureServer("n:2", "", "m:3");       // found through its alias: m:3 joins the same entry
  ASSERT_EQ(GetServers().size(), 1u);
  const ServerEntry& entry = GetServers()[0];
  EXPECT_EQ(entry.label, "Named");      // an empty label keeps the known one
  EXPECT_EQ(entry.aliases, (std::vector<std::string>{"n:2", "m:3"}));
  EXPECT_EQ(fakes::Storage().saveCalls, 0);  // only in memory, never written without accounts
}

TEST_F(AccountStoreTest, NeverAskAccountIsSavedWithoutPassword) {
  ASSERT_TRUE(SetNeverAsk(kHostKey, "Example RP", kNumericKey, "Ion", true));
  const AccountRecord* account = FindAccount(kHostKey, "", "ion");
  ASSERT_NE(account, nullptr);
  EXPECT_TRUE(account->sealedPassword.empty());
  EXPECT_FALSE(account->loginEnabled);
  EXPECT_TRUE(account->neverAsk);
  EXPECT_NE(fakes::Storage().lastSavedBytes.find("A|Ion|0|1|\r\n"), std::string::npos);
  // Clearing the choice keeps the account.
  ASSERT_TRUE(SetNeverAsk(kHostKey, "", "", "ION", false));
  EXPECT_FALSE(FindAccount(kHostKey, "", "Ion")->neverAsk);
  EXPECT_EQ(GetServers()[0].accounts.size(), 1u);
}

TEST_F(AccountStoreTest, SetLoginEnabledUsesKeyAndAliasesButNeverAlternativeKey) {
  StoreHostWithAlias();
  EXPECT_TRUE(SetLoginEnabled(kNumericKey, "ANDREI_POP", false));  // alias as the key: pass 3
  EXPECT_FALSE(FindAccount(kHostKey, "", "Andrei_Pop")->loginEnabled);
  EXPECT_TRUE(SetLoginEnabled(kHostKey, "Andrei_Pop", true));
  EXPECT_TRUE(FindAccount(kHostKey, "", "Andrei_Pop")->loginEnabled);
  const int saves = fakes::Storage().saveCalls;
  EXPECT_FALSE(SetLoginEnabled("unrelated:1", "Nobody", true));
  EXPECT_FALSE(SetLoginEnabled(kHostKey, "Nobody", true));
  EXPECT_EQ(fakes::Storage().saveCalls, saves);
}

TEST_F(AccountStoreTest, SetLoginEnabledIgnoresEntryKnownOnlyByAlternativeKey) {
  // FindServer with this key as the alternative would find the first entry (pass 2);
  // with the key alone, only the second entry matches.
  AccountStore& store = MutableAccountStore();
  store.push_back(ServerEntry{"first:1", "", {}, {{"Nick", "AA", true, false}}});
  store.push_back(ServerEntry{"second:2", "", {}, {{"Nick", "BB", true, false}}});
  EXPECT_FALSE(SetLoginEnabled("", "Nick", false));  // empty key: only pass 2 could match
  EXPECT_TRUE(store[0].accounts[0].loginEnabled);
  EXPECT_TRUE(store[1].accounts[0].loginEnabled);
}

TEST_F(AccountStoreTest, DeletingLastAccountRemovesServerAndItsAliases) {
  StoreHostWithAlias();
  ASSERT_TRUE(StoreAccount(kHostKey, "", "", "Second", "BEEF", true));
  ASSERT_TRUE(StoreAccount("other:1", "", "", "Third", "F00D", true));
  EXPECT_TRUE(DeleteAccount(kHostKey, "andrei_pop"));
  ASSERT_EQ(GetServers().size(), 2u);
  EXPECT_TRUE(DeleteAccount(kHostKey, "SECOND"));
  ASSERT_EQ(GetServers().size(), 1u);
  EXPECT_EQ(GetServers()[0].key, "other:1");
  EXPECT_EQ(FindServer(kNumericKey, kNumericKey), nullptr);  // the alias went with it
  EXPECT_EQ(fakes::Storage().lastSavedBytes.find(kHostKey), std::string::npos);
}

TEST_F(AccountStoreTest, DeleteAccountNeverUsesAliases) {
  StoreHostWithAlias();
  const int saves = fakes::Storage().saveCalls;
  EXPECT_FALSE(DeleteAccount(kNumericKey, "Andrei_Pop"));
  EXPECT_FALSE(DeleteAccount(kHostKey, "Nobody"));
  EXPECT_EQ(fakes::Storage().saveCalls, saves);
  EXPECT_NE(FindAccount(kHostKey, "", "Andrei_Pop"), nullptr);
}

TEST_F(AccountStoreTest, DeleteAccountTakesFirstEntryOfKeyThatHasTheAccount) {
  // Two entries with the same key come only from a hand-edited vault.
  AccountStore& store = MutableAccountStore();
  store.push_back(ServerEntry{"k:1", "", {}, {{"Other", "AA", true, false}}});
  store.push_back(ServerEntry{"k:1", "", {}, {{"Nick", "BB", true, false}, {"Z", "CC", true, false}}});
  EXPECT_TRUE(DeleteAccount("K:1", "nick"));
  ASSERT_EQ(store.size(), 2u);
  ASSERT_EQ(store[1].accounts.size(), 1u);
  EXPECT_EQ(store[1].accounts[0].nickname, "Z");
}

TEST_F(AccountStoreTest, SealAndStoreKeepsOnlySealedText) {
  const char plain[] = "hunter2";
  ASSERT_TRUE(SealAndStoreAccount(kHostKey, "", "", "Nick", plain, sizeof plain - 1, true));
  const AccountRecord* account = FindAccount(kHostKey, "", "Nick");
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->sealedPassword, "5345414C68756E74657232");
  EXPECT_FALSE(SealAndStoreAccount(kHostKey, "", "", "Nick", plain, 0, true));
  fakes::Storage().sealFails = true;
  EXPECT_FALSE(SealAndStoreAccount("new:1", "", "", "Nick", plain, sizeof plain - 1, true));
  EXPECT_EQ(FindServer("new:1", ""), nullptr);  // nothing created when sealing fails
  EXPECT_EQ(fakes::Storage().saveCalls, 1);
}

// A password that opened only under the built-in entropy is written sealed again
// at the next save, whichever change makes it; the others are left as they are.
TEST_F(AccountStoreTest, QueuedResealIsWrittenAtTheNextSave) {
  ASSERT_TRUE(StoreAccount(kHostKey, "Example RP", "", "Old_One", "AA01", true));
  ASSERT_TRUE(StoreAccount(kHostKey, "Example RP", "", "Other", "BB02", true));
  ASSERT_TRUE(StoreAccount("b:2", "B", "", "Old_Too", "AA01", true));
  QueueReseal("AA01", "CC03");
  QueueReseal("AA01", "DD04");  // opened again before the save: the first reseal stands
  QueueReseal("BB02", "");      // a reseal that failed changes nothing
  EXPECT_EQ(FindAccount(kHostKey, "", "Old_One")->sealedPassword, "AA01");

  ASSERT_TRUE(SetLoginEnabled(kHostKey, "Other", false));
  EXPECT_EQ(FindAccount(kHostKey, "", "Old_One")->sealedPassword, "CC03");
  EXPECT_EQ(FindAccount("b:2", "", "Old_Too")->sealedPassword, "CC03");
  EXPECT_EQ(FindAccount(kHostKey, "", "Other")->sealedPassword, "BB02");
  const std::string& saved = fakes::Storage().lastSavedBytes;
  EXPECT_NE(saved.find("A|Old_One|1|0|CC03"), std::string::npos) << saved;
  EXPECT_NE(saved.find("A|Old_Too|1|0|CC03"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("AA01"), std::string::npos) << saved;

  // Done once: a later save writes what the store holds.
  ASSERT_TRUE(StoreAccount(kHostKey, "Example RP", "", "Old_One", "EE05", true));
  EXPECT_EQ(FindAccount(kHostKey, "", "Old_One")->sealedPassword, "EE05");
}

// Every change reports whether the vault took it; one that was not written still
// holds in memory for the rest of the run.
TEST_F(AccountStoreTest, ChangesTheVaultDidNotTakeReportFalseAndStayInMemory) {
  static const char kPlain[] = "hunter2";
  auto account = [](const char* nickname) { return FindAccount(kHostKey, "", nickname); };
  const struct {
    const char* name;
    std::function<bool()> change;
    std::function<bool()> inMemory;
  } changes[] = {
      {"StoreAccount", [] { return StoreAccount(kHostKey, "", "", "New", "CAFE", true); },
       [&] { return account("New") != nullptr && account("New")->sealedPassword == "CAFE"; }},
      {"SealAndStoreAccount",
       [] { return SealAndStoreAccount(kHostKey, "", "", "New", kPlain, sizeof kPlain - 1, true); },
       [&] {
         return account("New") != nullptr &&
                account("New")->sealedPassword == "5345414C68756E74657232";
       }},
      {"SetLoginEnabled", [] { return SetLoginEnabled(kHostKey, "Andrei_Pop", false); },
       [&] { return !account("Andrei_Pop")->loginEnabled; }},
      {"SetNeverAsk", [] { return SetNeverAsk(kHostKey, "", "", "Andrei_Pop", true); },
       [&] { return account("Andrei_Pop")->neverAsk; }},
      {"DeleteAccount", [] { return DeleteAccount(kHostKey, "Andrei_Pop"); },
       [] { return FindServer(kHostKey, "") == nullptr; }},
  };
  const VaultSaveStatus failures[] = {VaultSaveStatus::Blocked, VaultSaveStatus::CreateFailed,
                                      VaultSaveStatus::WriteFailed, VaultSaveStatus::ReplaceFailed};
  for (const auto& row : changes) {
    for (VaultSaveStatus failure : failures) {
      SCOPED_TRACE(std::string(row.name) + ", " + VaultSaveStatusName(failure));
      MutableAccountStore().clear();
      fakes::ResetStorageFake();
      StoreHostWithAlias();
      const std::string written = fakes::Storage().lastSavedBytes;
      fakes::Storage().saveResult = failure;
      EXPECT_FALSE(row.change());
      EXPECT_EQ(fakes::Storage().saveCalls, 2);
      EXPECT_TRUE(row.inMemory());
      EXPECT_EQ(fakes::Storage().lastSavedBytes, written);
    }
    // The same change, written.
    MutableAccountStore().clear();
    fakes::ResetStorageFake();
    StoreHostWithAlias();
    EXPECT_TRUE(row.change()) << row.name;
    EXPECT_TRUE(row.inMemory()) << row.name;
  }
}

}  // namespace
}  // namespace kestrovan
