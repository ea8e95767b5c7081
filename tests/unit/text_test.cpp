// Fonts and text against the recording device and its fonts of known glyph widths:
// the embedded block, registration once per process, the three fonts and their
// sizes, rebuilds on scale and device changes, release; the glyphs in the atlas,
// the layout of each format, bytes rasterised on first use and a full
// band; measuring and fitting; the renamed copy of the font that gets registered.
#include "ui/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_game.h"
#include "fakes/fake_overlay_device.h"
#include "fakes/storage_fakes.h"
#include "ui/atlas.h"
#include "ui/renderer.h"

namespace kestrovan {
namespace {

uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

uint32_t WordSum(const uint8_t* p, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum += static_cast<uint32_t>(p[i]) << (24 - 8 * (i % 4));
  return sum;
}

struct TableEntry {
  uint32_t checksum = 0, offset = 0, length = 0;
};

std::map<std::string, TableEntry> Directory(const std::vector<uint8_t>& font) {
  std::map<std::string, TableEntry> tables;
  for (uint32_t i = 0; i < Be16(&font[4]); ++i) {
    const uint8_t* e = &font[12 + i * 16];
    tables[std::string(reinterpret_cast<const char*>(e), 4)] = {Be32(e + 4), Be32(e + 8), Be32(e + 12)};
  }
  return tables;
}

// The Windows (platform 3) English names by id, as ASCII.
std::map<uint32_t, std::string> WindowsNames(const std::vector<uint8_t>& font) {
  const TableEntry name = Directory(font).at("name");
  const uint8_t* t = &font[name.offset];
  std::map<uint32_t, std::string> names;
  for (uint32_t r = 0; r < Be16(t + 2); ++r) {
    const uint8_t* rec = t + 6 + r * 12;
    if (Be16(rec) != 3) continue;
    const uint8_t* text = t + Be16(t + 4) + Be16(rec + 10);
    std::string ascii;
    for (uint32_t i = 1; i < Be16(rec + 8); i += 2) ascii += static_cast<char>(text[i]);
    names[Be16(rec + 6)] = ascii;
  }
  return names;
}

std::vector<uint8_t> Block() { return std::vector<uint8_t>(InterFontBlock(), InterFontBlock() + InterFontBlockSize()); }

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakeWorld();
    fakes::ResetStorageFake();
  }
  void TearDown() override { ResetFakeWorld(); }

  std::vector<const DeviceCall*> Made() const { return device.Calls("CreateFont"); }

  FakeOverlayDevice device;
};

TEST_F(TextTest, TheFontFileIsEmbeddedByteForByteWithTwoZeroBytes) {
  std::ifstream file(KV_SOURCE_DIR "/assets/Inter-roman.var.ttf", std::ios::binary);
  ASSERT_TRUE(file.good());
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100000u);
  ASSERT_EQ(InterFontBlockSize(), bytes.size() + 2);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), InterFontBlock()));
  EXPECT_EQ(InterFontBlock()[bytes.size()], 0);
  EXPECT_EQ(InterFontBlock()[bytes.size() + 1], 0);
  // A TrueType file: version 1.0 in its first four bytes.
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 1);
}

TEST_F(TextTest, TheRenamedFontHasItsOwnFamilyAndKeepsEveryOtherTable) {
  const std::vector<uint8_t> block = Block();
  const std::vector<uint8_t> renamed = RenamedFont(block.data(), block.size(), kInterFace);
  ASSERT_GT(renamed.size(), block.size());
  EXPECT_EQ(renamed.size() % 4, 0u);

  const std::map<uint32_t, std::string> before = WindowsNames(block);
  const std::map<uint32_t, std::string> after = WindowsNames(renamed);
  EXPECT_EQ(before.at(1), "Inter");
  EXPECT_EQ(after.at(1), "Kestrovan Inter");
  EXPECT_EQ(after.at(4), "Kestrovan Inter");
  EXPECT_EQ(after.at(6), "KestrovanInter");
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [id, text] : before) {
    if (id == 1 || id == 4 || id == 6 || id == 16 || id == 21) continue;
    EXPECT_EQ(after.at(id), text) << "name " << id;
  }

  // Every other table where it was, byte for byte; the name table after the file.
  const auto oldTables = Directory(block);
  const auto newTables = Directory(renamed);
  ASSERT_EQ(newTables.size(), oldTables.size());
  for (const auto& [tag, entry] : oldTables) {
    SCOPED_TRACE(tag);
    const TableEntry& now = newTables.at(tag);
    // head's own sum leaves out its checkSumAdjustment.
    const uint32_t adjustment = tag == "head" ? Be32(&renamed[now.offset + 8]) : 0;
    EXPECT_EQ(now.checksum, WordSum(&renamed[now.offset], now.length) - adjustment);
    if (tag == "name") {
      EXPECT_GE(now.offset, block.size());
      EXPECT_EQ(now.offset % 4, 0u);
      continue;
    }
    EXPECT_EQ(now.offset, entry.offset);
    EXPECT_EQ(now.length, entry.length);
    // head differs in checkSumAdjustment only.
    for (uint32_t i = 0; i < entry.length; ++i) {
      if (tag == "head" && i >= 8 && i < 12) continue;
      if (renamed[entry.offset + i] != block[entry.offset + i]) {
        ADD_FAILURE() << "byte " << i << " changed";
        break;
      }
    }
  }
  EXPECT_EQ(WordSum(renamed.data(), renamed.size()), 0xB1B0AFBAu) << "whole-file checksum";
}

