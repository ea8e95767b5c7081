// Fonts and text of the overlay: the embedded Inter typeface, the three shared
// fonts (FontSet) for the current device and scale, and the text operations every
// surface uses: draw in a box (as given or translated), measure one line, and
// shorten a text to a width with a trailing "...".
#pragma once

#include <cstdint>
#include <string>

#include "ui/overlay_device.h"

namespace kestrovan {

// Format flags (DT_*) the overlay draws with.
namespace text_format {
constexpr uint32_t kLeft = 0x24;          // DT_VCENTER | DT_SINGLELINE
constexpr uint32_t kCentre = 0x25;        // DT_CENTER | DT_VCENTER | DT_SINGLELINE
constexpr uint32_t kRight = 0x26;         // DT_RIGHT | DT_VCENTER | DT_SINGLELINE
constexpr uint32_t kLeftNoClip = 0x124;   // kLeft | DT_NOCLIP
constexpr uint32_t kCentreNoClip = 0x125; // kCentre | DT_NOCLIP
constexpr uint32_t kMeasure = 0x420;      // DT_CALCRECT | DT_SINGLELINE
}  // namespace text_format

// The three fonts every overlay surface shares. Missing fonts mean no text.
struct FontSet {
  DeviceFont* title = nullptr;  // design size 25, weight 600
  DeviceFont* body = nullptr;   // design size 22, weight 400
  DeviceFont* small = nullptr;  // design size 18, weight 400
  const void* device = nullptr; // the device the fonts belong to
  float scale = 0.0f;           // the scale they were made for (0 after a release)
  bool registrationTried = false;
  bool registrationOk = false;
  bool interAvailable = false;
};
extern FontSet g_fontSet;

constexpr const char* kInterFace = "Inter";
constexpr const char* kFallbackFace = "Segoe UI";
constexpr int kMinFontHeight = 11;

// The embedded font: the file followed by two zero bytes; the whole block is what
// gets registered.
const uint8_t* InterFontBlock();
uint32_t InterFontBlockSize();

// Makes g_fontSet valid for this device and scale: a new device releases the old
// set first, a scale 0.01 or more away rebuilds it; the typeface is registered once
// per process.
void EnsureFonts(OverlayDevice* device, float scale);
// One font of the set: height = round(size x scale), at least 11 pixels; Inter when
// registered, "Segoe UI" when not or when Inter cannot be made.
DeviceFont* CreateScaledFont(OverlayDevice* device, float size, uint32_t weight);
// Releases the fonts and the overlay state block (device lost, clean-up, new device).
// The registration is kept.
void ReleaseDeviceResources();

// Forgets the fonts, the state block and the badge without releasing them, for a
// process that is ending: Direct3D and D3DX may be gone by then.
void AbandonDeviceResources();

// The box (x, y, w, h) becomes the integer rectangle (x, y, x+w, y+h), truncated.
void DrawTextRaw(DeviceFont* font, const char* text, float x, float y, float w, float h, uint32_t format,
                 uint32_t colour);
// The same with Translate(text).
void DrawTextTr(DeviceFont* font, const char* text, float x, float y, float w, float h, uint32_t format,
                uint32_t colour);
// Width of one line; 0 for a missing font, a null or an empty text (no device call).
float MeasureTextWidth(DeviceFont* font, const char* text);
// The text when it fits in maxWidth (or the font is missing, the text empty, the width
// 8 or less); else the longest prefix that fits together with "...", followed by "...".
std::string FitText(DeviceFont* font, const char* text, float maxWidth);

}  // namespace kestrovan
