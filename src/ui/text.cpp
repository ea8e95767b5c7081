// Fonts and text
// - The embedded typeface and the font set
// - Drawing, measuring and fitting
#include "ui/text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/trace.h"
#include "ui/atlas.h"
#include "ui/localization.h"
#include "ui/renderer.h"

extern "C" const uint8_t kv_inter_font_block[];
extern "C" const uint8_t kv_inter_font_block_end[];

namespace kestrovan {

FontSet g_fontSet;

namespace {

constexpr float kRebuildScaleDelta = 0.01f;
constexpr const char* kEllipsis = "...";

// The renamed font handed to the system; kept for the life of the process, like
// the registration.
std::vector<uint8_t> g_registeredFont;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}
// The sum of big-endian 32-bit words, the last one padded with zeros.
uint32_t TableChecksum(const uint8_t* p, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; i += 4) {
    uint8_t word[4] = {};
    std::memcpy(word, p + i, length - i < 4 ? length - i : 4);
    sum += Get32(word);
  }
  return sum;
}
void PadToFour(std::vector<uint8_t>* bytes) { bytes->resize((bytes->size() + 3) & ~size_t{3}, 0); }

// Two slots of three fonts, each slot's glyphs in its own atlas band: a frame with
// the settings window and a toast asks for two scales (the window's and the
// toast's), and the set of the other scale is kept beside the current one, so such
// a frame builds nothing.
constexpr int kTitle = 0, kBody = 1, kSmall = 2;
constexpr float kFontSizes[3] = {25.0f, 22.0f, 18.0f};
constexpr uint32_t kFontWeights[3] = {600, 400, 400};
constexpr uint8_t kStandIn = '?';  // drawn for a byte that finds no room
constexpr uint8_t kFirstAsked = 32, kLastAsked = 126;  // advances asked for when a font is made

struct FontSlot {
  GlyphFont fonts[3];
  bool made[3] = {};
  float scale = 0.0f;
};
FontSlot g_slots[kAtlasBands];
int g_current = 0;

void ReleaseSlot(int index) {
  FontSlot& slot = g_slots[index];
  for (GlyphFont& f : slot.fonts) {
    if (f.gdi != nullptr) f.gdi->Release();
  }
  slot = FontSlot{};
}

void PointSetAtCurrent() {
  FontSlot& slot = g_slots[g_current];
  FontSet& fs = g_fontSet;
  fs.title = slot.made[kTitle] ? &slot.fonts[kTitle] : nullptr;
  fs.body = slot.made[kBody] ? &slot.fonts[kBody] : nullptr;
  fs.small = slot.made[kSmall] ? &slot.fonts[kSmall] : nullptr;
  fs.scale = slot.scale;
}

// Into the locked atlas; false when the band has no room left.
bool PlaceGlyph(GlyphFont& f, uint8_t byte) {
  Glyph& g = f.glyphs[byte];
  g.tried = true;
  GlyphImage image;
  if (f.gdi == nullptr || !f.gdi->Rasterise(byte, &image)) return true;
  if (image.width <= 0 || image.height <= 0 || image.coverage == nullptr) return true;  // a space
  int x = 0, y = 0;
  if (!AllocateInBand(f.band, image.width, image.height, &x, &y)) return false;
  StageGlyph(x, y, image.width, image.height, image.coverage);
  g.left = static_cast<int16_t>(image.left);
  g.top = static_cast<int16_t>(image.top);
  g.width = static_cast<int16_t>(image.width);
  g.height = static_cast<int16_t>(image.height);
  g.atlasX = static_cast<uint16_t>(x);
  g.atlasY = static_cast<uint16_t>(y);
  g.inAtlas = true;
  return true;
}

// GDI's line and advances; the glyphs are rasterised when first drawn.
void MakeGlyphFont(GlyphFont& f, DeviceFont* gdi, int32_t height, uint32_t weight, int band) {
  f = GlyphFont{};
  f.gdi = gdi;
  f.height = height;
  f.weight = weight;
  f.band = band;
  const FontMetrics metrics = gdi->Metrics();
  f.lineHeight = metrics.height;
  f.ascent = metrics.ascent;
  std::fill(std::begin(f.advance), std::end(f.advance), kUnknownAdvance);
  gdi->Advances(kFirstAsked, kLastAsked, &f.advance[kFirstAsked]);
  static uint32_t madeFonts = 0;
  f.serial = ++madeFonts;
}

