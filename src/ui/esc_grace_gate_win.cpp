// The gate in the game's pause-menu call and its one-time installation.
#include "ui/esc_grace_gate.h"

#include <windows.h>

#include <cstring>

#include "platform/game_addresses.h"

namespace kestrovan {

namespace {

template <class T>
volatile T* GameCell(uint32_t address) {
  return reinterpret_cast<volatile T*>(static_cast<uintptr_t>(address));
}

// The pause-menu routine is a method: the object comes in ECX, nothing on the stack.
using PauseMenuRoutine = uint32_t(__thiscall*)(void* self);

// In place of the routine the game calls at 0x53BF44. __fastcall receives ECX as
// the first argument and cleans no stack, as the thiscall routine it stands for.
uint32_t __fastcall EscGraceGate(void* self, void* /*edx*/) {
  const PauseMenuCells cells{GameCell<uint8_t>(game::kPauseMenuActive), GameCell<uint8_t>(game::kGamePaused),
                             GameCell<uint16_t>(game::kPauseMenuKeyWord),
                             GameCell<uint8_t>(game::kPauseMenuKeyByte)};
  return PassPauseMenuCall(GetTickCount(), g_escGrace, cells, [self]() -> uint32_t {
    const uint32_t target = g_escGrace.previousTarget;
    if (target == 0) return 0;
    return reinterpret_cast<PauseMenuRoutine>(static_cast<uintptr_t>(target))(self);
  });
}

// Writes the call's displacement: protection changed, written, restored, flushed.
bool AimCall(uint8_t* site, int32_t displacement) {
  DWORD oldProtect = 0;
  if (!VirtualProtect(site, 5, PAGE_EXECUTE_READWRITE, &oldProtect)) return false;
  std::memcpy(site + 1, &displacement, sizeof displacement);
  VirtualProtect(site, 5, oldProtect, &oldProtect);
  FlushInstructionCache(GetCurrentProcess(), site, 5);
  return true;
}

}  // namespace

void InstallEscGraceGate() {
  if (g_escGrace.installTried) return;
  g_escGrace.installTried = true;
  if (AreSuiteEscModulesLoaded()) return;
  auto* site = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(game::kPauseMenuCall));
  uint8_t bytes[5];
  std::memcpy(bytes, site, sizeof bytes);
  uint32_t previous = 0;
  int32_t displacement = 0;
  const auto gate = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&EscGraceGate));
  // Another module may have changed the call: then the gate stays out.
  if (!PlanCallRedirect(bytes, game::kPauseMenuCall, gate, &previous, &displacement)) return;
  // Known before the call can reach the gate.
  g_escGrace.previousTarget = previous;
  if (!AimCall(site, displacement)) g_escGrace.previousTarget = 0;
}

void RemoveEscGraceGate() {
  const uint32_t previous = g_escGrace.previousTarget;
  if (previous == 0) return;  // never installed, or already taken out
  auto* site = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(game::kPauseMenuCall));
  uint8_t bytes[5];
  std::memcpy(bytes, site, sizeof bytes);
  uint32_t current = 0;
  int32_t displacement = 0;
  const auto gate = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&EscGraceGate));
  if (!PlanCallRedirect(bytes, game::kPauseMenuCall, previous, &current, &displacement) || current != gate) return;
  if (AimCall(site, displacement)) g_escGrace.previousTarget = 0;
}

}  // namespace kestrovan
