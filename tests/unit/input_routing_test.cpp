// The window procedure's routing while the settings window is open or closed,
// typing into the password entry, opening and closing, and the ESC grace gate.
#include "windows/input_routing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fakes/login_fixture.h"
#include "samp/client_input.h"
#include "ui/esc_grace_gate.h"
#include "ui/input_platform.h"
#include "windows/settings_window.h"

namespace kestrovan {
namespace {

using fake::g_input;

// The wheel delta travels in the high word of wParam. The step through uint16_t stops a negative
// delta from spreading its sign upwards: -120 becomes 0xFF88 and then 0xFF880000.
constexpr uintptr_t WheelParam(int16_t delta) {
  return static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16;
}

class InputRoutingTest : public LoginFixture {
 protected:
  static PasswordEntry& Entry() { return g_settingsWindow.entry; }
  static std::string EntryText() { return std::string(Entry().text, Entry().length); }
  // Opening the window clears the focus, so it has to be set afterwards.
  static void OpenFocused() {
    OpenSettingsWindow();
    Entry().focused = true;
  }
  // The cast keeps bytes above 0x7F positive: 0xE9 arrives as 0xE9 and not sign-extended to the
  // width of wParam.
  static void Type(const std::string& text) {
    for (char c : text) HandleOverlayMessage(win_msg::kChar, static_cast<uint8_t>(c), 0);
  }
  static void KeyDown(int key) { HandleOverlayMessage(win_msg::kKeyDown, static_cast<uintptr_t>(key), 0); }
  // Looks at the full buffer rather than the first `length` bytes, so remains of a wiped password
  // are found.
  static bool EntryBufferIsZero() {
    for (char c : Entry().text) {
      if (c != 0) return false;
    }
    return true;
  }
};

// The scroll offset starts at 5 so that a wheel message handled by mistake would show: one notch
// up would bring it to 0.
TEST_F(InputRoutingTest, WhileClosedEveryMessagePassesAndNothingChanges) {
  g_settingsWindow.listScroll = 5;
  Entry().focused = true;  // left over: still nothing is typed while closed
  const uint32_t messages[] = {win_msg::kKeyDown, win_msg::kSysKeyDown, win_msg::kKeyUp, win_msg::kChar,
                               win_msg::kMouseMove, win_msg::kLButtonDown, win_msg::kRButtonDown,
                               win_msg::kMouseWheel, win_msg::kLButtonDblClk};
  for (uint32_t message : messages) {
    for (uintptr_t w : {uintptr_t{'a'}, uintptr_t{vk::kEscape}, uintptr_t{vk::kReturn}, WheelParam(120)}) {
      EXPECT_FALSE(HandleOverlayMessage(message, w, 0)) << std::hex << message << " " << w;
    }
  }
  EXPECT_EQ(Entry().length, 0u);
  EXPECT_EQ(g_settingsWindow.listScroll, 5);
}

// A true result means the message is kept from the game. Key and button releases pass, so a key
// that went down before the window opened does not stay pressed for the game; the release of ESC
// is the exception and is swallowed. The table runs with and without focus in the entry, and the
// routing must be the same for both.
TEST_F(InputRoutingTest, WhileOpenTheGameKeepsOnlyItsOwnKeysReleasesAndButtonUps) {
  const struct {
    uint32_t message;
    uintptr_t wParam;
    bool consumed;
  } rows[] = {
      {win_msg::kKeyDown, 'A', true},
      {win_msg::kKeyDown, vk::kEscape, true},
      {win_msg::kKeyDown, vk::kReturn, true},
      {win_msg::kKeyDown, vk::kF8, false},
      {win_msg::kKeyDown, vk::kSnapshot, false},
      {win_msg::kSysKeyDown, vk::kSnapshot, false},
      {win_msg::kSysKeyDown, vk::kReturn, false},  // Alt+Enter
      {win_msg::kSysKeyDown, 'A', true},
      {win_msg::kKeyUp, 'A', false},
      {win_msg::kKeyUp, vk::kReturn, false},
      {win_msg::kSysKeyUp, vk::kReturn, false},
      {win_msg::kKeyUp, vk::kEscape, true},
      {win_msg::kSysKeyUp, vk::kEscape, true},
      {win_msg::kChar, 'a', true},
      {win_msg::kChar, '\t', true},
      {win_msg::kMouseMove, 0, true},
      {win_msg::kLButtonDown, 0, true},
      {win_msg::kLButtonDblClk, 0, true},
      {win_msg::kRButtonDown, 0, true},
      {win_msg::kLButtonUp, 0, false},
      {win_msg::kRButtonUp, 0, false},
      {win_msg::kMButtonDown, 0, false},
      {win_msg::kMouseWheel, WheelParam(-120), true},
      {0x0006 /* WM_ACTIVATE */, 1, false},
      {0x0010 /* WM_CLOSE */, 0, false},
  };
  for (const bool focused : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << (focused ? "focused " : "") << std::hex << row.message << " "
                                      << row.wParam);
      // Rows such as Enter and ESC change the entry, the focus or the toast, so each row starts
      // from a clean state.
      ResetAll();
      OpenSettingsWindow();
      Entry().focused = focused;
      EXPECT_EQ(HandleOverlayMessage(row.message, row.wParam, 0), row.consumed);
    }
  }
}

