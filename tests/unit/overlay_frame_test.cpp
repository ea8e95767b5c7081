// The frame composer, the toast and the save prompt against the recording device:
// what a frame draws and in which order, nothing at all on an idle frame, the
// minimum viewport, the toast's and the prompt's geometry at their scales.
#include "windows/overlay_frame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "fakes/fake_foreign_memory.h"
#include "fakes/fake_game.h"
#include "fakes/fake_overlay_device.h"
#include "ui/atlas.h"
#include "fakes/storage_fakes.h"
#include "login/login_engine.h"
#include "ui/text.h"
#include "ui/toast.h"
#include "windows/save_prompt.h"
#include "windows/settings_window.h"

namespace kestrovan {
namespace {

// Well above zero, so kNow - 1 is a deadline in the past and does not wrap around.
constexpr uint32_t kNow = 100000;

// The toast, the engine state and the settings window are globals, so each test starts and ends
// with a reset. The helpers below turn the recorded vertices back into shapes and texts that can
// be compared.
class OverlayFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetFakeWorld();
    fakes::ResetStorageFake();
    g_loginEngine = LoginEngineState();
    fake::g_world.tick = kNow;
  }

  static void Offer(bool isUpdate, const std::string& nickname = "Nick") {
    SaveOffer& offer = g_loginEngine.offer;
    // Sets the state directly instead of going through a capture. Both flags are needed, since an
    // offer that exists but is not shown draws nothing.
    offer.exists = true;
    offer.shown = true;
    offer.isUpdate = isUpdate;
    offer.identity.nickname = nickname;
  }

  void Viewport(uint32_t w, uint32_t h) {
    device.viewport.width = w;
    device.viewport.height = h;
  }

  // What the frame drew, in order: "draw N" for a solid shape of N triangles, "text T"
  // for a text (its glyphs sample the atlas away from the white block).
  std::vector<std::string> Layers() const {
    std::vector<std::string> out;
    const auto texts = device.Calls("DrawText");
    // Shapes and recorded DrawText calls are paired by order: each text shape takes the next call.
    // A "?" in the result means more text shapes than calls.
    size_t next = 0;
    for (const std::vector<OverlayVertex>& shape : device.Shapes()) {
      bool solid = !shape.empty();
      // A solid shape samples the white block of the atlas at each of its vertices, so one vertex
      // elsewhere makes it a text.
      for (const OverlayVertex& v : shape) solid = solid && v.u == kWhiteU && v.v == kWhiteV;
      // Tested before the solid check; the badge is recognised by where its first vertex lies in
      // the atlas.
      if (!shape.empty() && shape[0].u * kAtlasWidth == kAtlasBadgeX && shape[0].v == 0.0f) {
        out.push_back("badge");
      } else if (solid) {
        out.push_back("draw " + std::to_string(shape.size() / 3));
      } else {
        out.push_back("text " + (next < texts.size() ? texts[next++]->text : std::string("?")));
      }
    }
    return out;
  }
  // The solid shapes of the frame, each as the fan's or strip's own vertices.
  std::vector<std::vector<OverlayVertex>> Solids() const {
    std::vector<std::vector<OverlayVertex>> out;
    for (const std::vector<OverlayVertex>& shape : device.Shapes()) {
      if (shape.empty() || shape[0].u != kWhiteU) continue;
      // The recorded shape is a list of separate triangles. The first gives three points and each
      // later one adds its last vertex (index 5, 8, 11 and so on), so 36 triangles turn back into
      // 38 points: centre, 36 on the rim and the closing one.
      std::vector<OverlayVertex> points(shape.begin(), shape.begin() + 3);
      for (size_t i = 5; i < shape.size(); i += 3) points.push_back(shape[i]);
      out.push_back(points);
    }
    return out;
  }
  // The height of a text's first glyph quad: which font drew it (4/5 of its height).
  int GlyphHeight(size_t textIndex) const {
    size_t seen = 0;
    for (const std::vector<OverlayVertex>& shape : device.Shapes()) {
      if (!shape.empty() && shape[0].u == kWhiteU) continue;
      // Vertices 0 and 4 lie on the top and bottom edge of the first glyph's quad, and adding 0.5
      // rounds the difference. The result is 0 for a text without a full quad and -1 when there is
      // no such text.
      if (seen++ == textIndex) return shape.size() < 6 ? 0 : static_cast<int>(shape[4].y - shape[0].y + 0.5f);
    }
    return -1;
  }

