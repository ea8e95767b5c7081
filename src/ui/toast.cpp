#include "ui/toast.h"

#include "platform/trace.h"
#include "samp/client_platform.h"

namespace kestrovan {

ToastSlot g_toast;

void PostToast(const char* text, uint32_t durationMs) {
  // A copy first: the text may be the slot's own.
  std::string copy = text != nullptr ? text : "";
  g_toast.text = std::move(copy);
  g_toast.until = TickCountMs() + durationMs;
  Trace("toast: %s (%u ms)", g_toast.text.c_str(), durationMs);
}

bool IsToastVisibleAt(const ToastSlot& toast, uint32_t now) {
  // Unsigned difference, so the deadline still works across the tick's wrap.
  return !toast.text.empty() && static_cast<int32_t>(toast.until - now) >= 0;
}

bool IsToastVisible() { return IsToastVisibleAt(g_toast, TickCountMs()); }

}  // namespace kestrovan
