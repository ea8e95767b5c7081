// The automatic login: fill, submit, the pause after a refused login.
#include <gtest/gtest.h>

#include "fakes/login_fixture.h"

namespace kestrovan {
namespace {

using fake::g_login;

const std::string kLoggedIn = "[Kestrovan] {E8E8F0}Logged in as Nick.";
const std::string kPausedLine =
    "[Kestrovan] {E8E8F0}Login reopened - auto-submit paused. Type your password or update it "
    "in /kestrovan.";

// Every test here starts with an account saved with the password "hunter2". Tests that call
// ResetAll for each row save it again, so a row starts from the same account whatever the row
// before did.
class AutoLoginTest : public LoginFixture {
 protected:
  void SetUp() override {
    LoginFixture::SetUp();
    SaveAccount("hunter2");
  }
  // Shows the login dialog at `t` and runs frames until the engine submitted.
  void LoginAt(uint32_t t) {
    // The clock is set before the dialog appears, as both waits run from the moment it is seen.
    // With the usual 300 ms delay and 16 ms frames the submit comes at t + 304, inside the 400 run
    // here.
    SetNow(t);
    ShowLogin();
    TickUntil(t + 400);
  }
};

TEST_F(AutoLoginTest, FillsAfterMoreThan59MsAndSubmitsAfterTheClampedDelay) {
  const struct {
    int32_t setting;
    uint32_t delay;
  } rows[] = {{0, 100}, {99, 100}, {100, 100}, {300, 300}, {1499, 1499}, {1500, 1500}, {5000, 1500},
              {-20, 100}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "SubmitDelayMs " << row.setting);
    ResetAll();
    SaveAccount("hunter2");
    GetSettings().SubmitDelayMs = row.setting;
    const uint32_t shown = Now();
    ShowLogin();
    TickAt(shown);
    TickAt(shown + 59);
    EXPECT_TRUE(g_login.inputWrites.empty());
    TickAt(shown + 60);
    ASSERT_EQ(g_login.inputWrites, std::vector<std::string>{"hunter2"});
    EXPECT_EQ(g_login.input, "hunter2");
    TickAt(shown + row.delay - 1);
    EXPECT_TRUE(g_login.closes.empty());
    EXPECT_TRUE(Chat().empty());
    TickAt(shown + row.delay);
    ASSERT_EQ(Buttons(), std::vector<int32_t>{1});
    EXPECT_EQ(g_login.closes[0].input, "hunter2");  // what the server receives
    EXPECT_FALSE(g_loginEngine.current.active);
    EXPECT_EQ(g_loginEngine.lastAutoSubmitTick, shown + row.delay);
    EXPECT_EQ(g_loginEngine.lastAutoSubmitKey, "play.example.ro:7777|nick");
    // The engine's own submit is not a typed password.
    EXPECT_FALSE(g_loginEngine.offer.exists);
    // Reported once the server has not shown its login dialog again for 2500 ms.
    const uint32_t submitted = shown + row.delay;
    TickAt(submitted + 2499);
    EXPECT_TRUE(Chat().empty());
    EXPECT_EQ(Toast(), "<none>");
    TickAt(submitted + 2500);
    EXPECT_EQ(Chat(), std::vector<std::string>{kLoggedIn});
    EXPECT_EQ(g_toast.text, "Kestrovan OK");
    EXPECT_EQ(g_toast.until, submitted + 2500 + 1400);
    // Nothing more happens on later frames.
    TickUntil(submitted + 6000, 50);
    EXPECT_EQ(Chat().size(), 1u);
    EXPECT_EQ(g_login.closes.size(), 1u);
    EXPECT_EQ(g_login.inputWrites.size(), 2u);  // the fill and again before the submit
  }
}

TEST_F(AutoLoginTest, ALateFrameFillsAndSubmitsInTheSameTick) {
  const uint32_t shown = Now();
  ShowLogin();
  // At 800 ms both waits, 60 and 300, are over. One frame does both steps, still with the two
  // writes of a spread-out login and a single close.
  TickAt(shown + 800);
  EXPECT_EQ(g_login.inputWrites.size(), 2u);
  EXPECT_EQ(Buttons(), std::vector<int32_t>{1});
}

TEST_F(AutoLoginTest, VorletsFieldIsWrittenWithTheClientsWhenPresent) {
  g_login.vorletsLoaded = true;
  LoginAt(Now());
  // The second field gets the text twice as well, at the fill and again before the submit.
  EXPECT_EQ(g_login.vorletsSetTexts, (std::vector<std::string>{"hunter2", "hunter2"}));
  EXPECT_EQ(Buttons(), std::vector<int32_t>{1});
}

TEST_F(AutoLoginTest, RefusedLoginPausesAutoSubmitInsideTheReopenWindow) {
  const struct {
    uint32_t reopenAfterSubmit;
    bool filledAgain;
  } rows[] = {{3000, false}, {14999, false}, {15000, true}, {16000, true}};
  // (A dialog back within 2500 ms: ARefusedLoginIsNeverReportedAsLoggedIn.)
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "reopened " << row.reopenAfterSubmit << " ms after");
    ResetAll();
    SaveAccount("hunter2");
    LoginAt(Now());
    ASSERT_EQ(g_login.closes.size(), 1u);
    const uint32_t submitted = g_loginEngine.lastAutoSubmitTick;
    g_login.chat.clear();
    g_login.inputWrites.clear();
    TickUntil(submitted + row.reopenAfterSubmit - 1, 100);

