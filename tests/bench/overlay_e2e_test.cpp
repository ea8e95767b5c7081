// The overlay in the stand-in game: what an idle frame and a toast frame do with
// the game's Direct3D 9 device, call by call; the toasts and the save prompt on
// screen at 1280x720 and 1920x1080 in English and Romanian; the minimum viewport;
// device loss and reset; a game with D3DX hidden from the module draws the same.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/overlay_stage_states.h"
#include "overlay_support.h"

namespace kestrovan::bench {
namespace {

constexpr E2eClient kClient = {"build7", true};
constexpr E2eClient kCommandLineClient = {"build4", false};  // the name only from the launcher's -n
constexpr uint32_t kStateCells = 0x8E2440;
constexpr uint32_t kBarFill = 0xF2101119;
constexpr uint32_t kAccent = 0xFFFF505E;
constexpr uint32_t kTextColour = 0xFFF9F8FA;
// The dark fill (alpha 0xF2) over the game's clear colour 0x203048.
constexpr uint32_t kFillOnClear = 0x11131B;

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "\n  " + line;
  return all;
}

// The texture stage, after the atlas or no texture is set.
std::vector<std::string> StageState(bool atlas) {
  std::vector<std::string> calls = {atlas ? "SetTexture 0 texture" : "SetTexture 0 null"};
  const std::vector<std::string> stage = expected::OverlayStageStates(atlas);
  calls.insert(calls.end(), stage.begin(), stage.end());
  return calls;
}
std::vector<std::string> SolidState() { return StageState(false); }
std::vector<std::string> AtlasState() { return StageState(true); }

// The overlay's 2-D states in their order.
std::vector<std::string> FrameStates(bool atlas) {
  std::vector<std::string> calls;
  for (const char* c : {"SetVertexShader null", "SetPixelShader null", "SetRenderState 7 0", "SetRenderState 14 0",
                        "SetRenderState 137 0", "SetRenderState 28 0", "SetRenderState 22 1", "SetRenderState 15 0",
                        "SetRenderState 27 1", "SetRenderState 19 5", "SetRenderState 20 6", "SetRenderState 174 0",
                        "SetRenderState 9 2", "SetRenderState 8 3", "SetRenderState 171 1", "SetRenderState 206 0",
                        "SetRenderState 52 0", "SetRenderState 168 15", "SetRenderState 194 0", "SetFVF 0x144"}) {
    calls.push_back(c);
  }
  for (const std::string& c : StageState(atlas)) calls.push_back(c);
  return calls;
}

// The frame's viewport read, the state block (recorded on the first overlay frame
// of a device around the same states and the buffers' binding), the saved state,
// then the overlay's 2-D states, the atlas bound when it already exists.
std::vector<std::string> BracketStart(bool createsBlock, bool atlas = !true) {
  std::vector<std::string> calls = {"GetViewport"};
  if (createsBlock) {
    calls.push_back("BeginStateBlock");
    for (const std::string& c : FrameStates(false)) calls.push_back(c);
    for (const char* c : {"SetStreamSource 0 28", "SetIndices", "EndStateBlock"}) calls.push_back(c);
  }
  calls.push_back("StateBlock.Capture");
  for (const std::string& c : FrameStates(atlas)) calls.push_back(c);
  return calls;
}

// A toast's calls after the bracket's start: on a device's first overlay frame the
// atlas is made (with the first font set) and bound before the one draw.
std::vector<std::string> ToastCalls(const std::string& text, bool makesAtlas) {
  std::vector<std::string> calls;
  if (makesAtlas) calls.push_back("CreateTexture 1024 2048 1 0 21 1");
  calls.push_back("Text 0x125 0xFFF9F8FA " + text);
  if (makesAtlas) {
    for (const std::string& c : AtlasState()) calls.push_back(c);
  }
  // The list goes to the buffers the module keeps and is drawn from there.
  for (const char* c : {"SetStreamSource 0 28", "SetIndices", "DrawIndexedPrimitive 4 - 28"}) calls.push_back(c);
  return calls;
}

// Vertex lists, triangle counts and text rectangles left out: they are checked on
// their own.
std::vector<std::string> Shortened(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (std::string c : calls) {
    for (const std::string verb : {"DrawIndexedPrimitiveUP", "DrawIndexedPrimitive"}) {
      if (c.rfind(verb + " 4 ", 0) == 0) {
        const DrawCall d = ParseDraw(c);
        c = verb + " 4 - " + std::to_string(d.stride);
      }
    }
    if (c.rfind("Text 0x", 0) == 0) {
      const TextCall t = ParseText(c);
      char head[64];
      std::snprintf(head, sizeof head, "Text 0x%X 0x%08X ", t.format, t.colour);
      c = head + t.text;
    }
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

float BarScale(int height) { return std::clamp(height / 1080.0f, 0.72f, 1.35f); }

// The pixel whose centre an outline band [edge, edge + width) covers; -1 when none
// (rasterised without smoothing, a band thinner than a pixel may cover none).
// Direct3D 9 puts pixel centres on whole coordinates.
int CoveredPixel(float edge, float width) {
  const int c = static_cast<int>(std::ceil(edge));
  return c < edge + width ? c : -1;
}

// The accent outline at the top edge (middle column) and at the left edge (middle
// row), wherever the band covers a pixel centre.
void ExpectOutline(const Picture& picture, float left, float top, float bottom, float thickness, int middleX) {
  const int row = CoveredPixel(top, thickness);
  const int column = CoveredPixel(left, thickness);
  const int midY = static_cast<int>((top + bottom) / 2);
  EXPECT_TRUE(row >= 0 || column >= 0) << "an outline that covers no pixel";
  if (row >= 0) {
    EXPECT_TRUE(Near(picture.At(middleX, row), 0xFF505E, 24)) << "top edge " << std::hex << picture.At(middleX, row);
  }
  if (column >= 0) {
    EXPECT_TRUE(Near(picture.At(column, midY), 0xFF505E, 24)) << "left edge " << std::hex << picture.At(column, midY);
  }
}

// How far the text in the box leans: the shear (pixels to the right per pixel up)
// that stacks its ink into the sharpest columns. Each pixel's ink (green well above
// the fill and the outline) is laid as a one-pixel-wide run on quarter-pixel
// columns, its row shifted back by shear x height, and the squared column sums are
// added up; upright strokes peak near 0, an italic face near 0.17.
float TextSlant(const Picture& picture, int left, int top, int right, int bottom) {
  constexpr int kQuarters = 4;
  constexpr int kMargin = 16;
  float best = 0.0f;
  double bestScore = -1.0;
  for (int step = -40; step <= 40; ++step) {
    const float shear = step * 0.01f;
    std::vector<double> columns(static_cast<size_t>((right - left + 2 * kMargin) * kQuarters), 0.0);
    for (int y = top; y < bottom; ++y) {
      const int shift = static_cast<int>(std::lround(shear * static_cast<float>(bottom - y) * kQuarters));
      for (int x = left; x < right; ++x) {
        const int ink = static_cast<int>((picture.At(x, y) >> 8) & 0xFF) - 0x40;
        if (ink <= 0) continue;
        const int at = (x - left + kMargin) * kQuarters - shift;
        if (at < 0 || at + kQuarters > static_cast<int>(columns.size())) continue;
        for (int q = 0; q < kQuarters; ++q) columns[static_cast<size_t>(at + q)] += ink;
      }
    }
    double score = 0.0;
    for (double c : columns) score += c * c;
    if (score > bestScore) {
      bestScore = score;
      best = shear;
    }
  }
  return best;
}

// Upright glyphs, as the embedded face draws them (an installed italic Inter
// answering to the same name leans by 0.12 to 0.17 at 1080 rows). Checked from 1080
// rows up: below, the italic's hinted strokes are nearly upright too.
void ExpectUpright(const Picture& picture, int left, int top, int right, int bottom) {
  const float slant = TextSlant(picture, left, top, right, bottom);
  EXPECT_LT(std::fabs(slant), 0.07f) << "text leans by " << slant << " in " << left << "," << top << "," << right
                                     << "," << bottom;
}

bool AllColour(const DrawCall& d, uint32_t colour) {
  return !d.vertices.empty() &&
         std::all_of(d.vertices.begin(), d.vertices.end(), [&](const DrawnVertex& v) { return v.colour == colour; });
}

// The toast's box where the toast puts it: bottom centre, 34 t high, 60 t above
// the bottom, at least 120 t wide, the outline on the fill's edge, the text box
// the fill's box; and on screen the fill, the accent outline and text pixels.
void ExpectToastBox(const FrameCalls& f, const Picture* picture, int width, int height, const std::string& text) {
  SCOPED_TRACE(text + " at " + std::to_string(width) + "x" + std::to_string(height));
  ASSERT_EQ(f.calls.size(), 1u) << Joined(f.module);  // box, outline and text in one draw
  ASSERT_EQ(f.draws.size(), 2u) << Joined(f.module);
  ASSERT_EQ(f.texts.size(), 1u);
  const float t = BarScale(height);
  const DrawCall& fill = f.draws[0];
  const DrawCall& stroke = f.draws[1];
  ASSERT_EQ(fill.vertices.size(), 38u);
  ASSERT_EQ(stroke.vertices.size(), 74u);
  EXPECT_TRUE(AllColour(fill, kBarFill));
  EXPECT_TRUE(AllColour(stroke, kAccent));
  EXPECT_NEAR(fill.vertices[0].x, width / 2.0f, 0.01f);  // the fan's centre
  EXPECT_NEAR(fill.minY, height - 60 * t, 0.01f);
  EXPECT_NEAR(fill.maxY - fill.minY, 34 * t, 0.01f);
  EXPECT_NEAR(fill.minX + fill.maxX, static_cast<float>(width), 0.02f);
  EXPECT_GE(fill.maxX - fill.minX, 120 * t - 0.01f);
  EXPECT_NEAR(stroke.minX, fill.minX, 0.01f);
  EXPECT_NEAR(stroke.maxY, fill.maxY, 0.01f);
  const TextCall& drawn = f.texts[0];
  EXPECT_EQ(drawn.text, text);
  EXPECT_EQ(drawn.colour, kTextColour);
  EXPECT_EQ(drawn.left, static_cast<int>(fill.minX));
  EXPECT_EQ(drawn.top, static_cast<int>(fill.minY));
  EXPECT_EQ(drawn.right, static_cast<int>(fill.maxX));
  EXPECT_EQ(drawn.bottom, static_cast<int>(fill.minY + 34 * t));
  if (picture == nullptr) return;

  const int top = static_cast<int>(fill.minY), bottom = static_cast<int>(fill.maxY);
  const int left = static_cast<int>(fill.minX), right = static_cast<int>(fill.maxX);
  const int midY = (top + bottom) / 2;
  // Fill: just inside the left end, where the centred text never reaches.
  EXPECT_TRUE(Near(picture->At(left + static_cast<int>(6 * t), midY), kFillOnClear, 6))
      << std::hex << picture->At(left + 6, midY);
  ExpectOutline(*picture, fill.minX, fill.minY, fill.maxY, t, width / 2);
  // Light text pixels inside the box, none of them outside it.
  int light = 0;
  for (int y = top + 2; y < bottom - 1; ++y) {
    for (int x = left + 2; x < right - 1; ++x) light += (picture->At(x, y) & 0xFF) > 0x80;
  }
  EXPECT_GE(light, 10) << "no text in the box";
  if (height >= 1080 && text.size() >= 12) ExpectUpright(*picture, left + 3, top + 3, right - 3, bottom - 2);
  EXPECT_EQ(picture->CountNot(0, 0, width, top - 3, 0x203048, 2), 0) << "drawn above the box";
}

//-----------------------------------------------------------------------------
// Frames and device calls
//-----------------------------------------------------------------------------

TEST(OverlayFrameTest, IdleFramesMakeNoDeviceCallAndLeaveTheGameCellsAlone) {
  OverlayGame game(kClient);
  ASSERT_TRUE(game.StartRecorded());
  ASSERT_TRUE(game.Frames(10));
  const FrameCalls f = game.TakeCalls();
  EXPECT_TRUE(f.module.empty()) << Joined(f.module);
  EXPECT_FALSE(f.all.empty()) << "the recorder saw nothing at all";  // the game's own calls
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(game.Cell(kStateCells + 4 * i), 0x100u + i);
  EXPECT_EQ(game.GameStateReport().find("mismatches=none") != std::string::npos, true);
}

TEST(OverlayFrameTest, ToastFrameSavesTheGameStateDrawsTheBoxAndGivesTheStateBack) {
  OverlayGame game(kClient);
  E2eOptions options;
  options.seedPassword = true;
  options.width = 1280;
  options.height = 720;
  ASSERT_TRUE(game.StartRecorded(options));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.UntilLoggedIn());  // "Kestrovan OK" posted in this frame
  const FrameCalls first = game.TakeCalls();
  EXPECT_EQ(Shortened(first.module),
            Concat(Concat(BracketStart(true), ToastCalls("Kestrovan OK", true)), {"StateBlock.Apply"}))
      << Joined(first.module);
  ExpectToastBox(first, nullptr, 1280, 720, "Kestrovan OK");
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(game.Cell(kStateCells + 4 * i), 0xFFFFFFFFu) << i;
  // The game's render, texture-stage and sampler states, FVF and texture read back
  // after the overlay as the game set them before it.
  const std::string report = game.GameStateReport();
  EXPECT_NE(report.find("mismatches=none"), std::string::npos) << report;
  EXPECT_EQ(report.find("checked=0"), std::string::npos) << report;
  // The text is the module's own: D3DX is not even in the process.
  EXPECT_EQ(game.Recording(), "no-d3dx");
  EXPECT_FALSE(std::any_of(first.all.begin(), first.all.end(),
                           [](const std::string& c) { return c.rfind("d3dx ", 0) == 0; }));
  EXPECT_FALSE(first.textured.empty()) << "no glyph drawn";
  EXPECT_TRUE(game.Traced("fonts: registration ok")) << "Inter was not registered";
  EXPECT_FALSE(game.Traced("fonts: registration ok, 0 font"));
  EXPECT_TRUE(game.Traced("(Kestrovan Inter)"));

  // The next frame: the same block, captured again.
  const FrameCalls second = game.Frame();
  EXPECT_EQ(Shortened(second.module),
            Concat(Concat(BracketStart(false, true), ToastCalls("Kestrovan OK", false)), {"StateBlock.Apply"}))
      << Joined(second.module);
  EXPECT_NE(game.GameStateReport().find("mismatches=none"), std::string::npos);
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(OverlayFrameTest, ToastEndsAtItsDeadlineAndTheFramesAreIdleAgain) {
  OverlayGame game(kClient);
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.StartRecorded(options));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.UntilLoggedIn());
  const uint32_t posted = game.Clock();
  ASSERT_FALSE(game.TakeCalls().draws.empty());
  ASSERT_TRUE(game.FramesUntilClock(posted + 1400));
  ASSERT_TRUE(game.Frames(1));  // past the deadline
  game.TakeCalls();
  ASSERT_TRUE(game.Frames(3));
  EXPECT_TRUE(game.TakeCalls().module.empty());
  EXPECT_EQ(game.Cell(kStateCells), 0x100u);
}

TEST(OverlayFrameTest, ViewportOfExactly320x240DrawsAndOneLessDrawsNothing) {
  OverlayGame game(kClient);
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.StartRecorded(options));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.UntilLoggedIn());
  struct Case {
    uint32_t w, h;
    bool draws;
  };
  for (const Case c : {Case{319, 240, false}, Case{320, 239, false}, Case{320, 240, true}, Case{319, 600, false}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ASSERT_TRUE(game.Ok("viewport " + std::to_string(c.w) + " " + std::to_string(c.h)));
    const FrameCalls f = game.Frame();
    if (c.draws) {
      EXPECT_EQ(f.draws.size(), 2u) << Joined(f.module);
      EXPECT_EQ(f.calls.size(), 1u);
      EXPECT_EQ(f.Named("StateBlock.Apply").size(), 1u);
      EXPECT_EQ(game.Cell(kStateCells), 0xFFFFFFFFu);
    } else {
      EXPECT_EQ(f.module, std::vector<std::string>{"GetViewport"});
      EXPECT_EQ(game.Cell(kStateCells), 0x100u);
    }
  }
}

