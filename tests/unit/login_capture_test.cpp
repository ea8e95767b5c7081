// The typed password: capture when the dialog closes, the save offer and its keys.
#include <gtest/gtest.h>

#include "fakes/login_fixture.h"

namespace kestrovan {
namespace {

using fake::g_login;

// The Windows virtual-key code for Ctrl. Letter keys use their uppercase ASCII codes there, so one
// Hold list can mix this with 'S' and 'N'.
constexpr int kControl = 0x11;
// Compared whole, colour tag included, so any change of wording or of the fixture's nickname has
// to be made here too.
const std::string kSavedLine =
    "[Kestrovan] {E8E8F0}Password saved encrypted for Nick. For more info use /kestrovan.";

// The helpers move a fake clock and a fake dialog, while results are read from globals such as
// g_loginEngine, g_login and g_toast. Because that state outlives a single scenario, the table
// tests call ResetAll at the start of each row.
class CaptureTest : public LoginFixture {
 protected:
  // The login dialog at `t`; the user types `text` and confirms at t + 3000.
  uint32_t TypeAt(uint32_t t, const std::string& text, int32_t button = 1) {
    // The tick at t + 16 lets the engine run once with the dialog up. No tick follows the close,
    // so the caller sees the state exactly as the close left it. Deadlines count from the returned
    // time: with t = 1000 the dialog closes at 4000 and an offer can show from 6500.
    SetNow(t);
    ShowLogin();
    TickAt(t + 16);
    SetNow(t + 3000);
    fake::UserCloses(text, button);
    return t + 3000;
  }
  // Replaces the whole set of held keys instead of adding to it. The keys stay down over later
  // ticks until Release or another Hold.
  static void Hold(std::initializer_list<int> keys) { g_login.keysDown = keys; }
  static void Release() { g_login.keysDown.clear(); }
  static bool Visible() { return LoginEngine::IsSaveOfferVisible(); }
  // The login dialog a minute after `closed` is filled with `password` and submitted.
  void ExpectNextLoginSubmits(uint32_t closed, const std::string& password) {
    g_login.chat.clear();
    const uint32_t next = closed + 60000;
    SetNow(next);
    ShowLogin();
    TickUntil(next + 400);
    // closes[0] is the user's own close and closes[1] the engine's submit, so the helper fits only
    // tests with exactly one close before it. As ASSERT returns from this helper alone, callers
    // use it as their last step.
    ASSERT_EQ(g_login.closes.size(), 2u);
    EXPECT_EQ(g_login.closes[1].input, password);
  }
};

TEST_F(CaptureTest, TypedPasswordIsOfferedAfterTheDialogClosesAndCtrlSSavesIt) {
  const uint32_t closed = TypeAt(Now(), "s3cret");
  // The offer exists from the moment of the close but stays hidden for 2500 ms. That gap is the
  // time in which a returning login dialog can still show that the password was refused.
  ASSERT_TRUE(g_loginEngine.offer.exists);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(g_loginEngine.offer.createdTick, closed);
  EXPECT_FALSE(g_loginEngine.offer.isUpdate);
  // Both sides of the boundary: hidden at 2499 ms, shown at exactly 2500 ms.
  TickAt(closed + 2499);
  EXPECT_FALSE(Visible());
  TickAt(closed + 2500);
  EXPECT_TRUE(Visible());
  EXPECT_EQ(g_loginEngine.offer.shownTick, closed + 2500);
  EXPECT_EQ(LoginEngine::GetSaveOffer().identity.nickname, "Nick");

  Hold({kControl, 'S'});
  TickAt(closed + 2600);
  EXPECT_FALSE(g_loginEngine.offer.exists);
  EXPECT_EQ(SavedPlain(), "s3cret");
  EXPECT_TRUE(Account()->loginEnabled);
  EXPECT_EQ(fakes::Storage().saveCalls, 1);
  // The bytes handed to storage must not contain the typed text.
  EXPECT_EQ(fakes::Storage().lastSavedBytes.find("s3cret"), std::string::npos);
  EXPECT_EQ(Chat(), std::vector<std::string>{kSavedLine});
  EXPECT_EQ(g_toast.text, "Saved");
  // The toast's time runs from the tick that handled the keys, not from the close: 2600 + 1400
  // puts its end at closed + 4000.
  EXPECT_EQ(g_toast.until, closed + 2600 + 1400);
  // The next login is automatic.
  Release();
  ExpectNextLoginSubmits(closed, "s3cret");
}

TEST_F(CaptureTest, OnlyTheSealedFormIsKept) {
  TypeAt(Now(), "s3cret");
  const std::string& sealed = g_loginEngine.offer.sealedPassword;
  // Comparing for equality relies on Sealed giving the same result for the same text each time;
  // the next check makes sure that result does not simply contain the plain password.
  EXPECT_EQ(sealed, Sealed("s3cret"));
  EXPECT_EQ(sealed.find("s3cret"), std::string::npos);
}

TEST_F(CaptureTest, ALoginDialogBackBeforeTheOfferShowsDropsTheRefusedPassword) {
  const struct {
    uint32_t backAfter;
    bool offered;
  } rows[] = {{100, false}, {2499, false}, {2500, true}, {9000, true}};
  // In the 2499 row the dialog returns 1 ms before the offer would show, and the tick at closed +
  // 2515 is already past that point, yet the offer must be gone. In the 2500 row TickUntil has
  // shown the offer first, and from then on a new login dialog no longer drops it.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.backAfter);
    ResetAll();
    const uint32_t closed = TypeAt(Now(), "wrong");
    TickUntil(closed + row.backAfter);
    ShowLogin();
    TickAt(closed + row.backAfter + 16);
    EXPECT_EQ(g_loginEngine.offer.exists, row.offered);
    EXPECT_EQ(Visible(), row.offered);
  }
}

TEST_F(CaptureTest, AnUnansweredOfferIsGone18sAfterItShowsWithoutAToast) {
  const uint32_t closed = TypeAt(Now(), "s3cret");
  TickAt(closed + 2500);
  ASSERT_TRUE(Visible());
  // The 18 s count from the moment the offer shows, not from the close: it is still up at closed +
  // 20499 and gone at closed + 20500.
  TickAt(closed + 2500 + 17999);
  EXPECT_TRUE(Visible());
  TickAt(closed + 2500 + 18000);
  EXPECT_FALSE(g_loginEngine.offer.exists);
  EXPECT_FALSE(IsToastVisible());
  EXPECT_TRUE(g_login.chat.empty());
  // Letting the offer run out leaves no account behind, so it does not count as a "never ask".
  EXPECT_EQ(Account(), nullptr);
}

TEST_F(CaptureTest, WhatIsCaptured) {
  // The arrange lambdas capture nothing, which lets them convert to plain function pointers; they
  // act through the globals. The length rows pin the accepted range to 1 to 128 characters, and
  // the button rows show that buttons 0 and 2 do not count as a login.
  const struct {
    const char* name;
    std::string text;
    int32_t button;
    void (*arrange)();
    bool offered;
  } rows[] = {
      {"1 character", "x", 1, [] {}, true},
      {"128 characters", std::string(128, 'p'), 1, [] {}, true},
      {"129 characters", std::string(129, 'p'), 1, [] {}, false},
      {"empty", "", 1, [] {}, false},
      {"button 0", "s3cret", 0, [] {}, false},
      {"button 2", "s3cret", 2, [] {}, false},
      {"capture off", "s3cret", 1, [] { GetSettings().CaptureOnLogin = false; }, false},
      {"no nickname", "s3cret", 1, [] { g_loginEngine.current.identity.nickname.clear(); }, false},
      {"no server", "s3cret", 1, [] { g_loginEngine.current.identity.serverKey.clear(); }, false},
      {"edit box unreadable", "s3cret", 1, [] { g_login.inputReadable = false; }, false},
      {"sealing fails", "s3cret", 1, [] { fakes::Storage().sealFails = true; }, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    ShowLogin();
    // Runs after ShowLogin because two rows blank the identity of the dialog being tracked, which
    // has to be up by then.
    row.arrange();
    fake::UserCloses(row.text, row.button);
    EXPECT_EQ(g_loginEngine.offer.exists, row.offered);
    // Tracking ends with the close whether or not anything was captured.
    EXPECT_FALSE(g_loginEngine.current.active);
    if (row.offered) {
      EXPECT_EQ(g_loginEngine.offer.sealedPassword, Sealed(row.text));
    }
  }
}

TEST_F(CaptureTest, AnotherDialogsCloseOrAnUntrackedDialogIsNotCaptured) {
  ShowLogin();
  // A close reported for a different dialog address must leave the tracked login dialog active.
  LoginEngine::OnDialogClosing(g_login.dialog + 4, 1);
  EXPECT_TRUE(g_loginEngine.current.active);
  ShowOther(9);
  // The same text and button would give an offer from a login dialog; here another dialog has
  // taken its place.
  fake::UserCloses("s3cret", 1);
  EXPECT_FALSE(g_loginEngine.offer.exists);
}

TEST_F(CaptureTest, TheEnginesOwnSubmitIsNotCaptured) {
  SaveAccount("hunter2", true);
  MutableAccountStore()[0].accounts[0].sealedPassword = Sealed("hunter2");
  const uint32_t shown = Now();
  ShowLogin();
  // The saved password changes on the server: the engine's own Close must not offer it.
  TickUntil(shown + 400);
  ASSERT_EQ(Buttons(), std::vector<int32_t>{1});
  EXPECT_FALSE(g_loginEngine.offer.exists);
  // The mark has to be down again once the submit is over, or it would carry over to a later close
  // by the user.
  EXPECT_FALSE(g_loginEngine.ownSubmit);
}

TEST_F(CaptureTest, ComparisonWithTheSavedPassword) {
  // An unchanged password is still offered when auto-login is off, because accepting turns
  // auto-login on; it is no update, as the password stays the same. The prefix row demands a
  // comparison over the full length: "hunter" against "hunter2" is a different password.
  const struct {
    const char* name;
    std::string saved;
    bool loginEnabled;
    std::string typed;
    bool offered;
    bool isUpdate;
  } rows[] = {
      {"same, auto-login on", "hunter2", true, "hunter2", false, false},
      {"same, auto-login off", "hunter2", false, "hunter2", true, false},
      {"different", "hunter2", true, "hunter3", true, true},
      {"prefix", "hunter2", true, "hunter", true, true},
      {"no saved password", "", true, "hunter2", true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    SaveAccount(row.saved, row.loginEnabled);
    // Starts each row paused, so that the last check can tell which closes lift the pause: the one
    // row without an offer does, the others leave it set.
    g_loginEngine.paused = true;
    GetSettings().Enabled = false;  // keep the engine from filling the dialog itself
    ShowLogin();
    fake::UserCloses(row.typed, 1);
    EXPECT_EQ(g_loginEngine.offer.exists, row.offered);
    EXPECT_EQ(g_loginEngine.offer.isUpdate, row.isUpdate);
    EXPECT_EQ(LoginEngine::IsPaused(), row.offered);  // a matching password clears the pause
  }
}

TEST_F(CaptureTest, AcceptingAnOfferForAnAccountWithAutoLoginOffTurnsItOn) {
  SaveAccount("hunter2", false);
  ShowLogin();
  fake::UserCloses("hunter2", 1);
  ASSERT_TRUE(g_loginEngine.offer.exists);
  EXPECT_TRUE(LoginEngine::AcceptSaveOffer());
  EXPECT_TRUE(Account()->loginEnabled);
  // Accepting uses up the offer, so a second call finds none and returns false.
  EXPECT_FALSE(LoginEngine::AcceptSaveOffer());  // nothing left
}

// A saved password that does not open is still there: the typed one is offered
// as its update, and Ctrl+N leaves the entry as it was.
TEST_F(CaptureTest, UnsealableSavedPasswordIsOfferedAsAnUpdate) {
  SaveAccount("hunter2", true);
  MutableAccountStore()[0].accounts[0].sealedPassword = "00FF00FF";
  GetSettings().Enabled = false;
  const uint32_t closed = TypeAt(Now(), "hunter2");
  ASSERT_TRUE(g_loginEngine.offer.exists);
  EXPECT_TRUE(g_loginEngine.offer.isUpdate);
  TickAt(closed + 2500);
  Hold({kControl, 'N'});
  TickAt(closed + 2516);
  EXPECT_FALSE(g_loginEngine.offer.exists);
  EXPECT_FALSE(Account()->neverAsk);
  EXPECT_EQ(Account()->sealedPassword, "00FF00FF");
}

// For an account that already has a password, Ctrl+N turns down this one change. The old password
// stays, later changes may still be offered, and the toast lasts 1000 ms instead of the 1400 ms of
// a saved choice.
TEST_F(CaptureTest, CtrlNOnAnUpdateOnlyDismisses) {
  SaveAccount("hunter2", true);
  GetSettings().Enabled = false;
  const uint32_t closed = TypeAt(Now(), "hunter3");
  ASSERT_TRUE(g_loginEngine.offer.isUpdate);
  TickAt(closed + 2500);
  Hold({kControl, 'N'});
  TickAt(closed + 2516);
  EXPECT_FALSE(g_loginEngine.offer.exists);
  EXPECT_EQ(g_toast.text, "Dismissed");
  EXPECT_EQ(g_toast.until, closed + 2516 + 1000);
  EXPECT_FALSE(Account()->neverAsk);
  EXPECT_EQ(SavedPlain(), "hunter2");
}

TEST_F(CaptureTest, NeverAskIsRememberedAndHonoured) {
  const uint32_t closed = TypeAt(Now(), "s3cret");
  TickAt(closed + 2500);
  Hold({kControl, 'N'});
  TickAt(closed + 2516);
  EXPECT_EQ(g_toast.text, "Won't ask for this account");
  EXPECT_EQ(g_toast.until, closed + 2516 + 1400);
  // The account did not exist before. It is created just to carry the neverAsk mark, which is why
  // its password is empty, and it is written to storage once.
  ASSERT_NE(Account(), nullptr);
  EXPECT_TRUE(Account()->neverAsk);
  EXPECT_TRUE(Account()->sealedPassword.empty());
  EXPECT_EQ(fakes::Storage().saveCalls, 1);
  Release();

  // Asked never again for this account ...
  TypeAt(closed + 10000, "s3cret");
  EXPECT_FALSE(g_loginEngine.offer.exists);
  // ... unless the Vorlets.asi save box is ticked.
  g_login.vorletsLoaded = true;
  // The box counts as ticked only when the dialog is known, the box is shown and the tick is set,
  // so the three flags go together.
  g_login.saveCheckKnown = g_login.boxShown = g_login.boxTicked = true;
  const uint32_t again = TypeAt(closed + 20000, "s3cret");
  EXPECT_TRUE(g_loginEngine.offer.exists);
  // No keys are held: the ticked box alone saves the password once the wait is over, and that save
  // also clears neverAsk.
  TickAt(again + 2500);
  EXPECT_EQ(SavedPlain(), "s3cret");
  EXPECT_FALSE(Account()->neverAsk);
}

TEST_F(CaptureTest, VorletsSaveBox) {
  // A box that is known, shown and unticked is the user's refusal and suppresses the offer. When
  // the box is absent, hidden or belongs to an unknown dialog, its tick says nothing and the
  // normal prompt follows. Saving without a prompt needs all four flags.
  const struct {
    const char* name;
    bool loaded, known, shown, ticked;
    bool offered, autoSave;
  } rows[] = {
      {"ticked", true, true, true, true, true, true},
      {"shown unticked", true, true, true, false, false, false},
      {"not shown", true, true, false, false, true, false},
      {"dialog unknown to it", true, false, true, false, true, false},
      {"ticked but dialog unknown", true, false, true, true, true, false},
      {"absent", false, false, false, false, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    g_login.vorletsLoaded = row.loaded;
    g_login.saveCheckKnown = row.known;
    g_login.boxShown = row.shown;
    g_login.boxTicked = row.ticked;
    const uint32_t closed = TypeAt(Now(), "s3cret");
    EXPECT_EQ(g_loginEngine.offer.exists, row.offered);
    EXPECT_EQ(g_loginEngine.offer.autoSave, row.autoSave);
    TickAt(closed + 2499);
    // Even a ticked box does not save at once. The password waits out the same 2500 ms, so a
    // refused one can still be dropped.
    EXPECT_EQ(Account(), nullptr);
    TickAt(closed + 2500);
    // Ticked: saved at 2500 ms without a prompt; otherwise the prompt shows.
    EXPECT_EQ(Account() != nullptr, row.autoSave);
    EXPECT_EQ(Visible(), row.offered && !row.autoSave);
    if (row.autoSave) {
      EXPECT_EQ(g_toast.text, "Saved");
    }
  }
}

TEST_F(CaptureTest, ALoginDialogInsideTheWaitCancelsATickedSave) {
  g_login.vorletsLoaded = g_login.saveCheckKnown = g_login.boxShown = g_login.boxTicked = true;
  const uint32_t closed = TypeAt(Now(), "wrong");
  // The dialog is back 1200 ms into the wait. Ticking on to 5000 ms passes the 2500 ms mark, where
  // the save would otherwise have happened.
  SetNow(closed + 1200);
  ShowLogin();
  TickUntil(closed + 5000);
  EXPECT_EQ(Account(), nullptr);
  EXPECT_FALSE(g_loginEngine.offer.exists);
}

TEST_F(CaptureTest, WhereTheTypedTextComesFrom) {
  // The Vorlets text wins when its call reports success and the text is not empty; otherwise the
  // client's edit box is read. The 300-character row is different: it gives no offer at all and
  // does not fall back to the client's text.
  const struct {
    const char* name;
    bool result;
    std::string vorlets;
    std::string client;
    std::string captured;  // empty: no offer
  } rows[] = {
      {"Vorlets field", true, "fromvorlets", "fromclient", "fromvorlets"},
      {"Vorlets false", false, "fromvorlets", "fromclient", "fromclient"},
      {"Vorlets empty", true, "", "fromclient", "fromclient"},
      {"Vorlets unterminated", true, std::string(300, 'v'), "fromclient", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    g_login.vorletsLoaded = true;
    g_login.inputTextResult = row.result;
    g_login.vorletsInput = row.vorlets;
    ShowLogin();
    fake::UserCloses(row.client, 1);
    EXPECT_EQ(g_loginEngine.offer.exists, !row.captured.empty());
    if (!row.captured.empty()) {
      EXPECT_EQ(g_loginEngine.offer.sealedPassword, Sealed(row.captured));
    }
  }
}

TEST_F(CaptureTest, CtrlSHeldOverSeveralTicksSavesOnce) {
  const uint32_t closed = TypeAt(Now(), "first");
  TickAt(closed + 2500);
  Hold({kControl, 'S'});
  // The keys stay down for a full second of ticks. The press is acted on once, so there is one
  // write and one chat line.
  TickUntil(closed + 3500);
  EXPECT_EQ(fakes::Storage().saveCalls, 1);
  EXPECT_EQ(Chat(), std::vector<std::string>{kSavedLine});
  EXPECT_EQ(SavedPlain(), "first");
}

TEST_F(CaptureTest, KeysCountOnlyWhenTheUserIsNotTypingElsewhere) {
  const struct {
    const char* name;
    void (*arrange)();
    // Chat input and settings window: the keys are seen but belong to them, so
    // keys still down when they go are not a press. Without Ctrl or focus the
    // keys are not seen at all, and the press counts once they are.
    bool pressCountsAfterwards;
  } rows[] = {
      {"chat input open", [] { g_login.chatInputOpen = true; }, false},
      {"settings window open", [] { g_login.settingsWindowOpen = true; }, false},
      {"another process in front", [] { g_login.foregroundOurs = false; }, true},
      {"S without Ctrl", [] { g_login.keysDown = {'S'}; }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    const uint32_t closed = TypeAt(Now(), "s3cret");
    TickAt(closed + 2500);
    Hold({kControl, 'S'});
    // Comes after Hold because the last row replaces the held keys with S alone.
    row.arrange();
    TickUntil(closed + 3000);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(Account(), nullptr);
    // The obstacle goes while Ctrl+S stay down.
    g_login.chatInputOpen = g_login.settingsWindowOpen = false;
    g_login.foregroundOurs = true;
    Hold({kControl, 'S'});
    // The first tick without the obstacle. Where the keys had gone unseen, this is their first
    // sighting and counts as a press; where they had been seen all along, nothing new has been
    // pressed.
    TickAt(closed + 3016);
    EXPECT_EQ(Account() != nullptr, row.pressCountsAfterwards);
    if (row.pressCountsAfterwards) continue;
    TickUntil(closed + 3500);
    EXPECT_EQ(Account(), nullptr) << "acted on keys held from before";
    // Released and pressed again: saved.
    Release();
    // The engine needs a tick with the keys up to notice the release. Without it, the keys held at
    // closed + 3532 would look like the same long press.
    TickAt(closed + 3516);
    Hold({kControl, 'S'});
    TickAt(closed + 3532);
    EXPECT_EQ(SavedPlain(), "s3cret");
  }
}

TEST_F(CaptureTest, SWinsOverNPressedTogether) {
  const uint32_t closed = TypeAt(Now(), "s3cret");
  TickAt(closed + 2500);
  // Both shortcuts are complete in the same tick; saving takes precedence and the account is not
  // marked neverAsk.
  Hold({kControl, 'S', 'N'});
  TickAt(closed + 2516);
  EXPECT_EQ(SavedPlain(), "s3cret");
  EXPECT_FALSE(Account()->neverAsk);
}

TEST_F(CaptureTest, ANewCaptureReplacesTheOffer) {
  const uint32_t closed = TypeAt(Now(), "first");
  TickAt(closed + 2500);
  ASSERT_TRUE(Visible());
  // The second dialog opens after the first offer has shown, so it does not drop that offer; the
  // new capture at closed + 6000 replaces it. The new offer is hidden again and starts its own
  // wait.
  const uint32_t second = TypeAt(closed + 3000, "second");
  EXPECT_FALSE(Visible());
  EXPECT_EQ(g_loginEngine.offer.createdTick, second);
  EXPECT_EQ(g_loginEngine.offer.sealedPassword, Sealed("second"));
}

TEST_F(CaptureTest, SaveMessageLanguageAndChatSwitch) {
  const struct {
    bool romanian;
    bool chat;
    std::vector<std::string> lines;
  } rows[] = {
      {false, true, {kSavedLine}},
      {true, true,
       {"[Kestrovan] {E8E8F0}Parola pentru Nick a fost salvata criptat. Detalii in /kestrovan."}},
      {false, false, {}},
  };
  for (const auto& row : rows) {
    ResetAll();
    fakes::Storage().romanianUi = row.romanian;
    GetSettings().ChatNotifications = row.chat;
    TypeAt(Now(), "s3cret");
    EXPECT_TRUE(LoginEngine::AcceptSaveOffer());
    EXPECT_EQ(Chat(), row.lines);
    EXPECT_EQ(g_toast.text, "Saved");
  }
}

TEST_F(CaptureTest, DeclineWithoutNeverAskDismisses) {
  TypeAt(Now(), "s3cret");
  LoginEngine::DeclineSaveOffer(false);
  EXPECT_EQ(g_toast.text, "Dismissed");
  EXPECT_EQ(Account(), nullptr);
  // With an offer present, true would create an account marked neverAsk, so the missing account
  // shows that the call did nothing.
  LoginEngine::DeclineSaveOffer(true);  // no offer: nothing
  EXPECT_EQ(Account(), nullptr);
}


// A vault that did not take the password: "Save failed" and a line saying it is
// kept only until the game closes, never "saved"; the login still works this run.
TEST_F(CaptureTest, ASaveTheVaultDidNotTakeIsReportedAsFailed) {
  const struct {
    bool romanian;
    bool chat;
    std::vector<std::string> lines;
  } rows[] = {
      {false, true,
       {"[Kestrovan] {E8E8F0}Could not write the password for Nick. It will be forgotten when "
        "the game closes."}},
      {true, true,
       {"[Kestrovan] {E8E8F0}Parola pentru Nick nu a putut fi scrisa pe disc. Se pierde cand "
        "inchizi jocul."}},
      {false, false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.romanian ? "ro" : "en") + (row.chat ? " chat" : " no chat"));
    ResetAll();
    fakes::Storage().romanianUi = row.romanian;
    fakes::Storage().saveResult = VaultSaveStatus::Blocked;
    GetSettings().ChatNotifications = row.chat;
    g_loginEngine.paused = true;
    const uint32_t closed = TypeAt(Now(), "s3cret");
    TickAt(closed + 2500);
    Hold({kControl, 'S'});
    TickAt(closed + 2516);
    Release();
    EXPECT_FALSE(g_loginEngine.offer.exists);
    EXPECT_FALSE(LoginEngine::IsPaused());
    EXPECT_EQ(Chat(), row.lines);
    EXPECT_EQ(g_toast.text, "Save failed");
    EXPECT_EQ(g_toast.until, closed + 2516 + 1400);
    EXPECT_EQ(fakes::Storage().saveCalls, 1);
    // Kept in memory: the next login dialog of this run is filled and submitted.
    ExpectNextLoginSubmits(closed, "s3cret");
  }
}

TEST_F(CaptureTest, EveryRoadToTheSaveReportsAFailedWrite) {
  fakes::Storage().saveResult = VaultSaveStatus::WriteFailed;
  // "/kestrovan save" and the settings window call AcceptSaveOffer directly.
  TypeAt(Now(), "s3cret");
  // False here means the write failed, not that there was no offer; the toast tells the two apart.
  EXPECT_FALSE(LoginEngine::AcceptSaveOffer());
  EXPECT_EQ(g_toast.text, "Save failed");
  // The Vorlets.asi save box saves without a prompt, and fails the same way.
  ResetAll();
  // Set after ResetAll, like the other fake settings. Each failure test uses a different status,
  // and they must all lead to the same "Save failed" toast.
  fakes::Storage().saveResult = VaultSaveStatus::ReplaceFailed;
  g_login.vorletsLoaded = true;
  g_login.saveCheckKnown = g_login.boxShown = g_login.boxTicked = true;
  const uint32_t closed = TypeAt(Now(), "s3cret");
  TickAt(closed + 2500);
  EXPECT_FALSE(g_loginEngine.offer.exists);
  EXPECT_EQ(g_toast.text, "Save failed");
  EXPECT_EQ(SavedPlain(), "s3cret");
  // kSavedLine contains "saved", so a success message sent by mistake would be caught here.
  for (const std::string& line : Chat()) EXPECT_EQ(line.find("saved"), std::string::npos) << line;
}

TEST_F(CaptureTest, NeverAskTheVaultDidNotTakeIsNotPromised) {
  fakes::Storage().saveResult = VaultSaveStatus::CreateFailed;
  const uint32_t closed = TypeAt(Now(), "s3cret");
  TickAt(closed + 2500);
  Hold({kControl, 'N'});
  TickAt(closed + 2516);
  Release();
  EXPECT_FALSE(g_loginEngine.offer.exists);
  // The toast must not promise "Won't ask for this account" when the choice was not written and
  // would be lost with the game's exit.
  EXPECT_EQ(g_toast.text, "Save failed");
  EXPECT_EQ(g_toast.until, closed + 2516 + 1400);
  // Remembered for this run: no offer for the next typed password.
  ASSERT_NE(Account(), nullptr);
  EXPECT_TRUE(Account()->neverAsk);
  TypeAt(closed + 10000, "s3cret");
  EXPECT_FALSE(g_loginEngine.offer.exists);
}

}  // namespace
}  // namespace kestrovan