    const uint32_t reopened = submitted + row.reopenAfterSubmit;
    SetNow(reopened);
    ShowLogin();
    TickUntil(reopened + 2000);
    if (row.filledAgain) {
      EXPECT_EQ(g_login.inputWrites.size(), 2u);
      EXPECT_EQ(g_login.closes.size(), 2u);
      EXPECT_FALSE(LoginEngine::IsPaused());
      TickUntil(Now() + 2600, 100);
      EXPECT_EQ(Chat(), (std::vector<std::string>{kLoggedIn, kLoggedIn}));
    } else {
      EXPECT_TRUE(g_login.inputWrites.empty());
      EXPECT_EQ(g_login.closes.size(), 1u);
      EXPECT_TRUE(LoginEngine::IsPaused());
      // The dialog stayed away for more than 2500 ms first: the login was reported.
      EXPECT_EQ(Chat(), (std::vector<std::string>{kLoggedIn, kPausedLine}));
      EXPECT_EQ(g_toast.text, "Kestrovan paused (check password)");
      EXPECT_EQ(g_toast.until, reopened + 2500);
      // The dialog is tracked for the user's own typing.
      EXPECT_TRUE(g_loginEngine.current.active);
      EXPECT_FALSE(g_loginEngine.current.eligible);
    }
  }
}

TEST_F(AutoLoginTest, TheSameDialog16sAfterTheSubmitIsFilledAgainAndClearsThePause) {
  LoginAt(Now());
  const uint32_t submitted = g_loginEngine.lastAutoSubmitTick;
  SetNow(submitted + 3000);
  ShowLogin();
  TickAt(submitted + 3100);
  ASSERT_TRUE(LoginEngine::IsPaused());
  // The user does nothing; the server shows its dialog once more later.
  g_login.dialogActive = false;
  TickUntil(submitted + 16000, 100);
  ShowLogin();
  // The pause goes when the dialog is shown, before a frame runs: 16000 ms is past the window. The
  // 60 ms wait then starts afresh, so 16059 brings no write and 16060 does.
  EXPECT_FALSE(LoginEngine::IsPaused());
  TickAt(submitted + 16059);
  EXPECT_EQ(g_login.inputWrites.size(), 2u);  // only the first login's two writes
  TickAt(submitted + 16060);
  EXPECT_EQ(g_login.inputWrites.size(), 3u);
}

TEST_F(AutoLoginTest, ANewNicknameClearsThePauseWithinTwoSeconds) {
  LoginAt(Now());
  const uint32_t submitted = g_loginEngine.lastAutoSubmitTick;
  SetNow(submitted + 3000);
  ShowLogin();
  ASSERT_TRUE(LoginEngine::IsPaused());
  g_login.dialogActive = false;
  // The same account keeps its pause, however long the identity is polled.
  TickUntil(submitted + 9000);
  ASSERT_TRUE(LoginEngine::IsPaused());
  ASSERT_NE(g_loginEngine.lastAutoSubmitTick, 0u);

  const uint32_t changed = Now();
  g_login.identity.nickname = "Other";
  uint32_t cleared = 0;
  // The loop runs a second past the 2000 ms allowed, so a late clear fails with its own time and
  // not as one that never came. Zero stands for not cleared yet.
  for (uint32_t t = changed; t <= changed + 3000 && cleared == 0; t += 16) {
    TickAt(t);
    if (!LoginEngine::IsPaused()) cleared = t;
  }
  ASSERT_NE(cleared, 0u);
  EXPECT_LE(cleared - changed, 2000u);
  // With the tick gone too, the new name's first dialog is not judged by the login of the old one.
  EXPECT_EQ(g_loginEngine.lastAutoSubmitTick, 0u);
}