TEST(OverlayDeviceTest, LostThenResetDrawsAgainWithANewAtlasFontsAndStateBlock) {
  OverlayGame game(kClient);
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.StartRecorded(options));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.UntilLoggedIn());
  ASSERT_EQ(game.TakeCalls().Named("EndStateBlock").size(), 1u);
  game.TakeTrace();

  ASSERT_TRUE(game.Game().Reset(3));  // the lost event, the device's Reset, the reset event
  const FrameCalls lost = game.TakeCalls();
  // The block released before the device's Reset, which succeeded.
  EXPECT_EQ(lost.Named("StateBlock.Release 0").size(), 1u) << Joined(lost.module);

  const FrameCalls next = game.Frame();
  EXPECT_EQ(next.Named("EndStateBlock").size(), 1u) << Joined(next.module);
  EXPECT_EQ(next.Named("CreateTexture 1024 2048").size(), 1u) << Joined(next.module);
  EXPECT_EQ(next.draws.size(), 2u);
  EXPECT_EQ(next.texts.size(), 1u);
  EXPECT_FALSE(next.textured.empty());
  const std::vector<std::string> trace = game.TakeTrace();
  EXPECT_TRUE(std::any_of(trace.begin(), trace.end(),
                          [](const std::string& l) { return l.rfind("fonts: set for scale", 0) == 0; }))
      << Joined(trace);
  EXPECT_FALSE(std::any_of(trace.begin(), trace.end(),
                           [](const std::string& l) { return l.rfind("fonts: registration", 0) == 0; }))
      << "the font was registered again";
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(OverlayDeviceTest, WithD3dxHiddenFromTheModuleEveryTextIsStillDrawn) {
  OverlayGame game(kClient);
  E2eOptions options;
  options.seedPassword = true;
  options.noD3dx = true;  // the library is not there for the module
  options.width = 1920;
  options.height = 1080;
  ASSERT_TRUE(game.StartRecorded(options));
  ASSERT_EQ(game.Recording(), "no-d3dx");
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.UntilLoggedIn());
  ASSERT_EQ(game.Responses().size(), 1u);
  EXPECT_EQ(game.Responses()[0].text, kPassword);
  const FrameCalls f = game.TakeCalls();
  EXPECT_EQ(Shortened(f.module),
            Concat(Concat(BracketStart(true), ToastCalls("Kestrovan OK", true)), {"StateBlock.Apply"}))
      << Joined(f.module);
  ExpectToastBox(f, nullptr, 1920, 1080, "Kestrovan OK");
  EXPECT_FALSE(f.textured.empty());
  EXPECT_TRUE(game.Traced("title 1 body 1 small 1, atlas 1"));
  EXPECT_NE(game.GameStateReport().find("mismatches=none"), std::string::npos);

  // A password typed for another account is captured and offered, with its text.
  ASSERT_TRUE(game.SwitchAccount(true));
  ASSERT_TRUE(game.Wait(2500));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type("typed-without-d3dx"));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(2400));
  ASSERT_NE(game.FrameUntilTrace("offer: shown", 30), 0u);
  const FrameCalls prompt = game.Frame();
  EXPECT_EQ(prompt.calls.size(), 1u);
  EXPECT_EQ(prompt.texts.size(), 3u);
  EXPECT_FALSE(prompt.textured.empty());
  EXPECT_EQ(game.Recording(), "no-d3dx");
  EXPECT_EQ(game.Game().Quit(), 0);
}

