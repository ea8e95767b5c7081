// The "/kestrovan" chat command and the answer to Vorlets.asi's question whether
// a dialog should get a save-password box.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrovan {

// A word "/kestrovan" takes after its name (ASCII case ignored) and what it does.
struct KestrovanSubcommand {
  const char* word;
  void (*run)();
};

// The sub-commands in their fixed order; the player's guide is checked against them.
const KestrovanSubcommand* KestrovanSubcommands(size_t* count);

// Handler of "/kestrovan"; `arguments` is the text after the command name (may be
// null). No argument, an unknown word or only spaces open or close the window.
void OnKestrovanCommand(const char* arguments);

// True when the dialog is a login dialog the engine will not fill itself, so the
// sibling should offer its save box. *hasSavedPassword (optional) tells whether
// the account has a saved password. Changes no engine state.
bool QueryDialogCheckbox(int32_t dialogId, int32_t style, const char* caption, const char* body,
                         const char* firstButton, bool* hasSavedPassword);

}  // namespace kestrovan
