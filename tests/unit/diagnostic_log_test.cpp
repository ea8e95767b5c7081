#include "plugin/diagnostic_log.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrovan {
namespace {

TEST(DiagnosticLogTest, LineFormat) {
  char out[kLogLineBuffer];
  const struct {
    LogTime time;
    const char* stage;
    BridgeStatus status;
    const char* line;
  } rows[] = {
      {{2024, 3, 7, 9, 5, 1}, "init_rw", BridgeStatus{}, 
       "2024-03-07 09:05:01 stage=init_rw ver=0 input=0x00000000 cmds=-1 added=0 sendHook=0\r\n"},
      {{2025, 12, 31, 23, 59, 59}, "cmds_registered", BridgeStatus{3, 0x0A1B2C3D, 47, 1, 1},
       "2025-12-31 23:59:59 stage=cmds_registered ver=3 input=0x0A1B2C3D cmds=47 added=1 "
       "sendHook=1\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stage);
    const size_t n = FormatLogLine(row.time, row.stage, row.status, out);
    EXPECT_EQ(std::string(out, n), row.line);
  }
}

TEST(DiagnosticLogTest, LineOf256BytesOrMoreIsNotWritten) {
  char out[kLogLineBuffer];
  const LogTime t{2024, 1, 1, 0, 0, 0};
  const BridgeStatus s{};
  const size_t fixed = FormatLogLine(t, "", s, out);
  const std::string fits(255 - fixed, 's');
  EXPECT_EQ(FormatLogLine(t, fits.c_str(), s, out), 255u);
  EXPECT_EQ(FormatLogLine(t, (fits + "s").c_str(), s, out), 0u);
}

}  // namespace
}  // namespace kestrovan
