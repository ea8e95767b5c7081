// Zydis as the reference for the instruction-length decoder: what an instruction
// of 32-bit code is, as the decoder's own record describes it.
#pragma once

#include <Zydis/Zydis.h>

#include <cstddef>
#include <cstdint>

#include "platform/x86_decoder.h"

namespace kestrovan {

// Decodes one 32-bit instruction with Zydis and restates it in the decoder's own terms, so the two
// can be compared field by field. A failed decode leaves the defaults, so the other fields mean
// something only when valid is set.
struct Reference {
  bool valid = false;
  uint8_t length = 0;
  X86Branch branch = X86Branch::None;
  uint8_t relOffset = 0;
  uint8_t relSize = 0;
  bool endsFlow = false;
  bool relative = false;  // any relative operand, whatever the instruction
  // Signed and counted from the instruction's end: EB FE has length 2 and displacement -2, so it
  // targets its own first byte.
  int32_t displacement = 0;
  ZydisMnemonic mnemonic = ZYDIS_MNEMONIC_INVALID;
};

class ZydisReference {
 public:
  ZydisReference() { ZydisDecoderInit(&decoder_, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32); }

  Reference Decode(const uint8_t* code, size_t size) const {
    Reference r;
    ZydisDecodedInstruction ins;
    // The null context skips operand decoding; everything below comes from the instruction record
    // and its raw immediates.
    if (!ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&decoder_, nullptr, code, size, &ins))) return r;
    r.valid = true;
    r.length = ins.length;
    r.mnemonic = ins.mnemonic;
    // Indirect jumps count too, but calls and conditional branches do not, as execution can
    // continue behind them.
    r.endsFlow = ins.meta.category == ZYDIS_CATEGORY_UNCOND_BR || ins.meta.category == ZYDIS_CATEGORY_RET;
    if (ins.attributes & ZYDIS_ATTRIB_IS_RELATIVE) {
      r.relative = true;
      r.relOffset = ins.raw.imm[0].offset;
      // Zydis gives the size in bits, the record holds bytes.
      r.relSize = ins.raw.imm[0].size / 8;
      r.displacement = static_cast<int32_t>(ins.raw.imm[0].value.s);
      switch (ins.mnemonic) {
        case ZYDIS_MNEMONIC_JMP:
          r.branch = r.relSize == 1 ? X86Branch::JmpRel8 : X86Branch::JmpRel32;
          break;
        case ZYDIS_MNEMONIC_CALL: r.branch = X86Branch::CallRel32; break;
        // Named before the default because Zydis also categorises these as conditional branches,
        // which would make them JccRel8.
        case ZYDIS_MNEMONIC_LOOP:
        case ZYDIS_MNEMONIC_LOOPE:
        case ZYDIS_MNEMONIC_LOOPNE:
        case ZYDIS_MNEMONIC_JCXZ:
        case ZYDIS_MNEMONIC_JECXZ: r.branch = X86Branch::LoopRel8; break;
        default:
          r.branch = ins.meta.category == ZYDIS_CATEGORY_COND_BR
                         ? (r.relSize == 1 ? X86Branch::JccRel8 : X86Branch::JccRel32)
                         : X86Branch::None;  // e.g. xbegin: no branch kind for it
          break;
      }
    }
    return r;
  }

 private:
  ZydisDecoder decoder_;
};

}  // namespace kestrovan
