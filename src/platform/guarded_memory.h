// Guarded access to memory the module does not own (the game, the SA-MP client,
// sibling modules). An access fault inside a guarded operation makes that one
// operation report failure; the process runs on. The Windows implementation is
// guarded_memory_win.cpp; native tests supply their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrovan {

// Pointers read from foreign memory are trusted only inside this range.
constexpr uint32_t kMinForeignPointer = 0x00010000u;
constexpr uint32_t kMaxForeignPointer = 0xFFFDFFFFu;

constexpr bool IsAcceptedPointer(uint32_t value) {
  return value >= kMinForeignPointer && value <= kMaxForeignPointer;
}

// Copies `size` bytes; false if any byte faulted (out may then be partly written).
bool GuardedRead(uint32_t address, void* out, size_t size);
// Writes `size` bytes; false if any byte faulted.
bool GuardedWrite(uint32_t address, const void* in, size_t size);
// Runs fn(context); false if it raised an access fault (or another hardware
// exception) before returning. Guards nest.
bool GuardedInvoke(void (*fn)(void* context), void* context);

// Reads a 32-bit pointer and accepts it only inside the trusted range.
bool ReadForeignPointer(uint32_t address, uint32_t* out);

template <class T>
bool GuardedReadValue(uint32_t address, T* out) {
  T value;
  if (!GuardedRead(address, &value, sizeof(T))) return false;
  *out = value;
  return true;
}

}  // namespace kestrovan
