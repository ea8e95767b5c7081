// Guarded access under real faults: unmapped, freed, protected and guard pages, bad
// calls, faults deep inside routines that pushed stack, SEH frames and x87 values,
// nested guards, several threads. After all of it the process runs on.
#include "platform/guarded_memory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace kestrovan {
namespace {

//-----------------------------------------------------------------------------
// Hand-written routines (the compiler would neither clobber registers nor fault
// the way foreign code does)
//-----------------------------------------------------------------------------

struct RegisterSnapshot {
  // The assembly stores through these fixed offsets, so the order and size of the fields must
  // match it. Both esp values are taken with the four saved registers still pushed, so they are
  // equal when the call leaves the stack balanced.
  uint32_t espBefore;  // +0
  uint32_t espAfter;   // +4
  uint32_t ebx;        // +8
  uint32_t esi;        // +12
  uint32_t edi;        // +16
  uint32_t ebp;        // +20
  uint32_t eflags;     // +24
};

// The same four values stand as literals in the assembly of InvokeWithSentinels; change both
// together. Each register gets its own value, so a swap shows as well as a loss.
constexpr uint32_t kSentinelEbx = 0x0B0B0B0B, kSentinelEsi = 0x5E5E5E5E;
constexpr uint32_t kSentinelEdi = 0xD1D1D1D1, kSentinelEbp = 0xEBEBEBEB;

struct FaultPlan {
  uint32_t badAddress;  // +0 read after the routine has made a mess
  // When set, fs:0 still points at a frame in the routine's abandoned stack at the moment of the
  // fault, so recovery has to put the old chain head back too.
  uint32_t pushFrame;   // +4 non-zero: push an SEH frame that declines first
};

// C linkage gives the assembly a plain symbol to call, and the int result fills all of eax.
extern "C" int kestrovan_test_GuardedInvokeC(void (*fn)(void*), void* context) {
  return GuardedInvoke(fn, context) ? 1 : 0;
}

extern "C" EXCEPTION_DISPOSITION __cdecl kestrovan_test_DecliningHandler(EXCEPTION_RECORD*, void*,
                                                                         CONTEXT*, void*) {
  return ExceptionContinueSearch;
}

// Counts resumed faults only. The test compares it with the value it read beforehand, not with an
// absolute number.
std::atomic<int> g_selfHandledFaults{0};
extern "C" void kestrovan_test_SelfHandledResume();
extern "C" EXCEPTION_DISPOSITION __cdecl kestrovan_test_RecoveringHandler(EXCEPTION_RECORD* record,
                                                                          void*, CONTEXT* context,
                                                                          void*) {
  // A handler is also called while its frame is being unwound. Resuming or counting then would be
  // wrong, so it acts only on the first, searching pass.
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0)
    return ExceptionContinueSearch;
  ++g_selfHandledFaults;
  // Moves execution past the faulting load; with Eip unchanged the same load would fault again.
  // The stack pointer stays as it was at the fault, so the code at the label finds its SEH frame
  // on top and can unlink it.
  context->Eip = reinterpret_cast<DWORD>(&kestrovan_test_SelfHandledResume);
  return ExceptionContinueExecution;
}

// int InvokeWithSentinels(fn, context, RegisterSnapshot* out): loads sentinels into
// the callee-saved registers, calls GuardedInvoke and records what came back.
extern "C" int kestrovan_test_InvokeWithSentinels(void (*fn)(void*), void* context,
                                                  RegisterSnapshot* out);
// void FaultAfterMess(FaultPlan*): clobbers every register, pushes stack (and an SEH
// frame), sets DF, loads the x87 stack and changes its control word, then faults.
extern "C" void kestrovan_test_FaultAfterMess(void* plan);
// void SelfHandledFault(uint32_t* badAddress): faults under its own SEH frame,
// whose handler resumes it; it then returns normally.
extern "C" void kestrovan_test_SelfHandledFault(void* badAddress);
// Faulting instruction outside any guard, for a test-owned handler to skip.
extern "C" void kestrovan_test_UnguardedFault(uint32_t badAddress);
// These two are labels around a single load, not functions to call: the first is compared with the
// faulting Eip, the second is where execution resumes.
extern "C" void kestrovan_test_UnguardedFaultInsn();
extern "C" void kestrovan_test_UnguardedFaultAfter();

