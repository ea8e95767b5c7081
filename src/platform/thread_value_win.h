// A per-thread integer held in a Windows TLS slot, 0 in every thread until that
// thread sets it. thread_local would bring the runtime's emulated thread storage
// and its threads library into the module. Reading and writing leave the
// thread's last-error value as it was: hooks read these inside the game's calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace kestrovan {

class ThreadValue {
 public:
  constexpr ThreadValue() = default;
  ThreadValue(const ThreadValue&) = delete;
  ThreadValue& operator=(const ThreadValue&) = delete;
  // The module is unloading: its slot goes back to the process.
  ~ThreadValue() {
    const DWORD slot = __atomic_exchange_n(&slot_, TLS_OUT_OF_INDEXES, __ATOMIC_ACQ_REL);
    if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
  }

  int Get() {
    const DWORD lastError = GetLastError();
    const int value = static_cast<int>(reinterpret_cast<intptr_t>(TlsGetValue(Slot())));
    SetLastError(lastError);
    return value;
  }
  void Set(int value) {
    const DWORD lastError = GetLastError();
    TlsSetValue(Slot(), reinterpret_cast<void*>(static_cast<intptr_t>(value)));
    SetLastError(lastError);
  }

 private:
  // Taken at first use by whichever thread comes first. No slot left ends the
  // process, as the runtime's thread storage does.
  DWORD Slot() {
    const DWORD slot = __atomic_load_n(&slot_, __ATOMIC_ACQUIRE);
    if (slot != TLS_OUT_OF_INDEXES) return slot;
    const DWORD fresh = TlsAlloc();
    if (fresh == TLS_OUT_OF_INDEXES) std::abort();
    DWORD expected = TLS_OUT_OF_INDEXES;
    if (__atomic_compare_exchange_n(&slot_, &expected, fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
      return fresh;
    }
    TlsFree(fresh);
    return expected;
  }

  DWORD slot_ = TLS_OUT_OF_INDEXES;
};

}  // namespace kestrovan
