// Hooks on the client's dialog Show, Close and Hide routines. The detours tell the
// login engine through the sink it sets; a notification that makes the client show
// or close a dialog on the same thread is not reported again.
#pragma once

#include <cstdint>

namespace kestrovan {

struct DialogEventSink {
  void (*shown)(uint32_t dialog, int32_t id, int32_t style, const char* caption, const char* body,
                const char* firstButton) = nullptr;
  void (*closing)(uint32_t dialog, int32_t button) = nullptr;
  void (*hidden)(uint32_t dialog) = nullptr;
};

void SetDialogEventSink(const DialogEventSink& sink);

// Installs the hooks once the client is ready; afterwards checks every 250 ms that
// samp.asi has not put its own jump in front of them.
void UpkeepDialogHooks();
void RemoveDialogHooks();
bool AreDialogHooksInstalled();
// Hooks kept after a re-hook or a removal (another module's jump may lead through
// them), over all three routines.
size_t RetiredDialogHookCount();

// What a hook check does with the first 5 bytes found at a hooked routine.
enum class HookCheck : uint8_t { Unchanged, Rehook, Accept };
// destinationModule: the module holding the target of a leading E9 jump (0 when
// the bytes are no jump or no module holds it); sampAsi: the samp.asi module or 0.
HookCheck DecideHookCheck(const uint8_t (&current)[5], const uint8_t (&saved)[5],
                          uint32_t destinationModule, uint32_t sampAsi);

}  // namespace kestrovan
