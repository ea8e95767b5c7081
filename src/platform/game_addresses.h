// The game executable's cells and routines (GTA San Andreas 1.0, fixed image), in
// one place. Which subsystem reads or writes each, and how, is noted beside it.
#pragma once

#include <cstdint>

namespace kestrovan::game {

// Frame driver
constexpr uint32_t kFrameCounter = 0xB7CB4C;        // u32, read: changes once per game frame, 0 before the first
constexpr uint32_t kRwSkeleton = 0xC17040;          // pointer, read: [+0x14] -> block whose first field is the window
constexpr uint32_t kRwSkeletonPlatformOffset = 0x14;
constexpr uint32_t kWindowHandle = 0xC97C1C;        // HWND, read: fallback source of the game window
constexpr uint32_t kKeyboardState = 0xB72F20;       // current keyboard state, written
constexpr uint32_t kPrevKeyboardState = 0xB73190;   // previous keyboard state, written
constexpr uint32_t kEscKeyOffset = 0x218;           // u16 ESC word inside each keyboard state
constexpr uint32_t kGetD3DDevice = 0x7F9D50;        // routine (): IDirect3DDevice9* or null

// Client input state and input routing
constexpr uint32_t kGamePaused = 0xB7CB49;          // byte, read/written: non-zero while paused
constexpr uint32_t kMenuHasInput = 0xBA6800;        // byte, read: non-zero while a game menu holds the input
constexpr uint32_t kMouseButtons = 0xB73418;        // u16, written: current mouse buttons
constexpr uint32_t kMouseWheel = 0xB73420;          // u32, written
constexpr uint32_t kMouseMoveX = 0xB73424;          // u32, written
constexpr uint32_t kMouseMoveY = 0xB73428;          // u32, written
constexpr uint32_t kResetMouse = 0x541BD0;          // routine (), no result: resets the game's mouse input

// Overlay
constexpr uint32_t kRenderStateCacheFirst = 0x8E2440;  // five u32 cells 0x8E2440..0x8E2450,
constexpr uint32_t kRenderStateCacheCount = 5;         // set to 0xFFFFFFFF after every overlay frame

// ESC gate
constexpr uint32_t kPauseMenuCall = 0x53BF44;       // 5-byte E8 call into the pause-menu routine
constexpr uint32_t kPauseMenuActive = 0xBA67A4;     // byte, read/written
constexpr uint32_t kPauseMenuKeyWord = 0xB72CA0;    // u16, cleared during the ESC grace period
constexpr uint32_t kPauseMenuKeyByte = 0xBA677B;    // byte, cleared during the ESC grace period

// Suite welcome
constexpr uint32_t kIsWorldReady = 0x56E210;        // routine (int 0), cdecl: non-zero once the world is ready

}  // namespace kestrovan::game
