// The user's input around the client: is the user busy typing or reading, and the
// client's mouse cursor while an overlay window is open.
#pragma once

#include <cstdint>

namespace kestrovan {

constexpr uint32_t kInputChatOpen = 0x14E0;  // int32 in the input object
// Game (GTA SA 1.0) cells and routine.
constexpr uint32_t kGamePausedByte = 0xB7CB49;
constexpr uint32_t kGameMenuByte = 0xBA6800;
constexpr uint32_t kGameMouseButtons = 0xB73418;  // 16-bit
constexpr uint32_t kGameMouseWheel = 0xB73420;
constexpr uint32_t kGameMouseX = 0xB73424;
constexpr uint32_t kGameMouseY = 0xB73428;
constexpr uint32_t kGameResetMouse = 0x541BD0;

bool IsChatInputOpen();
bool IsSampfuncsConsoleOpen();
bool IsClientInputBusy();
void SetClientCursor(bool show);
void ResetGameMouse(bool clearState);

// Which test of the busy check held first; None when the user is not busy.
enum class BusyReason : uint8_t { None, ChatInput, Dialog, SampfuncsConsole, GamePaused, GameMenu };
struct BusyProbes {
  bool (*chatInputOpen)();
  bool (*dialogActive)();
  bool (*consoleOpen)();
  bool (*gamePaused)();
  bool (*gameMenu)();
};
// Runs the probes in order and stops at the first that holds.
BusyReason FirstBusyReason(const BusyProbes& probes);

// Forgets the SAMPFUNCS export lookup (tests that swap the module).
void ForgetSampfuncsLookup();

}  // namespace kestrovan
