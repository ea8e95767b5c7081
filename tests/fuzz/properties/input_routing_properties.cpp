// Window messages through HandleOverlayMessage, interleaved with what changes the
// state it reads: the settings window opening and closing, the entry's focus, the
// keys held and the clipboard. After every step the routing is held to its rules:
// closed, every message passes and nothing changes; open, the game keeps F8, Print
// Screen, Alt+Enter, every key release but ESC's, the button releases and every
// non-input message, and the overlay keeps the rest; the password entry holds what
// was typed or pasted into it while it had focus, printable ASCII only, at most
// 128 bytes, and no byte past its text; a message the game gets changes nothing.
//
// Layout: one byte of flags (a session is known, sealing fails, the vault write
// fails, a suite ESC module is loaded), two bytes of starting list scroll, then
// steps until the input ends, each a byte whose low three bits say what it is:
//   0-3  a message: a byte picking its id (or 32 raw bits), a byte picking wParam
//        (a key from a list, any one byte, a wheel delta, 32 raw bits), and with
//        bit 3 of the step byte 32 bits of lParam
//   4    open: a byte picking OpenSettingsWindow, OpenSettingsWindowOnTab (a byte
//        of tab) or ToggleSettingsWindow
//   5    close: CloseSettingsWindow, or ToggleSettingsWindow with bit 3
//   6    a byte: focus (bit 0), Show (bit 1), a slider held (bit 2), as a frame of
//        the window would set them; left over on a closed window as well
//   7    a byte: Ctrl, ESC and the left button held (bits 0-2); with bit 3 the
//        clipboard's text (up to 300 bytes) and, bit 4, that it cannot be opened
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

#include "fakes/fake_foreign_memory.h"
#include "fakes/fake_game.h"
#include "fakes/fake_input_platform.h"
#include "fakes/fake_login_services.h"
#include "fakes/fake_suite_services.h"
#include "fakes/storage_fakes.h"
#include "login/login_engine.h"
#include "properties/fuzz_input.h"
#include "properties/fuzz_properties.h"
#include "storage/account_store.h"
#include "storage/settings.h"
#include "storage/vault.h"
#include "ui/esc_grace_gate.h"
#include "windows/input_routing.h"
#include "ui/toast.h"
#include "windows/settings_window.h"

namespace kestrovan::fuzz {

namespace {

constexpr const char* kServer = "play.example.ro:7777";
constexpr const char* kNick = "Nick";

// Messages the routing names, their neighbours, and a few that are no input at all.
constexpr uint32_t kMessages[] = {
    win_msg::kKeyDown, win_msg::kKeyUp, win_msg::kChar, win_msg::kSysKeyDown, win_msg::kSysKeyUp,
    win_msg::kMouseMove, win_msg::kLButtonDown, win_msg::kLButtonUp, win_msg::kLButtonDblClk,
    win_msg::kRButtonDown, win_msg::kRButtonUp, win_msg::kMButtonDown, win_msg::kMouseWheel,
    0x0103 /* WM_DEADCHAR */, 0x0106 /* WM_SYSCHAR */, 0x0109 /* WM_UNICHAR */, 0x0206 /* WM_RBUTTONDBLCLK */,
    0x0208 /* WM_MBUTTONUP */, 0x020B /* WM_XBUTTONDOWN */, 0x020E /* WM_MOUSEHWHEEL */,
    0x0006 /* WM_ACTIVATE */, 0x0010 /* WM_CLOSE */, 0x0286 /* WM_IME_CHAR */, 0x00FF /* WM_INPUT */};
constexpr size_t kMessageCount = sizeof kMessages / sizeof kMessages[0];

constexpr int kKeys[] = {vk::kBack,     vk::kTab, vk::kReturn, vk::kControl, vk::kEscape, vk::kSnapshot,
                         vk::kV,        vk::kF8,  'A',         'v',          0x12 /* VK_MENU */,
                         vk::kLButton,  0x2E /* VK_DELETE */,  0x25 /* VK_LEFT */, 0x76 /* VK_F7 */,
                         0x78 /* VK_F9 */};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

bool Printable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

// What the game must get while the window is open (the rest the overlay keeps).
bool GameGets(uint32_t message, uintptr_t wParam) {
  const auto key = static_cast<int32_t>(static_cast<uint32_t>(wParam));
  const bool keyDown = message == win_msg::kKeyDown || message == win_msg::kSysKeyDown;
  const bool keyUp = message == win_msg::kKeyUp || message == win_msg::kSysKeyUp;
  const bool kept = message == win_msg::kChar || message == win_msg::kMouseMove ||
                    message == win_msg::kLButtonDown || message == win_msg::kLButtonDblClk ||
                    message == win_msg::kRButtonDown || message == win_msg::kMouseWheel;
  if (keyDown) {
    return key == vk::kF8 || key == vk::kSnapshot || (key == vk::kReturn && message == win_msg::kSysKeyDown);
  }
  if (keyUp) return key != vk::kEscape;
  return !kept;
}

std::string Hex(uint64_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(v));
  return text;
}

// The state a step may change, as it stood before the step.
struct Snapshot {
  bool open, focused, showPlain, mouseWasDown, escWasDown, cursorCaptured;
  uint8_t selectedTab;
  int32_t activeSliderId;
  float listScroll;
  char text[kPasswordEntryCapacity + 1];
  size_t length;
  int clipboardReads, sealCalls, saveCalls;
  std::string toast;
  uint32_t grace;

