// Accounts tab
// - The account card and the password entry
// - The saved-accounts list: rows, switch, two-step Delete, scrolling and clipping;
//   an account set never to be asked is listed with its mark and "Ask again"
// - SaveTypedPassword: the entry's text sealed for the current account
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "login/login_engine.h"
#include "samp/client_platform.h"
#include "storage/account_store.h"
#include "storage/learned_logins.h"
#include "storage/secret_buffer.h"
#include "ui/localization.h"
#include "ui/renderer.h"
#include "ui/text.h"
#include "ui/toast.h"
#include "windows/settings_layout.h"
#include "windows/settings_window.h"

namespace kestrovan {

namespace {

using namespace settings_layout;

constexpr uint32_t kCardFill = 0xD8131520;
constexpr uint32_t kDim = 0xFF6B6F7D;
// The offsets inside DrawRow are built around this height: avatar 13 + 30 + 13, switch 16 + 24 +
// 16 and Delete 14 + 28 + 14 each make 56. A new height needs them moved as well, while the panel
// size, the scroll range and the hover test follow by themselves.
constexpr float kRowHeight = 56.0f;
constexpr uint32_t kDeleteArmMs = 3500;
constexpr uint32_t kCaretBlinkMs = 500;

//-----------------------------------------------------------------------------
// The account card and the password entry
//-----------------------------------------------------------------------------

// Shortens `text` in place to fit `maxWidth` with a trailing "..." (the start stays
// visible). In place, because the entry's text must not be copied into a string.
void FitInPlace(const GlyphFont* font, char* text, size_t capacity, float maxWidth) {
  // A text that fits stays as it is. A cut only moves the terminator, so characters behind it
  // remain in the buffer; the caller has to wipe the whole buffer, not just the string it can
  // still see.
  const size_t whole = std::char_traits<char>::length(text);
  const size_t length = FitLength(font, text, whole, maxWidth);
  if (length == whole) return;
  text[length] = '\0';
  // Dots and terminator take text[length] to text[length + 3]. Where these four bytes would pass
  // the end of the buffer, the text stays cut without dots.
  if (length + 3 < capacity) {
    text[length] = text[length + 1] = text[length + 2] = '.';
    text[length + 3] = '\0';
  }
}

void DrawAccountCard(const WindowFrame& f, const SessionIdentity& session, bool known) {
  DrawList& list = *f.list;
  const float s = f.s;
  PasswordEntry& entry = g_settingsWindow.entry;
  const float x = f.X(kContentLeft), y0 = f.y0, w = f.X(kContentRight) - x;
  FillRoundRect(list, x, y0, w, 84 * s, 6 * s, kCardFill);
  StrokeRoundRect(list, x, y0, w, 84 * s, 6 * s, s, entry.focused ? 0x88FF505E : 0x24FFFFFF);
  FillRect(list, x, y0 + 10 * s, 3 * s, 64 * s, palette::kAccent);
  // Kept from frame to frame: the line is put together without a new allocation.
  static std::string header;
  header.clear();
  if (known) {
    // The names go in after the format is chosen: a "%" in a name stays as it is.
    const std::string_view format = Translate("Current: %s  @  %s");
    const size_t first = format.find("%s"), second = format.find("%s", first + 2);
    header.append(format.substr(0, first)).append(session.nickname);
    header.append(format.substr(first + 2, second - first - 2)).append(session.serverLabel);
    header.append(format.substr(second + 2));
  } else {
    header = Translate("Connect to a server to add an account");
  }
  DrawTextFitted(g_fontSet.small, header.c_str(), f.X(286), y0 + 8 * s, 433.88f * s, 24 * s, text_format::kLeftNoClip,
                 palette::kSoft);

  // The entry: a click anywhere gives or takes its focus.
  const float ex = f.X(286), ey = y0 + 36 * s, ew = 283.88f * s, eh = 36 * s;
  if (f.mouse.pressed) entry.focused = f.Hit(ex, ey, ew, eh);
  FillRoundRect(list, ex, ey, ew, eh, 5 * s, 0xEE0B0D14);
  StrokeRoundRect(list, ex, ey, ew, eh, 5 * s, 1.1f * s, entry.focused ? palette::kAccent : 0x26FFFFFF);

  // What the entry shows, in a fixed buffer wiped after drawing.
  char display[kPasswordEntryCapacity + 4] = {};
  uint32_t colour = palette::kText;
  const bool caret = entry.focused && (TickCountMs() / kCaretBlinkMs) % 2 == 0;
  if (entry.length == 0) {
    const char* placeholder =
        Translate(entry.focused ? UiText("Type password + Enter...") : UiText("Enter or update password..."));
    if (caret) {
      display[0] = '|';  // the placeholder blinks with the caret
    } else {
      std::snprintf(display, sizeof display, "%s", placeholder);
      colour = palette::kMuted;
    }
  } else {
    for (size_t i = 0; i < entry.length; ++i) display[i] = entry.showPlain ? entry.text[i] : '*';
    if (caret) display[entry.length] = '|';
  }
  FitInPlace(g_fontSet.body, display, sizeof display, 267.88f * s);
  const uint32_t secret = entry.showPlain && entry.length > 0 ? text_format::kSecret : 0;
  DrawTextRaw(g_fontSet.body, display, f.X(294), ey, 267.88f * s, eh, text_format::kLeftNoClip | secret, colour);
  SecureZero(display, sizeof display);

  ButtonColours show{0xFF1A1D29, 0xFF262A3B, palette::kSoft, 0x28FFFFFF, 0x44FFFFFF, palette::kText};
  if (Button(list, f.X(576.88f), ey, 62 * s, eh, s, entry.showPlain ? "Hide" : "Show", show, f.mouse)) {
    entry.showPlain = !entry.showPlain;
  }
  ButtonColours save{palette::kAccent, palette::kAccentLight, 0xFFFFFFFF, 0, 0, 0};
  if (Button(list, f.X(645.88f), ey, 74 * s, eh, s, "Save", save, f.mouse)) SaveTypedPassword();
}

//-----------------------------------------------------------------------------
// The saved-accounts list
//-----------------------------------------------------------------------------

// One listed account, pointing into the store (valid until the store changes,
// which happens only after the rows are drawn).
struct AccountRowView {
  const ServerEntry* server;
  const AccountRecord* account;
  bool isCurrent;
};

// An account kept only for its never-ask choice: no password to switch, and the
// save prompt stays away from it until asking is turned back on.
bool IsNeverAskOnly(const AccountRecord& account) { return account.neverAsk && account.sealedPassword.empty(); }

// Current rows first, every other row in store order. Reused between frames.
const std::vector<AccountRowView>& BuildRows(const SessionIdentity& session, bool known) {
  static std::vector<AccountRowView> rows;
  rows.clear();
  const ServerEntry* currentServer = known ? FindServer(session.serverKey, session.altServerKey) : nullptr;
  for (const bool currentPass : {true, false}) {
    for (const ServerEntry& server : GetServers()) {
      for (const AccountRecord& account : server.accounts) {
        // Listed with a password, or with the never-ask choice the player can undo here.
        if (account.sealedPassword.empty() && !account.neverAsk) continue;
        const bool current = currentServer == &server && TextEqualsIgnoreCase(account.nickname, session.nickname);
        if (current == currentPass) rows.push_back({&server, &account, current});
      }
    }
  }
  return rows;
}

struct PendingAction {
  enum Kind { kNone, kSwitch, kDelete, kAskAgain } kind = kNone;
  std::string serverKey;
  std::string nickname;
  bool value = false;
};

void DrawListHeader(const WindowFrame& f, float L, size_t n) {
  DrawList& list = *f.list;
  const float s = f.s;
  const float x = f.X(kContentLeft), w = f.X(kContentRight) - x;
  FillTopRoundRect(list, x, L, w, 36 * s, 6 * s, 0xFF161824);
  FillRect(list, x + 1, L + 36 * s, w - 2, 1, 0x22FFFFFF);
  const char* title = Translate("SAVED ACCOUNTS");
  const float titleW = MeasureTextWidth(g_fontSet.small, title);
  DrawTextRaw(g_fontSet.small, title, f.X(286), L, titleW + 8 * s, 36 * s, text_format::kLeftNoClip, palette::kSoft);
  char count[16];
  std::snprintf(count, sizeof count, "%d", static_cast<int>(n));
  const float badgeW = std::max(MeasureTextWidth(g_fontSet.small, count) + 14 * s, 24 * s);
  const float bx = f.X(286) + titleW + 10 * s, by = L + 8 * s;
  FillRoundRect(list, bx, by, badgeW, 20 * s, 10 * s, n > 0 ? 0x33FF505E : 0x22FFFFFF);
  DrawTextRaw(g_fontSet.small, count, bx, by, badgeW, 20 * s, text_format::kCentreNoClip,
              n > 0 ? palette::kAccentLight : palette::kMuted);
  // The column heads centred over the switch and Delete, in boxes as wide as the columns allow.
  DrawTextTr(g_fontSet.small, "STATUS", f.X(569.88f), L, 78 * s, 36 * s,
              text_format::kCentreNoClip, palette::kMuted);
  DrawTextTr(g_fontSet.small, "ACTION", f.X(647.88f), L, 84 * s, 36 * s,
              text_format::kCentreNoClip, palette::kMuted);
}

// One visible row; a click records what the list does once every row is drawn.
void DrawRow(const WindowFrame& f, const AccountRowView& row, size_t i, size_t n, float yi, float B, float E,
             float r, uint32_t now, PendingAction* action) {
  DrawList& list = *f.list;
  const float s = f.s;
  const AccountRecord& account = *row.account;
  const bool neverAsk = IsNeverAskOnly(account);
  const bool on = account.loginEnabled && !neverAsk;
  const float left = f.X(kContentLeft) + 1, right = f.X(kContentRight) - 1;
  const float rowH = kRowHeight * s;
  const bool inBand = B <= f.mouse.y && f.mouse.y <= E;
  const bool hovered = inBand && left <= f.mouse.x && f.mouse.x <= right - r && yi <= f.mouse.y &&
                       f.mouse.y <= yi + rowH;

  if (row.isCurrent) {
    FillRect(list, left, yi, f.X(kContentWidth) - 2 - r, rowH, hovered ? 0x2022C55E : 0x1322C55E);
    FillRect(list, left, yi + 8 * s, 3 * s, 40 * s, palette::kGreen);
  } else if (hovered) {
    FillRect(list, left, yi, f.X(kContentWidth) - 2 - r, rowH, 0x10FFFFFF);
  } else if (i % 2 == 1) {
    FillRect(list, left, yi, f.X(kContentWidth) - 2 - r, rowH, 0x05FFFFFF);
  }
  if (i + 1 < n) FillRect(list, f.X(286), yi + rowH - 1, 433.88f * s - r, 1, 0x1AFFFFFF);

  // Avatar: the nickname's first letter.
  const uint32_t avatarFill = row.isCurrent ? 0x3322C55E : on ? 0x26FF505E : 0x1EFFFFFF;
  const uint32_t avatarText = row.isCurrent ? palette::kGreen : on ? palette::kAccentLight : palette::kMuted;
  FillRoundRect(list, f.X(286), yi + 13 * s, 30 * s, 30 * s, 6 * s, avatarFill);
  char letter[2] = {'?', '\0'};
  if (!account.nickname.empty()) {
    const char c = account.nickname[0];
    letter[0] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  DrawTextRaw(g_fontSet.body, letter, f.X(286), yi + 13 * s, 30 * s, 30 * s, text_format::kCentreNoClip, avatarText);

  const float d = f.X(kContentRight) - r - 84 * s;  // Delete
  const float sw = d - 60 * s;                       // switch
  const float ax = d - 96 * s;                       // "Ask again", in the switch's place
  const float tx = f.X(326), tw = (neverAsk ? ax : sw) - 336 * s;  // text ends 10 units before them
  const char* activeLabel = Translate("ACTIVE");
  const float activeW = row.isCurrent ? MeasureTextWidth(g_fontSet.small, activeLabel) + 12 * s : 0;
  const std::string nick =
      FitText(g_fontSet.body, account.nickname.c_str(), row.isCurrent ? tw - (activeW + 8 * s) : tw);
  DrawTextRaw(g_fontSet.body, nick.c_str(), tx, yi + 7 * s, tw, 22 * s, text_format::kLeftNoClip,
              on ? palette::kText : palette::kMuted);
  if (row.isCurrent) {
    const float bx = tx + MeasureTextWidth(g_fontSet.body, nick.c_str()) + 7 * s, by = yi + 9.5f * s;
    FillRoundRect(list, bx, by, activeW, 17 * s, 4 * s, 0x2E22C55E);
    DrawTextRaw(g_fontSet.small, activeLabel, bx, by, activeW, 17 * s, text_format::kCentreNoClip, palette::kGreen);
  }
  const std::string& serverLabel = row.server->label.empty() ? row.server->key : row.server->label;
  // Small marks after the server's name: a login dialog the player taught, and the
  // never-ask choice (on this line, so the nickname keeps its room).
  const bool learned = HasLearnedLogins(row.server->key);
  const char* learnedLabel = Translate("learned login");
  const float learnedW = learned ? MeasureTextWidth(g_fontSet.small, learnedLabel) + 10 * s : 0;
  const char* neverLabel = Translate("never ask");
  const float neverW = neverAsk ? MeasureTextWidth(g_fontSet.small, neverLabel) + 10 * s : 0;
  const float marks = (learned ? learnedW + 8 * s : 0) + (neverAsk ? neverW + 8 * s : 0);
  const std::string label = FitText(g_fontSet.small, serverLabel.c_str(), tw - marks);
  DrawTextRaw(g_fontSet.small, label.c_str(), tx, yi + 30 * s, tw, 19 * s, text_format::kLeftNoClip,
              on ? palette::kMuted : kDim);
  float bx = tx + MeasureTextWidth(g_fontSet.small, label.c_str()) + 7 * s;
  const float by = yi + 31 * s;
  if (learned) {
    FillRoundRect(list, bx, by, learnedW, 16 * s, 4 * s, 0x26FF505E);
    DrawTextRaw(g_fontSet.small, learnedLabel, bx, by, learnedW, 16 * s, text_format::kCentreNoClip,
                palette::kAccentLight);
    bx += learnedW + 6 * s;
  }
  if (neverAsk) {
    FillRoundRect(list, bx, by, neverW, 16 * s, 4 * s, 0x1EFFFFFF);
    DrawTextRaw(g_fontSet.small, neverLabel, bx, by, neverW, 16 * s, text_format::kCentreNoClip, palette::kSoft);
  }

  MouseInput bandMouse = f.mouse;
  if (!inBand) bandMouse.x = bandMouse.y = -1e9f;  // the row's buttons react only inside the band

  if (neverAsk) {
    // No password to switch: one click lets the save prompt ask for this account again.
    const ButtonColours ask{0xFF1A1D29, 0xFF262A3B, palette::kSoft, 0x28FFFFFF, 0x44FFFFFF, palette::kText};
    if (Button(list, ax, yi + 14 * s, 90 * s, 28 * s, s, "Ask again", ask, bandMouse)) {
      *action = {PendingAction::kAskAgain, row.server->key, account.nickname, false};
    }
  } else {
    // The per-account auto-submit switch.
    const bool switchHovered = inBand && sw - 4 * s <= f.mouse.x && f.mouse.x <= sw + 48 * s &&
                               yi + 12 * s <= f.mouse.y && f.mouse.y <= yi + 44 * s;
    const uint32_t track =
        switchHovered ? (on ? palette::kAccentLight : 0xFF666A78) : (on ? palette::kAccent : 0xFF4F5360);
    FillPill(list, sw, yi + 16 * s, 44 * s, 24 * s, 12 * s, track);
    FillPill(list, sw + (on ? 23 : 3) * s, yi + 19 * s, 18 * s, 18 * s, 9 * s, palette::kText);
    if (switchHovered && f.mouse.pressed) {
      *action = {PendingAction::kSwitch, row.server->key, account.nickname, !on};
    }
  }

  // Delete, armed by a first click for 3500 ms.
  DeleteConfirm& confirm = g_settingsWindow.confirm;
  // Measured from the first click: right across the tick's wrap, and an arm long past
  // never reads as live again.
  const bool armed = now - confirm.armedAt < confirm.deadline - confirm.armedAt &&
                     confirm.serverKey == row.server->key && confirm.nickname == account.nickname;
  const ButtonColours colours = armed ? ButtonColours{palette::kRed, 0xFFFF6B6B, 0xFFFFFFFF, 0xFFFF7A7A, 0xFFFF9A9A,
                                                      0xFFFFFFFF}
                                      : ButtonColours{0x18EF4444, 0x38EF4444, 0xFFFCA5A5, 0x60EF4444, 0xCCEF4444,
                                                      0xFFFFFFFF};
  if (Button(list, d, yi + 14 * s, 72 * s, 28 * s, s, armed ? "Confirm?" : "Delete", colours, bandMouse)) {
    if (armed) {
      *action = {PendingAction::kDelete, row.server->key, account.nickname, false};
      confirm.deadline = 0;
      confirm.armedAt = 0;
    } else {
      confirm.serverKey = row.server->key;
      confirm.nickname = account.nickname;
      confirm.armedAt = now;
      confirm.deadline = now + kDeleteArmMs;
    }
  }
}

}  // namespace

float DrawAccountsTab(const WindowFrame& f, const OverlayViewport& viewport, const SessionIdentity& session,
                      bool known) {
  DrawList& list = *f.list;
  const float s = f.s;
  const float H = static_cast<float>(viewport.height);
  SettingsWindowState& w = g_settingsWindow;

  DrawAccountCard(f, session, known);

  // 5. The panel grows with the list down to 94 units above the viewport bottom.
  const std::vector<AccountRowView>& rows = BuildRows(session, known);
  const size_t n = rows.size();
  const float L = f.y0 + 98 * s;
  const float needed = L + (38 + (n == 0 ? 104 : kRowHeight * n + 6) + 64) * s + f.noteExtra;
  const float F2 = std::min(std::max(f.F, needed), std::max(H - 94 * s, f.F));
  const float x = f.X(kContentLeft), width = f.X(kContentRight) - x;
  const float panelH = std::max(F2 - 64 * s - f.noteExtra - L, 120 * s);
  FillRoundRect(list, x, L, width, panelH, 6 * s, 0xD20E1018);
  DrawListHeader(f, L, n);

  // 6. Rows.
  const float B = L + 36 * s + 1;
  const float E = F2 - 68 * s - f.noteExtra;
  const float V = std::max(E - B, 60 * s);
  if (n == 0) {
    DrawTextTr(g_fontSet.body, "No saved accounts yet.", x, B + V / 2 - 28 * s, width, 28 * s,
               text_format::kCentreNoClip, palette::kSoft);
    DrawTextTr(g_fontSet.small, "Log into a server or enter your password above.", x, B + V / 2 + 2 * s, width,
               24 * s, text_format::kCentreNoClip, palette::kMuted);
  } else {
    const float rowH = kRowHeight * s;
    const float total = rowH * n;
    const float maxScroll = std::max(total - V, 0.0f);
    w.listScroll = std::clamp(w.listScroll, 0.0f, maxScroll);
    const float r = maxScroll > 1 ? 12 * s : 0;

    // Clip the band; rows outside it are not drawn at all.
    PushClipRect(list, OverlayRect{static_cast<int32_t>(x + 1), static_cast<int32_t>(B),
                                     static_cast<int32_t>(f.X(kContentRight) - 1), static_cast<int32_t>(E)});
    const uint32_t now = TickCountMs();
    PendingAction action;
    for (size_t i = 0; i < n; ++i) {
      const float yi = B - w.listScroll + rowH * i;
      if (yi + rowH < B || yi > E) continue;
      DrawRow(f, rows[i], i, n, yi, B, E, r, now, &action);
    }
    PopClipRect(list);

    if (maxScroll > 1) {
      FillRect(list, f.X(727.88f), B, 4 * s, V, 0x1CFFFFFF);
      const float thumb = std::max(V * V / total, 26 * s);
      FillRect(list, f.X(727.88f), B + w.listScroll / maxScroll * (V - thumb), 4 * s, thumb, 0x66FFFFFF);
    }
    // The store changes only now, after every row that points into it is drawn.
    // A vault that was not written keeps the change for this run only: not a success.
    if (action.kind == PendingAction::kSwitch) {
      if (SetLoginEnabled(action.serverKey, action.nickname, action.value)) {
        PostToast("Saved", 1000);
      } else {
        PostToast("Save failed", 1400);
      }
    } else if (action.kind == PendingAction::kAskAgain) {
      // The record stays (with its server's learned login dialogs); only the choice goes.
      if (SetNeverAsk(action.serverKey, std::string_view(), std::string_view(), action.nickname, false)) {
        PostToast("Will ask for this account again", 1400);
      } else {
        PostToast("Save failed", 1400);
      }
    } else if (action.kind == PendingAction::kDelete) {
      if (DeleteAccount(action.serverKey, action.nickname)) {
        PostToast("Account deleted", 1200);
      } else {
        PostToast("Save failed", 1400);
      }
    }
  }

  // 7. Panel outline.
  StrokeRoundRect(list, x, L, width, panelH, 6 * s, s, 0x22FFFFFF);
  return F2;
}

//-----------------------------------------------------------------------------
// Saving the typed password
//-----------------------------------------------------------------------------

void SaveTypedPassword() {
  const SessionIdentity& session = LoginEngine::GetCachedSession();
  // The session first: with no server the text is kept for when one is joined.
  if (session.serverKey.empty() || session.nickname.empty()) {
    PostToast("Connect to a server first", 1400);
    return;
  }
  PasswordEntry& entry = g_settingsWindow.entry;
  if (entry.length == 0) {
    PostToast("Enter a password first", 1400);
    return;
  }
  const bool stored = SealAndStoreAccount(session.serverKey, session.serverLabel, session.altServerKey,
                                          session.nickname, entry.text, entry.length, true);
  // Wiped whatever the store reported: a failed save is typed again.
  ClearPasswordEntry();
  LoginEngine::ClearPause();
  if (stored) {
    PostToast("Saved", 1200);
  } else {
    PostToast("Save failed", 1400);
  }
}

}  // namespace kestrovan
