// The instruction-length decoder and the trampoline planner over random code
// bytes, with Zydis as the reference: every accepted instruction has Zydis's
// length and branch form, and every plan is either refused or moves the routine's
// first instructions so that they do at the trampoline what they did at the routine.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/trampoline.h"
#include "platform/x86_decoder.h"
#include "properties/fuzz_input.h"
#include "properties/fuzz_properties.h"
#include "properties/zydis_reference.h"

namespace kestrovan::fuzz {

namespace {

const ZydisReference& Zydis() {
  static const ZydisReference zydis;
  return zydis;
}

std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X ", p[i]);
    s += b;
  }
  return s;
}

std::string HexAddress(uint32_t a) {
  char b[12];
  std::snprintf(b, sizeof b, "0x%08X", a);
  return b;
}

// The decoder on the bytes at one place, `available` of them readable (exactly so:
// a read past them is a sanitizer report).
std::string CheckOneDecode(const uint8_t* code, size_t available) {
  auto where = [&] { return "DecodeX86(" + Hex(code, available < 16 ? available : 16) + ")"; };
  X86Instruction ins;
  ins.length = 0xEE;
  if (!DecodeX86(code, available, &ins)) {
    if (ins.length != 0xEE) return where() + ": a refusal changed the output";
    return {};
  }
  const Reference ref = Zydis().Decode(code, available);
  if (!ref.valid) return where() + ": accepted, Zydis refuses";
  if (ins.length != ref.length) {
    return where() + ": length " + std::to_string(ins.length) + ", Zydis " + std::to_string(ref.length);
  }
  if (ins.branch != ref.branch ||
      (ref.branch != X86Branch::None && (ins.relOffset != ref.relOffset || ins.relSize != ref.relSize))) {
    return where() + ": relative branch differs from Zydis";
  }
  if (ins.branch == X86Branch::None && ref.relative) return where() + ": a relative operand taken for none";
  if (ins.endsFlow != ref.endsFlow) return where() + ": flow end differs from Zydis";
  // The same bytes cut short are refused; more bytes behind change nothing.
  X86Instruction other;
  if (DecodeX86(code, ins.length - 1u, &other)) return where() + ": accepted cut one byte short";
  if (!DecodeX86(code, ins.length, &other) || std::memcmp(&other, &ins, sizeof ins) != 0) {
    return where() + ": decodes otherwise with only its own bytes";
  }
  return {};
}

uint32_t BranchTarget(uint32_t at, const Reference& r) {
  return at + r.length + static_cast<uint32_t>(r.displacement);
}

}  // namespace

std::string CheckX86Decoder(const uint8_t* data, size_t size) {
  // An instruction at every offset, each read with only the bytes to the end.
  for (size_t at = 0; at <= size; ++at) {
    std::vector<uint8_t> code(data + at, data + size);
    if (std::string problem = CheckOneDecode(code.data(), code.size()); !problem.empty()) return problem;
  }
  return {};
}

std::string CheckTrampolinePlan(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t where = input.Byte();
  // Near each other most of the time, as the hook kit places trampolines, anywhere otherwise.
  const uint32_t source = input.U32();
  const uint32_t trampoline = (where & 1) ? input.U32() : source + (static_cast<uint32_t>(input.U16()) << 4);
  const std::string rest = input.Rest();
  const std::vector<uint8_t> code(rest.begin(), rest.end());
  auto what = [&] {
    return "plan for " + Hex(code.data(), code.size() < 24 ? code.size() : 24) + "at " + HexAddress(source) +
           " to " + HexAddress(trampoline);
  };

  TrampolinePlan plan;
  std::memset(plan.code, 0xAB, sizeof plan.code);
  plan.codeSize = 99;
  plan.stolenSize = 77;
  const TrampolinePlan before = plan;
  const TrampolineStatus status = PlanTrampoline(code.data(), code.size(), source, trampoline, &plan);
  if (status != TrampolineStatus::Ok) {
    if (std::memcmp(&plan, &before, sizeof plan) != 0) return what() + ": a refused plan was changed";
    return {};
  }
  if (plan.stolenSize < kHookJumpSize || plan.stolenSize > kMaxStolenSize || plan.stolenSize > code.size()) {
    return what() + ": steals " + std::to_string(plan.stolenSize) + " bytes";
  }
  if (plan.codeSize > kTrampolineCapacity)
    return what() + ": code of " + std::to_string(plan.codeSize) + " bytes";

  // The moved instructions, read by Zydis at both places, one by one.
  size_t from = 0, to = 0;
  bool flowEnded = false;
  while (from < kHookJumpSize && !flowEnded) {
    const Reference o = Zydis().Decode(code.data() + from, code.size() - from);
    if (!o.valid) return what() + ": moves bytes Zydis cannot read at +" + std::to_string(from);
    if (to >= plan.codeSize) return what() + ": instruction at +" + std::to_string(from) + " is missing";
    const Reference t = Zydis().Decode(plan.code + to, plan.codeSize - to);
    if (!t.valid) return what() + ": trampoline bytes Zydis cannot read at +" + std::to_string(to);
    const uint32_t at = source + static_cast<uint32_t>(from);
    if (!o.relative) {
      if (t.length != o.length || std::memcmp(plan.code + to, code.data() + from, o.length) != 0) {
        return what() + ": instruction at +" + std::to_string(from) + " not copied as it is";
      }
    } else {
      const uint32_t target = BranchTarget(at, o);
      if (!t.relative || t.mnemonic != o.mnemonic ||
          BranchTarget(trampoline + static_cast<uint32_t>(to), t) != target) {
        return what() + ": branch at +" + std::to_string(from) + " does not reach " + HexAddress(target);
      }
      if (target - source < plan.stolenSize) return what() + ": a branch into the stolen bytes is moved";
      if (o.mnemonic == ZYDIS_MNEMONIC_CALL && target == at + o.length)
        return what() + ": a call to the next instruction is moved";
    }
    from += o.length;
    to += t.length;
    flowEnded = o.endsFlow;
  }
  if (from < kHookJumpSize) {
    // The routine ended early: the rest of the stolen bytes are padding.
    if (plan.stolenSize != kHookJumpSize) return what() + ": steals more than the jump past a routine's end";
    for (size_t i = from; i < kHookJumpSize; ++i) {
      if (i >= code.size() || (code[i] != 0xCC && code[i] != 0x90))
        return what() + ": steals code past a routine's end";
    }
  } else if (plan.stolenSize != from) {
    return what() + ": steals " + std::to_string(plan.stolenSize) + " bytes of " + std::to_string(from) +
           " moved";
  }
  if (!flowEnded) {
    const Reference back = Zydis().Decode(plan.code + to, plan.codeSize - to);
    if (!back.valid || back.mnemonic != ZYDIS_MNEMONIC_JMP || !back.relative ||
        BranchTarget(trampoline + static_cast<uint32_t>(to), back) !=
            source + static_cast<uint32_t>(plan.stolenSize)) {
      return what() + ": no jump back to " + HexAddress(source + static_cast<uint32_t>(plan.stolenSize));
    }
    to += back.length;
  }
  if (to != plan.codeSize)
    return what() + ": " + std::to_string(plan.codeSize - to) + " bytes more in the trampoline";
  return {};
}

}  // namespace kestrovan::fuzz