// The new offset is the old one minus delta * 42 / 120, held at 0 or above. From 42 a delta of
// -240 gives 42 + 84 = 126, and a delta of -1 moves the list by 0.35, so fractions of a notch are
// not lost.
TEST_F(InputRoutingTest, WheelScrollsFortyTwoPixelsPerNotchNeverBelowZero) {
  OpenSettingsWindow();
  const struct {
    float before;
    int16_t delta;
    float after;
  } rows[] = {{10, 120, 0}, {0, -120, 42}, {42, -240, 126}, {100, 120, 58}, {0, 120, 0}, {0, -1, 0.35f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.before << " " << row.delta);
    g_settingsWindow.listScroll = row.before;
    EXPECT_TRUE(HandleOverlayMessage(win_msg::kMouseWheel, WheelParam(row.delta), 0));
    EXPECT_FLOAT_EQ(g_settingsWindow.listScroll, row.after);
  }
}

// Bytes from 0x20 to 0x7E are accepted. Of the mixed string below, the control bytes, 0x7F and
// 0xE9 are dropped while the characters around them stay in order.
TEST_F(InputRoutingTest, TypingNeedsFocusTakesPrintableAsciiAndStopsAt128) {
  OpenSettingsWindow();
  Type("lost");
  EXPECT_EQ(Entry().length, 0u);  // no focus: swallowed, nothing typed
  Entry().focused = true;
  Type(std::string("a b~\x7F\x1F\t\n\xE9Z"));
  EXPECT_EQ(EntryText(), "a b~Z");
  KeyDown(vk::kBack);
  EXPECT_EQ(EntryText(), "a b~");
  // Four characters are left, so the fifth Backspace meets an empty entry; the length must not run
  // below zero.
  for (int i = 0; i < 5; ++i) KeyDown(vk::kBack);
  EXPECT_EQ(EntryText(), "");  // Backspace on an empty entry does nothing
  // With 127 characters held, 'y' takes the last place and 'z' is dropped. The byte at index 128
  // stays zero, so the full entry is still terminated.
  Type(std::string(127, 'x'));
  Type("yz");
  EXPECT_EQ(Entry().length, 128u);
  EXPECT_EQ(Entry().text[127], 'y');
  EXPECT_EQ(Entry().text[128], '\0');
}

