// Module entry: loading the module constructs the plug-in object and nothing else.
#include <windows.h>

#include "plugin/kestrovan_plugin.h"

namespace {
kestrovan::KestrovanPlugin g_plugin;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