// In InvokeWithSentinels 28(%esp) is first `out`: 16 bytes of saved registers, 4 of return
// address, 8 of arguments. After `out` is pushed the same offset gives `context`, and after that
// push `fn`, which is the order a cdecl call needs. FaultAfterMess never cleans up or returns: if
// its read were to succeed, ud2 would fault instead. SelfHandledFault dereferences its argument
// itself, found at 16(%esp) below three pushes and the return address, and unlinks its frame on
// the way out.
asm(R"(
    .text
_kestrovan_test_InvokeWithSentinels:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 28(%esp), %eax
    movl %esp, 0(%eax)
    pushl %eax
    movl $0x0B0B0B0B, %ebx
    movl $0x5E5E5E5E, %esi
    movl $0xD1D1D1D1, %edi
    movl $0xEBEBEBEB, %ebp
    pushl 28(%esp)
    pushl 28(%esp)
    call _kestrovan_test_GuardedInvokeC
    addl $8, %esp
    popl %ecx
    movl %esp, 4(%ecx)
    movl %ebx, 8(%ecx)
    movl %esi, 12(%ecx)
    movl %edi, 16(%ecx)
    movl %ebp, 20(%ecx)
    pushfl
    popl 24(%ecx)
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

_kestrovan_test_FaultAfterMess:
    movl 4(%esp), %eax
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    subl $512, %esp
    movl $0x12345678, 0(%esp)
    cmpl $0, 4(%eax)
    je 1f
    pushl $_kestrovan_test_DecliningHandler
    pushl %fs:0
    movl %esp, %fs:0
1:
    pushl $0x007F
    fldcw (%esp)
    fld1
    fldpi
    fldz
    std
    movl 0(%eax), %ecx
    movl $0xAAAAAAAA, %ebx
    movl $0xBBBBBBBB, %esi
    movl $0xCCCCCCCC, %edi
    movl $0xDDDDDDDD, %ebp
    movl (%ecx), %eax
    ud2

_kestrovan_test_SelfHandledFault:
    pushl %ebx
    pushl $_kestrovan_test_RecoveringHandler
    pushl %fs:0
    movl %esp, %fs:0
    movl 16(%esp), %eax
    movl (%eax), %eax
_kestrovan_test_SelfHandledResume:
    popl %ecx
    movl %ecx, %fs:0
    addl $4, %esp
    popl %ebx
    ret

_kestrovan_test_UnguardedFault:
    movl 4(%esp), %eax
_kestrovan_test_UnguardedFaultInsn:
    movl (%eax), %eax
_kestrovan_test_UnguardedFaultAfter:
    ret
)");

// On 32-bit Windows fs:0 holds the head of the thread's SEH chain. The asm is volatile so that two
// calls give two real reads, which the before and after comparison depends on.
uint32_t SehHead() {
  uint32_t head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

struct FpuState {
  uint16_t control;
  uint16_t tags;
};
// fnstenv stores the 28-byte environment and then masks the x87 exceptions, so fldenv loads it
// back to leave the state as found. The control word is in the low half of env[0], the tag word in
// that of env[2]; two set bits mark a register empty, so 0xFFFF means all eight are.
FpuState ReadFpuState() {
  uint32_t env[7];
  asm volatile("fnstenv %0\n\tfldenv %0" : "+m"(env));
  return {static_cast<uint16_t>(env[0]), static_cast<uint16_t>(env[2])};
}

//-----------------------------------------------------------------------------
// Memory with chosen states
//-----------------------------------------------------------------------------

constexpr size_t kPage = 4096;
// Failures are repeated so that a recovery which leaves something behind has the chance to add up.
constexpr int kRepeats = 2000;

uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Owns one VirtualAlloc range. With MEM_RESERVE alone the addresses are taken but no page is
// behind them, so any access faults.
struct Region {
  uint8_t* base = nullptr;
  explicit Region(DWORD protect, DWORD type = MEM_COMMIT | MEM_RESERVE, size_t size = kPage) {
    base = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, type, protect));
  }
  ~Region() {
    // MEM_RELEASE demands a size of 0 and the base address of the allocation; it frees the whole
    // range.
    if (base != nullptr) VirtualFree(base, 0, MEM_RELEASE);
  }
};