//-----------------------------------------------------------------------------
// On screen
//-----------------------------------------------------------------------------

struct ScreenSize {
  int width, height;
};

class OverlayScreenTest : public testing::TestWithParam<ScreenSize> {
 protected:
  std::string Name(const std::string& what) const {
    return what + "_" + std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height);
  }
};

// The save prompt's bar where the prompt puts it: 44 s high, 108 s above the bottom,
// centred; the message in the body font, then the two key badges.
void ExpectPrompt(const FrameCalls& f, const Picture& picture, int width, int height, const std::string& message,
                  const std::string& saveHint, const std::string& neverHint) {
  SCOPED_TRACE(message);
  ASSERT_EQ(f.calls.size(), 1u) << Joined(f.module);  // the bar, its badges and texts in one draw
  ASSERT_EQ(f.draws.size(), 4u) << Joined(f.module);
  ASSERT_EQ(f.texts.size(), 3u);
  const float s = BarScale(height);
  const DrawCall& bar = f.draws[0];
  EXPECT_EQ(bar.vertices.size(), 38u);
  EXPECT_TRUE(AllColour(bar, kBarFill));
  EXPECT_TRUE(AllColour(f.draws[1], kAccent));
  EXPECT_EQ(f.draws[1].vertices.size(), 74u);
  EXPECT_TRUE(AllColour(f.draws[2], kAccent));
  EXPECT_TRUE(AllColour(f.draws[3], 0xFF232531));
  EXPECT_NEAR(bar.minY, height - 108 * s, 0.01f);
  EXPECT_NEAR(bar.maxY - bar.minY, 44 * s, 0.01f);
  EXPECT_NEAR(bar.minX + bar.maxX, static_cast<float>(width), 0.05f);
  EXPECT_NEAR(f.draws[2].minY, bar.minY + 8 * s, 0.01f);
  EXPECT_NEAR(f.draws[3].minX - f.draws[2].maxX, 10 * s, 0.02f);
  EXPECT_NEAR(bar.maxX - f.draws[3].maxX, 16 * s, 0.02f);
  EXPECT_EQ(f.texts[0].text, message);
  EXPECT_EQ(f.texts[0].format, 0x124u);
  EXPECT_EQ(f.texts[0].colour, kTextColour);
  EXPECT_EQ(f.texts[0].left, static_cast<int>(bar.minX + 16 * s));
  EXPECT_EQ(f.texts[1].text, saveHint);
  EXPECT_EQ(f.texts[1].colour, 0xFFFFFFFFu);
  EXPECT_EQ(f.texts[2].text, neverHint);
  EXPECT_EQ(f.texts[2].colour, 0xFFC5CBDAu);

  const int top = static_cast<int>(bar.minY), bottom = static_cast<int>(bar.maxY);
  const int left = std::max(0, static_cast<int>(bar.minX));
  const int midY = (top + bottom) / 2;
  EXPECT_TRUE(Near(picture.At(left + static_cast<int>(8 * s), midY), kFillOnClear, 6));
  ExpectOutline(picture, bar.minX, bar.minY, bar.maxY, 1.2f * s, width / 2);
  // The Save badge is accent-filled beside its text; the message shows light pixels.
  const DrawCall& save = f.draws[2];
  EXPECT_TRUE(Near(picture.At(static_cast<int>(save.minX) + 2, static_cast<int>(save.maxY) - 6), 0xFF505E, 12));
  int light = 0;
  for (int y = top + 2; y < bottom - 1; ++y) {
    for (int x = static_cast<int>(bar.minX + 16 * s); x < static_cast<int>(save.minX) - 2; ++x) {
      light += (picture.At(x, y) & 0xFF) > 0x90;
    }
  }
  EXPECT_GE(light, 20) << "no message text in the bar";
  if (height >= 1080) {
    ExpectUpright(picture, static_cast<int>(bar.minX + 16 * s), top + 3, static_cast<int>(save.minX) - 2, bottom - 2);
  }
}

