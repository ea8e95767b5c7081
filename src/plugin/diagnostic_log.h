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

// Formats the line into `out`; its length, or 0 when it is not 1..255 bytes.
size_t FormatLogLine(const LogTime& time, const char* stage, const BridgeStatus& status,
                     char (&out)[kLogLineBuffer]);

// Rewrites the log with the line of `stage`. Never fails visibly.
void LogStage(const char* stage);

}  // namespace kestrovan