// Writes to the page before releasing it, so the address was in real use. It stays unmapped only
// until another allocation takes the range.
uint32_t FreedAddress() {
  void* p = VirtualAlloc(nullptr, kPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  static_cast<volatile uint8_t*>(p)[0] = 1;
  VirtualFree(p, 0, MEM_RELEASE);
  return Addr(p) + 16;
}

// Reserves two pages once and decommits the second. The range is never released, so no other
// allocation can land there and each call returns the same address.
uint32_t DecommittedAddress() {
  static uint8_t* p = nullptr;
  if (p == nullptr) {
    p = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * kPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    p[kPage] = 1;
    VirtualFree(p + kPage, kPage, MEM_DECOMMIT);
  }
  return Addr(p + kPage);
}

//-----------------------------------------------------------------------------
// Reads and writes
//-----------------------------------------------------------------------------

struct BadAddressCase {
  const char* name;
  // A function rather than a value, so the address is made when a test asks for it: the freed case
  // gets a new allocation and release each time.
  uint32_t (*address)();
};

Region g_reserved(PAGE_NOACCESS, MEM_RESERVE);
Region g_noAccess(PAGE_NOACCESS);
// Readable, so it is missing from kUnreadable and serves the write tests only.
Region g_readOnly(PAGE_READONLY);

// Each entry is unreadable for a different reason. The last one does not wrap for a 4-byte read
// (0xFFFFFFF0 + 4 = 0xFFFFFFF4), so it tests the memory and not the range arithmetic.
const BadAddressCase kUnreadable[] = {
    {"null", [] { return 0u; }},
    {"low page", [] { return 0x00000FF0u; }},
    {"reserved only", [] { return Addr(g_reserved.base) + 8; }},
    {"freed after use", [] { return FreedAddress(); }},
    {"decommitted", [] { return DecommittedAddress(); }},
    {"no access", [] { return Addr(g_noAccess.base); }},
    {"kernel half", [] { return 0x80000000u; }},
    {"top of address space", [] { return 0xFFFFFFF0u; }},
};

TEST(GuardedMemory, ReadsOfUnreadableMemoryFailAndTheProcessRunsOn) {
  for (const BadAddressCase& c : kUnreadable) {
    SCOPED_TRACE(c.name);
    const uint32_t address = c.address();
    for (int i = 0; i < kRepeats; ++i) {
      uint32_t out = 0xC0FFEE;
      ASSERT_FALSE(GuardedRead(address, &out, sizeof out)) << "repeat " << i;
      uint32_t pointer = 0x5A5A5A5A;
      ASSERT_FALSE(ReadForeignPointer(address, &pointer));
      ASSERT_EQ(pointer, 0x5A5A5A5Au) << "output must stay unchanged on failure";
    }
  }
  // A good read after thousands of failed ones shows that the recoveries left the guard usable.
  const uint32_t value = 0x01234567;
  uint32_t out = 0;
  EXPECT_TRUE(GuardedRead(Addr(&value), &out, sizeof out));
  EXPECT_EQ(out, value);
}

TEST(GuardedMemory, WritesToUnwritableMemoryFailAndLeaveItUnchanged) {
  const uint8_t before = g_readOnly.base[0];
  const uint32_t value = 0xDEADBEEF;
  // The last target is the machine code of a function, which lies in pages that are executable but
  // not writable.
  const uint32_t targets[] = {0u, Addr(g_reserved.base), FreedAddress(), Addr(g_noAccess.base),
                              Addr(g_readOnly.base), Addr(reinterpret_cast<const void*>(&ReadFpuState))};
  for (uint32_t target : targets) {
    SCOPED_TRACE(target);
    for (int i = 0; i < kRepeats; ++i) ASSERT_FALSE(GuardedWrite(target, &value, sizeof value));
  }
  EXPECT_EQ(g_readOnly.base[0], before);

  Region writable(PAGE_READWRITE);
  ASSERT_TRUE(GuardedWrite(Addr(writable.base + 100), &value, sizeof value));
  EXPECT_EQ(std::memcmp(writable.base + 100, &value, sizeof value), 0);
}

// The 8-byte accesses start 4 bytes before the page border, so half of each lies in the no-access
// page. The 4-byte read from the same start succeeds, which pins the failure on the second half.
// Whether a failed write changed the first half is not checked.
TEST(GuardedMemory, AccessStraddlingIntoAnUnreadablePageFails) {
  Region two(PAGE_READWRITE, MEM_COMMIT | MEM_RESERVE, 2 * kPage);
  // VirtualProtect fails without a place to store the old protection, even though it is not used
  // here.
  DWORD old;
  ASSERT_TRUE(VirtualProtect(two.base + kPage, kPage, PAGE_NOACCESS, &old));
  std::memset(two.base + kPage - 4, 0x42, 4);
  uint8_t out[8] = {};
  EXPECT_FALSE(GuardedRead(Addr(two.base + kPage - 4), out, sizeof out));
  EXPECT_TRUE(GuardedRead(Addr(two.base + kPage - 4), out, 4));
  EXPECT_EQ(out[3], 0x42);
  const uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(GuardedWrite(Addr(two.base + kPage - 4), in, sizeof in));
}

TEST(GuardedMemory, GuardPageAccessFails) {
  Region guarded(PAGE_READWRITE | PAGE_GUARD);
  uint32_t out;
  // Read once only: the system clears PAGE_GUARD on the first access, so a second read would find
  // an ordinary page. The fault also has its own exception code, not that of an access violation.
  EXPECT_FALSE(GuardedRead(Addr(guarded.base), &out, sizeof out));
}

TEST(GuardedMemory, RangesRunningPastTheAddressSpaceFail) {
  uint8_t out[32];
  // 0xFFFFFFF8 + 16 passes 2^32 and wraps to 8 in 32 bits, so an end computed that way would look
  // smaller than the start.
  EXPECT_FALSE(GuardedRead(0xFFFFFFF8u, out, 16));
  EXPECT_TRUE(GuardedRead(0u, out, 0)) << "an empty read touches nothing";
}

TEST(GuardedMemory, ForeignPointersOutsideTheTrustedRangeAreRefused) {
  // The values sit on both sides of each limit: 0x10000 and 0xFFFDFFFF are the lowest and highest
  // accepted, their outer neighbours are refused. The cell itself is readable, so a refusal comes
  // from the value found in it, and `out` then keeps its 7.
  const uint32_t cells[] = {0x0000FFFF, 0x00010000, 0xFFFDFFFF, 0xFFFE0000, 0};
  for (uint32_t cell : cells) {
    SCOPED_TRACE(cell);
    uint32_t out = 7;
    const bool accepted = ReadForeignPointer(Addr(&cell), &out);
    EXPECT_EQ(accepted, cell >= 0x10000 && cell <= 0xFFFDFFFF);
    EXPECT_EQ(out, accepted ? cell : 7u);
  }
}

//-----------------------------------------------------------------------------
// Guarded calls
//-----------------------------------------------------------------------------

void CallNull(void*) {
  // Volatile, so the compiler has to load the pointer and make the call instead of acting on a
  // null it can see.
  void (*volatile fn)() = nullptr;
  fn();
}
void CallNoAccessCode(void*) {
  // Here the instruction fetch faults, not a data access, so Eip itself is the bad address.
  reinterpret_cast<void (*)()>(g_noAccess.base)();
}
void IllegalInstruction(void*) { asm volatile("ud2"); }
// hlt is reserved for the kernel; in user mode it raises a privileged-instruction exception.
void PrivilegedInstruction(void*) { asm volatile("hlt"); }
// Needs a context that points to an int of 0. The volatile copies keep the division from being
// folded or dropped.
void DivideByZero(void* context) {
  volatile int zero = *static_cast<int*>(context);
  volatile int result = 100 / zero;
  (void)result;
}
void WriteToReadOnly(void*) { *reinterpret_cast<volatile uint32_t*>(g_readOnly.base) = 1; }

struct FaultingCall {
  const char* name;
  void (*fn)(void*);
};
const FaultingCall kFaultingCalls[] = {
    {"call through null", &CallNull},
    {"call into no-access memory", &CallNoAccessCode},
    {"illegal instruction", &IllegalInstruction},
    {"privileged instruction", &PrivilegedInstruction},
    {"integer divide by zero", &DivideByZero},
    {"write to read-only page", &WriteToReadOnly},
};

TEST(GuardedMemory, FaultingCallsFailAndTheProcessRunsOn) {
  // Passed to all the calls in the table, though only DivideByZero reads it.
  int zero = 0;
  for (const FaultingCall& c : kFaultingCalls) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kRepeats; ++i) ASSERT_FALSE(GuardedInvoke(c.fn, &zero)) << "repeat " << i;
  }
  EXPECT_FALSE(GuardedInvoke(nullptr, nullptr));
}

