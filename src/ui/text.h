// Fonts and text of the overlay: the embedded Inter typeface, the three shared
// fonts (FontSet) for the current device and scale, their glyphs rasterised by GDI
// into the overlay's atlas, and the text operations every surface uses: draw in a
// box (as given or translated), measure one line, and shorten a text to a width
// with a trailing "...".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/overlay_device.h"

namespace kestrovan {

// Format flags (DT_*) the overlay draws with.
namespace text_format {
constexpr uint32_t kLeft = 0x24;          // DT_VCENTER | DT_SINGLELINE
constexpr uint32_t kCentre = 0x25;        // DT_CENTER | DT_VCENTER | DT_SINGLELINE
constexpr uint32_t kRight = 0x26;         // DT_RIGHT | DT_VCENTER | DT_SINGLELINE
constexpr uint32_t kLeftNoClip = 0x124;   // kLeft | DT_NOCLIP
constexpr uint32_t kCentreNoClip = 0x125; // kCentre | DT_NOCLIP
constexpr uint32_t kCentreFlag = 0x1;     // DT_CENTER
constexpr uint32_t kRightFlag = 0x2;      // DT_RIGHT
constexpr uint32_t kVCentreFlag = 0x4;    // DT_VCENTER
constexpr uint32_t kNoClipFlag = 0x100;   // DT_NOCLIP
constexpr uint32_t kCalcRectFlag = 0x400; // DT_CALCRECT
// Not a DrawText flag: the text shows a typed password, so it is never traced.
constexpr uint32_t kSecret = 0x80000000;
constexpr uint32_t kMeasure = 0x420;      // DT_CALCRECT | DT_SINGLELINE
}  // namespace text_format

// One glyph of a font in the atlas: its box from the pen and the line's top, and
// where it lies in the texture.
struct Glyph {
  int16_t left = 0;
  int16_t top = 0;
  int16_t width = 0;
  int16_t height = 0;
  uint16_t atlasX = 0;
  uint16_t atlasY = 0;
  bool tried = false;    // rasterised (or found to have no outline, or no room)
  bool inAtlas = false;  // has texels to draw
  bool noRoom = false;   // has ink but found no room: the stand-in is drawn for it
};

// A font drawn from the atlas: GDI's line and advances, and the glyphs rasterised
// so far (on first use). The embedded Inter has no kerning table (nor does GDI
// report pairs for it under Wine), so a pen moves by the advances alone.
inline constexpr int32_t kUnknownAdvance = INT32_MIN;

struct GlyphFont {
  DeviceFont* gdi = nullptr;  // kept for the glyphs made on first use
  int32_t height = 0;         // the pixel height asked for
  uint32_t weight = 0;        // (zero-initialised records stay out of the module's data)
  int band = 0;               // the atlas band its glyphs live in
  int32_t lineHeight = 0;
  int32_t ascent = 0;
  int32_t advance[256] = {};  // kUnknownAdvance until asked for (printable ASCII at once)
  Glyph glyphs[256];
  uint32_t serial = 0;        // which making of the font (recorded texts name it)
  bool bandFull = false;      // a glyph found no room (traced once)
};

// The three fonts every overlay surface shares. Missing fonts mean no text.
struct FontSet {
  GlyphFont* title = nullptr;  // design size 25, weight 600
  GlyphFont* body = nullptr;   // design size 22, weight 400
  GlyphFont* small = nullptr;  // design size 18, weight 400
  const void* device = nullptr; // the device the fonts belong to
  float scale = 0.0f;           // the scale they were made for (0 after a release)
  bool registrationTried = false;
  bool registrationOk = false;
  bool interAvailable = false;
};
extern FontSet g_fontSet;

// The set can draw text: all three fonts are there (and so is the atlas they are in).
bool FontSetUsable();

// The family the embedded font is registered and asked for under. Its own name,
// "Inter", is also the name of installed Inter fonts; Wine keeps just the first
// face loaded under one name, so an installed one (italic, say) would hide ours.
constexpr const char* kInterFace = "Kestrovan Inter";
constexpr const char* kFallbackFace = "Segoe UI";
constexpr int kMinFontHeight = 11;

// The embedded font: the file followed by two zero bytes. What gets registered is
// the whole block renamed to kInterFace (RenamedFont).
const uint8_t* InterFontBlock();
uint32_t InterFontBlockSize();

// A copy of a TrueType file whose family, full, typographic and WWS family names
// read `family` and whose PostScript name is `family` without spaces. The new name
// table goes after the file; of the file's own bytes only the name table's directory
// entry and head's checksum adjustment change. Empty when the table directory or the
// name table (format 0) cannot be read.
std::vector<uint8_t> RenamedFont(const uint8_t* file, size_t size, const std::string& family);

// Makes g_fontSet valid for this device and scale: a new device releases the old
// set first, a scale 0.01 or more away rebuilds it (its glyphs rasterised into the
// atlas); the typeface is registered once per process.
void EnsureFonts(OverlayDevice* device, float scale);
// The same for the device of the frame the list belongs to (nothing without one).
struct DrawList;
void EnsureFonts(DrawList& list, float scale);
// The GDI font of one font of the set: height = round(size x scale), at least 11
// pixels; Inter when registered, "Segoe UI" when not or when Inter cannot be made.
DeviceFont* CreateScaledFont(OverlayDevice* device, float size, uint32_t weight);
// Releases the fonts, the atlas and the overlay state block (device lost, clean-up,
// new device). The registration is kept.
void ReleaseDeviceResources();

// Forgets the fonts, the atlas and the state block without releasing them, for a
// process that is ending: Direct3D and GDI may be gone by then.
void AbandonDeviceResources();

// The box (x, y, w, h) becomes the integer rectangle (x, y, x+w, y+h), truncated,
// and the text is laid out in it as DrawText does: one line, left, centred or right,
// centred vertically on the font's line, clipped to the box unless kNoClip; glyphs
// on whole pixels. A text wider than a box of more than 8 pixels is first shortened
// to it as FitText does. The text joins the frame's draw list (CurrentDrawList),
// laid out when the list is built.
void DrawTextRaw(const GlyphFont* font, const char* text, float x, float y, float w, float h, uint32_t format,
                 uint32_t colour);
// The same for the first `length` bytes of `text` (a line of a wrapped text).
void DrawTextSlice(const GlyphFont* font, const char* text, size_t length, float x, float y, float w, float h,
                   uint32_t format, uint32_t colour);
// The same as DrawTextRaw of FitText(font, text, w): the text, or its longest
// prefix that fits in w together with "...", followed by "...".
void DrawTextFitted(const GlyphFont* font, const char* text, float x, float y, float w, float h, uint32_t format,
                    uint32_t colour);
// The same with Translate(text).
void DrawTextTr(const GlyphFont* font, const char* text, float x, float y, float w, float h, uint32_t format,
                uint32_t colour);
// Width of one line: the sum of the cached advances; 0 for a missing
// font, a null or an empty text. No device call.
float MeasureTextWidth(const GlyphFont* font, const char* text);
// The text when it fits in maxWidth (or the font is missing, the text empty, the width
// 8 or less); else the longest prefix that fits together with "...", followed by "...".
std::string FitText(const GlyphFont* font, const char* text, float maxWidth);
// How many bytes of `text` go on its first line in maxWidth: all of it when it fits,
// else up to its last space that leaves the line within maxWidth (a first word
// wider than that goes whole); the caller draws the rest from after the space.
size_t WrapLength(const GlyphFont* font, const char* text, float maxWidth);
// How many bytes of `text` FitText keeps before its "...", found in one pass over
// the text; `length` when it fits whole (or is not fitted, as above).
size_t FitLength(const GlyphFont* font, const char* text, size_t length, float maxWidth);

// The developer trace's note of each text of a list drawn as it was built before
// (the ink each text's glyphs covered then): the same notes as when it was built.
struct BuiltList;
void NoteTextsAsBuilt(const DrawList& list, const BuiltList& built, OverlayDevice* notes);

}  // namespace kestrovan
