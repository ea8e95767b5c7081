#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/hex.h"
#include "storage/vault.h"
#include "storage/vault_format.h"
#include "storage_test_support.h"

namespace kestrovan::bench {
namespace {

// Watches the data-protection calls: their arguments, and whether every output is
// wiped before it is freed.
struct DpapiSpy {
  int protectCalls = 0;
  int unprotectCalls = 0;
  int unprotectWithEntropy = 0;
  std::wstring description;
  // Starts at a value the tests never expect, so a run in which no call was recorded cannot pass
  // the flags check.
  DWORD flags = 0xFFFFFFFF;
  bool promptOrReserved = false;
  std::string entropy;
  // Address and size as the call returned them; the size is needed at free time, when only the
  // pointer is passed.
  std::vector<std::pair<void*, DWORD>> outputs;  // not yet freed
  int outputsFreedWiped = 0;
  int outputsFreedDirty = 0;
};
DpapiSpy g_spy;
DpapiFunctions g_real;

// Flags and entropy hold the latest call's values, while promptOrReserved stays true once one call
// has set it. A call with null entropy leaves the earlier entropy text in place.
void Record(const DATA_BLOB* entropy, DWORD flags, void* prompt, void* reserved) {
  g_spy.flags = flags;
  g_spy.promptOrReserved = g_spy.promptOrReserved || prompt != nullptr || reserved != nullptr;
  if (entropy != nullptr) {
    g_spy.entropy.assign(reinterpret_cast<const char*>(entropy->pbData), entropy->cbData);
  }
}

BOOL WINAPI SpyProtect(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                       CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out) {
  ++g_spy.protectCalls;
  g_spy.description = description != nullptr ? description : L"(none)";
  Record(entropy, flags, prompt, reserved);
  const BOOL ok = g_real.protect(in, description, entropy, reserved, prompt, flags, out);
  // Only a successful call has an output that must be freed, so a failed attempt adds nothing to
  // the wipe counts.
  if (ok) g_spy.outputs.emplace_back(out->pbData, out->cbData);
  return ok;
}

BOOL WINAPI SpyUnprotect(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID reserved,
                         CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out) {
  ++g_spy.unprotectCalls;
  if (entropy != nullptr) ++g_spy.unprotectWithEntropy;
  Record(entropy, flags, prompt, reserved);
  const BOOL ok = g_real.unprotect(in, description, entropy, reserved, prompt, flags, out);
  if (ok) g_spy.outputs.emplace_back(out->pbData, out->cbData);
  return ok;
}

// The bytes have to be read before the real free releases them. Memory that is not a recorded
// output is freed without being counted.
HLOCAL WINAPI SpyLocalFree(HLOCAL memory) {
  for (auto it = g_spy.outputs.begin(); it != g_spy.outputs.end(); ++it) {
    if (it->first != memory) continue;
    const uint8_t* bytes = static_cast<const uint8_t*>(memory);
    bool wiped = true;
    for (DWORD i = 0; i < it->second; ++i) wiped = wiped && bytes[i] == 0;
    ++(wiped ? g_spy.outputsFreedWiped : g_spy.outputsFreedDirty);
    // Erasing keeps a later allocation at the same address from matching this entry. It also
    // invalidates the iterator, hence the break right after.
    g_spy.outputs.erase(it);
    break;
  }
  return g_real.localFree(memory);
}

class StorageSealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_spy = DpapiSpy();
    // The real table is saved before the spies go in; in the other order the spies would forward
    // to themselves without end.
    g_real = Dpapi();
    Dpapi() = DpapiFunctions{&SpyProtect, &SpyUnprotect, &SpyLocalFree};
  }
  // The table is shared by the whole process, so the vault file tests would otherwise run through
  // the spies too.
  void TearDown() override { Dpapi() = g_real; }

