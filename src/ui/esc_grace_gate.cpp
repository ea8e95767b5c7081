#include "ui/esc_grace_gate.h"

#include <cstring>

#include "samp/chat.h"
#include "samp/client_platform.h"
#include "ui/input_platform.h"
#include "ui/input_keys.h"

namespace kestrovan {

EscGraceState g_escGrace;

namespace {
constexpr uint8_t kRelativeCall = 0xE8;  // E8 xxxxxxxx: CALL +5+xxxxxxxx
constexpr const char* kSuiteEscModules[] = {"Remendo.asi", "Pauvrel.asi", "Centrivo.asi"};
}  // namespace

bool AreSuiteEscModulesLoaded() {
  for (const char* name : kSuiteEscModules) {
    if (LoadedModuleBase(name) != 0) return true;
  }
  return false;
}

bool IsInEscGrace(const EscGraceState& grace, uint32_t now) {
  const uint32_t length = grace.until - grace.raisedAt;
  return now - grace.raisedAt < length || grace.raisedAt - now < length;
}

void RaiseEscGrace(uint32_t now, uint32_t ms) {
  EscGraceState& g = g_escGrace;
  const uint32_t until = now + ms;
  // Inside a grace both deadlines lie within a grace or two of now, so their signed
  // difference is exact. The grace restarts at now: its length stays one grace.
  if (!IsInEscGrace(g, now) || static_cast<int32_t>(until - g.until) > 0) {
    g.raisedAt = now;
    g.until = until;
  }
}

void HandBackEscAndChat() {
  if (AreSuiteEscModulesLoaded()) return;
  if (IsKeyHeld(vk::kEscape)) RaiseEscGrace(TickCountMs(), kEscGraceAfterCloseMs);
  SetChatWindowHidden(false);
}

bool PlanCallRedirect(const uint8_t site[5], uint32_t siteAddress, uint32_t newTarget,
                      uint32_t* previousTarget, int32_t* displacement) {
  if (site[0] != kRelativeCall) return false;
  int32_t current = 0;
  std::memcpy(&current, site + 1, sizeof current);
  const uint32_t next = siteAddress + 5;
  *previousTarget = next + static_cast<uint32_t>(current);
  *displacement = static_cast<int32_t>(newTarget - next);
  return true;
}

}  // namespace kestrovan