// The clipboard is read only when Ctrl is held. A busy clipboard counts as one read and leaves the
// text alone. With 127 characters held, a paste of 20 is cut to its first character instead of
// being refused.
TEST_F(InputRoutingTest, CtrlVPastesPrintableBytesUpToTheLimit) {
  const struct {
    const char* name;
    std::string before;
    std::string clipboard;
    bool ctrl;
    bool clipboardOpen;
    std::string after;
  } rows[] = {
      {"tabs and line breaks", "pw", "a\tb\r\nc d", true, true, "pwabc d"},
      {"without Ctrl", "pw", "abc", false, true, "pw"},
      {"clipboard busy", "pw", "abc", true, false, "pw"},
      {"127 held, 20 pasted", std::string(127, 'x'), "01234567890123456789", true, true,
       std::string(127, 'x') + "0"},
      {"300 printable", "", std::string(300, 'q'), true, true, std::string(128, 'q')},
      {"only controls", "", "\t\r\n", true, true, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    OpenFocused();
    // Typed before Ctrl goes down, so the starting text does not depend on the state of the key.
    Type(row.before);
    g_input.clipboard = row.clipboard;
    g_input.clipboardOpen = row.clipboardOpen;
    if (row.ctrl) g_input.held.insert(vk::kControl);
    KeyDown(vk::kV);
    EXPECT_EQ(EntryText(), row.after);
    EXPECT_EQ(g_input.clipboardReads, row.ctrl ? 1 : 0);
  }
}

// The size passed in counts the terminating NUL, which ends the scan and is not copied. The second
// block goes into the same object, which already holds 5 bytes, and the length must stop at 128.
TEST_F(InputRoutingTest, ClipboardBytesAreFilteredAndCapped) {
  ClipboardText text;
  const char mixed[] = "ab\tc\x7F\x80 ~";
  AppendClipboardBytes(mixed, sizeof mixed, &text);
  EXPECT_EQ(std::string(text.bytes, text.length), "abc ~");
  const std::string many(200, 'k');
  AppendClipboardBytes(many.c_str(), many.size() + 1, &text);
  EXPECT_EQ(text.length, 128u);
}

// Another program's block need not end in a NUL: the scan stops at the block's
// size. Each block is allocated at exactly its size, so a read past it is a heap
// overflow the address sanitizer reports.
TEST_F(InputRoutingTest, ClipboardBlockWithoutTerminatorIsReadOnlyToItsSize) {
  // A NUL inside the block still ends the text before its size is reached: of the seven bytes in
  // the last row only "in" is kept.
  const struct {
    std::string bytes;  // the block, no terminator
    std::string kept;
  } rows[] = {
      {"", ""},
      {"x", "x"},
      {"pass word", "pass word"},
      {"ab\r\ncd\x7F", "abcd"},
      {std::string(128, 'q'), std::string(128, 'q')},
      {std::string(300, 'z'), std::string(128, 'z')},
      {std::string("in\0side", 7), "in"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes);
    auto block = std::make_unique<char[]>(row.bytes.size());
    std::memcpy(block.get(), row.bytes.data(), row.bytes.size());
    ClipboardText text;
    AppendClipboardBytes(block.get(), row.bytes.size(), &text);
    EXPECT_EQ(std::string(text.bytes, text.length), row.kept);
  }
}

// The store starts empty, so Enter has to create the account for the connected nickname as well as
// seal the password. Saving ends the typing but leaves the window open.
TEST_F(InputRoutingTest, EnterStoresTheTypedPasswordSealedAndWipesTheEntry) {
  OpenFocused();
  Type("hunter2!");
  KeyDown(vk::kReturn);
  EXPECT_EQ(SavedPlain(), "hunter2!");
  ASSERT_NE(Account(), nullptr);
  EXPECT_TRUE(Account()->loginEnabled);
  EXPECT_EQ(g_toast.text, "Saved");
  EXPECT_EQ(g_toast.until, Now() + 1200);
  EXPECT_EQ(Entry().length, 0u);
  EXPECT_TRUE(EntryBufferIsZero());
  EXPECT_FALSE(Entry().focused);
  EXPECT_TRUE(g_settingsWindow.open);
}

// The session is checked before the entry, so an empty entry without a session reports the missing
// connection. In that case typed text is kept, and the player can connect and press Enter again.
// Once the store has been tried the entry is wiped even if sealing failed, so the password does
// not linger.
TEST_F(InputRoutingTest, SaveAttemptsThatStoreNothing) {
  const struct {
    const char* name;
    bool session;
    std::string typed;
    bool sealFails;
    const char* toast;
    uint32_t duration;
    std::string entryAfter;
  } rows[] = {
      {"empty entry", true, "", false, "Enter a password first", 1400, ""},
      {"no session keeps the text", false, "abc", false, "Connect to a server first", 1400, "abc"},
      {"no session is checked first", false, "", false, "Connect to a server first", 1400, ""},
      {"store fails: wiped anyway", true, "abc", true, "Save failed", 1400, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    // ResetAll has just connected a player; an empty identity stands for no session.
    if (!row.session) fake::g_login.identity = SessionIdentity{};
    fakes::Storage().sealFails = row.sealFails;
    // Set beforehand so that the check at the end can tell whether the attempt cleared it.
    g_loginEngine.paused = true;
    OpenFocused();
    Type(row.typed);
    KeyDown(vk::kReturn);
    EXPECT_EQ(Account(), nullptr);
    EXPECT_EQ(g_toast.text, row.toast);
    EXPECT_EQ(g_toast.until, Now() + row.duration);
    EXPECT_EQ(EntryText(), row.entryAfter);
    // Only an attempt that reached the store clears the pause.
    EXPECT_EQ(g_loginEngine.paused, !row.sealFails);
  }
}

// The first ESC is consumed and only ends the typing: the window and the typed text stay. The
// character sent afterwards shows that the entry really stopped accepting input.
TEST_F(InputRoutingTest, EscWithFocusOnlyRemovesTheFocus) {
  OpenFocused();
  Type("abc");
  EXPECT_TRUE(HandleOverlayMessage(win_msg::kKeyDown, vk::kEscape, 0));
  EXPECT_FALSE(Entry().focused);
  EXPECT_TRUE(g_settingsWindow.open);
  EXPECT_EQ(EntryText(), "abc");
  Type("d");  // no focus now
  EXPECT_EQ(EntryText(), "abc");
}

//-----------------------------------------------------------------------------
// Opening and closing
//-----------------------------------------------------------------------------

TEST_F(InputRoutingTest, OpeningRemembersHeldButtonsAndTakesTheMouse) {
  // A mouse button or ESC that is down at the moment of opening is recorded as already down, so it
  // does not count as a fresh press in the new window.
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "not held");
    ResetAll();
    // Emptied after the reset, so the list compared below holds only the call made by opening.
    fake::g_world.plainCalls.clear();
    if (held) g_input.held = {vk::kLButton, vk::kEscape};
    Entry().focused = true;
    OpenSettingsWindow();
    EXPECT_TRUE(g_settingsWindow.open);
    EXPECT_FALSE(Entry().focused);
    EXPECT_EQ(g_settingsWindow.mouseWasDown, held);
    EXPECT_EQ(g_settingsWindow.escWasDown, held);
    EXPECT_TRUE(g_settingsWindow.cursorCaptured);
    EXPECT_EQ(fake::g_world.plainCalls, std::vector<uint32_t>{kGameResetMouse});
  }
}

