// The instruction-length decoder checked against Zydis over a large generated
// corpus: whatever the decoder accepts must be a valid instruction of exactly
// Zydis's length, with the same relative-branch classification.
#include "platform/x86_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "properties/zydis_reference.h"

namespace kestrovan {
namespace {

std::string Hex(const uint8_t* code, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof b, "%02X ", code[i]);
    s += b;
  }
  return s;
}

// Tallies a corpus run and keeps the first few disagreements for the failure message.
struct Tally {
  size_t cases = 0, zydisValid = 0, accepted = 0, acceptedValid = 0;
  size_t wrongLength = 0, acceptedInvalid = 0, wrongBranch = 0, wrongFlow = 0, truncationAccepted = 0;
  std::vector<std::string> examples;
  std::set<std::string> seenKinds;

  // One example per kind of disagreement and opcode, so a fault shows its extent.
  void Note(const char* what, const uint8_t* code, size_t n) {
    size_t i = 0;
    while (i < n && IsPrefix(code[i])) ++i;
    size_t opLen = i < n && code[i] == 0x0F ? (i + 1 < n && (code[i + 1] == 0x38 || code[i + 1] == 0x3A) ? 3 : 2) : 1;
    std::string kind = std::string(what) + Hex(code + i, std::min(opLen, n - i));
    if (!seenKinds.insert(kind).second || examples.size() >= 60) return;
    examples.push_back(std::string(what) + ": " + Hex(code, n));
  }

  static bool IsPrefix(uint8_t b) {
    switch (b) {
      case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
      case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3: return true;
      default: return false;
    }
  }

  void Check(const ZydisReference& zydis, const uint8_t* code, size_t size) {
    ++cases;
    Reference ref = zydis.Decode(code, size);
    if (ref.valid) ++zydisValid;
    X86Instruction ins;
    if (!DecodeX86(code, size, &ins)) return;
    ++accepted;
    if (!ref.valid) {
      ++acceptedInvalid;
      Note("accepted, Zydis refuses", code, ins.length);
      return;
    }
    ++acceptedValid;
    if (ins.length != ref.length) {
      ++wrongLength;
      Note(("length " + std::to_string(ins.length) + " vs " + std::to_string(ref.length)).c_str(), code,
           ref.length > ins.length ? ref.length : ins.length);
      return;
    }
    if (ins.branch != ref.branch || (ref.branch != X86Branch::None &&
                                     (ins.relOffset != ref.relOffset || ins.relSize != ref.relSize))) {
      ++wrongBranch;
      Note("branch", code, ins.length);
    }
    if (ins.endsFlow != ref.endsFlow) {
      ++wrongFlow;
      Note("endsFlow", code, ins.length);
    }
    // The same bytes cut one short must be refused, never read past the end.
    X86Instruction cut;
    if (DecodeX86(code, ins.length - 1u, &cut)) {
      ++truncationAccepted;
      Note("accepted truncated", code, ins.length);
    }
  }

  void Report(const char* name) const {
    printf("[%s] cases %zu, Zydis-valid %zu, accepted %zu (%.1f%% of valid)\n", name, cases, zydisValid,
           acceptedValid, zydisValid ? 100.0 * acceptedValid / zydisValid : 0.0);
  }

  void ExpectClean() const {
    std::string all;
    for (const auto& e : examples) all += e + "\n";
    EXPECT_EQ(acceptedInvalid, 0u) << all;
    EXPECT_EQ(wrongLength, 0u) << all;
    EXPECT_EQ(wrongBranch, 0u) << all;
    EXPECT_EQ(wrongFlow, 0u) << all;
    EXPECT_EQ(truncationAccepted, 0u) << all;
  }
};

const std::vector<std::vector<uint8_t>> kPrefixSets = {
    {},           {0x66},       {0x67},       {0xF2},       {0xF3},       {0xF0},
    {0x2E},       {0x64},       {0x66, 0x67}, {0x66, 0xF3}, {0xF3, 0x66}, {0x66, 0xF2},
    {0xF0, 0x66}, {0xF2, 0xF3}, {0x3E, 0x66, 0x67},
};