TEST_F(AutoLoginTest, AServerKeyInOtherCaseIsTheSameAccount) {
  LoginAt(Now());
  const uint32_t submitted = g_loginEngine.lastAutoSubmitTick;
  g_login.identity.serverKey = "PLAY.example.ro:7777";
  g_login.identity.nickname = "NICK";
  // Long enough for the identity to be read again in its new spelling; otherwise the pause below
  // could rest on the old one. 2600 ms is inside the window, so only the account comparison is in
  // question.
  TickUntil(submitted + 2500);
  SetNow(submitted + 2600);
  ShowLogin();
  EXPECT_TRUE(LoginEngine::IsPaused());
}

TEST_F(AutoLoginTest, AutoSubmitOffFillsOnceAndLeavesTheDialogOpen) {
  GetSettings().AutoSubmit = false;
  const uint32_t shown = Now();
  ShowLogin();
  TickUntil(shown + 5000);
  EXPECT_EQ(g_login.inputWrites, std::vector<std::string>{"hunter2"});
  EXPECT_TRUE(g_login.closes.empty());
  EXPECT_TRUE(g_login.dialogActive);
  EXPECT_EQ(Chat(), std::vector<std::string>{
                        "[Kestrovan] {E8E8F0}Password auto-filled. Press Enter to log in."});
  EXPECT_EQ(g_toast.text, "Password filled");
  EXPECT_EQ(g_toast.until, shown + 64 + 1400);  // the first frame past 59 ms
}

TEST_F(AutoLoginTest, ChatNotificationsOffKeepsTheToasts) {
  GetSettings().ChatNotifications = false;
  LoginAt(Now());
  EXPECT_EQ(Buttons(), std::vector<int32_t>{1});
  const uint32_t submitted = g_loginEngine.lastAutoSubmitTick;
  TickUntil(submitted + 2600, 100);
  EXPECT_EQ(g_toast.text, "Kestrovan OK");
  SetNow(submitted + 3000);
  ShowLogin();
  EXPECT_EQ(g_toast.text, "Kestrovan paused (check password)");
  GetSettings().AutoSubmit = false;
  g_login.dialogActive = false;
  SetNow(submitted + 20000);
  ShowLogin();
  TickAt(submitted + 20100);
  EXPECT_EQ(g_toast.text, "Password filled");
  EXPECT_TRUE(g_login.chat.empty());
}

TEST_F(AutoLoginTest, RomanianLines) {
  fakes::Storage().romanianUi = true;
  LoginAt(Now());
  const uint32_t submitted = g_loginEngine.lastAutoSubmitTick;
  TickUntil(submitted + 2600, 100);
  SetNow(submitted + 2700);
  ShowLogin();
  GetSettings().AutoSubmit = false;
  g_login.dialogActive = false;
  SetNow(submitted + 15000);
  ShowLogin();
  TickAt(submitted + 15060);
  EXPECT_EQ(Chat(), (std::vector<std::string>{
                        "[Kestrovan] {E8E8F0}Te-am logat automat ca Nick.",
                        "[Kestrovan] {E8E8F0}Serverul a cerut din nou parola - logarea automata e in "
                        "pauza. Scrie parola sau schimb-o in /kestrovan.",
                        "[Kestrovan] {E8E8F0}Parola a fost completata. Apasa Enter ca sa te loghezi."}));
  // Toasts stay English; they are translated when drawn.
  EXPECT_EQ(g_toast.text, "Password filled");
}

