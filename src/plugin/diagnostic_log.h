// Kestrovan.log: one status line next to the module, rewritten at each milestone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "samp/chat.h"

namespace kestrovan {

struct LogTime {
  uint16_t year, month, day, hour, minute, second;
};

constexpr size_t kLogLineBuffer = 256;

// The module's version as the log and the version resource carry it: VERSION's
// text, with "+dirty" when the tree it was built from had uncommitted changes.
extern const char* const kModuleVersion;

// Formats the line into `out`; its length, or 0 when it is not 1..255 bytes.
size_t FormatLogLine(const LogTime& time, const char* stage, const BridgeStatus& status,
                     char (&out)[kLogLineBuffer]);

// Rewrites the log with the line of `stage`. Never fails visibly.
void LogStage(const char* stage);

}  // namespace kestrovan
