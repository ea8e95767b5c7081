/*
 * Turns the text after the chat command into a table lookup and a call, and decides whether
 * another module should offer its save box for a dialog. The table's handlers act on the settings,
 * the login engine or the settings window. The dialog query reads the same Enabled setting that
 * "on" and "off" change, then asks the classifier, the engine and the account store in that order.
 */
#include "login/kestrovan_command.h"

#include "login/login_classifier.h"
#include "login/login_engine.h"
#include "login/login_services.h"
#include "storage/account_store.h"
#include "storage/settings.h"
#include "ui/toast.h"
#include "windows/settings_window.h"

namespace kestrovan {

namespace {

void SetEnabled(bool on) {
  GetSettings().Enabled = on;
  login_services::SaveSettings();
  PostToast(on ? "Kestrovan ON" : "Kestrovan OFF", 1200);
}

void TurnOn() { SetEnabled(true); }
void TurnOff() { SetEnabled(false); }
void OpenAccountsTab() { OpenSettingsWindowOnTab(1); }
void ForgetLearned() { LoginEngine::ForgetLearnedForSession(); }

// The waiting captured password, else the Accounts tab to type one.
void SaveOfferOrOpenAccounts() {
  // An offer still in its waiting time is not visible yet, so "save" opens the Accounts tab then.
  if (LoginEngine::IsSaveOfferVisible()) {
    LoginEngine::AcceptSaveOffer();
  } else {
    OpenAccountsTab();
  }
}

constexpr KestrovanSubcommand kSubcommands[] = {
    {"on", &TurnOn},
    {"off", &TurnOff},
    {"save", &SaveOfferOrOpenAccounts},
    {"forget", &ForgetLearned},
    {"list", &OpenAccountsTab},
    {"accounts", &OpenAccountsTab},
};

}  // namespace

const KestrovanSubcommand* KestrovanSubcommands(size_t* count) {
  if (count != nullptr) *count = sizeof kSubcommands / sizeof kSubcommands[0];
  return kSubcommands;
}

void OnKestrovanCommand(const char* arguments) {
  if (arguments == nullptr || *arguments == '\0') {
    ToggleSettingsWindow();
    return;
  }
  while (*arguments == ' ') ++arguments;
  for (const KestrovanSubcommand& sub : kSubcommands) {
    if (TextEqualsIgnoreCase(arguments, sub.word)) {
      sub.run();
      return;
    }
  }
  ToggleSettingsWindow();  // any other word, or only spaces
}

bool QueryDialogCheckbox(int32_t dialogId, int32_t style, const char* caption, const char* body,
                         const char* firstButton, bool* hasSavedPassword) {
  // Cleared first so that each early return leaves a defined value; it tells about a saved
  // password only when the result is true.
  if (hasSavedPassword != nullptr) *hasSavedPassword = false;
  if (dialogId < 0) return false;
  const Settings& settings = GetSettings();
  if (!settings.Enabled || !settings.CaptureOnLogin) return false;
  const SessionIdentity identity = login_services::ReadIdentity();
  if (identity.serverKey.empty() || identity.nickname.empty()) return false;
  if (!IsLoginDialog(style, caption, body, firstButton, identity.nickname.c_str())) return false;
  const bool heldBack = LoginEngine::IsHeldBack(identity);
  const AccountRecord* account =
      FindAccount(identity.serverKey, identity.altServerKey, identity.nickname);
  const bool hasPassword = account != nullptr && !account->sealedPassword.empty();
  // Testing hasPassword first keeps a null account from being dereferenced. No account gives true
  // with *hasSavedPassword false; a saved password with loginEnabled off gives true for both.
  if (!hasPassword || !account->loginEnabled || heldBack) {
    if (hasSavedPassword != nullptr) *hasSavedPassword = hasPassword;
    return true;
  }
  return false;  // the engine fills this dialog itself
}

}  // namespace kestrovan