TEST_F(AutoLoginTest, TheShowHookIsNotNeededThePollFindsTheDialog) {
  const uint32_t shown = Now();
  ShowLogin(/*viaHook=*/false);
  TickAt(shown + 10);  // the poll sees it now: the settling time starts here
  EXPECT_TRUE(g_loginEngine.current.active);
  // The poll stamped the dialog at +10, so 59 ms later is +69; the fill follows at +70 and the
  // submit at +310.
  TickAt(shown + 69);
  EXPECT_TRUE(g_login.inputWrites.empty());
  TickAt(shown + 70);
  EXPECT_EQ(g_login.inputWrites.size(), 1u);
  TickAt(shown + 310);
  EXPECT_EQ(Buttons(), std::vector<int32_t>{1});
}

TEST_F(AutoLoginTest, AClockTickDuringThePollStillLeavesTheSettlingTimeAndTheDelay) {
  ShowLogin(/*viaHook=*/false);
  // The wait is a difference of unsigned ticks. With the dialog stamped one tick later than the
  // frame's own time it would come out as 4294967295, longer than either wait, and the password
  // would be filled and sent at once.
  g_login.tickAdvanceOnPoll = 1;  // the dialog is stamped one tick after the frame's time
  LoginEngine::Tick();
  EXPECT_TRUE(g_login.inputWrites.empty()) << "filled with no settling time";
  EXPECT_TRUE(Buttons().empty()) << "submitted with no delay";
  g_login.tickAdvanceOnPoll = 0;
  const uint32_t shown = Now();
  TickAt(shown + 59);
  EXPECT_TRUE(g_login.inputWrites.empty());
  TickAt(shown + 60);
  EXPECT_EQ(g_login.inputWrites.size(), 1u);
}

// The poll keeps the id it last saw and drops it on a frame with no dialog. Without that memory an
// open dialog the engine has finished with would be taken for a new one and filled again.
TEST_F(AutoLoginTest, ThePollSeesADialogIdAgainOnlyAfterNoDialogWasActive) {
  GetSettings().AutoSubmit = false;
  SaveAccount("", true, false, "Ghost");  // unrelated
  ShowLogin(false);
  TickAt(Now() + 16);
  TickAt(Now() + 100);
  ASSERT_EQ(g_login.inputWrites.size(), 1u);
  // The engine forgets it, the server shows the same id again with no gap: the
  // poll does not take it for a new dialog.
  LoginEngine::OnDialogHidden(g_login.dialog);
  ShowLogin(false);
  TickUntil(Now() + 500);
  EXPECT_EQ(g_login.inputWrites.size(), 1u);
  // Gone for a frame, then back: seen again.
  g_login.dialogActive = false;
  TickAt(Now() + 16);
  ShowLogin(false);
  TickUntil(Now() + 200);
  EXPECT_EQ(g_login.inputWrites.size(), 2u);
}