TEST_F(TextTest, AFontThatCannotBeReadIsNotRenamed) {
  const std::vector<uint8_t> block = Block();
  const uint32_t nameEntry = [&] {
    for (uint32_t i = 0; i < Be16(&block[4]); ++i) {
      if (std::memcmp(&block[12 + i * 16], "name", 4) == 0) return 12 + i * 16;
    }
    return 0u;
  }();
  ASSERT_NE(nameEntry, 0u);
  const uint32_t nameAt = Be32(&block[nameEntry + 8]);
  struct Case {
    const char* what;
    size_t at;      // byte to overwrite
    uint8_t value;
    size_t size;    // bytes handed over
  };
  const Case cases[] = {
      {"shorter than a header", 0, 0, 11},
      {"directory past the end", 4, 0xFF, block.size()},
      {"no name table", nameEntry, 'x', block.size()},
      {"name table past the end", nameEntry + 8, 0x7F, block.size()},
      {"name table format 1", nameAt + 1, 1, block.size()},
      {"a name past its table", nameAt + 6 + 2 * 12 + 10, 0xFF, block.size()},  // the third record's offset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = block;
    bad[c.at] = c.value;
    EXPECT_TRUE(RenamedFont(bad.data(), c.size, kInterFace).empty());
  }
  EXPECT_TRUE(RenamedFont(nullptr, 100, kInterFace).empty());
}

TEST_F(TextTest, FirstUseRegistersTheRenamedBlockAndMakesThreeInterFonts) {
  EnsureFonts(&device, 1.0f);
  const auto registered = device.Calls("AddFontMemResource");
  ASSERT_EQ(registered.size(), 1u);
  const std::vector<uint8_t> block = Block();
  const std::vector<uint8_t> renamed = RenamedFont(block.data(), block.size(), kInterFace);
  ASSERT_EQ(registered[0]->a, renamed.size());
  EXPECT_EQ(std::memcmp(registered[0]->object, renamed.data(), renamed.size()), 0);
  EXPECT_TRUE(g_fontSet.interAvailable);

  const auto made = Made();
  ASSERT_EQ(made.size(), 3u);
  struct Want {
    int height;
    uint32_t weight;
    const GlyphFont* font;
  };
  const Want want[] = {{25, 600, g_fontSet.title}, {22, 400, g_fontSet.body}, {18, 400, g_fontSet.small}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(made[i]->font.height, want[i].height);
    EXPECT_EQ(made[i]->font.weight, want[i].weight);
    EXPECT_EQ(made[i]->font.width, 0u);
    EXPECT_EQ(made[i]->font.mipLevels, 1u);
    EXPECT_FALSE(made[i]->font.italic);
    EXPECT_EQ(made[i]->font.charSet, 1u);
    EXPECT_EQ(made[i]->font.outputPrecision, 4u);
    EXPECT_EQ(made[i]->font.quality, 5u);
    EXPECT_EQ(made[i]->font.pitchAndFamily, 0u);
    EXPECT_EQ(made[i]->text, kInterFace);
    ASSERT_NE(want[i].font, nullptr);
    EXPECT_EQ(made[i]->object, want[i].font->gdi);
    EXPECT_EQ(want[i].font->height, want[i].height);
    EXPECT_EQ(want[i].font->lineHeight, want[i].height);
  }
  EXPECT_EQ(g_fontSet.device, &device);
  EXPECT_EQ(g_fontSet.scale, 1.0f);
  EXPECT_TRUE(FontSetUsable());
  // The set is the fonts' lines and advances: no glyph is rasterised until
  // it is drawn, and then once, the atlas locked once for all of a frame's.
  for (int c = 0; c <= 255; ++c) EXPECT_EQ(device.rasterised[c], 0u) << c;
  EXPECT_EQ(device.textures.size(), 1u);
  BeginOverlayDraw(&device);
  device.Clear();
  DrawTextRaw(g_fontSet.body, "Hello", 0, 0, 300, 30, 0x24, 0xFFFFFFFF);
  DrawTextRaw(g_fontSet.body, "Help", 0, 40, 300, 30, 0x24, 0xFFFFFFFF);
  EXPECT_EQ(device.Calls("UnlockRect").size(), 0u) << "the atlas stays locked while the frame draws texts";
  EndOverlayDraw(&device);
  for (int c : {'H', 'e', 'l', 'o', 'p', '?'}) EXPECT_EQ(device.rasterised[c], 1u) << static_cast<char>(c);
  EXPECT_EQ(device.rasterised['a'], 0u);
  ASSERT_EQ(device.Calls("LockRect").size(), 1u);
  EXPECT_EQ(device.Calls("UnlockRect").size(), 1u);
  // Only the rows the new glyphs are in, not the whole texture.
  const OverlayRect locked = device.Calls("LockRect")[0]->rect;
  EXPECT_EQ(locked.top, g_fontSet.body->glyphs['H'].atlasY);
  EXPECT_LE(locked.bottom - locked.top, g_fontSet.body->lineHeight);
  const std::vector<std::string> lines = device.Lines();
  EXPECT_LT(std::find(lines.begin(), lines.end(), "UnlockRect") - lines.begin(),
            std::find(lines.begin(), lines.end(), "DrawIndexedPrimitiveUP 4 18") - lines.begin())
      << "unlocked before the list is drawn";
}

