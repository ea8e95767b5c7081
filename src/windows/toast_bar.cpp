/*
 * Draws the visible toast as one box at the bottom centre, sized from its translated text and
 * scaled by the clamped viewport height.
 */
#include "windows/toast_bar.h"

#include <algorithm>

#include "ui/localization.h"
#include "ui/renderer.h"
#include "ui/text.h"
#include "ui/toast.h"

namespace kestrovan {

// A viewport 720 pixels high gives 0.667, which is raised to 0.72.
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
  // Leaves 18 scaled pixels on either side of the text; short texts still get a box 120 wide.
  const float w = std::max(textW + 36.0f * t, 120.0f * t);
  const float h = 34.0f * t;
  const float x = (W - w) * 0.5f;
  const float y = H - 60.0f * t;
  FillRoundRect(list, x, y, w, h, 4.0f * t, 0xF2101119);
  StrokeRoundRect(list, x, y, w, h, 4.0f * t, t, palette::kAccent);
  DrawTextTr(font, g_toast.text.c_str(), x, y, w, h, text_format::kCentreNoClip, palette::kText);
}

}  // namespace kestrovan