// Without the Show hook the poll is the only one to see a login dialog come back
// with the same id: a tracked dialog that was not filled (paused, the module off,
// no usable account) is forgotten once it goes away, so its return is seen.
TEST_F(AutoLoginTest, WithoutTheShowHookATrackedDialogThatWentAwayIsSeenAgain) {
  const struct {
    const char* name;
    void (*arrange)();  // before the dialog that is tracked but not filled
    void (*mend)();     // before the same dialog comes back
  } rows[] = {
      {"paused after a refused login",
       [] {
         ShowLogin(false);
         TickUntil(Now() + 400);
         ASSERT_EQ(g_login.closes.size(), 1u);
         SetNow(g_loginEngine.lastAutoSubmitTick + 3000);
       },
       [] { SetNow(g_loginEngine.lastAutoSubmitTick + 16000); }},
      {"module off", [] { GetSettings().Enabled = false; }, [] { GetSettings().Enabled = true; }},
      {"no usable account", [] { MutableAccountStore().clear(); }, [] { SaveAccount("hunter2"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    SaveAccount("hunter2");
    row.arrange();
    // Counted after arrange, because the paused row has already logged in once by then and brings
    // its own writes and close.
    const size_t writes = g_login.inputWrites.size();
    const size_t closes = g_login.closes.size();
    ShowLogin(false);
    TickUntil(Now() + 400);
    EXPECT_TRUE(g_loginEngine.current.active);
    EXPECT_FALSE(g_loginEngine.current.eligible);
    EXPECT_EQ(g_login.inputWrites.size(), writes);
    // Gone without the Hide or Close routine: only the client's own state tells.
    g_login.dialogActive = false;
    // One frame without a dialog drops it, and this frame must come before the second ShowLogin:
    // with no gap the poll takes the same id for the dialog it knows.
    TickAt(Now() + 16);
    EXPECT_FALSE(g_loginEngine.current.active);
    row.mend();
    ShowLogin(false);
    TickUntil(Now() + 400);
    EXPECT_EQ(g_login.inputWrites.size(), writes + 2);  // filled and submitted
    ASSERT_EQ(g_login.closes.size(), closes + 1);
    EXPECT_EQ(g_login.closes.back().input, "hunter2");
    EXPECT_FALSE(LoginEngine::IsPaused());
  }
}

TEST_F(AutoLoginTest, ThePollPassesNoButtonSoAButtonOnlyLoginIsNotRecognised) {
  // The same dialog is shown both times; only the button's "Login" marks it, as "Account" and
  // "Enter your password" are not enough by themselves.
  fake::ShowDialog(kLoginId, kInputStyle, "Account", "Enter your password", "Login", false);
  TickUntil(Now() + 1000);
  EXPECT_FALSE(g_loginEngine.current.active);
  EXPECT_TRUE(g_login.inputWrites.empty());
  // The Show hook passes the button: recognised.
  g_login.dialogActive = false;
  TickAt(Now() + 16);
  fake::ShowDialog(kLoginId, kInputStyle, "Account", "Enter your password", "Login", true);
  EXPECT_TRUE(g_loginEngine.current.active);
}

TEST_F(AutoLoginTest, ADialogReplacedBetweenFillAndSubmitIsDropped) {
  for (bool viaHook : {false, true}) {
    SCOPED_TRACE(viaHook ? "replaced through the hook" : "replaced, seen by the check");
    ResetAll();
    SaveAccount("hunter2");
    const uint32_t shown = Now();
    ShowLogin();
    // After 100 ms the fill is done and the submit, due at 300, is not. The replacement falls
    // between them, and the password must not go to the dialog that took its place.
    TickAt(shown + 100);
    ASSERT_EQ(g_login.inputWrites.size(), 1u);
    if (viaHook) {
      ShowOther(kLoginId + 1);
    } else {
      // Under the same dialog object, as the client reuses it.
      g_login.id = kLoginId + 1;
      // The object's address stays the same, so a check of the pointer alone would let the submit
      // through; what the dialog now holds has to be compared.
      g_login.style = 2;
      g_login.caption = "Shop";
      g_login.body = "Buy something";
    }
    TickUntil(shown + 2000);
    EXPECT_TRUE(g_login.closes.empty());
    EXPECT_FALSE(g_loginEngine.current.active);
    EXPECT_EQ(g_loginEngine.lastAutoSubmitTick, 0u);
  }
}

TEST_F(AutoLoginTest, NoFillWithoutAUsableAccount) {
  const struct {
    const char* name;
    void (*arrange)();
    bool loginDialog = true;
  } rows[] = {
      {"Enabled off", [] { GetSettings().Enabled = false; }},
      {"no account", [] { MutableAccountStore().clear(); }},
      {"auto-login off", [] { MutableAccountStore()[0].accounts[0].loginEnabled = false; }},
      {"empty password", [] { MutableAccountStore()[0].accounts[0].sealedPassword.clear(); }},
      {"no nickname", [] { fake::g_login.identity.nickname.clear(); }},
      {"no server", [] { fake::g_login.identity.serverKey.clear(); }},
      {"a registration dialog", [] {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    SaveAccount("hunter2");
    row.arrange();
    const uint32_t shown = Now();
    if (!row.loginDialog) {
      fake::ShowDialog(kLoginId, kPasswordStyle, "Register", "Choose a password", "Register");
    } else {
      ShowLogin();
    }
    TickUntil(shown + 2000);
    EXPECT_TRUE(g_login.inputWrites.empty());
    EXPECT_TRUE(g_login.closes.empty());
    EXPECT_TRUE(g_login.chat.empty());
    EXPECT_FALSE(IsToastVisible());
  }
}

TEST_F(AutoLoginTest, WithoutACloseRoutineTheSubmitIsBookedButNothingIsReported) {
  for (bool faults : {false, true}) {
    SCOPED_TRACE(faults ? "close faults" : "no close routine");
    ResetAll();
    SaveAccount("hunter2");
    // First pass: no routine, so nothing to fault. Second: a routine that faults when called. In
    // both the submit's tick is set and the dialog dropped, so the engine tries once and does not
    // repeat it on later frames.
    g_login.closeRoutine = faults;
    g_login.closeFaults = faults;
    LoginAt(Now());
    EXPECT_TRUE(g_login.closes.empty());
    EXPECT_EQ(g_login.input, "hunter2");  // left filled in the open dialog
    EXPECT_NE(g_loginEngine.lastAutoSubmitTick, 0u);
    EXPECT_FALSE(g_loginEngine.current.active);
    EXPECT_TRUE(g_login.chat.empty());
    EXPECT_FALSE(IsToastVisible());
    // The dialog stays on screen: the poll does not take it for a new one.
    TickUntil(Now() + 1000);
    EXPECT_EQ(g_login.inputWrites.size(), 2u);
  }
}

TEST_F(AutoLoginTest, HiddenOrShutDownForgetsTheDialog) {
  const uint32_t shown = Now();
  ShowLogin();
  LoginEngine::OnDialogHidden(g_login.dialog);
  g_login.dialogActive = false;
  TickUntil(shown + 1000);
  EXPECT_TRUE(g_login.inputWrites.empty());

  ShowLogin();
  g_loginEngine.offer.exists = true;
  LoginEngine::Shutdown();
  EXPECT_EQ(g_login.removeCalls, 1);
  EXPECT_FALSE(g_loginEngine.current.active);
  EXPECT_FALSE(g_loginEngine.offer.exists);
}

TEST_F(AutoLoginTest, LongNicknamesAreCutInTheMessageAndTheLine) {
  const std::string nick(200, 'n');
  g_login.identity.nickname = nick;
  MutableAccountStore()[0].accounts[0].nickname = nick;
  LoginAt(Now());
  TickUntil(Now() + 2600, 100);
  ASSERT_EQ(Chat().size(), 1u);
  const std::string line = Chat()[0];
  EXPECT_EQ(line.size(), 144u);
  EXPECT_EQ(line, ("[Kestrovan] {E8E8F0}Logged in as " + nick).substr(0, 144));
}

TEST_F(AutoLoginTest, CachedSessionAndClearPause) {
  EXPECT_EQ(LoginEngine::GetCachedSession().nickname, "Nick");
  const int reads = g_login.identityReads;
  EXPECT_EQ(LoginEngine::GetCachedSession().serverKey, kServerKey);
  EXPECT_EQ(g_login.identityReads, reads);  // complete: no new read

  LoginAt(Now());
  SetNow(Now() + 1000);
  ShowLogin();
  ASSERT_TRUE(LoginEngine::IsPaused());
  // This is little more than a second after the submit, well inside the window: were only the
  // pause dropped and the submit kept in mind, the next dialog would pause again.
  LoginEngine::ClearPause();
  EXPECT_FALSE(LoginEngine::IsPaused());
  g_login.dialogActive = false;
  TickAt(Now() + 16);
  ShowLogin();
  EXPECT_TRUE(g_loginEngine.current.eligible);
}

TEST_F(AutoLoginTest, EveryTickKeepsTheDialogHooksUp) {
  TickUntil(Now() + 160);
  // 160 ms at 16 ms a frame are ten ticks. No dialog is shown, so the upkeep does not depend on
  // one.
  EXPECT_EQ(g_login.upkeepCalls, 10);
}

// The server refuses the saved password: its login dialog is back before the
// login could be called accepted, and only the pause speaks.
TEST_F(AutoLoginTest, ARefusedLoginIsNeverReportedAsLoggedIn) {
  for (uint32_t back : {200u, 1500u, 2499u}) {
    SCOPED_TRACE(testing::Message() << "back " << back << " ms after the submit");
    ResetAll();
    SaveAccount("wrong-one");
    LoginAt(Now());
    ASSERT_EQ(Buttons(), std::vector<int32_t>{1});
    const uint32_t submitted = g_loginEngine.lastAutoSubmitTick;
    TickUntil(submitted + back - 1, 50);
    SetNow(submitted + back);
    ShowLogin();
    TickUntil(submitted + 8000, 100);
    EXPECT_EQ(Chat(), std::vector<std::string>{kPausedLine});
    EXPECT_EQ(g_toast.text, "Kestrovan paused (check password)");
    EXPECT_TRUE(LoginEngine::IsPaused());
  }
}

// A fill whose text the edit box did not take: nothing is marked, announced or
// sent, the log has it once, and a later tick tries again while the dialog stays.
TEST_F(AutoLoginTest, AFillTheBoxDidNotTakeIsNeitherAnnouncedNorSubmitted) {
  for (bool autoSubmit : {true, false}) {
    SCOPED_TRACE(autoSubmit ? "auto-submit" : "fill only");
    ResetAll();
    SaveAccount("hunter2");
    GetSettings().AutoSubmit = autoSubmit;
    g_login.inputWriteFails = true;
    const uint32_t shown = Now();
    ShowLogin();
    TickUntil(shown + 5000, 16);
    EXPECT_TRUE(g_login.closes.empty());
    EXPECT_TRUE(Chat().empty());
    EXPECT_EQ(Toast(), "<none>");
    EXPECT_FALSE(g_loginEngine.current.filled);
    EXPECT_GT(g_login.inputWriteCalls, 10);  // tried on later ticks
    EXPECT_EQ(g_login.stages, std::vector<std::string>{"fill_failed"});
    // The box takes it now: filled (and sent) as usual.
    g_login.inputWriteFails = false;
    TickAt(Now() + 16);
    EXPECT_EQ(g_login.input, "hunter2");
    TickAt(Now() + 400);
    EXPECT_EQ(g_login.closes.size(), autoSubmit ? 1u : 0u);
    EXPECT_EQ(g_login.stages.size(), 1u);
  }
}

// A saved password that does not open (another Windows user or PC, an entropy no
// longer known) is not filled, and not passed over in silence either: one chat
// line a game, in the player's language, and the diagnostic log; the entry stays.
TEST_F(AutoLoginTest, ASavedPasswordThatDoesNotOpenIsReportedOnceAGame) {
  const struct {
    bool romanian;
    const char* line;
  } rows[] = {
      {false, "[Kestrovan] {E8E8F0}A saved password could not be opened on this PC. Type it once to "
              "save it again."},
      {true, "[Kestrovan] {E8E8F0}O parola salvata nu a putut fi deschisa pe acest PC. Scrie-o o "
             "data ca sa o salvezi din nou."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.romanian ? "Romanian" : "English");
    ResetAll();
    SaveAccount("hunter2");
    MutableAccountStore()[0].accounts[0].sealedPassword = "00FF";
    fakes::Storage().romanianUi = row.romanian;
    const uint32_t shown = Now();
    ShowLogin();
    TickUntil(shown + 2000);
    EXPECT_TRUE(g_login.inputWrites.empty());
    EXPECT_TRUE(g_login.closes.empty());
    EXPECT_EQ(Chat(), std::vector<std::string>{row.line});
    EXPECT_EQ(g_login.stages, std::vector<std::string>{"unseal_failed"});
    // The login dialog again, later: told already.
    g_login.dialogActive = false;
    TickAt(shown + 2100);
    SetNow(shown + 30000);
    ShowLogin();
    TickUntil(shown + 32000);
    EXPECT_EQ(Chat().size(), 1u);
    EXPECT_EQ(g_login.stages.size(), 1u);
    EXPECT_TRUE(g_login.inputWrites.empty());
    EXPECT_EQ(Account()->sealedPassword, "00FF");
  }
}

// The box lost the password between the fill and the submit (the write before
// the Close is refused): nothing is sent.
TEST_F(AutoLoginTest, ASubmitWhoseWriteFailsSendsNothing) {
  const uint32_t shown = Now();
  ShowLogin();
  TickAt(shown + 60);
  ASSERT_TRUE(g_loginEngine.current.filled);
  g_login.inputWriteFails = true;
  TickUntil(shown + 4000, 16);
  EXPECT_TRUE(g_login.closes.empty());
  EXPECT_TRUE(Chat().empty());
  EXPECT_EQ(g_loginEngine.lastAutoSubmitTick, 0u);
  EXPECT_EQ(g_login.stages, std::vector<std::string>{"fill_failed"});
}

}  // namespace
}  // namespace kestrovan
