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

}  // namespace kestrovan
