#include "platform/inline_hook.h"

#include <windows.h>

#include <cstring>
#include <deque>
#include <vector>

#include "platform/guarded_memory.h"

namespace kestrovan {

const char* ToString(HookStatus status) {
  switch (status) {
    case HookStatus::Ok: return "Ok";
    case HookStatus::NotCreated: return "NotCreated";
    case HookStatus::TargetUnreadable: return "TargetUnreadable";
    case HookStatus::CannotRelocate: return "CannotRelocate";
    case HookStatus::NoMemory: return "NoMemory";
    case HookStatus::ProtectFailed: return "ProtectFailed";
    case HookStatus::BadArgument: return "BadArgument";
  }
  return "Unknown";
}

namespace {

constexpr size_t kPageSize = 4096;
constexpr size_t kReadSize = 32;  // more than any plan can steal
constexpr size_t kSlotsPerPage = kPageSize / kTrampolineCapacity;

// Trampolines live in 64-byte slots of executable pages that are never released.
// A freed slot keeps its code and goes to the back of a queue, so a thread still
// running through a just-removed hook's trampoline finds valid code for as long
// as fresh slots last.
class TrampolinePool {
 public:
  uintptr_t Allocate() {
    AcquireSRWLockExclusive(&lock_);
    uintptr_t slot = 0;
    if (page_ != 0 && used_ < kSlotsPerPage) {
      slot = page_ + used_++ * kTrampolineCapacity;
    } else if (void* fresh = VirtualAlloc(nullptr, kPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE)) {
      page_ = reinterpret_cast<uintptr_t>(fresh);
      used_ = 1;
      slot = page_;
    } else if (!freed_.empty()) {
      slot = freed_.front();
      freed_.pop_front();
    }
    ReleaseSRWLockExclusive(&lock_);
    return slot;
  }

  void Free(uintptr_t slot) {
    AcquireSRWLockExclusive(&lock_);
    freed_.push_back(slot);
    ReleaseSRWLockExclusive(&lock_);
  }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  uintptr_t page_ = 0;
  size_t used_ = 0;
  std::deque<uintptr_t> freed_;
};

TrampolinePool& Pool() {
  static TrampolinePool* pool = new TrampolinePool;  // outlives every static hook
  return *pool;
}

// Reads the routine's first bytes; a routine close to the end of its readable
// region is read up to the page end. Returns how many bytes were read, 0 if none.
size_t ReadRoutineStart(uintptr_t target, uint8_t* buf) {
  if (GuardedRead(static_cast<uint32_t>(target), buf, kReadSize)) return kReadSize;
  size_t toPageEnd = kPageSize - (target & (kPageSize - 1));
  if (toPageEnd < kReadSize && GuardedRead(static_cast<uint32_t>(target), buf, toPageEnd)) return toPageEnd;
  return 0;
}

// The bytes a hook writes: E9 to the detour, int3 over the rest of the stolen bytes.
void BuildPatch(uintptr_t target, uintptr_t detour, size_t size, uint8_t* out) {
  std::memset(out, 0xCC, size);
  out[0] = 0xE9;
  uint32_t rel = static_cast<uint32_t>(detour) - static_cast<uint32_t>(target + kHookJumpSize);
  std::memcpy(out + 1, &rel, 4);
}

// Makes the pages writable one by one, so that a patch straddling two pages with
// different protections gives each page its own protection back.
bool WriteCode(uintptr_t target, const uint8_t* bytes, size_t size) {
  uintptr_t firstPage = target & ~(kPageSize - 1);
  uintptr_t lastPage = (target + size - 1) & ~(kPageSize - 1);
  DWORD old[2] = {};
  size_t pages = lastPage == firstPage ? 1 : 2;  // size <= kMaxStolenSize < one page
  size_t made = 0;
  for (; made < pages; ++made) {
    void* page = reinterpret_cast<void*>(firstPage + made * kPageSize);
    if (!VirtualProtect(page, 1, PAGE_EXECUTE_READWRITE, &old[made])) break;
  }
  bool ok = made == pages && GuardedWrite(static_cast<uint32_t>(target), bytes, size);
  for (size_t i = 0; i < made; ++i) {
    DWORD ignored = 0;
    VirtualProtect(reinterpret_cast<void*>(firstPage + i * kPageSize), 1, old[i], &ignored);
  }
  FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(target), size);
  return ok;
}

}  // namespace

