/*
 * Reads the keyboard, the clipboard and the cursor through direct Win32 calls and keeps nothing
 * between them, so each read stands alone.
 */
#include "ui/input_platform.h"

#include <windows.h>

#include "platform/game_addresses.h"

namespace kestrovan {

bool IsKeyHeld(int virtualKey) { return GetAsyncKeyState(virtualKey) < 0; }

void ReadClipboardText(ClipboardText* out) {
  if (!OpenClipboard(nullptr)) return;
  HANDLE data = GetClipboardData(CF_TEXT);
  if (data != nullptr) {
    if (const auto* text = static_cast<const char*>(GlobalLock(data)); text != nullptr) {
      AppendClipboardBytes(text, GlobalSize(data), out);
      GlobalUnlock(data);
    }
  }
  // Reached on every path after a successful OpenClipboard, text or not: while it stays open here,
  // other programs cannot open it.
  CloseClipboard();
}

void ReadCursorPosition(float* x, float* y) {
  POINT point = {};
  GetCursorPos(&point);
  const auto window = reinterpret_cast<HWND>(
      static_cast<uintptr_t>(*reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(game::kWindowHandle))));
  if (window != nullptr) ScreenToClient(window, &point);
  *x = static_cast<float>(point.x);
  *y = static_cast<float>(point.y);
}

}  // namespace kestrovan
