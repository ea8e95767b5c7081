// A client, keyboard and Vorlets.asi for the login engine's native tests. The
// dialog Close behaves like the hooked client routine: the engine's Close
// notification runs first, then the dialog goes away.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "samp/session_identity.h"

namespace kestrovan::fake {

struct LoginClient {
  // The dialog on screen.
  bool dialogActive = false;
  uint32_t dialog = 0;
  int32_t id = -1;
  int32_t style = 0;
  std::string caption, body;
  std::string input;  // the edit box (test data only)
  bool inputReadable = true;

  SessionIdentity identity;
  int identityReads = 0;
  bool closeRoutine = true;
  bool closeFaults = false;
  bool hooked = true;  // Close reports to the engine, as the hook does
  struct Close {
    uint32_t dialog;
    int32_t button;
    std::string input;
  };
  std::vector<Close> closes;
  std::vector<std::string> inputWrites;  // texts that went into the edit box
  int inputWriteCalls = 0;
  bool inputWriteFails = false;  // the box does not take the text (SetInputText false)
  std::vector<std::string> stages;  // the diagnostic log's stages, in order
  std::vector<std::pair<std::string, uint32_t>> chat;
  int upkeepCalls = 0;
  int removeCalls = 0;
  int saveSettingsCalls = 0;
  bool settingsWriteFails = false;  // SaveSettings / ResetSettings report the file not written
  bool chatInputOpen = false;
  bool settingsWindowOpen = false;

  bool foregroundOurs = true;
  std::set<int> keysDown;

  // Vorlets.asi; absent unless loaded.
  bool vorletsLoaded = false;
  bool saveCheckKnown = false;
  bool boxShown = false;
  bool boxTicked = false;
  bool inputTextResult = false;
  std::string vorletsInput;
  std::vector<std::string> vorletsSetTexts;
  int saveCheckCalls = 0;
  uint32_t tickAdvanceOnPoll = 0;  // GetTickCount moves on while the poll reads the dialog
};

extern LoginClient g_login;

void ResetLoginClient();
// Puts a dialog on screen; with `viaHook` the engine hears of it as from the Show hook.
void ShowDialog(int32_t id, int32_t style, const std::string& caption, const std::string& body,
                const std::string& firstButton, bool viaHook = true);
// The user types `text` and presses `button` (the client's Close with that button).
void UserCloses(const std::string& text, int32_t button);

}  // namespace kestrovan::fake
