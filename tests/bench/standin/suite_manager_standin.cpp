// Stand-in for the suite manager (Centrivo.asi): its settings exports, each
// recording the call it received. The localization tests load it only for its
// folder, where MenuLanguage.ini lies. Built twice: with and without
// Tesavo_ResumeSettings (STANDIN_NO_RESUME).
#include <windows.h>

#include <cstdarg>

#include "standin_call_log.h"

namespace {
bool g_lowFps = false;
}

STANDIN_CALL_LOG_EXPORT

extern "C" {

// The answer of Tesavo_IsLowFps from now on.
__declspec(dllexport) void __cdecl StandinManager_SetLowFps(int on) { g_lowFps = on != 0; }

__declspec(dllexport) void __cdecl Tesavo_MenuVisible() { standin::Record("visible"); }

__declspec(dllexport) void __cdecl Tesavo_RememberPage(int page, const char* id, int flag) {
  standin::Record("remember(%d,%s,%d)", page, id != nullptr ? id : "null", flag);
}

__declspec(dllexport) unsigned char __cdecl Tesavo_IsLowFps() { return g_lowFps ? 1 : 0; }

__declspec(dllexport) void __cdecl Tesavo_OpenSnowSettings(float x, float y) {
  standin::Record("snow(%g,%g)", x, y);
}

#ifndef STANDIN_NO_RESUME
__declspec(dllexport) void __cdecl Tesavo_ResumeSettings(float x, float y) {
  standin::Record("resume(%g,%g)", x, y);
}
#endif

__declspec(dllexport) void __cdecl Tesavo_OpenCentrivoSettings(float x, float y) {
  standin::Record("open-centrivo(%g,%g)", x, y);
}

__declspec(dllexport) void __cdecl Tesavo_OpenFixesAntiAfkSettings(float x, float y) {
  standin::Record("open-fixes(%g,%g)", x, y);
}

__declspec(dllexport) void __cdecl Tesavo_OpenLowFpsSettings(float x, float y) {
  standin::Record("open-lowfps(%g,%g)", x, y);
}

__declspec(dllexport) void __cdecl Tesavo_CloseCentrivoSettings() { standin::Record("close-centrivo"); }

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