// An index beyond the last tab is limited, here 7 to 1. Closing does not touch the selection, so
// the toggle reopens the window on the same tab.
TEST_F(InputRoutingTest, OpeningOnATabSelectsItAndKeepsItAcrossClosing) {
  OpenSettingsWindowOnTab(7);
  EXPECT_EQ(g_settingsWindow.selectedTab, 1);
  CloseSettingsWindow();
  ToggleSettingsWindow();
  EXPECT_TRUE(g_settingsWindow.open);
  EXPECT_EQ(g_settingsWindow.selectedTab, 1);
  ToggleSettingsWindow();
  EXPECT_FALSE(g_settingsWindow.open);
  OpenSettingsWindowOnTab(0);
  EXPECT_EQ(g_settingsWindow.selectedTab, 0);
}

// Everything tied to the password or to a drag in progress is dropped, while the scroll offset is
// kept. The mouse is reset once more, as on opening, because the game takes it back here.
TEST_F(InputRoutingTest, ClosingWipesTheEntryAndHandsTheMouseBack) {
  OpenFocused();
  Type("secret-pw");
  Entry().showPlain = true;
  g_settingsWindow.activeSliderId = kDelaySliderId;
  g_settingsWindow.listScroll = 30;
  fake::g_world.plainCalls.clear();
  CloseSettingsWindow();
  EXPECT_FALSE(g_settingsWindow.open);
  EXPECT_EQ(Entry().length, 0u);
  EXPECT_TRUE(EntryBufferIsZero());
  EXPECT_FALSE(Entry().focused);
  EXPECT_FALSE(Entry().showPlain);
  EXPECT_EQ(g_settingsWindow.activeSliderId, kNoActiveSlider);
  EXPECT_FALSE(g_settingsWindow.cursorCaptured);
  EXPECT_EQ(fake::g_world.plainCalls, std::vector<uint32_t>{kGameResetMouse});
  EXPECT_EQ(g_settingsWindow.listScroll, 30);  // kept for the next opening
  // Closing a closed window does nothing.
  CloseSettingsWindow();
  EXPECT_EQ(fake::g_world.plainCalls.size(), 1u);
}

