/*
 * Reaches the game by dereferencing and calling fixed addresses from game_addresses.h directly, so
 * those addresses must belong to the running executable.
 */
#include "plugin/game.h"

#include "platform/game_addresses.h"

namespace kestrovan {

namespace {
template <class T>
volatile T& Cell(uint32_t address) {
  return *reinterpret_cast<volatile T*>(static_cast<uintptr_t>(address));
}
}  // namespace

uint32_t ReadGameFrameCounter() { return Cell<uint32_t>(game::kFrameCounter); }

void ReleaseGameEscKey() {
  // Both states are cleared, so comparing them shows neither a press nor a release.
  Cell<uint16_t>(game::kKeyboardState + game::kEscKeyOffset) = 0;
  Cell<uint16_t>(game::kPrevKeyboardState + game::kEscKeyOffset) = 0;
}

void* GetGameDevice() {
  using GetDeviceFn = void* (*)();
  return reinterpret_cast<GetDeviceFn>(static_cast<uintptr_t>(game::kGetD3DDevice))();
}

}  // namespace kestrovan
