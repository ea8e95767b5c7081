// Fonts and text against the recording device and its fonts of known glyph widths:
// the embedded block, registration once per process, the three fonts and their
// sizes, rebuilds on scale and device changes, release, measuring and fitting.
#include "ui/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "fakes/fake_game.h"
#include "fakes/fake_overlay_device.h"
#include "fakes/storage_fakes.h"
#include "ui/renderer.h"

namespace kestrovan {
namespace {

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

TEST_F(TextTest, FirstUseRegistersTheWholeBlockAndMakesThreeInterFonts) {
  EnsureFonts(&device, 1.0f);
  const auto registered = device.Calls("AddFontMemResource");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0]->object, InterFontBlock());
  EXPECT_EQ(registered[0]->a, InterFontBlockSize());
  EXPECT_TRUE(g_fontSet.interAvailable);

  const auto made = Made();
  ASSERT_EQ(made.size(), 3u);
  struct Want {
    int height;
    uint32_t weight;
    DeviceFont* font;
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
    EXPECT_EQ(made[i]->text, "Inter");
    EXPECT_EQ(made[i]->object, want[i].font);
  }
  EXPECT_EQ(g_fontSet.device, &device);
  EXPECT_EQ(g_fontSet.scale, 1.0f);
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
  DeviceFont* body = g_fontSet.body;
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
  device.failingFace = "Inter";
  EnsureFonts(&device, 1.0f);
  const auto made = Made();
  ASSERT_EQ(made.size(), 6u);
  EXPECT_EQ(made[0]->text, "Inter");
  EXPECT_EQ(made[1]->text, "Segoe UI");
  EXPECT_NE(g_fontSet.small, nullptr);

  // Without any font the set stays empty and is tried again while the body is missing.
  ResetFakeWorld();
  FakeOverlayDevice none;
  none.fontsFail = true;
  EnsureFonts(&none, 1.0f);
  EXPECT_EQ(g_fontSet.body, nullptr);
  EnsureFonts(&none, 1.0f);
  EXPECT_EQ(none.Calls("CreateFont").size(), 12u);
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
  DeviceFont* font = g_fontSet.small;
  device.Clear();
  EXPECT_EQ(MeasureTextWidth(font, ""), 0.0f);
  EXPECT_EQ(MeasureTextWidth(font, nullptr), 0.0f);
  EXPECT_EQ(MeasureTextWidth(nullptr, "Saved"), 0.0f);
  EXPECT_TRUE(device.calls.empty()) << "measured an empty text";
  EXPECT_EQ(MeasureTextWidth(font, "Saved"), 35.0f);
  EXPECT_EQ(MeasureTextWidth(font, "will"), 20.0f);
  ASSERT_EQ(device.calls.size(), 2u);
  EXPECT_EQ(device.calls[0].a, 0x420u);
  EXPECT_EQ(device.calls[0].b, 0u);
  EXPECT_EQ(device.calls[0].rect.right, 0);

  device.Clear();
  DrawTextRaw(font, "{E8E8F0}Hi", 10.7f, 20.2f, 30.9f, 5.5f, 0x125, 0xFFF9F8FA);
  ASSERT_EQ(device.calls.size(), 1u);
  const DeviceCall& drawn = device.calls[0];
  EXPECT_EQ(drawn.text, "{E8E8F0}Hi");  // drawn verbatim
  EXPECT_EQ(drawn.a, 0x125u);
  EXPECT_EQ(drawn.b, 0xFFF9F8FAu);
  EXPECT_EQ(drawn.rect.left, 10);
  EXPECT_EQ(drawn.rect.top, 20);
  EXPECT_EQ(drawn.rect.right, 41);
  EXPECT_EQ(drawn.rect.bottom, 25);
  DrawTextRaw(nullptr, "x", 0, 0, 1, 1, 0, 0);
  DrawTextRaw(font, nullptr, 0, 0, 1, 1, 0, 0);
  EXPECT_EQ(device.calls.size(), 1u);

  fakes::Storage().romanianUi = true;
  DrawTextTr(font, "Saved", 0, 0, 100, 20, 0x125, 0);
  DrawTextTr(font, "Not in the table", 0, 0, 100, 20, 0x125, 0);
  EXPECT_EQ(device.calls[1].text, "Salvat");
  EXPECT_EQ(device.calls[2].text, "Not in the table");
}

TEST_F(TextTest, FitTextShortensWithAnEllipsis) {
  EnsureFonts(&device, 1.0f);
  DeviceFont* font = g_fontSet.small;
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
  FitText(font, "abcdefgh", 30);  // one measure of the text, one of "...", one per try
  EXPECT_EQ(device.Calls("DrawText").size(), 2u + 6u);
}

}  // namespace
}  // namespace kestrovan