  FakeOverlayDevice device;
};

// An idle frame must not even ask for the viewport. Three idle states are composed before the
// check: nothing at all, an expired toast and an offer still waiting.
TEST_F(OverlayFrameTest, NothingToShowMeansNoDeviceCallAtAll) {
  ComposeOverlay(&device);
  g_toast.text = "Saved";
  g_toast.until = kNow - 1;  // expired
  ComposeOverlay(&device);
  g_loginEngine.offer.exists = true;  // created, not yet shown
  ComposeOverlay(&device);
  EXPECT_TRUE(device.calls.empty());
  // A null device has to be tolerated; getting past this line is the check.
  ComposeOverlay(nullptr);
}

TEST_F(OverlayFrameTest, ToastFrameIsOneBracketWithTheBoxAndItsText) {
  PostToast("Saved", 1400);
  ComposeOverlay(&device);
  const std::vector<std::string> lines = device.Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "GetViewport");
  EXPECT_EQ(lines[1], "BeginStateBlock");  // the block recorded on the device's first frame
  const auto recorded = std::find(lines.begin(), lines.end(), "EndStateBlock");
  ASSERT_NE(recorded, lines.end());
  ASSERT_NE(recorded + 1, lines.end());
  EXPECT_EQ(*(recorded + 1), "Capture");
  EXPECT_EQ(device.Calls("AddFontMemResource").size(), 1u);  // inside the bracket, on first use
  EXPECT_EQ(Layers(), (std::vector<std::string>{"draw 36", "draw 72", "text Saved"}));
  EXPECT_EQ(device.Draws().size(), 1u);  // the box, its outline and its text: one draw
  EXPECT_EQ(lines[lines.size() - 3].rfind("DrawIndexedPrimitiveUP 4 ", 0), 0u);
  EXPECT_EQ(lines[lines.size() - 2], "Apply");
  EXPECT_EQ(lines.back(), "MarkGameDeviceStateUnknown");
  const auto texts = device.Calls("DrawText");
  ASSERT_EQ(texts.size(), 1u);  // the measure made no call
  EXPECT_EQ(texts[0]->a, 0x125u);
  EXPECT_EQ(texts[0]->b, 0xFFF9F8FAu);
  EXPECT_EQ(GlyphHeight(0), 18 * 4 / 5);  // the small font
}

