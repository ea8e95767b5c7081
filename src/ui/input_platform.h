// What the overlay's input code needs from Windows: the keyboard's state now, the
// clipboard, the cursor over the game window and the game window's procedure.
// The module's implementation is input_platform_win.cpp; native tests supply a fake.
#pragma once

#include <cstddef>
#include <cstdint>

#include "storage/secret_buffer.h"

namespace kestrovan {

// The key or button is held now (GetAsyncKeyState negative).
bool IsKeyHeld(int virtualKey);

// Clipboard text for the password entry: printable ASCII only, at most 128 bytes,
// in a fixed buffer wiped when it goes.
inline constexpr size_t kClipboardTextCapacity = 128;
struct ClipboardText {
  char bytes[kClipboardTextCapacity] = {};
  size_t length = 0;

  ClipboardText() = default;
  ClipboardText(const ClipboardText&) = delete;
  ClipboardText& operator=(const ClipboardText&) = delete;
  ~ClipboardText() { SecureZero(bytes, sizeof bytes); }
};
// Appends the bytes of a clipboard text up to its NUL or its `size`th byte, whichever
// comes first, skipping every byte outside 0x20..0x7E and stopping once 128 are held.
void AppendClipboardBytes(const char* raw, size_t size, ClipboardText* out);
// The clipboard's CF_TEXT through AppendClipboardBytes, bounded by the block's
// GlobalSize; empty when there is none.
void ReadClipboardText(ClipboardText* out);

// The cursor in the game window's client pixels (GetCursorPos, then ScreenToClient
// with the window at 0xC97C1C unless that handle is 0).
void ReadCursorPosition(float* x, float* y);

}  // namespace kestrovan