TEST_F(TextTest, SmallScalesStopAtTheElevenPixelFloor) {
  struct Case {
    float scale;
    int title, body, small;
  };
  for (const Case c : {Case{0.4f, 11, 11, 11}, Case{0.5f, 13, 11, 11}, Case{0.72f, 18, 16, 13},
                       Case{1.35f, 34, 30, 24}}) {
    SCOPED_TRACE(c.scale);
    ReleaseDeviceResources();
    device.Clear();
    EnsureFonts(&device, c.scale);
    const auto made = Made();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->font.height, c.title);
    EXPECT_EQ(made[1]->font.height, c.body);
    EXPECT_EQ(made[2]->font.height, c.small);
  }
}

TEST_F(TextTest, ScaleWithinOneHundredthKeepsTheSetAndFartherRebuildsIt) {
  EnsureFonts(&device, 1.0f);
  const GlyphFont* body = g_fontSet.body;
  EnsureFonts(&device, 1.005f);
  EnsureFonts(&device, 0.991f);
  EXPECT_EQ(Made().size(), 3u);
  EXPECT_EQ(g_fontSet.body, body);
  EnsureFonts(&device, 1.02f);
  EXPECT_EQ(Made().size(), 6u);
  EXPECT_EQ(g_fontSet.scale, 1.02f);
  EXPECT_EQ(device.Calls("AddFontMemResource").size(), 1u);
  // The set of the other scale is kept: going back and forth makes nothing new
  // (a frame with the settings window and a toast asks for both).
  EXPECT_TRUE(device.Calls("ReleaseFont").empty());
  EnsureFonts(&device, 1.0f);
  EXPECT_EQ(g_fontSet.body, body);
  EnsureFonts(&device, 1.02f);
  EnsureFonts(&device, 1.003f);
  EXPECT_EQ(Made().size(), 6u);
  // A third scale replaces the set used longest ago.
  EnsureFonts(&device, 1.02f);
  EnsureFonts(&device, 1.5f);
  EXPECT_EQ(Made().size(), 9u);
  EXPECT_EQ(device.Calls("ReleaseFont").size(), 3u);
  EXPECT_TRUE(device.fonts[1]->released);
  EXPECT_FALSE(device.fonts[4]->released);
  EXPECT_EQ(g_fontSet.scale, 1.5f);
  // Both sets go with the device's resources.
  ReleaseDeviceResources();
  EXPECT_EQ(device.Calls("ReleaseFont").size(), 9u);
}

TEST_F(TextTest, ANewDeviceReleasesFontsAndStateBlockBeforeTheNewSet) {
  EnsureFonts(&device, 1.0f);
  BeginOverlayDraw(&device);
  FakeOverlayDevice other;
  EnsureFonts(&other, 1.0f);
  EXPECT_EQ(device.Calls("ReleaseFont").size(), 3u);
  EXPECT_EQ(device.Calls("ReleaseStateBlock").size(), 1u);
  EXPECT_EQ(g_overlayStateBlock.block, nullptr);
  EXPECT_EQ(other.Calls("CreateFont").size(), 3u);
  EXPECT_TRUE(other.Calls("AddFontMemResource").empty()) << "registered again";
  EXPECT_EQ(g_fontSet.device, &other);
}

TEST_F(TextTest, ReleaseKeepsTheRegistrationAndTheNextUseRebuilds) {
  EnsureFonts(&device, 1.0f);
  BeginOverlayDraw(&device);
  ReleaseDeviceResources();
  EXPECT_EQ(g_fontSet.title, nullptr);
  EXPECT_EQ(g_fontSet.body, nullptr);
  EXPECT_EQ(g_fontSet.small, nullptr);
  EXPECT_EQ(g_fontSet.device, nullptr);
  EXPECT_EQ(g_fontSet.scale, 0.0f);
  EXPECT_EQ(g_overlayStateBlock.block, nullptr);
  EXPECT_TRUE(device.stateBlocks[0]->released);
  EXPECT_TRUE(g_fontSet.registrationTried);
  ReleaseDeviceResources();  // twice is harmless
  EnsureFonts(&device, 1.0f);
  EXPECT_EQ(Made().size(), 6u);
  EXPECT_EQ(device.Calls("AddFontMemResource").size(), 1u);
}

TEST_F(TextTest, FailedRegistrationMeansSegoeUiForTheRestOfTheProcess) {
  for (const bool handle : {false, true}) {
    SCOPED_TRACE(handle);
    ResetFakeWorld();
    FakeOverlayDevice fresh;
    fresh.addFontOk = handle;  // with a handle but zero fonts it fails too
    fresh.addFontCount = 0;
    EnsureFonts(&fresh, 1.0f);
    EXPECT_FALSE(g_fontSet.interAvailable);
    for (const DeviceCall* c : fresh.Calls("CreateFont")) EXPECT_EQ(c->text, "Segoe UI");
    ReleaseDeviceResources();
    EnsureFonts(&fresh, 1.0f);
    EXPECT_EQ(fresh.Calls("AddFontMemResource").size(), 1u);
  }
}

