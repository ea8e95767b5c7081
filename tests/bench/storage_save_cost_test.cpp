// Prints what a vault save costs against writing and flushing the same bytes, and
// what a load costs, for stores of 10, 100 and 1000 accounts. Figures only.
#include <gtest/gtest.h>

#include <cstdio>

#include "storage/vault.h"
#include "storage/vault_format.h"
#include "storage_test_support.h"

namespace kestrovan::bench {
namespace {

// The counter frequency is fixed while the system runs, so it is queried once. At 10,000,000 ticks
// per second, 25,000 ticks give 1000 * 25000 / 10000000 = 2.5 ms.
double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The baseline for a save: CREATE_ALWAYS empties the file on each call, and the flush makes the
// time include reaching the disk, not just the cache.
bool WriteAndFlush(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
  ok = ok && FlushFileBuffers(file);
  // CloseHandle stands first so that the handle is closed even when the write or the flush failed.
  return CloseHandle(file) && ok;
}

TEST(StorageSaveCost, PrintsSaveAndLoadTimes) {
  constexpr int kRepeats = 50;
  const std::wstring folder = MakeScratchFolder(L"cost");
  printf("[ storage ] accounts  bytes   save ms  write+flush ms  ratio  load ms\n");
  for (int accounts : {10, 100, 1000}) {
    StartRunIn(folder);
    MutableAccountStore() = GenerationStore(accounts, 1);
    // Serialized outside the timed loops, so the baseline measures file work alone.
    const std::string bytes = SerializeVault(GetServers());
    const std::wstring plain = folder + L"plain.bin";

    double start = NowMs();
    for (int i = 0; i < kRepeats; ++i) ASSERT_EQ(SaveVault(), VaultSaveStatus::Saved);
    const double saveMs = (NowMs() - start) / kRepeats;

    start = NowMs();
    for (int i = 0; i < kRepeats; ++i) ASSERT_TRUE(WriteAndFlush(plain, bytes));
    const double writeMs = (NowMs() - start) / kRepeats;

    start = NowMs();
    // Reads the vault left by the save loop above, so the order of the loops matters. The state is
    // reset before each load, and that reset is part of the measured time.
    for (int i = 0; i < kRepeats; ++i) {
      ResetVaultStateForTesting();
      ASSERT_EQ(LoadVault(), VaultLoadStatus::Loaded);
    }
    const double loadMs = (NowMs() - start) / kRepeats;

    // The ratio is save time over baseline: 6 ms against 4 ms prints 1.50.
    printf("[ storage ] %8d %6u %9.3f %15.3f %6.2f %8.3f\n", accounts,
           static_cast<unsigned>(bytes.size()), saveMs, writeMs, saveMs / writeMs, loadMs);
  }
  MutableAccountStore().clear();
}

}  // namespace
}  // namespace kestrovan::bench
