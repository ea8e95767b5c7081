// Fonts and text
// - The embedded typeface and the font set
// - Drawing, measuring and fitting
#include "ui/text.h"

#include <cmath>
#include <utility>

#include "platform/trace.h"
#include "ui/localization.h"
#include "ui/renderer.h"

extern "C" const uint8_t kv_inter_font_block[];
extern "C" const uint8_t kv_inter_font_block_end[];

namespace kestrovan {

FontSet g_fontSet;

namespace {

constexpr float kRebuildScaleDelta = 0.01f;
constexpr const char* kEllipsis = "...";

void ReleaseFont(DeviceFont*& font) {
  if (font != nullptr) font->Release();
  font = nullptr;
}

// A frame with the settings window and a toast asks for two scales (the window's
// and the toast's): the set of the other scale is kept beside the current one, so
// such a frame makes no font at all instead of six.
struct ScaledFonts {
  DeviceFont* title = nullptr;
  DeviceFont* body = nullptr;
  DeviceFont* small = nullptr;
  float scale = 0.0f;
};
ScaledFonts g_otherScale;

void ReleaseOtherScale() {
  ReleaseFont(g_otherScale.title);
  ReleaseFont(g_otherScale.body);
  ReleaseFont(g_otherScale.small);
  g_otherScale.scale = 0.0f;
}

// The current set and the kept one change places.
void SwapWithOtherScale(FontSet& fs) {
  std::swap(fs.title, g_otherScale.title);
  std::swap(fs.body, g_otherScale.body);
  std::swap(fs.small, g_otherScale.small);
  std::swap(fs.scale, g_otherScale.scale);
}

}  // namespace

//-----------------------------------------------------------------------------
// Typeface and font set
//-----------------------------------------------------------------------------

const uint8_t* InterFontBlock() { return kv_inter_font_block; }

uint32_t InterFontBlockSize() { return static_cast<uint32_t>(kv_inter_font_block_end - kv_inter_font_block); }

void EnsureFonts(OverlayDevice* device, float scale) {
  FontSet& fs = g_fontSet;
  const void* identity = device->Identity();
  if (fs.device != nullptr && fs.device != identity) {
    // A block already made for this device belongs to the frame's open bracket
    // (BeginOverlayDraw released the old one); dropping it would leave the game's
    // state unrestored at the end of the frame.
    if (g_overlayStateBlock.block != nullptr && g_overlayStateBlock.device == identity) {
      ReleaseOtherScale();
      ReleaseFont(fs.title);
      ReleaseFont(fs.body);
      ReleaseFont(fs.small);
      fs.device = nullptr;
      fs.scale = 0.0f;
    } else {
      ReleaseDeviceResources();
    }
  }

  // Once per process; a failed registration is not retried.
  if (!fs.interAvailable && !fs.registrationTried) {
    fs.registrationTried = true;
    uint32_t count = 0;
    const bool handle = device->AddFontMemResource(InterFontBlock(), InterFontBlockSize(), &count);
    fs.registrationOk = handle && count > 0;
    Trace("fonts: registration %s, %u font(s)", fs.registrationOk ? "ok" : "failed", count);
  }
  fs.interAvailable = fs.registrationOk;

  // Only the body font decides whether the set is current.
  if (fs.body != nullptr && std::fabs(scale - fs.scale) < kRebuildScaleDelta) return;
  if (g_otherScale.body != nullptr && std::fabs(scale - g_otherScale.scale) < kRebuildScaleDelta) {
    SwapWithOtherScale(fs);
    return;
  }

  // The current set is kept for its scale; the one kept before goes.
  ReleaseOtherScale();
  if (fs.body != nullptr) {
    SwapWithOtherScale(fs);
  } else {
    ReleaseFont(fs.title);
    ReleaseFont(fs.small);
  }
  fs.device = identity;
  fs.scale = scale;
  fs.title = CreateScaledFont(device, 25.0f, 600);
  fs.body = CreateScaledFont(device, 22.0f, 400);
  fs.small = CreateScaledFont(device, 18.0f, 400);
  Trace("fonts: set for scale %.3f (%s): title %d body %d small %d", scale, fs.interAvailable ? kInterFace : kFallbackFace,
        fs.title != nullptr, fs.body != nullptr, fs.small != nullptr);
}

DeviceFont* CreateScaledFont(OverlayDevice* device, float size, uint32_t weight) {
  int32_t height = static_cast<int32_t>(size * g_fontSet.scale + 0.5f);
  if (height < kMinFontHeight + 1) height = kMinFontHeight;
  FontRequest request;
  request.height = height;
  request.weight = weight;
  request.face = g_fontSet.interAvailable ? kInterFace : kFallbackFace;
  DeviceFont* font = device->CreateFontA(request);
  if (font == nullptr) {
    request.face = kFallbackFace;
    font = device->CreateFontA(request);
  }
  return font;
}

void ReleaseDeviceResources() {
  FontSet& fs = g_fontSet;
  ReleaseOtherScale();
  ReleaseFont(fs.title);
  ReleaseFont(fs.body);
  ReleaseFont(fs.small);
  if (g_overlayStateBlock.block != nullptr) g_overlayStateBlock.block->Release();
  g_overlayStateBlock.block = nullptr;
  fs.device = nullptr;
  g_overlayStateBlock.device = nullptr;
  fs.scale = 0.0f;
}

void AbandonDeviceResources() {
  FontSet& fs = g_fontSet;
  g_otherScale = ScaledFonts{};
  fs.title = fs.body = fs.small = nullptr;
  fs.device = nullptr;
  fs.scale = 0.0f;
  g_overlayStateBlock = OverlayStateBlock{};
  g_badge = BadgeCache{};
}

//-----------------------------------------------------------------------------
// Drawing, measuring, fitting
//-----------------------------------------------------------------------------

void DrawTextRaw(DeviceFont* font, const char* text, float x, float y, float w, float h, uint32_t format,
                 uint32_t colour) {
  if (font == nullptr || text == nullptr) return;
  OverlayRect rect;
  rect.left = static_cast<int32_t>(x);
  rect.top = static_cast<int32_t>(y);
  rect.right = static_cast<int32_t>(x + w);
  rect.bottom = static_cast<int32_t>(y + h);
  font->DrawTextA(text, -1, &rect, format, colour);
}

void DrawTextTr(DeviceFont* font, const char* text, float x, float y, float w, float h, uint32_t format,
                uint32_t colour) {
  if (font == nullptr || text == nullptr) return;
  DrawTextRaw(font, Translate(text), x, y, w, h, format, colour);
}

float MeasureTextWidth(DeviceFont* font, const char* text) {
  if (font == nullptr || text == nullptr || text[0] == '\0') return 0.0f;
  OverlayRect rect;
  font->DrawTextA(text, -1, &rect, text_format::kMeasure, 0);
  return static_cast<float>(rect.right - rect.left);
}

std::string FitText(DeviceFont* font, const char* text, float maxWidth) {
  std::string copy = text != nullptr ? text : "";
  if (font == nullptr || copy.empty() || maxWidth <= 8.0f) return copy;
  if (maxWidth >= MeasureTextWidth(font, copy.c_str())) return copy;
  const float ellipsis = MeasureTextWidth(font, kEllipsis);
  // Re-measured after every removed byte: widths do not simply add up.
  while (!copy.empty()) {
    const float w = MeasureTextWidth(font, copy.c_str());
    if (w + ellipsis <= maxWidth) break;
    copy.pop_back();
  }
  copy += kEllipsis;
  return copy;
}

}  // namespace kestrovan