  // Seals without entropy, as an older writer did.
  static std::string SealWithoutEntropy(const std::string& plain) {
    DATA_BLOB in{static_cast<DWORD>(plain.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{0, nullptr};
    // Goes straight to the real function, so neither this call nor its output shows up in the
    // spy's counts.
    if (!g_real.protect(&in, L"old", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
      return std::string();
    std::string sealed = HexEncode(out.pbData, out.cbData);
    g_real.localFree(out.pbData);
    return sealed;
  }
};

TEST_F(StorageSealTest, RealPasswordsSealAndUnsealWithOutputsWiped) {
  // Covers a one-byte text, the vault's separators and line breaks, bytes above 0x7F and the
  // longest password that unsealing accepts.
  const std::string passwords[] = {
      "hunter2", "x", "pass word with spaces", "p|pe\r\nbreak", std::string("\xE2\xEE\xFE\xE7", 4),
      std::string(kMaxPlainPasswordBytes, 'Q')};
  for (const std::string& plain : passwords) {
    SCOPED_TRACE(plain.size());
    // If sealing appended instead of replacing, the letters of "stale" would fail the hex digit
    // check below.
    std::string sealed = "stale";
    ASSERT_TRUE(SealPassword(plain.data(), plain.size(), sealed));
    // Hex takes two characters per byte, so this says the blob is longer than the password itself.
    EXPECT_GT(sealed.size(), plain.size() * 2);
    EXPECT_EQ(sealed.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    if (plain.size() >= 4) {  // a shorter text can turn up in any blob by chance
      EXPECT_EQ(sealed.find(HexEncode(reinterpret_cast<const uint8_t*>(plain.data()),
                                      plain.size())),
                std::string::npos);
    }
    PlainPassword opened;
    ASSERT_TRUE(UnsealPassword(sealed, opened));
    EXPECT_EQ(std::string(opened.bytes, opened.length), plain);
    // For the longest password this reads index kMaxPlainPasswordBytes, so the buffer must hold
    // one byte more than the limit.
    EXPECT_EQ(opened.bytes[opened.length], '\0');
  }
  EXPECT_EQ(g_spy.description, L"TESAVO Kestrovan");
  EXPECT_EQ(g_spy.flags, static_cast<DWORD>(CRYPTPROTECT_UI_FORBIDDEN));
  EXPECT_FALSE(g_spy.promptOrReserved);
  EXPECT_EQ(g_spy.entropy, "ZEBRINA.QX::PassStore::SEAL::w7");
  EXPECT_EQ(g_spy.unprotectCalls, 6);  // the first attempt, with entropy, opens them
  EXPECT_TRUE(g_spy.outputs.empty()) << "an output was never freed";
  EXPECT_EQ(g_spy.outputsFreedDirty, 0);
  // Six passwords give one sealed blob and one opened text each: 6 + 6 = 12 outputs.
  EXPECT_EQ(g_spy.outputsFreedWiped, 12);
}

TEST_F(StorageSealTest, LowerCaseSealedTextOpens) {
  std::string sealed;
  ASSERT_TRUE(SealPassword("abc", 3, sealed));
  for (char& c : sealed) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  PlainPassword opened;
  ASSERT_TRUE(UnsealPassword(sealed, opened));
  EXPECT_EQ(std::string(opened.bytes, opened.length), "abc");
}

TEST_F(StorageSealTest, BlobSealedWithoutEntropyOpensOnSecondAttempt) {
  const std::string sealed = SealWithoutEntropy("legacy-pass");
  ASSERT_FALSE(sealed.empty());
  PlainPassword opened;
  ASSERT_TRUE(UnsealPassword(sealed, opened));
  EXPECT_EQ(std::string(opened.bytes, opened.length), "legacy-pass");
  EXPECT_EQ(g_spy.unprotectCalls, 2);
  EXPECT_EQ(g_spy.unprotectWithEntropy, 1);
  // Sealed again under the entropy, for the next save to write.
  EXPECT_EQ(g_spy.protectCalls, 1);
  EXPECT_EQ(g_spy.entropy, "ZEBRINA.QX::PassStore::SEAL::w7");
  EXPECT_EQ(g_spy.outputsFreedDirty, 0);
  EXPECT_EQ(g_spy.outputsFreedWiped, 2);
}

TEST_F(StorageSealTest, BadSealedTextFailsWithoutCallingDpapi) {
  // In turn: empty, an odd number of digits, a bad second digit, a space in a text of even length
  // (20), and no valid digit at all.
  const char* bad[] = {"", "ABC", "0G", "01000000D08C9DDF01 5", "zz"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    PlainPassword opened;
    // Filled beforehand to show that a failed unseal also clears what the caller's object held.
    opened.Assign("left", 4);
    EXPECT_FALSE(UnsealPassword(text, opened));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(opened.bytes[0], '\0');
  }
  EXPECT_EQ(g_spy.unprotectCalls, 0);
}

TEST_F(StorageSealTest, DamagedBlobFailsAfterBothAttempts) {
  std::string sealed;
  ASSERT_TRUE(SealPassword("secret", 6, sealed));
  // The signature closes the blob.
  char& last = sealed.back();
  // The replacement is always a different but valid hex digit, so the text still decodes and it is
  // data protection that rejects it, as the two calls below confirm.
  last = last == 'A' ? 'B' : 'A';
  PlainPassword opened;
  EXPECT_FALSE(UnsealPassword(sealed, opened));
  EXPECT_EQ(g_spy.unprotectCalls, 2);
}

TEST_F(StorageSealTest, EmptyPlainIsNotSealed) {
  std::string sealed = "stale";
  EXPECT_FALSE(SealPassword("", 0, sealed));
  EXPECT_TRUE(sealed.empty());
  EXPECT_EQ(g_spy.protectCalls, 0);
}

TEST_F(StorageSealTest, OverlongPlainIsRefusedAtUnsealAndStillWiped) {
  const std::string plain(kMaxPlainPasswordBytes + 1, 'L');
  std::string sealed;
  // Sealing does not enforce the limit; one byte over it is refused only when the blob is opened.
  ASSERT_TRUE(SealPassword(plain.data(), plain.size(), sealed));
  PlainPassword opened;
  EXPECT_FALSE(UnsealPassword(sealed, opened));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(g_spy.outputsFreedDirty, 0);
  // The sealed blob and the opened text; the second is wiped although its length is refused.
  EXPECT_EQ(g_spy.outputsFreedWiped, 2);
}

class StorageVaultFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeScratchFolder(L"vault");
    StartRunIn(folder_);
  }
  void TearDown() override { MutableAccountStore().clear(); }
  std::wstring Vault() const { return StoragePaths().vaultPath; }
  std::string VaultBytes() const {
    std::string bytes;
    // A non-fatal check, since ASSERT_TRUE cannot be used in a function that returns a value; an
    // unreadable file yields an empty string.
    EXPECT_TRUE(ReadFileBytes(Vault(), bytes));
    return bytes;
  }
  std::wstring folder_;
};

TEST_F(StorageVaultFileTest, SealEntropyComesFromTheSettingsFileWhenItIsSet) {
  auto entropyNow = [] {
    const DATA_BLOB blob = SealEntropy();
    // Copies the bytes out, so a comparison does not depend on the blob's memory after a later
    // reload.
    return std::string(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
  };
  const std::wstring ini = StoragePaths().iniPath;
  // The order matters: the empty value follows a custom one, so the default must be restored and
  // not merely left over. A value with a space is rejected whole, not cut at the space.
  const struct {
    const wchar_t* value;  // null: key absent
    const char* entropy;
  } cases[] = {
      {nullptr, "ZEBRINA.QX::PassStore::SEAL::w7"},
      {L"my-own-entropy", "my-own-entropy"},
      {L"", "ZEBRINA.QX::PassStore::SEAL::w7"},
      {L"two words", "ZEBRINA.QX::PassStore::SEAL::w7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entropy);
    WritePrivateProfileStringW(L"Kestrovan", L"SealEntropy", c.value, ini.c_str());
    // Writing the settings file changes nothing by itself; the entropy in use is replaced by this
    // call.
    LoadSealEntropy();
    EXPECT_EQ(entropyNow(), c.entropy);
  }

  // A password sealed under the set entropy opens with it, and only with it.
  WritePrivateProfileStringW(L"Kestrovan", L"SealEntropy", L"my-own-entropy", ini.c_str());
  LoadSealEntropy();
  std::string sealed;
  ASSERT_TRUE(SealPassword("pw-1", 4, sealed));
  PlainPassword opened;
  EXPECT_TRUE(UnsealPassword(sealed, opened));
  WritePrivateProfileStringW(L"Kestrovan", L"SealEntropy", nullptr, ini.c_str());
  // With the key deleted the default is back, for the check below and for tests that run later in
  // this process.
  LoadSealEntropy();
  EXPECT_FALSE(UnsealPassword(sealed, opened));
}

// SealEntropy set after a password was saved: it still opens (under the built-in
// entropy), and the next save writes it sealed under the set one.
TEST_F(StorageVaultFileTest, APasswordSavedBeforeSealEntropyWasSetOpensAndIsSealedAgain) {
  const std::wstring ini = StoragePaths().iniPath;
  EXPECT_EQ(LoadVault(), VaultLoadStatus::Absent);
  ASSERT_TRUE(SealAndStoreAccount("play.example.ro:7777", "Example RP", "", "Nick", "hunter2", 7, true));
  ASSERT_TRUE(StoreAccount("play.example.ro:7777", "Example RP", "", "Other", "ABCD", true));
  const std::string before = FindAccount("play.example.ro:7777", "", "Nick")->sealedPassword;

  StartRunIn(folder_);
  WritePrivateProfileStringW(L"Kestrovan", L"SealEntropy", L"my-own-entropy", ini.c_str());
  LoadSealEntropy();
  ASSERT_EQ(LoadVault(), VaultLoadStatus::Loaded);
  PlainPassword opened;
  ASSERT_TRUE(UnsealPassword(before, opened));
  EXPECT_EQ(std::string(opened.bytes, opened.length), "hunter2");
  ASSERT_TRUE(SetLoginEnabled("play.example.ro:7777", "Other", false));  // any change saves
  EXPECT_EQ(VaultBytes().find(before), std::string::npos);

  StartRunIn(folder_);
  LoadSealEntropy();
  ASSERT_EQ(LoadVault(), VaultLoadStatus::Loaded);
  const std::string after = FindAccount("play.example.ro:7777", "", "Nick")->sealedPassword;
  EXPECT_NE(after, before);
  ASSERT_TRUE(UnsealPassword(after, opened));
  EXPECT_EQ(std::string(opened.bytes, opened.length), "hunter2");
  // Sealed under the set entropy: the built-in one no longer opens it.
  WritePrivateProfileStringW(L"Kestrovan", L"SealEntropy", nullptr, ini.c_str());
  LoadSealEntropy();
  EXPECT_FALSE(UnsealPassword(after, opened));
}

TEST_F(StorageVaultFileTest, SaveLoadSaveGivesTheSameBytes) {
  EXPECT_EQ(LoadVault(), VaultLoadStatus::Absent);
  // The label holds the vault's field separator and a name below holds a line break; either would
  // split a record if written raw.
  ASSERT_TRUE(SealAndStoreAccount("play.example.ro:7777", "Example|RP", "203.0.113.9:7777",
                                  "Andrei_Pop", "hunter2", 7, true));
  ASSERT_TRUE(SetNeverAsk("play.example.ro:7777", "", "", "Ion\r\nNew", true));
  ASSERT_TRUE(StoreAccount("other:1", "", "", "Solo", "ABCD", false));
  const std::string first = VaultBytes();
  EXPECT_EQ(first, SerializeVault(GetServers()));
  EXPECT_FALSE(FileExists(Vault() + L".tmp"));

  StartRunIn(folder_);
  EXPECT_EQ(LoadVault(), VaultLoadStatus::Loaded);
  // Two entries from three calls: the never-ask account joined the first server through its key,
  // although its label and address were empty.
  ASSERT_EQ(GetServers().size(), 2u);
  EXPECT_EQ(SaveVault(), VaultSaveStatus::Saved);
  EXPECT_EQ(VaultBytes(), first);
  // The password sealed before the restart opens after it.
  const AccountRecord* account = FindAccount("203.0.113.9:7777", "", "andrei_pop");
  // Found by the server's address instead of its key, and by a name in another letter case.
  ASSERT_NE(account, nullptr);
  PlainPassword opened;
  ASSERT_TRUE(UnsealPassword(account->sealedPassword, opened));
  EXPECT_EQ(std::string(opened.bytes, opened.length), "hunter2");
}

TEST_F(StorageVaultFileTest, LoadReplacesStoreAndReadsHandEditedFile) {
  // The account ahead of the first server line has no owner and is dropped. The empty label falls
  // back to the key, and "true" and "01" both read as off because neither is exactly "1". Bare
  // line feeds are accepted.
  ASSERT_TRUE(WriteFileBytes(Vault(), "A|Early|1|0|AA\nS|k:1||a,b\nA|Nick|true|01|CC\n"));
  // Must be gone after the load, which replaces the store and does not merge into it.
  MutableAccountStore().push_back(ServerEntry{"stale:1", "", {}, {}});
  EXPECT_EQ(LoadVault(), VaultLoadStatus::Loaded);
  ASSERT_EQ(GetServers().size(), 1u);
  const ServerEntry& entry = GetServers()[0];
  EXPECT_EQ(entry.label, "k:1");
  ASSERT_EQ(entry.accounts.size(), 1u);
  EXPECT_FALSE(entry.accounts[0].loginEnabled);
  EXPECT_FALSE(entry.accounts[0].neverAsk);
}

TEST_F(StorageVaultFileTest, DeletingLastAccountDropsServerFromFile) {
  ASSERT_TRUE(StoreAccount("k:1", "", "n:1", "Nick", "AA", true));
  ASSERT_TRUE(StoreAccount("k:2", "", "", "Other", "BB", true));
  // The name is matched without regard to case, and "Nick" was the server's only account.
  ASSERT_TRUE(DeleteAccount("k:1", "NICK"));
  const std::string bytes = VaultBytes();
  EXPECT_EQ(bytes.find("k:1"), std::string::npos);
  // Fields of the server line are key, label (here the key again) and addresses (none); the
  // account line has name, login enabled, never ask and sealed text.
  EXPECT_NE(bytes.find("S|k:2|k:2|\r\nA|Other|1|0|BB\r\n"), std::string::npos);
}

TEST_F(StorageVaultFileTest, StaleTemporaryFileDoesNotStopSave) {
  // A save goes through this name, so a leftover from an interrupted one must be overwritten and
  // be gone afterwards.
  ASSERT_TRUE(WriteFileBytes(Vault() + L".tmp", "half a vault"));
  ASSERT_TRUE(StoreAccount("k:1", "", "", "Nick", "AA", true));
  EXPECT_EQ(VaultBytes(), SerializeVault(GetServers()));
  EXPECT_FALSE(FileExists(Vault() + L".tmp"));
}

TEST_F(StorageVaultFileTest, MissingFolderLeavesChangeInMemory) {
  StartRunIn(folder_ + L"does_not_exist\\");
  // A missing folder reads the same as a missing vault.
  EXPECT_EQ(LoadVault(), VaultLoadStatus::Absent);
  // False reports the failed save; the account itself has been added and stays findable for the
  // rest of the run.
  EXPECT_FALSE(StoreAccount("k:1", "", "", "Nick", "AA", true));
  EXPECT_EQ(SaveVault(), VaultSaveStatus::CreateFailed);
  EXPECT_NE(FindAccount("k:1", "", "Nick"), nullptr);
}

}  // namespace
}  // namespace kestrovan::bench
