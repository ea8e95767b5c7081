// Trampoline planning: which bytes move, how relative branches are re-aimed, and
// which routine starts are refused.
#include "platform/trampoline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kestrovan {
namespace {

using Bytes = std::vector<uint8_t>;

// The two bases lie far apart, so a rel32 copied without re-aiming would land 0x0FBFF000 bytes off
// its target and the byte comparison would fail.
constexpr uint32_t kSource = 0x00401000;
constexpr uint32_t kTrampoline = 0x10000000;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// x86 stores displacements lowest byte first, so 0x00401000 becomes 00 10 40 00. The casts keep
// just the low eight bits of each shifted value.
Bytes Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// An opcode placed at `at` whose rel32 reaches `target`.
Bytes Rel32(Bytes op, uint32_t at, uint32_t target) {
  // A rel32 counts from the end of its instruction, hence the opcode size plus four displacement
  // bytes. E9 at 0x00401000 ends at 0x00401005, so reaching 0x00500000 takes 0x000FEFFB.
  uint32_t end = at + static_cast<uint32_t>(op.size()) + 4;
  // Unsigned subtraction wraps modulo 2^32, which yields the right displacement for backward
  // targets too: from an end of 0x1000000A to 0x00401005 it is 0xF0400FFB.
  return Cat({op, Le32(target - end)});
}

// Turning bytes into text lets a failed EXPECT_EQ print both sequences in full, and a difference
// in length shows up as well.
std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  // Holds two digits, a space and the terminating NUL.
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof b, "%02X ", p[i]);
    s += b;
  }
  return s;
}

struct PlanCase {
  const char* name;
  Bytes start;            // routine start; padded with 0x90 up to 32 bytes unless exact
  // Needed where the end of the input is itself the point: a lone ret gives RoutineTooShort, while
  // three prologue bytes that stop before the fifth give Undecodable.
  bool exact;             // no padding: `available` is the size of `start`
  uint32_t source;
  uint32_t trampoline;
  TrampolineStatus status;
  Bytes code;             // expected trampoline bytes when Ok
  // Counts bytes taken from the routine, which can differ from the size of `code`: a ret followed
  // by padding steals five bytes but yields a single trampoline byte.
  size_t stolen;
};