TEST_F(OverlayFrameTest, ToastBoxFollowsTheBottomScale) {
  struct Case {
    uint32_t w, h;
    const char* text;
    float x, y, boxW, boxH;
  };
  // "Saved" is 35 px wide, below the minimum width; the long text sets the width.
  const std::string longText = "Kestrovan paused (check password)";
  float longW = 0;
  // The cast keeps a character above 0x7F from becoming a negative width index.
  for (char c : longText) longW += FakeGlyphWidth(static_cast<unsigned char>(c));
  const Case cases[] = {
      {1920, 1080, "Saved", 900, 1020, 120, 34},
      {960, 540, "Saved", 436.8f, 540 - 43.2f, 86.4f, 24.48f},
      {3840, 2160, "Saved", (3840 - 162) / 2.0f, 2160 - 81, 162, 45.9f},
      {1920, 1080, longText.c_str(), (1920 - longW - 36) / 2, 1020, longW + 36, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + " " + c.text);
    Reset();
    device.Clear();
    Viewport(c.w, c.h);
    PostToast(c.text, 1000);
    ComposeOverlay(&device);
    EXPECT_EQ(device.Draws().size(), 1u);
    const auto solids = Solids();
    ASSERT_EQ(solids.size(), 2u);
    const std::vector<OverlayVertex>& fill = solids[0];
    const std::vector<OverlayVertex>& stroke = solids[1];
    EXPECT_EQ(fill[0].colour, 0xF2101119u);
    EXPECT_EQ(stroke[0].colour, 0xFFFF505Eu);
    EXPECT_NEAR(fill[0].x, c.x + c.boxW / 2, 1e-3);
    EXPECT_NEAR(fill[0].y, c.y + c.boxH / 2, 1e-3);
    // The outline's outer edge is the box; its inner edge one scale unit inside.
    EXPECT_NEAR(stroke[0].y, c.y, 1e-3);
    // Recovers the scale from the height, as the box is 34 units high at scale 1.
    const float t = c.boxH / 34;
    EXPECT_NEAR(stroke[1].y, c.y + t, 1e-3);
    // The outline alternates outer and inner points, nine pairs to a corner. Index 18 is therefore
    // the first outer point of the second corner, which lies on the right edge.
    EXPECT_NEAR(stroke[18].x, c.x + c.boxW, 1e-3);  // bottom-right corner's outer start
    const DeviceCall& text = *device.Calls("DrawText")[0];
    // The text rectangle is cut to whole pixels, not rounded: 436.8 becomes 436.
    EXPECT_EQ(text.rect.left, static_cast<int>(c.x));
    EXPECT_EQ(text.rect.top, static_cast<int>(c.y));
    EXPECT_EQ(text.rect.right, static_cast<int>(c.x + c.boxW));
    EXPECT_EQ(text.rect.bottom, static_cast<int>(c.y + c.boxH));
  }
}

TEST_F(OverlayFrameTest, ToastIsTranslatedWhenDrawnAndLastsToItsDeadline) {
  PostToast("Kestrovan paused (check password)", 2500);
  fakes::Storage().romanianUi = true;
  ComposeOverlay(&device);
  EXPECT_EQ(device.Calls("DrawText")[0]->text, "Kestrovan in pauza (verifica parola)");
  fakes::Storage().romanianUi = false;
  fake::g_world.tick = kNow + 2500;  // the deadline millisecond still shows it
  device.Clear();
  ComposeOverlay(&device);
  EXPECT_EQ(device.Calls("DrawText")[0]->text, "Kestrovan paused (check password)");
  fake::g_world.tick = kNow + 2501;
  device.Clear();
  ComposeOverlay(&device);
  EXPECT_TRUE(device.calls.empty());
}