// Every opcode of a map, preceded by each prefix set, with every ModRM byte and a
// random tail (which also supplies SIB, displacement and immediate bytes).
Tally SweepMap(const std::vector<uint8_t>& escape, uint32_t seed) {
  ZydisReference zydis;
  Tally t;
  std::mt19937 rng(seed);
  uint8_t buf[32];
  for (const auto& prefixes : kPrefixSets) {
    for (int op = 0; op < 256; ++op) {
      for (int modrm = 0; modrm < 256; ++modrm) {
        size_t n = 0;
        for (uint8_t p : prefixes) buf[n++] = p;
        for (uint8_t e : escape) buf[n++] = e;
        buf[n++] = static_cast<uint8_t>(op);
        buf[n++] = static_cast<uint8_t>(modrm);
        while (n < sizeof buf) buf[n++] = static_cast<uint8_t>(rng());
        t.Check(zydis, buf, sizeof buf);
      }
    }
  }
  return t;
}

TEST(X86DecoderAgainstZydis, OneByteMapAllModRmAndPrefixes) {
  Tally t = SweepMap({}, 1);
  t.Report("one-byte map");
  t.ExpectClean();
  EXPECT_GT(t.acceptedValid, t.zydisValid * 3 / 4);  // refusing most of the map would be useless
}

TEST(X86DecoderAgainstZydis, TwoByteMapAllModRmAndPrefixes) {
  Tally t = SweepMap({0x0F}, 2);
  t.Report("0F map");
  t.ExpectClean();
}

TEST(X86DecoderAgainstZydis, ThreeByteMapsAllModRmAndPrefixes) {
  Tally t38 = SweepMap({0x0F, 0x38}, 3);
  t38.Report("0F 38 map");
  t38.ExpectClean();
  Tally t3a = SweepMap({0x0F, 0x3A}, 4);
  t3a.Report("0F 3A map");
  t3a.ExpectClean();
}

// Memory forms with every SIB byte, for opcodes of each map.
TEST(X86DecoderAgainstZydis, SibSweep) {
  ZydisReference zydis;
  Tally t;
  std::mt19937 rng(5);
  const std::vector<std::vector<uint8_t>> opcodes = {{0x8B}, {0x89}, {0x8D}, {0xC7}, {0x81}, {0xF7},
                                                     {0xD9}, {0x0F, 0xB6}, {0x0F, 0x10}, {0x0F, 0x3A, 0x0F}};
  uint8_t buf[24];
  for (const auto& opc : opcodes) {
    for (uint8_t prefix : {0x00, 0x66, 0x67}) {
      for (int mod = 0; mod < 3; ++mod) {
        for (int sib = 0; sib < 256; ++sib) {
          size_t n = 0;
          if (prefix) buf[n++] = prefix;
          if (opc.size() == 3 || (opc.size() == 2 && opc[1] == 0x10)) buf[n++] = 0x66;
          for (uint8_t o : opc) buf[n++] = o;
          buf[n++] = static_cast<uint8_t>(mod << 6 | 4);
          buf[n++] = static_cast<uint8_t>(sib);
          while (n < sizeof buf) buf[n++] = static_cast<uint8_t>(rng());
          t.Check(zydis, buf, sizeof buf);
        }
      }
    }
  }
  t.Report("SIB sweep");
  t.ExpectClean();
}

TEST(X86DecoderAgainstZydis, RandomBytes) {
  ZydisReference zydis;
  Tally t;
  std::mt19937 rng(6);
  uint8_t buf[20];
  for (int i = 0; i < 300000; ++i) {
    for (auto& b : buf) b = static_cast<uint8_t>(rng());
    t.Check(zydis, buf, sizeof buf);
  }
  t.Report("random");
  t.ExpectClean();
}

