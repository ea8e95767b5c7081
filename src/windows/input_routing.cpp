// Input routing
// - HandleOverlayMessage: what the window procedure keeps from the game.
// - Typing into the password entry: characters, Backspace, Enter, Ctrl+V, ESC.
// - Opening and closing the settings window, and the entry's wipe.
#include "windows/input_routing.h"

#include "samp/client_input.h"
#include "storage/secret_buffer.h"
#include "suite/sibling_modules.h"
#include "ui/esc_grace_gate.h"
#include "ui/input_platform.h"
#include "windows/settings_window.h"

namespace kestrovan {

namespace {

constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;

void AppendToEntry(PasswordEntry& entry, char c) {
  if (entry.length >= kPasswordEntryCapacity) return;  // full: dropped silently
  entry.text[entry.length++] = c;
  entry.text[entry.length] = '\0';
}

void PasteIntoEntry(PasswordEntry& entry) {
  ClipboardText clip;  // wiped when it goes
  ReadClipboardText(&clip);
  for (size_t i = 0; i < clip.length; ++i) AppendToEntry(entry, clip.bytes[i]);
}

// A key-down while the entry has focus; every such key is kept from the game.
void EntryKeyDown(PasswordEntry& entry, int key) {
  switch (key) {
    case vk::kBack:
      if (entry.length > 0) entry.text[--entry.length] = '\0';
      break;
    case vk::kReturn:
      SaveTypedPassword();
      break;
    case vk::kV:
      if (IsKeyHeld(vk::kControl)) PasteIntoEntry(entry);
      break;
    case vk::kEscape:
      // This press only leaves the entry: the window's own ESC check, which runs
      // at the next frame, must not take it as a fresh press and close as well.
      entry.focused = false;
      g_settingsWindow.escWasDown = true;
      break;
    default:
      break;
  }
}

}  // namespace

//-----------------------------------------------------------------------------
// Messages
//-----------------------------------------------------------------------------

bool HandleOverlayMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  SettingsWindowState& w = g_settingsWindow;
  // The mouse messages carry the cursor in client pixels (signed words); the wheel's
  // are screen pixels and are not taken.
  if (message >= win_msg::kMouseMove && message <= win_msg::kMButtonDown) {
    w.cursorX = static_cast<float>(static_cast<int16_t>(static_cast<uintptr_t>(lParam) & 0xFFFF));
    w.cursorY = static_cast<float>(static_cast<int16_t>((static_cast<uintptr_t>(lParam) >> 16) & 0xFFFF));
    w.cursorKnown = true;
  }
  NoteWindowKeyMessage(message, wParam);
  // Nothing of the window on screen: nothing is kept from the game.
  if (!w.open || w.hidden) return false;
  PasswordEntry& entry = w.entry;
  switch (message) {
    case win_msg::kMouseWheel: {
      const auto delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
      w.listScroll -= static_cast<float>(delta) * kWheelScrollPerUnit;
      if (w.listScroll < 0) w.listScroll = 0;  // the far end is clamped when the list is drawn
      return true;
    }
    case win_msg::kKeyDown:
    case win_msg::kSysKeyDown: {
      const int key = static_cast<int>(wParam);
      // Keys the game keeps even over the window: its screenshot, the SA-MP
      // screenshot and Alt+Enter.
      if (key == vk::kF8 || key == vk::kSnapshot) return false;
      if (key == vk::kReturn && message == win_msg::kSysKeyDown) return false;
      if (entry.focused) EntryKeyDown(entry, key);
      return true;
    }
    case win_msg::kKeyUp:
    case win_msg::kSysKeyUp:
      return static_cast<int>(wParam) == vk::kEscape;
    case win_msg::kChar: {
      const auto c = static_cast<uint8_t>(wParam & 0xFF);
      if (entry.focused && c >= kFirstPrintable && c <= kLastPrintable) {
        AppendToEntry(entry, static_cast<char>(c));
      }
      return true;
    }
    case win_msg::kMouseMove:
    case win_msg::kLButtonDown:
    case win_msg::kLButtonDblClk:
    case win_msg::kRButtonDown:
      return true;
    default:
      // Button releases, the middle button and every non-input message.
      return false;
  }
}

//-----------------------------------------------------------------------------
// Opening and closing
//-----------------------------------------------------------------------------

void ClearPasswordEntry() {
  PasswordEntry& entry = g_settingsWindow.entry;
  SecureZero(entry.text, sizeof entry.text);
  entry.length = 0;
  entry.focused = false;
  entry.showPlain = false;
}

void OpenSettingsWindow() {
  SettingsWindowState& w = g_settingsWindow;
  // One suite settings window at a time: every other member closes its own.
  CloseSiblingSettings(kModInfoPage);
  w.open = true;
  w.hidden = false;
  w.drawnSinceOpen = false;
  w.cursorKnown = false;
  w.entry.focused = false;
  // A press still held now is not a click or an ESC of the window.
  w.mouseWasDown = IsKeyHeld(vk::kLButton);
  w.escWasDown = IsKeyHeld(vk::kEscape);
  // Presses from before the window opened are not its own; the first frame reads anew.
  w.leftDownSeen = w.escDownSeen = false;
  w.keysStale = true;
  SetClientCursor(true);
  ResetGameMouse(true);
  w.cursorCaptured = true;
}

void OpenSettingsWindowOnTab(int tab) {
  g_settingsWindow.selectedTab = tab != 0 ? 1 : 0;
  OpenSettingsWindow();
}

void CloseSettingsWindow() {
  SettingsWindowState& w = g_settingsWindow;
  if (!w.open) return;
  w.open = false;
  w.hidden = false;
  w.activeSliderId = kNoActiveSlider;
  ClearPasswordEntry();
  if (w.cursorCaptured) {
    ResetGameMouse(false);
    w.cursorCaptured = false;
  }
  HandBackEscAndChat();
  SetClientCursor(false);
}

void ToggleSettingsWindow() {
  if (g_settingsWindow.open) {
    CloseSettingsWindow();
  } else {
    OpenSettingsWindow();
  }
}

}  // namespace kestrovan
