// A server whose login dialog the classifier does not take (a text-input dialog
// whose caption and button name no login: "Account", "Enter your password to
// continue.", "Enter"):
// Ctrl+L fills the saved password on request, the hint, the remember prompt after
// the server took the password, the learned dialog logging in by itself from then
// on, and /kestrovan forget.
#include <gtest/gtest.h>

#include "fakes/login_fixture.h"
#include "login/kestrovan_command.h"
#include "login/login_classifier.h"
#include "storage/learned_logins.h"
#include "ui/localization.h"

namespace kestrovan {
namespace {

using fake::g_login;

constexpr int kControl = 0x11;
constexpr int32_t kAccountId = 27;
constexpr const char* kCaption = "Account";
constexpr const char* kBody = "Enter your password to continue.";
constexpr const char* kButton = "Enter";
const std::string kForgotLine = "[Kestrovan] {E8E8F0}Forgot the remembered login dialogs for Example RP.";

class OnRequestTest : public LoginFixture {
 protected:
  static void ShowAccountDialog(int32_t id = kAccountId, const char* caption = kCaption) {
    fake::ShowDialog(id, kInputStyle, caption, kBody, kButton);
  }
  // Ctrl+key down for one tick, then released for one.
  static void CtrlPress(int key) {
    g_login.keysDown = {kControl, key};
    TickAt(Now() + 16);
    g_login.keysDown.clear();
    TickAt(Now() + 16);
  }
  static std::string LearnedLine() {
    const auto& lines = fakes::Storage().learnedLines;
    const auto found = lines.find(kServerKey);
    return found == lines.end() ? "<none>" : found->second;
  }
  static std::string ExpectedLine(int32_t id = kAccountId, const char* caption = kCaption) {
    LearnedServer server;
    server.dialogs.push_back({kInputStyle, id, LearnedDialogHash(caption, kButton)});
    return FormatLearnedValue(server);
  }
  // Shown, Ctrl+L, the player presses button 1; the remember prompt 2.5 s later.
  void FillSubmitAndOffer() {
    ShowAccountDialog();
    TickUntil(Now() + 200);
    CtrlPress('L');
    ASSERT_EQ(g_login.input, "hunter2");
    SetNow(Now() + 1000);
    fake::UserCloses(g_login.input, 1);
    const uint32_t answered = Now();
    TickUntil(answered + 2484);
    ASSERT_FALSE(LoginEngine::IsLearnOfferVisible());
    TickUntil(answered + 2500);
    ASSERT_TRUE(LoginEngine::IsLearnOfferVisible());
  }
};

TEST_F(OnRequestTest, TheWholeRoadFromHintToLearnedLoginAndBackAfterForget) {
  SaveAccount("hunter2");
  // Nothing happens by itself: the classifier does not take the dialog.
  ASSERT_FALSE(IsLoginDialog(kInputStyle, kCaption, kBody, kButton, "Nick"));
  ShowAccountDialog();
  TickUntil(Now() + 2000);
  EXPECT_TRUE(g_login.inputWrites.empty());
  EXPECT_TRUE(g_login.closes.empty());
  EXPECT_EQ(g_toast.text, "Ctrl+L fills your saved password");
  EXPECT_EQ(g_toast.until, kStart + 2500);

  CtrlPress('L');
  ASSERT_EQ(g_login.inputWrites, std::vector<std::string>{"hunter2"});
  EXPECT_EQ(Toast(), "Filled");
  EXPECT_EQ(g_toast.until - Now(), 1200u - 16u);
  TickUntil(Now() + 3000);
  EXPECT_TRUE(g_login.closes.empty()) << "filled on request, never submitted";

  // The player presses the button; the server does not ask again.
  SetNow(Now() + 500);
  fake::UserCloses(g_login.input, 1);
  EXPECT_FALSE(g_loginEngine.offer.exists) << "no save offer for the password the module filled";
  const uint32_t answered = Now();
  TickUntil(answered + 2484);
  EXPECT_FALSE(LoginEngine::IsLearnOfferVisible());
  TickUntil(answered + 2500);
  ASSERT_TRUE(LoginEngine::IsLearnOfferVisible());
  EXPECT_EQ(LoginEngine::GetLearnOffer().serverLabel, "Example RP");
  CtrlPress('S');
  EXPECT_FALSE(g_loginEngine.learn.exists);
  EXPECT_EQ(LearnedLine(), ExpectedLine());
  EXPECT_EQ(Toast(), "Login remembered");
  EXPECT_EQ(LearnedLine().find("hunter2"), std::string::npos);
  EXPECT_EQ(LearnedLine().find(Sealed("hunter2")), std::string::npos);

  // The next connection: filled and submitted after the delay, as a login dialog.
  const uint32_t next = Now() + 60000;
  SetNow(next);
  g_login.inputWrites.clear();
  g_login.closes.clear();
  ShowAccountDialog();
  EXPECT_TRUE(g_loginEngine.current.eligible);
  TickUntil(next + 299);
  EXPECT_TRUE(g_login.closes.empty());
  TickAt(next + 300);
  ASSERT_EQ(g_login.closes.size(), 1u);
  EXPECT_EQ(g_login.closes[0].input, "hunter2");
  EXPECT_EQ(g_login.closes[0].button, 1);

  // Refused: back 3 s later, the pause.
  SetNow(next + 3300);
  ShowAccountDialog();
  TickUntil(Now() + 1000);
  EXPECT_TRUE(LoginEngine::IsPaused());
  EXPECT_EQ(g_login.closes.size(), 1u);
  EXPECT_EQ(Toast(), "Kestrovan paused (check password)");

  // Forgotten: the first behaviour, hint included.
  g_login.chat.clear();
  LoginEngine::ClearPause();
  OnKestrovanCommand("forget");
  EXPECT_EQ(LearnedLine(), "<none>");
  EXPECT_EQ(Chat(), std::vector<std::string>{kForgotLine});
  g_login.inputWrites.clear();
  SetNow(Now() + 60000);
  ShowAccountDialog();
  TickUntil(Now() + 2000);
  EXPECT_TRUE(g_login.inputWrites.empty());
  EXPECT_EQ(g_login.closes.size(), 1u);
  EXPECT_EQ(g_toast.text, "Ctrl+L fills your saved password");
}

// Also shows that "forget" is read like the other commands, with leading spaces skipped and case
// ignored.
TEST_F(OnRequestTest, RomanianTexts) {
  fakes::Storage().romanianUi = true;
  SaveAccount("hunter2");
  FillSubmitAndOffer();
  CtrlPress('S');
  g_login.chat.clear();
  OnKestrovanCommand("  FORGET");
  EXPECT_EQ(Chat(), std::vector<std::string>{
                        "[Kestrovan] {E8E8F0}Am uitat dialogurile de logare retinute pentru Example RP."});
  EXPECT_STREQ(Translate("Filled"), "Completat");
  EXPECT_STREQ(Translate("Ctrl+L fills your saved password"), "Ctrl+L completeaza parola salvata");
}

TEST_F(OnRequestTest, CtrlLDoesNothingWhereItMustNot) {
  const struct {
    const char* name;
    void (*before)();  // before the dialog is shown
    void (*after)();   // after it is shown, before Ctrl+L
    bool hint;         // the conditions of the hint held when it was shown
    int32_t style = kInputStyle;
    const char* body = kBody;
  } rows[] = {
      {"no saved account", [] { MutableAccountStore().clear(); }, [] {}, false},
      {"auto-login off", [] { MutableAccountStore()[0].accounts[0].loginEnabled = false; }, [] {}, false},
      {"module off", [] { GetSettings().Enabled = false; }, [] {}, false},
      {"settings window open", [] {}, [] { g_login.settingsWindowOpen = true; }, true},
      {"chat input open", [] {}, [] { g_login.chatInputOpen = true; }, true},
      {"the player changed nickname since", [] {}, [] { g_login.identity.nickname = "Other"; }, true},
      {"another nickname without an account", [] { g_login.identity.nickname = "Other"; }, [] {}, false},
      {"list dialog", [] {}, [] {}, false, 2},
      {"message box", [] {}, [] {}, false, 0},
      {"bank", [] {}, [] {}, false, kInputStyle, "Enter your bank password."},
      {"PIN", [] {}, [] {}, false, kInputStyle, "Enter PIN to continue."},
      {"Romanian PIN", [] {}, [] {}, false, kInputStyle, "PIN-ul tau:"},
      {"code", [] {}, [] {}, false, kInputStyle, "Type the 6-digit code we sent you"},
      {"e-mail", [] {}, [] {}, false, kInputStyle, "Enter your e-mail password."},
      {"email", [] {}, [] {}, false, kInputStyle, "Enter your email and password"},
      {"registration", [] {}, [] {}, false, kInputStyle, "Choose a password to register"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    SaveAccount("hunter2");
    row.before();
    fake::ShowDialog(kAccountId, row.style, kCaption, row.body, kButton);
    row.after();
    TickUntil(Now() + 200);
    EXPECT_EQ(IsToastVisible(), row.hint) << g_toast.text;
    CtrlPress('L');
    EXPECT_TRUE(g_login.inputWrites.empty());
    EXPECT_NE(Toast(), "Filled");
    SetNow(Now() + 500);
    fake::UserCloses("typed", 1);
    TickUntil(Now() + 3000);
    EXPECT_FALSE(g_loginEngine.learn.exists);
    EXPECT_EQ(fakes::Storage().learnedWrites, 0);
  }
}

TEST_F(OnRequestTest, TheHintComesOnceAGameAndOnlyForLikelyLoginDialogs) {
  const struct {
    const char* name;
    int32_t style;
    const char* caption;
    const char* body;
    const char* button;
    bool hint;
  } rows[] = {
      {"password style", kPasswordStyle, "Account", "Type it below.", "Enter", true},
      {"input, password word in the body", kInputStyle, "Account", "Your password:", "OK", true},
      {"input, password word on the button", kInputStyle, "Account", "Welcome.", "Password", true},
      {"input, password word in the caption", kInputStyle, "Parola", "Bun venit.", "OK", true},
      {"input without a password word", kInputStyle, "Account", "Type here:", "OK", false},
      {"a registration dialog", kPasswordStyle, "Register", "Choose a password", "Register", false},
      {"Romanian registration", kPasswordStyle, "Cont", "Inregistreaza-te cu o parola", "OK", false},
      {"a PIN dialog", kPasswordStyle, "Account", "Enter PIN:", "OK", false},
      {"a Romanian PIN dialog", kInputStyle, "Cont", "PIN-ul tau:", "OK", false},
      {"a code sent", kInputStyle, "Account", "Type the 6-digit code we sent you", "OK", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    SaveAccount("hunter2");
    fake::ShowDialog(kAccountId, row.style, row.caption, row.body, row.button);
    EXPECT_EQ(IsToastVisible() && g_toast.text == "Ctrl+L fills your saved password", row.hint);
  }

  // Once a game; never after Ctrl+L was used; never without a saved account.
  ResetAll();
  ShowAccountDialog();
  EXPECT_FALSE(IsToastVisible());
  SaveAccount("hunter2");
  ShowAccountDialog();
  EXPECT_TRUE(IsToastVisible());
  g_toast = ToastSlot();
  ShowAccountDialog(28);
  EXPECT_FALSE(IsToastVisible());

  ResetAll();
  SaveAccount("hunter2");
  fake::ShowDialog(kAccountId, kInputStyle, "Account", "Type here:", "OK");
  TickAt(Now() + 16);
  CtrlPress('L');
  EXPECT_EQ(Toast(), "Filled");
  g_toast = ToastSlot();
  ShowAccountDialog();
  EXPECT_FALSE(IsToastVisible()) << "the player already used Ctrl+L";
}

TEST_F(OnRequestTest, ARefusedPasswordIsNotOfferedAndTheOfferHasTheSavePromptsRules) {
  SaveAccount("hunter2");
  // The dialog back within 2.5 s: refused, nothing offered.
  ShowAccountDialog();
  TickAt(Now() + 16);
  CtrlPress('L');
  fake::UserCloses(g_login.input, 1);
  TickUntil(Now() + 2000);
  ShowAccountDialog();
  TickUntil(Now() + 3000);
  EXPECT_FALSE(g_loginEngine.learn.exists);

  // Button 0: nothing. Not filled: nothing.
  for (bool filled : {true, false}) {
    ResetAll();
    SaveAccount("hunter2");
    ShowAccountDialog();
    TickAt(Now() + 16);
    if (filled) CtrlPress('L');
    fake::UserCloses(filled ? g_login.input : "hunter2", filled ? 0 : 1);
    TickUntil(Now() + 3000);
    EXPECT_FALSE(g_loginEngine.learn.exists);
  }

  // Ctrl+N: dismissed, nothing written.
  ResetAll();
  SaveAccount("hunter2");
  FillSubmitAndOffer();
  CtrlPress('N');
  EXPECT_FALSE(g_loginEngine.learn.exists);
  EXPECT_EQ(Toast(), "Dismissed");
  EXPECT_EQ(fakes::Storage().learnedWrites, 0);

  // Unanswered for 18 s: gone without a toast.
  ResetAll();
  SaveAccount("hunter2");
  FillSubmitAndOffer();
  const uint32_t shown = g_loginEngine.learn.shownTick;
  g_toast = ToastSlot();
  TickUntil(shown + 17999, 100);
  EXPECT_TRUE(LoginEngine::IsLearnOfferVisible());
  TickAt(shown + 18000);
  EXPECT_FALSE(g_loginEngine.learn.exists);
  EXPECT_FALSE(IsToastVisible());

  // A key held as the prompt appears is not a press; the chat input keeps the keys.
  ResetAll();
  SaveAccount("hunter2");
  ShowAccountDialog();
  TickAt(Now() + 16);
  CtrlPress('L');
  fake::UserCloses(g_login.input, 1);
  g_login.keysDown = {kControl, 'S'};
  TickUntil(Now() + 2600);
  EXPECT_TRUE(LoginEngine::IsLearnOfferVisible());
  g_login.keysDown.clear();
  g_login.chatInputOpen = true;
  CtrlPress('S');
  EXPECT_TRUE(LoginEngine::IsLearnOfferVisible());
  g_login.chatInputOpen = false;
  CtrlPress('S');
  EXPECT_EQ(LearnedLine(), ExpectedLine());
}

TEST_F(OnRequestTest, NeverShownWhileASaveOfferWaits) {
  SaveAccount("hunter2");
  ShowAccountDialog();
  TickAt(Now() + 16);
  CtrlPress('L');
  fake::UserCloses(g_login.input, 1);
  // A password typed into a real login dialog meanwhile: its save offer goes first.
  SetNow(Now() + 100);
  fake::ShowDialog(kLoginId, kPasswordStyle, "Login", "Welcome back! Enter your password.", "Login");
  SetNow(Now() + 100);
  fake::UserCloses("other-pass", 1);
  ASSERT_TRUE(g_loginEngine.offer.exists);
  TickUntil(Now() + 2600);
  EXPECT_TRUE(LoginEngine::IsSaveOfferVisible());
  EXPECT_FALSE(LoginEngine::IsLearnOfferVisible());
  CtrlPress('S');  // answers the save offer only
  EXPECT_EQ(SavedPlain(), "other-pass");
  EXPECT_EQ(fakes::Storage().learnedWrites, 0);
  TickAt(Now() + 16);
  EXPECT_TRUE(LoginEngine::IsLearnOfferVisible());
  CtrlPress('S');
  EXPECT_EQ(LearnedLine(), ExpectedLine());
}

TEST_F(OnRequestTest, LearnedOnlyForThisServerAndAnAccountSavedOnIt) {
  SaveAccount("hunter2");
  FillSubmitAndOffer();
  CtrlPress('S');
  ASSERT_EQ(LearnedLine(), ExpectedLine());

  struct Row {
    const char* name;
    SessionIdentity identity;
    int32_t id;
    const char* caption;
  };
  const Row rows[] = {
      {"another nickname on the server", {kServerKey, "Example RP", "1.2.3.4:7777", "Other"}, kAccountId, kCaption},
      {"another server, same dialog", {"other.example.ro:7777", "Other RP", "5.6.7.8:7777", "Nick"}, kAccountId,
       kCaption},
      {"another id", {kServerKey, "Example RP", "1.2.3.4:7777", "Nick"}, kAccountId + 1, kCaption},
      {"another caption", {kServerKey, "Example RP", "1.2.3.4:7777", "Nick"}, kAccountId, "Accounts"},
  };
  // The other server has an account of its own with the same nickname.
  ServerEntry& other = EnsureServer("other.example.ro:7777", "Other RP", "");
  other.accounts.push_back(AccountRecord{"Nick", Sealed("elsewhere"), true, false});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_login.identity = row.identity;
    g_login.inputWrites.clear();
    g_login.closes.clear();
    g_loginEngine.offer = SaveOffer();
    SetNow(Now() + 60000);
    fake::ShowDialog(row.id, kInputStyle, row.caption, kBody, kButton);
    EXPECT_FALSE(g_loginEngine.current.active);
    TickUntil(Now() + 1000);
    EXPECT_TRUE(g_login.inputWrites.empty());
    // Typed by hand: no capture either.
    fake::UserCloses("typed-by-hand", 1);
    EXPECT_FALSE(g_loginEngine.offer.exists);
  }
  // The same nickname's saved account with another spelling of its case counts.
  g_login.identity = SessionIdentity{kServerKey, "Example RP", "1.2.3.4:7777", "NICK"};
  SetNow(Now() + 60000);
  ShowAccountDialog();
  EXPECT_TRUE(g_loginEngine.current.eligible);
}

TEST_F(OnRequestTest, TheCaptureTreatsALearnedDialogAsALoginDialog) {
  SaveAccount("hunter2");
  FillSubmitAndOffer();
  CtrlPress('S');
  // The password changed on the website: refused, paused, the player types the new one.
  SetNow(Now() + 60000);
  ShowAccountDialog();
  TickUntil(Now() + 400);
  ASSERT_EQ(g_login.closes.size(), 2u);
  SetNow(Now() + 2000);
  ShowAccountDialog();
  TickAt(Now() + 16);
  ASSERT_TRUE(LoginEngine::IsPaused());
  fake::UserCloses("new-pass", 1);
  ASSERT_TRUE(g_loginEngine.offer.exists);
  EXPECT_TRUE(g_loginEngine.offer.isUpdate);
}

TEST_F(OnRequestTest, ALearnedDialogIsAnsweredOnlyWhileItStillAsksForThePassword) {
  SaveAccount("hunter2");
  FillSubmitAndOffer();
  CtrlPress('S');
  ASSERT_EQ(LearnedLine(), ExpectedLine());
  // The server shows another question under the same id, caption and button.
  const char* others[] = {"Message to all players:", "Enter your PIN:", "Choose a password to register",
                          "\xC2\xE2\xE5\xE4\xE8\xF2\xE5 \xEF\xE8\xED-\xEA\xEE\xE4:"};
  for (const char* body : others) {
    SCOPED_TRACE(body);
    SetNow(Now() + 60000);
    g_login.inputWrites.clear();
    g_login.closes.clear();
    fake::ShowDialog(kAccountId, kInputStyle, kCaption, body, kButton);
    TickUntil(Now() + 1000);
    EXPECT_FALSE(g_loginEngine.current.active);
    EXPECT_TRUE(g_login.inputWrites.empty());
    EXPECT_TRUE(g_login.closes.empty());
  }
  // Its own text again: logged in by itself.
  SetNow(Now() + 60000);
  g_login.inputWrites.clear();
  ShowAccountDialog();
  TickUntil(Now() + 1000);
  ASSERT_FALSE(g_login.inputWrites.empty());
  EXPECT_EQ(g_login.inputWrites.back(), "hunter2");
  EXPECT_EQ(g_login.closes.size(), 1u);
}

TEST_F(OnRequestTest, ALineWrittenIntoTheIniFileDoesNotAnswerAChatInput) {
  SaveAccount("hunter2");
  LearnedServer planted;
  planted.key = kServerKey;
  planted.dialogs.push_back({kInputStyle, 40, LearnedDialogHash("Chat", "Send")});
  MutableLearnedLogins().push_back(planted);
  fake::ShowDialog(40, kInputStyle, "Chat", "Message to all players:", "Send");
  TickUntil(Now() + 1000);
  EXPECT_TRUE(g_login.inputWrites.empty());
  EXPECT_TRUE(g_login.closes.empty());
}

TEST_F(OnRequestTest, CtrlLReadsTheShownDialogAgainAndFillsOnlyTheOneItKept) {
  SaveAccount("hunter2");
  ShowAccountDialog();
  TickUntil(Now() + 200);
  // Without the Show hook a server's next dialog under the same id goes unnoticed:
  // the bank asks under the kept dialog's id and caption.
  g_login.body = "Enter your bank password:";
  CtrlPress('L');
  EXPECT_TRUE(g_login.inputWrites.empty());
  EXPECT_NE(Toast(), "Filled");
  // Another style under the same texts, and another dialog object, are not it either.
  for (int change = 0; change < 2; ++change) {
    ResetAll();
    SaveAccount("hunter2");
    ShowAccountDialog();
    TickUntil(Now() + 200);
    if (change == 0) g_login.style = kPasswordStyle;
    else g_login.dialog += 0x1000;
    CtrlPress('L');
    EXPECT_TRUE(g_login.inputWrites.empty()) << change;
  }
  // Unchanged: filled.
  ResetAll();
  SaveAccount("hunter2");
  ShowAccountDialog();
  TickUntil(Now() + 200);
  CtrlPress('L');
  EXPECT_EQ(g_login.inputWrites, std::vector<std::string>{"hunter2"});
}

TEST_F(OnRequestTest, FailedWritesSaySaveFailed) {
  SaveAccount("hunter2");
  FillSubmitAndOffer();
  // Set only once the prompt is up, so the failure hits the write of the learned dialog and
  // nothing before it.
  fakes::Storage().learnedWriteFails = true;
  CtrlPress('S');
  EXPECT_EQ(Toast(), "Save failed");
  EXPECT_EQ(g_toast.until - Now(), 1400u - 16u);
  // Learned for this run all the same.
  EXPECT_TRUE(HasLearnedLogins(kServerKey));
  g_login.chat.clear();
  OnKestrovanCommand("forget");
  EXPECT_EQ(Toast(), "Save failed");
  // The chat line confirms success, so a failed write shows the toast in its place.
  EXPECT_TRUE(Chat().empty());

  // Not connected: nothing to forget.
  g_login.identity = SessionIdentity();
  // The engine keeps a copy of the last session, so both have to be emptied before the command
  // finds no server.
  g_loginEngine.lastSession = SessionIdentity();
  OnKestrovanCommand("forget");
  EXPECT_EQ(Toast(), "Connect to a server first");
}

// The remember prompt is up when a typed password brings the save prompt in its
// place: one Ctrl+S (or Ctrl+N) answers the save prompt only; the remember prompt
// comes back and takes the next press.
TEST_F(OnRequestTest, OneKeyPressAnswersOnePrompt) {
  for (int key : {'S', 'N'}) {
    SCOPED_TRACE(static_cast<char>(key));
    ResetAll();
    SaveAccount("hunter2");
    FillSubmitAndOffer();
    fake::ShowDialog(kLoginId, kPasswordStyle, "Login", "Welcome back! Enter your password.", "Login");
    SetNow(Now() + 100);
    fake::UserCloses("other-pass", 1);
    TickUntil(Now() + 2600);
    ASSERT_TRUE(LoginEngine::IsSaveOfferVisible());
    CtrlPress(key);
    EXPECT_FALSE(g_loginEngine.offer.exists);
    EXPECT_EQ(SavedPlain(), key == 'S' ? "other-pass" : "hunter2");
    EXPECT_TRUE(g_loginEngine.learn.exists) << "the remember prompt was answered by the same press";
    EXPECT_EQ(fakes::Storage().learnedWrites, 0);
    EXPECT_TRUE(LoginEngine::IsLearnOfferVisible());
    CtrlPress('S');
    EXPECT_EQ(LearnedLine(), ExpectedLine());
  }
}

// The box did not take the password: no "Filled", nothing to remember after the
// player's answer, the log has it once; the next Ctrl+L fills it.
TEST_F(OnRequestTest, ACtrlLTheBoxDidNotTakeSaysNothing) {
  SaveAccount("hunter2");
  ShowAccountDialog();
  TickUntil(Now() + 200);
  g_toast = ToastSlot();
  g_login.inputWriteFails = true;
  CtrlPress('L');
  CtrlPress('L');
  EXPECT_EQ(g_login.inputWriteCalls, 2);
  EXPECT_EQ(Toast(), "<none>");
  EXPECT_FALSE(g_loginEngine.onRequest.filled);
  EXPECT_EQ(g_login.stages, std::vector<std::string>{"fill_failed"});
  g_login.inputWriteFails = false;
  CtrlPress('L');
  EXPECT_EQ(Toast(), "Filled");
  EXPECT_EQ(g_login.input, "hunter2");
}

}  // namespace
}  // namespace kestrovan