// A slot's three fonts at this scale, their glyphs in the slot's band.
void BuildSlot(OverlayDevice* device, int index, float scale) {
  ReleaseSlot(index);
  FontSlot& slot = g_slots[index];
  slot.scale = scale;
  g_fontSet.scale = scale;  // CreateScaledFont reads it
  if (EnsureAtlas(device) == nullptr) return;
  ResetAtlasBand(index);
  for (int i = 0; i < 3; ++i) {
    DeviceFont* gdi = CreateScaledFont(device, kFontSizes[i], kFontWeights[i]);
    if (gdi == nullptr) continue;
    int32_t height = static_cast<int32_t>(kFontSizes[i] * scale + 0.5f);
    if (height < kMinFontHeight + 1) height = kMinFontHeight;
    MakeGlyphFont(slot.fonts[i], gdi, height, kFontWeights[i], index);
    slot.made[i] = true;
  }
}

// A byte's advance, asked of GDI the first time a byte beyond printable ASCII is met.
int FetchAdvance(const GlyphFont& font, uint8_t byte) {
  auto& f = const_cast<GlyphFont&>(font);
  f.advance[byte] = 0;
  if (f.gdi != nullptr) f.gdi->Advances(byte, byte, &f.advance[byte]);
  return f.advance[byte];
}

inline int AdvanceOf(const GlyphFont& f, uint8_t byte) {
  const int a = f.advance[byte];
  return a != kUnknownAdvance ? a : FetchAdvance(f, byte);
}

int LineWidth(const GlyphFont& f, const unsigned char* text) {
  int width = 0;
  for (const unsigned char* p = text; *p != 0; ++p) width += AdvanceOf(f, *p);
  return width;
}

// A byte's glyph, rasterised into the atlas when first drawn (the atlas stays locked
// until the frame's list is drawn). Without room its glyph is the stand-in's (itself
// rasterised then if it was not yet), and the font says so once.
const Glyph& GlyphFor(const GlyphFont& font, uint8_t byte);

// The common case inline: a glyph already tried that found its room (or needs none).
inline const Glyph& KnownGlyphFor(const GlyphFont& font, uint8_t byte) {
  const Glyph& g = font.glyphs[byte];
  return g.tried && !g.noRoom ? g : GlyphFor(font, byte);
}

const Glyph& GlyphFor(const GlyphFont& font, uint8_t byte) {
  auto& f = const_cast<GlyphFont&>(font);
  Glyph& g = f.glyphs[byte];
  // A glyph's fate is decided once: what it was when first met it stays (a space
  // stays a space however full the band gets), so a list built again is the same.
  if (g.tried) return g.noRoom && byte != kStandIn ? GlyphFor(font, kStandIn) : g;
  if (byte < 32) {
    g.tried = true;
    return g;
  }
  // Without the atlas nothing of the glyph is drawn; it is tried again.
  if (g_atlas.texture == nullptr) {
    MarkBuildIncomplete();  // not kept: the next frame builds and tries again
    return g;
  }
  // The stand-in takes its room first: it is there for any byte that finds none.
  if (byte != kStandIn && !f.glyphs[kStandIn].tried && !PlaceGlyph(f, kStandIn)) {
    f.glyphs[kStandIn].noRoom = true;
  }
  if (!PlaceGlyph(f, byte)) {
    g.noRoom = true;
    if (!f.bandFull) Trace("fonts: no room for byte 0x%02X of the %d px font; '?' is drawn instead", byte, f.height);
    f.bandFull = true;
    return byte != kStandIn ? GlyphFor(font, kStandIn) : g;
  }
  return g;
}

}  // namespace

//-----------------------------------------------------------------------------
// Typeface and font set
//-----------------------------------------------------------------------------

const uint8_t* InterFontBlock() { return kv_inter_font_block; }

