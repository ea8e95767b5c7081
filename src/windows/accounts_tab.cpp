// Accounts tab
// - SaveTypedPassword: the entry's text sealed for the current account.
#include "login/login_engine.h"
#include "storage/account_store.h"
#include "ui/toast.h"
#include "windows/settings_window.h"

namespace kestrovan {

//-----------------------------------------------------------------------------
// Saving the typed password
//-----------------------------------------------------------------------------

void SaveTypedPassword() {
  const SessionIdentity session = LoginEngine::GetCachedSession();
  // The session first: with no server the text is kept for when one is joined.
  if (session.serverKey.empty() || session.nickname.empty()) {
    PostToast("Connect to a server first", 1400);
    return;
  }
  PasswordEntry& entry = g_settingsWindow.entry;
  if (entry.length == 0) {
    PostToast("Enter a password first", 1400);
    return;
  }
  const bool stored = SealAndStoreAccount(session.serverKey, session.serverLabel, session.altServerKey,
                                          session.nickname, entry.text, entry.length, true);
  // Wiped whatever the store reported: a failed save is typed again.
  ClearPasswordEntry();
  LoginEngine::ClearPause();
  if (stored) {
    PostToast("Saved", 1200);
  } else {
    PostToast("Save failed", 1400);
  }
}

}  // namespace kestrovan
