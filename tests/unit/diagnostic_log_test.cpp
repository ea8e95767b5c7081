#include "plugin/diagnostic_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "kv_version_header.h"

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
       "stage=init_rw ver=0 client=none input=0x00000000 cmds=-1 added=0 sendHook=0\r\n"},
      {{2025, 12, 31, 23, 59, 59}, "cmds_registered", BridgeStatus{3, 0x0A1B2C3D, 47, 1, 1, "0.3.7-R3-1"},
       "stage=cmds_registered ver=3 client=0.3.7-R3-1 input=0x0A1B2C3D cmds=47 added=1 sendHook=1\r\n"},
  };
  const std::string dates[] = {"2024-03-07 09:05:01", "2025-12-31 23:59:59"};
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].stage);
    const size_t n = FormatLogLine(rows[i].time, rows[i].stage, rows[i].status, out);
    EXPECT_EQ(std::string(out, n), dates[i] + " kestrovan=" + KV_VERSION_TEXT + " " + rows[i].line);
  }
}

// The version in the log comes from VERSION, the one place it is kept; only a
// tree with uncommitted changes adds "+dirty".
TEST(DiagnosticLogTest, VersionIsTheOneInTheVersionFile) {
  std::ifstream file(KV_SOURCE_DIR "/VERSION");
  std::string version;
  ASSERT_TRUE(std::getline(file, version)) << "no VERSION file";
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+)"))) << version;
  const std::string built = kModuleVersion;
  EXPECT_TRUE(built == version || built == version + "+dirty") << built;
  EXPECT_EQ(built, KV_VERSION_TEXT);
}

TEST(DiagnosticLogTest, LineOf256BytesOrMoreIsNotWritten) {
  char out[kLogLineBuffer];
  const LogTime t{2024, 1, 1, 0, 0, 0};
  const BridgeStatus s{};
  // An empty stage measures everything else in the line, so a stage of 255 - fixed characters
  // brings the total to exactly 255. If fixed were 100, 155 letters would fit and one more would
  // make the result 0.
  const size_t fixed = FormatLogLine(t, "", s, out);
  const std::string fits(255 - fixed, 's');
  EXPECT_EQ(FormatLogLine(t, fits.c_str(), s, out), 255u);
  EXPECT_EQ(FormatLogLine(t, (fits + "s").c_str(), s, out), 0u);
}

}  // namespace
}  // namespace kestrovan