// Instructions as MSVC emits them at routine starts and ends: each must be accepted
// and agree with Zydis.
TEST(X86DecoderAgainstZydis, CommonProloguesAndEpiloguesAreAccepted) {
  const std::vector<std::vector<uint8_t>> cases = {
      {0x55},                                      // push ebp
      {0x8B, 0xEC},                                // mov ebp, esp
      {0x8B, 0xFF},                                // mov edi, edi (hot-patch point)
      {0x83, 0xEC, 0x10},                          // sub esp, 10h
      {0x81, 0xEC, 0x00, 0x01, 0x00, 0x00},        // sub esp, 100h
      {0x53}, {0x56}, {0x57},                      // push ebx/esi/edi
      {0x6A, 0xFF},                                // push -1
      {0x68, 0x78, 0x56, 0x34, 0x12},              // push imm32 (SEH handler)
      {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00},        // mov eax, fs:[0]
      {0x64, 0x89, 0x25, 0x00, 0x00, 0x00, 0x00},  // mov fs:[0], esp
      {0x64, 0x8B, 0x0D, 0x00, 0x00, 0x00, 0x00},  // mov ecx, fs:[0]
      {0x50},                                      // push eax
      {0x8B, 0x44, 0x24, 0x04},                    // mov eax, [esp+4]
      {0x8B, 0x4C, 0x24, 0x08},                    // mov ecx, [esp+8]
      {0x8B, 0x45, 0x08},                          // mov eax, [ebp+8]
      {0x8B, 0x85, 0x00, 0xFF, 0xFF, 0xFF},        // mov eax, [ebp-100h]
      {0x8B, 0xF1},                                // mov esi, ecx (thiscall)
      {0x8B, 0x0D, 0x10, 0x20, 0x30, 0x00},        // mov ecx, [abs]
      {0xA1, 0x10, 0x20, 0x30, 0x00},              // mov eax, [abs]
      {0xA3, 0x10, 0x20, 0x30, 0x00},              // mov [abs], eax
      {0x33, 0xC0},                                // xor eax, eax
      {0x33, 0xC4},                                // xor eax, esp (security cookie)
      {0x89, 0x45, 0xFC},                          // mov [ebp-4], eax
      {0xC7, 0x45, 0xFC, 0x00, 0x00, 0x00, 0x00},  // mov dword [ebp-4], 0
      {0xC7, 0x44, 0x24, 0x10, 0x01, 0x00, 0x00, 0x00},
      {0x66, 0xC7, 0x05, 0x10, 0x20, 0x30, 0x00, 0x34, 0x12},  // mov word [abs], imm16
      {0x80, 0x3D, 0x10, 0x20, 0x30, 0x00, 0x00},               // cmp byte [abs], 0
      {0x83, 0x3D, 0x10, 0x20, 0x30, 0x00, 0x00},               // cmp dword [abs], 0
      {0xF6, 0x05, 0x10, 0x20, 0x30, 0x00, 0x01},               // test byte [abs], 1
      {0xF7, 0x05, 0x10, 0x20, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00},  // test dword [abs], 1
      {0x8D, 0x4D, 0xF0},                                       // lea ecx, [ebp-10h]
      {0x8D, 0x84, 0x24, 0x00, 0x01, 0x00, 0x00},               // lea eax, [esp+100h]
      {0x0F, 0xB6, 0x45, 0x08},                                 // movzx eax, byte [ebp+8]
      {0xD9, 0x45, 0x08},                                       // fld dword [ebp+8]
      {0xD9, 0xEE},                                             // fldz
      {0xDD, 0x5C, 0x24, 0x08},                                 // fstp qword [esp+8]
      {0xDF, 0xE0},                                             // fnstsw ax
      {0xF3, 0x0F, 0x10, 0x44, 0x24, 0x04},                     // movss xmm0, [esp+4]
      {0x0F, 0x57, 0xC0},                                       // xorps xmm0, xmm0
      {0x66, 0x0F, 0xD6, 0x45, 0xF0},                           // movq [ebp-10h], xmm0
      {0xF0, 0x0F, 0xC1, 0x01},                                 // lock xadd [ecx], eax
      {0xF0, 0xFF, 0x05, 0x10, 0x20, 0x30, 0x00},               // lock inc dword [abs]
      {0xF3, 0xA5},                                             // rep movsd
      {0x0F, 0x1F, 0x44, 0x00, 0x00},                           // nop dword [eax+eax]
      {0x66, 0x90},                                             // xchg ax, ax
      {0xE8, 0x00, 0x10, 0x00, 0x00},                           // call rel32
      {0xE9, 0x00, 0x10, 0x00, 0x00},                           // jmp rel32
      {0xEB, 0x10},                                             // jmp rel8
      {0x74, 0x05},                                             // je rel8
      {0x0F, 0x85, 0x00, 0x01, 0x00, 0x00},                     // jne rel32
      {0xFF, 0x15, 0x10, 0x20, 0x30, 0x00},                     // call [import]
      {0xFF, 0x25, 0x10, 0x20, 0x30, 0x00},                     // jmp [import]
      {0xFF, 0x24, 0x85, 0x10, 0x20, 0x30, 0x00},               // jmp [table+eax*4]
      {0xFF, 0xD0},                                             // call eax
      {0x8B, 0xE5}, {0x5D}, {0x5F}, {0x5E}, {0x5B}, {0xC9},     // epilogue
      {0xC3},                                                   // ret
      {0xC2, 0x08, 0x00},                                       // ret 8
      {0xCC},                                                   // int3
      {0xC8, 0x10, 0x00, 0x00},                                 // enter 10h, 0
      {0x9A, 0x10, 0x20, 0x30, 0x40, 0x08, 0x00},               // call far
      {0xEA, 0x10, 0x20, 0x30, 0x40, 0x08, 0x00},               // jmp far
      {0x67, 0xA1, 0x10, 0x20},                                 // mov eax, [moffs16]
      {0x0F, 0xBA, 0xE0, 0x03},                                 // bt eax, 3
      {0x0F, 0x3A, 0x0F, 0xC1, 0x08},                           // palignr mm0, mm1, 8
      {0x66, 0x0F, 0x38, 0x00, 0xC1},                           // pshufb xmm0, xmm1
      {0x66, 0x0F, 0x3A, 0x16, 0xC0, 0x01},                     // pextrd eax, xmm0, 1
      {0xF2, 0x0F, 0x38, 0xF1, 0xC1},                           // crc32 eax, ecx
      {0x67, 0x8B, 0x46, 0x10},                                 // mov eax, [bp+10h]
      {0x67, 0x8B, 0x06, 0x34, 0x12},                           // mov eax, [1234h]
  };
  ZydisReference zydis;
  Tally t;
  for (const auto& bytes : cases) {
    std::vector<uint8_t> buf = bytes;
    buf.resize(bytes.size() + 8, 0xCC);
    X86Instruction ins;
    EXPECT_TRUE(DecodeX86(buf.data(), buf.size(), &ins)) << Hex(bytes.data(), bytes.size());
    EXPECT_TRUE(zydis.Decode(buf.data(), buf.size()).valid) << Hex(bytes.data(), bytes.size());
    EXPECT_EQ(ins.length, bytes.size()) << Hex(bytes.data(), bytes.size());
    t.Check(zydis, buf.data(), buf.size());
  }
  t.ExpectClean();
}

