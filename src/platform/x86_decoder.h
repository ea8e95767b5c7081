// Instruction-length decoder for 32-bit x86 code, as the inline-hook kit needs it:
// how long each instruction is and whether it carries a relative branch that must
// be rewritten when the instruction moves. Portable; no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrovan {

enum class X86Branch : uint8_t {
  None,      // no relative operand
  JmpRel8,   // EB ib
  JmpRel32,  // E9 id
  CallRel32, // E8 id
  JccRel8,   // 70..7F ib
  JccRel32,  // 0F 80..8F id
  LoopRel8,  // E0..E3 ib (loopne, loope, loop, jecxz): cannot be widened
};

struct X86Instruction {
  uint8_t length = 0;       // total bytes, prefixes included
  X86Branch branch = X86Branch::None;
  uint8_t relOffset = 0;    // where the relative displacement starts inside the instruction
  uint8_t relSize = 0;      // 1 or 4 when branch != None
  uint8_t opcode = 0;       // primary opcode byte (after prefixes; second byte for 0F xx)
  bool twoByteOpcode = false;
  bool endsFlow = false;    // ret, jmp (any form): execution never falls through
  bool ripUnsafe = false;   // reserved: never set on x86-32
};

// Decodes the instruction at `code`, reading at most `available` bytes.
// Returns false (and leaves *out unchanged) for bytes it does not understand,
// for truncated instructions and for anything longer than 15 bytes.
bool DecodeX86(const uint8_t* code, size_t available, X86Instruction* out);

}  // namespace kestrovan
