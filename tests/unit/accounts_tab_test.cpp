// The Accounts tab on a recording device: the account card and the entry, the
// saved-accounts list with its switch, two-step Delete, order and scrolling.
#include <gtest/gtest.h>

#include <string>

#include "fakes/settings_window_fixture.h"
#include "storage/learned_logins.h"
#include "ui/localization.h"

namespace kestrovan {
namespace {

using fake::g_input;

class AccountsTabTest : public SettingsWindowFixture {
 protected:
  static constexpr float kB = 273;  // top of the list band
  static float RowTop(int i) { return kB + 56 * i; }
  static constexpr float kSwitchX = 731.88f - 84 - 60;
  static constexpr float kDeleteX = 731.88f - 84;

  void SetUp() override {
    SettingsWindowFixture::SetUp();
    Open(1);
  }
  static constexpr float kAskAgainX = kDeleteX - 96;  // on a never-ask row, in the switch's place
  static void AddAccount(const std::string& key, const std::string& label, const std::string& nickname,
                         bool sealed = true, bool loginEnabled = true, bool neverAsk = false) {
    ServerEntry& server = EnsureServer(key, label, "");
    AccountRecord record;
    record.nickname = nickname;
    record.sealedPassword = sealed ? "0A0B" : "";
    record.loginEnabled = loginEnabled;
    record.neverAsk = neverAsk;
    server.accounts.push_back(record);
  }
  // An account kept only for the save prompt's Ctrl+N: no password, never asked.
  static void AddNeverAsk(const std::string& key, const std::string& label, const std::string& nickname) {
    AddAccount(key, label, nickname, false, false, true);
  }
  // The nicknames the list drew, top to bottom.
  std::vector<std::string> ListedNicknames() const {
    std::vector<std::string> out;
    for (const DeviceCall* c : device_.Calls("DrawText")) {
      if (c->a == text_format::kLeftNoClip && c->rect.left == 326 && c->rect.bottom - c->rect.top == 22) {
        out.push_back(c->text);
      }
    }
    return out;
  }
};

TEST_F(AccountsTabTest, CurrentAccountComesFirstWithActiveOthersKeepStoreOrder) {
  AddAccount("a.example:1", "Alpha", "zed");
  AddAccount(kServerKey, "Example RP", "other");
  AddAccount("a.example:1", "Alpha", "nick");  // same nickname, another server: not current
  AddAccount(kServerKey, "Example RP", "NICK");  // the session's, case aside
  AddAccount(kServerKey, "Example RP", "hidden", false);  // never-ask only: not listed
  Frame();
  const std::vector<std::string> expected = {"NICK", "zed", "nick", "other"};
  EXPECT_EQ(ListedNicknames(), expected);
  EXPECT_TRUE(Drew("ACTIVE"));
  EXPECT_TRUE(Drew("4"));  // the count badge
  EXPECT_TRUE(Drew("Current: Nick  @  Example RP"));

  fake::g_login.identity = SessionIdentity{};
  g_loginEngine = LoginEngineState();
  Frame();
  const std::vector<std::string> storeOrder = {"zed", "nick", "other", "NICK"};
  EXPECT_EQ(ListedNicknames(), storeOrder);
  EXPECT_FALSE(Drew("ACTIVE"));
  EXPECT_TRUE(Drew("Connect to a server to add an account"));
}

TEST_F(AccountsTabTest, NoAccountsShowsTheEmptyListTexts) {
  Frame();
  EXPECT_TRUE(Drew("No saved accounts yet."));
  EXPECT_TRUE(Drew("Log into a server or enter your password above."));
  EXPECT_TRUE(Drew("0"));
  fakes::Storage().romanianUi = true;
  Frame();
  EXPECT_TRUE(Drew("Nu ai inca niciun cont salvat."));
  EXPECT_TRUE(Drew("CONTURI SALVATE"));
}

TEST_F(AccountsTabTest, ServersWithALearnedLoginDialogAreMarked) {
  AddAccount("a.example:1", "Alpha", "one");
  AddAccount(kServerKey, "Example RP", "Nick");
  Frame();
  EXPECT_FALSE(Drew("learned login"));
  ASSERT_TRUE(RememberLearnedDialog("a.example:1", {3, 27, 0x1234}));
  Frame();
  int marks = 0;
  for (const DeviceCall* c : device_.Calls("DrawText")) {
    if (c->text == "learned login" && c->a == text_format::kCentreNoClip) {
      ++marks;
      // On the server line of the first listed row (the current account is row 0).
      EXPECT_GE(c->rect.top, RowTop(1) + 30);
      EXPECT_LE(c->rect.bottom, RowTop(1) + 56);
      EXPECT_GT(c->rect.left, 326);
    }
  }
  EXPECT_EQ(marks, 1);
  fakes::Storage().romanianUi = true;
  Frame();
  EXPECT_TRUE(Drew("logare retinuta"));
  // The server's last account deleted: the mark and the line go with it.
  fakes::Storage().romanianUi = false;
  ASSERT_TRUE(DeleteAccount("a.example:1", "one"));
  Frame();
  EXPECT_FALSE(Drew("learned login"));
  EXPECT_EQ(fakes::Storage().learnedLines.count("a.example:1"), 0u);
}

// Ctrl+N on the save prompt leaves an account without a password that the prompt
// never asks about again: the list shows it, marked, so the player can undo it.
TEST_F(AccountsTabTest, NeverAskAccountsAreListedWithTheirMarkInBothLanguages) {
  AddAccount("a.example:1", "Alpha", "zed");
  AddNeverAsk("a.example:1", "Alpha", "quiet");
  AddAccount("a.example:1", "Alpha", "blank", false, false, false);  // neither: not listed
  AddNeverAsk(kServerKey, "Example RP", "Nick");                     // the session's own
  Frame();
  const std::vector<std::string> expected = {"Nick", "zed", "quiet"};
  EXPECT_EQ(ListedNicknames(), expected);
  EXPECT_TRUE(Drew("3"));  // the count badge
  EXPECT_TRUE(Drew("ACTIVE"));
  // One mark on the server line of each never-ask row, after the server's name and
  // after a learned-login mark.
  ASSERT_TRUE(RememberLearnedDialog("a.example:1", {3, 27, 0x1234}));
  Frame();
  std::vector<const DeviceCall*> marks;
  for (const DeviceCall* c : device_.Calls("DrawText")) {
    if (c->text == "never ask" && c->a == text_format::kCentreNoClip) marks.push_back(c);
  }
  ASSERT_EQ(marks.size(), 2u);
  const int rowOf[] = {0, 2};
  for (int m = 0; m < 2; ++m) {
    EXPECT_GE(marks[m]->rect.top, RowTop(rowOf[m]) + 30);
    EXPECT_LE(marks[m]->rect.bottom, RowTop(rowOf[m]) + 56);
    EXPECT_GT(marks[m]->rect.left, 326);
  }
  const DeviceCall* learned = nullptr;
  for (const DeviceCall* c : device_.Calls("DrawText")) {
    if (c->text == "learned login" && c->rect.top == marks[1]->rect.top) learned = c;
  }
  ASSERT_NE(learned, nullptr);
  EXPECT_GT(marks[1]->rect.left, learned->rect.right);
  // Its action in the switch's column: "Ask again", on the never-ask rows only.
  int asks = 0;
  for (const DeviceCall* c : device_.Calls("DrawText")) {
    if (c->text != "Ask again") continue;
    ++asks;
    EXPECT_GE(c->rect.left, static_cast<int32_t>(kAskAgainX));
    EXPECT_LE(c->rect.right, static_cast<int32_t>(kDeleteX));
  }
  EXPECT_EQ(asks, 2);
  // Nothing changed by drawing.
  EXPECT_TRUE(FindAccount("a.example:1", "", "quiet")->neverAsk);

  fakes::Storage().romanianUi = true;
  Frame();
  EXPECT_TRUE(Drew("nu mai intreb"));
  EXPECT_TRUE(Drew("Intreaba iar"));
  EXPECT_FALSE(Drew("never ask"));
}

// "Ask again" clears the choice in the store and writes the vault; the record is
// then an account without a password again, not listed, and the prompt asks.
TEST_F(AccountsTabTest, AskAgainTurnsAskingBackOnAndSavesTheVault) {
  AddNeverAsk("a.example:1", "Alpha", "quiet");
  Frame();
  const int saves = fakes::Storage().saveCalls;
  Click(kAskAgainX + 45, RowTop(0) + 28);
  const AccountRecord* quiet = FindAccount("a.example:1", "", "quiet");
  ASSERT_NE(quiet, nullptr);
  EXPECT_FALSE(quiet->neverAsk);
  EXPECT_EQ(fakes::Storage().saveCalls, saves + 1);
  EXPECT_NE(fakes::Storage().lastSavedBytes.find("A|quiet|0|0|"), std::string::npos);
  EXPECT_EQ(g_toast.text, "Will ask for this account again");
  EXPECT_EQ(g_toast.until, Now() + 1400);
  Frame();
  EXPECT_TRUE(Drew("No saved accounts yet."));
  fakes::Storage().romanianUi = true;
  EXPECT_STREQ(Translate("Will ask for this account again"), "Te intreb din nou pentru acest cont");
  fakes::Storage().romanianUi = false;

  // A vault that was not written: the choice is gone for this run, and the toast says so.
  AddNeverAsk("a.example:1", "Alpha", "mute");
  fakes::Storage().saveResult = VaultSaveStatus::WriteFailed;
  Frame();
  Click(kAskAgainX + 45, RowTop(0) + 28);
  EXPECT_FALSE(FindAccount("a.example:1", "", "mute")->neverAsk);
  EXPECT_EQ(g_toast.text, "Save failed");
}

// A never-ask row between two saved ones: each control acts on its own row only.
TEST_F(AccountsTabTest, ANeverAskRowsControlsActOnItAloneAndLeaveTheOtherRowsWorking) {
  AddAccount("a.example:1", "Alpha", "one");
  AddNeverAsk("a.example:1", "Alpha", "quiet");
  AddAccount("a.example:1", "Alpha", "two");
  Frame();
  const auto record = [](const char* nickname) { return *FindAccount("a.example:1", "", nickname); };

  // The switches of the rows above and below.
  Click(kSwitchX + 20, RowTop(0) + 28);
  Click(kSwitchX + 20, RowTop(2) + 28);
  EXPECT_FALSE(record("one").loginEnabled);
  EXPECT_FALSE(record("two").loginEnabled);
  EXPECT_TRUE(record("quiet").neverAsk);
  EXPECT_FALSE(record("quiet").loginEnabled);
  // The switch's hit box edges of the rows around it stay theirs.
  Click(kSwitchX - 4, RowTop(0) + 44);
  Click(kSwitchX + 48, RowTop(2) + 12);
  EXPECT_TRUE(record("one").loginEnabled);
  EXPECT_TRUE(record("two").loginEnabled);
  EXPECT_TRUE(record("quiet").neverAsk);

  // On the never-ask row, where a switch would be: "Ask again", for it alone.
  Click(kSwitchX + 20, RowTop(1) + 28);
  EXPECT_FALSE(record("quiet").neverAsk);
  EXPECT_FALSE(record("quiet").loginEnabled);
  EXPECT_TRUE(record("one").loginEnabled);
  EXPECT_TRUE(record("two").loginEnabled);
  Frame();
  EXPECT_EQ(ListedNicknames(), (std::vector<std::string>{"one", "two"}));

  // Its Delete arms and deletes that row only.
  AddNeverAsk("a.example:1", "Alpha", "mute");  // listed last: row 2
  Frame();
  Click(kDeleteX + 30, RowTop(2) + 28);
  EXPECT_EQ(g_settingsWindow.confirm.nickname, "mute");
  Click(kDeleteX + 30, RowTop(2) + 28);
  EXPECT_EQ(FindAccount("a.example:1", "", "mute"), nullptr);
  EXPECT_NE(FindAccount("a.example:1", "", "one"), nullptr);
  EXPECT_NE(FindAccount("a.example:1", "", "two"), nullptr);
}

TEST_F(AccountsTabTest, AvatarLetterIsTheUpperCasedFirstByte) {
  AddAccount("a.example:1", "", "bob");
  AddAccount("a.example:1", "", "");
  Frame();
  EXPECT_TRUE(Drew("B"));
  EXPECT_TRUE(Drew("?"));
  EXPECT_TRUE(Drew("a.example:1"));  // no label: the key
}

TEST_F(AccountsTabTest, TheSwitchRewritesTheVaultAndShowsSaved) {
  AddAccount("a.example:1", "Alpha", "zed");
  Frame();
  const int saves = fakes::Storage().saveCalls;
  Click(kSwitchX + 20, RowTop(0) + 28);
  EXPECT_FALSE(FindAccount("a.example:1", "", "zed")->loginEnabled);
  EXPECT_EQ(fakes::Storage().saveCalls, saves + 1);
  EXPECT_EQ(g_toast.text, "Saved");
  Click(kSwitchX - 4, RowTop(0) + 12);  // the hit box's corner
  EXPECT_TRUE(FindAccount("a.example:1", "", "zed")->loginEnabled);
}

TEST_F(AccountsTabTest, DeleteNeedsASecondClickOnTheSameRowWithin3500Ms) {
  AddAccount("a.example:1", "Alpha", "one");
  AddAccount("a.example:1", "Alpha", "two");
  Frame();
  Click(kDeleteX + 30, RowTop(0) + 28);
  EXPECT_TRUE(Drew("Confirm?"));
  EXPECT_EQ(g_settingsWindow.confirm.nickname, "one");
  // A first click on another row moves the armed state there.
  Click(kDeleteX + 30, RowTop(1) + 28);
  EXPECT_EQ(g_settingsWindow.confirm.nickname, "two");
  ASSERT_NE(FindAccount("a.example:1", "", "one"), nullptr);
  // Past 3500 ms the button is "Delete" again and a click only arms it.
  SetNow(Now() + 3500);
  Frame();
  EXPECT_FALSE(Drew("Confirm?"));
  Click(kDeleteX + 30, RowTop(1) + 28);
  ASSERT_NE(FindAccount("a.example:1", "", "two"), nullptr);
  SetNow(Now() + 3499);
  Click(kDeleteX + 30, RowTop(1) + 28);
  EXPECT_EQ(FindAccount("a.example:1", "", "two"), nullptr);
  EXPECT_EQ(g_toast.text, "Account deleted");
  EXPECT_EQ(g_settingsWindow.confirm.deadline, 0u);
  // Closing the window and switching tabs do not disarm.
  Click(kDeleteX + 30, RowTop(0) + 28);
  CloseSettingsWindow();
  Open(0);
  Frame();
  Open(1);
  Frame();
  EXPECT_TRUE(Drew("Confirm?"));
}

// The arm is measured from the first click: across the tick's wrap it lasts its
// 3500 ms, and a Delete armed weeks ago is not armed again at 2^31 ms on.
TEST_F(AccountsTabTest, TheDeleteArmLastsItsTimeAcrossTheWrapAndNeverReturns) {
  const uint32_t arms[] = {0xFFFFFFFFu - 1000, 0xFFFFF000u, 0x7FFFFF00u};
  for (const uint32_t armedAt : arms) {
    SCOPED_TRACE(armedAt);
    ResetAll();
    Open(1);
    AddAccount("a.example:1", "Alpha", "one");
    SetNow(armedAt);
    Frame();
    Click(kDeleteX + 30, RowTop(0) + 28);
    ASSERT_TRUE(Drew("Confirm?"));
    SetNow(armedAt + 3499);
    Frame();
    EXPECT_TRUE(Drew("Confirm?"));
    for (const uint32_t later : {3500u, 0x80000000u + 3500u, 0x80000000u, 0xC0000000u}) {
      SetNow(armedAt + later);
      Frame();
      EXPECT_FALSE(Drew("Confirm?")) << later << " ms on";
    }
    // A click then only arms again: the account stays.
    Click(kDeleteX + 30, RowTop(0) + 28);
    EXPECT_NE(FindAccount("a.example:1", "", "one"), nullptr);
  }
}

// A vault that was not written: the switch and Delete say so, and what the list
// shows is the store in memory for this run.
TEST_F(AccountsTabTest, TheSwitchAndDeleteShowSaveFailedWhenTheVaultIsNotWritten) {
  for (const VaultSaveStatus status : {VaultSaveStatus::Blocked, VaultSaveStatus::CreateFailed,
                                       VaultSaveStatus::WriteFailed, VaultSaveStatus::ReplaceFailed}) {
    SCOPED_TRACE(VaultSaveStatusName(status));
    ResetAll();
    Open(1);
    AddAccount("a.example:1", "Alpha", "zed");
    fakes::Storage().saveResult = status;
    Frame();
    Click(kSwitchX + 20, RowTop(0) + 28);
    EXPECT_FALSE(FindAccount("a.example:1", "", "zed")->loginEnabled);
    EXPECT_EQ(g_toast.text, "Save failed");
    EXPECT_EQ(g_toast.until, Now() + 1400);
    Click(kDeleteX + 30, RowTop(0) + 28);
    Click(kDeleteX + 30, RowTop(0) + 28);
    EXPECT_EQ(FindAccount("a.example:1", "", "zed"), nullptr);
    EXPECT_EQ(g_toast.text, "Save failed");
    EXPECT_EQ(g_toast.until, Now() + 1400);
    Frame();
    EXPECT_TRUE(Drew("No saved accounts yet."));
  }
}

TEST_F(AccountsTabTest, FortyAccountsScrollClampDrawAScrollbarAndOnlyTheirVisibleRows) {
  for (int i = 0; i < 40; ++i) AddAccount("s.example:1", "S", "player" + std::to_string(i));
  Frame();
  // The list grows the window to 94 units above the bottom: band 273..948.
  EXPECT_EQ(TextCall("Close")->rect.top, 1110 - 94);
  std::vector<std::string> listed = ListedNicknames();
  ASSERT_EQ(listed.size(), 13u);  // rows 0..12 reach into the band
  EXPECT_EQ(listed.front(), "player0");
  EXPECT_EQ(ShapesOfColour(0x66FFFFFF), 1);  // scrollbar thumb
  EXPECT_EQ(device_.renderStates[d3d::kRsScissorTestEnable], 0u);
  // The sidebar's rows and the list clipped in it: one draw; the pointer's over it.
  EXPECT_EQ(device_.Draws().size(), 2u);

  // One notch down: 42 px.
  HandleOverlayMessage(win_msg::kMouseWheel, static_cast<uintptr_t>(static_cast<uint16_t>(-120)) << 16, 0);
  Frame();
  EXPECT_FLOAT_EQ(g_settingsWindow.listScroll, 42);
  listed = ListedNicknames();
  EXPECT_EQ(listed.front(), "player0");  // 14 px of it still in the band
  EXPECT_EQ(listed.size(), 13u);
  // Far beyond the end: clamped to 40 x 56 - 675.
  for (int i = 0; i < 60; ++i) {
    HandleOverlayMessage(win_msg::kMouseWheel, static_cast<uintptr_t>(static_cast<uint16_t>(-120)) << 16, 0);
  }
  Frame();
  EXPECT_FLOAT_EQ(g_settingsWindow.listScroll, 40 * 56 - (948 - 273));
  listed = ListedNicknames();
  EXPECT_EQ(listed.back(), "player39");
  EXPECT_LE(listed.size(), 14u);

  // A row outside the band takes no click: its Delete lies below the band's end.
  g_settingsWindow.listScroll = 0;
  Frame();
  Click(kDeleteX - 12 + 30, 960);
  EXPECT_EQ(g_settingsWindow.confirm.deadline, 0u);

  // The list is clipped to the band 273..948: scrolled by a row and 42 px, the odd
  // rows' backgrounds stay within it and the first of them is cut at its top.
  g_settingsWindow.listScroll = 98;
  Frame();
  float top = 1e9f, bottom = -1e9f;
  for (const std::vector<OverlayVertex>& shape : device_.Shapes()) {
    for (const OverlayVertex& v : shape) {
      if (v.colour != 0x05FFFFFF) continue;
      top = std::min(top, v.y);
      bottom = std::max(bottom, v.y);
    }
  }
  EXPECT_EQ(top, 272.5f);
  EXPECT_LE(bottom, 947.5f);
}

TEST_F(AccountsTabTest, AFewAccountsKeepTheButtonRowAndDrawNoScrollbar) {
  for (int i = 0; i < 3; ++i) AddAccount("s.example:1", "S", "p" + std::to_string(i));
  g_settingsWindow.listScroll = 300;  // pushed by the wheel beyond the end
  Frame();
  EXPECT_EQ(TextCall("Close")->rect.top, static_cast<int32_t>(kF));
  EXPECT_EQ(ShapesOfColour(0x66FFFFFF), 0);
  EXPECT_EQ(g_settingsWindow.listScroll, 0);
  EXPECT_EQ(ListedNicknames().size(), 3u);
}

TEST_F(AccountsTabTest, TheEntryTakesFocusByClickShowsStarsAndSavesWithTheButton) {
  Frame();
  EXPECT_TRUE(Drew("Enter or update password..."));
  Click(300, 190);
  EXPECT_TRUE(g_settingsWindow.entry.focused);
  for (char c : std::string("pa55")) HandleOverlayMessage(win_msg::kChar, static_cast<uint8_t>(c), 0);
  SetNow(1000);  // caret on
  Frame();
  EXPECT_TRUE(Drew("****|"));
  SetNow(1500);  // caret off
  Frame();
  EXPECT_TRUE(Drew("****"));
  Click(600, 190);  // Show
  EXPECT_TRUE(g_settingsWindow.entry.showPlain);
  EXPECT_FALSE(g_settingsWindow.entry.focused);  // a click elsewhere takes the focus
  EXPECT_TRUE(Drew("pa55"));
  EXPECT_TRUE(Drew("Hide"));
  Click(680, 190);  // Save
  EXPECT_EQ(SavedPlain(), "pa55");
  EXPECT_EQ(g_settingsWindow.entry.length, 0u);
  EXPECT_FALSE(g_settingsWindow.entry.showPlain);
  EXPECT_EQ(g_toast.text, "Saved");
  EXPECT_EQ(ListedNicknames(), std::vector<std::string>{"Nick"});
}

TEST_F(AccountsTabTest, ALongEntryShowsItsStartWithDots) {
  g_settingsWindow.entry.focused = true;
  for (int i = 0; i < 60; ++i) HandleOverlayMessage(win_msg::kChar, 'x', 0);
  SetNow(1000);
  Frame();
  bool found = false;
  for (const std::string& t : Texts()) {
    if (t.size() > 3 && t.compare(t.size() - 3, 3, "...") == 0 && t[0] == '*') {
      found = true;
      EXPECT_LE(static_cast<float>(7 * (t.size() - 3) + 9), 267.88f);
    }
  }
  EXPECT_TRUE(found);
}

//-----------------------------------------------------------------------------
// Widget edges
//-----------------------------------------------------------------------------

class WidgetTest : public SettingsWindowFixture {
 protected:
  MouseInput At(float x, float y, bool pressed = true) { return MouseInput{x, y, pressed, pressed}; }
};

TEST_F(WidgetTest, ButtonsTakeTheirRightAndBottomEdgeTabsAndOptionRowsDoNot) {
  const struct {
    float x, y;
    bool button, row, tab;
  } rows[] = {{10, 10, true, true, true},  {110, 10, true, false, false}, {10, 50, true, false, false},
              {110.1f, 10, false, false, false}, {9.9f, 10, false, false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
    EXPECT_EQ(RowButton(CurrentDrawList(), 10, 10, 100, 40, "x", 0, At(row.x, row.y)), row.button);
    EXPECT_EQ(Button(CurrentDrawList(), 10, 10, 100, 40, 1, "x", ButtonColours{}, At(row.x, row.y)), row.button);
    ToggleRowContext c;
    c.list = &CurrentDrawList();
    c.left = 10;
    c.right = 110;
    c.mouseX = row.x;
    c.mouseY = row.y;
    c.pressed = true;
    EXPECT_EQ(ToggleRow(c, 10, "x", nullptr, true, 40), row.row);
    uint8_t tab = 1;  // a press on the left half selects 0
    TabBar(CurrentDrawList(), nullptr, 10, 10, 100, "a", "b", At(row.x, row.y == 50 ? 46 : row.y), 1, tab);
    EXPECT_EQ(tab == 0, row.tab);  // the bar ends at 10 + 36: its bottom edge is outside too
  }
  // A button that is only hovered is no click.
  EXPECT_FALSE(Button(CurrentDrawList(), 10, 10, 100, 40, 1, "x", ButtonColours{}, At(50, 20, false)));
}

TEST_F(WidgetTest, ButtonOutlineAndHoverColoursFallBackWhenZero) {
  const struct {
    ButtonColours colours;
    bool hovered;
    int strokes;
    uint32_t text;
  } rows[] = {
      {{1, 2, 0xFF000001, 0, 0, 0}, true, 0, 0xFF000001},
      {{1, 2, 0xFF000001, 0xFF0000AA, 0, 0}, true, 1, 0xFF000001},
      {{1, 2, 0xFF000001, 0xFF0000AA, 0xFF0000BB, 0xFF000002}, true, 1, 0xFF000002},
      {{1, 2, 0xFF000001, 0xFF0000AA, 0xFF0000BB, 0xFF000002}, false, 1, 0xFF000001},
  };
  Open();
  Frame();  // fonts
  for (const auto& row : rows) {
    device_.Clear();
    BeginOverlayDraw(&device_);
    Button(CurrentDrawList(), 10, 10, 100, 40, 1, "Go", row.colours, At(row.hovered ? 50 : 500, 20, false));
    EndOverlayDraw(&device_);
    const auto shapes = device_.Shapes();  // the fill, the outline if any, the label
    ASSERT_EQ(static_cast<int>(shapes.size()), 2 + row.strokes);
    EXPECT_EQ(shapes[0][0].colour, row.hovered ? 2u : 1u);
    if (row.strokes == 1) {
      const uint32_t outline = row.hovered && row.colours.hoverBorder != 0 ? row.colours.hoverBorder : row.colours.border;
      EXPECT_EQ(shapes[1][0].colour, outline);
    }
    ASSERT_NE(TextCall("Go"), nullptr);
    EXPECT_EQ(TextCall("Go")->b, row.text);
    EXPECT_EQ(shapes.back()[0].colour, row.text);
  }
}

TEST_F(WidgetTest, RowButtonShowsLightRedOnlyWhileHoveredForTheDangerKey) {
  Open();
  Frame();
  const struct {
    uint32_t key;
    bool hovered;
    uint32_t text;
  } rows[] = {{0xFFEF4444, false, 0xFFC5CBDA}, {0xFFEF4444, true, 0xFFFCA5A5}, {0xFFFF505E, true, 0xFFF9F8FA}};
  for (const auto& row : rows) {
    device_.Clear();
    BeginOverlayDraw(&device_);
    RowButton(CurrentDrawList(), 10, 10, 100, 40, "R", row.key, At(row.hovered ? 50 : 500, 20, false));
    EndOverlayDraw(&device_);
    ASSERT_NE(TextCall("R"), nullptr);
    EXPECT_EQ(TextCall("R")->b, row.text);
  }
}

TEST_F(WidgetTest, SliderAtZeroDrawsNoFillButItsKnobHalfLeftOfTheTrack) {
  g_widgetStyle.uiScale = 1;
  int32_t active = -1;
  BeginOverlayDraw(&device_);
  SliderRow(CurrentDrawList(), nullptr, nullptr, nullptr, 0, 0, 100, 40, 0, At(500, 500, false), active, 1, -1);
  EndOverlayDraw(&device_);
  const auto shapes = device_.Shapes();
  ASSERT_EQ(shapes.size(), 3u);  // separator, track, knob
  EXPECT_EQ(shapes[1][0].colour, 0x44FFFFFFu);
  EXPECT_FLOAT_EQ(shapes[2][0].x, 54 - 2);
  EXPECT_FLOAT_EQ(shapes[2][1].x, 54 + 2);
}

TEST_F(WidgetTest, ToggleRowWithoutExplanationCentresTheLabelOverTheRow) {
  Open();
  Frame();
  ToggleRowContext c;
  c.list = &CurrentDrawList();
  c.labelFont = g_fontSet.body;
  c.captionFont = g_fontSet.small;
  c.left = 100;
  c.right = 500;
  device_.Clear();
  BeginOverlayDraw(&device_);
  ToggleRow(c, 200, "Plain", nullptr, false, 48);
  ToggleRow(c, 300, "Explained", "why", true, 48);
  EndOverlayDraw(&device_);
  EXPECT_EQ(TextCall("Plain")->rect.top, 200);
  EXPECT_EQ(TextCall("Plain")->rect.bottom, 248);
  EXPECT_EQ(TextCall("Explained")->rect.top, 302);
  EXPECT_EQ(TextCall("why")->rect.top, static_cast<int32_t>(300 + 0.48f * 48));
  EXPECT_EQ(TextCall("OFF")->b, 0xFFBEC0CAu);
  EXPECT_EQ(TextCall("ON")->b, 0xFFF9F8FAu);
}

}  // namespace
}  // namespace kestrovan