InlineHook InlineHook::Create(void* target, void* detour) {
  InlineHook hook;
  hook.target_ = reinterpret_cast<uintptr_t>(target);
  hook.detour_ = reinterpret_cast<uintptr_t>(detour);
  if (target == nullptr || detour == nullptr) {
    hook.status_ = HookStatus::BadArgument;
    return hook;
  }

  uint8_t original[kReadSize];
  size_t readable = ReadRoutineStart(hook.target_, original);
  if (readable == 0) {
    hook.status_ = HookStatus::TargetUnreadable;
    return hook;
  }

  uintptr_t slot = Pool().Allocate();
  if (slot == 0) {
    hook.status_ = HookStatus::NoMemory;
    return hook;
  }
  TrampolinePlan plan;
  hook.trampolineStatus_ = PlanTrampoline(original, readable, static_cast<uint32_t>(hook.target_),
                                          static_cast<uint32_t>(slot), &plan);
  if (hook.trampolineStatus_ != TrampolineStatus::Ok) {
    Pool().Free(slot);
    hook.status_ = HookStatus::CannotRelocate;
    return hook;
  }
  std::memcpy(reinterpret_cast<void*>(slot), plan.code, plan.codeSize);
  FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(slot), plan.codeSize);

  uint8_t patch[kMaxStolenSize];
  BuildPatch(hook.target_, hook.detour_, plan.stolenSize, patch);
  if (!WriteCode(hook.target_, patch, plan.stolenSize)) {
    // Nothing was written unless every page was writable; put the bytes back anyway.
    WriteCode(hook.target_, original, plan.stolenSize);
    Pool().Free(slot);
    hook.status_ = HookStatus::ProtectFailed;
    return hook;
  }
  std::memcpy(hook.saved_, original, plan.stolenSize);
  hook.savedSize_ = static_cast<uint8_t>(plan.stolenSize);
  hook.trampoline_ = slot;
  hook.status_ = HookStatus::Ok;
  return hook;
}

void InlineHook::Reset() {
  if (status_ == HookStatus::Ok) {
    uint8_t expected[kMaxStolenSize];
    uint8_t current[kMaxStolenSize];
    BuildPatch(target_, detour_, savedSize_, expected);
    bool ours = GuardedRead(static_cast<uint32_t>(target_), current, savedSize_) &&
                std::memcmp(current, expected, savedSize_) == 0;
    // The trampoline is freed only once nothing can reach it any more; otherwise
    // it stays, and Trampoline() keeps leading to the routine's own code.
    if (ours && WriteCode(target_, saved_, savedSize_)) {
      Pool().Free(trampoline_);
      trampoline_ = 0;
    }
  }
  target_ = detour_ = 0;
  std::memset(saved_, 0, sizeof saved_);
  savedSize_ = 0;
  status_ = HookStatus::NotCreated;
  trampolineStatus_ = TrampolineStatus::Ok;
}

InlineHook::~InlineHook() { Reset(); }

InlineHook::InlineHook(InlineHook&& other) noexcept
    : target_(other.target_),
      detour_(other.detour_),
      trampoline_(other.trampoline_),
      savedSize_(other.savedSize_),
      status_(other.status_),
      trampolineStatus_(other.trampolineStatus_) {
  std::memcpy(saved_, other.saved_, sizeof saved_);
  other.target_ = other.detour_ = other.trampoline_ = 0;
  other.savedSize_ = 0;
  std::memset(other.saved_, 0, sizeof other.saved_);
  other.status_ = HookStatus::NotCreated;
  other.trampolineStatus_ = TrampolineStatus::Ok;
}

InlineHook& InlineHook::operator=(InlineHook&& other) noexcept {
  if (this == &other) return *this;
  // Restore our own target first; then take over other's hook.
  if (status_ == HookStatus::Ok) Reset();
  target_ = other.target_;
  detour_ = other.detour_;
  trampoline_ = other.trampoline_;
  std::memcpy(saved_, other.saved_, sizeof saved_);
  savedSize_ = other.savedSize_;
  status_ = other.status_;
  trampolineStatus_ = other.trampolineStatus_;
  other.target_ = other.detour_ = other.trampoline_ = 0;
  other.savedSize_ = 0;
  std::memset(other.saved_, 0, sizeof other.saved_);
  other.status_ = HookStatus::NotCreated;
  other.trampolineStatus_ = TrampolineStatus::Ok;
  return *this;
}

}  // namespace kestrovan
