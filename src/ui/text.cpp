// Fonts and text
// - The embedded typeface and the font set
// - Drawing, measuring and fitting
#include "ui/text.h"

#include <cmath>
#include <cstring>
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
    g_registeredFont = RenamedFont(InterFontBlock(), InterFontBlockSize(), kInterFace);
    const bool handle = !g_registeredFont.empty() &&
                        device->AddFontMemResource(g_registeredFont.data(),
                                                   static_cast<uint32_t>(g_registeredFont.size()), &count);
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
