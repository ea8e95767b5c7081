// Stand-in for the suite's dialog module (Vorlets.asi): its three exports for the
// login engine, with answers the bench sets through StandinVorlets_Configure; its
// settings exports for the suite hub; and a mod-info record, which the suite must
// ignore because it knows Vorlets by name. Suite calls are recorded (StandinSuite_Calls).
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "standin_call_log.h"

namespace {
bool g_known = false, g_shown = false, g_ticked = false, g_inputResult = false;
char g_input[512] = {};
char g_lastSet[512] = {};
int g_setCalls = 0;
int g_settingsFaults = 0;  // StandinVorlets_SetFaults
}  // namespace

extern "C" {

__declspec(dllexport) void __cdecl StandinVorlets_Configure(bool known, bool shown, bool ticked,
                                                           const char* input, bool inputResult) {
  g_known = known;
  g_shown = shown;
  g_ticked = ticked;
  g_inputResult = inputResult;
  std::strncpy(g_input, input != nullptr ? input : "", sizeof g_input - 1);
  std::memset(g_lastSet, 0, sizeof g_lastSet);
  g_setCalls = 0;
}

// The last text set and how often SetInputText was called.
__declspec(dllexport) int __cdecl StandinVorlets_LastSetText(char* out, int size) {
  if (out != nullptr && size > 0) {
    std::strncpy(out, g_lastSet, size_t(size) - 1);
    out[size - 1] = '\0';
  }
  return g_setCalls;
}

__declspec(dllexport) bool __cdecl Tesavo_Vorlets_SetInputText(const char* text) {
  ++g_setCalls;
  if ((g_settingsFaults & 4) != 0) standin::Fault();
  std::strncpy(g_lastSet, text != nullptr ? text : "<null>", sizeof g_lastSet - 1);
  return true;
}

__declspec(dllexport) bool __cdecl Tesavo_Vorlets_GetInputText(char* buffer, int size) {
  if ((g_settingsFaults & 4) != 0) standin::Fault();
  if (buffer == nullptr || size <= 0) return false;
  std::strncpy(buffer, g_input, size_t(size) - 1);
  buffer[size - 1] = '\0';
  return g_inputResult;
}

__declspec(dllexport) bool __cdecl Tesavo_Vorlets_GetKestrovanSaveCheck(int dialogId, bool* boxShown,
                                                                       bool* boxTicked) {
  if ((g_settingsFaults & 4) != 0) standin::Fault();
  *boxShown = g_shown;
  *boxTicked = g_ticked;
  return g_known;
}

// Exports fault from now on: 1 the settings open, 2 the settings close, 4 the
// three exports of the login engine.
__declspec(dllexport) void __cdecl StandinVorlets_SetFaults(int mask) { g_settingsFaults = mask; }

__declspec(dllexport) void __cdecl Tesavo_OpenVorletsSettings(float x, float y) {
  standin::Record("open(%g,%g)", x, y);
  if ((g_settingsFaults & 1) != 0) standin::Fault();
}

__declspec(dllexport) void __cdecl Tesavo_CloseVorletsSettings() {
  standin::Record("close");
  if ((g_settingsFaults & 2) != 0) standin::Fault();
}

}  // extern "C"

namespace {
void __cdecl RecordOpen(float x, float y) { standin::Record("record-open(%g,%g)", x, y); }
void __cdecl RecordClose() { standin::Record("record-close"); }
using Record = standin::ModInfoRecord;
const Record kRecord = {1, "vorlets", "Vorlets (record)", "vorlets-record", nullptr, &RecordOpen, &RecordClose,
                        nullptr, 0};
}  // namespace

STANDIN_CALL_LOG_EXPORT

extern "C" __declspec(dllexport) const Record* __cdecl Tesavo_GetModInfo() { return &kRecord; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
