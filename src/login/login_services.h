// What the login engine uses from the outside world: the client bridge, the
// keyboard, the settings window and the optional sibling dialog module Vorlets.asi.
// The module binds these to the bridge and to Windows in login_services_win.cpp;
// native tests supply a fake, so the engine's timing and decisions run on a clock
// and a client the test controls.
#pragma once

#include <cstdint>

#include "samp/dialog.h"
#include "samp/session_identity.h"

namespace kestrovan::login_services {

// Bridge (dialog hooks, identity, dialog access, chat, input state).
void UpkeepDialogHooks();
void RemoveDialogHooks();
SessionIdentity ReadIdentity();
bool PollDialog(DialogSnapshot* out);
bool IsDialogActive();
int32_t ActiveDialogId();
bool SetInputText(uint32_t dialog, const char* text);
bool GetInputText(uint32_t dialog, char* buffer, int size);
// The client build has a Close routine for dialogs.
bool HasCloseRoutine();
// Calls the client's Close on the dialog with the button; false when it faulted.
bool CloseDialog(uint32_t dialog, int32_t button);
bool AddChatMessage(const char* text, uint32_t colour);
// Rewrites the diagnostic log with this stage.
void NoteStage(const char* stage);
// Chat input, a dialog, the SAMPFUNCS console, the game's pause or menu.
bool IsClientInputBusy();
// The SA-MP chat input alone (a dialog on screen does not count).
bool IsChatInputOpen();

// Settings file and window.
// True when Kestrovan.ini was written (every key, and the file there afterwards).
bool SaveSettings();
// The five options back to their defaults, file rewritten; the same result.
bool ResetSettings();
bool IsSettingsWindowOpen();

// Keyboard: the foreground window belongs to this process; a key is down now
// (GetAsyncKeyState negative).
bool IsForegroundWindowOurs();
bool IsKeyDown(int virtualKey);

// Exports of Vorlets.asi, looked up at every call; false when the module or the
// export is absent. Arguments are passed on as they are.
bool VorletsSetInputText(const char* text);
bool VorletsGetInputText(char* buffer, int size);
bool VorletsGetSaveCheck(int32_t dialogId, bool* boxShown, bool* boxTicked);

}  // namespace kestrovan::login_services
