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
// Most bytes a plan can steal: up to four bytes of short instructions and one more
// of at most 15 bytes.
constexpr size_t kMaxStolenSize = kHookJumpSize - 1 + 15;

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
//
// Refused as UnsafeInstruction: loop/jecxz (no rel32 form); a relative branch whose
// target lies inside the stolen bytes [sourceAddress, sourceAddress + stolenSize)
// (the hook jump will sit there), while a target exactly at the end of them is fine;
// a call to its own next instruction (it would push a trampoline address as "here").
// When a ret or jmp ends the routine before kHookJumpSize bytes, the bytes up to
// kHookJumpSize must be padding (0xCC or 0x90): they are then stolen too, nothing is
// appended, and codeSize covers only the copied instructions. Otherwise the plan
// ends with E9 back to sourceAddress + stolenSize. Addresses wrap modulo 2^32.
TrampolineStatus PlanTrampoline(const uint8_t* source, size_t available, uint32_t sourceAddress,
                                uint32_t trampolineAddress, TrampolinePlan* plan);

}  // namespace kestrovan
