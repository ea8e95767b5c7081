#include "ui/toast.h"

#include <algorithm>

#include "platform/trace.h"
#include "samp/client_platform.h"
#include "ui/localization.h"
#include "ui/renderer.h"
#include "ui/text.h"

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

float BottomBarScale(float viewportHeight) { return std::clamp(viewportHeight / 1080.0f, 0.72f, 1.35f); }

void DrawToast(DrawList& list, const OverlayViewport& viewport) {
  if (!IsToastVisible()) return;
  const float W = static_cast<float>(viewport.width);
  const float H = static_cast<float>(viewport.height);
  const float t = BottomBarScale(H);
  EnsureFonts(list, t);
  const GlyphFont* font = g_fontSet.small;
  if (font == nullptr) return;
  const float textW = MeasureTextWidth(font, Translate(g_toast.text.c_str()));
  const float w = std::max(textW + 36.0f * t, 120.0f * t);
  const float h = 34.0f * t;
  const float x = (W - w) * 0.5f;
  const float y = H - 60.0f * t;
  FillRoundRect(list, x, y, w, h, 4.0f * t, 0xF2101119);
  StrokeRoundRect(list, x, y, w, h, 4.0f * t, t, palette::kAccent);
  DrawTextTr(font, g_toast.text.c_str(), x, y, w, h, text_format::kCentreNoClip, palette::kText);
}

}  // namespace kestrovan
