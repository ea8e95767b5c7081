// Module entry: loading the module constructs the plug-in object and nothing else.
#include <windows.h>

#include <cstdlib>

#include "platform/loaded_modules.h"
#include "plugin/kestrovan_plugin.h"
#include "ui/text.h"

// The module raises no C++ exceptions. Should the runtime ever end the process,
// it needs no message with demangled type names: this replaces the library's
// verbose handler, whose demangler would be a tenth of the module.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace {
kestrovan::KestrovanPlugin g_plugin;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  // The process is ending (runs before the plug-in object's destructor): Direct3D
  // may already be gone, so its objects are left to the system, and so is the rest.
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
    kestrovan::AbandonDeviceResources();
    kestrovan::NoteProcessEnding();
  }
  // Unloaded while the process goes on: the loader must not call into this module
  // once it is gone.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) kestrovan::StopWatchingLoadedModules();
  return TRUE;
}