uint32_t InterFontBlockSize() { return static_cast<uint32_t>(kv_inter_font_block_end - kv_inter_font_block); }

std::vector<uint8_t> RenamedFont(const uint8_t* file, size_t size, const std::string& family) {
  if (file == nullptr || size < 12) return {};
  const size_t tables = Get16(file + 4);
  if (12 + tables * 16 > size) return {};
  size_t nameEntry = 0, headEntry = 0;
  for (size_t i = 0; i < tables; ++i) {
    const uint8_t* entry = file + 12 + i * 16;
    if (std::memcmp(entry, "name", 4) == 0) nameEntry = 12 + i * 16;
    if (std::memcmp(entry, "head", 4) == 0) headEntry = 12 + i * 16;
  }
  if (nameEntry == 0) return {};
  const uint32_t offset = Get32(file + nameEntry + 8);
  const uint32_t length = Get32(file + nameEntry + 12);
  if (offset > size || length > size - offset || length < 6) return {};
  const uint8_t* name = file + offset;
  const uint32_t count = Get16(name + 2);
  const uint32_t strings = Get16(name + 4);
  if (Get16(name) != 0 || 6 + count * 12 > length || 6 + count * 12 > 0xFFFF || strings > length) return {};

  std::string postScript;
  for (char c : family) {
    if (c != ' ') postScript += c;
  }
  std::vector<uint8_t> table(name, name + 6 + count * 12);
  std::vector<uint8_t> storage;
  Put16(&table[4], 6 + count * 12);
  for (uint32_t r = 0; r < count; ++r) {
    uint8_t* record = &table[6 + r * 12];
    const uint16_t platform = Get16(record);
    const uint16_t id = Get16(record + 6);
    const uint32_t at = storage.size();
    const std::string* replacement = nullptr;
    if (id == 1 || id == 4 || id == 16 || id == 21) replacement = &family;
    if (id == 6) replacement = &postScript;
    if (replacement != nullptr) {
      // Unicode and Windows names are UTF-16BE, Macintosh ones single bytes.
      const bool wide = platform == 0 || platform == 3;
      for (char c : *replacement) {
        if (wide) storage.push_back(0);
        storage.push_back(static_cast<uint8_t>(c));
      }
    } else {
      const uint32_t from = strings + Get16(record + 10);
      const uint32_t bytes = Get16(record + 8);
      if (from > length || bytes > length - from) return {};
      storage.insert(storage.end(), name + from, name + from + bytes);
    }
    if (storage.size() > 0xFFFF) return {};
    Put16(record + 8, static_cast<uint32_t>(storage.size()) - at);
    Put16(record + 10, at);
  }
  table.insert(table.end(), storage.begin(), storage.end());

  std::vector<uint8_t> out(file, file + size);
  PadToFour(&out);
  const uint32_t tableAt = static_cast<uint32_t>(out.size());
  out.insert(out.end(), table.begin(), table.end());
  PadToFour(&out);
  Put32(&out[nameEntry + 4], TableChecksum(table.data(), table.size()));
  Put32(&out[nameEntry + 8], tableAt);
  Put32(&out[nameEntry + 12], static_cast<uint32_t>(table.size()));
  // The whole file's checksum lives in head.checkSumAdjustment.
  if (headEntry != 0) {
    const uint32_t head = Get32(file + headEntry + 8);
    if (head <= size - 12) {
      Put32(&out[head + 8], 0);
      Put32(&out[head + 8], 0xB1B0AFBAu - TableChecksum(out.data(), out.size()));
    }
  }
  return out;
}

bool FontSetUsable() {
  const FontSet& fs = g_fontSet;
  return fs.title != nullptr && fs.body != nullptr && fs.small != nullptr && g_atlas.texture != nullptr;
}

