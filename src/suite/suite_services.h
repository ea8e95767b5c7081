// What the suite code uses from the outside world: sibling modules and their
// exports, the process's module list, this module's own handle and folder, the
// environment and INI files, the game's world-ready routine, the client bridge and
// the settings window. The module binds these to Windows, the game and the bridge
// in suite_services_win.cpp; native tests supply a fake module list and exports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "suite/mod_info.h"

namespace kestrovan::suite_services {

// Modules. A module named `fileName` (GetModuleHandleA's naming rules), looked up
// at each use; null when it is not loaded.
ModuleHandle FindModule(const char* fileName);
// An export looked up by name (GetProcAddress); null when absent.
void* FindExport(ModuleHandle module, const char* name);
// The module of this handle is still loaded (a handle cached earlier may be stale).
bool IsModuleLoadedAt(ModuleHandle module);
// Notes in the diagnostic log that a sibling's export faulted (once per export).
void NoteExportFault(const char* exportName);
// Calls visit(module, context) for every module of the process, in the order of a
// module snapshot (the loader's list; a snapshot only when that cannot be read),
// until visit returns false; false when neither could be read.
bool WalkProcessModules(bool (*visit)(ModuleHandle module, void* context), void* context);
// This module's own handle (fetched once and kept).
ModuleHandle OwnModule();
// This module's folder with its last backslash; empty when its file name is unknown.
std::string ModuleDirectory();

uint32_t TickCountMs();

// Environment of the process. ReadEnvironment returns what GetEnvironmentVariableA
// does: 0 when absent or empty, the length without NUL when it fits, else the size needed.
uint32_t ReadEnvironment(const char* name, char* buffer, uint32_t size);
void WriteEnvironment(const char* name, const char* value);

// Files and private-profile INI files.
bool FileExists(const std::string& path);
int ReadIniInt(const std::string& path, const char* section, const char* key, int fallback);
void ReadIniString(const std::string& path, const char* section, const char* key, const char* fallback,
                   char* buffer, uint32_t size);
void WriteIniString(const std::string& path, const char* section, const char* key, const char* value);
// MenuLanguage.ini (beside the suite manager when it is loaded, else beside this module).
std::string MenuLanguagePath();

// The game: the routine at 0x56E210 answers non-zero for 0 once the world is ready.
bool IsGameWorldReady();
// The left mouse button is held now (GetAsyncKeyState negative).
bool IsLeftButtonHeld();

// The client bridge.
bool IsSampLoaded();
bool IsClientInputBusy();
bool AddChatMessage(const char* text, uint32_t colour);
void SetChatWindowHidden(bool hide);

// The settings window and its ESC gate.
void ToggleSettingsWindow();
// The one-time installation of the game-menu ESC gate (attempted once per process).
void InstallEscGateOnce();
// Raises the ESC grace deadline to now + ms when that is later.
void RaiseEscGrace(uint32_t now, uint32_t ms);

}  // namespace kestrovan::suite_services