TEST_P(OverlayScreenTest, ToastsAndPromptsInEnglishAndRomanian) {
  const ScreenSize size = GetParam();
  OverlayGame game(kClient);
  E2eOptions options;
  options.seedPassword = true;
  options.width = size.width;
  options.height = size.height;
  ASSERT_TRUE(game.StartRecorded(options));
  Picture picture;

  // An automatic login: "Kestrovan OK".
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.UntilLoggedIn());
  const uint32_t submitted = game.Clock();
  ExpectToastBox(game.Shot(Name("toast_ok_en"), &picture), &picture, size.width, size.height, "Kestrovan OK");
  ASSERT_TRUE(game.Romanian(true));
  ExpectToastBox(game.Shot(Name("toast_ok_ro"), &picture), &picture, size.width, size.height,
                 "Logat automat");
  ASSERT_TRUE(game.Romanian(false));

  // Refused: the long "Kestrovan paused (check password)".
  ASSERT_TRUE(game.FramesUntilClock(submitted + 2000));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.FramesFor(200));
  ASSERT_TRUE(game.Traced("paused"));
  ExpectToastBox(game.Shot(Name("toast_paused_en"), &picture), &picture, size.width, size.height,
                 "Kestrovan paused (check password)");
  ASSERT_TRUE(game.Romanian(true));
  ExpectToastBox(game.Shot(Name("toast_paused_ro"), &picture), &picture, size.width, size.height,
                 "Kestrovan in pauza (verifica parola)");
  ASSERT_TRUE(game.Romanian(false));

  // The player types another password: the update prompt, then Ctrl+S: "Saved".
  ASSERT_TRUE(game.Type("changed-pass-77"));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(2400));
  ASSERT_NE(game.FrameUntilTrace("offer: shown", 30), 0u);
  ExpectPrompt(game.Shot(Name("prompt_update_en"), &picture), picture, size.width, size.height,
               "Update saved password for Player_One?", "Ctrl+S Save", "Ctrl+N Dismiss");
  ASSERT_TRUE(game.Romanian(true));
  ExpectPrompt(game.Shot(Name("prompt_update_ro"), &picture), picture, size.width, size.height,
               "Actualizezi parola salvata pentru Player_One?", "Ctrl+S Salveaza", "Ctrl+N Renunta");
  ASSERT_TRUE(game.Romanian(false));
  ASSERT_TRUE(game.CtrlPress('S'));
  ExpectToastBox(game.Shot(Name("toast_saved_en"), &picture), &picture, size.width, size.height, "Saved");
  ASSERT_TRUE(game.Romanian(true));
  ExpectToastBox(game.Shot(Name("toast_saved_ro"), &picture), &picture, size.width, size.height, "Salvat");
  ASSERT_TRUE(game.Romanian(false));

  // Another account without a saved password: the new-password prompt.
  ASSERT_TRUE(game.Wait(2000));
  ASSERT_TRUE(game.SwitchAccount(true));
  ASSERT_TRUE(game.Wait(2500));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type("second-account-pw"));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(2400));
  ASSERT_NE(game.FrameUntilTrace("offer: shown", 30), 0u);
  ExpectPrompt(game.Shot(Name("prompt_new_en"), &picture), picture, size.width, size.height,
               "Save password for Player_Two?", "Ctrl+S Save", "Ctrl+N Never");
  ASSERT_TRUE(game.Romanian(true));
  ExpectPrompt(game.Shot(Name("prompt_new_ro"), &picture), picture, size.width, size.height,
               "Salvezi parola pentru Player_Two?", "Ctrl+S Salveaza", "Ctrl+N Niciodata");
  EXPECT_NE(game.GameStateReport().find("mismatches=none"), std::string::npos);
  EXPECT_EQ(game.Game().Quit(), 0);
}


