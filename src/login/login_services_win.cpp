// The login engine's services bound to the client bridge and to Windows.
#include "login/login_services.h"

#include <windows.h>

#include "platform/loaded_modules.h"
#include "plugin/diagnostic_log.h"
#include "samp/chat.h"
#include "samp/client_input.h"
#include "samp/dialog_hooks.h"
#include "storage/settings.h"
#include "suite/sibling_modules.h"
#include "windows/settings_window.h"

namespace kestrovan::login_services {

namespace {

// Gives the login engine its outside world as thin forwarders, so the engine itself never calls
// Windows or the client bridge directly. Dialog, chat, identity and settings calls go straight to
// the functions of the enclosing namespace, and the two keyboard questions are answered from
// Windows. Calls into the sibling module take a longer path: find the module, find the export by
// name, then run it through CallSiblingExport. Nothing is kept here between calls.
constexpr const char* kVorletsModule = "Vorlets.asi";

// Looked up at every use: the sibling may be loaded or unloaded at any time. One
// that faulted is absent for the rest of the run.
template <typename Fn>
Fn VorletsExport(const char* name) {
  const auto module = reinterpret_cast<ModuleHandle>(LoadedModuleHandle(kVorletsModule));
  if (module == nullptr) return nullptr;
  // The cast checks nothing, so Fn has to match the export's real parameters and __cdecl
  // convention.
  return reinterpret_cast<Fn>(FindSiblingExport(module, name));
}

using SetInputTextFn = bool(__cdecl*)(const char*);
using GetInputTextFn = bool(__cdecl*)(char*, int);
using GetSaveCheckFn = bool(__cdecl*)(int, bool*, bool*);

}  // namespace

void UpkeepDialogHooks() { kestrovan::UpkeepDialogHooks(); }
void RemoveDialogHooks() { kestrovan::RemoveDialogHooks(); }
SessionIdentity ReadIdentity() { return ReadSessionIdentity(); }
bool PollDialog(DialogSnapshot* out) { return kestrovan::PollDialog(out); }
bool IsDialogActive() { return kestrovan::IsDialogActive(); }
int32_t ActiveDialogId() { return GetActiveDialogId(); }
bool SetInputText(uint32_t dialog, const char* text) { return SetDialogInputText(dialog, text); }
bool GetInputText(uint32_t dialog, char* buffer, int size) {
  return GetDialogInputText(dialog, buffer, size);
}
bool HasCloseRoutine() { return GetDialogCloseRoutine() != 0; }
bool CloseDialog(uint32_t dialog, int32_t button) { return CloseDialogWithButton(dialog, button); }
bool AddChatMessage(const char* text, uint32_t colour) {
  return kestrovan::AddChatMessage(text, colour);
}
void NoteStage(const char* stage) { LogStage(stage); }
bool IsClientInputBusy() { return kestrovan::IsClientInputBusy(); }
bool IsChatInputOpen() { return kestrovan::IsChatInputOpen(); }

bool SaveSettings() { return kestrovan::SaveSettings(); }
bool ResetSettings() { return kestrovan::ResetSettings(); }
bool IsSettingsWindowOpen() { return kestrovan::IsSettingsWindowOpen(); }

bool IsForegroundWindowOurs() {
  HWND window = GetForegroundWindow();
  // Windows can report no foreground window, for instance while activation is changing hands.
  if (window == nullptr) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

// The sign bit of the returned SHORT means down now; 0x8001 is negative and counts, while 0x0001
// does not.
bool IsKeyDown(int virtualKey) { return GetAsyncKeyState(virtualKey) < 0; }

// A faulting call answers false, as an absent export does.
bool VorletsSetInputText(const char* text) {
  constexpr const char* kName = "Tesavo_Vorlets_SetInputText";
  auto fn = VorletsExport<SetInputTextFn>(kName);
  bool result = false;
  // True needs both a completed call and a true answer from the export.
  return CallSiblingExport(reinterpret_cast<const void*>(fn), kName, [&] { result = fn(text); }) && result;
}

bool VorletsGetInputText(char* buffer, int size) {
  constexpr const char* kName = "Tesavo_Vorlets_GetInputText";
  auto fn = VorletsExport<GetInputTextFn>(kName);
  bool result = false;
  // The export writes directly into the caller's buffer, so its contents mean nothing after false.
  return CallSiblingExport(reinterpret_cast<const void*>(fn), kName, [&] { result = fn(buffer, size); }) && result;
}

bool VorletsGetSaveCheck(int32_t dialogId, bool* boxShown, bool* boxTicked) {
  constexpr const char* kName = "Tesavo_Vorlets_GetKestrovanSaveCheck";
  auto fn = VorletsExport<GetSaveCheckFn>(kName);
  bool shown = false, ticked = false, result = false;
  // Answers land here first: a fault halfway leaves the caller's untouched.
  if (!CallSiblingExport(reinterpret_cast<const void*>(fn), kName, [&] { result = fn(dialogId, &shown, &ticked); })) {
    return false;
  }
  *boxShown = shown;
  *boxTicked = ticked;
  // The boxes were copied even if this is false, so callers must test it before using them.
  return result;
}

}  // namespace kestrovan::login_services
