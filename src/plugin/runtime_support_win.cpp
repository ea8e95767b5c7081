// The few C++ runtime services the module uses, in place of the static runtime's
// own (linked into the module only). The runtime's versions raise exceptions and
// wait on its threads library, which would bring both libraries' unwinder,
// exception classes and strings into the module: a fifth of its code. The module
// raises no exceptions, so every failure below ends the process, as the runtime's
// unhandled exception does.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <new>

// ---- Errors the library reports by throwing -------------------------------------
// Each ends the process. All of them are defined so the library's own file of
// them is never linked beside these.
namespace std {
void __throw_bad_exception() { std::abort(); }
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }
void __throw_ios_failure(const char*) { std::abort(); }
void __throw_ios_failure(const char*, int) { std::abort(); }
void __throw_system_error(int) { std::abort(); }
void __throw_future_error(int) { std::abort(); }
void __throw_bad_function_call() { std::abort(); }
}  // namespace std

// ---- Allocation ------------------------------------------------------------------
// The module sets no new-handler, so running out of memory ends the process;
// the nothrow forms give null instead, as the library's do.
void* operator new(std::size_t size) {
  void* block = std::malloc(size != 0 ? size : 1);
  if (block == nullptr) std::abort();
  return block;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size != 0 ? size : 1);
}

// ---- Function-local statics --------------------------------------------------------
// The guard's first byte says the object is built (the compiler's inline check
// reads it); bytes 4-7 hold the id of the thread building it. Another thread
// waits until it is done; the building thread entering again ends the process.
namespace {
struct StaticGuard {
  volatile uint8_t built;
  uint8_t unused[3];
  volatile LONG builder;
};
static_assert(sizeof(StaticGuard) == 8);
}  // namespace

extern "C" int __cxa_guard_acquire(uint64_t* guard) {
  auto* state = reinterpret_cast<StaticGuard*>(guard);
  const LONG self = static_cast<LONG>(GetCurrentThreadId());
  for (;;) {
    if (__atomic_load_n(&state->built, __ATOMIC_ACQUIRE) != 0) return 0;
    const LONG builder = InterlockedCompareExchange(&state->builder, self, 0);
    if (builder == 0) {
      // Another thread may have finished between the check and the claim.
      if (__atomic_load_n(&state->built, __ATOMIC_ACQUIRE) != 0) {
        InterlockedExchange(&state->builder, 0);
        return 0;
      }
      return 1;
    }
    if (builder == self) std::abort();
    Sleep(1);
  }
}

extern "C" void __cxa_guard_release(uint64_t* guard) {
  auto* state = reinterpret_cast<StaticGuard*>(guard);
  __atomic_store_n(&state->built, 1, __ATOMIC_RELEASE);
  InterlockedExchange(&state->builder, 0);
}

extern "C" void __cxa_guard_abort(uint64_t* guard) {
  InterlockedExchange(&reinterpret_cast<StaticGuard*>(guard)->builder, 0);
}