TEST_F(TextTest, FontsThatCannotBeMadeWithInterAreMadeWithSegoeUi) {
  device.failingFace = kInterFace;
  EnsureFonts(&device, 1.0f);
  const auto made = Made();
  ASSERT_EQ(made.size(), 6u);
  EXPECT_EQ(made[0]->text, kInterFace);
  EXPECT_EQ(made[1]->text, "Segoe UI");
  EXPECT_NE(g_fontSet.small, nullptr);

  // Without any font the set stays empty and is tried again while the body is missing.
  ResetFakeWorld();
  FakeOverlayDevice none;
  none.fontsFail = true;
  EnsureFonts(&none, 1.0f);
  EXPECT_EQ(g_fontSet.body, nullptr);
  EXPECT_FALSE(FontSetUsable());
  EnsureFonts(&none, 1.0f);
  EXPECT_EQ(none.Calls("CreateFont").size(), 12u);

  // Without the atlas there is no set either, and it is tried again.
  ResetFakeWorld();
  FakeOverlayDevice noTexture;
  noTexture.textureFails = true;
  EnsureFonts(&noTexture, 1.0f);
  EXPECT_FALSE(FontSetUsable());
  noTexture.textureFails = false;
  EnsureFonts(&noTexture, 1.0f);
  EXPECT_TRUE(FontSetUsable());
}

TEST_F(TextTest, OnlyTheBodyFontDecidesWhetherTheSetIsCurrent) {
  // The title font fails (both faces), the body exists: no retry at the same scale.
  int calls = 0;
  device.onCall = [&](const DeviceCall& c) {
    if (c.name == "CreateFont" && ++calls == 2) device.fontsFail = false;  // the title's two tries fail
  };
  device.fontsFail = true;
  EnsureFonts(&device, 1.0f);
  EXPECT_EQ(g_fontSet.title, nullptr);
  ASSERT_NE(g_fontSet.body, nullptr);
  const size_t made = Made().size();
  EnsureFonts(&device, 1.0f);
  EXPECT_EQ(Made().size(), made);
}

TEST_F(TextTest, MeasuringAndDrawing) {
  EnsureFonts(&device, 1.0f);
  const GlyphFont* font = g_fontSet.small;
  device.Clear();
  EXPECT_EQ(MeasureTextWidth(font, ""), 0.0f);
  EXPECT_EQ(MeasureTextWidth(font, nullptr), 0.0f);
  EXPECT_EQ(MeasureTextWidth(nullptr, "Saved"), 0.0f);
  EXPECT_EQ(MeasureTextWidth(font, "Saved"), 35.0f);
  EXPECT_EQ(MeasureTextWidth(font, "will"), 20.0f);
  // A font asks for printable ASCII's advances when it is made, any other byte's when
  // it first meets it, once.
  EXPECT_EQ(device.advancesAsked['a'], 3u);
  EXPECT_EQ(device.advancesAsked[0xE9], 0u);
  EXPECT_EQ(MeasureTextWidth(font, "caf\xE9"), 28.0f);  // a byte with no glyph yet
  EXPECT_EQ(MeasureTextWidth(font, "caf\xE9"), 28.0f);
  EXPECT_EQ(device.advancesAsked[0xE9], 1u);
  EXPECT_TRUE(device.calls.empty()) << "a measure made a device call";
  EXPECT_EQ(device.rasterised[0xE9], 0u);

  BeginOverlayDraw(&device);
  device.Clear();
  // The texts recorded since the last look, laid out (as the frame's end does) and noted.
  size_t laidOut = 0;
  const auto layOut = [&] {
    BuiltList built;
    BuildDrawList(CurrentDrawList(), built, laidOut, SIZE_MAX, &device);
    laidOut = CurrentDrawList().commands.size();
  };
  DrawTextRaw(font, "{E8E8F0}Hi", 10.7f, 20.2f, 90.9f, 5.5f, 0x125, 0xFFF9F8FA);
  EXPECT_TRUE(device.Calls("DrawText").empty()) << "laid out when the list is built";
  layOut();
  ASSERT_EQ(device.Calls("DrawText").size(), 1u);
  const DeviceCall& drawn = *device.Calls("DrawText")[0];
  EXPECT_EQ(drawn.text, "{E8E8F0}Hi");  // drawn verbatim
  EXPECT_EQ(drawn.a, 0x125u);
  EXPECT_EQ(drawn.b, 0xFFF9F8FAu);
  EXPECT_EQ(drawn.rect.left, 10);
  EXPECT_EQ(drawn.rect.top, 20);
  EXPECT_EQ(drawn.rect.right, 101);
  EXPECT_EQ(drawn.rect.bottom, 25);
  DrawTextRaw(nullptr, "x", 0, 0, 1, 1, 0, 0);
  DrawTextRaw(font, nullptr, 0, 0, 1, 1, 0, 0);
  DrawTextRaw(font, "x", 0, 0, 1, 1, text_format::kMeasure, 0);  // calculate only: nothing drawn
  layOut();
  EXPECT_EQ(device.Calls("DrawText").size(), 1u);

  fakes::Storage().romanianUi = true;
  DrawTextTr(font, "Saved", 0, 0, 100, 20, 0x125, 0);
  DrawTextTr(font, "Not in the table", 0, 0, 100, 20, 0x125, 0);
  layOut();
  EXPECT_EQ(device.Calls("DrawText")[1]->text, "Salvat");
  EXPECT_EQ(device.Calls("DrawText")[2]->text, "Not in the table");

  // A text wider than its box is fitted to it; a box of 8 pixels or less is left be.
  for (uint32_t format : {0x24u, 0x125u, 0x26u}) {
    DrawTextRaw(font, "Password", 0, 0, 47, 20, format, 0);
    layOut();
    EXPECT_EQ(device.Calls("DrawText").back()->text, "Pass...") << format;
  }
  DrawTextRaw(font, "Password", 0, 0, 8, 20, 0x124, 0);
  layOut();
  EXPECT_EQ(device.Calls("DrawText").back()->text, "Password");
  EXPECT_TRUE(device.Draws().empty()) << "texts draw with the list";
  EndOverlayDraw(&device);
  EXPECT_EQ(device.Draws().size(), 1u);
}

