// "/kestrovan" and the save-box question of Vorlets.asi.
#include <gtest/gtest.h>

#include "fakes/login_fixture.h"
#include "login/kestrovan_command.h"

namespace kestrovan {
namespace {

using fake::g_login;

// Adds to the login fixture a way to reach the state the command depends on, a captured password
// with its offer either on screen or still waiting.
class CommandTest : public LoginFixture {
 protected:
  // A captured password whose offer shows (or still waits).
  void Offer(bool visible) {
    // The offer becomes visible 2500 ms after the dialog closes, so a tick at 1000 ms leaves it
    // existing but hidden. The time is read after the close because the wait is counted from
    // there.
    ShowLogin();
    fake::UserCloses("s3cret", 1);
    const uint32_t closed = Now();
    TickAt(closed + (visible ? 2500 : 1000));
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on in the
    // wrong state.
    ASSERT_EQ(LoginEngine::IsSaveOfferVisible(), visible);
  }
};

// The match is exact once leading spaces are skipped and case is folded, so "on " and "onn" change
// nothing and do not reach the settings file.
TEST_F(CommandTest, OnAndOffIgnoreCaseAndLeadingSpaces) {
  const struct {
    const char* arguments;
    bool enabledBefore;
    bool enabledAfter;
    const char* toast;  // null: nothing visible
  } rows[] = {
      {"on", false, true, "Kestrovan ON"},
      {"ON", false, true, "Kestrovan ON"},
      {"   oN", false, true, "Kestrovan ON"},
      {"off", true, false, "Kestrovan OFF"},
      {"   off", true, false, "Kestrovan OFF"},
      {"OFF", true, false, "Kestrovan OFF"},
      {"on ", false, false, nullptr},  // a trailing character: not "on"
      {"onn", false, false, nullptr},
      {"\ton", false, false, nullptr},  // only the space is skipped
      {"of", true, true, nullptr},
      {"   ", true, true, nullptr},  // the window toggles instead
      {"", true, true, nullptr},
      {nullptr, true, true, nullptr},
  };
  for (const auto& row : rows) {
    // The quotes make leading and trailing spaces visible in a failure message, and the null row
    // must not be streamed as a string.
    SCOPED_TRACE(row.arguments != nullptr ? testing::Message() << '"' << row.arguments << '"'
                                          : testing::Message() << "null");
    // The save counter and the toast are global, so without a reset a row would be judged by what
    // the row before it left.
    ResetAll();
    GetSettings().Enabled = row.enabledBefore;
    OnKestrovanCommand(row.arguments);
    EXPECT_EQ(GetSettings().Enabled, row.enabledAfter);
    // A recognised switch saves the settings exactly once, and a row without a toast must not save
    // at all.
    EXPECT_EQ(g_login.saveSettingsCalls, row.toast != nullptr ? 1 : 0);
    if (row.toast != nullptr) {
      EXPECT_EQ(g_toast.text, row.toast);
      EXPECT_EQ(g_toast.until, Now() + 1200);
    } else {
      EXPECT_FALSE(IsToastVisible());
    }
    EXPECT_TRUE(g_login.chat.empty());
  }
}

// The save happens inside the command call itself; no tick is needed between the command and the
// stored password.
TEST_F(CommandTest, SaveAcceptsAVisibleOffer) {
  for (const char* arguments : {"save", "SAVE", "  Save"}) {
    SCOPED_TRACE(arguments);
    ResetAll();
    Offer(true);
    OnKestrovanCommand(arguments);
    EXPECT_EQ(SavedPlain(), "s3cret");
    EXPECT_EQ(g_toast.text, "Saved");
    EXPECT_FALSE(g_loginEngine.offer.exists);
  }
}

// "save" accepts an offer only while it is visible. With no offer, or one still in its wait, it
// opens the accounts tab instead and leaves the waiting offer alone.
TEST_F(CommandTest, OtherFormsOpenOrToggleTheSettingsWindow) {
  enum Effect { kAccounts, kToggle };
  const struct {
    const char* arguments;
    bool offerWaiting;  // captured, still in its wait: not visible
    Effect effect;
  } rows[] = {
      {"save", false, kAccounts},  {"save", true, kAccounts},     {"list", false, kAccounts},
      {"accounts", true, kAccounts}, {"  ACCOUNTS", false, kAccounts}, {"LiSt", false, kAccounts},
      {"save ", true, kToggle},    {"help", false, kToggle},      {"   ", false, kToggle},
      {"", false, kToggle},        {nullptr, false, kToggle},     {"listen", false, kToggle},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments != nullptr ? row.arguments : "null");
    // Both starting states are needed to tell the effects apart: kAccounts ends with an open
    // window either way, while kToggle ends with the opposite of what it found.
    for (const bool openBefore : {false, true}) {
      SCOPED_TRACE(openBefore ? "window open" : "window closed");
      ResetAll();
      if (row.offerWaiting) Offer(false);
      // Starting on tab 0 makes a missing switch to the accounts tab, number 1, show up.
      if (openBefore) OpenSettingsWindowOnTab(0);
      OnKestrovanCommand(row.arguments);
      if (row.effect == kAccounts) {
        // Opens (or stays open) on Accounts.
        EXPECT_TRUE(g_settingsWindow.open);
        EXPECT_EQ(g_settingsWindow.selectedTab, 1);
      } else {
        // Toggles, keeping the tab shown last.
        EXPECT_EQ(g_settingsWindow.open, !openBefore);
        EXPECT_EQ(g_settingsWindow.selectedTab, 0);
      }
      EXPECT_EQ(Account(), nullptr);
      // A waiting offer must survive the command, so that it can still appear when its 2500 ms are
      // over.
      EXPECT_EQ(g_loginEngine.offer.exists, row.offerWaiting);
      EXPECT_FALSE(IsToastVisible());
      EXPECT_TRUE(g_login.chat.empty());
      EXPECT_EQ(g_login.saveSettingsCalls, 0);
    }
  }
}

// Uses tab 1 because a toggle that fell back to tab 0 would otherwise pass unnoticed.
TEST_F(CommandTest, ToggleKeepsTheTabShownLast) {
  OpenSettingsWindowOnTab(1);
  OnKestrovanCommand(nullptr);
  EXPECT_FALSE(g_settingsWindow.open);
  OnKestrovanCommand("");
  EXPECT_TRUE(g_settingsWindow.open);
  EXPECT_EQ(g_settingsWindow.selectedTab, 1);
}

class CheckboxQueryTest : public LoginFixture {
 protected:
  // The defaults describe a plain password login, so a test names only the arguments it departs
  // from. The out pointer comes first here but last in QueryDialogCheckbox.
  static bool Query(bool* has, int32_t id = kLoginId, int32_t style = kPasswordStyle,
                    const char* caption = "Login", const char* body = "Enter your password",
                    const char* button = "Login") {
    return QueryDialogCheckbox(id, style, caption, body, button, has);
  }
};

// The box is offered when the engine will not log in by itself but could still capture what is
// typed. It is refused when an automatic login is due, when the module or its capture is off, or
// when nickname or server is unknown.
TEST_F(CheckboxQueryTest, OffersTheBoxWhereTheEngineWillNotFill) {
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas in the rows cannot capture and work through the
    // global state.
    void (*arrange)();
    bool result;
    bool hasSaved;
  } rows[] = {
      {"auto-login account with password", [] { SaveAccount("pw", true); }, false, false},
      {"not in the store", [] {}, true, false},
      {"auto-login off", [] { SaveAccount("pw", false); }, true, true},
      {"never-ask without password", [] { SaveAccount("", true, true); }, true, false},
      {"paused", [] { SaveAccount("pw", true); g_loginEngine.paused = true; }, true, true},
      {"14999 ms after an auto-submit",
       [] {
         SaveAccount("pw", true);
         g_loginEngine.lastAutoSubmitTick = kStart - 14999;
         g_loginEngine.lastAutoSubmitKey = "play.example.ro:7777|nick";
       },
       true, true},
      {"15000 ms after an auto-submit",
       [] {
         SaveAccount("pw", true);
         g_loginEngine.lastAutoSubmitTick = kStart - 15000;
         g_loginEngine.lastAutoSubmitKey = "play.example.ro:7777|nick";
       },
       false, false},
      {"another account was submitted",
       [] {
         SaveAccount("pw", true);
         g_loginEngine.lastAutoSubmitTick = kStart - 100;
         g_loginEngine.lastAutoSubmitKey = "play.example.ro:7777|other";
       },
       false, false},
      {"Enabled off", [] { GetSettings().Enabled = false; }, false, false},
      {"capture off", [] { GetSettings().CaptureOnLogin = false; }, false, false},
      {"no nickname", [] { fake::g_login.identity.nickname.clear(); }, false, false},
      {"no server", [] { fake::g_login.identity.serverKey.clear(); }, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    row.arrange();
    const LoginEngineState before = g_loginEngine;
    // Starts as the opposite of the expected value, so a query that forgets to write its result
    // fails the comparison below.
    bool has = !row.hasSaved;  // must be written
    EXPECT_EQ(Query(&has), row.result);
    EXPECT_EQ(has, row.hasSaved);
    // The out pointer may be null, and the answer must not depend on it.
    EXPECT_EQ(Query(nullptr), row.result);
    // The query is a pure question: it must leave the pause, the poll time and the remembered
    // session as they were in the snapshot.
    EXPECT_EQ(g_loginEngine.paused, before.paused);
    EXPECT_EQ(g_loginEngine.lastSessionPoll, before.lastSessionPoll);
    EXPECT_EQ(g_loginEngine.lastSession.nickname, before.lastSession.nickname);
  }
}

// A negative id is refused even for a perfect login dialog, and a refusal still writes false into
// the result.
TEST_F(CheckboxQueryTest, OnlyLoginDialogsWithAnId) {
  bool has = true;
  EXPECT_FALSE(Query(&has, -1));
  EXPECT_FALSE(has);
  has = true;
  EXPECT_FALSE(Query(&has, kLoginId, kPasswordStyle, "Register", "Choose a password", "Register"));
  EXPECT_FALSE(has);
  EXPECT_FALSE(Query(&has, kLoginId, 2, "Login", "Enter your password", "Login"));
  // Null texts are empty texts; the nickname in the body still marks a password dialog.
  EXPECT_TRUE(Query(&has, kLoginId, kPasswordStyle, nullptr, "Nick", nullptr));
  EXPECT_FALSE(Query(&has, kLoginId, kPasswordStyle, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace kestrovan
