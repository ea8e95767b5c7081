// Is a module loaded, by file name, with GetModuleHandleA's naming rules, at a
// cost of microseconds whether the module is there or not (far less when asked
// again with no module loaded or unloaded since). (Under Wine,
// GetModuleHandleA of an absent module searches the disk: about 2 ms.) Modules
// come and go, so callers look them up at each use.
// The Windows implementation is loaded_modules_win.cpp; the name rules are
// portable (loaded_modules.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrovan {

// A module named `fileName` is loaded in the process.
bool IsModuleLoaded(const char* fileName);
// Its handle (base address), 0 when it is not loaded.
uintptr_t LoadedModuleHandle(const char* fileName);
// Answers are remembered until the loader next loads or unloads a module (it tells
// us: LdrRegisterDllNotification), so a frame's presence tests do not walk the list
// each time. Where it cannot tell us, every look-up walks. Stopped when this module
// is unloaded (its callback must not outlive it).
void StopWatchingLoadedModules();

// The handles of the loaded modules in load order (the order of a tool-help module
// snapshot), at most `capacity` of them; the count, or -1 when the loader's list
// cannot be read (then take a snapshot). Under Wine a snapshot costs about 4 ms.
int ListLoadedModules(uintptr_t* out, int capacity);

// GetModuleHandleA's rules for a requested name against a loaded module's name:
// ASCII letters compare ignoring case; a name without an extension means ".dll",
// one ending in a dot means no extension; a name holding a path separator is
// compared with the module's full path, any other with its file name. `request`
// is the requested name widened from the ANSI code page (NUL-terminated);
// `moduleName` and `modulePath` are UTF-16 units with their lengths.
bool ModuleNameMatches(const uint16_t* request, const uint16_t* moduleName, size_t nameLength,
                       const uint16_t* modulePath, size_t pathLength);

// The same in two steps, for a walk over many modules: the request read once.
struct ModuleNameRequest {
  const uint16_t* units = nullptr;  // the request, `length` units of it compared
  size_t length = 0;
  bool dllSuffix = false;  // ".dll" follows
  bool path = false;       // compared with the full path
};
// False for a request that names no file (empty, or only a dot or a folder).
bool PrepareModuleName(const uint16_t* request, ModuleNameRequest* out);
bool ModuleNameMatches(const ModuleNameRequest& request, const uint16_t* moduleName,
                       size_t nameLength, const uint16_t* modulePath, size_t pathLength);

}  // namespace kestrovan
