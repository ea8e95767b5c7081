// The single on-screen notice. A post replaces it at once; it is visible up to and
// including its deadline millisecond. The text is kept in English and translated
// when drawn.
#pragma once

#include <cstdint>
#include <string>

namespace kestrovan {

struct ToastSlot {
  std::string text;     // English; empty at start
  uint32_t posted = 0;  // GetTickCount value when it was posted
  uint32_t until = 0;   // GetTickCount value up to which the toast shows
};

extern ToastSlot g_toast;

// Copies the text (the slot's own text included); the deadline wraps around. Shown
// while the time since the post is at most its length, so a toast long gone never
// comes back however far the clock has run on.
void PostToast(const char* text, uint32_t durationMs);
bool IsToastVisibleAt(const ToastSlot& toast, uint32_t now);
bool IsToastVisible();

}  // namespace kestrovan