TEST(X86Decoder, RefusesOverlongAndTruncatedInput) {
  uint8_t buf[32];
  X86Instruction ins;
  ins.length = 77;
  // Fourteen prefixes and a nop are 15 bytes: the limit.
  for (size_t prefixes : {13u, 14u, 15u, 20u}) {
    size_t n = 0;
    for (; n < prefixes; ++n) buf[n] = 0x3E;
    buf[n++] = 0x90;
    X86Instruction got;
    bool ok = DecodeX86(buf, n, &got);
    EXPECT_EQ(ok, n <= 15) << prefixes;
    if (ok) {
      EXPECT_EQ(got.length, n);
    }
  }
  EXPECT_FALSE(DecodeX86(buf, 0, &ins));
  const uint8_t jmp[] = {0xE9, 1, 2, 3, 4};
  EXPECT_FALSE(DecodeX86(jmp, 4, &ins));
  EXPECT_EQ(ins.length, 77) << "a refused decode must leave the output alone";
  EXPECT_TRUE(DecodeX86(jmp, 5, &ins));
  // 66-prefixed near branches truncate EIP and cannot be moved.
  const uint8_t jmp16[] = {0x66, 0xE9, 1, 2};
  EXPECT_FALSE(DecodeX86(jmp16, sizeof jmp16, &ins));
}

}  // namespace
}  // namespace kestrovan
