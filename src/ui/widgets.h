// Widgets of the settings window: immediate mode, one call per widget per frame
// draws it and returns what the user did with it in that frame. A click is the
// frame in which the left button went down over the widget; nothing animates.
#pragma once

#include <cstdint>

#include "ui/draw_list.h"
#include "ui/text.h"

namespace kestrovan {

// The mouse as the window read it for the frame (viewport pixels).
struct MouseInput {
  float x = 0;
  float y = 0;
  bool down = false;     // left button held in this frame
  bool pressed = false;  // went down in this frame: the only thing that clicks
};

// Scale and caption font shared by the rows: TabBar sets both, the window sets the
// scale before its rows; they carry over between frames.
struct WidgetStyle {
  float uiScale = 1.0f;
  const GlyphFont* captionFont = nullptr;
};
extern WidgetStyle g_widgetStyle;

// Hover tint and a one-unit separator at the bottom inside the row.
void DrawRowFrame(DrawList& list, float x, float y, float w, float h, bool hovered);
// A full-width row button; `dangerKey` red (0xFFEF4444) makes its hover text light red.
bool RowButton(DrawList& list, float x, float y, float w, float h, const char* label, uint32_t dangerKey,
               const MouseInput& mouse);

struct ButtonColours {
  uint32_t fill = 0;
  uint32_t hoverFill = 0;
  uint32_t text = 0;
  uint32_t border = 0;       // 0: no outline
  uint32_t hoverBorder = 0;  // 0: the outline keeps `border`
  uint32_t hoverText = 0;    // 0: the text keeps `text`
};
// A small rounded button with its label in the small font.
bool Button(DrawList& list, float x, float y, float w, float h, float scale, const char* label,
            const ButtonColours& colours, const MouseInput& mouse);

// A label, a value text and a track over the right 46 % of the row. Returns the new
// position in 0..1; `activeId` is the slider being dragged (noneId: none).
float SliderRow(DrawList& list, const GlyphFont* font, const char* label, const char* valueText, float x,
                float y, float w, float h, float value, const MouseInput& mouse, int32_t& activeId, int32_t myId,
                int32_t noneId);

inline constexpr float kTabBarHeight = 36.0f;  // design units
// Two tabs; a press on a half selects it at once. Returns the selected tab.
uint8_t TabBar(DrawList& list, const GlyphFont* font, float x, float y, float w, const char* label0,
               const char* label1, const MouseInput& mouse, float scale, uint8_t& selectedTab);

// One option row; lengths in design units, scaled here.
struct ToggleRowContext {
  DrawList* list = nullptr;
  const GlyphFont* labelFont = nullptr;
  const GlyphFont* captionFont = nullptr;
  float scale = 1.0f;
  float left = 0;
  float right = 0;
  float mouseX = 0;
  float mouseY = 0;
  bool pressed = false;
};
bool ToggleRow(const ToggleRowContext& c, float y, const char* label, const char* explanation, bool isOn,
               float rowHeight);
// The explanation (translated) takes two lines in a row whose explanation is `width`
// pixels wide (the row's width less 114 units): such a row needs 66 units, not 48.
bool ToggleRowWrapsExplanation(const GlyphFont* captionFont, const char* explanation, float width);

// The settings window's running layout of option rows (pixels).
struct OptionRowsLayout {
  DrawList* list = nullptr;
  float contentLeft = 0;
  float contentWidth = 0;
  float y = 0;  // top of the next row; advanced by each row
  float rowHeight = 0;
  float rowGap = 0;
  MouseInput mouse;
  bool changed = false;  // a row flipped its option this frame
};
// A toggle row for `option` with its explanation (the window's text, null for
// none); a click flips it and marks the layout changed.
void ToggleRowAt(OptionRowsLayout& layout, const char* label, const char* explanation, bool& option);

}  // namespace kestrovan
