#include <algorithm>

#include "samp/dialog_hooks.h"

namespace kestrovan {

HookCheck DecideHookCheck(const uint8_t (&current)[5], const uint8_t (&saved)[5],
                          uint32_t destinationModule, uint32_t sampAsi) {
  if (std::equal(current, current + 5, saved)) return HookCheck::Unchanged;
  if (current[0] == 0xE9 && sampAsi != 0 && destinationModule == sampAsi) return HookCheck::Rehook;
  return HookCheck::Accept;
}

}  // namespace kestrovan