// Expected branches are rebuilt from their absolute targets with Rel32, so a row states where a
// branch must still go instead of a precomputed displacement. Whole instructions are taken until
// at least five bytes are covered: four one-byte pushes and a ten-byte mov make 14. Where flow can
// run on past them, a jump back to the first byte not stolen follows. A routine that ends sooner
// is accepted only if nop or int3 padding fills the rest of the five bytes.
std::vector<PlanCase> Cases() {
  // Widening shifts what follows in the trampoline but not in the source. A two-byte jcc becomes
  // six bytes, so with three more copied bytes the jump back sits at T + 9 and still returns to S
  // + 5.
  const uint32_t S = kSource, T = kTrampoline;
  // Lies outside the stolen bytes, so these branches are simply re-aimed. A target inside them is
  // refused: 74 01 reaches S + 3, whereas 74 03 reaches S + 5, the first byte left in place, and
  // is accepted.
  const uint32_t far = 0x00500000;
  return {
      {"rel32 jmp start", Rel32({0xE9}, S, far), false, S, T, TrampolineStatus::Ok, Rel32({0xE9}, T, far), 5},
      {"short jmp start, nop padding", {0xEB, 0x10, 0x90, 0x90, 0x90}, false, S, T, TrampolineStatus::Ok,
       Rel32({0xE9}, T, S + 2 + 0x10), 5},
      {"short jmp start, int3 padding", {0xEB, 0xF0, 0xCC, 0xCC, 0xCC}, false, S, T, TrampolineStatus::Ok,
       Rel32({0xE9}, T, S + 2 - 0x10), 5},
      {"short jmp start, code follows", {0xEB, 0x10, 0x55, 0x8B, 0xEC}, false, S, T,
       TrampolineStatus::RoutineTooShort, {}, 0},
      {"ret then padding", {0xC3, 0xCC, 0xCC, 0xCC, 0xCC}, false, S, T, TrampolineStatus::Ok, {0xC3}, 5},
      {"ret then code", {0xC3, 0x55, 0x8B, 0xEC, 0x90}, false, S, T, TrampolineStatus::RoutineTooShort, {}, 0},
      {"ret 8 then padding", {0xC2, 0x08, 0x00, 0x90, 0x90}, false, S, T, TrampolineStatus::Ok,
       {0xC2, 0x08, 0x00}, 5},
      {"ret at the end of readable memory", {0xC3}, true, S, T, TrampolineStatus::RoutineTooShort, {}, 0},
      {"call at start", Cat({Rel32({0xE8}, S, far), {0x55}}), false, S, T, TrampolineStatus::Ok,
       Cat({Rel32({0xE8}, T, far), Rel32({0xE9}, T + 5, S + 5)}), 5},
      {"jcc rel8 widened", {0x74, 0x10, 0x55, 0x8B, 0xEC}, false, S, T, TrampolineStatus::Ok,
       Cat({Rel32({0x0F, 0x84}, T, S + 2 + 0x10), {0x55, 0x8B, 0xEC}, Rel32({0xE9}, T + 9, S + 5)}), 5},
      {"backward jcc rel8 widened", {0x55, 0x8B, 0xEC, 0x7F, 0x80}, false, S, T, TrampolineStatus::Ok,
       Cat({{0x55, 0x8B, 0xEC}, Rel32({0x0F, 0x8F}, T + 3, S + 5 - 0x80), Rel32({0xE9}, T + 9, S + 5)}), 5},
      {"jcc rel32 re-aimed", Cat({Rel32({0x0F, 0x85}, S, far)}), false, S, T, TrampolineStatus::Ok,
       Cat({Rel32({0x0F, 0x85}, T, far), Rel32({0xE9}, T + 6, S + 6)}), 6},
      {"hinted jcc loses its hint", {0x3E, 0x75, 0x10, 0x8B, 0xFF}, false, S, T, TrampolineStatus::Ok,
       Cat({Rel32({0x0F, 0x85}, T, S + 3 + 0x10), {0x8B, 0xFF}, Rel32({0xE9}, T + 8, S + 5)}), 5},
      {"normal prologue", {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10}, false, S, T, TrampolineStatus::Ok,
       Cat({{0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10}, Rel32({0xE9}, T + 6, S + 6)}), 6},
      {"hot-patch prologue", {0x8B, 0xFF, 0x55, 0x8B, 0xEC}, false, S, T, TrampolineStatus::Ok,
       Cat({{0x8B, 0xFF, 0x55, 0x8B, 0xEC}, Rel32({0xE9}, T + 5, S + 5)}), 5},
      {"SEH prologue", {0x6A, 0xFF, 0x68, 0x78, 0x56, 0x34, 0x12}, false, S, T, TrampolineStatus::Ok,
       Cat({{0x6A, 0xFF, 0x68, 0x78, 0x56, 0x34, 0x12}, Rel32({0xE9}, T + 7, S + 7)}), 7},
      {"long last instruction", {0x50, 0x50, 0x50, 0x50, 0xC7, 0x05, 1, 2, 3, 4, 5, 6, 7, 8}, false, S, T,
       TrampolineStatus::Ok,
       Cat({{0x50, 0x50, 0x50, 0x50, 0xC7, 0x05, 1, 2, 3, 4, 5, 6, 7, 8}, Rel32({0xE9}, T + 14, S + 14)}), 14},
      {"loop refused", {0xE2, 0x10, 0x55, 0x8B, 0xEC}, false, S, T, TrampolineStatus::UnsafeInstruction, {}, 0},
      {"jecxz refused", {0x55, 0xE3, 0x10, 0x8B, 0xEC}, false, S, T, TrampolineStatus::UnsafeInstruction, {}, 0},
      {"jcc into the stolen bytes", {0x74, 0x01, 0x55, 0x8B, 0xEC}, false, S, T,
       TrampolineStatus::UnsafeInstruction, {}, 0},
      {"jmp back to the routine start", {0x55, 0x8B, 0xEC, 0xEB, 0xFB}, false, S, T,
       TrampolineStatus::UnsafeInstruction, {}, 0},
      {"jcc to the end of the stolen bytes", {0x74, 0x03, 0x55, 0x8B, 0xEC}, false, S, T, TrampolineStatus::Ok,
       Cat({Rel32({0x0F, 0x84}, T, S + 5), {0x55, 0x8B, 0xEC}, Rel32({0xE9}, T + 9, S + 5)}), 5},
      {"call to its next instruction", {0xE8, 0, 0, 0, 0, 0x58}, false, S, T,
       TrampolineStatus::UnsafeInstruction, {}, 0},
      {"undecodable start (VEX)", {0xC5, 0xF8, 0x77, 0x90, 0x90}, false, S, T, TrampolineStatus::Undecodable,
       {}, 0},
      {"undecodable second instruction", {0x55, 0x0F, 0x0F, 0xC1, 0xB4}, false, S, T,
       TrampolineStatus::Undecodable, {}, 0},
      {"truncated before five bytes", {0x55, 0x8B, 0xEC}, true, S, T, TrampolineStatus::Undecodable, {}, 0},
      {"jmp target wraps past zero", Rel32({0xE9}, 0xFFFFFF00, 0x00000100), false, 0xFFFFFF00, 0x7FFF0000,
       TrampolineStatus::Ok, Rel32({0xE9}, 0x7FFF0000, 0x00000100), 5},
      {"jump back wraps past zero", {0x55, 0x8B, 0xEC, 0x56, 0x57}, false, 0xFFFFFFFD, 0x00010000,
       TrampolineStatus::Ok, Cat({{0x55, 0x8B, 0xEC, 0x56, 0x57}, Rel32({0xE9}, 0x00010005, 0x00000002)}), 5},
  };
}