// Closing with ESC still held gives a grace of 280 ms from now, but never shortens one that ends
// later: kStart + 900 stays, kStart + 100 becomes kStart + 280. When one of the three suite
// modules is loaded the deadline stays at 0.
TEST_F(InputRoutingTest, ClosingWithEscHeldArmsTheGraceUnlessASuiteEscModuleIsLoaded) {
  const struct {
    const char* name;
    const char* module;  // loaded beside us
    bool escHeld;
    uint32_t graceBefore;
    uint32_t graceAfter;  // relative to kStart when not 0
  } rows[] = {
      {"ESC held", nullptr, true, 0, kStart + 280},
      {"ESC up", nullptr, false, 0, 0},
      {"a later deadline stays", nullptr, true, kStart + 900, kStart + 900},
      {"an earlier one is raised", nullptr, true, kStart + 100, kStart + 280},
      {"Remendo.asi", "Remendo.asi", true, 0, 0},
      {"Pauvrel.asi", "Pauvrel.asi", true, 0, 0},
      {"Centrivo.asi", "Centrivo.asi", true, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ResetAll();
    fake::g_world.modules.clear();
    if (row.module != nullptr) fake::g_world.modules[row.module] = 0x60000000;
    OpenSettingsWindow();
    // Set after opening and before closing, so the result below comes from the close alone.
    g_escGrace.until = row.graceBefore;
    if (row.escHeld) g_input.held.insert(vk::kEscape);
    CloseSettingsWindow();
    EXPECT_EQ(g_escGrace.until, row.graceAfter);
  }
  fake::g_world.modules.clear();
}

//-----------------------------------------------------------------------------
// ESC grace gate
//-----------------------------------------------------------------------------

struct GameMenu {
  // The key cells start at 1, so a test can see whether the gate cleared them.
  uint8_t menuActive = 0, paused = 0, keyByte = 1;
  uint16_t keyWord = 1;
  // The cells point into this object, so it has to outlive the call they are passed to.
  PauseMenuCells Cells() { return {&menuActive, &paused, &keyWord, &keyByte}; }
};

// The gate runs the game's routine in any case and returns its result unchanged. Inside the grace
// it clears the key cells before the call and shuts a menu that was opened during it. A menu that
// was open beforehand is left alone, keys included, or the player could be thrown out of it. The
// deadline itself is already outside the grace.
TEST(EscGraceGate, InsideTheGraceAMenuTheCallOpensIsShutAgain) {
  const struct {
    const char* name;
    uint32_t now, until;
    bool menuBefore;  // already open when the call comes
    bool opens;       // the game's routine opens the menu
    bool keysCleared, menuAfter, pausedAfter;
  } rows[] = {
      {"in grace, routine opens the menu", 1000, 1280, false, true, true, false, false},
      {"in grace, routine does nothing", 1000, 1280, false, false, true, false, false},
      {"grace over (equal)", 1280, 1280, false, true, false, true, true},
      {"grace over", 1500, 1280, false, true, false, true, true},
      {"never armed", 5, 0, false, true, false, true, true},
      {"menu already open stays", 1000, 1280, true, true, false, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GameMenu game;
    game.menuActive = row.menuBefore;
    game.paused = row.menuBefore;
    int calls = 0;
    const uint32_t result = PassPauseMenuCall(row.now, EscGraceState{row.until}, game.Cells(), [&]() -> uint32_t {
      ++calls;
      // The routine sees the key cells as the gate left them.
      EXPECT_EQ(game.keyWord == 0 && game.keyByte == 0, row.keysCleared);
      if (row.opens) game.menuActive = game.paused = 1;
      return 0x5A;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, 0x5Au);
    EXPECT_EQ(game.menuActive != 0, row.menuAfter);
    EXPECT_EQ(game.paused != 0, row.pausedAfter);
  }
}

// The displacement counts from the end of the five-byte instruction, so for a call at 0x53BF44 the
// base is 0x53BF49. Adding 0x100 gives 0x53C049, and the little-endian F7 FF FF FF is -9, which
// gives 0x53BF40.
TEST(EscGraceGate, PlansTheRedirectOnlyOverARelativeCall) {
  // E8 with displacement 0x100 at 0x53BF44: calls 0x53C049.
  const uint8_t call[5] = {0xE8, 0x00, 0x01, 0x00, 0x00};
  uint32_t previous = 0;
  int32_t displacement = 0;
  ASSERT_TRUE(PlanCallRedirect(call, 0x53BF44, 0x10001000, &previous, &displacement));
  EXPECT_EQ(previous, 0x53C049u);
  EXPECT_EQ(static_cast<uint32_t>(displacement), 0x10001000u - 0x53BF49u);
  // Backwards.
  const uint8_t back[5] = {0xE8, 0xF7, 0xFF, 0xFF, 0xFF};  // -9
  ASSERT_TRUE(PlanCallRedirect(back, 0x53BF44, 0x400000, &previous, &displacement));
  EXPECT_EQ(previous, 0x53BF40u);
  EXPECT_EQ(displacement, 0x400000 - 0x53BF49);
  // A jump, a far call or code some module wrote: left alone.
  for (const uint8_t first : {uint8_t{0xE9}, uint8_t{0xFF}, uint8_t{0x90}, uint8_t{0xCC}}) {
    const uint8_t other[5] = {first, 0x00, 0x01, 0x00, 0x00};
    // Marker values: a refused plan must leave both outputs untouched.
    previous = 7;
    displacement = 9;
    EXPECT_FALSE(PlanCallRedirect(other, 0x53BF44, 0x10001000, &previous, &displacement));
    EXPECT_EQ(previous, 7u);
    EXPECT_EQ(displacement, 9);
  }
}

// The grace holds from its start for its length, across the tick's wrap, and never
// again later: not at 2^31 ms past the deadline, not in the weeks after.
TEST(EscGraceGate, TheGraceHoldsForItsLengthAcrossTheWrapAndNeverAfter) {
  // Two of these have deadlines that are numerically smaller than their start. 0xFFFFFFFF - 279
  // plus 280 is exactly 0, so a deadline of 0 can belong to a running grace, and 0xFFFFFF00 plus
  // 280 wraps to 24.
  const struct {
    const char* name;
    uint32_t raisedAt, length;
  } graces[] = {
      {"plain", 1000, 280},
      {"ends at the wrap", 0xFFFFFFFFu - 279, 280},
      {"wraps inside", 0xFFFFFF00u, 280},
      {"starts at 0", 0, 80},
      {"just before 2^31", 0x7FFFFFF0u, 280},
  };
  // The offsets need 64 bits, as 40 days are 3,456,000,000 ms. That is more than 2^31, so a signed
  // difference to the deadline would turn negative and take the long-finished grace for a running
  // one. It is still less than the full 2^32 turn of the tick.
  const struct {
    const char* when;
    int64_t offset;  // from the deadline
    bool inGrace;
  } times[] = {
      {"1 ms before the deadline", -1, true},
      {"the deadline", 0, false},
      {"1 ms after", 1, false},
      {"2^31 - 1 ms after", 0x7FFFFFFF, false},
      {"2^31 ms after", 0x80000000LL, false},
      {"2^31 + 1 ms after", 0x80000001LL, false},
      {"three weeks after", 21LL * 24 * 3600 * 1000, false},
      {"40 days after", 40LL * 24 * 3600 * 1000, false},
  };
  for (const auto& g : graces) {
    EscGraceState grace;
    grace.raisedAt = g.raisedAt;
    grace.until = g.raisedAt + g.length;
    EXPECT_TRUE(IsInEscGrace(grace, g.raisedAt)) << g.name << " at its start";
    for (const auto& t : times) {
      SCOPED_TRACE(testing::Message() << g.name << ", " << t.when);
      // Unsigned arithmetic carries the offset across the wrap; -1 becomes 0xFFFFFFFF and gives
      // the tick just before the deadline.
      const uint32_t now = grace.until + static_cast<uint32_t>(t.offset);
      EXPECT_EQ(IsInEscGrace(grace, now), t.inGrace);
      // The gate shuts the menu exactly then.
      GameMenu game;
      PassPauseMenuCall(now, grace, game.Cells(), [&]() -> uint32_t {
        game.menuActive = game.paused = 1;
        return 0;
      });
      EXPECT_EQ(game.menuActive == 0, t.inGrace);
    }
  }
}

// A grace long over is replaced by the next one, wherever the clock stands: one
// raised in the last moments before the wrap does not keep later graces out.
TEST_F(InputRoutingTest, AGraceLongOverIsReplacedByTheNext) {
  // Comparing deadlines by size alone would fail here. A grace raised at 0x7FFFFF00 ends at
  // 0x80000018; 0x90000000 ms later the tick is 0x0FFFFF00 and the new deadline 0x0FFFFF50, which
  // is smaller but must still replace the old one. Only a grace that is still running may hold
  // back an earlier deadline.
  const uint32_t starts[] = {0xFFFFFFFFu - 100, 0xFFFFFF00u, 0x7FFFFF00u, 5000};
  const uint32_t later[] = {1000, 0x7FFFFFFFu, 0x80000000u, 0x90000000u, 0xF0000000u};
  for (const uint32_t start : starts) {
    for (const uint32_t after : later) {
      SCOPED_TRACE(testing::Message() << start << " then " << after << " ms on");
      g_escGrace = EscGraceState{};
      RaiseEscGrace(start, 280);
      ASSERT_TRUE(IsInEscGrace(g_escGrace, start + 279));
      const uint32_t now = start + after;
      EXPECT_FALSE(IsInEscGrace(g_escGrace, now));
      RaiseEscGrace(now, 80);
      EXPECT_EQ(g_escGrace.until, now + 80);
      EXPECT_TRUE(IsInEscGrace(g_escGrace, now + 79));
      EXPECT_FALSE(IsInEscGrace(g_escGrace, now + 80));
    }
  }
}

// While a grace runs, only a later deadline replaces it. 900 + 280 and 1100 + 80 both end at 1180
// and leave 1280 in place; 1100 + 280 moves it to 1380.
TEST_F(InputRoutingTest, GraceIsOnlyEverRaised) {
  RaiseEscGrace(1000, 280);
  EXPECT_EQ(g_escGrace.until, 1280u);
  RaiseEscGrace(900, 280);
  EXPECT_EQ(g_escGrace.until, 1280u);
  RaiseEscGrace(1100, 80);
  EXPECT_EQ(g_escGrace.until, 1280u);
  RaiseEscGrace(1100, 280);
  EXPECT_EQ(g_escGrace.until, 1380u);
}

}  // namespace
}  // namespace kestrovan
