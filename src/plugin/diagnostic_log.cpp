#include "plugin/diagnostic_log.h"

#include <cstdio>

#include "kv_version_header.h"

namespace kestrovan {

const char* const kModuleVersion = KV_VERSION_TEXT;

size_t FormatLogLine(const LogTime& t, const char* stage, const BridgeStatus& s,
                     char (&out)[kLogLineBuffer]) {
  const int n = std::snprintf(
      out, sizeof out,
      "%04u-%02u-%02u %02u:%02u:%02u kestrovan=%s stage=%s ver=%d client=%s input=0x%08X cmds=%d "
      "added=%d sendHook=%d\r\n",
      unsigned{t.year}, unsigned{t.month}, unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute},
      unsigned{t.second}, kModuleVersion, stage != nullptr ? stage : "", static_cast<int>(s.ver),
      s.client != nullptr ? s.client : "none", static_cast<unsigned>(s.input), static_cast<int>(s.cmds), s.added,
      s.sendHook);
  if (n < 1 || n > 255) {
    out[0] = '\0';
    return 0;
  }
  return static_cast<size_t>(n);
}

}  // namespace kestrovan
