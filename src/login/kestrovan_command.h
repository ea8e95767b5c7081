// The "/kestrovan" chat command and the answer to Vorlets.asi's question whether
// a dialog should get a save-password box.
#pragma once

#include <cstdint>

namespace kestrovan {

// Handler of "/kestrovan"; `arguments` is the text after the command name (may be null).
void OnKestrovanCommand(const char* arguments);

// True when the dialog is a login dialog the engine will not fill itself, so the
// sibling should offer its save box. *hasSavedPassword (optional) tells whether
// the account has a saved password. Changes no engine state.
bool QueryDialogCheckbox(int32_t dialogId, int32_t style, const char* caption, const char* body,
                         const char* firstButton, bool* hasSavedPassword);

}  // namespace kestrovan