// Both sides have to reach the minimum: one pixel less in width or in height and the frame stops
// after the viewport query, before any state is captured.
TEST_F(OverlayFrameTest, ViewportBelow320x240DrawsNothingToastsIncluded) {
  struct Case {
    uint32_t w, h;
    bool draws;
  };
  for (const Case c : {Case{320, 240, true}, Case{319, 240, false}, Case{320, 239, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Reset();
    device.Clear();
    Viewport(c.w, c.h);
    PostToast("Saved", 1000);
    Offer(false);
    ComposeOverlay(&device);
    if (c.draws) {
      EXPECT_EQ(device.Draws().size(), 1u);  // prompt and toast in one list
      EXPECT_EQ(Solids().size(), 6u);        // prompt (4) and toast (2)
    } else {
      EXPECT_EQ(device.Lines(), std::vector<std::string>{"GetViewport"});
    }
  }
  device.Clear();
  // A failed query ends the frame at the same point as a viewport that is too small.
  device.viewportFails = true;
  ComposeOverlay(&device);
  EXPECT_EQ(device.Lines(), std::vector<std::string>{"GetViewport"});
}

// Even the solid boxes are left out when the fonts fail, as a box without its text would be no
// use. The state is still captured, restored and marked once each.
TEST_F(OverlayFrameTest, WithoutFontsTheBracketRunsAndNothingIsDrawn) {
  device.fontsFail = true;
  PostToast("Saved", 1000);
  Offer(false);
  ComposeOverlay(&device);
  EXPECT_TRUE(device.Draws().empty());
  EXPECT_EQ(device.Calls("Capture").size(), 1u);
  EXPECT_EQ(device.Calls("Apply").size(), 1u);
  EXPECT_EQ(device.gameStateMarks, 1u);
}

TEST_F(OverlayFrameTest, SettingsWindowHidesThePromptAndAToastPostedDuringTheFrameWaits) {
  g_settingsWindow.open = true;
  Offer(false);
  // A toast posted while the overlay draws (here: as the state is captured).
  device.onCall = [](const DeviceCall& c) {
    if (c.name == "Capture") PostToast("Saved", 1000);
  };
  ComposeOverlay(&device);
  std::vector<std::string> layers = Layers();
  ASSERT_FALSE(layers.empty()) << "the window was not drawn";
  for (const std::string& layer : layers) {
    EXPECT_NE(layer, "text Saved") << "the toast was drawn in the frame it was posted in";
    EXPECT_NE(layer, "text Save password for Nick?") << "the prompt was drawn under the window";
  }
  EXPECT_EQ(device.Calls("Apply").size(), 1u);
  device.onCall = nullptr;
  device.Clear();
  ComposeOverlay(&device);
  // The toast comes last, over the window; only the window's pointer is drawn over it.
  layers = Layers();
  ASSERT_GE(layers.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(layers.end() - 7, layers.end()),
            (std::vector<std::string>{"draw 36", "draw 72", "text Saved", "draw 1", "draw 2", "draw 2", "draw 2"}));
  CloseSettingsWindow();
}

TEST_F(OverlayFrameTest, PromptBarWithItsMessageAndKeyBadges) {
  Offer(false);
  ComposeOverlay(&device);
  const std::string message = "Save password for Nick?";
  EXPECT_EQ(Layers(), (std::vector<std::string>{"draw 36", "draw 72", "text " + message, "draw 36",
                                                "text Ctrl+S Save", "draw 36", "text Ctrl+N Never"}));
  EXPECT_EQ(device.Draws().size(), 1u);
  // 22 is the room around a badge's text, 11 on each side.
  float m = 0, a = 22, b = 22;
  for (char c : message) m += FakeGlyphWidth(static_cast<unsigned char>(c));
  for (char c : std::string("Ctrl+S Save")) a += FakeGlyphWidth(static_cast<unsigned char>(c));
  for (char c : std::string("Ctrl+N Never")) b += FakeGlyphWidth(static_cast<unsigned char>(c));
  // 52 is the sum of the gaps: 16 before the message, 10 after it, 10 between the badges and 16 at
  // the end.
  const float barW = 52 + m + a + b;
  const float x = (1920 - barW) / 2, y = 1080 - 108;
  const auto draws = Solids();
  // The bar's fill, its outline and the two badges, in drawing order.
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_NEAR(draws[0][0].x, x + barW / 2, 1e-3);
  EXPECT_NEAR(draws[0][0].y, y + 22, 1e-3);
  EXPECT_EQ(draws[0][0].colour, 0xF2101119u);
  EXPECT_NEAR(draws[1][0].y, y, 1e-3);
  EXPECT_NEAR(draws[1][1].y, y + 1.2f, 1e-3);  // outline 1.2 thick
  EXPECT_EQ(draws[1][0].colour, 0xFFFF505Eu);
  // Save badge: (x + 16 + m + 10, y + 8, a, 28), radius 4; Never badge 10 further.
  EXPECT_NEAR(draws[2][0].x, x + 26 + m + a / 2, 1e-3);
  EXPECT_NEAR(draws[2][0].y, y + 22, 1e-3);
  EXPECT_NEAR(draws[2][1].y, y + 8, 1e-3);
  EXPECT_NEAR(draws[2][1].x, x + 26 + m + a - 4, 1e-3);
  EXPECT_EQ(draws[2][0].colour, 0xFFFF505Eu);
  EXPECT_NEAR(draws[3][0].x, x + 36 + m + a + b / 2, 1e-3);
  EXPECT_EQ(draws[3][0].colour, 0xFF232531u);

  const auto texts = device.Calls("DrawText");
  ASSERT_EQ(texts.size(), 3u);
  const DeviceCall& msg = *texts[0];
  EXPECT_EQ(msg.a, 0x124u);
  EXPECT_EQ(msg.b, 0xFFF9F8FAu);
  EXPECT_EQ(GlyphHeight(0), 22 * 4 / 5);  // the body font
  EXPECT_EQ(msg.rect.left, static_cast<int>(x + 16));
  // The rectangle is 8 wider than the measured message, and the badge starts 10 after the message,
  // so the two do not overlap.
  EXPECT_EQ(msg.rect.right, static_cast<int>(x + 16 + m + 8));
  EXPECT_EQ(msg.rect.bottom, static_cast<int>(y + 44));
  EXPECT_EQ(texts[1]->a, 0x125u);
  EXPECT_EQ(texts[1]->b, 0xFFFFFFFFu);
  EXPECT_EQ(GlyphHeight(1), 18 * 4 / 5);  // the small font
  EXPECT_EQ(texts[2]->b, 0xFFC5CBDAu);
}

TEST_F(OverlayFrameTest, PromptTextsByUpdateAndLanguage) {
  struct Case {
    bool update, romanian;
    const char* message;
    const char* save;
    const char* never;
  };
  const Case cases[] = {
      {false, false, "Save password for Nick?", "Ctrl+S Save", "Ctrl+N Never"},
      {true, false, "Update saved password for Nick?", "Ctrl+S Save", "Ctrl+N Dismiss"},
      {false, true, "Salvezi parola pentru Nick?", "Ctrl+S Salveaza", "Ctrl+N Niciodata"},
      {true, true, "Actualizezi parola salvata pentru Nick?", "Ctrl+S Salveaza", "Ctrl+N Renunta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Reset();
    device.Clear();
    fakes::Storage().romanianUi = c.romanian;
    Offer(c.update);
    ComposeOverlay(&device);
    const auto texts = device.Calls("DrawText");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->text, c.message);
    EXPECT_EQ(texts[1]->text, c.save);
    EXPECT_EQ(texts[2]->text, c.never);
  }
}

TEST_F(OverlayFrameTest, TheRememberPromptShowsOnlyWithoutASaveOffer) {
  for (bool romanian : {false, true}) {
    SCOPED_TRACE(romanian ? "Romanian" : "English");
    Reset();
    device.Clear();
    fakes::Storage().romanianUi = romanian;
    LearnOffer& learn = g_loginEngine.learn;
    learn.exists = true;
    learn.serverLabel = "Test Server";
    ComposeOverlay(&device);
    EXPECT_TRUE(device.calls.empty()) << "still waiting";
    learn.shown = true;
    ComposeOverlay(&device);
    const auto texts = device.Calls("DrawText");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->text, romanian ? "Retin logarea pentru Test Server?" : "Remember this login for Test Server?");
    EXPECT_EQ(texts[1]->text, romanian ? "Ctrl+S Retine" : "Ctrl+S Remember");
    EXPECT_EQ(texts[2]->text, romanian ? "Ctrl+N Nu" : "Ctrl+N No");
    // A save offer, shown or waiting, hides it.
    g_loginEngine.offer.exists = true;
    device.Clear();
    ComposeOverlay(&device);
    EXPECT_TRUE(device.calls.empty());
    Offer(false);
    device.Clear();
    ComposeOverlay(&device);
    ASSERT_EQ(device.Calls("DrawText").size(), 3u);
    EXPECT_EQ(device.Calls("DrawText")[0]->text, romanian ? "Salvezi parola pentru Nick?" : "Save password for Nick?");
  }
}

TEST_F(OverlayFrameTest, LongNicknameIsCutAtTheBufferAndFittedSoTheBarStaysOnScreen) {
  const std::string nick(300, 'n');
  char out[kSavePromptMessageBytes];
  FormatSavePromptMessage(false, false, nick.c_str(), out);
  EXPECT_EQ(std::string(out), ("Save password for " + nick).substr(0, 159));
  FormatSavePromptMessage(true, true, "", out);
  EXPECT_STREQ(out, "Actualizezi parola salvata pentru ?");

  for (const uint32_t width : {800u, 1920u}) {
    SCOPED_TRACE(width);
    Reset();
    device.Clear();
    Offer(false, nick);
    Viewport(width, 600);
    ComposeOverlay(&device);
    const auto draws = Solids();
    ASSERT_EQ(draws.size(), 4u);
    // At 800 the nickname is shortened with "...", the question mark kept; at 1920
    // the message as the buffer cut it fits.
    const std::string message = device.Calls("DrawText")[0]->text;
    EXPECT_EQ(message.rfind("Save password for nnn", 0), 0u) << message;
    if (width == 800) {
      EXPECT_EQ(message.substr(message.size() - 4), "...?") << message;
    } else {
      EXPECT_EQ(message, ("Save password for " + nick).substr(0, 159));
    }
    float minX = 1e9f, maxX = -1e9f;
    for (const OverlayVertex& v : draws[0]) {
      minX = std::min(minX, v.x);
      maxX = std::max(maxX, v.x);
    }
    const float margin = 16 * 0.72f;
    EXPECT_GE(minX, margin - 7);  // within one glyph of the margin
    EXPECT_LE(maxX, width - margin + 7);
    EXPECT_NEAR(minX + maxX, static_cast<float>(width), 1e-3);
    EXPECT_LE(maxX - minX, width - 2 * margin + 1e-3);
  }
}

// Fonts and state block belong to the device they were made on, so a changed device pointer must
// release the old set before new ones are created.
TEST_F(OverlayFrameTest, FrameOnANewDeviceStillGivesTheGameStateBack) {
  PostToast("Saved", 1000);
  ComposeOverlay(&device);
  FakeOverlayDevice other;
  ComposeOverlay(&other);
  // The old device's fonts and block went; the new frame captured and applied its own.
  for (const FakeDeviceFont* f : device.fonts) EXPECT_TRUE(f->released);
  EXPECT_TRUE(device.stateBlocks[0]->released);
  ASSERT_EQ(other.stateBlocks.size(), 1u);
  EXPECT_FALSE(other.stateBlocks[0]->released);
  EXPECT_EQ(other.Calls("Capture").size(), 1u);
  EXPECT_EQ(other.Calls("Apply").size(), 1u);
  EXPECT_EQ(other.Calls("CreateFont").size(), 3u);
  EXPECT_EQ(other.Draws().size(), 1u);
  // The font file was added to the process on the first device and is not added a second time.
  EXPECT_TRUE(other.Calls("AddFontMemResource").empty());
}

TEST_F(OverlayFrameTest, PromptAndToastWithDifferentScalesShareOneSet) {
  Viewport(1280, 720);
  Offer(false);
  PostToast("Saved", 1000);
  ComposeOverlay(&device);
  EXPECT_EQ(device.Calls("CreateFont").size(), 3u);  // both at 0.72
  device.Clear();
  ComposeOverlay(&device);
  EXPECT_TRUE(device.Calls("CreateFont").empty());
  EXPECT_EQ(device.Calls("BeginStateBlock").size(), 0u);
}

}  // namespace
}  // namespace kestrovan
