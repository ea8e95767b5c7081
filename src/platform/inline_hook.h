// Inline hooks: the first instructions of a target routine are replaced by a jump
// to a detour; the moved instructions live in a trampoline through which the
// detour calls the routine's own code. Move-only; destruction restores the target.
#pragma once

#include <cstdint>

#include "platform/trampoline.h"

namespace kestrovan {

enum class HookStatus : uint8_t {
  Ok,
  NotCreated,        // default-constructed or destroyed
  TargetUnreadable,  // target bytes could not be read
  CannotRelocate,    // see trampolineStatus
  NoMemory,          // no executable memory for the trampoline
  ProtectFailed,     // VirtualProtect refused the target page
  BadArgument,       // null target or detour
};

const char* ToString(HookStatus status);

class InlineHook {
 public:
  InlineHook() = default;
  ~InlineHook();
  InlineHook(InlineHook&& other) noexcept;
  InlineHook& operator=(InlineHook&& other) noexcept;
  InlineHook(const InlineHook&) = delete;
  InlineHook& operator=(const InlineHook&) = delete;

  // Hooks `target` so that it jumps to `detour`. The result is valid or not; an
  // invalid hook leaves the target untouched. The first kHookJumpSize bytes become
  // E9 to the detour; any further stolen bytes become int3.
  static InlineHook Create(void* target, void* detour);

  bool Valid() const { return status_ == HookStatus::Ok; }
  HookStatus Status() const { return status_; }
  TrampolineStatus RelocationStatus() const { return trampolineStatus_; }
  uintptr_t Target() const { return target_; }
  uintptr_t Detour() const { return detour_; }
  // Entry of the trampoline: calling it runs the target's own code. Also after a
  // Reset that left another module's patch in place (see Reset), so that a detour
  // still reached through that patch can call the routine's own code.
  uintptr_t Trampoline() const { return trampoline_; }
  template <class Fn>
  Fn Original() const { return reinterpret_cast<Fn>(trampoline_); }

  // Puts the target's bytes back and frees the trampoline. Safe to repeat.
  // If the target no longer holds this hook's jump (another module patched over
  // it), its bytes are left alone and the trampoline is kept for the life of the
  // process: the other patch may have moved our jump and still lead through our
  // detour into our trampoline; Trampoline() then stays valid. The hook becomes
  // NotCreated either way.
  void Reset();

 private:
  uintptr_t target_ = 0;
  uintptr_t detour_ = 0;
  uintptr_t trampoline_ = 0;
  uint8_t saved_[kMaxStolenSize] = {};
  uint8_t savedSize_ = 0;
  HookStatus status_ = HookStatus::NotCreated;
  TrampolineStatus trampolineStatus_ = TrampolineStatus::Ok;
};

}  // namespace kestrovan
