// Module entry: loading the module constructs the plug-in object and nothing else.
#include <windows.h>

#include <cstdlib>

#include "plugin/kestrovan_plugin.h"

// The module raises no C++ exceptions. Should the runtime ever end the process,
// it needs no message with demangled type names: this replaces the library's
// verbose handler, whose demangler would be a tenth of the module.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace {
kestrovan::KestrovanPlugin g_plugin;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