TEST_P(OverlayScreenTest, LongNicknameIsShortenedSoThePromptStaysOnScreen) {
  const ScreenSize size = GetParam();
  OverlayGame game(kCommandLineClient);
  E2eOptions options;
  options.width = size.width;
  options.height = size.height;
  const std::string nick(200, 'N');
  options.nickname = nick;
  ASSERT_TRUE(game.StartRecorded(options));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type("long-name-pw"));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(2400));
  ASSERT_NE(game.FrameUntilTrace("offer: shown", 30), 0u);
  Picture picture;
  const FrameCalls f = game.Shot(Name("prompt_long_nickname"), &picture);
  ASSERT_EQ(f.texts.size(), 3u) << Joined(f.module);
  // The nickname shortened with "...", the question kept whole.
  const std::string& message = f.texts[0].text;
  EXPECT_EQ(message.rfind("Save password for NNN", 0), 0u) << message;
  EXPECT_EQ(message.substr(message.size() - 4), "...?") << message;
  // Centred and on screen, 16 units in from the edges at the most.
  ASSERT_EQ(f.draws.size(), 4u);
  const DrawCall& bar = f.draws[0];
  const float s = BarScale(size.height);
  EXPECT_GE(bar.minX, 16 * s - 12);
  EXPECT_LE(bar.maxX, size.width - 16 * s + 12);
  EXPECT_NEAR(bar.minX + bar.maxX, static_cast<float>(size.width), 0.05f);
  ExpectOutline(picture, bar.minX, bar.minY, bar.maxY, 1.2f * s, size.width / 2);
  // The message's glyphs end before the Save badge.
  float inkRight = 0;
  for (const DrawCall& run : f.textured) {
    if (run.vertices[0].colour == kTextColour) inkRight = std::max(inkRight, run.maxX);
  }
  EXPECT_LT(inkRight, f.draws[2].minX);
  EXPECT_EQ(game.Game().Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlayScreenTest, testing::Values(ScreenSize{1280, 720}, ScreenSize{1920, 1080}),
                         [](const testing::TestParamInfo<ScreenSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace kestrovan::bench
