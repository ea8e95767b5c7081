// The login engine: follows the login dialogs the client shows, fills and submits
// saved passwords, pauses after a refused login, captures typed passwords and
// holds them (sealed) as a save offer answered with Ctrl+S / Ctrl+N.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "samp/dialog_hooks.h"
#include "samp/session_identity.h"

namespace kestrovan {

inline constexpr uint32_t kFillSettleMs = 60;        // filled once more than 59 ms passed
inline constexpr uint32_t kReopenWindowMs = 15000;   // a login dialog back this soon: refused
inline constexpr uint32_t kIdentityPollMs = 2000;    // polled once more than 1999 ms passed
inline constexpr uint32_t kOfferDelayMs = 2500;      // offer acted on once more than 2499 ms passed
inline constexpr uint32_t kOfferLifetimeMs = 18000;  // visible offer dropped after 17999 ms
// An auto-submit is reported as a login once the login dialog has not come back
// for this long (more than 2499 ms), the wait a captured password gets too.
inline constexpr uint32_t kLoginConfirmMs = kOfferDelayMs;
inline constexpr size_t kMaxTypedPassword = 128;
inline constexpr size_t kCaptureBufferBytes = 256;
inline constexpr uint32_t kLoginChatColour = 0xFFFF505E;
inline constexpr uint32_t kFilledToastMs = 1200;     // "Filled" after Ctrl+L
inline constexpr uint32_t kFillHintToastMs = 2500;   // "Ctrl+L fills your saved password"

// The login dialog on screen.
struct CurrentLogin {
  bool active = false;
  uint32_t dialog = 0;  // client dialog object, compared by identity only
  int32_t id = -1;
  uint32_t shownTick = 0;
  bool filled = false;
  bool submitted = false;
  bool eligible = false;        // a usable saved password and no pause
  bool fillFailureNoted = false;  // a fill not written was put in the diagnostic log
  std::string sealedPassword;   // sealed form only
  SessionIdentity identity;
};

// An auto-submit the server has not answered with its login dialog yet.
struct PendingLoginConfirm {
  bool exists = false;
  uint32_t submitTick = 0;
  std::string nickname;
};

// A captured password waiting for the user's answer.
struct SaveOffer {
  bool exists = false;
  bool shown = false;
  bool autoSave = false;  // the Vorlets.asi save box was ticked
  bool isUpdate = false;  // differs from the account's saved password
  uint32_t createdTick = 0;
  uint32_t shownTick = 0;
  SessionIdentity identity;
  std::string sealedPassword;  // sealed form only
};

// A shown dialog the classifier does not call a login dialog but that the player
// may fill with Ctrl+L (see IsFillableOnRequest).
struct FillOnRequest {
  bool active = false;
  uint32_t dialog = 0;
  int32_t id = -1;
  int32_t style = 0;
  uint64_t hash = 0;      // LearnedDialogHash of its caption and first button
  uint64_t textHash = 0;  // its caption and body as shown, to tell it from another under its id
  bool filled = false;    // Ctrl+L wrote the saved password into it
  bool fillFailureNoted = false;
  std::string serverKey;  // the account store's key of the filled account's server
  SessionIdentity identity;
};

// A dialog filled on request and answered with button 1, waiting to be offered as
// the server's login dialog ("Remember this login for SERVER?").
struct LearnOffer {
  bool exists = false;
  bool shown = false;
  uint32_t answeredTick = 0;  // the player pressed button 1
  uint32_t shownTick = 0;
  std::string serverKey;
  std::string serverLabel;
  int32_t style = 0;
  int32_t id = -1;
  uint64_t hash = 0;
};

struct LoginEngineState {
  CurrentLogin current;
  SessionIdentity lastSession;
  uint32_t lastSessionPoll = 0;
  int32_t lastPolledId = -1;
  bool polledActive = false;
  bool ownSubmit = false;  // only while the engine itself closes a dialog
  bool paused = false;
  uint32_t lastAutoSubmitTick = 0;  // 0 = never or cleared
  std::string lastAutoSubmitKey;
  PendingLoginConfirm confirm;
  SaveOffer offer;
  bool sLatch = false;  // S and N as seen on the previous tick
  bool nLatch = false;
  FillOnRequest onRequest;
  LearnOffer learn;
  bool lLatch = false;       // Ctrl+L on the previous tick
  bool learnSLatch = false;  // S and N for the learn offer
  bool learnNLatch = false;
  bool fillHintDone = false;  // the Ctrl+L hint was shown or Ctrl+L used this game
  bool unsealFailureReported = false;  // a saved password that did not open was reported this game
};

extern LoginEngineState g_loginEngine;

// serverKey "|" nickname, ASCII letters folded to lower case.
std::string AccountKeyText(const SessionIdentity& identity);

namespace LoginEngine {

void OnDialogShown(uint32_t dialog, int32_t id, int32_t style, const char* caption,
                   const char* body, const char* firstButton);
void OnDialogClosing(uint32_t dialog, int32_t button);
void OnDialogHidden(uint32_t dialog);
// The sink the dialog hooks report to.
DialogEventSink DialogSink();

void Tick();
void Shutdown();

bool IsPaused();
void ClearPause();
// Auto-login is held back for this account now: paused, or inside the reopen
// window after an auto-submit of the same account.
bool IsHeldBack(const SessionIdentity& identity);
// The session the engine last read (read again while it is not known); valid until
// the engine reads it again.
const SessionIdentity& GetCachedSession();
// A chat line "[Kestrovan] " + text (already in the player's language), while chat
// notifications are on.
void NotifyChat(const char* text, uint32_t colour);

bool AcceptSaveOffer();
void DeclineSaveOffer(bool neverAsk);
bool IsSaveOfferVisible();
const SaveOffer& GetSaveOffer();
void DiscardSaveOffer();

// The remember prompt: visible once its wait is over, never while a save offer exists.
bool IsLearnOfferVisible();
const LearnOffer& GetLearnOffer();
bool AcceptLearnOffer();
void DeclineLearnOffer();
// "/kestrovan forget": the current server's learned login dialogs forgotten.
void ForgetLearnedForSession();

}  // namespace LoginEngine

}  // namespace kestrovan
