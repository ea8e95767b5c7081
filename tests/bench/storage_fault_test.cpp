// Faults a save must survive with nothing lost: a read-only module folder, a full
// disk, the process killed in the middle of saves, a vault locked by another
// process at start-up. Afterwards the vault is the old one or the new one, whole.
//
// The mounts come from tests/bench/prepare_storage_mounts.sh (KV_RO_DIR,
// KV_FULL_DIR); without them those tests are skipped. The kill and lock tests
// re-launch this executable as a child (KV_STORAGE_CHILD in its environment).
#include <gtest/gtest.h>

#include <random>

#include "storage/settings.h"
#include "storage/vault.h"
#include "storage/vault_format.h"
#include "storage_test_support.h"

namespace kestrovan::bench {
namespace {

constexpr int kKillAccounts = 200;
constexpr int kKillRounds = 40;

std::wstring EnvW(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  return (n == 0 || n >= MAX_PATH) ? std::wstring() : std::wstring(value);
}

// The generation carried by a sealed text of GenerationStore, 0 when there is none.
unsigned GenerationOfSealed(const std::string& sealed) {
  if (sealed.size() != 44) return 0;
  return static_cast<unsigned>(strtoul(sealed.substr(32, 8).c_str(), nullptr, 16));
}

//-----------------------------------------------------------------------------
// Child process modes
//-----------------------------------------------------------------------------

// Saves ever newer generations of the store, counting on from the one it loaded,
// until it is killed; signals once the first save is done.
[[noreturn]] void RunSaveLoopChild(const std::wstring& folder, const std::wstring& readyEvent) {
  StartRunIn(folder);
  LoadVault();
  const AccountStore& loaded = GetServers();
  const unsigned base = (loaded.empty() || loaded[0].accounts.empty())
                            ? 0
                            : GenerationOfSealed(loaded[0].accounts[0].sealedPassword);
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyEvent.c_str());
  for (unsigned generation = base + 1;; ++generation) {
    MutableAccountStore() = GenerationStore(kKillAccounts, generation);
    const bool saved = SaveVault() == VaultSaveStatus::Saved;
    if (saved && generation == base + 1 && ready != nullptr) SetEvent(ready);
  }
}

// Holds the vault open with no sharing until it is killed.
[[noreturn]] void RunLockChild(const std::wstring& vault, const std::wstring& readyEvent) {
  HANDLE file = CreateFileW(vault.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyEvent.c_str());
  if (file != INVALID_HANDLE_VALUE && ready != nullptr) SetEvent(ready);
  for (;;) Sleep(1000);
}

// Runs before the test main: a child never reaches GoogleTest.
const bool g_childDispatched = [] {
  const std::wstring mode = EnvW(L"KV_STORAGE_CHILD");
  if (mode.empty()) return false;
  const std::wstring path = EnvW(L"KV_STORAGE_CHILD_PATH");
  const std::wstring event = EnvW(L"KV_STORAGE_CHILD_EVENT");
  if (mode == L"save-loop") RunSaveLoopChild(path, event);
  if (mode == L"lock") RunLockChild(path, event);
  ExitProcess(3);
}();

struct Child {
  HANDLE process = nullptr;
  HANDLE ready = nullptr;
  ~Child() {
    if (process != nullptr) {
      TerminateProcess(process, 9);
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
    }
    if (ready != nullptr) CloseHandle(ready);
  }
  void Kill() {
    TerminateProcess(process, 9);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
    process = nullptr;
  }
};

// Starts this executable in a child mode; waits until the child says it is ready.
bool StartChild(const wchar_t* mode, const std::wstring& path, Child& child) {
  static unsigned counter = 0;
  const std::wstring eventName = L"kv_storage_child_" + std::to_wstring(GetCurrentProcessId()) +
                                 L"_" + std::to_wstring(++counter);
  child.ready = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(exe) + L"\"";
  SetEnvironmentVariableW(L"KV_STORAGE_CHILD", mode);
  SetEnvironmentVariableW(L"KV_STORAGE_CHILD_PATH", path.c_str());
  SetEnvironmentVariableW(L"KV_STORAGE_CHILD_EVENT", eventName.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(exe, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &info);
  SetEnvironmentVariableW(L"KV_STORAGE_CHILD", nullptr);
  SetEnvironmentVariableW(L"KV_STORAGE_CHILD_PATH", nullptr);
  SetEnvironmentVariableW(L"KV_STORAGE_CHILD_EVENT", nullptr);
  if (!started) return false;
  CloseHandle(info.hThread);
  child.process = info.hProcess;
  HANDLE waits[] = {child.ready, child.process};
  return WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
}

// The generation a vault file was saved from, or 0 when the bytes are not exactly
// one whole save of GenerationStore.
unsigned GenerationOf(const std::string& bytes) {
  AccountStore parsed;
  ParseVault(bytes, parsed);
  if (parsed.empty() || parsed[0].accounts.empty()) return 0;
  const std::string& sealed = parsed[0].accounts[0].sealedPassword;
  const unsigned generation = GenerationOfSealed(sealed);
  return SerializeVault(GenerationStore(kKillAccounts, generation)) == bytes ? generation : 0;
}

//-----------------------------------------------------------------------------
// Read-only module folder
//-----------------------------------------------------------------------------

TEST(StorageFaultTest, ReadOnlyFolderKeepsVaultAndChangesStayInMemory) {
  const std::wstring folder = FolderFromEnvironment(L"KV_RO_DIR");
  if (folder.empty()) GTEST_SKIP() << "KV_RO_DIR not set: run tests/bench/prepare_storage_mounts.sh";
  StartRunIn(folder);
  std::string before;
  ASSERT_TRUE(ReadFileBytes(StoragePaths().vaultPath, before)) << "the mount holds no vault";

  GetSettings() = Settings();
  LoadStorage();  // no ini there: creating it fails quietly
  EXPECT_FALSE(FileExists(StoragePaths().iniPath));
  EXPECT_EQ(GetSettings().SubmitDelayMs, 300);
  ASSERT_FALSE(GetServers().empty());
  const size_t servers = GetServers().size();

  // Not written: reported as failed, kept in memory for the run.
  EXPECT_FALSE(StoreAccount("new.example.ro:7777", "", "", "Newcomer", "ABCD", true));
  EXPECT_EQ(SaveVault(), VaultSaveStatus::CreateFailed);
  EXPECT_EQ(GetServers().size(), servers + 1);
  std::string after;
  ASSERT_TRUE(ReadFileBytes(StoragePaths().vaultPath, after));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(FileExists(StoragePaths().vaultPath + L".tmp"));
  MutableAccountStore().clear();
}

//-----------------------------------------------------------------------------
// Full disk
//-----------------------------------------------------------------------------

TEST(StorageFaultTest, FullDiskLeavesOldVaultWholeAndRemovesTemporary) {
  const std::wstring folder = FolderFromEnvironment(L"KV_FULL_DIR");
  if (folder.empty()) GTEST_SKIP() << "KV_FULL_DIR not set: run tests/bench/prepare_storage_mounts.sh";
  StartRunIn(folder);
  DeleteFileW((folder + L"filler").c_str());
  DeleteFileW(StoragePaths().vaultPath.c_str());
  MutableAccountStore() = GenerationStore(10, 1);
  ASSERT_EQ(SaveVault(), VaultSaveStatus::Saved);
  std::string before;
  ASSERT_TRUE(ReadFileBytes(StoragePaths().vaultPath, before));

  // Fill what is left of the disk.
  HANDLE filler = CreateFileW((folder + L"filler").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(filler, INVALID_HANDLE_VALUE);
  std::string block(4096, 'F');
  DWORD wrote = 0;
  size_t filled = 0;
  while (WriteFile(filler, block.data(), 4096, &wrote, nullptr) && wrote == 4096) filled += wrote;
  while (WriteFile(filler, block.data(), 1, &wrote, nullptr) && wrote == 1) ++filled;
  CloseHandle(filler);
  ASSERT_GT(filled, 0u);
  ASSERT_LT(filled, 1u << 20) << "KV_FULL_DIR is not a small disk";

  // A bigger store no longer fits.
  MutableAccountStore() = GenerationStore(200, 2);
  const VaultSaveStatus status = SaveVault();
  EXPECT_TRUE(status == VaultSaveStatus::WriteFailed || status == VaultSaveStatus::CreateFailed)
      << VaultSaveStatusName(status);
  std::string after;
  ASSERT_TRUE(ReadFileBytes(StoragePaths().vaultPath, after));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(FileExists(StoragePaths().vaultPath + L".tmp"));

  // Room again: the next save goes through.
  ASSERT_TRUE(DeleteFileW((folder + L"filler").c_str()));
  EXPECT_EQ(SaveVault(), VaultSaveStatus::Saved);
  ASSERT_TRUE(ReadFileBytes(StoragePaths().vaultPath, after));
  EXPECT_EQ(after, SerializeVault(GenerationStore(200, 2)));
  DeleteFileW(StoragePaths().vaultPath.c_str());
  MutableAccountStore().clear();
}

//-----------------------------------------------------------------------------
// Killed while saving
//-----------------------------------------------------------------------------

TEST(StorageFaultTest, KilledWhileSavingLeavesOldOrNewVaultWhole) {
  const std::wstring folder = MakeScratchFolder(L"kill");
  StartRunIn(folder);
  MutableAccountStore() = GenerationStore(kKillAccounts, 0);
  ASSERT_EQ(SaveVault(), VaultSaveStatus::Saved);

  const unsigned seed = GetTickCount();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMs(0, 40);
  unsigned lastGeneration = 0;
  unsigned saves = 0;
  int leftTemporary = 0;
  for (int round = 0; round < kKillRounds; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    Child child;
    ASSERT_TRUE(StartChild(L"save-loop", folder, child));
    Sleep(delayMs(random));
    child.Kill();
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(StoragePaths().vaultPath, bytes));
    const unsigned generation = GenerationOf(bytes);
    ASSERT_NE(generation, 0u) << "vault is not one whole save (" << bytes.size() << " bytes)";
    // The child saved at least once before the kill, and never went back.
    EXPECT_GT(generation, lastGeneration);
    saves += generation - lastGeneration;
    lastGeneration = generation;
    if (FileExists(StoragePaths().vaultPath + L".tmp")) ++leftTemporary;
  }
  printf("[ storage ] %d kills during %u saves (seed %u): vault always whole; "
         "a temporary file was left behind %d times\n",
         kKillRounds, saves, seed, leftTemporary);
  // The next run reads the vault and its first save clears the leftover.
  StartRunIn(folder);
  EXPECT_EQ(LoadVault(), VaultLoadStatus::Loaded);
  EXPECT_EQ(SaveVault(), VaultSaveStatus::Saved);
  EXPECT_FALSE(FileExists(StoragePaths().vaultPath + L".tmp"));
  MutableAccountStore().clear();
}

//-----------------------------------------------------------------------------
// Locked at start-up
//-----------------------------------------------------------------------------

TEST(StorageFaultTest, VaultLockedAtStartupIsNeverReplacedInThatRun) {
  const std::wstring folder = MakeScratchFolder(L"locked");
  StartRunIn(folder);
  MutableAccountStore() = GenerationStore(12, 7);
  ASSERT_EQ(SaveVault(), VaultSaveStatus::Saved);
  std::string before;
  ASSERT_TRUE(ReadFileBytes(StoragePaths().vaultPath, before));

  {
    Child locker;
    ASSERT_TRUE(StartChild(L"lock", StoragePaths().vaultPath, locker));
    StartRunIn(folder);
    EXPECT_EQ(LoadVault(), VaultLoadStatus::Unreadable);
    EXPECT_TRUE(GetServers().empty());
    // The player saves a password while the vault could not be read.
    EXPECT_FALSE(StoreAccount("new.example.ro:7777", "", "", "Newcomer", "ABCD", true));
    EXPECT_EQ(SaveVault(), VaultSaveStatus::Blocked);
    EXPECT_NE(FindAccount("new.example.ro:7777", "", "Newcomer"), nullptr);
    locker.Kill();
  }
  // Unlocked now, but this run never read it: still left alone.
  EXPECT_FALSE(SetNeverAsk("new.example.ro:7777", "", "", "Other", true));
  EXPECT_EQ(SaveVault(), VaultSaveStatus::Blocked);
  std::string after;
  ASSERT_TRUE(ReadFileBytes(StoragePaths().vaultPath, after));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(FileExists(StoragePaths().vaultPath + L".tmp"));

  // The next run finds every account of the vault.
  StartRunIn(folder);
  EXPECT_EQ(LoadVault(), VaultLoadStatus::Loaded);
  EXPECT_EQ(SerializeVault(GetServers()), before);
  MutableAccountStore().clear();
}

}  // namespace
}  // namespace kestrovan::bench
