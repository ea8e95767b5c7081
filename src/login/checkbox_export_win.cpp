// Export ordinal 1: Vorlets.asi asks whether to show its save-password box.
#include "login/kestrovan_command.h"

// extern "C" and __cdecl fix the name form and calling convention for a separately built caller.
// Arguments pass through unchanged, so a null hasSavedPassword is accepted here as well.
extern "C" bool __cdecl Tesavo_Kestrovan_QueryDialogCheckbox(int dialogId, int style,
                                                             const char* caption, const char* body,
                                                             const char* firstButton,
                                                             bool* hasSavedPassword) {
  return kestrovan::QueryDialogCheckbox(dialogId, style, caption, body, firstButton,
                                        hasSavedPassword);
}
