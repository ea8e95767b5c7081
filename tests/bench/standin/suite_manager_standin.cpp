// Stand-in for the suite manager (Centrivo.asi): its settings exports, each
// recording the call it received, and faulting after it when told to
// (StandinManager_SetFaults). The localization tests load it only for its folder,
// where MenuLanguage.ini lies. Built twice: with and without Tesavo_ResumeSettings
// (STANDIN_NO_RESUME).
#include <windows.h>

#include <cstdarg>

#include "standin_call_log.h"

namespace {
bool g_lowFps = false;
int g_faults = 0;  // StandinManager_SetFaults

enum Fault : int {
  kVisible = 1,
  kRemember = 2,
  kLowFps = 4,
  kSnow = 8,
  kResume = 16,
  kOpenCentrivo = 32,
  kClose = 64,
  kPages = 128,  // the Fixes & Anti-AFK and Low FPS pages
};
void FaultIf(int which) {
  if ((g_faults & which) != 0) standin::Fault();
}
}  // namespace

STANDIN_CALL_LOG_EXPORT

extern "C" {

// The answer of Tesavo_IsLowFps from now on.
__declspec(dllexport) void __cdecl StandinManager_SetLowFps(int on) { g_lowFps = on != 0; }

// Which exports fault from now on (the Fault bits; 255 = all).
__declspec(dllexport) void __cdecl StandinManager_SetFaults(int mask) { g_faults = mask; }

__declspec(dllexport) void __cdecl Tesavo_MenuVisible() {
  standin::Record("visible");
  FaultIf(kVisible);
}

__declspec(dllexport) void __cdecl Tesavo_RememberPage(int page, const char* id, int flag) {
  standin::Record("remember(%d,%s,%d)", page, id != nullptr ? id : "null", flag);
  FaultIf(kRemember);
}

__declspec(dllexport) unsigned char __cdecl Tesavo_IsLowFps() {
  if ((g_faults & kLowFps) != 0) {
    standin::Record("lowfps");
    standin::Fault();
  }
  return g_lowFps ? 1 : 0;
}

__declspec(dllexport) void __cdecl Tesavo_OpenSnowSettings(float x, float y) {
  standin::Record("snow(%g,%g)", x, y);
  FaultIf(kSnow);
}

#ifndef STANDIN_NO_RESUME
__declspec(dllexport) void __cdecl Tesavo_ResumeSettings(float x, float y) {
  standin::Record("resume(%g,%g)", x, y);
  FaultIf(kResume);
}
#endif

__declspec(dllexport) void __cdecl Tesavo_OpenCentrivoSettings(float x, float y) {
  standin::Record("open-centrivo(%g,%g)", x, y);
  FaultIf(kOpenCentrivo);
}

__declspec(dllexport) void __cdecl Tesavo_OpenFixesAntiAfkSettings(float x, float y) {
  standin::Record("open-fixes(%g,%g)", x, y);
  FaultIf(kPages);
}

__declspec(dllexport) void __cdecl Tesavo_OpenLowFpsSettings(float x, float y) {
  standin::Record("open-lowfps(%g,%g)", x, y);
  FaultIf(kPages);
}

__declspec(dllexport) void __cdecl Tesavo_CloseCentrivoSettings() {
  standin::Record("close-centrivo");
  FaultIf(kClose);
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
