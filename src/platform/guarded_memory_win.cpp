// Guarded access, Windows (i686)
// - Recovery record: one per active guard, on the guard's own stack, linked per
//   thread so that guards nest. It doubles as an SEH registration record.
// - GuardedCall / GuardRecover: the assembler routine that runs fn(context) and the
//   point a fault resumes at.
// - Fault handlers: a vectored handler (first in line) and the record's own frame
//   handler, which catches faults the guarded code's own SEH frames passed on.
// - GuardedRead, GuardedWrite, GuardedInvoke, ReadForeignPointer.
//
// GCC has no __try on i686, so a fault is recovered by rewriting the faulting
// thread's context: esp goes back to where the guard started (whatever the faulting
// code pushed is discarded), eip to the recovery point, which restores the
// callee-saved registers, the SEH chain and the FPU/SSE control state and makes
// the guard report failure. Code inside a guard must not throw C++ exceptions.
#include "platform/guarded_memory.h"

#include <windows.h>

#include <cstring>

static_assert(sizeof(void*) == 4, "the guard routine is written for 32-bit x86");

namespace kestrovan {

//-----------------------------------------------------------------------------
// Recovery record
//-----------------------------------------------------------------------------

namespace {

struct GuardRecord {
  // SEH registration (EXCEPTION_REGISTRATION_RECORD); fs:[0] points here while
  // the guarded routine runs and nothing else has pushed a frame.
  GuardRecord* sehNext;   // +0
  void* sehHandler;       // +4
  GuardRecord* previous;  // +8  enclosing guard of this thread
  uint32_t esp;           // +12 stack pointer of the recovery point
  uint16_t fpuControl;    // +16 x87 control word at guard entry
  uint16_t padding;       // +18
  uint32_t mxcsr;         // +20 SSE control/status at guard entry
};
static_assert(offsetof(GuardRecord, esp) == 12 && offsetof(GuardRecord, fpuControl) == 16 &&
                  offsetof(GuardRecord, mxcsr) == 20,
              "offsets are hard-coded in the guard routine");

}  // namespace

//-----------------------------------------------------------------------------
// GuardedCall / GuardRecover
//-----------------------------------------------------------------------------

// int GuardedCall(GuardRecord* record, void (*fn)(void*), void* context): 1 when fn
// returned. A fault resumes at GuardRecover with esp = record->esp and eax = record,
// which returns 0 from the same frame.
extern "C" int kestrovan_GuardedCall(GuardRecord* record, void (*fn)(void*), void* context);
extern "C" void kestrovan_GuardRecover();

asm(R"(
    .text
    .p2align 4
_kestrovan_GuardedCall:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    # 16(%esp) return address, 20 record, 24 fn, 28 context
    movl 20(%esp), %eax
    movl %esp, 12(%eax)
    fnstcw 16(%eax)
    stmxcsr 20(%eax)
    movl %fs:0, %ecx
    movl %ecx, 0(%eax)
    movl %eax, %fs:0
    pushl 28(%esp)
    call *28(%esp)
    addl $4, %esp
    movl 20(%esp), %eax
    movl 0(%eax), %ecx
    movl %ecx, %fs:0
    movl $1, %eax
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .p2align 4
_kestrovan_GuardRecover:
    # Drop every SEH frame pushed since the guard began, together with ours.
    movl 0(%eax), %ecx
    movl %ecx, %fs:0
    # The x87 stack was empty at the call; the faulting code may have left values.
    fninit
    fldcw 16(%eax)
    ldmxcsr 20(%eax)
    cld
    xorl %eax, %eax
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

//-----------------------------------------------------------------------------
// Fault handlers
//-----------------------------------------------------------------------------

namespace {

DWORD g_tlsIndex = TLS_OUT_OF_INDEXES;
PVOID g_vectoredHandler = nullptr;
bool g_vectoredHandlerRetired = false;  // removed at module teardown; never re-added
SRWLOCK g_installLock = SRWLOCK_INIT;

bool IsRecoverableFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_GUARD_PAGE:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
      return true;
    default:
      // Not stack overflow: the guard page would stay disarmed. Not breakpoints or
      // single steps: they belong to a debugger.
      return false;
  }
}

void ResumeAtRecoveryPoint(CONTEXT* context, GuardRecord* record) {
  context->Eip = reinterpret_cast<DWORD>(&kestrovan_GuardRecover);
  context->Esp = record->esp;
  context->Eax = reinterpret_cast<DWORD>(record);
  context->EFlags &= ~0x400u;  // DF
}

GuardRecord* ActiveRecord() {
  if (g_tlsIndex == TLS_OUT_OF_INDEXES) return nullptr;
  return static_cast<GuardRecord*>(TlsGetValue(g_tlsIndex));
}

GuardRecord* CurrentSehHead() {
  GuardRecord* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

// First in line for every exception of the process: claims a fault only when the
// innermost SEH frame is our own, i.e. the guarded code has no handler of its own
// that might want it. Otherwise the frame handler below gets its turn.
LONG CALLBACK GuardVectoredHandler(EXCEPTION_POINTERS* info) {
  if (!IsRecoverableFault(info->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  const DWORD lastError = GetLastError();
  GuardRecord* record = ActiveRecord();
  SetLastError(lastError);
  if (record == nullptr || CurrentSehHead() != record) return EXCEPTION_CONTINUE_SEARCH;
  ResumeAtRecoveryPoint(info->ContextRecord, record);
  return EXCEPTION_CONTINUE_EXECUTION;
}

// The record's SEH handler: reached when the guarded code's own frames declined.
extern "C" EXCEPTION_DISPOSITION __cdecl kestrovan_GuardFrameHandler(EXCEPTION_RECORD* exception,
                                                                     void* establisherFrame,
                                                                     CONTEXT* context, void*) {
  if ((exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0)
    return ExceptionContinueSearch;
  if (!IsRecoverableFault(exception->ExceptionCode)) return ExceptionContinueSearch;
  ResumeAtRecoveryPoint(context, static_cast<GuardRecord*>(establisherFrame));
  return ExceptionContinueExecution;
}

bool EnsureHandlersInstalled() {
  if (g_vectoredHandler != nullptr) return true;
  AcquireSRWLockExclusive(&g_installLock);
  if (g_tlsIndex == TLS_OUT_OF_INDEXES) g_tlsIndex = TlsAlloc();
  if (g_tlsIndex != TLS_OUT_OF_INDEXES && g_vectoredHandler == nullptr && !g_vectoredHandlerRetired)
    g_vectoredHandler = AddVectoredExceptionHandler(1, &GuardVectoredHandler);
  const bool ready = g_vectoredHandler != nullptr;
  ReleaseSRWLockExclusive(&g_installLock);
  return ready;
}

// A vectored handler must not outlive the module's code. Guards used after this
// (other static destructors) still work through the record's frame handler.
struct HandlerRemoval {
  ~HandlerRemoval() {
    AcquireSRWLockExclusive(&g_installLock);
    if (g_vectoredHandler != nullptr) RemoveVectoredExceptionHandler(g_vectoredHandler);
    g_vectoredHandler = nullptr;
    g_vectoredHandlerRetired = true;
    ReleaseSRWLockExclusive(&g_installLock);
  }
} g_handlerRemoval;

}  // namespace

//-----------------------------------------------------------------------------
// Guarded operations
//-----------------------------------------------------------------------------

bool GuardedInvoke(void (*fn)(void* context), void* context) {
  if (fn == nullptr) return false;
  // The record's frame handler still catches faults without the vectored handler;
  // only the per-thread link needs TLS.
  EnsureHandlersInstalled();
  if (g_tlsIndex == TLS_OUT_OF_INDEXES) return false;
  const DWORD lastError = GetLastError();
  GuardRecord record = {};
  record.sehHandler = reinterpret_cast<void*>(&kestrovan_GuardFrameHandler);
  record.previous = static_cast<GuardRecord*>(TlsGetValue(g_tlsIndex));
  TlsSetValue(g_tlsIndex, &record);
  const int completed = kestrovan_GuardedCall(&record, fn, context);
  TlsSetValue(g_tlsIndex, record.previous);
  SetLastError(lastError);
  return completed != 0;
}

namespace {

struct CopyJob {
  volatile const uint8_t* from;
  volatile uint8_t* to;
  size_t size;
};

// Byte by byte through volatile pointers, so the copy stays inside the guard and
// stops at the first faulting byte.
void CopyBytes(void* context) {
  CopyJob* job = static_cast<CopyJob*>(context);
  for (size_t i = 0; i < job->size; ++i) job->to[i] = job->from[i];
}

bool RangeIsAddressable(uint32_t address, size_t size) {
  return size <= 0xFFFFFFFFu && static_cast<uint64_t>(address) + size <= 0x100000000ull;
}

}  // namespace

bool GuardedRead(uint32_t address, void* out, size_t size) {
  if (size == 0) return true;
  if (out == nullptr || !RangeIsAddressable(address, size)) return false;
  CopyJob job{reinterpret_cast<volatile const uint8_t*>(static_cast<uintptr_t>(address)),
              static_cast<volatile uint8_t*>(out), size};
  return GuardedInvoke(&CopyBytes, &job);
}

bool GuardedWrite(uint32_t address, const void* in, size_t size) {
  if (size == 0) return true;
  if (in == nullptr || !RangeIsAddressable(address, size)) return false;
  CopyJob job{static_cast<volatile const uint8_t*>(in),
              reinterpret_cast<volatile uint8_t*>(static_cast<uintptr_t>(address)), size};
  return GuardedInvoke(&CopyBytes, &job);
}

bool ReadForeignPointer(uint32_t address, uint32_t* out) {
  uint32_t value = 0;
  if (!GuardedReadValue(address, &value) || !IsAcceptedPointer(value)) return false;
  *out = value;
  return true;
}

}  // namespace kestrovan
