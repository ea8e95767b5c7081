// Widgets
// - Row frame and row button
// - Rounded button
// - Slider row
// - Tab bar
// - Option rows (ToggleRow, ToggleRowAt)
#include "ui/widgets.h"

#include <algorithm>
#include <string>

#include "ui/localization.h"
#include "ui/renderer.h"
#include "ui/text.h"

namespace kestrovan {

// Draws the menu widgets and reads their input in one call: each takes the frame's mouse state,
// paints itself and hands back a click, a value or a tab. Nothing is remembered per widget here,
// so the caller owns the drag id, the selected tab and the option flags. The shared state is
// g_widgetStyle: TabBar stores the caption font and scale in it, and the row frame, slider and
// ToggleRowAt read them, so a tab bar with a new scale has to run before the rows that should
// follow it.
WidgetStyle g_widgetStyle;

namespace {

constexpr uint32_t kPrimaryText = 0xFFF9F8FA;
constexpr uint32_t kRowButtonText = 0xFFC5CBDA;
constexpr uint32_t kSecondaryText = 0xFFBEC0CA;
constexpr uint32_t kAccent = 0xFFFF505E;
constexpr uint32_t kSwitchOff = 0xFF555862;
// Compared with RowButton's dangerKey, never painted.
constexpr uint32_t kDangerKey = 0xFFEF4444;
constexpr uint32_t kDangerHoverText = 0xFFFCA5A5;
constexpr uint32_t kHoverTint = 0x0FFFFFFF;
constexpr uint32_t kSeparator = 0x29FFFFFF;
constexpr uint32_t kSliderTrack = 0x44FFFFFF;
constexpr uint32_t kTabBarFill = 0xCC131520;
constexpr uint32_t kTabBarBorder = 0x22FFFFFF;
constexpr uint32_t kTabDivider = 0x1CFFFFFF;
constexpr uint32_t kSelectedTabFill = 0x22FF505E;
constexpr uint32_t kHoveredTabFill = 0x12FFFFFF;

// Edges included on all four sides.
bool InsideInclusive(const MouseInput& m, float x, float y, float w, float h) {
  // A cursor exactly on an edge shared by two touching boxes is inside both: with x = 10 and w =
  // 20, 30 still counts.
  return x <= m.x && m.x <= x + w && y <= m.y && m.y <= y + h;
}

// A box given by its corners.
void FillCorners(DrawList& list, float x0, float y0, float x1, float y1, uint32_t colour) {
  FillRect(list, x0, y0, x1 - x0, y1 - y0, colour);
}

}  // namespace

//-----------------------------------------------------------------------------
// Row frame and row button
//-----------------------------------------------------------------------------

void DrawRowFrame(DrawList& list, float x, float y, float w, float h, bool hovered) {
  if (hovered) FillRect(list, x, y, w, h, kHoverTint);
  const float unit = g_widgetStyle.uiScale;
  FillCorners(list, x, y + h - unit, x + w, y + h, kSeparator);
}

bool RowButton(DrawList& list, float x, float y, float w, float h, const char* label, uint32_t dangerKey,
               const MouseInput& mouse) {
  const bool hovered = InsideInclusive(mouse, x, y, w, h);
  DrawRowFrame(list, x, y, w, h, hovered);
  uint32_t colour = kRowButtonText;
  if (hovered) colour = dangerKey == kDangerKey ? kDangerHoverText : kPrimaryText;
  if (g_fontSet.body != nullptr && label != nullptr) {
    DrawTextTr(g_fontSet.body, label, x, y, w, h, text_format::kCentreNoClip, colour);
  }
  return hovered && mouse.pressed;
}

//-----------------------------------------------------------------------------
// Rounded button
//-----------------------------------------------------------------------------

bool Button(DrawList& list, float x, float y, float w, float h, float scale, const char* label,
            const ButtonColours& c, const MouseInput& mouse) {
  const bool hovered = InsideInclusive(mouse, x, y, w, h);
  const float radius = 4.5f * scale;
  FillRoundRect(list, x, y, w, h, radius, hovered ? c.hoverFill : c.fill);
  const uint32_t outline = hovered && c.hoverBorder != 0 ? c.hoverBorder : c.border;
  if (outline != 0) StrokeRoundRect(list, x, y, w, h, radius, scale, outline);
  const uint32_t text = hovered && c.hoverText != 0 ? c.hoverText : c.text;
  if (g_fontSet.small != nullptr && label != nullptr) {
    DrawTextTr(g_fontSet.small, label, x, y, w, h, text_format::kCentreNoClip, text);
  }
  return hovered && mouse.pressed;
}

//-----------------------------------------------------------------------------
// Slider row
//-----------------------------------------------------------------------------

float SliderRow(DrawList& list, const GlyphFont* font, const char* label, const char* valueText, float x,
                float y, float w, float h, float value, const MouseInput& mouse, int32_t& activeId, int32_t myId,
                int32_t noneId) {
  const float trackX = x + 0.54f * w;
  const float trackW = 0.46f * w;
  const float s = g_widgetStyle.uiScale;
  // The whole right part of the row takes the press, not only the thin track.
  const bool hovered = trackX <= mouse.x && mouse.x <= x + w && y <= mouse.y && mouse.y < y + h;
  if (!mouse.down) activeId = noneId;  // a released button ends any drag
  if (hovered && mouse.pressed) activeId = myId;
  // The drag follows the cursor while held, also outside the row.
  if (activeId == myId && (mouse.down || mouse.pressed)) {
    value = std::clamp((mouse.x - trackX) / trackW, 0.0f, 1.0f);
  }
  DrawRowFrame(list, x, y, w, h, hovered);
  // The value ends 16 units before the track; the label has the row up to 10 units
  // before the value's text (a long label in Romanian ran into "1500 ms").
  const float valueRight = trackX - 16 * s;
  const float valueW = font != nullptr && valueText != nullptr ? MeasureTextWidth(font, Translate(valueText)) : 0;
  const float valueLeft = valueRight - std::max(72 * s, valueW);
  const float labelRight = valueRight - valueW - 10 * s;
  if (font != nullptr && label != nullptr) {
    DrawTextTr(font, label, x, y, labelRight - x, h, text_format::kLeft, kPrimaryText);
  }
  if (font != nullptr && valueText != nullptr) {
    DrawTextTr(font, valueText, valueLeft, y, valueRight - valueLeft, h, text_format::kRight, kSecondaryText);
  }
  const float cy = y + 0.5f * h;
  FillCorners(list, trackX, cy - s, trackX + trackW, cy + s, kSliderTrack);
  if (value > 0) FillCorners(list, trackX, cy - s, trackX + trackW * value, cy + s, kAccent);
  const float kx = trackX + trackW * value - 2 * s;
  FillCorners(list, kx, cy - 10 * s, kx + 4 * s, cy + 10 * s, kPrimaryText);
  return value;
}

//-----------------------------------------------------------------------------
// Tab bar
//-----------------------------------------------------------------------------

uint8_t TabBar(DrawList& list, const GlyphFont* font, float x, float y, float w, const char* label0,
               const char* label1, const MouseInput& mouse, float scale, uint8_t& selectedTab) {
  g_widgetStyle.captionFont = font;
  g_widgetStyle.uiScale = scale;
  const float barH = kTabBarHeight * scale;
  const float half = 0.5f * w;
  // Right edge and bottom excluded; the exact middle belongs to the right tab.
  if (mouse.pressed && x <= mouse.x && mouse.x < x + w && y <= mouse.y && mouse.y < y + barH) {
    selectedTab = mouse.x >= x + half ? 1 : 0;
  }
  FillRect(list, x, y, w, barH, kTabBarFill);
  FillCorners(list, x, y, x + w, y + scale, kTabBarBorder);
  FillCorners(list, x, y + barH - scale, x + w, y + barH, kTabBarBorder);
  FillCorners(list, x, y, x + scale, y + barH, kTabBarBorder);
  FillCorners(list, x + w - scale, y, x + w, y + barH, kTabBarBorder);
  FillCorners(list, x + half - 0.5f * scale, y + 6 * scale, x + half + 0.5f * scale, y + barH - 6 * scale,
              kTabDivider);
  const char* labels[2] = {label0, label1};
  for (uint8_t i = 0; i < 2; ++i) {
    const float tabX = x + i * half;
    const float tabR = tabX + half;
    const bool hovered = tabX <= mouse.x && mouse.x < tabR && y <= mouse.y && mouse.y < y + barH;
    uint32_t text = kSecondaryText;
    if (selectedTab == i) {
      FillCorners(list, tabX + scale, y + scale, tabR - scale, y + barH - scale, kSelectedTabFill);
      FillCorners(list, tabX, y + barH - 2 * scale, tabR, y + barH, kAccent);
      text = kPrimaryText;
    } else if (hovered) {
      FillCorners(list, tabX + scale, y + scale, tabR - scale, y + barH - scale, kHoveredTabFill);
      text = kPrimaryText;
    }
    if (font != nullptr && labels[i] != nullptr) {
      DrawTextTr(font, labels[i], tabX, y, half, barH, text_format::kCentre, text);
    }
  }
  return selectedTab;
}

//-----------------------------------------------------------------------------
// Option rows
//-----------------------------------------------------------------------------

bool ToggleRowWrapsExplanation(const GlyphFont* captionFont, const char* explanation, float width) {
  if (captionFont == nullptr || explanation == nullptr) return false;
  const char* shown = Translate(explanation);
  return shown[WrapLength(captionFont, shown, width)] != '\0';
}

bool ToggleRow(const ToggleRowContext& c, float y, const char* label, const char* explanation, bool isOn,
               float rowH) {
  const float k = c.scale;
  DrawList& list = *c.list;
  const float cy = y + 0.5f * rowH;
  const bool hovered = c.left * k <= c.mouseX && c.mouseX < c.right * k && y * k <= c.mouseY &&
                       c.mouseY < (y + rowH) * k;
  if (hovered) FillCorners(list, (c.left - 12) * k, y * k, (c.right + 12) * k, (y + rowH - 1) * k, kHoverTint);
  // An explanation too long for one line goes on two under the label (the row is
  // made taller for it: ToggleRowWrapsExplanation).
  const char* shown = explanation != nullptr ? Translate(explanation) : nullptr;
  const float explanationW = (c.right - 114 - c.left) * k;
  const size_t firstLine = shown != nullptr && c.captionFont != nullptr ? WrapLength(c.captionFont, shown, explanationW) : 0;
  const bool twoLines = shown != nullptr && c.captionFont != nullptr && shown[firstLine] != '\0';
  if (c.labelFont != nullptr) {
    const float labelY = explanation != nullptr ? y + 2 : y;
    const float labelH = twoLines ? 22 : explanation != nullptr ? 0.46f * rowH : rowH;
    DrawTextTr(c.labelFont, label, c.left * k, labelY * k, (c.right - 128 - c.left) * k, labelH * k,
               text_format::kLeft, kPrimaryText);
  }
  if (twoLines) {
    DrawTextSlice(c.captionFont, shown, firstLine, c.left * k, (y + 23) * k, explanationW, 19 * k, text_format::kLeft,
                kSecondaryText);
    DrawTextRaw(c.captionFont, shown + firstLine + 1, c.left * k, (y + 42) * k, explanationW, 19 * k,
                text_format::kLeft, kSecondaryText);
  } else if (shown != nullptr && c.captionFont != nullptr) {
    DrawTextRaw(c.captionFont, shown, c.left * k, (y + 0.48f * rowH) * k, explanationW, 0.45f * rowH * k,
                text_format::kLeft, kSecondaryText);
  }
  FillCorners(list, c.left * k, (y + rowH - 1) * k, c.right * k, (y + rowH) * k, kSeparator);
  if (c.captionFont != nullptr) {
    DrawTextTr(c.captionFont, isOn ? "ON" : "OFF", (c.right - 112) * k, y * k, 46 * k, rowH * k, text_format::kRight,
               isOn ? kPrimaryText : kSecondaryText);
  }
  FillPill(list, (c.right - 48) * k, (cy - 13) * k, 48 * k, 26 * k, 13 * k, isOn ? kAccent : kSwitchOff);
  const float knobX = isOn ? c.right - 23 : c.right - 45;
  FillPill(list, knobX * k, (cy - 10) * k, 20 * k, 20 * k, 10 * k, kPrimaryText);
  return hovered && c.pressed;
}

void ToggleRowAt(OptionRowsLayout& layout, const char* label, const char* explanation, bool& option) {
  const float scale = g_widgetStyle.uiScale;
  ToggleRowContext c;
  c.list = layout.list;
  c.labelFont = g_fontSet.body;
  c.captionFont = g_widgetStyle.captionFont;
  c.scale = scale;
  c.left = layout.contentLeft / scale;
  c.right = (layout.contentLeft + layout.contentWidth) / scale;
  c.mouseX = layout.mouse.x;
  c.mouseY = layout.mouse.y;
  c.pressed = layout.mouse.pressed;
  if (ToggleRow(c, layout.y / scale, label, explanation, option, layout.rowHeight / scale)) {
    option = !option;
    layout.changed = true;
  }
  layout.y += layout.rowGap + layout.rowHeight;
}

}  // namespace kestrovan
