// The loaded-module look-up under Wine: the same answers as GetModuleHandleA, and
// what one presence test costs for a loaded and for an absent module.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/loaded_modules.h"
#include "samp_standin.h"

namespace kestrovan::bench {
namespace {

uintptr_t SystemLookUp(const char* name) { return reinterpret_cast<uintptr_t>(GetModuleHandleA(name)); }

TEST(LoadedModules, AnswersAsGetModuleHandleDoes) {
  const char* names[] = {"kernel32.dll", "KERNEL32.DLL", "kernel32", "Kernel32.", "ntdll",
                         "user32.dll",   "samp.asi",     "Vorlets.asi", "Centrivo", "Centrivo.",
                         "kernel32.asi", "kernel3",      "d3d9.dll"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LoadedModuleHandle(name), SystemLookUp(name));
    EXPECT_EQ(IsModuleLoaded(name), SystemLookUp(name) != 0);
  }
  // The running exe is a module of the list too, found by its file name.
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string full(path);
  const std::string file = full.substr(full.find_last_of('\\') + 1);
  EXPECT_EQ(LoadedModuleHandle(file.c_str()), SystemLookUp(nullptr));
  EXPECT_EQ(LoadedModuleHandle(full.c_str()), SystemLookUp(nullptr));
  EXPECT_FALSE(IsModuleLoaded(""));
  EXPECT_FALSE(IsModuleLoaded(nullptr));
}

// Answers are remembered between look-ups: each load and unload must still show at
// the next one, the answer asked just before it notwithstanding.
TEST(LoadedModules, SeesAModuleFromItsLoadToItsUnload) {
  const std::wstring path = BenchFolder() + L"samp\\asi\\samp.asi";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_FALSE(IsModuleLoaded("samp.asi"));
    ASSERT_FALSE(IsModuleLoaded("samp.asi"));
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LoadedModuleHandle("samp.asi"), reinterpret_cast<uintptr_t>(module));
    EXPECT_EQ(LoadedModuleHandle("samp.asi"), reinterpret_cast<uintptr_t>(module));
    EXPECT_EQ(LoadedModuleHandle("SAMP.ASI"), reinterpret_cast<uintptr_t>(module));
    EXPECT_FALSE(IsModuleLoaded("samp"));  // that would be samp.dll
    // Another module loaded and unloaded meanwhile changes the list too.
    HMODULE other = LoadLibraryW((BenchFolder() + L"standin\\Vorlets.asi").c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(LoadedModuleHandle("Vorlets.asi"), reinterpret_cast<uintptr_t>(other));
    FreeLibrary(other);
    EXPECT_FALSE(IsModuleLoaded("Vorlets.asi"));
    EXPECT_EQ(LoadedModuleHandle("samp.asi"), reinterpret_cast<uintptr_t>(module));
    FreeLibrary(module);
    EXPECT_FALSE(IsModuleLoaded("samp.asi"));
    EXPECT_FALSE(IsModuleLoaded("SAMP.ASI"));
  }
}

std::vector<uintptr_t> Snapshot() {
  std::vector<uintptr_t> modules;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  if (snapshot == INVALID_HANDLE_VALUE) return modules;
  MODULEENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
    modules.push_back(reinterpret_cast<uintptr_t>(entry.hModule));
  }
  CloseHandle(snapshot);
  return modules;
}

std::vector<uintptr_t> Listed(int capacity = 1024) {
  std::vector<uintptr_t> modules(static_cast<size_t>(std::max(capacity, 0)));
  const int n = ListLoadedModules(modules.data(), capacity);
  modules.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return modules;
}

// The list the suite walks instead of a snapshot: the same modules in the same
// order, a module loaded late at its end and gone once it is unloaded.
TEST(LoadedModules, ListsTheModulesOfASnapshotInItsOrder) {
  const std::vector<uintptr_t> before = Snapshot();
  ASSERT_GT(before.size(), 3u);
  EXPECT_EQ(Listed(), before);
  HMODULE module = LoadLibraryW((BenchFolder() + L"samp\\asi\\samp.asi").c_str());
  ASSERT_NE(module, nullptr);
  const std::vector<uintptr_t> loaded = Listed();
  EXPECT_EQ(loaded, Snapshot());
  ASSERT_FALSE(loaded.empty());
  EXPECT_EQ(loaded.back(), reinterpret_cast<uintptr_t>(module));
  FreeLibrary(module);
  EXPECT_EQ(Listed(), before);
  // A short buffer takes the first ones.
  EXPECT_EQ(Listed(2), std::vector<uintptr_t>(before.begin(), before.begin() + 2));
  EXPECT_TRUE(Listed(0).empty());
}

// Median and maximum of one look-up, in microseconds.
struct LookUpCost {
  double median = 0, max = 0;
};

template <class LookUp>
LookUpCost Measure(LookUp lookUp, int count) {
  LARGE_INTEGER frequency, t0, t1;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> us;
  us.reserve(count);
  for (int i = 0; i < count; ++i) {
    QueryPerformanceCounter(&t0);
    lookUp();
    QueryPerformanceCounter(&t1);
    us.push_back(static_cast<double>(t1.QuadPart - t0.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart));
  }
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us.back()};
}

TEST(LoadedModules, CostOfAPresenceTest) {
  volatile uintptr_t sink = 0;
  const struct {
    const char* what;
    const char* name;
  } rows[] = {{"loaded (kernel32.dll)", "kernel32.dll"}, {"absent (Centrivo.asi)", "Centrivo.asi"}};
  for (const auto& row : rows) {
    const LookUpCost walk = Measure([&] { sink = sink + LoadedModuleHandle(row.name); }, 2000);
    const LookUpCost system = Measure([&] { sink = sink + SystemLookUp(row.name); }, 50);
    std::printf("presence test of a module %-22s: IsModuleLoaded (asked again, no module loaded since) median "
                "%.2f us (max %.1f), "
                "GetModuleHandleA median %.2f us (max %.1f)\n",
                row.what, walk.median, walk.max, system.median, system.max);
  }
  uintptr_t modules[1024];
  const LookUpCost list = Measure([&] { sink = sink + static_cast<uintptr_t>(ListLoadedModules(modules, 1024)); }, 2000);
  const LookUpCost snapshot = Measure([&] { sink = sink + Snapshot().size(); }, 50);
  std::printf("all loaded modules in load order (%zu): loader list median %.2f us (max %.1f), "
              "tool-help snapshot median %.1f us (max %.1f)\n",
              Snapshot().size(), list.median, list.max, snapshot.median, snapshot.max);
}

}  // namespace
}  // namespace kestrovan::bench
