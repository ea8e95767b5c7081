// Stand-in SAMPFUNCS.asi. With KV_CONSOLE_EXPORT it exports the console query
// under its decorated member name (see the .def file); without, it has none.
#include <windows.h>

namespace {
volatile LONG g_consoleOpen = 0;
volatile LONG g_queries = 0;
}  // namespace

extern "C" __declspec(dllexport) void StandinSampfuncs_SetConsoleOpen(int open) { g_consoleOpen = open; }
extern "C" __declspec(dllexport) int StandinSampfuncs_Queries() { return g_queries; }

#ifdef KV_CONSOLE_EXPORT
// Called as a member without an object; returns the bool in AL.
extern "C" bool StandinSampfuncs_IsConsoleOpened() {
  InterlockedIncrement(&g_queries);
  return g_consoleOpen != 0;
}
#endif