TEST(GuardedMemory, SucceedingCallReturnsItsWork) {
  struct Work {
    int in;
    int out;
  } work{21, 0};
  ASSERT_TRUE(GuardedInvoke([](void* p) {
    Work* w = static_cast<Work*>(p);
    w->out = w->in * 2;
  }, &work));
  EXPECT_EQ(work.out, 42);
}

TEST(GuardedMemory, FaultDeepInAMessyRoutineRestoresTheCallersState) {
  for (uint32_t pushFrame : {0u, 1u}) {
    SCOPED_TRACE(pushFrame ? "routine pushed its own declining SEH frame" : "no SEH frame");
    for (const BadAddressCase& c : kUnreadable) {
      SCOPED_TRACE(c.name);
      FaultPlan plan{c.address(), pushFrame};
      const uint32_t sehBefore = SehHead();
      const FpuState fpuBefore = ReadFpuState();
      RegisterSnapshot regs{};
      const int result = kestrovan_test_InvokeWithSentinels(&kestrovan_test_FaultAfterMess, &plan, &regs);
      // Read straight after the call, before the checks below can run floating-point code of their
      // own.
      const FpuState fpuAfter = ReadFpuState();
      EXPECT_EQ(result, 0);
      EXPECT_EQ(regs.espAfter, regs.espBefore);
      EXPECT_EQ(regs.ebx, kSentinelEbx);
      EXPECT_EQ(regs.esi, kSentinelEsi);
      EXPECT_EQ(regs.edi, kSentinelEdi);
      EXPECT_EQ(regs.ebp, kSentinelEbp);
      // Bit 0x400 is DF, which the routine sets with std. Compiled code expects it clear; left
      // set, string instructions would run backwards.
      EXPECT_EQ(regs.eflags & 0x400u, 0u) << "direction flag";
      EXPECT_EQ(SehHead(), sehBefore);
      EXPECT_EQ(fpuAfter.control, fpuBefore.control);
      EXPECT_EQ(fpuAfter.tags, 0xFFFFu) << "x87 stack must be empty again";
    }
  }
}

