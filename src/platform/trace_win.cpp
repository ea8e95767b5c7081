#include "platform/trace.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace kestrovan {

namespace {
using TraceSink = void(__cdecl*)(const char* line);

TraceSink Sink() {
  static bool looked = false;
  static TraceSink sink = nullptr;
  if (!looked) {
    looked = true;
    sink = reinterpret_cast<TraceSink>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), "KestrovanBenchTrace")));
    // A bench run that times frames turns the trace off, as the real game has none.
    char off[4] = {};
    if (sink != nullptr && GetEnvironmentVariableA("KESTROVAN_BENCH_TRACE", off, sizeof off) == 3 &&
        lstrcmpiA(off, "off") == 0) {
      sink = nullptr;
    }
  }
  return sink;
}
}  // namespace

bool TraceOn() { return Sink() != nullptr; }

void Trace(const char* format, ...) {
  TraceSink sink = Sink();
  if (sink == nullptr) return;
  char line[256];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) sink(line);
}

}  // namespace kestrovan
