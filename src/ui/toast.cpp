#include "ui/toast.h"

#include "platform/trace.h"
#include "samp/client_platform.h"

namespace kestrovan {

ToastSlot g_toast;

void PostToast(const char* text, uint32_t durationMs) {
  // A copy first: the text may be the slot's own.
  std::string copy = text != nullptr ? text : "";
  g_toast.text = std::move(copy);
  g_toast.posted = TickCountMs();
  g_toast.until = g_toast.posted + durationMs;
  Trace("toast: %s (%u ms)", g_toast.text.c_str(), durationMs);
}

bool IsToastVisibleAt(const ToastSlot& toast, uint32_t now) {
  // Unsigned differences from the post: right across the tick's wrap, and a
  // deadline 2^31 ms or more behind reads as past, not as ahead.
  return !toast.text.empty() && now - toast.posted <= toast.until - toast.posted;
}

// No clock read while the slot is empty: idle frames ask this every time.
bool IsToastVisible() { return !g_toast.text.empty() && IsToastVisibleAt(g_toast, TickCountMs()); }

}  // namespace kestrovan
