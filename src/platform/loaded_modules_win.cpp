#include "platform/loaded_modules.h"

#include <windows.h>

namespace kestrovan {

bool IsModuleLoaded(const char* fileName) { return fileName != nullptr && GetModuleHandleA(fileName) != nullptr; }

}  // namespace kestrovan