TEST(GuardedMemory, GuardedCodesOwnHandlerGetsItsFaultFirst) {
  // Foreign code that handles its own fault (its __try) must keep doing so.
  const int before = g_selfHandledFaults.load();
  // The null context is itself the address the routine reads. The guard reports success because
  // the routine's own handler resumed it and it returned normally.
  EXPECT_TRUE(GuardedInvoke(&kestrovan_test_SelfHandledFault, nullptr));
  EXPECT_EQ(g_selfHandledFaults.load(), before + 1);
}

TEST(GuardedMemory, InnerGuardFailsAndOuterGuardContinues) {
  struct Outer {
    bool innerResult = true;
    int stepsAfterInner = 0;
    uint32_t localSentinel = 0;
  } outer;
  ASSERT_TRUE(GuardedInvoke([](void* p) {
    Outer* o = static_cast<Outer*>(p);
    // Volatile keeps the value in this function's stack frame, so reading it after the inner
    // recovery shows the frame survived.
    volatile uint32_t local = 0xFEEDFACE;
    FaultPlan plan{0u, 1u};
    o->innerResult = GuardedInvoke(&kestrovan_test_FaultAfterMess, &plan);
    o->localSentinel = local;
    ++o->stepsAfterInner;
  }, &outer));
  EXPECT_FALSE(outer.innerResult);
  EXPECT_EQ(outer.stepsAfterInner, 1);
  EXPECT_EQ(outer.localSentinel, 0xFEEDFACEu);

  // Outer fails after a successful inner guard: the inner guard left no trace.
  bool innerOk = false;
  // The inner read has to withdraw its guard when it finishes; otherwise the write to null would
  // be sent back to a call that has already returned.
  EXPECT_FALSE(GuardedInvoke([](void* p) {
    uint32_t value = 5, out = 0;
    *static_cast<bool*>(p) = GuardedRead(Addr(&value), &out, 4) && out == 5;
    *reinterpret_cast<volatile uint32_t*>(0) = 1;
  }, &innerOk));
  EXPECT_TRUE(innerOk);
}

