#include "fakes/fake_login_services.h"

#include <cstring>

#include "login/login_engine.h"
#include "login/login_services.h"
#include "fakes/fake_foreign_memory.h"
#include "storage/settings.h"

namespace kestrovan {

namespace fake {

LoginClient g_login;

namespace {
uint32_t g_nextDialog = 0x40000000u;
}

// g_nextDialog is not rewound, so the first dialog after a reset gets an address no earlier dialog
// had.
void ResetLoginClient() { g_login = LoginClient(); }

void ShowDialog(int32_t id, int32_t style, const std::string& caption, const std::string& body,
                const std::string& firstButton, bool viaHook) {
  g_login.dialogActive = true;
  // A non-zero address is kept, even after a close, so later dialogs in the same test reuse it, as
  // one client object would. A test can also set its own address beforehand.
  if (g_login.dialog == 0) g_login.dialog = (g_nextDialog += 0x100);
  g_login.id = id;
  g_login.style = style;
  g_login.caption = caption;
  g_login.body = body;
  g_login.input.clear();
  // The notification comes last, so an engine that polls from inside it already finds the new
  // dialog.
  if (viaHook) {
    LoginEngine::OnDialogShown(g_login.dialog, id, style, caption.c_str(), body.c_str(),
                               firstButton.c_str());
  }
}

void UserCloses(const std::string& text, int32_t button) {
  g_login.input = text;
  login_services::CloseDialog(g_login.dialog, button);
}

}  // namespace fake

namespace login_services {

using fake::g_login;

void UpkeepDialogHooks() { ++g_login.upkeepCalls; }
void RemoveDialogHooks() { ++g_login.removeCalls; }
SessionIdentity ReadIdentity() {
  ++g_login.identityReads;
  return g_login.identity;
}

bool PollDialog(DialogSnapshot* out) {
  // Time moves even when no dialog is active, so a test can make a deadline pass during the poll
  // itself.
  fake::g_world.tick += g_login.tickAdvanceOnPoll;
  if (!g_login.dialogActive) return false;
  out->dialog = g_login.dialog;
  out->id = g_login.id;
  out->style = g_login.style;
  out->caption = g_login.caption;
  out->body = g_login.body;
  return true;
}

bool IsDialogActive() { return g_login.dialogActive; }
int32_t ActiveDialogId() { return g_login.dialogActive ? g_login.id : -1; }

bool SetInputText(uint32_t dialog, const char* text) {
  if (dialog == 0 || dialog != g_login.dialog || text == nullptr) return false;
  ++g_login.inputWriteCalls;
  if (g_login.inputWriteFails) return false;
  g_login.input = text;
  g_login.inputWrites.emplace_back(text);
  return true;
}

bool GetInputText(uint32_t dialog, char* buffer, int size) {
  if (dialog == 0 || dialog != g_login.dialog || buffer == nullptr || size <= 0) return false;
  // Emptied before the readability check, so a failed read leaves an empty string rather than old
  // text.
  buffer[0] = '\0';
  if (!g_login.inputReadable) return false;
  std::strncpy(buffer, g_login.input.c_str(), size_t(size) - 1);
  buffer[size - 1] = '\0';
  return true;
}

bool HasCloseRoutine() { return g_login.closeRoutine; }

bool CloseDialog(uint32_t dialog, int32_t button) {
  if (!g_login.closeRoutine || dialog == 0) return false;
  if (g_login.closeFaults) return false;
  // Runs while the dialog is still active and before the close is recorded, so text the engine
  // writes here through SetInputText shows up in the recorded input.
  if (g_login.hooked) LoginEngine::OnDialogClosing(dialog, button);
  g_login.closes.push_back({dialog, button, g_login.input});
  g_login.dialogActive = false;
  return true;
}

bool AddChatMessage(const char* text, uint32_t colour) {
  g_login.chat.emplace_back(text, colour);
  return true;
}

void NoteStage(const char* stage) { g_login.stages.emplace_back(stage); }

bool IsClientInputBusy() { return g_login.chatInputOpen || g_login.dialogActive; }
bool IsChatInputOpen() { return g_login.chatInputOpen; }

bool SaveSettings() {
  ++g_login.saveSettingsCalls;
  return !g_login.settingsWriteFails;
}
bool ResetSettings() {
  // The settings in memory return to their defaults even when the write is reported as failed. The
  // reset also counts in saveSettingsCalls.
  GetSettings() = Settings();
  ++g_login.saveSettingsCalls;
  return !g_login.settingsWriteFails;
}
bool IsSettingsWindowOpen() { return g_login.settingsWindowOpen; }

bool IsForegroundWindowOurs() { return g_login.foregroundOurs; }
bool IsKeyDown(int virtualKey) { return g_login.keysDown.count(virtualKey) != 0; }

bool VorletsSetInputText(const char* text) {
  if (!g_login.vorletsLoaded) return false;
  g_login.vorletsSetTexts.emplace_back(text != nullptr ? text : "<null>");
  return true;
}

bool VorletsGetInputText(char* buffer, int size) {
  if (!g_login.vorletsLoaded) return false;
  std::strncpy(buffer, g_login.vorletsInput.c_str(), size_t(size));
  return g_login.inputTextResult;
}

bool VorletsGetSaveCheck(int32_t dialogId, bool* boxShown, bool* boxTicked) {
  if (!g_login.vorletsLoaded) return false;
  // Counted only when the module is loaded. Both outputs are then filled even if saveCheckKnown
  // makes the result false, so callers must go by the result.
  ++g_login.saveCheckCalls;
  *boxShown = g_login.boxShown;
  *boxTicked = g_login.boxTicked;
  return g_login.saveCheckKnown;
}

}  // namespace login_services

}  // namespace kestrovan