void EnsureFonts(OverlayDevice* device, float scale) {
  FontSet& fs = g_fontSet;
  const void* identity = device->Identity();
  if (fs.device != nullptr && fs.device != identity) {
    // A block already made for this device belongs to the frame's open bracket
    // (BeginOverlayDraw released the old one); dropping it would leave the game's
    // state unrestored at the end of the frame.
    if (g_overlayStateBlock.block != nullptr && g_overlayStateBlock.device == identity) {
      for (int i = 0; i < kAtlasBands; ++i) ReleaseSlot(i);
      ReleaseAtlas();
      PointSetAtCurrent();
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
    g_registeredFont = RenamedFont(InterFontBlock(), InterFontBlockSize(), kInterFace);
    const bool handle = !g_registeredFont.empty() &&
                        device->AddFontMemResource(g_registeredFont.data(),
                                                   static_cast<uint32_t>(g_registeredFont.size()), &count);
    fs.registrationOk = handle && count > 0;
    Trace("fonts: registration %s, %u font(s)", fs.registrationOk ? "ok" : "failed", count);
  }
  fs.interAvailable = fs.registrationOk;

  // Only the body font decides whether the set is current.
  const int other = 1 - g_current;
  if (fs.body != nullptr && std::fabs(scale - fs.scale) < kRebuildScaleDelta) return;
  if (g_slots[other].made[kBody] && std::fabs(scale - g_slots[other].scale) < kRebuildScaleDelta) {
    g_current = other;
    PointSetAtCurrent();
    return;
  }

  // The current set is kept for its scale; the one kept before goes.
  const int target = fs.body != nullptr ? other : g_current;
  fs.device = identity;
  BuildSlot(device, target, scale);
  g_current = target;
  PointSetAtCurrent();
  Trace("fonts: set for scale %.3f (%s): title %d body %d small %d, atlas %d", scale,
        fs.interAvailable ? kInterFace : kFallbackFace, fs.title != nullptr, fs.body != nullptr,
        fs.small != nullptr, g_atlas.texture != nullptr);
}

DeviceFont* CreateScaledFont(OverlayDevice* device, float size, uint32_t weight) {
  int32_t height = static_cast<int32_t>(size * g_fontSet.scale + 0.5f);
  if (height < kMinFontHeight + 1) height = kMinFontHeight;
  FontRequest request;
  request.height = height;
  request.weight = weight;
  request.face = g_fontSet.interAvailable ? kInterFace : kFallbackFace;
  DeviceFont* font = device->CreateGdiFont(request);
  if (font == nullptr) {
    request.face = kFallbackFace;
    font = device->CreateGdiFont(request);
  }
  return font;
}

void ReleaseDeviceResources() {
  FontSet& fs = g_fontSet;
  for (int i = 0; i < kAtlasBands; ++i) ReleaseSlot(i);
  g_current = 0;
  PointSetAtCurrent();
  ReleaseAtlas();
  if (g_overlayStateBlock.block != nullptr) g_overlayStateBlock.block->Release();
  g_overlayStateBlock.block = nullptr;
  ReleaseOverlayGeometry();
  fs.device = nullptr;
  g_overlayStateBlock.device = nullptr;
  fs.scale = 0.0f;
}

void EnsureFonts(DrawList& list, float scale) {
  if (list.device != nullptr) EnsureFonts(list.device, scale);
}

void AbandonDeviceResources() {
  FontSet& fs = g_fontSet;
  ForgetRecordedDrawing();
  for (FontSlot& slot : g_slots) slot = FontSlot{};
  g_current = 0;
  fs.title = fs.body = fs.small = nullptr;
  fs.device = nullptr;
  fs.scale = 0.0f;
  g_overlayStateBlock = OverlayStateBlock{};
  KeptFrame& kept = g_keptFrame;
  kept.geometry = nullptr;
  kept.device = nullptr;
  kept.tried = false;
  kept.valid = false;
  kept.topValid = false;
  g_atlas.texture = nullptr;
  g_atlas.device = nullptr;
  g_atlas.staged.clear();
  g_atlas.coverage.clear();
  g_overlayFrame.main.device = g_overlayFrame.top.device = nullptr;
}

//-----------------------------------------------------------------------------
// Drawing, measuring, fitting
//-----------------------------------------------------------------------------

namespace {

struct TextLine {
  OverlayRect rect;  // the box
  int top = 0;       // the glyphs' line
  bool clip = false;
  uint32_t colour = 0;
};

// Appends the glyph quads of `length` bytes from `pen` and returns the pen after
// them; the quads' pixels (within the box when clipped) join `ink`. With
// `onlyKnown`, stops at the first byte whose glyph is not made yet (which would be
// rasterised) and returns false in `allKnown`.
int LayOutGlyphs(const GlyphFont& font, const unsigned char* bytes, size_t length, int pen, const TextLine& line,
                 OverlayRect* ink, bool onlyKnown, bool* allKnown) {
  const OverlayRect& rect = line.rect;
  GlyphQuads quads = BeginGlyphQuads(length);
  size_t left = length;
  for (const unsigned char* p = bytes; *p != 0; ++p, --left) {
    if (quads.vertex == quads.first + 4 * quads.room) {  // a text longer than one room
      EndGlyphQuads(quads);
      quads = BeginGlyphQuads(left);
    }
    if (onlyKnown) {
      const Glyph& known = font.glyphs[*p];
      if (!known.tried || known.noRoom) {
        *allKnown = false;
        break;
      }
    }
    const Glyph& g = KnownGlyphFor(font, *p);
    if (g.inAtlas) {
      int x0 = pen + g.left, y0 = line.top + g.top, x1 = x0 + g.width, y1 = y0 + g.height;
      int u0 = g.atlasX, v0 = g.atlasY;
      if (line.clip) {
        if (x0 < rect.left) { u0 += rect.left - x0; x0 = rect.left; }
        if (y0 < rect.top) { v0 += rect.top - y0; y0 = rect.top; }
        x1 = std::min(x1, rect.right);
        y1 = std::min(y1, rect.bottom);
      }
      if (x0 < x1 && y0 < y1) {
        AppendGlyphQuad(quads, x0, y0, x1, y1, u0, v0, line.colour);
        *ink = OverlayRect{std::min(ink->left, x0), std::min(ink->top, y0), std::max(ink->right, x1),
                           std::max(ink->bottom, y1)};
      }
    }
    pen += AdvanceOf(font, *p);
  }
  EndGlyphQuads(quads);
  return pen;
}

// What shows of the glyphs: within the clip rectangle, when one is set; empty when none.
OverlayRect ShownInk(OverlayRect ink) {
  OverlayRect c;
  if (BuildingClip(&c)) {
    ink = OverlayRect{std::max(ink.left, c.left), std::max(ink.top, c.top), std::min(ink.right, c.right),
                      std::min(ink.bottom, c.bottom)};
  }
  if (ink.left >= ink.right || ink.top >= ink.bottom) ink = OverlayRect{};
  return ink;
}

constexpr OverlayRect kNoInk{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

// A text command's line: its box (truncated to whole pixels) and where its glyphs sit.
TextLine LineOf(const GlyphFont& font, const DrawCommand& c) {
  TextLine line;
  OverlayRect& rect = line.rect;
  const float x = c.f[0], y = c.f[1], w = c.f[2], h = c.f[3];
  rect.left = static_cast<int32_t>(x);
  rect.top = static_cast<int32_t>(y);
  rect.right = static_cast<int32_t>(x + w);
  rect.bottom = static_cast<int32_t>(y + h);
  line.top = rect.top;
  if ((c.extra & text_format::kVCentreFlag) != 0) line.top = rect.top + (rect.bottom - rect.top - font.lineHeight) / 2;
  line.clip = (c.extra & text_format::kNoClipFlag) == 0;
  line.colour = c.colour;
  return line;
}

// Gives a copy's storage back with its bytes wiped (a shown password's).
void WipeString(std::string& s) {
  if (!s.empty()) WipeBytes(s.data(), s.size());
  s.clear();
  s.shrink_to_fit();
}

}  // namespace

void DrawTextRaw(const GlyphFont* font, const char* text, float x, float y, float w, float h, uint32_t format,
                 uint32_t colour) {
  if (font == nullptr || text == nullptr || (format & text_format::kCalcRectFlag) != 0) return;
  AddText(CurrentDrawList(), font, font->serial, text, x, y, w, h, format, colour);
}

void DrawTextSlice(const GlyphFont* font, const char* text, size_t length, float x, float y, float w, float h,
                   uint32_t format, uint32_t colour) {
  if (font == nullptr || text == nullptr || (format & text_format::kCalcRectFlag) != 0) return;
  AddTextParts(CurrentDrawList(), font, font->serial, text, length, nullptr, 0, x, y, w, h, format, colour);
}

void DrawTextFitted(const GlyphFont* font, const char* text, float x, float y, float w, float h, uint32_t format,
                    uint32_t colour) {
  if (font == nullptr || text == nullptr || (format & text_format::kCalcRectFlag) != 0) return;
  const size_t length = std::char_traits<char>::length(text);
  const size_t keep = FitLength(font, text, length, w);
  if (keep == length) {
    AddTextParts(CurrentDrawList(), font, font->serial, text, length, nullptr, 0, x, y, w, h, format, colour);
  } else {
    AddTextParts(CurrentDrawList(), font, font->serial, text, keep, kEllipsis, std::char_traits<char>::length(kEllipsis),
                 x, y, w, h, format, colour);
  }
}

OverlayRect LayOutTextCommand(const DrawList& list, const DrawCommand& c, OverlayDevice* notes) {
  const auto* font = static_cast<const GlyphFont*>(c.font);
  // A font made again since (another scale in its slot) is not the one recorded.
  if (font == nullptr || font->serial != c.fontSerial) {
    MarkBuildIncomplete();
    return OverlayRect{};
  }
  const char* text = list.text.data() + c.textStart;
  const uint32_t format = c.extra;
  const TextLine line = LineOf(*font, c);
  const OverlayRect& rect = line.rect;
  const int boxWidth = rect.right - rect.left;
  const auto fitsBox = [boxWidth](int width) { return width <= boxWidth || boxWidth <= 8; };
  const auto noted = [&](OverlayRect ink, const char* shown) {
    ink = ShownInk(ink);
    if (notes != nullptr) notes->NoteText(line.rect, ink, format, line.colour, shown);
    return ink;
  };

  // A line from the box's left edge is laid out as it is measured: only a text
  // found too wide for its box, or one meeting a glyph not made yet, is laid out
  // again below (what was appended for it taken back).
  size_t length = c.textLength;
  BuiltList& built = *BuildingList();
  bool measured = false;  // `width` is the text's, found as it was laid out
  int width = 0;
  if ((format & (text_format::kCentreFlag | text_format::kRightFlag)) == 0 && length <= kMaxGlyphQuads) {
    const size_t vertices = built.vertices.size(), indices = built.indices.size(), batches = built.batches.size();
    OverlayRect ink = kNoInk;
    bool allKnown = true;
    const int pen = LayOutGlyphs(*font, reinterpret_cast<const unsigned char*>(text), length, rect.left, line, &ink,
                                 true, &allKnown);
    if (allKnown && fitsBox(pen - rect.left)) return noted(ink, text);
    measured = allKnown;
    width = pen - rect.left;
    built.vertices.Truncate(vertices);
    built.indices.Truncate(indices);
    built.batches.Truncate(batches);
  }

  // A text wider than its box is shortened to it with "...": nothing runs out of
  // its box into its neighbours.
  std::string fitted;
  if (!measured) width = LineWidth(*font, reinterpret_cast<const unsigned char*>(text));
  if (!fitsBox(width)) {
    fitted = FitText(font, text, static_cast<float>(boxWidth));
    text = fitted.c_str();
    length = fitted.size();
    width = LineWidth(*font, reinterpret_cast<const unsigned char*>(text));
  }
  // Where DrawText puts a single line; integer halves as it rounds them.
  int pen = rect.left;
  if ((format & (text_format::kCentreFlag | text_format::kRightFlag)) != 0) {
    pen = (format & text_format::kCentreFlag) != 0 ? rect.left + (boxWidth - width) / 2 : rect.right - width;
  }
  OverlayRect ink = kNoInk;
  LayOutGlyphs(*font, reinterpret_cast<const unsigned char*>(text), length, pen, line, &ink, false, nullptr);
  const OverlayRect shown = noted(ink, text);
  if ((format & text_format::kSecret) != 0) WipeString(fitted);
  return shown;
}

void NoteTextAsBuilt(const DrawList& list, const DrawCommand& c, const OverlayRect& ink, OverlayDevice* notes) {
  const auto* font = static_cast<const GlyphFont*>(c.font);
  if (font == nullptr) return;
  const TextLine line = LineOf(*font, c);
  const char* text = list.text.data() + c.textStart;
  const int boxWidth = line.rect.right - line.rect.left;
  const int width = LineWidth(*font, reinterpret_cast<const unsigned char*>(text));
  std::string fitted;
  if (width > boxWidth && boxWidth > 8) fitted = FitText(font, text, static_cast<float>(boxWidth));
  notes->NoteText(line.rect, ink, c.extra, line.colour, fitted.empty() ? text : fitted.c_str());
}

void NoteTextsAsBuilt(const DrawList& list, const BuiltList& built, OverlayDevice* notes) {
  size_t k = 0;
  for (size_t i = 0; i < list.commands.size(); ++i) {
    const DrawCommand& c = list.commands[i];
    if (c.op != DrawOp::Text) continue;
    const OverlayRect ink = k < built.inks.size() ? built.inks[k] : OverlayRect{};
    ++k;
    NoteTextAsBuilt(list, c, ink, notes);
  }
}

void DrawTextTr(const GlyphFont* font, const char* text, float x, float y, float w, float h, uint32_t format,
                uint32_t colour) {
  if (font == nullptr || text == nullptr) return;
  DrawTextRaw(font, Translate(text), x, y, w, h, format, colour);
}

float MeasureTextWidth(const GlyphFont* font, const char* text) {
  if (font == nullptr || text == nullptr || text[0] == '\0') return 0.0f;
  return static_cast<float>(LineWidth(*font, reinterpret_cast<const unsigned char*>(text)));
}

size_t FitLength(const GlyphFont* font, const char* text, size_t length, float maxWidth) {
  if (font == nullptr || text == nullptr || length == 0 || maxWidth <= 8.0f) return length;
  const GlyphFont& f = *font;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // A prefix of k bytes measures as its advances.
  const float ellipsis = MeasureTextWidth(font, kEllipsis);
  int inner = 0;  // the prefix's advances
  size_t fits = 0;
  for (size_t k = 1; k <= length; ++k) {
    inner += AdvanceOf(f, bytes[k - 1]);
    const int width = inner;
    if (k == length) {
      if (maxWidth >= static_cast<float>(width)) return length;
    } else if (static_cast<float>(width) + ellipsis <= maxWidth) {
      fits = k;
    }
  }
  // Only prefixes shorter than the whole text are tried with "...".
  return fits;
}

size_t WrapLength(const GlyphFont* font, const char* text, float maxWidth) {
  if (text == nullptr) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (font == nullptr) return std::char_traits<char>::length(text);
  // One pass: the width before each space is the sum of the advances up to it.
  const GlyphFont& f = *font;
  size_t best = std::string::npos, first = std::string::npos;
  int width = 0;
  bool fitsSoFar = true;  // every prefix before a space so far measured within maxWidth
  size_t i = 0;
  for (; bytes[i] != 0; ++i) {
    if (bytes[i] == ' ') {
      if (first == std::string::npos) first = i;
      if (fitsSoFar && static_cast<float>(width) <= maxWidth) {
        best = i;
      } else {
        fitsSoFar = false;
      }
    }
    width += AdvanceOf(f, bytes[i]);
  }
  if (static_cast<float>(width) <= maxWidth) return i;
  if (best != std::string::npos) return best;
  return first == std::string::npos ? i : first;
}

std::string FitText(const GlyphFont* font, const char* text, float maxWidth) {
  std::string copy = text != nullptr ? text : "";
  const size_t keep = FitLength(font, copy.c_str(), copy.size(), maxWidth);
  if (keep == copy.size()) return copy;
  copy.resize(keep);
  copy += kEllipsis;
  return copy;
}

}  // namespace kestrovan
