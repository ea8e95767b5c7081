// Access to the game's cells and routines used by the frame driver. The module's
// implementation (game_win.cpp) touches the executable's fixed addresses; native
// tests supply a fake game.
#pragma once

#include <cstdint>

namespace kestrovan {

uint32_t ReadGameFrameCounter();
// Makes the game see ESC released in its current and previous keyboard states.
void ReleaseGameEscKey();
// The current Direct3D 9 device (an IDirect3DDevice9*), or null.
void* GetGameDevice();

// The game window: the handle in the RenderWare skeleton's platform block, else the
// one at 0xC97C1C; 0 when neither holds one.
uint32_t ReadGameWindowHandle();
// Puts the overlay's window procedure on the window (SetWindowLongA, GWL_WNDPROC);
// the previous procedure, 0 when the call failed.
uintptr_t ReplaceGameWindowProc(uint32_t window);
// Puts `previous` back while the window's procedure is still the overlay's; one set
// after ours stays, and the overlay's entry it calls passes every message on to
// `previous` from then on (it outlives the module).
void RestoreGameWindowProc(uint32_t window, uintptr_t previous);

}  // namespace kestrovan
