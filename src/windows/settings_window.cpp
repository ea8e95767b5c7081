// Settings window
// - Module-level state
// - Option explanations (OptionTooltip)
// - The frame: scale, input, frame and title, tabs, the Settings tab, the bottom
//   elements both tabs share, the pointer
#include "windows/settings_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "login/login_engine.h"
#include "login/login_services.h"
#include "samp/client_input.h"
#include "samp/client_platform.h"
#include "storage/account_store.h"
#include "storage/settings.h"
#include "suite/sibling_modules.h"
#include "windows/suite_hub.h"
#include "ui/esc_grace_gate.h"
#include "ui/input_platform.h"
#include "windows/input_routing.h"
#include "ui/localization.h"
#include "ui/renderer.h"
#include "ui/text.h"
#include "ui/toast.h"
#include "ui/widgets.h"
#include "windows/settings_layout.h"

namespace kestrovan {

// Draws the settings window anew each frame and acts on the mouse as it draws: a button's click is
// handled at the spot where the button is painted. DrawSettingsWindow takes ESC first, then makes
// sure there is something to draw with, reads the mouse into a WindowFrame, paints the frame and
// the selected tab, and puts the note and buttons at the row F which that tab leaves. What must
// last between frames sits in g_settingsWindow. A frame that cannot draw goes to
// SettingsWindowNotDrawn, which closes or hides the window.
SettingsWindowState g_settingsWindow;

//-----------------------------------------------------------------------------
// Option explanations
//-----------------------------------------------------------------------------

namespace {

// 32-bit FNV-1a: XOR the byte in, then multiply, with the product wrapping at 32 bits. Going
// through unsigned char keeps bytes above 0x7F from being sign-extended and changing the high
// bits.
struct Fnv1a {
  size_t operator()(std::string_view text) const {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
  }
};

// The explanation under each option's label (English; drawn translated).
constexpr struct {
  const char* label;
  const char* explanation;
} kTooltipRows[] = {
    {UiText("Kestrovan"), UiText("Fill or submit your saved password on login dialogs.")},
    {UiText("Auto-Submit Login"), UiText("Automatically press Login (OFF = Auto-Fill only).")},
    {UiText("Capture Password on Login"), UiText("Offer to save newly typed passwords after login.")},
    {UiText("Chat Notifications"), UiText("Show subtle chat notices when auto-login triggers.")},
};

// Built on the first call and kept for the life of the process, so no destructor runs at exit. The
// keys are views into the string literals of kTooltipRows, which outlive the map. Were a label
// listed twice, emplace would keep the first row.
const std::unordered_map<std::string_view, const char*, Fnv1a>& TooltipTable() {
  static const auto* table = [] {
    auto* map = new std::unordered_map<std::string_view, const char*, Fnv1a>();
    for (const auto& row : kTooltipRows) map->emplace(row.label, row.explanation);
    return map;
  }();
  return *table;
}

}  // namespace

// The match is exact, case included. A label without a row, such as "Submit Delay", gives nullptr;
// a found text is a literal the caller may keep but must not free.
const char* OptionTooltip(const char* label) {
  if (label == nullptr) return nullptr;
  const auto& table = TooltipTable();
  const auto it = table.find(std::string_view(label));
  return it != table.end() ? it->second : nullptr;
}

//-----------------------------------------------------------------------------
// The frame
//-----------------------------------------------------------------------------

namespace {

using namespace settings_layout;

// The top byte is alpha: hovering raises the card's fill from 0xD8 to 0xE6 (216 to 230 of 255) as
// well as lightening it.
constexpr uint32_t kCardFill = 0xD8131520;
constexpr uint32_t kCardHoverFill = 0xE6181B29;
constexpr uint32_t kCardOutline = 0x24FFFFFF;
constexpr uint32_t kCardHoverOutline = 0x44FF505E;

struct StatusPill {
  const char* label;
  uint32_t fill;
  uint32_t colour;
};

StatusPill PillFor(const AccountRecord* account) {
  if (LoginEngine::IsPaused()) return {UiText("Paused"), 0x33F59E0B, palette::kAmber};
  if (account != nullptr && !account->sealedPassword.empty()) {
    return account->loginEnabled ? StatusPill{UiText("Saved (ON)"), 0x2A22C55E, palette::kGreen}
                                 : StatusPill{UiText("Saved (OFF)"), 0x33F59E0B, palette::kAmber};
  }
  return {UiText("Not saved"), 0xFF252836, palette::kMuted};
}

void DrawFitted(const GlyphFont* font, const char* text, float x, float y, float w, float h, uint32_t colour) {
  DrawTextFitted(font, text, x, y, w, h, text_format::kLeftNoClip, colour);
}

// The lines a text takes in a width: each a run of the text itself (the text must
// outlive them: the window's own texts are in the module's tables).
struct TextLines {
  static constexpr size_t kMost = 16;  // what would follow goes on the last line
  struct Line {
    const char* text;
    size_t length;
  } line[kMost];
  size_t count = 0;
  size_t size() const { return count; }
};

// The lines a text takes in width w (a window's own text is never cut: it wraps).
TextLines WrappedLines(const GlyphFont* font, const char* text, float w) {
  TextLines lines;
  while (text != nullptr && *text != '\0') {
    const size_t n = lines.count + 1 < TextLines::kMost ? WrapLength(font, text, w) : std::strlen(text);
    lines.line[lines.count++] = {text, n};
    text += n;
    if (*text == ' ') ++text;
  }
  return lines;
}

// Draws the lines from y, each lineH tall.
void DrawLines(const GlyphFont* font, const TextLines& lines, float x, float y, float w, float lineH,
               uint32_t colour) {
  for (size_t i = 0; i < lines.count; ++i) {
    DrawTextSlice(font, lines.line[i].text, lines.line[i].length, x, y, w, lineH, text_format::kLeftNoClip, colour);
    y += lineH;
  }
}

// The status card: who is playing and whether the password is saved. Returns its height.
float DrawStatusCard(const WindowFrame& f, const SessionIdentity& session, bool known) {
  DrawList& list = *f.list;
  const float s = f.s;
  const AccountRecord* account =
      known ? FindAccount(session.serverKey, session.altServerKey, session.nickname) : nullptr;
  // Without a session the line under the name is the window's own text, wrapped.
  const TextLines hint =
      known ? TextLines{}
            : WrappedLines(g_fontSet.small, Translate("Join a SA-MP server for automatic detection"), 301.88f * s);
  const float extra = hint.size() > 1 ? 19 * s * static_cast<float>(hint.size() - 1) : 0;
  const float x = f.X(274), y = f.y0, w = f.X(kContentRight) - x, h = 58 * s + extra;
  const bool hovered = f.Hit(x, y, w, h);
  FillRoundRect(list, x, y, w, h, 6 * s, hovered ? kCardHoverFill : kCardFill);
  StrokeRoundRect(list, x, y, w, h, 6 * s, s, hovered ? kCardHoverOutline : kCardOutline);
  FillRect(list, x, y + 10 * s, 3 * s, 38 * s, palette::kAccent);
  // The Accounts tab is drawn from the next frame on.
  if (hovered && f.mouse.pressed) g_settingsWindow.selectedTab = 1;

  const StatusPill pill = PillFor(account);
  FillPill(list, f.X(605.88f), y + 16 * s, 112 * s, 26 * s, 13 * s, pill.fill);
  DrawTextTr(g_fontSet.small, pill.label, f.X(605.88f), y + 16 * s, 112 * s, 26 * s, text_format::kCentreNoClip,
             pill.colour);
  FillRoundRect(list, f.X(292), y + 18 * s, 8 * s, 8 * s, 4 * s, pill.colour);

  const char* name = known ? session.nickname.c_str() : Translate("Not connected");
  DrawFitted(g_fontSet.body, name, f.X(306), y + 8 * s, 285.88f * s, 26 * s, palette::kText);
  if (!known) {
    DrawLines(g_fontSet.small, hint, f.X(292), y + 36 * s, 301.88f * s, 19 * s, palette::kMuted);
    return h;
  }
  // The server's name and address: names, shortened when too long.
  // Kept from frame to frame: the line is put together without a new allocation.
  static std::string where;
  where = session.serverLabel;
  if (!session.serverLabel.empty() && session.serverKey.rfind(session.serverLabel, 0) != 0) {
    where.append("  |  ").append(session.serverKey);
  }
  DrawFitted(g_fontSet.small, where.c_str(), f.X(292), y + 35 * s, 301.88f * s, 22 * s, palette::kMuted);
  return h;
}

// The captured password waiting for a decision, with Save and Never. Returns its height.
float DrawCaptureCard(const WindowFrame& f, float y) {
  DrawList& list = *f.list;
  const float s = f.s;
  const float x = f.X(274), w = f.X(kContentRight) - x;
  const TextLines lines = WrappedLines(g_fontSet.body, Translate("Captured login password ready"), 225.88f * s);
  const float h = lines.size() > 1 ? (12 + 24 * static_cast<float>(lines.size())) * s : 46 * s;
  FillRoundRect(list, x, y, w, h, 6 * s, 0x2222C55E);
  StrokeRoundRect(list, x, y, w, h, 6 * s, s, 0x5522C55E);
  if (lines.size() > 1) {
    DrawLines(g_fontSet.body, lines, f.X(288), y + 6 * s, 225.88f * s, 24 * s, palette::kGreen);
  } else {
    DrawTextTr(g_fontSet.body, "Captured login password ready", f.X(288), y, 225.88f * s, 46 * s,
               text_format::kLeftNoClip, palette::kGreen);
  }
  y += (h - 46 * s) / 2;  // the buttons in the middle
  ButtonColours save{palette::kAccent, palette::kAccentLight, 0xFFFFFFFF, 0, 0, 0};
  if (Button(list, f.X(517.88f), y + 9 * s, 104 * s, 28 * s, s, "Save", save, f.mouse)) {
    LoginEngine::AcceptSaveOffer();
  }
  ButtonColours never{0xFF232531, 0xFF323546, palette::kSoft, 0, 0, 0};
  if (Button(list, f.X(629.88f), y + 9 * s, 92 * s, 28 * s, s, "Never", never, f.mouse)) {
    LoginEngine::DeclineSaveOffer(true);
  }
  return h;
}

// The delay's steps over its range (50 ms over 100..1500: 29 slider positions).
int32_t DelayFromSliderPosition(float t) {
  constexpr int32_t kSteps = (kMaxSubmitDelayMs - kMinSubmitDelayMs) / kSubmitDelayStepMs;
  const int32_t ms =
      kMinSubmitDelayMs + kSubmitDelayStepMs * static_cast<int32_t>(std::trunc(t * kSteps + 0.5f));
  return std::clamp(ms, kMinSubmitDelayMs, kMaxSubmitDelayMs);
}

// Returns the bottom of the last option row and its gap.
float DrawSettingsTab(const WindowFrame& f, const SessionIdentity& session, bool known) {
  DrawList& list = *f.list;
  const float s = f.s;
  g_settingsWindow.entry.focused = false;
  float y = f.y0 + DrawStatusCard(f, session, known) + 14 * s;
  if (LoginEngine::IsSaveOfferVisible()) y += DrawCaptureCard(f, y) + 10 * s;

  FillRect(list, f.X(274), y + 6 * s, 3 * s, 14 * s, palette::kAccent);
  DrawTextTr(g_fontSet.small, "OPTIONS", f.X(286), y, 445.88f * s, 26 * s, text_format::kLeftNoClip,
             palette::kMuted);
  y += 28 * s;

  g_widgetStyle.uiScale = s;
  Settings& settings = GetSettings();
  OptionRowsLayout rows;
  rows.list = &list;
  rows.contentLeft = f.X(274);
  rows.contentWidth = f.X(kContentRight) - rows.contentLeft;
  rows.y = y;
  rows.rowHeight = 48 * s;
  rows.rowGap = 4 * s;
  rows.mouse = f.mouse;
  // A row whose explanation takes two lines is taller; the panel grows with them.
  const auto option = [&](const char* label, bool& value) {
    const char* explanation = OptionTooltip(label);
    const bool wraps =
        ToggleRowWrapsExplanation(g_widgetStyle.captionFont, explanation, rows.contentWidth - 114 * s);
    rows.rowHeight = (wraps ? 66 : 48) * s;
    ToggleRowAt(rows, label, explanation, value);
    rows.rowHeight = 48 * s;
  };
  option(UiText("Kestrovan"), settings.Enabled);
  option(UiText("Auto-Submit Login"), settings.AutoSubmit);

  char delayText[16];
  std::snprintf(delayText, sizeof delayText, "%d ms", static_cast<int>(settings.SubmitDelayMs));
  const float t = static_cast<float>(settings.SubmitDelayMs - kMinSubmitDelayMs) /
                  static_cast<float>(kMaxSubmitDelayMs - kMinSubmitDelayMs);
  const float moved = SliderRow(list, g_fontSet.body, "Submit Delay", delayText, rows.contentLeft, rows.y,
                                rows.contentWidth, rows.rowHeight, t, f.mouse, g_settingsWindow.activeSliderId,
                                kDelaySliderId, kNoActiveSlider);
  // A value off the grid (333) stays as it is until the slider moves.
  if (std::fabs(moved - t) > 0.0001f) {
    const int32_t ms = DelayFromSliderPosition(moved);
    if (ms != settings.SubmitDelayMs) {
      settings.SubmitDelayMs = ms;
      rows.changed = true;
    }
  }
  rows.y += rows.rowGap + rows.rowHeight;

  option(UiText("Capture Password on Login"), settings.CaptureOnLogin);
  option(UiText("Chat Notifications"), settings.ChatNotifications);

  // What the window shows stays what is in memory; the toast tells whether the file has it.
  if (rows.changed) {
    if (login_services::SaveSettings()) {
      PostToast("Saved", 1000);
    } else {
      PostToast("Save failed", 1400);
    }
  }
  return rows.y;
}

// The security note's two texts, each on as many lines as it needs.
struct SecurityNote {
  TextLines first, second;
  float extra = 0;  // beyond its two one-line texts
};

SecurityNote LayOutSecurityNote(float s) {
  SecurityNote note;
  note.first = WrappedLines(g_fontSet.small, Translate("Passwords saved locally & encrypted (Windows DPAPI)"),
                            409.88f * s);
  note.second = WrappedLines(g_fontSet.small, Translate("Locked to this Windows user, even if folder is shared."),
                             409.88f * s);
  const size_t lines = note.first.size() + note.second.size();
  note.extra = lines > 2 ? 19 * s * static_cast<float>(lines - 2) : 0;
  return note;
}

void DrawSecurityNote(const WindowFrame& f, float F, const SecurityNote& note) {
  DrawList& list = *f.list;
  const float s = f.s;
  const float x = f.X(274), w = f.X(kContentRight) - x;
  const float top = F - 56 * s - note.extra, h = 48 * s + note.extra;
  FillRoundRect(list, x, top, w, h, 6 * s, 0xB811161C);
  StrokeRoundRect(list, x, top, w, h, 6 * s, s, 0x2622C55E);
  FillRect(list, x, top + 8 * s, 3 * s, h - 16 * s, palette::kGreen);
  // Padlock: shackle, body, keyhole; in the middle of the note.
  const float mid = top + h / 2 - 24 * s;
  StrokeRoundRect(list, f.X(292.5f), mid + 15.5f * s, 7 * s, 9 * s, 3.5f * s, 1.5f * s, palette::kGreen);
  FillRoundRect(list, f.X(290), mid + 22.5f * s, 12 * s, 9 * s, 2 * s, palette::kGreen);
  FillRect(list, f.X(295), mid + 25.5f * s, 2 * s, 3.5f * s, 0xFF11161C);
  DrawLines(g_fontSet.small, note.first, f.X(312), top + 5 * s, 409.88f * s, 19 * s, palette::kSoft);
  DrawLines(g_fontSet.small, note.second, f.X(312), top + 5 * s + 19 * s * static_cast<float>(note.first.size()),
            409.88f * s, 19 * s, palette::kMuted);
}

// The window's own pointer, drawn last.
void DrawPointer(DrawList& list, float mx, float my, float s) {
  const OverlayVertex v[3] = {{mx, my, 0, 1, 0xFFFFFFFF},
                              {mx + 14 * s, my + 10 * s, 0, 1, 0xFFFFFFFF},
                              {mx + 5 * s, my + 14.5f * s, 0, 1, 0xFFFFFFFF}};
  FillTriangle(list, v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, 0xFFFFFFFF);
  const float t = 1.4f * s;
  DrawLine(list, v[0].x, v[0].y, v[1].x, v[1].y, t, 0xFF0A0A0E);
  DrawLine(list, v[1].x, v[1].y, v[2].x, v[2].y, t, 0xFF0A0A0E);
  DrawLine(list, v[2].x, v[2].y, v[0].x, v[0].y, t, 0xFF0A0A0E);
}

// The one test of whether the window can be drawn in this frame: the device is not
// lost and the overlay's text (its fonts and their atlas) is there.
bool WindowCanBeDrawn() { return !g_settingsWindow.deviceLost && FontSetUsable(); }

void SayCannotDrawOnce() {
  SettingsWindowState& w = g_settingsWindow;
  if (w.cannotDrawSaid) return;
  const std::string line =
      std::string("[Kestrovan] {E8E8F0}") +
      Translate("The settings window cannot be drawn on this PC. /kestrovan on and /kestrovan off still work.");
  // A chat that cannot take it yet hears it at the next try.
  w.cannotDrawSaid = login_services::AddChatMessage(line.c_str(), kLoginChatColour);
}

// Leaves the window open. The early return matters because undrawn frames may follow one another,
// and the cursor and ESC should be handed back once, not on each of them. Dropping the slider ends
// a drag that would otherwise resume on return. The typed text stays; only its focus goes.
void HideSettingsWindow() {
  SettingsWindowState& w = g_settingsWindow;
  if (w.hidden) return;
  w.hidden = true;
  w.entry.focused = false;
  w.activeSliderId = kNoActiveSlider;
  if (w.cursorCaptured) {
    ResetGameMouse(false);
    w.cursorCaptured = false;
  }
  HandBackEscAndChat();
  SetClientCursor(false);
}

}  // namespace

void SettingsWindowNotDrawn() {
  SettingsWindowState& w = g_settingsWindow;
  if (!w.open) return;
  // A lost device says nothing about whether this PC can draw the window, so in that case even a
  // window not yet drawn is hidden rather than closed.
  if (!w.drawnSinceOpen && !w.deviceLost) {
    CloseSettingsWindow();
    SayCannotDrawOnce();
    return;
  }
  HideSettingsWindow();
}

WindowKeys ReadWindowKeys() {
  SettingsWindowState& w = g_settingsWindow;
  const uint32_t now = TickCountMs();
  if (!w.keysStale && !w.leftHeldAtRead && !w.escHeldAtRead && now - w.keysReadAt < kKeysRecheckMs) return {};
  const WindowKeys keys{IsKeyHeld(vk::kLButton), IsKeyHeld(vk::kEscape)};
  w.leftHeldAtRead = keys.left;
  w.escHeldAtRead = keys.esc;
  const WindowKeys taken{keys.left || w.leftDownSeen, keys.esc || w.escDownSeen};
  w.keysStale = w.leftDownSeen = w.escDownSeen = false;
  w.keysReadAt = now;
  return taken;
}

void NoteWindowKeyMessage(uint32_t message, uintptr_t wParam) {
  SettingsWindowState& w = g_settingsWindow;
  switch (message) {
    case win_msg::kKeyDown:
    case win_msg::kSysKeyDown:
      if (static_cast<int>(wParam) == vk::kEscape) w.keysStale = w.escDownSeen = true;
      break;
    case win_msg::kKeyUp:
    case win_msg::kSysKeyUp:
      if (static_cast<int>(wParam) == vk::kEscape) w.keysStale = true;
      break;
    case win_msg::kLButtonDown:
    case win_msg::kLButtonDblClk:
      w.keysStale = w.leftDownSeen = true;
      break;
    case win_msg::kLButtonUp:
    case win_msg::kActivate:
    case win_msg::kActivateApp:
    case win_msg::kSetFocus:
    case win_msg::kKillFocus:
    case win_msg::kCaptureChanged:
      w.keysStale = true;
      break;
    default:
      break;
  }
}

namespace {

bool EscStep(bool escDown) {
  SettingsWindowState& w = g_settingsWindow;
  if (escDown && !w.escWasDown) {
    w.escWasDown = true;
    if (w.entry.focused) {
      w.entry.focused = false;  // the first ESC only leaves the entry
    } else {
      CloseSettingsWindow();
      return true;
    }
  } else {
    w.escWasDown = escDown;
  }
  return false;
}

}  // namespace

bool SettingsWindowEscStep() {
  if (!g_settingsWindow.open) return false;
  return EscStep(ReadWindowKeys().esc);
}

void SetOverlayDeviceLost(bool lost) {
  // Set before the call below, which reads it to choose hiding over closing. A reset just clears
  // the flag; the next frame that can draw brings the window back.
  g_settingsWindow.deviceLost = lost;
  if (lost) SettingsWindowNotDrawn();
}

void DrawSettingsWindow(OverlayFrame& frame, const OverlayViewport& viewport) {
  DrawList& list = frame.main;
  SettingsWindowState& w = g_settingsWindow;
  const float W = static_cast<float>(viewport.width);
  const float H = static_cast<float>(viewport.height);

  // 1. ESC, whatever can be drawn; then scale and fonts.
  const WindowKeys keys = ReadWindowKeys();
  if (EscStep(keys.esc)) return;
  const float s = std::min(W / 1210.0f, H / 1110.0f);
  if (!w.deviceLost) EnsureFonts(list, s);
  if (!WindowCanBeDrawn()) {
    SettingsWindowNotDrawn();
    return;
  }
  if (w.hidden) {
    // Back on screen: a press held from before is not a click.
    w.hidden = false;
    w.mouseWasDown = keys.left;
    w.cursorKnown = false;  // asked once more as it shows again
  }
  w.drawnSinceOpen = true;

  // 2. Input: the cursor stays SA-MP's and the game's mouse stays still every frame.
  SetClientCursor(true);
  ResetGameMouse(true);
  w.cursorCaptured = true;
  WindowFrame f;
  f.list = &list;
  f.s = s;
  f.mouse.down = keys.left;
  f.mouse.pressed = f.mouse.down && !w.mouseWasDown;
  // A press acts where the cursor is now, its message may still be queued.
  if (!w.cursorKnown || f.mouse.pressed) {
    ReadCursorPosition(&w.cursorX, &w.cursorY);
    w.cursorKnown = true;
  }
  f.mouse.x = w.cursorX;
  f.mouse.y = w.cursorY;
  w.mouseWasDown = f.mouse.down;
  if (!f.mouse.down) w.activeSliderId = kNoActiveSlider;

  // 3. Frame.
  const float T = std::max(0.0f, std::min(38 * s, H - 624 * s));
  f.T = T;
  FillHorizontalGradient(list, f.X(232), f.X(kBackdropSplit), H, 0xF80B0C11, 0xEE0B0C11);
  FillHorizontalGradient(list, f.X(kBackdropSplit), W, H, 0x700B0C11, 0x060B0C11);

  // 4. Title bar and the close cross.
  DrawTextTr(g_fontSet.title, "Settings - Kestrovan", f.X(274), T, 415.88f * s, 48 * s, text_format::kLeftNoClip,
             palette::kText);
  const float cx = f.X(703.88f), cw = 42 * s, ch = 48 * s;
  const bool crossHovered = f.Hit(cx, T, cw, ch);
  const float mx = cx + cw / 2, my = T + ch / 2, e = 6 * s;
  const uint32_t crossColour = crossHovered ? 0xFFFFFFFF : palette::kMuted;
  DrawLine(list, mx - e, my - e, mx + e, my + e, 1.8f * s, crossColour);
  DrawLine(list, mx - e, my + e, mx + e, my - e, 1.8f * s, crossColour);
  if (crossHovered && f.mouse.pressed) {
    CloseSettingsWindow();
    return;
  }

  // 5. The suite sidebar; a click there may have taken the user to another member.
  if (DrawSuiteSidebar(list, g_fontSet.body, g_fontSet.small, kModInfoPage, f.mouse.x, f.mouse.y, f.mouse.pressed,
                       s, &CloseSettingsWindow, false, 0)) {
    return;
  }

  // 6. Tabs.
  TabBar(list, g_fontSet.small, f.X(274), T + 52 * s, f.X(kContentRight) - f.X(274), "Settings", "Accounts",
         f.mouse, s, w.selectedTab);
  f.y0 = T + 100 * s;
  f.F = T + 534 * s;

  // 7. The selected tab.
  const SessionIdentity& session = LoginEngine::GetCachedSession();
  const bool known = !session.serverKey.empty() && !session.nickname.empty();
  const SecurityNote note = LayOutSecurityNote(s);
  f.noteExtra = note.extra;
  float F = f.F + note.extra;
  if (w.selectedTab == 0) {
    // The note and the buttons move down below rows that took more room.
    F = std::max(F, DrawSettingsTab(f, session, known) + 18 * s + 56 * s + note.extra);
  } else {
    F = DrawAccountsTab(f, viewport, session, known);
  }

  // 11. to 14. Below both tabs.
  DrawSecurityNote(f, F, note);
  const float half = kHalfContentWidth * s;
  if (RowButton(list, f.X(274), F, half, 50 * s, "Reset to Defaults", palette::kRed, f.mouse)) {
    const bool written = login_services::ResetSettings();
    LoginEngine::ClearPause();
    if (written) {
      PostToast("Reset!", 1000);
    } else {
      PostToast("Save failed", 1400);
    }
  }
  if (RowButton(list, f.X(274) + half + 12 * s, F, half, 50 * s, "Close", palette::kAccent, f.mouse)) {
    CloseSettingsWindow();
    return;
  }
  DrawTextTr(g_fontSet.small, "Auto-saved to .ini | /kestrovan  /mods", f.X(274), F + 64 * s,
             f.X(kContentRight) - f.X(274), 20 * s, text_format::kCentreNoClip, palette::kMuted);

  // 15. Pointer, over the window (its list stays the same while the cursor moves).
  DrawPointer(frame.top, f.mouse.x, f.mouse.y, s);
}

}  // namespace kestrovan
