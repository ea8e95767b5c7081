// Is a module loaded, by file name, with GetModuleHandleA's naming rules. Modules
// come and go, so callers look them up at each use. The Windows implementation is
// loaded_modules_win.cpp.
#pragma once

namespace kestrovan {

// A module named `fileName` is loaded in the process.
bool IsModuleLoaded(const char* fileName);

}  // namespace kestrovan
