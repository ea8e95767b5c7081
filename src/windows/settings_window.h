// The settings window: its module-level state, opening and closing, and the frame
// that draws it (both tabs). The window procedure that feeds it keys lives in
// ui/input_routing.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/overlay_device.h"

namespace kestrovan {

// Longest password the entry holds; a byte more is dropped.
inline constexpr size_t kPasswordEntryCapacity = 128;

// The Accounts tab's password entry. A fixed buffer, never a growable string: the
// text is a plain password and must not leave copies behind. Wiped on every close
// and after every save attempt (ClearPasswordEntry).
struct PasswordEntry {
  char text[kPasswordEntryCapacity + 1] = {};  // always NUL-terminated
  size_t length = 0;
  bool focused = false;
  bool showPlain = false;
};

// The Accounts tab's two-step Delete: armed for one row until the deadline.
struct DeleteConfirm {
  std::string serverKey;
  std::string nickname;
  uint32_t armedAt = 0;   // tick count of the first click
  uint32_t deadline = 0;  // tick count; armed while less time has passed since armedAt
};

inline constexpr int32_t kNoActiveSlider = -1;
inline constexpr int32_t kDelaySliderId = 1;

struct SettingsWindowState {
  bool open = false;          // the window is up: input goes to the overlay, ESC is kept from the game
  uint8_t selectedTab = 0;    // 0 = Settings, 1 = Accounts; kept across closing
  bool mouseWasDown = false;  // left button on the previous frame (click edge)
  bool escWasDown = false;    // ESC on the previous frame
  bool cursorCaptured = false;
  int32_t activeSliderId = kNoActiveSlider;
  PasswordEntry entry;
  float listScroll = 0;       // Accounts list offset in pixels, >= 0
  DeleteConfirm confirm;
  // Open, but nothing of it is on screen (no fonts, no device, a lost device): every
  // message passes to the game, the cursor and the mouse are the game's, ESC still closes.
  bool hidden = false;
  bool drawnSinceOpen = false;  // a frame has drawn it since it opened
  bool deviceLost = false;      // the game's device is lost until its reset
  bool cannotDrawSaid = false;  // the chat was told the window cannot be drawn (once a run)
  // The cursor in client pixels as the game window's mouse messages give it. Asking
  // the system instead costs a round trip to the X server under Wine (some 0.4 ms a
  // frame); it is asked only when the window opens or shows again, and at a press.
  bool cursorKnown = false;
  float cursorX = 0;
  float cursorY = 0;
  // The left button and ESC, read from the keyboard's state only in a frame that may
  // find them changed: each read asks the Wine server (the two cost some 35 us of a
  // still frame). A frame reads them when a button, ESC or focus message came since
  // the last read (keysStale), when either was held at that read, and at least every
  // kKeysRecheckMs (a window procedure put in after ours may keep the messages to
  // itself). Between reads neither is held. A press whose message came counts for the
  // frame after it even when it was let go before that frame.
  bool keysStale = true;
  bool leftDownSeen = false;  // WM_LBUTTONDOWN since the last read
  bool escDownSeen = false;   // ESC's WM_KEYDOWN since the last read
  bool leftHeldAtRead = false;
  bool escHeldAtRead = false;
  uint32_t keysReadAt = 0;  // tick count of the last read
};

inline constexpr uint32_t kKeysRecheckMs = 50;

extern SettingsWindowState g_settingsWindow;

inline bool IsSettingsWindowOpen() { return g_settingsWindow.open; }
// The window takes the input: open and on screen.
inline bool IsSettingsWindowTakingInput() { return g_settingsWindow.open && !g_settingsWindow.hidden; }

// Opens the window and takes the mouse; a press still held now is not a click.
void OpenSettingsWindow();
// Selects the Accounts tab when `tab` is non-zero, else Settings, then opens.
void OpenSettingsWindowOnTab(int tab);
// Closes the window, wipes the entry and hands the input back; nothing when closed.
void CloseSettingsWindow();
// Closes when open, otherwise opens on the tab shown last.
void ToggleSettingsWindow();
// Overwrites the entry text with zeros, empties it, drops focus and Show.
void ClearPasswordEntry();

// Stores the entry text for the current session's account (Enter or "Save").
void SaveTypedPassword();

// The explanation line of an option row, or nullptr.
const char* OptionTooltip(const char* label);

// Draws the open window (with its sidebar) inside the frame's overlay bracket.
struct OverlayFrame;
void DrawSettingsWindow(OverlayFrame& frame, const OverlayViewport& viewport);

// A frame in which the open window could not be drawn (no device, a viewport too
// small, no fonts, a lost device). A window never drawn since it opened cannot be
// drawn at all: it closes and the chat is told once a run. One drawn before is
// hidden until a frame draws it again: input, cursor and chat go back to the game.
void SettingsWindowNotDrawn();
// The left button and ESC as this frame takes them: read when due (see keysStale),
// and down also when a press's message came since the last read.
struct WindowKeys {
  bool left = false;
  bool esc = false;
};
WindowKeys ReadWindowKeys();
// A window procedure message that may change what ReadWindowKeys finds.
void NoteWindowKeyMessage(uint32_t message, uintptr_t wParam);

// The window's ESC, read from the keyboard's state: a fresh press leaves the entry
// or closes the window. True when it closed. The drawn frame asks it; RunFrame asks
// it while the window is hidden, as the drawing event may not come then.
bool SettingsWindowEscStep();
// The game's device is lost (the window hides) or has been reset.
void SetOverlayDeviceLost(bool lost);

}  // namespace kestrovan