// The glyph quads of one text: (x0, y0) of each, in pixels, and the texel it starts at.
struct Quad {
  int x0, y0, x1, y1, u, v;
};
std::vector<Quad> Quads(const std::vector<OverlayVertex>& shape) {
  std::vector<Quad> out;
  for (size_t i = 0; i + 5 < shape.size(); i += 6) {
    const OverlayVertex& a = shape[i];
    const OverlayVertex& d = shape[i + 4];
    out.push_back(Quad{static_cast<int>(a.x + 0.5f), static_cast<int>(a.y + 0.5f), static_cast<int>(d.x + 0.5f),
                       static_cast<int>(d.y + 0.5f), static_cast<int>(a.u * kAtlasWidth + 0.5f),
                       static_cast<int>(a.v * kAtlasHeight + 0.5f)});
    // Whole pixels: every corner half a pixel before a pixel's edge, texels the same size.
    EXPECT_EQ(a.x + 0.5f, std::floor(a.x + 0.5f));
    EXPECT_EQ(a.y + 0.5f, std::floor(a.y + 0.5f));
    EXPECT_NEAR((d.u - a.u) * kAtlasWidth, d.x - a.x, 1e-3);
    EXPECT_NEAR((d.v - a.v) * kAtlasHeight, d.y - a.y, 1e-3);
  }
  return out;
}

TEST_F(TextTest, EachFormatPlacesTheLineAsDrawTextDoesOnWholePixels) {
  EnsureFonts(&device, 1.0f);
  const GlyphFont* font = g_fontSet.small;  // 18 px line, ascent 14; "ab" is 14 px wide
  ASSERT_EQ(font->lineHeight, 18);
  struct Case {
    uint32_t format;
    float x, y, w, h;
    int firstX, top;  // the first glyph's top left
    size_t glyphs;
    int lastRight;    // the last glyph's right edge
  };
  const Case cases[] = {
      {0x24, 10, 20, 100, 30, 10, 26, 2, 23},    // left, (30 - 18) / 2 = 6 down
      {0x25, 10, 20, 100, 30, 53, 26, 2, 66},    // centre: 10 + (100 - 14) / 2 = 53
      {0x26, 10, 20, 100, 30, 96, 26, 2, 109},   // right: 110 - 14
      {0x25, 10, 20, 101, 31, 53, 26, 2, 66},    // integer halves round down
      {0x124, 10, 20, 5, 10, 10, 16, 2, 23},     // no clip: beyond a box too small, 4 up
      {0x24, 10, 20, 5, 10, 10, 20, 1, 15},      // clipped to it: the second glyph is outside
      {0x420, 10, 20, 100, 30, 0, 0, 0, 0},      // calculate only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    BeginOverlayDraw(&device);
    device.Clear();
    DrawTextRaw(font, "ab", c.x, c.y, c.w, c.h, c.format, 0xFF102030);
    EndOverlayDraw(&device);
    const auto shapes = device.Shapes();
    if (c.glyphs == 0) {
      EXPECT_TRUE(shapes.empty());
      continue;
    }
    ASSERT_EQ(shapes.size(), 1u);
    const std::vector<Quad> quads = Quads(shapes[0]);
    ASSERT_EQ(quads.size(), c.glyphs);
    EXPECT_EQ(quads[0].x0, c.firstX);
    EXPECT_EQ(quads[0].y0, c.top);
    EXPECT_EQ(quads.back().x1, c.lastRight);
    for (const OverlayVertex& v : shapes[0]) EXPECT_EQ(v.colour, 0xFF102030u);
    // The trace gets the pixels the glyphs cover.
    const DeviceCall& noted = *device.Calls("DrawText").at(0);
    EXPECT_EQ(noted.ink.left, quads[0].x0);
    EXPECT_EQ(noted.ink.top, quads[0].y0);
    EXPECT_EQ(noted.ink.right, quads.back().x1);
    EXPECT_EQ(noted.ink.bottom, quads.back().y1);
    // The glyph's texels: the clipped one starts where its box was cut.
    const Glyph& a = font->glyphs['a'];
    EXPECT_EQ(quads[0].u, a.atlasX);
    EXPECT_EQ(quads[0].v, a.atlasY + (c.format == 0x24 && c.h < 18 ? 4 : 0));
  }
}

