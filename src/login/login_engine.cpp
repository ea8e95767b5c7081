// Login engine
// - Records and helpers
// - Dialog notifications (shown, hidden)
// - Capture of a typed password (closing)
// - Tick: identity poll, dialog poll, fill and submit, save offer
// - Fill on request (Ctrl+L) and the learn offer
// - Save offer decisions
#include "login/login_engine.h"

#include <cstdio>
#include <cstring>

#include "login/login_classifier.h"
#include "login/login_services.h"
#include "platform/trace.h"
#include "samp/chat.h"
#include "samp/client_platform.h"
#include "storage/account_store.h"
#include "storage/learned_logins.h"
#include "storage/secret_buffer.h"
#include "storage/settings.h"
#include "storage/vault.h"
#include "ui/localization.h"
#include "ui/toast.h"

namespace kestrovan {

LoginEngineState g_loginEngine;

namespace {

namespace services = login_services;

constexpr int kVirtualKeyControl = 0x11;
constexpr size_t kNicknameMessageBytes = 128;
constexpr size_t kSaveMessageBytes = 140;

//-----------------------------------------------------------------------------
// Records and helpers
//-----------------------------------------------------------------------------

void ResetCurrentLogin() { g_loginEngine.current = CurrentLogin(); }

// "%s" formats with the nickname, cut to the buffer.
template <size_t N>
void FormatWithNickname(char (&out)[N], const char* format, const std::string& nickname) {
  if (std::snprintf(out, N, format, nickname.c_str()) < 0) out[0] = '\0';
}

// FNV-1a (64 bits) over a dialog's caption, a zero byte and its body, as sent.
uint64_t DialogTextHash(const char* caption, const char* body) {
  uint64_t hash = 0xCBF29CE484222325ull;
  auto add = [&hash](const char* text) {
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
      hash ^= static_cast<unsigned char>(*p);
      hash *= 0x100000001B3ull;
    }
  };
  add(caption);
  hash *= 0x100000001B3ull;  // the zero byte between them
  add(body);
  return hash;
}

// The saved password goes into the client's edit box and, when present, into
// Vorlets.asi's own field; the plain copy is wiped by the caller. True only when
// the whole password is in the client's box, which is what the client sends.
bool WritePassword(uint32_t dialog, const PlainPassword& plain) {
  const bool written = services::SetInputText(dialog, plain.bytes);
  services::VorletsSetInputText(plain.bytes);
  return written;
}

// A fill whose password is not in the box: noted in the diagnostic log the first
// time for this dialog, never announced.
void NoteFillFailed(int32_t id, bool* noted) {
  Trace("login: fill of dialog %d not written", static_cast<int>(id));
  if (*noted) return;
  *noted = true;
  services::NoteStage("fill_failed");
}

// A saved password that does not open (sealed by another Windows user, on another
// PC, or under an entropy no longer known) is not the same as none: the player is
// told once a game, and the diagnostic log notes it.
void NoteUnsealFailed() {
  LoginEngineState& e = g_loginEngine;
  Trace("login: saved password did not open");
  if (e.unsealFailureReported) return;
  e.unsealFailureReported = true;
  services::NoteStage("unseal_failed");
  LoginEngine::NotifyChat(Translate("A saved password could not be opened on this PC. Type it once to save it again."), kLoginChatColour);
}

// The account a fill may use: this session's server and nickname, a saved password
// and automatic login on. *serverKey gets the store's key of its server.
const AccountRecord* FillableAccount(const SessionIdentity& who, std::string* serverKey) {
  if (!who.Complete()) return nullptr;
  const AccountRecord* account = FindAccount(who.serverKey, who.altServerKey, who.nickname, serverKey);
  if (account == nullptr || !account->loginEnabled || account->sealedPassword.empty()) return nullptr;
  return account;
}

// A dialog this session's server was taught as its login dialog. Only for a session
// with a saved password on that server: another nickname there, or another server
// with the same dialog, is not affected. Only while its texts still ask for the
// account's password: a server that reuses the id, caption and button for another
// question ("Message to all players:") is not answered with it.
bool IsLearnedLogin(const SessionIdentity& who, int32_t id, const DialogReadings& words, const char* caption,
                    const char* firstButton) {
  if (!who.Complete() || !AsksForAccountPassword(words)) return false;
  std::string serverKey;
  const AccountRecord* account = FindAccount(who.serverKey, who.altServerKey, who.nickname, &serverKey);
  if (account == nullptr || account->sealedPassword.empty()) return false;
  return IsLearnedDialog(serverKey, words.style, id, LearnedDialogHash(caption, firstButton));
}

// Not a login dialog: kept for Ctrl+L when it may be filled, with the hint once a game.
void NoteFillableDialog(uint32_t dialog, int32_t id, const DialogReadings& words, const char* caption,
                        const char* body, const char* firstButton, const SessionIdentity& identity) {
  LoginEngineState& e = g_loginEngine;
  if (!IsFillableOnRequest(words)) return;
  FillOnRequest& r = e.onRequest;
  r.active = true;
  r.dialog = dialog;
  r.id = id;
  r.style = words.style;
  r.hash = LearnedDialogHash(caption, firstButton);
  r.textHash = DialogTextHash(caption, body);
  r.identity = identity;
  if (e.fillHintDone || !GetSettings().Enabled || !WantsFillHint(words)) return;
  std::string serverKey;
  if (FillableAccount(identity, &serverKey) == nullptr) return;
  e.fillHintDone = true;
  Trace("login: fill hint for dialog %d", static_cast<int>(id));
  PostToast("Ctrl+L fills your saved password", kFillHintToastMs);
}

// The dialog still shown as it was when it was kept: the same object, id, style,
// caption and body (a server may show another question under the same id, and
// without the Show hook nothing else would notice).
bool StillTheKeptDialog(const FillOnRequest& r) {
  DialogSnapshot shown;
  if (!services::PollDialog(&shown)) return false;
  return shown.dialog == r.dialog && shown.id == r.id && shown.style == r.style &&
         DialogTextHash(shown.caption.c_str(), shown.body.c_str()) == r.textHash;
}

bool SameAccountRecentlySubmitted(const SessionIdentity& identity, uint32_t now) {
  const LoginEngineState& e = g_loginEngine;
  return e.lastAutoSubmitTick != 0 && now - e.lastAutoSubmitTick < kReopenWindowMs &&
         AccountKeyText(identity) == e.lastAutoSubmitKey;
}

//-----------------------------------------------------------------------------
// Tick steps
//-----------------------------------------------------------------------------

void PollIdentity(uint32_t now) {
  LoginEngineState& e = g_loginEngine;
  if (e.lastSessionPoll != 0 && now - e.lastSessionPoll < kIdentityPollMs) return;
  e.lastSessionPoll = now;
  SessionIdentity identity = services::ReadIdentity();
  if (!identity.Complete()) return;
  // Another server or nickname: the pause and the reopen window belong to the old one.
  if (e.lastSession.Complete() && AccountKeyText(identity) != AccountKeyText(e.lastSession)) {
    e.paused = false;
    e.lastAutoSubmitTick = 0;
    Trace("login: another account, pause cleared");
  }
  e.lastSession = std::move(identity);
}

// Fallback for a missing Show hook: a dialog id not seen by the previous poll.
void PollDialogs() {
  LoginEngineState& e = g_loginEngine;
  DialogSnapshot snapshot;
  if (!services::PollDialog(&snapshot)) {
    e.lastPolledId = -1;
    e.polledActive = false;
    return;
  }
  const bool newToPoll = !e.polledActive || snapshot.id != e.lastPolledId;
  // A dialog kept for Ctrl+L is known too: announced again it would lose its first button.
  const bool untracked = (!e.current.active || e.current.id != snapshot.id) &&
                         (!e.onRequest.active || e.onRequest.id != snapshot.id);
  if (newToPoll && untracked) {
    LoginEngine::OnDialogShown(snapshot.dialog, snapshot.id, snapshot.style,
                               snapshot.caption.c_str(), snapshot.body.c_str(), "");
  }
  e.polledActive = true;
  e.lastPolledId = snapshot.id;
}

void Submit(uint32_t now) {
  LoginEngineState& e = g_loginEngine;
  CurrentLogin& current = e.current;
  PlainPassword plain;
  if (!UnsealPassword(current.sealedPassword, plain)) {
    NoteUnsealFailed();
    ResetCurrentLogin();
    return;
  }
  const bool written = WritePassword(current.dialog, plain);
  plain.Wipe();
  // The box lost the password since the fill: nothing is sent; filled again later.
  if (!written) {
    current.filled = false;
    NoteFillFailed(current.id, &current.fillFailureNoted);
    return;
  }
  current.submitted = true;
  e.lastAutoSubmitTick = now;
  e.lastAutoSubmitKey = AccountKeyText(current.identity);
  const std::string nickname = current.identity.nickname;
  const uint32_t dialog = current.dialog;
  // The Close detour sees ownSubmit and leaves the engine's own password alone.
  bool closed = false;
  if (services::HasCloseRoutine() && dialog != 0) {
    e.ownSubmit = true;
    closed = services::CloseDialog(dialog, 1);
    e.ownSubmit = false;
  }
  Trace("login: submitted dialog %d (%s)", static_cast<int>(current.id), closed ? "closed" : "left open");
  ResetCurrentLogin();
  // A faulted Close sent nothing: no success is reported for it. A sent one is
  // reported once the server has not shown its login dialog again for a while.
  if (!closed) return;
  e.confirm.exists = true;
  e.confirm.submitTick = now;
  e.confirm.nickname = nickname;
}

// "Logged in" once the login dialog has stayed away after the submit for as long
// as a captured password waits: a refused password brings it back sooner.
void ConfirmLoginStep(uint32_t now) {
  LoginEngineState& e = g_loginEngine;
  if (!e.confirm.exists || now - e.confirm.submitTick < kLoginConfirmMs) return;
  const std::string nickname = std::move(e.confirm.nickname);
  e.confirm = PendingLoginConfirm();
  Trace("login: accepted");
  char line[kNicknameMessageBytes];
  FormatWithNickname(line, Translate("Logged in as %s."), nickname);
  LoginEngine::NotifyChat(line, kLoginChatColour);
  PostToast("Kestrovan OK", 1400);
}

void FillAndSubmit(uint32_t now) {
  LoginEngineState& e = g_loginEngine;
  CurrentLogin& current = e.current;
  const Settings& settings = GetSettings();
  if (!current.active) return;
  // Any tracked dialog, eligible or not, is forgotten once the client no longer
  // shows it: without the Show hook only the poll can see the same id come back.
  if (!services::IsDialogActive() || services::ActiveDialogId() != current.id) {
    ResetCurrentLogin();
    return;
  }
  if (!current.eligible || !settings.Enabled) return;
  // Shown by this tick's poll after `now` was taken: no time has passed yet.
  const uint32_t elapsed =
      static_cast<int32_t>(now - current.shownTick) < 0 ? 0 : now - current.shownTick;
  if (!current.filled && elapsed >= kFillSettleMs) {
    PlainPassword plain;
    if (!UnsealPassword(current.sealedPassword, plain)) {
      NoteUnsealFailed();
      current.eligible = false;
      return;
    }
    const bool written = WritePassword(current.dialog, plain);
    plain.Wipe();
    // Not in the box: not filled, so neither announced nor submitted; a later tick
    // tries again while the dialog is shown.
    if (!written) {
      NoteFillFailed(current.id, &current.fillFailureNoted);
      return;
    }
    current.filled = true;
    Trace("login: filled dialog %d", static_cast<int>(current.id));
    if (!settings.AutoSubmit) {
      LoginEngine::NotifyChat(Translate("Password auto-filled. Press Enter to log in."), kLoginChatColour);
      PostToast("Password filled", 1400);
    }
  }
  const uint32_t delay = static_cast<uint32_t>(ClampSubmitDelay(settings.SubmitDelayMs));
  if (current.filled && !current.submitted && settings.AutoSubmit && elapsed >= delay) {
    Submit(now);
  }
}

// Ctrl held, the foreground window ours: S and N as they are now. The letters are
// asked first: mostly up, and then the foreground window (a server call under Wine,
// about 60 us) is not asked at all.
void SampleKeys(bool* s, bool* n) {
  *s = *n = false;
  const bool sDown = services::IsKeyDown('S');
  const bool nDown = services::IsKeyDown('N');
  if ((!sDown && !nDown) || !services::IsKeyDown(kVirtualKeyControl) || !services::IsForegroundWindowOurs()) return;
  *s = sDown;
  *n = nDown;
}

// True when the save prompt acted on a key press this tick: the press is spent.
bool SaveOfferStep(uint32_t now) {
  LoginEngineState& e = g_loginEngine;
  SaveOffer& offer = e.offer;
  if (!offer.exists) {
    e.sLatch = e.nLatch = false;
    return false;
  }
  if (!offer.shown) {
    if (now - offer.createdTick < kOfferDelayMs) {
      e.sLatch = e.nLatch = false;
      return false;
    }
    if (offer.autoSave) {
      LoginEngine::AcceptSaveOffer();
      return false;
    }
    offer.shown = true;
    offer.shownTick = now;
    Trace("offer: shown");
  }
  if (now - offer.shownTick >= kOfferLifetimeMs) {
    LoginEngine::DiscardSaveOffer();
    Trace("offer: expired");
    return false;
  }
  bool s = false, n = false;
  SampleKeys(&s, &n);
  const bool sPressed = s && !e.sLatch;
  const bool nPressed = n && !e.nLatch;
  e.sLatch = s;
  e.nLatch = n;
  // The keys belong to what the user is typing into; a press made now is lost.
  if (services::IsClientInputBusy() || services::IsSettingsWindowOpen()) return false;
  if (sPressed) {
    LoginEngine::AcceptSaveOffer();
    return true;
  }
  if (nPressed) {
    LoginEngine::DeclineSaveOffer(true);
    return true;
  }
  return false;
}

// Ctrl+L: the saved password into the dialog kept by NoteFillableDialog, never submitted.
void FillOnRequestStep() {
  LoginEngineState& e = g_loginEngine;
  FillOnRequest& r = e.onRequest;
  if (r.active && (!services::IsDialogActive() || services::ActiveDialogId() != r.id)) r = FillOnRequest();
  // The keys are read only while such a dialog is up: an idle frame asks nothing.
  if (!r.active) {
    e.lLatch = false;
    return;
  }
  // L first, as in SampleKeys.
  const bool held = services::IsKeyDown('L') && services::IsKeyDown(kVirtualKeyControl) &&
                    services::IsForegroundWindowOurs();
  const bool pressed = held && !e.lLatch;
  e.lLatch = held;
  if (!pressed || !GetSettings().Enabled) return;
  // Typed into the chat or the settings window: not meant for the dialog.
  if (services::IsSettingsWindowOpen() || services::IsChatInputOpen()) return;
  if (!StillTheKeptDialog(r)) {
    Trace("login: dialog %d changed, not filled on request", static_cast<int>(r.id));
    r = FillOnRequest();
    return;
  }
  // Only into a dialog of the account the password was saved for, still playing.
  const SessionIdentity now = services::ReadIdentity();
  if (!now.Complete() || AccountKeyText(now) != AccountKeyText(r.identity)) return;
  std::string serverKey;
  const AccountRecord* account = FillableAccount(r.identity, &serverKey);
  if (account == nullptr) return;
  PlainPassword plain;
  if (!UnsealPassword(account->sealedPassword, plain)) {
    NoteUnsealFailed();
    return;
  }
  const bool written = WritePassword(r.dialog, plain);
  plain.Wipe();
  // Not in the box: no "Filled"; another Ctrl+L tries again.
  if (!written) {
    NoteFillFailed(r.id, &r.fillFailureNoted);
    return;
  }
  r.filled = true;
  r.serverKey = serverKey;
  e.fillHintDone = true;
  Trace("login: filled dialog %d on request", static_cast<int>(r.id));
  PostToast("Filled", kFilledToastMs);
}

// The remember prompt: the save offer's wait, lifetime and keys; it waits while a
// save offer exists. `keySpent`: the save prompt answered a press in this tick.
void LearnOfferStep(uint32_t now, bool keySpent) {
  LoginEngineState& e = g_loginEngine;
  LearnOffer& offer = e.learn;
  if (!offer.exists) {
    e.learnSLatch = e.learnNLatch = false;
    return;
  }
  // Sampled while it waits too: keys held as it appears are not a press.
  bool s = false, n = false;
  SampleKeys(&s, &n);
  const bool sPressed = s && !e.learnSLatch;
  const bool nPressed = n && !e.learnNLatch;
  e.learnSLatch = s;
  e.learnNLatch = n;
  if (!offer.shown) {
    if (now - offer.answeredTick < kOfferDelayMs || e.offer.exists) return;
    offer.shown = true;
    offer.shownTick = now;
    Trace("learn: shown");
    return;
  }
  if (now - offer.shownTick >= kOfferLifetimeMs) {
    e.learn = LearnOffer();
    Trace("learn: expired");
    return;
  }
  if (keySpent || e.offer.exists || services::IsClientInputBusy() || services::IsSettingsWindowOpen()) return;
  if (sPressed) {
    LoginEngine::AcceptLearnOffer();
  } else if (nPressed) {
    LoginEngine::DeclineLearnOffer();
  }
}

// The typed text into `typed`: Vorlets.asi's own field first, then the client's.
bool ReadTypedPassword(uint32_t dialog, PlainPassword& typed) {
  char buffer[kCaptureBufferBytes] = {};
  bool read = services::VorletsGetInputText(buffer, sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  if (!read || buffer[0] == '\0') {
    SecureZero(buffer, sizeof buffer);
    read = services::GetInputText(dialog, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
  }
  const size_t length = read ? std::strlen(buffer) : 0;
  const bool usable = length >= 1 && length <= kMaxTypedPassword && typed.Assign(buffer, length);
  SecureZero(buffer, sizeof buffer);
  return usable;
}

bool SameBytes(const PlainPassword& a, const PlainPassword& b) {
  return a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0;
}

}  // namespace

std::string AccountKeyText(const SessionIdentity& identity) {
  std::string key = identity.serverKey + "|" + identity.nickname;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

namespace LoginEngine {

//-----------------------------------------------------------------------------
// Dialog notifications
//-----------------------------------------------------------------------------

void OnDialogShown(uint32_t dialog, int32_t id, int32_t style, const char* caption,
                   const char* body, const char* firstButton) {
  LoginEngineState& e = g_loginEngine;
  ResetCurrentLogin();
  e.onRequest = FillOnRequest();
  if (id < 0) return;
  // The dialog filled on request is back before the wait is over: refused.
  if (e.learn.exists && !e.learn.shown && e.learn.id == id) {
    e.learn = LearnOffer();
    Trace("learn: dropped, the dialog came back");
  }
  SessionIdentity identity = services::ReadIdentity();
  if (identity.Complete()) {
    e.lastSession = identity;
    e.lastSessionPoll = TickCountMs();
  }
  // Read once: every decision below is made from the same reading.
  const DialogReadings words = ReadDialog(style, caption, body, firstButton, identity.nickname.c_str());
  if (!IsLoginDialog(words) && !IsLearnedLogin(identity, id, words, caption, firstButton)) {
    NoteFillableDialog(dialog, id, words, caption, body, firstButton, identity);
    return;
  }
  // The login dialog back after an auto-submit: the server did not take it, and the
  // pause (below) is what the player reads.
  if (e.confirm.exists) {
    e.confirm = PendingLoginConfirm();
    Trace("login: not accepted, the login dialog came back");
  }
  // A login dialog while the offer still waits: the typed password was refused.
  if (e.offer.exists && !e.offer.shown) {
    DiscardSaveOffer();
    Trace("offer: dropped, the login dialog came back");
  }

  const uint32_t now = TickCountMs();
  CurrentLogin& current = e.current;
  current.active = true;
  current.dialog = dialog;
  current.id = id;
  current.shownTick = now;
  current.identity = std::move(identity);
  if (!GetSettings().Enabled || !current.identity.Complete()) return;

  const SessionIdentity& who = current.identity;
  const AccountRecord* account = FindAccount(who.serverKey, who.altServerKey, who.nickname);
  if (account == nullptr || !account->loginEnabled || account->sealedPassword.empty()) return;
  if (SameAccountRecentlySubmitted(who, now)) {
    e.paused = true;
    Trace("login: reopened within the window, paused");
    NotifyChat(Translate("Login reopened - auto-submit paused. Type your password or update it in /kestrovan."),
               kLoginChatColour);
    PostToast("Kestrovan paused (check password)", 2500);
    return;
  }
  e.paused = false;
  current.eligible = true;
  current.sealedPassword = account->sealedPassword;
}

void OnDialogHidden(uint32_t dialog) {
  ResetCurrentLogin();
  g_loginEngine.onRequest = FillOnRequest();
}

//-----------------------------------------------------------------------------
// Capture of a typed password
//-----------------------------------------------------------------------------

void OnDialogClosing(uint32_t dialog, int32_t button) {
  LoginEngineState& e = g_loginEngine;
  if (e.onRequest.active && e.onRequest.dialog == dialog) {
    const FillOnRequest r = e.onRequest;
    e.onRequest = FillOnRequest();
    // Answered with the saved password in it: the server's answer tells whether
    // this was its login dialog.
    if (!r.filled || button != 1 || e.ownSubmit) return;
    LearnOffer& offer = e.learn;
    offer = LearnOffer();
    offer.exists = true;
    offer.answeredTick = TickCountMs();
    offer.serverKey = r.serverKey;
    offer.serverLabel = r.identity.serverLabel.empty() ? r.serverKey : r.identity.serverLabel;
    offer.style = r.style;
    offer.id = r.id;
    offer.hash = r.hash;
    Trace("learn: answered dialog %d", static_cast<int>(r.id));
    return;
  }
  if (!e.current.active || e.current.dialog != dialog) return;
  const int32_t id = e.current.id;
  const SessionIdentity identity = e.current.identity;
  ResetCurrentLogin();
  if (e.ownSubmit || button != 1 || !GetSettings().CaptureOnLogin ||
      identity.serverKey.empty() || identity.nickname.empty()) {
    return;
  }

  bool boxShown = false, boxTicked = false;
  const bool known = services::VorletsGetSaveCheck(id, &boxShown, &boxTicked);
  if (known && boxShown && !boxTicked) return;  // declined in Vorlets.asi's own box
  const bool ticked = known && boxTicked;

  PlainPassword typed;
  if (!ReadTypedPassword(dialog, typed)) return;

  bool isUpdate = false;
  const AccountRecord* account =
      FindAccount(identity.serverKey, identity.altServerKey, identity.nickname);
  if (account != nullptr) {
    if (!ticked && account->neverAsk && account->sealedPassword.empty()) return;
    if (!account->sealedPassword.empty()) {
      PlainPassword saved;
      if (UnsealPassword(account->sealedPassword, saved)) {
        const bool same = SameBytes(saved, typed);
        saved.Wipe();
        if (!same) {
          isUpdate = true;
        } else if (account->loginEnabled) {
          e.paused = false;  // the saved password works: nothing to save
          return;
        }
      } else {
        isUpdate = true;  // a saved password is there, though it does not open
      }
    }
  }

  std::string sealed;
  const bool ok = SealPassword(typed.bytes, typed.length, sealed);
  typed.Wipe();
  if (!ok) return;
  SaveOffer& offer = e.offer;
  offer = SaveOffer();
  offer.exists = true;
  offer.autoSave = ticked;
  offer.isUpdate = isUpdate;
  offer.createdTick = TickCountMs();
  offer.identity = identity;
  offer.sealedPassword = std::move(sealed);
  Trace("offer: captured%s%s", ticked ? " (save box ticked)" : "", isUpdate ? " (update)" : "");
}

DialogEventSink DialogSink() {
  DialogEventSink sink;
  sink.shown = &OnDialogShown;
  sink.closing = &OnDialogClosing;
  sink.hidden = &OnDialogHidden;
  return sink;
}

//-----------------------------------------------------------------------------
// Tick and shutdown
//-----------------------------------------------------------------------------

void Tick() {
  services::UpkeepDialogHooks();
  const uint32_t now = TickCountMs();
  PollIdentity(now);
  PollDialogs();
  FillAndSubmit(now);
  ConfirmLoginStep(now);
  FillOnRequestStep();
  // One key press answers one prompt: the save prompt comes first.
  const bool keySpent = SaveOfferStep(now);
  LearnOfferStep(now, keySpent);
}

void Shutdown() {
  services::RemoveDialogHooks();
  ResetCurrentLogin();
  DiscardSaveOffer();
  g_loginEngine.onRequest = FillOnRequest();
  g_loginEngine.learn = LearnOffer();
  g_loginEngine.confirm = PendingLoginConfirm();
}

//-----------------------------------------------------------------------------
// Pause, session and chat
//-----------------------------------------------------------------------------

bool IsPaused() { return g_loginEngine.paused; }

void ClearPause() {
  g_loginEngine.paused = false;
  g_loginEngine.lastAutoSubmitTick = 0;
}

bool IsHeldBack(const SessionIdentity& identity) {
  return g_loginEngine.paused || SameAccountRecentlySubmitted(identity, TickCountMs());
}

const SessionIdentity& GetCachedSession() {
  LoginEngineState& e = g_loginEngine;
  if (e.lastSession.serverKey.empty() || e.lastSession.nickname.empty()) {
    e.lastSession = services::ReadIdentity();
    e.lastSessionPoll = TickCountMs();
  }
  return e.lastSession;
}

void NotifyChat(const char* text, uint32_t colour) {
  if (!GetSettings().ChatNotifications) return;
  char line[kChatLineLimit + 1];
  if (std::snprintf(line, sizeof line, "[Kestrovan] {E8E8F0}%s", text) < 0) {
    return;
  }
  services::AddChatMessage(line, colour);
}

//-----------------------------------------------------------------------------
// Save offer decisions
//-----------------------------------------------------------------------------

bool AcceptSaveOffer() {
  LoginEngineState& e = g_loginEngine;
  if (!e.offer.exists) return false;
  const SessionIdentity& who = e.offer.identity;
  const bool stored = StoreAccount(who.serverKey, who.serverLabel, who.altServerKey, who.nickname,
                                   e.offer.sealedPassword, true);
  const std::string nickname = who.nickname;
  DiscardSaveOffer();
  e.paused = false;
  char line[kSaveMessageBytes];
  if (!stored) {
    // The store keeps the password for this run only: the player must not read "saved".
    Trace("offer: save failed");
    FormatWithNickname(
        line, Translate("Could not write the password for %s. It will be forgotten when the game closes."), nickname);
    NotifyChat(line, kLoginChatColour);
    PostToast("Save failed", 1400);
    return false;
  }
  FormatWithNickname(line, Translate("Password saved encrypted for %s. For more info use /kestrovan."), nickname);
  NotifyChat(line, kLoginChatColour);
  PostToast("Saved", 1400);
  return true;
}

void DeclineSaveOffer(bool neverAsk) {
  SaveOffer& offer = g_loginEngine.offer;
  if (!offer.exists) return;
  if (neverAsk && !offer.isUpdate) {
    const SessionIdentity& who = offer.identity;
    // Not written: remembered for this run only, so no promise is made.
    if (SetNeverAsk(who.serverKey, who.serverLabel, who.altServerKey, who.nickname, true)) {
      PostToast("Won't ask for this account", 1400);
    } else {
      Trace("offer: never-ask not written");
      PostToast("Save failed", 1400);
    }
  } else {
    PostToast("Dismissed", 1000);
  }
  DiscardSaveOffer();
}

bool IsSaveOfferVisible() { return g_loginEngine.offer.exists && g_loginEngine.offer.shown; }

const SaveOffer& GetSaveOffer() { return g_loginEngine.offer; }

void DiscardSaveOffer() { g_loginEngine.offer = SaveOffer(); }

//-----------------------------------------------------------------------------
// Learn offer decisions and forgetting
//-----------------------------------------------------------------------------

bool IsLearnOfferVisible() {
  const LoginEngineState& e = g_loginEngine;
  return e.learn.exists && e.learn.shown && !e.offer.exists;
}

const LearnOffer& GetLearnOffer() { return g_loginEngine.learn; }

bool AcceptLearnOffer() {
  LoginEngineState& e = g_loginEngine;
  if (!e.learn.exists) return false;
  const LearnOffer offer = e.learn;
  e.learn = LearnOffer();
  const bool written = RememberLearnedDialog(offer.serverKey, LearnedDialog{offer.style, offer.id, offer.hash});
  Trace("learn: dialog %d remembered%s", static_cast<int>(offer.id), written ? "" : " (not written)");
  PostToast(written ? "Login remembered" : "Save failed", 1400);
  return written;
}

void DeclineLearnOffer() {
  if (!g_loginEngine.learn.exists) return;
  g_loginEngine.learn = LearnOffer();
  PostToast("Dismissed", 1000);
}

void ForgetLearnedForSession() {
  LoginEngineState& e = g_loginEngine;
  const SessionIdentity who = GetCachedSession();
  if (who.serverKey.empty()) {
    PostToast("Connect to a server first", 1400);
    return;
  }
  const ServerEntry* server = FindServer(who.serverKey, who.altServerKey);
  const std::string key = server != nullptr ? server->key : who.serverKey;
  const std::string label = !who.serverLabel.empty() ? who.serverLabel : key;
  if (e.learn.exists && TextEqualsIgnoreCase(e.learn.serverKey, key)) e.learn = LearnOffer();
  const bool written = ForgetLearnedDialogs(key);
  // The dialog is unknown again: so is the hint.
  e.fillHintDone = false;
  Trace("learn: forgotten%s", written ? "" : " (not written)");
  if (!written) {
    PostToast("Save failed", 1400);
    return;
  }
  char line[kChatLineLimit + 1];
  FormatWithNickname(line, Translate("Forgot the remembered login dialogs for %s."), label);
  NotifyChat(line, kLoginChatColour);
  PostToast("Login dialogs forgotten", 1400);
}

}  // namespace LoginEngine

}  // namespace kestrovan
