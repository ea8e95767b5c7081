// The suite's services on Windows, the game and the client bridge.
#include "suite/suite_services.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>

#include "platform/game_addresses.h"
#include "platform/loaded_modules.h"
#include "plugin/diagnostic_log.h"
#include "samp/chat.h"
#include "samp/client_input.h"
#include "ui/esc_grace_gate.h"
#include "ui/localization.h"
#include "windows/settings_window.h"

namespace kestrovan::suite_services {

namespace {
constexpr DWORD kModulePathBytes = 260;

HMODULE FetchOwnModule() {
  HMODULE found = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&FetchOwnModule), &found)) {
    found = nullptr;
  }
  return found;
}
}  // namespace

//-----------------------------------------------------------------------------
// Modules
//-----------------------------------------------------------------------------

ModuleHandle FindModule(const char* fileName) {
  // Not GetModuleHandleA: for an absent module it searches the disk under Wine
  // (~2 ms), and the hub asks for several absent members every frame.
  return reinterpret_cast<ModuleHandle>(LoadedModuleHandle(fileName));
}

void* FindExport(ModuleHandle module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(const_cast<void*>(module)), name));
}

bool IsModuleLoadedAt(ModuleHandle module) {
  if (module == nullptr) return false;
  // The module holding the handle's address is the handle itself while it is loaded.
  HMODULE found = nullptr;
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(module), &found) != FALSE &&
         found == static_cast<HMODULE>(const_cast<void*>(module));
}

void NoteExportFault(const char* exportName) {
  char stage[96];
  std::snprintf(stage, sizeof stage, "export_fault:%s", exportName);
  LogStage(stage);
}

bool WalkProcessModules(bool (*visit)(ModuleHandle, void*), void* context) {
  // The loader's own list, copied under its lock and visited after it (a member's
  // export must not run under the loader lock); a snapshot only when the list
  // cannot be read: under Wine one costs about 4 ms, a stutter every refresh.
  constexpr int kMostModules = 1024;
  uintptr_t modules[kMostModules];  // on the stack: a visited export may walk again
  const int count = ListLoadedModules(modules, kMostModules);
  if (count >= 0) {
    for (int i = 0; i < count; ++i) {
      if (!visit(reinterpret_cast<ModuleHandle>(modules[i]), context)) break;
    }
    return true;
  }
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  MODULEENTRY32 entry = {};
  entry.dwSize = sizeof entry;  // 548
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
    if (!visit(entry.hModule, context)) break;
  }
  CloseHandle(snapshot);
  return true;
}

ModuleHandle OwnModule() {
  static const HMODULE self = FetchOwnModule();
  return self;
}

std::string ModuleDirectory() {
  HMODULE self = static_cast<HMODULE>(const_cast<void*>(OwnModule()));
  if (self == nullptr) return {};
  char path[kModulePathBytes] = {};
  const DWORD n = GetModuleFileNameA(self, path, kModulePathBytes);
  if (n == 0 || n >= kModulePathBytes) return {};
  std::string dir(path, n);
  const size_t slash = dir.find_last_of('\\');
  if (slash == std::string::npos) return {};
  dir.resize(slash + 1);
  return dir;
}

uint32_t TickCountMs() { return GetTickCount(); }

//-----------------------------------------------------------------------------
// Environment and files
//-----------------------------------------------------------------------------

uint32_t ReadEnvironment(const char* name, char* buffer, uint32_t size) {
  return GetEnvironmentVariableA(name, buffer, size);
}

void WriteEnvironment(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int ReadIniInt(const std::string& path, const char* section, const char* key, int fallback) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, path.c_str()));
}

void ReadIniString(const std::string& path, const char* section, const char* key, const char* fallback,
                   char* buffer, uint32_t size) {
  GetPrivateProfileStringA(section, key, fallback, buffer, size, path.c_str());
}

void WriteIniString(const std::string& path, const char* section, const char* key, const char* value) {
  WritePrivateProfileStringA(section, key, value, path.c_str());
}

std::string MenuLanguagePath() { return kestrovan::MenuLanguagePath(); }

//-----------------------------------------------------------------------------
// Game, input, bridge, settings window
//-----------------------------------------------------------------------------

bool IsGameWorldReady() {
  using WorldReadyFn = int(__cdecl*)(int);
  return reinterpret_cast<WorldReadyFn>(static_cast<uintptr_t>(game::kIsWorldReady))(0) != 0;
}

bool IsLeftButtonHeld() { return GetAsyncKeyState(VK_LBUTTON) < 0; }

bool IsSampLoaded() { return IsModuleLoaded("samp.dll"); }
bool IsClientInputBusy() { return kestrovan::IsClientInputBusy(); }
bool AddChatMessage(const char* text, uint32_t colour) { return kestrovan::AddChatMessage(text, colour); }
void SetChatWindowHidden(bool hide) { kestrovan::SetChatWindowHidden(hide); }

void ToggleSettingsWindow() { kestrovan::ToggleSettingsWindow(); }
void InstallEscGateOnce() { InstallEscGraceGate(); }
void RaiseEscGrace(uint32_t now, uint32_t ms) { kestrovan::RaiseEscGrace(now, ms); }

}  // namespace kestrovan::suite_services