TEST_F(TextTest, TheTracedInkIsWhatShowsWithinTheClip) {
  EnsureFonts(&device, 1.0f);
  const GlyphFont* font = g_fontSet.small;
  BeginOverlayDraw(&device);
  PushClipRect(CurrentDrawList(), OverlayRect{0, 0, 100, 30});
  DrawTextRaw(font, "ab", 10, 20, 100, 30, 0x24, 0xFFFFFFFF);   // glyphs 26..40 down, cut at 30
  DrawTextRaw(font, "ab", 10, 200, 100, 30, 0x24, 0xFFFFFFFF);  // wholly outside
  PopClipRect(CurrentDrawList());
  EndOverlayDraw(&device);
  const auto texts = device.Calls("DrawText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->ink.top, 26);
  EXPECT_EQ(texts[0]->ink.bottom, 30);
  EXPECT_EQ(texts[1]->ink.right, 0);  // nothing shows: empty
  EXPECT_EQ(texts[1]->ink.left, 0);
}

TEST_F(TextTest, OtherBytesAreRasterisedOnFirstUseAndAFullBandDrawsTheStandIn) {
  EnsureFonts(&device, 1.0f);
  const GlyphFont* font = g_fontSet.body;
  BeginOverlayDraw(&device);
  DrawTextRaw(font, "Andre\xE9\xE9", 0, 0, 300, 30, 0x24, 0xFFFFFFFF);
  DrawTextRaw(font, "\xE9\x01", 0, 40, 300, 30, 0x24, 0xFFFFFFFF);  // a control byte draws nothing
  EndOverlayDraw(&device);
  EXPECT_EQ(device.rasterised[0xE9], 1u);
  EXPECT_EQ(device.rasterised[0x01], 0u);
  EXPECT_TRUE(font->glyphs[0xE9].inAtlas);
  const auto shapes = device.Shapes();
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(Quads(shapes[0]).size(), 7u);
  EXPECT_EQ(Quads(shapes[1]).size(), 1u);

  // Glyphs so tall that the glyph area holds a few shelves, the ASCII of the three
  // fonts most of them: of the other bytes only some find room, the rest are drawn
  // with the '?' glyph and keep their own advance; nothing is rasterised twice. A
  // space met once the band is full is still a space (it needs no room).
  ResetFakeWorld();
  FakeOverlayDevice big;
  EnsureFonts(&big, 40.0f);
  const GlyphFont* huge = g_fontSet.title;
  ASSERT_NE(huge, nullptr);
  std::string all, ascii;
  for (int c = 0x80; c <= 0xFF; ++c) all += static_cast<char>(c);
  for (int c = 0x21; c <= 0x7E; ++c) ascii += static_cast<char>(c);
  BeginOverlayDraw(&big);
  for (const GlyphFont* f : {g_fontSet.title, g_fontSet.body, g_fontSet.small}) {
    DrawTextRaw(f, ascii.c_str(), 0, 0, 5000, 400, 0x124, 0xFFFFFFFF);
  }
  DrawTextRaw(huge, all.c_str(), 0, 0, 5000, 400, 0x124, 0xFFFFFFFF);
  DrawTextRaw(huge, all.c_str(), 0, 0, 5000, 400, 0x124, 0xFFFFFFFF);
  DrawTextRaw(huge, "  ", 0, 0, 5000, 400, 0x124, 0xFFFFFFFF);  // the first spaces, after
  EndOverlayDraw(&big);
  EXPECT_TRUE(huge->bandFull);
  EXPECT_TRUE(Quads(big.Shapes().at(5)).empty()) << "a space drawn as the stand-in";
  const std::vector<Quad> quads = Quads(big.Shapes().at(3));
  ASSERT_EQ(quads.size(), 128u);
  const Glyph& standIn = huge->glyphs['?'];
  int standIns = 0;
  for (const Quad& q : quads) standIns += q.u == standIn.atlasX && q.v == standIn.atlasY;
  EXPECT_GT(standIns, 0);
  EXPECT_LT(standIns, 128);
  for (int c = 0x80; c <= 0xFF; ++c) EXPECT_LE(big.rasterised[c], 1u) << c;
  EXPECT_EQ(MeasureTextWidth(huge, all.c_str()), 128.0f * 7.0f);
}

// A glyph met for the first time is written into the atlas under one lock of the
// rectangle the frame's new glyphs cover; when the atlas cannot be locked the
// glyph is kept staged (not rasterised again), the frame is not kept, and its
// texels are written at the next frame that can lock it, which then builds again.
TEST_F(TextTest, AGlyphWhoseAtlasCannotBeLockedIsWrittenAtTheNextFrameThatCan) {
  EnsureFonts(&device, 1.0f);
  const GlyphFont* font = g_fontSet.body;
  device.keepsGeometry = true;
  const auto frame = [&](const char* text) {
    device.Clear();
    BeginOverlayDraw(&device);
    DrawTextRaw(font, text, 0, 0, 300, 30, 0x24, 0xFFFFFFFF);
    EndOverlayDraw(&device);
    return device.Calls("Geometry.Upload").size();
  };
  // The alpha of a glyph's first texel in the atlas.
  const auto inked = [&](uint8_t byte) {
    const Glyph& g = font->glyphs[byte];
    const FakeTexture& t = *device.textures[0];
    return t.bits[static_cast<size_t>(g.atlasY) * t.pitch + static_cast<size_t>(g.atlasX) * 4 + 3];
  };
  ASSERT_EQ(frame("Hi"), 1u);
  EXPECT_EQ(inked('H'), 255);
  device.lockFails = true;
  EXPECT_EQ(frame("Hi!"), 1u);
  EXPECT_EQ(frame("Hi!"), 1u) << "not kept while the glyph is not in the atlas";
  EXPECT_EQ(device.rasterised['!'], 1u);
  EXPECT_EQ(inked('!'), 0);
  device.lockFails = false;
  EXPECT_EQ(frame("Hi!"), 1u);
  EXPECT_EQ(inked('!'), 255);
  EXPECT_EQ(device.rasterised['!'], 1u) << "rasterised once";
  const auto locks = device.Calls("LockRect");
  ASSERT_EQ(locks.size(), 1u);
  const Glyph& g = font->glyphs['!'];
  EXPECT_EQ(locks[0]->rect.left, g.atlasX);
  EXPECT_EQ(locks[0]->rect.top, g.atlasY);
  EXPECT_EQ(locks[0]->rect.right, g.atlasX + g.width) << "only the new glyph's rectangle";
  EXPECT_EQ(locks[0]->rect.bottom, g.atlasY + g.height);
  EXPECT_EQ(frame("Hi!"), 0u) << "kept once complete";
}

TEST_F(TextTest, WrapLengthBreaksAtTheLastSpaceWhoseLineFits) {
  EnsureFonts(&device, 1.0f);
  const GlyphFont* font = g_fontSet.small;
  const auto width = [&](const char* t) { return MeasureTextWidth(font, t); };
  const char* text = "Save the typed password";
  const float save = width("Save"), saveThe = width("Save the"), saveTheTyped = width("Save the typed");
  struct Case {
    const char* text;
    float maxWidth;
    size_t expected;
  } cases[] = {
      {text, width(text), std::strlen(text)},    // fits whole, to the pixel
      {text, width(text) - 1, 14},               // "Save the typed"
      {text, saveTheTyped, 14},                  // the line may be exactly as wide
      {text, saveTheTyped - 1, 8},               // "Save the"
      {text, saveThe - 0.5f, 4},                 // "Save"
      {text, save - 1, 4},                       // a first word wider than the line goes whole
      {"Unbroken", width("Unbroken") - 1, 8},    // no space at all
      {" lead", width(" lead") - 1, 0},          // a leading space: an empty first line
      {"", 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapLength(font, c.text, c.maxWidth), c.expected) << '"' << c.text << "\" in " << c.maxWidth;
  }
  EXPECT_EQ(WrapLength(nullptr, text, 1), std::strlen(text)) << "without a font nothing wraps";
  // The widths before later spaces are not looked at once one is too wide.
  EXPECT_EQ(WrapLength(font, "aaaaaaaaaa b c", width("aaaaaaaaaa") - 1), 10u);
}

TEST_F(TextTest, FitTextShortensWithAnEllipsis) {
  EnsureFonts(&device, 1.0f);
  const GlyphFont* font = g_fontSet.small;
  // "Password" is 60 px; "..." 9 px.
  EXPECT_EQ(FitText(font, "Password", 60), "Password");
  EXPECT_EQ(FitText(font, "Password", 8), "Password");  // too narrow to try
  EXPECT_EQ(FitText(nullptr, "Password", 20), "Password");
  EXPECT_EQ(FitText(font, "", 20), "");
  EXPECT_EQ(FitText(font, "Password", 59), "Passwo...");  // 46 + 9 fits, 53 + 9 does not
  EXPECT_EQ(FitText(font, "Password", 47), "Pass...");     // "Passw" 39 + 9 is one too many
  EXPECT_EQ(FitText(font, "Password", 8.5f), "...");      // narrower than "..." alone
  EXPECT_EQ(FitText(font, "Wide", 21), "W...");           // 11 + 9
  device.Clear();
  FitText(font, "abcdefgh", 30);
  EXPECT_TRUE(device.calls.empty()) << "fitting made a device call";
}

// A line breaks at its last space that keeps it within the width; what follows
// the space is the next line's.
TEST_F(TextTest, WrapLengthBreaksAtTheLastSpaceThatFits) {
  EnsureFonts(&device, 1.0f);
  const GlyphFont* font = g_fontSet.small;
  const char* text = "Save the password now";
  const float whole = MeasureTextWidth(font, text);
  const float upToNow = MeasureTextWidth(font, "Save the password");
  const float upToThe = MeasureTextWidth(font, "Save the");
  EXPECT_EQ(WrapLength(font, text, whole), std::strlen(text));
  EXPECT_EQ(WrapLength(font, text, whole - 1), std::strlen("Save the password"));
  EXPECT_EQ(WrapLength(font, text, upToNow), std::strlen("Save the password"));
  EXPECT_EQ(WrapLength(font, text, upToNow - 1), std::strlen("Save the"));
  EXPECT_EQ(WrapLength(font, text, upToThe - 1), std::strlen("Save"));
  EXPECT_EQ(WrapLength(font, text, 1), std::strlen("Save")) << "a first word wider than the line goes whole";
  EXPECT_EQ(WrapLength(font, "Unbroken", 1), std::strlen("Unbroken"));
  EXPECT_EQ(WrapLength(nullptr, text, 1), std::strlen(text));
  EXPECT_EQ(WrapLength(font, nullptr, 10), 0u);
}

// The fit is found in one pass; it must keep what removing one byte at a time and
// measuring again keeps, bytes beyond ASCII included.
TEST_F(TextTest, FitTextKeepsWhatMeasuringEachShorterPrefixKeeps) {
  EnsureFonts(&device, 1.0f);
  const auto byRemoving = [](const GlyphFont* font, std::string text, float maxWidth) {
    if (font == nullptr || text.empty() || maxWidth <= 8.0f || maxWidth >= MeasureTextWidth(font, text.c_str())) {
      return text;
    }
    const float ellipsis = MeasureTextWidth(font, "...");
    while (!text.empty() && MeasureTextWidth(font, text.c_str()) + ellipsis > maxWidth) text.pop_back();
    return text + "...";
  };
  const char* texts[] = {"AVAVAVAV", "Tototo.", "Password", "WWWWW", "caf\xE9" "e" "\xE9" "e", "A", "VA.",
                         "Player_Name_That_Is_Long", "To."};
  uint32_t seed = 7;
  for (const GlyphFont* font : {g_fontSet.small, g_fontSet.body, g_fontSet.title}) {
    for (const char* text : texts) {
      for (float w = 8.0f; w < 200.0f; w += 0.5f + static_cast<float>((seed = seed * 1103515245u + 12345u) >> 29)) {
        SCOPED_TRACE(std::string(text) + " in " + std::to_string(w));
        EXPECT_EQ(FitText(font, text, w), byRemoving(font, text, w));
      }
    }
  }
}

// Texts are laid out when the frame's list is built: the trace notes each as it is
// laid out, and a frame drawn as kept notes the same texts (the ink they covered
// when built). A shown password is laid out and drawn from memory every frame: it
// never reaches the buffers (the kept frame stays there and is drawn unbuilt after
// it), and what held its bytes and its glyphs' places is wiped. A font set made
// again (another scale, and back) makes the next frame build again.
TEST_F(TextTest, TextsAreLaidOutWhenBuiltAndAShownPasswordIsNeverKept) {
  device.keepsGeometry = true;
  EnsureFonts(&device, 1.0f);
  const GlyphFont* font = g_fontSet.body;
  ASSERT_NE(font, nullptr);
  char shown[] = "hunter2";
  const auto frame = [&](uint32_t secretFlag = 0, float x = 10) {
    device.Clear();
    BeginOverlayDraw(&device);
    DrawTextRaw(font, "Saved caf\xE9", x, 20, 200, 30, text_format::kLeft, 0xFFFFFFFF);
    PushClipRect(CurrentDrawList(), OverlayRect{0, 0, 60, 100});
    DrawTextRaw(font, "Password", 0, 40, 47, 20, text_format::kCentre, 0xFFFFFFFF);  // fitted
    PopClipRect(CurrentDrawList());
    DrawTextRaw(font, secretFlag != 0 ? shown : "Show", 0, 70, 200, 20, text_format::kLeft | secretFlag, 0xFFFFFFFF);
    EndOverlayDraw(&device);
    return device.Calls("Geometry.Upload").size();
  };
  const auto notes = [&] {
    std::vector<std::string> out;
    for (const DeviceCall* c : device.Calls("DrawText")) {
      out.push_back(c->text + " " + std::to_string(c->ink.left) + "," + std::to_string(c->ink.top) + "," +
                    std::to_string(c->ink.right) + "," + std::to_string(c->ink.bottom));
    }
    return out;
  };
  ASSERT_EQ(frame(), 1u);
  const std::vector<std::string> built = notes();
  ASSERT_EQ(built.size(), 3u);
  EXPECT_NE(built[1].find("..."), std::string::npos) << built[1];
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(notes(), built) << "a kept frame notes what it noted when built";
  EXPECT_EQ(frame(0, 11), 1u) << "a text moved by a pixel is a new list";
  EXPECT_EQ(frame(), 1u);

  // A shown password: built, written into the buffers and drawn from them each
  // time (never from memory, which the device would keep a copy of), then wiped
  // there once drawn; never kept.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(frame(text_format::kSecret), 1u);
    EXPECT_TRUE(device.Draws().empty()) << "drawn from memory";
    ASSERT_EQ(device.Calls("Geometry.Draw").size(), 1u);
    const std::vector<const DeviceCall*> wipes = device.Calls("Geometry.Wipe");
    ASSERT_EQ(wipes.size(), 1u);
    EXPECT_EQ(wipes[0]->a, device.Calls("Geometry.Draw")[0]->a) << "every vertex drawn is wiped";
    ASSERT_FALSE(device.geometries.empty());
    for (const OverlayVertex& v : device.geometries.back()->vertices) {
      if (&v - device.geometries.back()->vertices.data() >= static_cast<ptrdiff_t>(wipes[0]->a)) break;
      EXPECT_TRUE(v.u == 0 && v.v == 0 && v.x == 0 && v.y == 0) << "a vertex left in the buffer";
    }
  }
  // Nothing of the password stays in what the frame's list held.
  const DrawList& main = g_overlayFrame.main;
  const std::string_view held(main.text.data(), 256);
  EXPECT_EQ(held.find("hunter2"), std::string_view::npos);
  EXPECT_FALSE(g_keptFrame.commands.secret);
  EXPECT_EQ(frame(), 1u) << "the buffers no longer hold the kept frame: written again";
  EXPECT_EQ(device.Calls("Geometry.Draw").size(), 1u);
  EXPECT_EQ(frame(), 0u) << "then kept again";

  // A font set rebuilt for another scale, and back: built again.
  EnsureFonts(&device, 1.5f);
  EnsureFonts(&device, 1.0f);
  EXPECT_EQ(frame(), 0u) << "both scales' sets are kept: the same fonts";
  EnsureFonts(&device, 1.5f);
  EnsureFonts(&device, 2.0f);  // the 1.0 set goes
  EnsureFonts(&device, 1.0f);
  font = g_fontSet.body;
  EXPECT_EQ(frame(), 1u);
}

}  // namespace
}  // namespace kestrovan