int g_unguardedFaultsSeen = 0;
LONG CALLBACK SkipUnguardedFault(EXCEPTION_POINTERS* info) {
  // Only the one known instruction is skipped; other faults go on to the next handler.
  if (info->ContextRecord->Eip != reinterpret_cast<DWORD>(&kestrovan_test_UnguardedFaultInsn))
    return EXCEPTION_CONTINUE_SEARCH;
  ++g_unguardedFaultsSeen;
  info->ContextRecord->Eip = reinterpret_cast<DWORD>(&kestrovan_test_UnguardedFaultAfter);
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(GuardedMemory, FaultsOutsideAGuardArePassedOn) {
  // Our handler must not swallow a fault that no guard is waiting for, even right
  // after guards have recovered from faults on this thread.
  uint32_t out;
  ASSERT_FALSE(GuardedRead(0, &out, 4));
  // The 0 puts this handler at the end of the vectored list, so those registered earlier see the
  // fault first and have to pass it on for the count to reach 1.
  PVOID handler = AddVectoredExceptionHandler(0, &SkipUnguardedFault);
  ASSERT_NE(handler, nullptr);
  kestrovan_test_UnguardedFault(0);
  RemoveVectoredExceptionHandler(handler);
  EXPECT_EQ(g_unguardedFaultsSeen, 1);
}

TEST(GuardedMemory, GuardsOnSeveralThreadsStayApart) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // `t` is copied because the loop goes on changing it; `wrong` can be a reference because the
    // threads are joined before it goes out of scope.
    threads.emplace_back([&wrong, t] {
      // 0x1000 to 0x4000, one value a thread, so a result that crossed over from another thread
      // shows as a mismatch.
      const uint32_t mine = 0x1000u * static_cast<uint32_t>(t + 1);
      for (int i = 0; i < 1000; ++i) {
        uint32_t out = 0;
        if (GuardedRead(0x10u, &out, 4)) ++wrong;
        if (!GuardedRead(Addr(&mine), &out, 4) || out != mine) ++wrong;
        // Odd rounds push the declining SEH frame, even rounds do not, so threads recover from
        // both kinds at once.
        FaultPlan plan{Addr(g_noAccess.base), static_cast<uint32_t>(i & 1)};
        if (GuardedInvoke(&kestrovan_test_FaultAfterMess, &plan)) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

//-----------------------------------------------------------------------------
// Figures
//-----------------------------------------------------------------------------

TEST(GuardedMemoryFigures, CostOfReadsAndRecoveries) {
  using Clock = std::chrono::steady_clock;
  const uint32_t value = 1;
  uint32_t out = 0;
  // Fewer faults than reads, since each one goes through the system's exception dispatch. The
  // averages are only printed, with no limit to fail on: 20 ms for the reads would give 100 ns
  // each.
  constexpr int kReads = 200000, kFaults = 5000;
  auto t0 = Clock::now();
  for (int i = 0; i < kReads; ++i) GuardedRead(Addr(&value), &out, 4);
  auto t1 = Clock::now();
  for (int i = 0; i < kFaults; ++i) GuardedRead(0, &out, 4);
  auto t2 = Clock::now();
  const double readNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / kReads;
  const double faultUs = std::chrono::duration<double, std::micro>(t2 - t1).count() / kFaults;
  std::printf("[figures] guarded 4-byte read: %.1f ns; recovered fault: %.2f us\n", readNs, faultUs);
}

}  // namespace
}  // namespace kestrovan
