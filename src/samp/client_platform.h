// Process services the SA-MP bridge needs beyond guarded memory: loaded modules,
// exports, the tick counter, the command line, calls into client routines and the
// ANSI code-page conversion. The module's implementation is client_platform_win.cpp;
// native tests supply a fake.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrovan {

// Base address of a loaded module named `name` (GetModuleHandleA's naming rules,
// platform/loaded_modules.h), 0 when absent.
uint32_t LoadedModuleBase(const char* name);
// Base of the module containing `address`, 0 when no module holds it.
uint32_t ModuleContaining(uint32_t address);
// Address of an export looked up by name, 0 when absent.
uint32_t FindModuleExport(uint32_t moduleBase, const char* name);

uint32_t TickCountMs();
// The process command line; null when there is none.
const char* ProcessCommandLine();

// Calls `routine` as a method (thiscall) of `object` with up to 8 arguments
// (32-bit on the target; host pointers are passed whole so fakes can follow them);
// false when the call faulted. *result (optional) receives EAX.
bool CallClientMethod(uint32_t routine, uint32_t object, const uintptr_t* args, size_t count,
                      uint32_t* result);
// Calls a routine without arguments and result (cdecl); false when it faulted.
bool CallPlainRoutine(uint32_t routine);

// CP_ACP conversions with flags 0 and a NUL-terminated source. They return the
// number of units written including the NUL, 0 when it does not fit or fails.
int AnsiToWide(const char* text, uint16_t* out, int capacity);
int WideToAnsi(const uint16_t* text, char* out, int size);

}  // namespace kestrovan