// Runs each row against a plan filled with marker values, so the same loop checks both the output
// of an accepted plan and the untouched state of a refused one.
TEST(PlanTrampoline, CopiesReaimsAndRefuses) {
  for (const PlanCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Bytes source = c.start;
    // The starts that get padded are shorter than 32 bytes, so this only appends nops and never
    // cuts a row's own bytes.
    if (!c.exact) source.resize(32, 0x90);
    TrampolinePlan plan;
    std::memset(plan.code, 0xAB, sizeof plan.code);
    plan.codeSize = 99;
    plan.stolenSize = 77;
    // Must be taken after the markers are set, because the refusal branch compares the plan with
    // this copy.
    TrampolinePlan before = plan;

    TrampolineStatus status = PlanTrampoline(source.data(), source.size(), c.source, c.trampoline, &plan);
    // Comparing names makes a failure readable, but it can tell statuses apart only while ToString
    // gives each a different text, which StatusNamesAreDistinct checks.
    EXPECT_STREQ(ToString(status), ToString(c.status));
    if (c.status == TrampolineStatus::Ok) {
      EXPECT_EQ(plan.stolenSize, c.stolen);
      EXPECT_EQ(Hex(plan.code, plan.codeSize), Hex(c.code.data(), c.code.size()));
    } else {
      EXPECT_EQ(std::memcmp(&plan, &before, sizeof plan), 0) << "a refused plan must be left alone";
    }
  }
}

// The five bytes are complete one- and two-byte instructions, enough for a jump, so the null
// output pointer is the only reason to refuse the second call. Which status comes back is left
// open.
TEST(PlanTrampoline, NullInputsAreRefused) {
  TrampolinePlan plan;
  const uint8_t code[] = {0x55, 0x8B, 0xEC, 0x56, 0x57};
  EXPECT_NE(PlanTrampoline(nullptr, 5, kSource, kTrampoline, &plan), TrampolineStatus::Ok);
  EXPECT_NE(PlanTrampoline(code, sizeof code, kSource, kTrampoline, nullptr), TrampolineStatus::Ok);
}

TEST(PlanTrampoline, StatusNamesAreDistinct) {
  const TrampolineStatus all[] = {TrampolineStatus::Ok, TrampolineStatus::Undecodable,
                                  TrampolineStatus::UnsafeInstruction, TrampolineStatus::RoutineTooShort,
                                  TrampolineStatus::TrampolineTooLarge};
  for (auto a : all) {
    for (auto b : all) {
      if (a != b) {
        EXPECT_STRNE(ToString(a), ToString(b));
      }
    }
  }
}

}  // namespace
}  // namespace kestrovan
