// Busy test, SAMPFUNCS console query, client cursor and the game's mouse state.
#include "samp/client_input.h"

#include "platform/guarded_memory.h"
#include "samp/client_build.h"
#include "samp/client_platform.h"
#include "samp/dialog.h"

namespace kestrovan {

namespace {

constexpr char kSampfuncsModule[] = "SAMPFUNCS.asi";
constexpr char kConsoleExport[] = "?isConsoleOpened@SAMPFUNCS@@QAE_NXZ";

struct SampfuncsLookup {
  bool done = false;
  uint32_t routine = 0;
};
SampfuncsLookup g_sampfuncs;

bool GameByteSet(uint32_t address) {
  uint8_t value = 0;
  return GuardedReadValue(address, &value) && value != 0;
}
bool GamePaused() { return GameByteSet(kGamePausedByte); }
bool GameMenu() { return GameByteSet(kGameMenuByte); }

}  // namespace

BusyReason FirstBusyReason(const BusyProbes& p) {
  if (p.chatInputOpen()) return BusyReason::ChatInput;
  if (p.dialogActive()) return BusyReason::Dialog;
  if (p.consoleOpen()) return BusyReason::SampfuncsConsole;
  if (p.gamePaused()) return BusyReason::GamePaused;
  if (p.gameMenu()) return BusyReason::GameMenu;
  return BusyReason::None;
}

bool IsChatInputOpen() {
  ResolveClientAddresses();
  const uint32_t slot = GetClientAddresses().inputSlot;
  uint32_t input = 0;
  int32_t open = 0;
  return slot != 0 && ReadForeignPointer(slot, &input) &&
         GuardedReadValue(input + kInputChatOpen, &open) && open != 0;
}

bool IsSampfuncsConsoleOpen() {
  const uint32_t module = LoadedModuleBase(kSampfuncsModule);
  if (module == 0) return false;
  if (!g_sampfuncs.done) {
    g_sampfuncs.done = true;
    g_sampfuncs.routine = FindModuleExport(module, kConsoleExport);
  }
  if (g_sampfuncs.routine == 0) return false;
  uint32_t result = 0;
  // A member routine returning bool in AL; it is called without an object.
  if (!CallClientMethod(g_sampfuncs.routine, 0, nullptr, 0, &result)) return false;
  return (result & 0xFF) != 0;
}

bool IsClientInputBusy() {
  const BusyProbes probes{IsChatInputOpen, IsDialogActive, IsSampfuncsConsoleOpen, GamePaused,
                          GameMenu};
  return FirstBusyReason(probes) != BusyReason::None;
}

void SetClientCursor(bool show) {
  ResolveClientAddresses();
  const ClientAddresses& a = GetClientAddresses();
  if (a.gameSlot == 0 || a.setCursorMode == 0) return;
  uint32_t game = 0;
  if (!ReadForeignPointer(a.gameSlot, &game)) return;
  const uintptr_t args[] = {show ? 3u : 0u, show ? 0u : 1u};
  if (!CallClientMethod(a.setCursorMode, game, args, 2, nullptr)) return;
  if (!show && a.refreshInputEnabling != 0) {
    CallClientMethod(a.refreshInputEnabling, game, nullptr, 0, nullptr);
  }
}

void ResetGameMouse(bool clearState) {
  if (clearState) {
    const uint32_t zero = 0;
    const uint16_t zeroWord = 0;
    GuardedWrite(kGameMouseX, &zero, sizeof zero);
    GuardedWrite(kGameMouseY, &zero, sizeof zero);
    GuardedWrite(kGameMouseWheel, &zero, sizeof zero);
    GuardedWrite(kGameMouseButtons, &zeroWord, sizeof zeroWord);
  }
  CallPlainRoutine(kGameResetMouse);
}

void ForgetSampfuncsLookup() { g_sampfuncs = SampfuncsLookup{}; }

}  // namespace kestrovan
