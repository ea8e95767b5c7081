// The stand-in game's window procedure, real mouse input, the clipboard and the
// pause-menu routine.
#include "game/standin_overlay.h"
#include "game/standin_login.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestrovan::bench {

namespace {

// The game's cells around its pause menu (GTA San Andreas 1.0).
constexpr uintptr_t kPauseMenuCall = 0x53BF44;
constexpr uintptr_t kMenuActive = 0xBA67A4;
constexpr uintptr_t kPaused = 0xB7CB49;
constexpr uintptr_t kMenuKeyWord = 0xB72CA0;
constexpr uintptr_t kMenuKeyByte = 0xBA677B;

template <class T>
volatile T& Cell(uintptr_t address) {
  return *reinterpret_cast<volatile T*>(address);
}

// Input messages that reached the game's procedure, "MSG:WPARAM" in hex.
std::vector<std::string> g_messages;

bool IsInputMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}


std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

// mouse move X Y | down | up | rdown | rup | mdown | mup | wheel N: through SendInput,
// X and Y in the game window's client pixels. Answers the cursor in client pixels
// and whether the left button is down.
std::string Mouse(const std::vector<std::string>& words, HWND window) {
  if (words.size() < 2) return "ERR usage: mouse move X Y|down|up|rdown|rup|mdown|mup|wheel N";
  if (!MakeForeground(window)) return "ERR the game window is not the foreground window";
  INPUT input = {};
  input.type = INPUT_MOUSE;
  const std::string& what = words[1];
  if (what == "move" && words.size() == 4) {
    POINT p = {std::atoi(words[2].c_str()), std::atoi(words[3].c_str())};
    ClientToScreen(window, &p);
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    input.mi.dx = static_cast<LONG>((p.x * 65535LL + (w - 1) / 2) / (w - 1));
    input.mi.dy = static_cast<LONG>((p.y * 65535LL + (h - 1) / 2) / (h - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  } else if (what == "down") {
    input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  } else if (what == "up") {
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  } else if (what == "rdown") {
    input.mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
  } else if (what == "rup") {
    input.mi.dwFlags = MOUSEEVENTF_RIGHTUP;
  } else if (what == "mdown") {
    input.mi.dwFlags = MOUSEEVENTF_MIDDLEDOWN;
  } else if (what == "mup") {
    input.mi.dwFlags = MOUSEEVENTF_MIDDLEUP;
  } else if (what == "wheel" && words.size() == 3) {
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = static_cast<DWORD>(std::atoi(words[2].c_str()));
  } else {
    return "ERR usage: mouse move X Y|down|up|rdown|rup|mdown|mup|wheel N";
  }
  if (SendInput(1, &input, sizeof input) != 1) return "ERR SendInput failed";
  PumpMessages();
  POINT at = {};
  GetCursorPos(&at);
  ScreenToClient(window, &at);
  return "OK " + std::to_string(at.x) + " " + std::to_string(at.y) + (GetAsyncKeyState(VK_LBUTTON) < 0 ? " 1" : " 0");
}

// clipboard HEX: the clipboard holds the text (CF_TEXT), set through the clipboard API.
std::string SetClipboard(const std::string& hex, HWND window) {
  std::string text;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    text.push_back(static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (block == nullptr) return "ERR GlobalAlloc failed";
  char* p = static_cast<char*>(GlobalLock(block));
  std::memcpy(p, text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  if (!OpenClipboard(window)) {
    GlobalFree(block);
    return "ERR OpenClipboard failed";
  }
  EmptyClipboard();
  const bool set = SetClipboardData(CF_TEXT, block) != nullptr;
  CloseClipboard();
  if (!set) {
    GlobalFree(block);
    return "ERR SetClipboardData failed";
  }
  return "OK";
}

uint8_t g_menuObject[64];  // what the game passes in ECX
void* g_lastMenuSeen = nullptr;
int g_menuRoutineCalls = 0;

}  // namespace

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsInputMessage(message)) g_messages.push_back(Hex(message) + ":" + Hex(static_cast<uint32_t>(wParam)));
  return DefWindowProcA(window, message, wParam, lParam);
}

uint32_t __fastcall PauseMenuRoutine(void* menu, void* /*edx*/) {
  ++g_menuRoutineCalls;
  g_lastMenuSeen = menu;
  // ESC as the game's pad reads it, or as the keyboard has it now.
  const bool escape = Cell<uint16_t>(kMenuKeyWord) != 0 || Cell<uint8_t>(kMenuKeyByte) != 0 ||
                      GetAsyncKeyState(VK_ESCAPE) < 0;
  if (escape && Cell<uint8_t>(kMenuActive) == 0) {
    Cell<uint8_t>(kMenuActive) = 1;
    Cell<uint8_t>(kPaused) = 1;
  }
  return 0x1234;
}

bool DispatchOverlayCommand(const std::vector<std::string>& words, HWND window, std::string* reply) {
  const std::string& verb = words[0];
  if (verb == "wndmsgs") {  // the input messages the game's procedure received since the last call
    PumpMessages();
    std::string text = "OK ";
    for (size_t i = 0; i < g_messages.size(); ++i) text += (i ? "|" : "") + g_messages[i];
    g_messages.clear();
    *reply = text;
    return true;
  }
  if (verb == "wndproc") {  // whose procedure the game window has now: "game" or "other"
    const auto now = reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
    *reply = now == &GameWindowProc ? "OK game" : "OK other";
    return true;
  }
  if (verb == "mouse") {
    *reply = Mouse(words, window);
    return true;
  }
  if (verb == "clipboard") {
    *reply = words.size() == 2 ? SetClipboard(words[1], window) : "ERR usage: clipboard HEX";
    return true;
  }
  if (verb == "pausemenu") {
    // pausemenu [close] [esc]: the game's call at 0x53BF44 with its menu object (after
    // closing the menu, and with the pad's ESC state set when asked); answers the
    // routine's result, menu active, paused, whether the routine got the object.
    bool close = false, esc = false;
    for (size_t i = 1; i < words.size(); ++i) {
      close |= words[i] == "close";
      esc |= words[i] == "esc";
    }
    if (close) Cell<uint8_t>(kMenuActive) = Cell<uint8_t>(kPaused) = 0;
    if (esc) Cell<uint16_t>(kMenuKeyWord) = 1, Cell<uint8_t>(kMenuKeyByte) = 1;
    const int callsBefore = g_menuRoutineCalls;
    g_lastMenuSeen = nullptr;
    using Site = uint32_t(__fastcall*)(void*, void*);
    const uint32_t result = reinterpret_cast<Site>(kPauseMenuCall)(g_menuObject, nullptr);
    Cell<uint16_t>(kMenuKeyWord) = 0;
    Cell<uint8_t>(kMenuKeyByte) = 0;
    *reply = "OK " + Hex(result) + " " + std::to_string(Cell<uint8_t>(kMenuActive)) + " " +
             std::to_string(Cell<uint8_t>(kPaused)) + " " +
             std::to_string(g_menuRoutineCalls - callsBefore == 1 && g_lastMenuSeen == g_menuObject ? 1 : 0);
    return true;
  }
  return false;
}

}  // namespace kestrovan::bench
