// Relocation of a routine's first instructions into a trampoline. Portable: works on
// byte buffers and 32-bit addresses, so the Windows hook kit and the native tests
// share it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrovan {

enum class TrampolineStatus : uint8_t {
  Ok,                 // plan is usable
  Undecodable,        // an instruction the decoder does not know
  UnsafeInstruction,  // e.g. loop/jecxz, or a branch back into the moved bytes
  RoutineTooShort,    // flow ends before enough bytes and what follows is not padding
  TrampolineTooLarge, // the relocated copy does not fit the plan's buffer
};

const char* ToString(TrampolineStatus status);

constexpr size_t kHookJumpSize = 5;      // E9 xxxxxxxx: JMP +5+xxxxxxxx
constexpr size_t kTrampolineCapacity = 64;

struct TrampolinePlan {
  uint8_t code[kTrampolineCapacity] = {};  // relocated instructions, then a jump back
  size_t codeSize = 0;
  size_t stolenSize = 0;  // bytes of the target covered by the moved instructions
};

// Plans a trampoline for the routine whose bytes start at `source` (readable for
// `available` bytes) and which lives at `sourceAddress` in the target process; the
// trampoline will be placed at `trampolineAddress`. Whole instructions covering at
// least kHookJumpSize bytes are copied; rel32 jumps and calls are re-aimed, rel8
// jumps are widened to rel32. On failure *plan is left unchanged.
TrampolineStatus PlanTrampoline(const uint8_t* source, size_t available, uint32_t sourceAddress,
                                uint32_t trampolineAddress, TrampolinePlan* plan);

}  // namespace kestrovan
