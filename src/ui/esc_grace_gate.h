// The ESC grace gate: the ESC press that closes the settings window must not also
// open the game's pause menu. The gate sits in the game's call into its pause-menu
// routine (0x53BF44) and, until `escGraceUntil`, closes a menu that call opened.
// Left to the suite's own ESC modules when one of them is loaded.
#pragma once

#include <cstdint>

namespace kestrovan {

inline constexpr uint32_t kEscGraceAfterCloseMs = 280;

struct EscGraceState {
  uint32_t until = 0;           // tick count; the pause menu stays shut before it; only raised
  uint32_t raisedAt = 0;        // tick count when the grace began (until - raisedAt = its length)
  uint32_t previousTarget = 0;  // what the game's call pointed to before the gate
  bool installTried = false;
};

extern EscGraceState g_escGrace;

// Remendo.asi, Pauvrel.asi or Centrivo.asi is loaded (tested in this order).
bool AreSuiteEscModulesLoaded();
// The grace holds at `now`: less time has passed since it began than it lasts
// (unsigned differences, so right across the tick's wrap and never true again
// 2^31 ms after the deadline). A now up to one grace length before its start (a
// tick read earlier in the frame) still counts as inside.
bool IsInEscGrace(const EscGraceState& grace, uint32_t now);
// Raises the deadline to now + ms when that is later; never lowers a grace that
// holds. A grace that is over is replaced.
void RaiseEscGrace(uint32_t now, uint32_t ms);
// What closing the settings window (and the clean-up) hands back when none of the
// suite's ESC modules is loaded: with ESC held now the deadline goes to now + 280 ms,
// then the client's chat window comes back if it was hidden.
void HandBackEscAndChat();

// The game's cells the gate reads and writes.
struct PauseMenuCells {
  volatile uint8_t* menuActive;  // 0xBA67A4
  volatile uint8_t* paused;      // 0xB7CB49
  volatile uint16_t* keyWord;    // 0xB72CA0
  volatile uint8_t* keyByte;     // 0xBA677B
};

// The gate's body around the game's pause-menu routine: `callPrevious` runs that
// routine and returns its result.
template <class CallPrevious>
uint32_t PassPauseMenuCall(uint32_t now, const EscGraceState& grace, const PauseMenuCells& cells,
                           CallPrevious callPrevious) {
  const bool menuWasActive = *cells.menuActive != 0;
  const bool inGrace = IsInEscGrace(grace, now);
  if (inGrace && !menuWasActive) {
    *cells.keyWord = 0;
    *cells.keyByte = 0;
  }
  const uint32_t result = callPrevious();
  if (inGrace && !menuWasActive && *cells.menuActive != 0) {
    // The routine opened the menu anyway: shut it and keep the game running.
    *cells.menuActive = 0;
    *cells.paused = 0;
  }
  return result;
}

// For a 5-byte relative call at `site` (bytes as read there): the routine it calls
// now and the displacement that makes it call `newTarget`. False, outputs untouched,
// when the bytes are not a relative call.
bool PlanCallRedirect(const uint8_t site[5], uint32_t siteAddress, uint32_t newTarget,
                      uint32_t* previousTarget, int32_t* displacement);

// Patches the gate into the game's call at 0x53BF44, once: later calls do nothing,
// whatever the first one found (Windows side).
void InstallEscGraceGate();
// The module is being unloaded: the game's call is aimed back at the routine it
// called before, when it still calls the gate. One a later module re-aimed is left
// as that module made it (Windows side).
void RemoveEscGraceGate();

}  // namespace kestrovan