  static Snapshot Take() {
    const SettingsWindowState& w = g_settingsWindow;
    Snapshot s{w.open,           w.entry.focused,    w.entry.showPlain, w.mouseWasDown, w.escWasDown,
               w.cursorCaptured, w.selectedTab,      w.activeSliderId,  w.listScroll,   {},
               w.entry.length,   fake::g_input.clipboardReads,          fakes::Storage().sealCalls,
               fakes::Storage().saveCalls,           g_toast.text,      g_escGrace.until};
    std::memcpy(s.text, w.entry.text, sizeof s.text);
    return s;
  }
  // What differs now, or nothing.
  std::string Changed() const {
    const Snapshot now = Take();
    if (now.open != open) return "open";
    if (now.focused != focused) return "the entry's focus";
    if (now.showPlain != showPlain) return "Show";
    if (now.mouseWasDown != mouseWasDown || now.escWasDown != escWasDown) return "the remembered presses";
    if (now.cursorCaptured != cursorCaptured) return "the cursor capture";
    if (now.selectedTab != selectedTab) return "the tab";
    if (now.activeSliderId != activeSliderId) return "the slider";
    if (now.listScroll != listScroll) return "the list scroll";
    if (now.length != length || std::memcmp(now.text, text, sizeof text) != 0) return "the entry";
    if (now.clipboardReads != clipboardReads) return "a clipboard read";
    if (now.sealCalls != sealCalls || now.saveCalls != saveCalls) return "a save";
    if (now.toast != toast) return "the toast";
    if (now.grace != grace) return "the ESC grace";
    return {};
  }
};

struct World {
  bool session = false;
  std::string model;  // what the entry must hold
};

std::string EntryFaults(const World& world) {
  const PasswordEntry& e = g_settingsWindow.entry;
  if (e.length > kPasswordEntryCapacity) return "the entry holds " + std::to_string(e.length) + " bytes";
  for (size_t i = e.length; i <= kPasswordEntryCapacity; ++i) {
    if (e.text[i] != 0) return "byte " + std::to_string(i) + " past the entry's text is not 0";
  }
  const std::string_view held(e.text, e.length);
  if (held != world.model) return "the entry holds " + Quote(held) + ", typed " + Quote(world.model);
  return {};
}

// Enter with focus: the save attempt and what it leaves of the entry.
std::string CheckSave(World& world, Snapshot& expected) {
  const fakes::StorageFake& storage = fakes::Storage();
  if (!world.session || world.model.empty()) {
    // Nothing to store: said so, and the entry stays as it was.
    const char* toast = !world.session ? "Connect to a server first" : "Enter a password first";
    if (g_toast.text != toast) return "a save with nothing to store: toast " + Quote(g_toast.text);
    if (storage.sealCalls != expected.sealCalls) return "a save with nothing to store sealed something";
    return {};
  }
  const bool stored = !storage.sealFails && storage.saveResult == VaultSaveStatus::Saved;
  if (g_toast.text != (stored ? "Saved" : "Save failed")) return "save: toast " + Quote(g_toast.text);
  if (stored) {
    const AccountRecord* account = FindAccount(kServer, "", kNick);
    PlainPassword plain;
    if (account == nullptr || !UnsealPassword(account->sealedPassword, plain) ||
        std::string_view(plain.bytes, plain.length) != world.model) {
      return "save: the account does not hold " + Quote(world.model);
    }
  }
  // Wiped whatever the store said.
  world.model.clear();
  expected.focused = expected.showPlain = false;
  return {};
}

std::string Message(FuzzInput& in, uint8_t step, World& world) {
  const uint8_t pick = in.Byte() % (kMessageCount + 1);
  const uint32_t message = pick < kMessageCount ? kMessages[pick] : in.U32();
  const uint8_t how = in.Byte();
  uintptr_t wParam = 0;
  switch (how >> 6) {
    case 0: wParam = static_cast<uintptr_t>(kKeys[how % kKeyCount]); break;
    case 1: wParam = in.Byte(); break;
    case 2: wParam = static_cast<uintptr_t>(in.U16()) << 16; break;  // a wheel delta
    default: wParam = in.U32(); break;
  }
  const intptr_t lParam = (step & 8) != 0 ? static_cast<int32_t>(in.U32()) : 0;
  const std::string what = "message " + Hex(message) + " wParam " + Hex(wParam);

  const Snapshot before = Snapshot::Take();
  const bool consumed = HandleOverlayMessage(message, wParam, lParam);
  if (!before.open) {
    if (consumed) return what + ": kept from the game while the window is closed";
    if (std::string c = before.Changed(); !c.empty()) return what + " on a closed window changed " + c;
    return EntryFaults(world);
  }
  if (consumed == GameGets(message, wParam)) {
    return what + (consumed ? ": kept from the game" : ": passed to the game") + " while the window is open";
  }
  if (!consumed) {
    if (std::string c = before.Changed(); !c.empty()) return what + " passed to the game but changed " + c;
    return EntryFaults(world);
  }

  // Kept: what it may change, by the rules; everything else stays.
  const SettingsWindowState& w = g_settingsWindow;
  const fake::InputPlatform& input = fake::g_input;
  const auto key = static_cast<int32_t>(static_cast<uint32_t>(wParam));
  const bool keyDown = message == win_msg::kKeyDown || message == win_msg::kSysKeyDown;
  Snapshot expected = before;
  if (message == win_msg::kMouseWheel) {
    const auto delta = static_cast<int16_t>(static_cast<uint16_t>(wParam >> 16));
    const float scroll = std::max(0.0f, before.listScroll - static_cast<float>(delta) * kWheelScrollPerUnit);
    if (!(w.listScroll >= 0) || std::fabs(w.listScroll - scroll) > 1e-6f * (1 + scroll)) {
      return what + ": list scroll " + std::to_string(before.listScroll) + " became " +
             std::to_string(w.listScroll);
    }
    expected.listScroll = w.listScroll;
  } else if (message == win_msg::kChar && before.focused) {
    const auto c = static_cast<uint8_t>(wParam & 0xFF);
    if (Printable(c) && world.model.size() < kPasswordEntryCapacity) {
      world.model.push_back(static_cast<char>(c));
    }
  } else if (keyDown && before.focused) {
    if (key == vk::kBack && !world.model.empty()) world.model.pop_back();
    if (key == vk::kV && input.held.count(vk::kControl) != 0) {
      ++expected.clipboardReads;
      for (const char c : input.clipboardOpen ? CText(input.clipboard) : std::string()) {
        if (Printable(static_cast<uint8_t>(c)) && world.model.size() < kPasswordEntryCapacity) {
          world.model.push_back(c);
        }
      }
    }
    if (key == vk::kEscape) {
      expected.focused = false;
      expected.escWasDown = true;
    }
    if (key == vk::kReturn) {
      if (std::string p = CheckSave(world, expected); !p.empty()) return what + ": " + p;
      expected.sealCalls = fakes::Storage().sealCalls;
      expected.saveCalls = fakes::Storage().saveCalls;
      expected.toast = g_toast.text;
    }
  }
  if (std::string p = EntryFaults(world); !p.empty()) return what + ": " + p;
  // The entry matched the model; the rest must be as the rules say.
  expected.length = w.entry.length;
  std::memcpy(expected.text, w.entry.text, sizeof expected.text);
  if (std::string c = expected.Changed(); !c.empty()) return what + " changed " + c;
  return {};
}

// Opening, closing or toggling, and what each must leave.
std::string OpenOrClose(FuzzInput& in, uint8_t step, World& world) {
  const Snapshot before = Snapshot::Take();
  const fake::InputPlatform& input = fake::g_input;
  int tab = -1;  // the tab asked for, if any
  bool opening = false;
  if ((step & 7) == 4) {
    const uint8_t how = in.Byte();
    if (how % 3 == 0) {
      OpenSettingsWindow();
      opening = true;
    } else if (how % 3 == 1) {
      tab = in.Byte();
      OpenSettingsWindowOnTab(tab);
      opening = true;
    } else {
      ToggleSettingsWindow();
      opening = !before.open;
    }
  } else if ((step & 8) != 0) {
    ToggleSettingsWindow();
    opening = !before.open;
  } else {
    CloseSettingsWindow();
  }
  const SettingsWindowState& w = g_settingsWindow;
  Snapshot expected = before;
  if (opening) {
    if (!w.open || w.entry.focused) return "opened, but not open or the entry has focus";
    if (w.mouseWasDown != (input.held.count(vk::kLButton) != 0) ||
        w.escWasDown != (input.held.count(vk::kEscape) != 0)) {
      return "opened without taking the held presses as seen";
    }
    if (!w.cursorCaptured) return "opened without the mouse";
    if (tab >= 0 && w.selectedTab != (tab != 0 ? 1 : 0)) return "opened on the wrong tab";
    expected.open = true;
    expected.focused = false;
    expected.mouseWasDown = w.mouseWasDown;
    expected.escWasDown = w.escWasDown;
    expected.cursorCaptured = true;
    expected.selectedTab = w.selectedTab;
  } else if (before.open) {
    const PasswordEntry& e = w.entry;
    world.model.clear();
    if (w.open || e.focused || e.showPlain || w.cursorCaptured || w.activeSliderId != kNoActiveSlider) {
      return "closed, but open, focused, shown, captured or a slider held";
    }
    expected.open = expected.focused = expected.showPlain = expected.cursorCaptured = false;
    expected.activeSliderId = kNoActiveSlider;
    expected.length = 0;
    std::memset(expected.text, 0, sizeof expected.text);
    // A close with ESC held may raise the grace; it never lowers it.
    if (g_escGrace.until < before.grace) return "the ESC grace went down";
    expected.grace = g_escGrace.until;
  }
  if (std::string p = EntryFaults(world); !p.empty()) return "" + p;
  // selectedTab and listScroll are kept across closing, the entry's text across opening.
  if (std::string c = expected.Changed(); !c.empty()) return "changed " + c;
  return {};
}

void ResetWorld() {
  fake::ResetForeignWorld();
  fake::ResetSuiteWorld();
  fake::ResetLoginClient();
  fake::ResetInputPlatform();
  fakes::ResetStorageFake();
  g_loginEngine = LoginEngineState();
  GetSettings() = Settings();
  AccountStore().swap(MutableAccountStore());
  g_toast = ToastSlot();
  g_settingsWindow = SettingsWindowState();
  g_escGrace = EscGraceState();
  g_fakeGame.trace.clear();
  g_fakeGame.trace.shrink_to_fit();
  g_fakeGame.calls.clear();
  g_fakeGame.calls.shrink_to_fit();
}

}  // namespace

