#include "platform/x86_decoder.h"

#include <array>

namespace kestrovan {

namespace {

// Operand shape of an opcode. Anything not described here is refused: the hook
// kit would rather fail to hook than move an instruction it cannot measure.
enum : uint16_t {
  kValid = 1 << 0,
  kModRM = 1 << 1,
  kImm8 = 1 << 2,
  kImm16 = 1 << 3,
  kImmZ = 1 << 4,      // 16 or 32 bits by operand size
  kSpecial = 1 << 5,   // shape decided in code (groups, branches, far pointers)
  kLockable = 1 << 6,  // accepts F0 with a memory operand
  kMemOnly = 1 << 7,   // ModRM must name memory
  kRegOnly = 1 << 8,   // ModRM must name a register
  // Mandatory-prefix forms allowed (SSE); none of these bits means "prefixes ignored".
  kPfxNone = 1 << 9,
  kPfx66 = 1 << 10,
  kPfxF3 = 1 << 11,
  kPfxF2 = 1 << 12,
};
constexpr uint16_t kPfxAll = kPfxNone | kPfx66 | kPfxF3 | kPfxF2;
constexpr uint16_t kPfxMmx = kPfxNone | kPfx66;

using OpTable = std::array<uint16_t, 256>;

constexpr void Set(OpTable& t, int first, int last, uint16_t flags) {
  for (int i = first; i <= last; ++i) t[i] = flags;
}

constexpr OpTable BuildOneByte() {
  OpTable t{};
  // The eight ALU rows: Eb,Gb / Ev,Gv / Gb,Eb / Gv,Ev / AL,ib / eAX,iz, then
  // push/pop of a segment register or a BCD adjust.
  for (int row = 0; row < 8; ++row) {
    int b = row * 8;
    uint16_t lock = row == 7 ? 0 : kLockable;  // cmp writes nothing
    t[b + 0] = kValid | kModRM | lock;
    t[b + 1] = kValid | kModRM | lock;
    t[b + 2] = kValid | kModRM;
    t[b + 3] = kValid | kModRM;
    t[b + 4] = kValid | kImm8;
    t[b + 5] = kValid | kImmZ;
    t[b + 6] = kValid;
    t[b + 7] = kValid;
  }
  t[0x0F] = 0;  // escape, handled separately
  // 26 2E 36 3E are prefixes; 27 2F 37 3F are daa das aaa aas.
  Set(t, 0x40, 0x61, kValid);  // inc, dec, push, pop, pusha, popa
  t[0x62] = 0;                 // bound / EVEX
  t[0x63] = kValid | kModRM;   // arpl
  t[0x68] = kValid | kImmZ;
  t[0x69] = kValid | kModRM | kImmZ;
  t[0x6A] = kValid | kImm8;
  t[0x6B] = kValid | kModRM | kImm8;
  Set(t, 0x6C, 0x6F, kValid);
  Set(t, 0x70, 0x7F, kValid | kSpecial);  // jcc rel8
  Set(t, 0x80, 0x83, kValid | kModRM | kSpecial);
  Set(t, 0x84, 0x85, kValid | kModRM);
  Set(t, 0x86, 0x87, kValid | kModRM | kLockable);
  Set(t, 0x88, 0x8B, kValid | kModRM);
  t[0x8C] = kValid | kModRM | kSpecial;  // mov Ev, Sreg
  t[0x8D] = kValid | kModRM | kMemOnly;  // lea
  t[0x8E] = kValid | kModRM | kSpecial;  // mov Sreg, Ew
  t[0x8F] = kValid | kModRM | kSpecial;  // pop Ev (/0 only; others are XOP)
  Set(t, 0x90, 0x99, kValid);
  t[0x9A] = kValid | kSpecial;  // call far ptr16:32
  Set(t, 0x9B, 0x9F, kValid);
  Set(t, 0xA0, 0xA3, kValid | kSpecial);  // mov with moffs
  Set(t, 0xA4, 0xA7, kValid);
  t[0xA8] = kValid | kImm8;
  t[0xA9] = kValid | kImmZ;
  Set(t, 0xAA, 0xAF, kValid);
  Set(t, 0xB0, 0xB7, kValid | kImm8);
  Set(t, 0xB8, 0xBF, kValid | kImmZ);
  Set(t, 0xC0, 0xC1, kValid | kModRM | kImm8);
  t[0xC2] = kValid | kImm16;  // ret imm16
  t[0xC3] = kValid;
  t[0xC6] = kValid | kModRM | kImm8 | kSpecial;  // mov Eb,ib (/0 only)
  t[0xC7] = kValid | kModRM | kImmZ | kSpecial;  // mov Ev,iz (/0 only)
  t[0xC8] = kValid | kSpecial;                   // enter iw, ib
  t[0xC9] = kValid;
  t[0xCA] = kValid | kImm16;
  Set(t, 0xCB, 0xCC, kValid);
  t[0xCD] = kValid | kImm8;
  Set(t, 0xCE, 0xCF, kValid);
  Set(t, 0xD0, 0xD3, kValid | kModRM);
  Set(t, 0xD4, 0xD5, kValid | kImm8);  // aam, aad
  t[0xD6] = kValid;                    // salc
  t[0xD7] = kValid;
  Set(t, 0xD8, 0xDF, kValid | kModRM | kSpecial);  // x87
  Set(t, 0xE0, 0xE3, kValid | kSpecial);          // loop*, jecxz
  Set(t, 0xE4, 0xE7, kValid | kImm8);
  Set(t, 0xE8, 0xE9, kValid | kSpecial);
  t[0xEA] = kValid | kSpecial;
  t[0xEB] = kValid | kSpecial;
  Set(t, 0xEC, 0xEF, kValid);
  t[0xF1] = kValid;
  Set(t, 0xF4, 0xF5, kValid);
  Set(t, 0xF6, 0xF7, kValid | kModRM | kSpecial);
  Set(t, 0xF8, 0xFD, kValid);
  Set(t, 0xFE, 0xFF, kValid | kModRM | kSpecial);
  return t;
}

constexpr OpTable BuildTwoByte() {
  OpTable t{};
  constexpr uint16_t M = kValid | kModRM;
  t[0x02] = M;  // lar
  t[0x03] = M;  // lsl
  t[0x06] = kValid;             // clts
  Set(t, 0x08, 0x09, kValid);   // invd, wbinvd
  t[0x0B] = kValid;             // ud2
  t[0x0D] = M | kMemOnly;       // prefetch
  Set(t, 0x10, 0x11, M | kPfxAll);
  t[0x12] = M | kPfxAll | kSpecial;  // movlps/movhlps, movlpd (mem), movsldup, movddup
  t[0x13] = M | kPfxMmx | kMemOnly;
  Set(t, 0x14, 0x15, M | kPfxMmx);
  t[0x16] = M | kPfxNone | kPfx66 | kPfxF3 | kSpecial;  // movhps/movlhps, movhpd (mem), movshdup
  t[0x17] = M | kPfxMmx | kMemOnly;
  Set(t, 0x18, 0x1F, kSpecial);  // prefetch hints and hint nops
  Set(t, 0x28, 0x29, M | kPfxMmx);
  t[0x2A] = M | kPfxAll;
  t[0x2B] = M | kPfxMmx | kMemOnly;
  Set(t, 0x2C, 0x2D, M | kPfxAll);
  Set(t, 0x2E, 0x2F, M | kPfxMmx);
  Set(t, 0x30, 0x33, kValid);  // wrmsr, rdtsc, rdmsr, rdpmc
  Set(t, 0x34, 0x35, kValid);  // sysenter, sysexit
  t[0x38] = kSpecial;
  t[0x3A] = kSpecial;
  Set(t, 0x40, 0x4F, M);  // cmovcc
  t[0x50] = M | kPfxMmx | kRegOnly;
  t[0x51] = M | kPfxAll;
  Set(t, 0x52, 0x53, M | kPfxNone | kPfxF3);
  Set(t, 0x54, 0x57, M | kPfxMmx);
  Set(t, 0x58, 0x5A, M | kPfxAll);
  t[0x5B] = M | kPfxNone | kPfx66 | kPfxF3;
  Set(t, 0x5C, 0x5F, M | kPfxAll);
  Set(t, 0x60, 0x6B, M | kPfxMmx);
  Set(t, 0x6C, 0x6D, M | kPfx66);
  t[0x6E] = M | kPfxMmx;
  t[0x6F] = M | kPfxNone | kPfx66 | kPfxF3;
  t[0x70] = M | kImm8 | kPfxAll;
  Set(t, 0x71, 0x73, M | kImm8 | kPfxMmx | kRegOnly | kSpecial);
  Set(t, 0x74, 0x76, M | kPfxMmx);
  t[0x77] = kValid | kPfxNone;  // emms
  Set(t, 0x7C, 0x7D, M | kPfx66 | kPfxF2);
  Set(t, 0x7E, 0x7F, M | kPfxNone | kPfx66 | kPfxF3);
  Set(t, 0x80, 0x8F, kValid | kSpecial);  // jcc rel32
  Set(t, 0x90, 0x9F, M);                  // setcc
  Set(t, 0xA0, 0xA2, kValid);             // push fs, pop fs, cpuid
  t[0xA3] = M;                            // bt
  t[0xA4] = M | kImm8;                    // shld ib
  t[0xA5] = M;
  Set(t, 0xA8, 0xAA, kValid);  // push gs, pop gs, rsm
  t[0xAB] = M | kLockable;     // bts
  t[0xAC] = M | kImm8;         // shrd ib
  t[0xAD] = M;
  t[0xAE] = M | kSpecial;  // fxsave ... fences
  t[0xAF] = M;             // imul
  Set(t, 0xB0, 0xB1, M | kLockable);  // cmpxchg
  t[0xB2] = M | kMemOnly;             // lss
  t[0xB3] = M | kLockable;            // btr
  Set(t, 0xB4, 0xB5, M | kMemOnly);   // lfs, lgs
  Set(t, 0xB6, 0xB7, M);              // movzx
  t[0xB8] = M | kPfxF3;               // popcnt
  t[0xBA] = M | kImm8 | kSpecial;     // bt group
  t[0xBB] = M | kLockable;            // btc
  Set(t, 0xBC, 0xBF, M);              // bsf/tzcnt, bsr/lzcnt, movsx
  Set(t, 0xC0, 0xC1, M | kLockable);  // xadd
  t[0xC2] = M | kImm8 | kPfxAll;
  t[0xC3] = M | kPfxNone | kMemOnly;  // movnti
  t[0xC4] = M | kImm8 | kPfxMmx;
  t[0xC5] = M | kImm8 | kPfxMmx | kRegOnly;
  t[0xC6] = M | kImm8 | kPfxMmx;
  t[0xC7] = M | kSpecial;
  Set(t, 0xC8, 0xCF, kValid);  // bswap
  t[0xD0] = M | kPfx66 | kPfxF2;
  Set(t, 0xD1, 0xD5, M | kPfxMmx);
  t[0xD6] = M | kPfx66 | kPfxF3 | kPfxF2 | kSpecial;
  t[0xD7] = M | kPfxMmx | kRegOnly;
  Set(t, 0xD8, 0xE5, M | kPfxMmx);
  t[0xE6] = M | kPfx66 | kPfxF3 | kPfxF2;
  t[0xE7] = M | kPfxMmx | kMemOnly;
  Set(t, 0xE8, 0xEF, M | kPfxMmx);
  t[0xF0] = M | kPfxF2 | kMemOnly;  // lddqu
  Set(t, 0xF1, 0xF6, M | kPfxMmx);
  t[0xF7] = M | kPfxMmx | kRegOnly;  // maskmovq
  Set(t, 0xF8, 0xFE, M | kPfxMmx);
  return t;
}

// 0F 38 xx: all take a ModRM and no immediate.
constexpr OpTable BuildThreeByte38() {
  OpTable t{};
  constexpr uint16_t M = kValid | kModRM;
  Set(t, 0x00, 0x0B, M | kPfxMmx);  // SSSE3
  t[0x10] = M | kPfx66;
  Set(t, 0x14, 0x15, M | kPfx66);
  t[0x17] = M | kPfx66;
  Set(t, 0x1C, 0x1E, M | kPfxMmx);
  Set(t, 0x20, 0x25, M | kPfx66);
  Set(t, 0x28, 0x29, M | kPfx66);
  t[0x2A] = M | kPfx66 | kMemOnly;  // movntdqa
  t[0x2B] = M | kPfx66;
  Set(t, 0x30, 0x35, M | kPfx66);
  Set(t, 0x37, 0x41, M | kPfx66);
  t[0xF0] = kSpecial;  // movbe / crc32
  t[0xF1] = kSpecial;
  return t;
}

// 0F 3A xx: all take a ModRM and an imm8.
constexpr OpTable BuildThreeByte3A() {
  OpTable t{};
  constexpr uint16_t M = kValid | kModRM | kImm8;
  Set(t, 0x08, 0x0E, M | kPfx66);
  t[0x0F] = M | kPfxMmx;  // palignr
  Set(t, 0x14, 0x17, M | kPfx66);
  Set(t, 0x20, 0x22, M | kPfx66);
  Set(t, 0x40, 0x42, M | kPfx66);
  t[0x44] = M | kPfx66;  // pclmulqdq
  Set(t, 0x60, 0x63, M | kPfx66);
  return t;
}

constexpr OpTable kOneByte = BuildOneByte();
constexpr OpTable kTwoByte = BuildTwoByte();
constexpr OpTable kThreeByte38 = BuildThreeByte38();
constexpr OpTable kThreeByte3A = BuildThreeByte3A();

constexpr size_t kMaxLength = 15;

// x87 register forms (mod == 3) that exist, as one bit per low-six-bits value of
// the ModRM byte, for D8..DF. Aliases that only some processors accept are left out.
constexpr uint64_t Bits(int first, int last) {
  uint64_t v = 0;
  for (int i = first; i <= last; ++i) v |= uint64_t{1} << i;
  return v;
}
constexpr uint64_t kX87RegForms[8] = {
    Bits(0x00, 0x3F),                                                       // D8
    Bits(0x00, 0x10) | Bits(0x20, 0x21) | Bits(0x24, 0x25) | Bits(0x28, 0x2E) |
        Bits(0x30, 0x3F),                                                   // D9
    Bits(0x00, 0x1F) | Bits(0x29, 0x29),                                    // DA
    Bits(0x00, 0x1F) | Bits(0x22, 0x23) | Bits(0x28, 0x37),                 // DB
    Bits(0x00, 0x07) | Bits(0x08, 0x0F) | Bits(0x20, 0x2F) | Bits(0x30, 0x3F),  // DC
    Bits(0x00, 0x07) | Bits(0x10, 0x2F),                                    // DD
    Bits(0x00, 0x0F) | Bits(0x19, 0x19) | Bits(0x20, 0x3F),                 // DE
    Bits(0x20, 0x20) | Bits(0x28, 0x37),                                    // DF
};
// Memory forms that do not exist: D9 /1, DB /4, DB /6, DD /5.
constexpr uint8_t kX87BadMemReg[8] = {0, 1 << 1, 0, (1 << 4) | (1 << 6), 0, 1 << 5, 0, 0};

struct Cursor {
  const uint8_t* code;
  size_t limit;  // min(available, 15)
  size_t pos = 0;
  bool Take(uint8_t* b) {
    if (pos >= limit) return false;
    *b = code[pos++];
    return true;
  }
  bool Skip(size_t n) {
    if (n > limit - pos) return false;
    pos += n;
    return true;
  }
};

// Consumes the ModRM byte's addressing bytes (SIB, displacement).
bool SkipAddressing(Cursor& c, uint8_t modrm, bool addr16) {
  uint8_t mod = modrm >> 6;
  uint8_t rm = modrm & 7;
  if (mod == 3) return true;
  if (addr16) {
    if (mod == 0 && rm == 6) return c.Skip(2);
    return c.Skip(mod == 1 ? 1 : mod == 2 ? 2 : 0);
  }
  size_t disp = mod == 1 ? 1 : mod == 2 ? 4 : 0;
  if (rm == 4) {
    uint8_t sib;
    if (!c.Take(&sib)) return false;
    if (mod == 0 && (sib & 7) == 5) disp = 4;
  } else if (mod == 0 && rm == 5) {
    disp = 4;
  }
  return c.Skip(disp);
}

}  // namespace

bool DecodeX86(const uint8_t* code, size_t available, X86Instruction* out) {
  if (code == nullptr || out == nullptr) return false;
  Cursor c{code, available < kMaxLength ? available : kMaxLength};

  bool opsize16 = false, addr16 = false, lock = false;
  uint8_t lastRep = 0;  // F2 or F3, whichever came last
  uint8_t b;
  for (;;) {
    if (!c.Take(&b)) return false;
    switch (b) {
      case 0x66: opsize16 = true; continue;
      case 0x67: addr16 = true; continue;
      case 0xF0: lock = true; continue;
      case 0xF2:
      case 0xF3: lastRep = b; continue;
      case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: continue;
      default: break;
    }
    break;
  }

  X86Instruction ins;
  ins.opcode = b;
  uint16_t flags;
  int map = 1;
  if (b == 0x0F) {
    if (!c.Take(&b)) return false;
    ins.opcode = b;
    ins.twoByteOpcode = true;
    map = 2;
    if (b == 0x38 || b == 0x3A) {
      map = b == 0x38 ? 3 : 4;
      if (!c.Take(&b)) return false;
      ins.opcode = b;
      flags = map == 3 ? kThreeByte38[b] : kThreeByte3A[b];
    } else {
      flags = kTwoByte[b];
    }
  } else {
    flags = kOneByte[b];
  }
  const uint8_t op = b;

  // Which mandatory-prefix form an SSE opcode is in: the last of F2/F3, else 66.
  uint16_t pfxForm = lastRep == 0xF3 ? kPfxF3 : lastRep == 0xF2 ? kPfxF2 : opsize16 ? kPfx66 : kPfxNone;

  // Special shapes that the tables cannot express.
  if (flags & kSpecial) {
    if (map == 1) {
      if (op >= 0x70 && op <= 0x7F) {
        ins.branch = X86Branch::JccRel8;
        flags = kValid | kImm8;
      } else if (op >= 0xE0 && op <= 0xE3) {
        ins.branch = X86Branch::LoopRel8;
        flags = kValid | kImm8;
      } else if (op == 0xEB) {
        ins.branch = X86Branch::JmpRel8;
        ins.endsFlow = true;
        flags = kValid | kImm8;
      } else if (op == 0xE8 || op == 0xE9) {
        // A 16-bit operand size would truncate EIP; such code is not relocatable.
        if (opsize16) return false;
        ins.branch = op == 0xE8 ? X86Branch::CallRel32 : X86Branch::JmpRel32;
        ins.endsFlow = op == 0xE9;
        flags = kValid | kImmZ;
      } else if (op == 0x9A || op == 0xEA) {
        ins.endsFlow = op == 0xEA;
        if (!c.Skip(opsize16 ? 4 : 6)) return false;
        flags = kValid;
      } else if (op >= 0xA0 && op <= 0xA3) {
        if (!c.Skip(addr16 ? 2 : 4)) return false;
        flags = kValid;
      } else if (op == 0xC8) {
        if (!c.Skip(3)) return false;
        flags = kValid;
      }
    } else if (map == 2 && op >= 0x80 && op <= 0x8F) {
      if (opsize16) return false;
      ins.branch = X86Branch::JccRel32;
      flags = kValid | kImmZ;
    } else if (map == 2 && op >= 0x18 && op <= 0x1F) {
      // Prefetch hints (18 /0-/3 on memory) and the hint-nop space.
      flags = kValid | kModRM | kSpecial;
    } else if (map == 3 && (op == 0xF0 || op == 0xF1)) {
      // crc32 with F2, movbe (memory only) otherwise.
      if (lastRep == 0xF2) flags = kValid | kModRM;
      else if (lastRep == 0) flags = kValid | kModRM | kMemOnly;
      else return false;
    }
  }
  if (!(flags & kValid)) return false;

  uint16_t pfxMask = flags & kPfxAll;
  if (pfxMask != 0 && !(pfxMask & pfxForm)) return false;

  uint8_t modrm = 0;
  if (flags & kModRM) {
    if (!c.Take(&modrm)) return false;
    uint8_t mod = modrm >> 6, reg = (modrm >> 3) & 7;
    bool mem = mod != 3;
    if ((flags & kMemOnly) && !mem) return false;
    if ((flags & kRegOnly) && mem) return false;
    bool lockable = (flags & kLockable) != 0;
    if (flags & kSpecial) {
      if (map == 1) {
        switch (op) {
          case 0x80: case 0x81: case 0x82: case 0x83:
            flags |= op == 0x81 ? kImmZ : kImm8;
            lockable = reg != 7;
            break;
          case 0x8C:
            if (reg > 5) return false;
            break;
          case 0x8E:
            if (reg > 5 || reg == 1) return false;  // no such segment register; cs is not loadable
            break;
          case 0x8F:
          case 0xC6:
          case 0xC7:
            if (reg != 0) return false;
            break;
          case 0xF6:
          case 0xF7:
            if (reg <= 1) flags |= op == 0xF6 ? kImm8 : kImmZ;
            lockable = reg == 2 || reg == 3;
            break;
          case 0xFE:
            if (reg > 1) return false;
            lockable = true;
            break;
          case 0xFF:
            if (reg == 7) return false;
            if ((reg == 3 || reg == 5) && !mem) return false;
            ins.endsFlow = reg == 4 || reg == 5;
            lockable = reg <= 1;
            break;
          default:  // x87
            if (mem) {
              if (kX87BadMemReg[op - 0xD8] & (1 << reg)) return false;
            } else if (!((kX87RegForms[op - 0xD8] >> (modrm & 0x3F)) & 1)) {
              return false;
            }
            break;
        }
      } else if (map == 2) {
        switch (op) {
          case 0x12:
          case 0x16:
            if (pfxForm == kPfx66 && !mem) return false;
            break;
          case 0x18:
            if (!mem || reg > 3) return false;
            break;
          case 0x1A:
          case 0x1B:
            return false;  // MPX: not met in game code
          case 0x71:
          case 0x72:
            if (reg != 2 && reg != 4 && reg != 6) return false;
            break;
          case 0x73:
            if (!(reg == 2 || reg == 6 || ((reg == 3 || reg == 7) && pfxForm == kPfx66))) return false;
            break;
          case 0xAE:
            if (lastRep != 0) return false;
            if (mem) {
              if (opsize16 && reg != 7 && reg != 6) return false;
            } else if (reg < 5 || opsize16) {
              return false;
            }
            break;
          case 0xBA:
            if (reg < 4) return false;
            lockable = reg >= 5;
            break;
          case 0xC7:
            if (reg == 1 && mem) {
              lockable = true;
            } else if (!((reg == 6 || reg == 7) && !mem && lastRep == 0)) {
              return false;
            }
            break;
          case 0xD6:
            if (pfxForm != kPfx66 && mem) return false;
            break;
          default:
            break;
        }
      }
    }
    if (lock && !(lockable && mem)) return false;
    if (!SkipAddressing(c, modrm, addr16)) return false;
  } else if (lock) {
    return false;
  }

  size_t imm = 0;
  if (flags & kImm8) imm += 1;
  if (flags & kImm16) imm += 2;
  if (flags & kImmZ) imm += opsize16 ? 2 : 4;
  if (ins.branch != X86Branch::None) {
    ins.relOffset = static_cast<uint8_t>(c.pos);
    ins.relSize = static_cast<uint8_t>(imm);
  }
  if (!c.Skip(imm)) return false;

  if (map == 1 && (op == 0xC2 || op == 0xC3 || op == 0xCA || op == 0xCB || op == 0xCF)) {
    ins.endsFlow = true;
  }
  ins.length = static_cast<uint8_t>(c.pos);
  *out = ins;
  return true;
}

}  // namespace kestrovan