std::string CheckInputRouting(const uint8_t* data, size_t size) {
  // Everything the steps set up goes with the input, so that an input leaves
  // nothing allocated behind (which would make every run a leak check).
  struct Reset {
    Reset() { ResetWorld(); }
    ~Reset() { ResetWorld(); }
  } reset;
  FuzzInput in(data, size);
  World world;
  const uint8_t flags = in.Byte();
  world.session = (flags & 1) != 0;
  if (world.session) fake::g_login.identity = SessionIdentity{kServer, "Example RP", "1.2.3.4:7777", kNick};
  fakes::Storage().sealFails = (flags & 2) != 0;
  if ((flags & 4) != 0) fakes::Storage().saveResult = VaultSaveStatus::WriteFailed;
  if ((flags & 8) != 0) fake::g_world.modules["Remendo.asi"] = 0x60000000;
  g_settingsWindow.listScroll = static_cast<float>(in.U16()) / 4;

  for (int n = 1; in.Left() > 0; ++n) {
    const uint8_t step = in.Byte();
    std::string problem;
    switch (step & 7) {
      case 4:
      case 5:
        problem = OpenOrClose(in, step, world);
        break;
      case 6: {
        const uint8_t bits = in.Byte();
        PasswordEntry& e = g_settingsWindow.entry;
        e.focused = (bits & 1) != 0;
        e.showPlain = (bits & 2) != 0;
        g_settingsWindow.activeSliderId = (bits & 4) != 0 ? kDelaySliderId : kNoActiveSlider;
        break;
      }
      case 7: {
        const uint8_t bits = in.Byte();
        std::set<int>& held = fake::g_input.held;
        held.clear();
        if ((bits & 1) != 0) held.insert(vk::kControl);
        if ((bits & 2) != 0) held.insert(vk::kEscape);
        if ((bits & 4) != 0) held.insert(vk::kLButton);
        if ((bits & 8) != 0) {
          fake::g_input.clipboard = in.Text(300);
          fake::g_input.clipboardOpen = (bits & 16) == 0;
        }
        break;
      }
      default:
        problem = Message(in, step, world);
        break;
    }
    if (!problem.empty()) return "step " + std::to_string(n) + ", " + problem;
  }
  return {};
}

}  // namespace kestrovan::fuzz
