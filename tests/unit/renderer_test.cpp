// The primitive renderer against the recording device: vertex counts, order,
// positions and colours of every shape (each the triangles of its fan or strip in
// the one draw list), the edge cases of the clamps, the draw calls the list makes,
// the state bracket and the atlas's cache and pixels.
#include "ui/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/overlay_stage_states.h"
#include "fakes/fake_game.h"
#include "fakes/fake_overlay_device.h"
#include "ui/atlas.h"
#include "ui/text.h"

namespace kestrovan {
namespace {

constexpr uint32_t kColour = 0x80112233;

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFakeWorld(); }
  void TearDown() override { ResetFakeWorld(); }

  // The list's commands built (and forgotten).
  BuiltList BuildAndForget() {
    BuiltList built;
    BuildDrawList(CurrentDrawList(), built);
    CurrentDrawList().Clear();
    return built;
  }

  // The one shape recorded since the last, built as one triangle list: checked to
  // be exactly the triangles of a fan (a = 6) or a strip (a = 5) and given back as
  // that fan's or strip's vertices (b: its primitive count).
  const DeviceCall& OnlyDraw() {
    EXPECT_EQ(CurrentDrawList().commands.size(), 1u);
    const BuiltList built = BuildAndForget();
    shape_ = DeviceCall("none");
    EXPECT_EQ(built.batches.size(), 1u);
    // Each vertex of the fan or strip is handed over once.
    const auto triangles = static_cast<uint32_t>(built.indices.size() / 3);
    EXPECT_EQ(built.vertices.size(), triangles + 2);
    std::vector<OverlayVertex> triangleList;
    for (size_t i = 0; i < built.indices.size(); ++i) {
      if (built.indices[i] >= built.vertices.size()) {
        ADD_FAILURE() << "an index past the vertices";
        return shape_;
      }
      triangleList.push_back(built.vertices[built.indices[i]]);
    }
    const std::vector<OverlayVertex>& list = triangleList;
    if (list.size() < 3 || list.size() % 3 != 0) {
      ADD_FAILURE() << list.size() << " vertices";
      return shape_;
    }
    std::vector<OverlayVertex> points(list.begin(), list.begin() + 3);
    for (size_t i = 5; i < list.size(); i += 3) points.push_back(list[i]);
    for (uint32_t type : {d3d::kTriangleFan, d3d::kTriangleStrip}) {
      if (SameBits(Triangles(type, points), list)) {
        shape_ = DeviceCall("shape", type, static_cast<uint32_t>(points.size() - 2));
        shape_.vertices = points;
        return shape_;
      }
    }
    ADD_FAILURE() << "the list is neither a fan's nor a strip's triangles";
    return shape_;
  }

  // The triangles Direct3D draws for a fan or a strip of these vertices.
  static std::vector<OverlayVertex> Triangles(uint32_t type, const std::vector<OverlayVertex>& v) {
    std::vector<OverlayVertex> out;
    for (size_t i = 0; i + 2 < v.size(); ++i) {
      if (type == d3d::kTriangleFan) {
        out.insert(out.end(), {v[0], v[i + 1], v[i + 2]});
      } else if (i % 2 == 0) {
        out.insert(out.end(), {v[i], v[i + 1], v[i + 2]});
      } else {
        out.insert(out.end(), {v[i + 1], v[i], v[i + 2]});
      }
    }
    return out;
  }
  static bool SameBits(const std::vector<OverlayVertex>& a, const std::vector<OverlayVertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(OverlayVertex)) == 0;
  }

  FakeOverlayDevice device;
  DeviceCall shape_{"none"};
};

void ExpectAt(const OverlayVertex& v, float x, float y, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-4f) << what;
  EXPECT_NEAR(v.y, y, 1e-4f) << what;
}

// The pixel centres (whole coordinates) each triangle of a list covers, counted.
// A centre on an edge would leave the answer to the fill rule: the shapes below are
// placed so that none is.
std::map<std::pair<int, int>, int> Coverage(const std::vector<OverlayVertex>& triangles) {
  std::map<std::pair<int, int>, int> covered;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const OverlayVertex &a = triangles[t], &b = triangles[t + 1], &c = triangles[t + 2];
    const auto edge = [](const OverlayVertex& p, const OverlayVertex& q, float x, float y) {
      return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    const int x0 = static_cast<int>(std::floor(std::min({a.x, b.x, c.x})));
    const int x1 = static_cast<int>(std::ceil(std::max({a.x, b.x, c.x})));
    const int y0 = static_cast<int>(std::floor(std::min({a.y, b.y, c.y})));
    const int y1 = static_cast<int>(std::ceil(std::max({a.y, b.y, c.y})));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float e0 = edge(a, b, fx, fy), e1 = edge(b, c, fx, fy), e2 = edge(c, a, fx, fy);
        const bool inside = (e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0);
        const bool onEdge = (e0 == 0 || e1 == 0 || e2 == 0) && (std::min({e0, e1, e2}) >= 0 || std::max({e0, e1, e2}) <= 0);
        if (onEdge && std::fabs(edge(a, b, c.x, c.y)) > 1e-3f) ADD_FAILURE() << "a centre on an edge at " << x << "," << y;
        if (inside) ++covered[{x, y}];
      }
    }
  }
  return covered;
}

TEST_F(RendererTest, AFrameIsOneDrawAndWhatIsClippedCoversThePixelsAScissorWouldKeep) {
  const OverlayRect clip{10, 12, 30, 25};

  // Unclipped, then the same shapes under the clip: the clipped frame covers exactly
  // the unclipped one's centres inside the rectangle, each once as often.
  BeginOverlayDraw(&device);
  FillRoundRect(CurrentDrawList(), 3.3f, 4.2f, 40.55f, 30.35f, 8.1f, kColour);
  StrokeRoundRect(CurrentDrawList(), 12.2f, 2.15f, 16.3f, 15.45f, 4.3f, 2.1f, kColour);
  FillPill(CurrentDrawList(), 20.3f, 18.2f, 25.1f, 12.3f, 6.15f, kColour);
  DrawLine(CurrentDrawList(), 1.1f, 30.3f, 40.2f, 3.35f, 3.1f, kColour);
  EndOverlayDraw(&device);
  ASSERT_EQ(device.Draws().size(), 1u);
  std::map<std::pair<int, int>, int> want;
  for (const auto& [pixel, count] : Coverage(device.Draws()[0]->vertices)) {
    if (pixel.first >= clip.left && pixel.first < clip.right && pixel.second >= clip.top && pixel.second < clip.bottom) {
      want[pixel] = count;
    }
  }
  ASSERT_GT(want.size(), 100u);

  device.Clear();
  BeginOverlayDraw(&device);
  PushClipRect(CurrentDrawList(), clip);
  FillRoundRect(CurrentDrawList(), 3.3f, 4.2f, 40.55f, 30.35f, 8.1f, kColour);
  StrokeRoundRect(CurrentDrawList(), 12.2f, 2.15f, 16.3f, 15.45f, 4.3f, 2.1f, kColour);
  FillPill(CurrentDrawList(), 20.3f, 18.2f, 25.1f, 12.3f, 6.15f, kColour);
  DrawLine(CurrentDrawList(), 1.1f, 30.3f, 40.2f, 3.35f, 3.1f, kColour);
  PopClipRect(CurrentDrawList());
  EndOverlayDraw(&device);
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(Coverage(device.Draws()[0]->vertices), want);
  // No scissor: the clip is the list's own.
  const std::vector<std::string> lines = device.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SetRenderState 174 1"), 0);
  for (const OverlayVertex& v : device.Draws()[0]->vertices) {
    EXPECT_GE(v.x, clip.left - 0.5f);
    EXPECT_LE(v.x, clip.right - 0.5f);
    EXPECT_GE(v.y, clip.top - 0.5f);
    EXPECT_LE(v.y, clip.bottom - 0.5f);
  }
}

TEST_F(RendererTest, UnderAClipShapesInsideStayAsTheyAreOutsideGoAndAcrossAreCut) {
  const OverlayRect clip{10, 20, 30, 40};
  // The triangles one frame draws of `draw`, under the clip or not.
  const auto frame = [&](bool clipped, const auto& draw) {
    device.Clear();
    BeginOverlayDraw(&device);
    if (clipped) PushClipRect(CurrentDrawList(), clip);
    draw();
    if (clipped) PopClipRect(CurrentDrawList());
    EndOverlayDraw(&device);
    const auto draws = device.Draws();
    return draws.empty() ? std::vector<OverlayVertex>{} : draws[0]->vertices;
  };
  const auto inside = [&] { FillRect(CurrentDrawList(), 10, 20, 20, 20, kColour); };  // exactly the clip's pixels
  EXPECT_TRUE(SameBits(frame(true, inside), frame(false, inside)));
  EXPECT_TRUE(frame(true, [&] { FillRect(CurrentDrawList(), 50, 50, 5, 5, kColour); }).empty());
  // The glyph quads a text lays out are cut the same way, by whole pixels.
  const auto glyphQuads = [&](int x0, int y0, int x1, int y1, int u, int v) {
    std::vector<OverlayVertex> vertices(8);
    std::vector<uint16_t> indices(12);
    GlyphQuads quads;
    quads.first = quads.vertex = vertices.data();
    quads.index = indices.data();
    quads.room = 2;
    quads.clipped = true;
    quads.clip = clip;
    AppendGlyphQuad(quads, x0, y0, x1, y1, u, v, 0xFFFFFFFF);
    std::vector<OverlayVertex> out;
    for (size_t i = 0; i < static_cast<size_t>(quads.index - indices.data()); ++i) out.push_back(vertices[indices[i]]);
    return out;
  };
  EXPECT_TRUE(glyphQuads(30, 20, 40, 24, 300, 200).empty());

  // A gradient across two edges: a corner on the left edge takes the colour there.
  const std::vector<OverlayVertex> gradient =
      frame(true, [&] { FillHorizontalGradient(CurrentDrawList(), 0, 20, 30, 0xFF000000, 0xFF0000FF); });
  ASSERT_FALSE(gradient.empty());
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const OverlayVertex& v : gradient) {
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    if (v.x == 9.5f) EXPECT_EQ(v.colour, 0xFF000079u) << "255 * 9.5 / 20, rounded";
  }
  EXPECT_EQ(x0, 9.5f);
  EXPECT_EQ(x1, 20.0f);
  EXPECT_EQ(y0, 19.5f);
  EXPECT_EQ(y1, 30.0f);

  // A glyph across the top left corner: its texels move with its pixels, 10..14 x
  // 20..23 from texel (105, 202).
  const std::vector<OverlayVertex> glyph = glyphQuads(5, 18, 15, 24, 100, 200);
  ASSERT_EQ(glyph.size(), 6u);
  float u0 = 1e9f, v0 = 1e9f;
  x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const OverlayVertex& v : glyph) {
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    u0 = std::min(u0, v.u), v0 = std::min(v0, v.v);
  }
  EXPECT_EQ(x0, 9.5f);
  EXPECT_EQ(x1, 14.5f);
  EXPECT_EQ(y0, 19.5f);
  EXPECT_EQ(y1, 23.5f);
  EXPECT_FLOAT_EQ(u0 * kAtlasWidth, 105);
  EXPECT_FLOAT_EQ(v0 * kAtlasHeight, 202);

  // Shapes and clips make no device call; the frame is one draw; a second pop is
  // nothing and what follows is drawn unclipped.
  BeginOverlayDraw(&device);
  device.Clear();
  FillRect(CurrentDrawList(), 1, 2, 3, 4, kColour);
  PushClipRect(CurrentDrawList(), clip);
  FillRect(CurrentDrawList(), 5, 5, 50, 50, kColour);
  PopClipRect(CurrentDrawList());
  PopClipRect(CurrentDrawList());
  EXPECT_TRUE(device.calls.empty()) << "a shape or a clip made a device call";
  FillRect(CurrentDrawList(), 6, 6, 6, 6, kColour);
  EndOverlayDraw(&device);
  ASSERT_EQ(device.Draws().size(), 1u);
  const std::vector<std::string> want = {"DrawIndexedPrimitiveUP 4 " + std::to_string(device.Draws()[0]->b), "Apply",
                                         "MarkGameDeviceStateUnknown"};
  EXPECT_EQ(device.Lines(), want);
  ExpectAt(device.Draws()[0]->vertices.back(), 12, 12, "after the clip, as it is");
}

TEST_F(RendererTest, QuadsLinesAndGradients) {
  FillRect(CurrentDrawList(), 10, 20, 30, 40, kColour);
  const DeviceCall& rect = OnlyDraw();
  ASSERT_EQ(rect.vertices.size(), 4u);
  ExpectAt(rect.vertices[0], 10, 20, "top left");
  ExpectAt(rect.vertices[1], 40, 20, "top right");
  ExpectAt(rect.vertices[2], 10, 60, "bottom left");
  ExpectAt(rect.vertices[3], 40, 60, "bottom right");
  for (const OverlayVertex& v : rect.vertices) {
    EXPECT_EQ(v.colour, kColour);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.rhw, 1.0f);
  }

  // A vertical line of thickness 2 covers x 9..11, square ends.
  device.Clear();
  DrawLine(CurrentDrawList(), 10, 0, 10, 10, 2, kColour);
  const DeviceCall& line = OnlyDraw();
  ASSERT_EQ(line.vertices.size(), 4u);
  ExpectAt(line.vertices[0], 9, 0, "start +n");
  ExpectAt(line.vertices[1], 11, 0, "start -n");
  ExpectAt(line.vertices[2], 9, 10, "end +n");
  ExpectAt(line.vertices[3], 11, 10, "end -n");

  device.Clear();
  FillHorizontalGradient(CurrentDrawList(), 5, 105, 50, 0xFF000001, 0xFF000002);
  const DeviceCall& band = OnlyDraw();
  ExpectAt(band.vertices[0], 5, 0, "top left");
  ExpectAt(band.vertices[3], 105, 50, "bottom right");
  EXPECT_EQ(band.vertices[0].colour, 0xFF000001u);
  EXPECT_EQ(band.vertices[1].colour, 0xFF000002u);
  EXPECT_EQ(band.vertices[2].colour, 0xFF000001u);
  EXPECT_EQ(band.vertices[3].colour, 0xFF000002u);
}

TEST_F(RendererTest, DegenerateArgumentsDrawNothing) {
  FillRect(CurrentDrawList(), 0, 0, 0, 10, kColour);
  FillRect(CurrentDrawList(), 0, 0, 10, -1, kColour);
  DrawLine(CurrentDrawList(), 1, 1, 1.0005f, 1, 2, kColour);  // shorter than 0.001
  DrawLine(CurrentDrawList(), 0, 0, 10, 0, 0, kColour);
  FillHorizontalGradient(CurrentDrawList(), 7, 7, 10, kColour, kColour);
  FillRoundRect(CurrentDrawList(), 0, 0, 10, 0, 4, kColour);
  FillTopRoundRect(CurrentDrawList(), 0, 0, -5, 10, 4, kColour);
  StrokeRoundRect(CurrentDrawList(), 0, 0, 10, 10, 4, 0, kColour);
  DrawBadge(CurrentDrawList(), 0, 0, 10);  // no atlas
  const BuiltList built = BuildAndForget();
  EXPECT_TRUE(built.vertices.empty() && built.indices.empty()) << built.vertices.size();
  EXPECT_TRUE(device.calls.empty()) << device.Lines().size();
}

TEST_F(RendererTest, RoundRectIsA38VertexFanClockwiseFromTheTopRightCorner) {
  FillRoundRect(CurrentDrawList(), 10, 20, 100, 50, 8, kColour);
  const DeviceCall& fan = OnlyDraw();
  EXPECT_EQ(fan.a, 6u);
  EXPECT_EQ(fan.b, 36u);
  ASSERT_EQ(fan.vertices.size(), 38u);
  ExpectAt(fan.vertices[0], 60, 45, "centre");
  ExpectAt(fan.vertices[1], 102, 20, "top-right arc starts at the top");
  ExpectAt(fan.vertices[9], 110, 28, "top-right arc ends on the right");
  ExpectAt(fan.vertices[10], 110, 62, "bottom-right arc starts on the right");
  ExpectAt(fan.vertices[19], 18, 70, "bottom-left arc starts at the bottom");
  ExpectAt(fan.vertices[28], 10, 28, "top-left arc starts on the left");
  ExpectAt(fan.vertices[36], 18, 20, "top-left arc ends at the top");
  EXPECT_EQ(std::memcmp(&fan.vertices[37], &fan.vertices[1], sizeof(OverlayVertex)), 0) << "closed";
  // Every arc point lies on its corner's circle.
  for (int i = 1; i <= 9; ++i) {
    EXPECT_NEAR(std::hypot(fan.vertices[i].x - 102, fan.vertices[i].y - 28), 8, 1e-4);
  }
  for (const OverlayVertex& v : fan.vertices) EXPECT_EQ(v.colour, kColour);
}

TEST_F(RendererTest, RoundRectRadiusIsClampedOrFallsBackToARectangle) {
  // 40 x 20 with radius 50: a capsule of radius 10.
  FillRoundRect(CurrentDrawList(), 0, 0, 40, 20, 50, kColour);
  const DeviceCall& capsule = OnlyDraw();
  ASSERT_EQ(capsule.vertices.size(), 38u);
  ExpectAt(capsule.vertices[1], 30, 0, "top-right arc start");
  ExpectAt(capsule.vertices[9], 40, 10, "top-right arc end");
  ExpectAt(capsule.vertices[10], 40, 10, "bottom-right arc start");

  struct Case {
    float w, h, radius;
  };
  for (const Case c : {Case{40, 20, 0.5f}, Case{40, 20, 0}, Case{1, 20, 6}, Case{40, 1, 6}}) {
    device.Clear();
    FillRoundRect(CurrentDrawList(), 3, 4, c.w, c.h, c.radius, kColour);
    const DeviceCall& rect = OnlyDraw();
    EXPECT_EQ(rect.a, 5u) << c.w << "x" << c.h << " r" << c.radius;
    EXPECT_EQ(rect.vertices.size(), 4u);
  }
}

TEST_F(RendererTest, TopRoundRectRoundsOnlyTheTopCornersAndClampsToTheFullHeight) {
  // 100 x 10 with radius 30: top corners of radius 10 reaching the bottom edge.
  FillTopRoundRect(CurrentDrawList(), 0, 0, 100, 10, 30, kColour);
  const DeviceCall& fan = OnlyDraw();
  EXPECT_EQ(fan.a, 6u);
  EXPECT_EQ(fan.b, 20u);
  ASSERT_EQ(fan.vertices.size(), 22u);
  ExpectAt(fan.vertices[0], 50, 5, "centre");
  ExpectAt(fan.vertices[1], 90, 0, "top-right arc start");
  ExpectAt(fan.vertices[9], 100, 10, "top-right arc reaches the bottom");
  ExpectAt(fan.vertices[10], 100, 10, "bottom-right corner");
  ExpectAt(fan.vertices[11], 0, 10, "bottom-left corner");
  ExpectAt(fan.vertices[12], 0, 10, "top-left arc start");
  ExpectAt(fan.vertices[20], 10, 0, "top-left arc end");
  EXPECT_EQ(std::memcmp(&fan.vertices[21], &fan.vertices[1], sizeof(OverlayVertex)), 0);

  device.Clear();
  FillTopRoundRect(CurrentDrawList(), 0, 0, 100, 10, 0.5f, kColour);
  EXPECT_EQ(OnlyDraw().vertices.size(), 4u);
}

TEST_F(RendererTest, StrokeIsA74VertexStripInsideTheRectangle) {
  StrokeRoundRect(CurrentDrawList(), 10, 20, 100, 50, 8, 2, kColour);
  const DeviceCall& strip = OnlyDraw();
  EXPECT_EQ(strip.a, 5u);
  EXPECT_EQ(strip.b, 72u);
  ASSERT_EQ(strip.vertices.size(), 74u);
  ExpectAt(strip.vertices[0], 102, 20, "outer top-right start");
  ExpectAt(strip.vertices[1], 102, 22, "inner top-right start");
  ExpectAt(strip.vertices[17], 108, 28, "inner top-right end");
  ExpectAt(strip.vertices[54], 10, 28, "outer top-left start");
  EXPECT_EQ(std::memcmp(&strip.vertices[72], &strip.vertices[0], sizeof(OverlayVertex)), 0);
  EXPECT_EQ(std::memcmp(&strip.vertices[73], &strip.vertices[1], sizeof(OverlayVertex)), 0);
  for (const OverlayVertex& v : strip.vertices) {
    EXPECT_GE(v.x, 10 - 1e-4f);
    EXPECT_LE(v.x, 110 + 1e-4f);
    EXPECT_GE(v.y, 20 - 1e-4f);
    EXPECT_LE(v.y, 70 + 1e-4f);
  }
}

TEST_F(RendererTest, ThickStrokeGetsSquareInnerCornersAndRadiusZeroASquareFrame) {
  // Thickness 5 over radius 2: the inner corner is square, inset by 5.
  StrokeRoundRect(CurrentDrawList(), 0, 0, 100, 50, 2, 5, kColour);
  const DeviceCall& strip = OnlyDraw();
  ASSERT_EQ(strip.vertices.size(), 74u);
  for (int i = 1; i < 18; i += 2) ExpectAt(strip.vertices[i], 95, 5, "inner top-right");
  for (int i = 37; i < 54; i += 2) ExpectAt(strip.vertices[i], 5, 45, "inner bottom-left");
  EXPECT_NEAR(std::hypot(strip.vertices[8].x - 98, strip.vertices[8].y - 2), 2, 1e-4);

  device.Clear();
  StrokeRoundRect(CurrentDrawList(), 0, 0, 100, 50, 0, 3, kColour);
  const DeviceCall& frame = OnlyDraw();
  for (int i = 0; i < 18; i += 2) ExpectAt(frame.vertices[i], 100, 0, "outer top-right corner");
  for (int i = 1; i < 18; i += 2) ExpectAt(frame.vertices[i], 97, 3, "inner top-right corner");
}

TEST_F(RendererTest, PillWithEqualSidesIsACircleOf28PointsClockwise) {
  FillPill(CurrentDrawList(), 10, 10, 20, 20, 10, kColour);
  const DeviceCall& fan = OnlyDraw();
  EXPECT_EQ(fan.a, 6u);
  EXPECT_EQ(fan.b, 26u);
  ASSERT_EQ(fan.vertices.size(), 28u);
  for (const OverlayVertex& v : fan.vertices) EXPECT_NEAR(std::hypot(v.x - 20, v.y - 20), 10, 1e-4);
  ExpectAt(fan.vertices[0], 20, 10, "right cap starts at the top");
  ExpectAt(fan.vertices[13], 20, 30, "right cap ends at the bottom");
  ExpectAt(fan.vertices[14], 20, 30, "left cap starts at the bottom");
  ExpectAt(fan.vertices[27], 20, 10, "left cap ends at the top");
  EXPECT_GT(fan.vertices[6].x, 20);  // the right half first
  EXPECT_LT(fan.vertices[20].x, 20);

  device.Clear();
  FillPill(CurrentDrawList(), 0, 0, 100, 20, 10, kColour);
  const DeviceCall& capsule = OnlyDraw();
  ExpectAt(capsule.vertices[0], 90, 0, "right cap top");
  ExpectAt(capsule.vertices[14], 10, 20, "left cap bottom");
}

// The arcs' and pills' sines and cosines come from a table made once; every vertex
// must still be bit for bit what the per-point formula gives.
namespace reference {
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float Angle(int i, float start) { return static_cast<float>(i) * 0.125f * kHalfPi + start; }
void Arc(float cx, float cy, float r, float start, std::vector<OverlayVertex>* out) {
  for (int i = 0; i < 9; ++i) {
    const float a = Angle(i, start);
    out->push_back(OverlayVertex{Cos(a) * r + cx, Sin(a) * r + cy, 0.0f, 1.0f, kColour, kWhiteU, kWhiteV});
  }
}
}  // namespace reference

void ExpectSameBits(const std::vector<OverlayVertex>& got, const std::vector<OverlayVertex>& want,
                    const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(OverlayVertex)), 0)
        << what << " vertex " << i << ": (" << got[i].x << ", " << got[i].y << ") instead of (" << want[i].x << ", "
        << want[i].y << ")";
  }
}

TEST_F(RendererTest, TabulatedArcsAndPillsGiveTheFormulasVerticesBitForBit) {
  using namespace reference;
  struct Box {
    float x, y, w, h, radius, thickness;
  };
  // Whole and fractional positions, scaled radii, clamped and tiny ones, far from the origin.
  const Box boxes[] = {
      {10, 20, 100, 50, 8, 2},          {0, 0, 40, 20, 50, 1},          {0.5f, 0.25f, 3, 3, 1.3f, 0.7f},
      {617.3f, 411.9f, 286.4f, 46.8f, 9.6f, 1.2f}, {1919.75f, 1079.5f, 0.75f, 2, 30, 5},
      {-12.5f, 33.3f, 1000, 600, 18.72f, 3.3f},    {123.456f, 789.012f, 64, 64, 32, 31.9f},
      {7, 9, 100, 10, 30, 2.5f},                   {3.1415927f, 2.7182817f, 11.11f, 22.22f, 5.55f, 6.66f},
  };
  for (const Box& b : boxes) {
    const std::string what = "box at (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ") radius " +
                             std::to_string(b.radius);
    CurrentDrawList().Clear();  // a shape not looked at goes with the list
    device.Clear();
    FillRoundRect(CurrentDrawList(), b.x, b.y, b.w, b.h, b.radius, kColour);
    const float r = std::min(std::min(b.w * 0.5f, b.h * 0.5f), b.radius);
    if (r > 0.5f) {
      std::vector<OverlayVertex> want = {{b.x + b.w * 0.5f, b.y + b.h * 0.5f, 0.0f, 1.0f, kColour, kWhiteU, kWhiteV}};
      Arc(b.x + b.w - r, b.y + r, r, -kHalfPi, &want);
      Arc(b.x + b.w - r, b.y + b.h - r, r, 0.0f, &want);
      Arc(b.x + r, b.y + b.h - r, r, kHalfPi, &want);
      Arc(b.x + r, b.y + r, r, kPi, &want);
      want.push_back(want[1]);
      ExpectSameBits(OnlyDraw().vertices, want, "round rect, " + what);
    }

    CurrentDrawList().Clear();  // a shape not looked at goes with the list
    device.Clear();
    FillTopRoundRect(CurrentDrawList(), b.x, b.y, b.w, b.h, b.radius, kColour);
    const float rt = std::min(std::min(b.w * 0.5f, b.h), b.radius);
    if (rt > 0.5f) {
      std::vector<OverlayVertex> want = {{b.x + b.w * 0.5f, b.y + b.h * 0.5f, 0.0f, 1.0f, kColour, kWhiteU, kWhiteV}};
      Arc(b.x + b.w - rt, b.y + rt, rt, -kHalfPi, &want);
      want.push_back({b.x + b.w, b.y + b.h, 0.0f, 1.0f, kColour, kWhiteU, kWhiteV});
      want.push_back({b.x, b.y + b.h, 0.0f, 1.0f, kColour, kWhiteU, kWhiteV});
      Arc(b.x + rt, b.y + rt, rt, kPi, &want);
      want.push_back(want[1]);
      ExpectSameBits(OnlyDraw().vertices, want, "top round rect, " + what);
    }

    CurrentDrawList().Clear();  // a shape not looked at goes with the list
    device.Clear();
    StrokeRoundRect(CurrentDrawList(), b.x, b.y, b.w, b.h, b.radius, b.thickness, kColour);
    {
      const float R = std::min(std::min(b.w * 0.5f, b.h * 0.5f), b.radius);
      const float ri = std::max(R - b.thickness, 0.0f);
      const float t = b.thickness;
      const float corners[4][5] = {
          {b.x + b.w - R, b.y + R, b.x + b.w - t - ri, b.y + t + ri, -kHalfPi},
          {b.x + b.w - R, b.y + b.h - R, b.x + b.w - t - ri, b.y + b.h - t - ri, 0.0f},
          {b.x + R, b.y + b.h - R, b.x + t + ri, b.y + b.h - t - ri, kHalfPi},
          {b.x + R, b.y + R, b.x + t + ri, b.y + t + ri, kPi},
      };
      std::vector<OverlayVertex> want;
      for (const auto& c : corners) {
        for (int i = 0; i < 9; ++i) {
          const float a = Angle(i, c[4]);
          want.push_back({Cos(a) * R + c[0], Sin(a) * R + c[1], 0.0f, 1.0f, kColour, kWhiteU, kWhiteV});
          want.push_back({Cos(a) * ri + c[2], Sin(a) * ri + c[3], 0.0f, 1.0f, kColour, kWhiteU, kWhiteV});
        }
      }
      want.push_back(want[0]);
      want.push_back(want[1]);
      ExpectSameBits(OnlyDraw().vertices, want, "stroke, " + what);
    }

    CurrentDrawList().Clear();  // a shape not looked at goes with the list
    device.Clear();
    FillPill(CurrentDrawList(), b.x, b.y, b.w, b.h, b.radius, kColour);
    {
      const float cy = b.y + b.h * 0.5f;
      std::vector<OverlayVertex> want;
      for (int i = 0; i < 28; ++i) {
        const float a = static_cast<float>(i % 14) * kPi / 13.0f;
        const float cx = i < 14 ? b.x + b.w - b.radius : b.x + b.radius;
        const float k = i < 14 ? b.radius : -b.radius;
        want.push_back({Sin(a) * k + cx, cy - Cos(a) * k, 0.0f, 1.0f, kColour, kWhiteU, kWhiteV});
      }
      ExpectSameBits(OnlyDraw().vertices, want, "pill, " + what);
    }
  }
}

TEST_F(RendererTest, AFrameLikeTheOneBeforeDrawsTheKeptListAndAChangedOneHandsItsListOver) {
  device.keepsGeometry = true;
  const auto frame = [&](float x, uint32_t pillColour = kColour) {
    device.Clear();
    BeginOverlayDraw(&device);
    FillRect(CurrentDrawList(), x, 2, 3, 4, kColour);
    FillPill(CurrentDrawList(), 0, 0, 20, 20, 10, pillColour);
    EndOverlayDraw(&device);
    std::vector<std::string> out;
    for (const std::string& line : device.Lines()) {
      if (line.rfind("Geometry.", 0) == 0 || line.rfind("Draw", 0) == 0 || line == "CreateGeometry") out.push_back(line);
    }
    return out;
  };
  EXPECT_EQ(frame(1), (std::vector<std::string>{"CreateGeometry", "Geometry.Upload", "Geometry.Draw"}));
  ASSERT_EQ(device.geometries.size(), 1u);
  const DeviceCall* drawn = device.Calls("Geometry.Draw")[0];
  EXPECT_EQ(drawn->a, 32u);  // 4 + 28 vertices
  EXPECT_EQ(drawn->b, 28u);  // 2 + 26 triangles
  ExpectAt(drawn->vertices[0], 1, 2, "the rect's first corner, as kept");
  EXPECT_EQ(frame(1), (std::vector<std::string>{"Geometry.Draw"}));  // the same list: nothing handed over
  EXPECT_EQ(frame(5), (std::vector<std::string>{"Geometry.Upload", "Geometry.Draw"}));
  ExpectAt(device.Calls("Geometry.Draw")[0]->vertices[0], 5, 2, "the new list");
  EXPECT_EQ(frame(5), (std::vector<std::string>{"Geometry.Draw"}));
  // One bit of the last vertex's colour is a new list; then the same again is not.
  EXPECT_EQ(frame(5, kColour ^ 1u), (std::vector<std::string>{"Geometry.Upload", "Geometry.Draw"}));
  EXPECT_EQ(device.Calls("Geometry.Draw")[0]->vertices.back().colour, kColour ^ 1u);
  EXPECT_EQ(frame(5, kColour ^ 1u), (std::vector<std::string>{"Geometry.Draw"}));
  EXPECT_EQ(frame(5), (std::vector<std::string>{"Geometry.Upload", "Geometry.Draw"}));

  // A list that cannot be handed over is drawn from memory, and handed over again
  // once it can.
  device.uploadFails = true;
  EXPECT_EQ(frame(7), (std::vector<std::string>{"Geometry.Upload", "DrawIndexedPrimitiveUP 4 28"}));
  EXPECT_EQ(frame(7), (std::vector<std::string>{"Geometry.Upload", "DrawIndexedPrimitiveUP 4 28"}));
  device.uploadFails = false;
  EXPECT_EQ(frame(7), (std::vector<std::string>{"Geometry.Upload", "Geometry.Draw"}));

  // A reset lets it go; the next frame keeps a new one.
  ReleaseDeviceResources();
  EXPECT_TRUE(device.geometries[0]->released);
  EXPECT_EQ(frame(7), (std::vector<std::string>{"CreateGeometry", "Geometry.Upload", "Geometry.Draw"}));

  // A device that keeps none: every frame draws from memory.
  FakeOverlayDevice other;
  device.keepsGeometry = false;
  BeginOverlayDraw(&other);
  FillRect(CurrentDrawList(), 1, 2, 3, 4, kColour);
  EndOverlayDraw(&other);
  EXPECT_TRUE(device.geometries[1]->released) << "the first device's list goes with it";
  EXPECT_EQ(other.Draws().size(), 1u);
}

// Every frame is recorded and built at its end; a frame whose commands are, byte
// for byte, the kept frame's is drawn from the buffers on the device: nothing is
// built, nothing handed over. What the top list holds (the pointer) is drawn after
// the main list, written after it without a discard, and never makes it differ.
TEST_F(RendererTest, AFrameMakingTheCommandsOfTheKeptOneDrawsItUnbuilt) {
  const OverlayRect clip{4, 4, 30, 30};
  // `inner`: the outline inside the clip; `pointer`: the top list's corner (none below 0).
  const auto shapes = [&](DrawList& list, float x, uint32_t colour, uint32_t inner) {
    FillRect(list, x, 2, 3, 4, colour);
    PushClipRect(list, clip);
    FillRoundRect(list, 0, 0, 40, 20, 6, colour);  // across the clip's edges: cut
    StrokeRoundRect(list, 5, 5, 20, 20, 4, 1.5f, inner);
    FillRoundRect(list, 25, 25, 10, 10, 2, colour);
    PopClipRect(list);
    FillHorizontalGradient(list, 0, 20, 30, 0xFF000000, colour);
    DrawLine(list, 1, 1, 9, 5, 1.8f, colour);
    FillTopRoundRect(list, 2, 2, 12, 8, 3, colour);
    FillPill(list, 0, 0, 20, 10, 5, colour);
  };
  device.keepsGeometry = true;
  const auto frame = [&](float x, uint32_t colour = kColour, uint32_t inner = kColour, float pointer = -1) {
    device.Clear();
    OverlayFrame& f = BeginOverlayDraw(&device);
    shapes(f.main, x, colour, inner);
    if (pointer >= 0) FillTriangle(f.top, pointer, 0, 5, 0, 0, 5, colour);
    EXPECT_TRUE(device.Calls("Geometry.Upload").empty() && device.Calls("Geometry.Draw").empty())
        << "built before the end";
    EndOverlayDraw(&device);
    std::vector<std::string> out;
    for (const std::string& line : device.Lines()) {
      if (line.rfind("Geometry.", 0) == 0 || line.rfind("Draw", 0) == 0 || line == "CreateGeometry") out.push_back(line);
    }
    return out;
  };
  EXPECT_EQ(frame(1), (std::vector<std::string>{"CreateGeometry", "Geometry.Upload", "Geometry.Draw"}));
  const DeviceCall first = *device.Calls("Geometry.Draw")[0];
  EXPECT_EQ(frame(1), (std::vector<std::string>{"Geometry.Draw"}));
  EXPECT_EQ(device.Calls("Geometry.Draw")[0]->a, first.a);
  EXPECT_EQ(device.Calls("Geometry.Draw")[0]->b, first.b);
  EXPECT_EQ(std::memcmp(device.Calls("Geometry.Draw")[0]->vertices.data(), first.vertices.data(),
                        first.vertices.size() * sizeof(OverlayVertex)),
            0);
  // One bit of one argument is another frame; then it is kept in turn.
  EXPECT_EQ(frame(1, kColour ^ 1u), (std::vector<std::string>{"Geometry.Upload", "Geometry.Draw"}));
  EXPECT_EQ(frame(1, kColour ^ 1u), (std::vector<std::string>{"Geometry.Draw"}));
  EXPECT_EQ(frame(1, kColour, 0xFF00FF00), (std::vector<std::string>{"Geometry.Upload", "Geometry.Draw"}));
  EXPECT_EQ(frame(1), (std::vector<std::string>{"Geometry.Upload", "Geometry.Draw"}));

  // The pointer, wherever it is, leaves the main list kept: only it is written,
  // after the main list (no discard), its indices counted from the buffers' start,
  // and one draw draws both.
  for (float pointer : {0.0f, 2.0f, 7.5f}) {
    EXPECT_EQ(frame(1, kColour, kColour, pointer), (std::vector<std::string>{"Geometry.Append", "Geometry.Draw"}));
    const auto appended = device.Calls("Geometry.Append");
    ASSERT_EQ(appended.size(), 1u);
    EXPECT_EQ(appended[0]->a, 3u) << "only the pointer's vertices";
    EXPECT_EQ(appended[0]->c, first.a) << "after the main list's";
    const auto draws = device.Calls("Geometry.Draw");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->a, first.a + 3);
    EXPECT_EQ(draws[0]->b, first.b + 1);
    EXPECT_EQ(draws[0]->c, 0u);
    ASSERT_EQ(draws[0]->vertices.size(), first.vertices.size() + 3);
    EXPECT_EQ(std::memcmp(draws[0]->vertices.data(), first.vertices.data(),
                          first.vertices.size() * sizeof(OverlayVertex)),
              0)
        << "the main list first";
    ExpectAt(draws[0]->vertices[first.vertices.size()], pointer, 0, "the pointer's first corner, after it");
  }
  EXPECT_EQ(frame(1, kColour, kColour, 7.5f), (std::vector<std::string>{"Geometry.Draw"}))
      << "the pointer where it was: nothing written";
  // Everything a frame writes is written before its draw.
  EXPECT_EQ(frame(2, kColour, kColour, 3),
            (std::vector<std::string>{"Geometry.Upload", "Geometry.Append", "Geometry.Draw"}));
  EXPECT_EQ(device.Calls("SetGeometry").size(), 1u) << "bound once, before the draw";
  EXPECT_EQ(device.Calls("SetGeometry")[0]->object, device.geometries[0]);

  // A reset forgets the kept commands with the buffers.
  EXPECT_EQ(frame(2).size(), 1u);
  ReleaseDeviceResources();
  EXPECT_EQ(frame(2), (std::vector<std::string>{"CreateGeometry", "Geometry.Upload", "Geometry.Draw"}));
}

// A list is built from its commands in a step of its own, from any command on: the
// clip the commands before leave set holds, and building a list in two parts gives
// the triangles of building it whole.
TEST_F(RendererTest, AListBuiltFromAnyCommandOnIsThePartOfTheWholeBuild) {
  DrawList list;
  FillRect(list, 1, 2, 30, 40, kColour);
  PushClipRect(list, OverlayRect{4, 4, 20, 20});
  FillRoundRect(list, 0, 0, 40, 20, 6, kColour);
  FillPill(list, 2, 2, 30, 10, 5, kColour);
  PopClipRect(list);
  FillTriangle(list, 0, 0, 5, 0, 0, 5, kColour);
  BuiltList whole;
  BuildDrawList(list, whole);
  for (size_t cut = 0; cut <= list.commands.size(); ++cut) {
    BuiltList parts;
    BuildDrawList(list, parts, 0, cut);
    BuildDrawList(list, parts, cut);
    ASSERT_EQ(parts.vertices.size(), whole.vertices.size()) << cut;
    ASSERT_EQ(parts.indices.size(), whole.indices.size()) << cut;
    EXPECT_EQ(std::memcmp(parts.vertices.data(), whole.vertices.data(), whole.vertices.size() * sizeof(OverlayVertex)),
              0)
        << cut;
    EXPECT_EQ(std::memcmp(parts.indices.data(), whole.indices.data(), whole.indices.size() * sizeof(uint16_t)), 0)
        << cut;
  }
}

// A frame that differs from the kept one in a few commands lays out only those; the
// others' triangles are the kept frame's, and the whole comes out as built afresh.
TEST_F(RendererTest, AFrameDifferingInAFewCommandsTakesTheOthersTrianglesFromTheKeptFrame) {
  EnsureFonts(&device, 1.0f);
  ASSERT_NE(g_fontSet.body, nullptr);
  const GlyphFont* font = g_fontSet.body;
  // The window's kind of frame: a backdrop, a clipped band, a hovered row, a text.
  const auto record = [&](DrawList& list, uint32_t hover, const OverlayRect& clip, const char* label,
                          bool hoveredRow = false) {
    FillRect(list, 0, 0, 300, 200, kColour);
    PushClipRect(list, clip);
    FillRoundRect(list, 10, 10, 100, 40, 6, kColour);
    PopClipRect(list);
    if (hoveredRow) FillRoundRect(list, 5, 55, 210, 40, 4, 0x14FFFFFF);
    FillRect(list, 10, 60, 200, 30, hover);
    AddText(list, font, font->serial, label, 10, 100, 200, 30, 0, 0xFFFFFFFF);
    FillPill(list, 10, 140, 60, 20, 10, kColour);
    AddText(list, font, font->serial, "Reset", 10, 170, 200, 30, 0, 0xFFFFFFFF);
  };
  const OverlayRect band{0, 0, 120, 45};
  DrawList before;
  record(before, 0x10FFFFFF, band, "Close");
  BuiltList kept;
  BuildDrawList(before, kept);
  ASSERT_EQ(kept.spans.size(), before.commands.size());
  // The kept triangles marked: what is taken from them keeps the mark.
  constexpr uint32_t kMark = 0x01020304;
  BuiltList marked;
  BuildDrawList(before, marked);
  for (size_t i = 0; i < marked.vertices.size(); ++i) marked.vertices[i].colour = kMark;

  struct Case {
    const char* what;
    uint32_t hover;
    OverlayRect clip;
    const char* label;
    bool hoveredRow;
    bool incomplete;
    std::vector<bool> taken;  // per command
  } cases[] = {
      {"the same frame", 0x10FFFFFF, band, "Close", false, false, {true, true, true, true, true, true, true, true}},
      {"a row's colour", 0x20FFFFFF, band, "Close", false, false, {true, true, true, true, false, true, true, true}},
      // Only what the clip cuts is built again.
      {"the clip", 0x10FFFFFF, OverlayRect{0, 0, 100, 45}, "Close", false, false,
       {true, false, false, true, true, true, true, true}},
      // What follows is taken where it now begins.
      {"a longer text", 0x10FFFFFF, band, "Close now", false, false,
       {true, true, true, true, true, false, true, true}},
      {"one command more", 0x10FFFFFF, band, "Close", true, false,
       {true, true, true, true, false, true, true, true, true}},
      {"a frame kept incomplete", 0x10FFFFFF, band, "Close", false, true,
       {false, false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawList now;
    record(now, c.hover, c.clip, c.label, c.hoveredRow);
    BuiltList fresh;
    BuildDrawList(now, fresh);
    kept.incomplete = marked.incomplete = c.incomplete;
    BuiltList again, taken;
    RebuildDrawList(now, again, before, kept);
    RebuildDrawList(now, taken, before, marked);
    ASSERT_EQ(again.vertices.size(), fresh.vertices.size());
    ASSERT_EQ(again.indices.size(), fresh.indices.size());
    EXPECT_EQ(std::memcmp(again.vertices.data(), fresh.vertices.data(), fresh.vertices.size() * sizeof(OverlayVertex)),
              0);
    EXPECT_EQ(std::memcmp(again.indices.data(), fresh.indices.data(), fresh.indices.size() * sizeof(uint16_t)), 0);
    ASSERT_EQ(again.inks.size(), fresh.inks.size());
    for (size_t i = 0; i < fresh.inks.size(); ++i) {
      EXPECT_EQ(std::memcmp(&again.inks[i], &fresh.inks[i], sizeof(OverlayRect)), 0) << i;
    }
    ASSERT_EQ(taken.spans.size(), now.commands.size());
    ASSERT_EQ(c.taken.size(), now.commands.size());
    for (size_t i = 0; i < now.commands.size(); ++i) {
      const uint32_t first = taken.spans[i].vertex;
      const uint32_t end = i + 1 < now.commands.size() ? taken.spans[i + 1].vertex
                                                       : static_cast<uint32_t>(taken.vertices.size());
      if (first == end) continue;  // a clip, or nothing to draw
      bool allMarked = true, noneMarked = true;
      for (uint32_t v = first; v < end; ++v) {
        (taken.vertices[v].colour == kMark ? noneMarked : allMarked) = false;
      }
      EXPECT_TRUE(c.taken[i] ? allMarked : noneMarked) << "command " << i << (c.taken[i] ? " built" : " taken");
    }
  }
  // One command fewer (the row no longer hovered): the rest is taken.
  DrawList hovered, now;
  record(hovered, 0x10FFFFFF, band, "Close", true);
  record(now, 0x10FFFFFF, band, "Close");
  BuiltList keptHovered, fresh, again;
  BuildDrawList(hovered, keptHovered);
  BuildDrawList(now, fresh);
  for (size_t i = 0; i < keptHovered.vertices.size(); ++i) keptHovered.vertices[i].colour = kMark;
  RebuildDrawList(now, again, hovered, keptHovered);
  ASSERT_EQ(again.vertices.size(), fresh.vertices.size());
  for (size_t i = 0; i < again.vertices.size(); ++i) ASSERT_EQ(again.vertices[i].colour, kMark) << i;
  EXPECT_EQ(std::memcmp(again.indices.data(), fresh.indices.data(), fresh.indices.size() * sizeof(uint16_t)), 0);
}

// What the renderer keeps of a drawn frame is what the next, changed, frame is
// rebuilt from: the kept triangles carry each kept command's span and the atlas.
TEST_F(RendererTest, TheKeptFrameDescribesItsCommandsForTheNextFrame) {
  EnsureFonts(&device, 1.0f);
  device.keepsGeometry = true;
  for (uint32_t colour : {kColour, kColour ^ 1u, kColour}) {
    OverlayFrame& f = BeginOverlayDraw(&device);
    FillRect(f.main, 0, 0, 40, 20, colour);
    DrawTextRaw(g_fontSet.body, "Close", 0, 0, 100, 20, 0, 0xFFFFFFFF);
    FillPill(f.main, 0, 30, 40, 10, 5, kColour);
    EndOverlayDraw(&device);
    ASSERT_TRUE(g_keptFrame.valid);
    EXPECT_EQ(g_keptFrame.built.spans.size(), g_keptFrame.commands.commands.size());
    EXPECT_EQ(g_keptFrame.built.atlas, g_atlas.texture);
  }
}

// A list past the 16-bit indices is built as batches, each drawn on its own with
// its indices counted from its first vertex.
TEST_F(RendererTest, AListPastSixtyFiveThousandVerticesIsDrawnInBatches) {
  OverlayFrame& f = BeginOverlayDraw(&device);
  for (int i = 0; i < 2000; ++i) FillRoundRect(f.main, static_cast<float>(i % 100), 0, 10, 10, 3, kColour);  // 38 each
  device.Clear();
  EndOverlayDraw(&device);
  const auto draws = device.Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->vertexCount + draws[1]->vertexCount, 2000u * 38);
  EXPECT_LE(draws[0]->vertexCount, 0xFFFFu);
  EXPECT_EQ(draws[0]->c, 0u);
  EXPECT_EQ(draws[1]->c, 0u);
  ExpectAt(draws[1]->vertices[0], static_cast<float>((draws[0]->vertexCount / 38) % 100) + 5, 5,
           "the second batch's first fan's centre");
}

// The overlay's states, in their order, for a frame without the atlas (the vertex
// colour alone) or with it (texture x vertex colour from the first texture
// coordinates, filtered linearly, clamped): the same states either way.
std::vector<std::string> FrameStates(bool atlas) {
  std::vector<std::string> lines = {
      "SetVertexShader",      "SetPixelShader",       "SetRenderState 7 0",   "SetRenderState 14 0",
      "SetRenderState 137 0", "SetRenderState 28 0",  "SetRenderState 22 1",  "SetRenderState 15 0",
      "SetRenderState 27 1",  "SetRenderState 19 5",  "SetRenderState 20 6",  "SetRenderState 174 0",
      "SetRenderState 9 2",   "SetRenderState 8 3",   "SetRenderState 171 1", "SetRenderState 206 0",
      "SetRenderState 52 0",  "SetRenderState 168 15", "SetRenderState 194 0", "SetFVF 324",
      "SetTexture 0"};
  const std::vector<std::string> stage = expected::OverlayStageStates(atlas);
  lines.insert(lines.end(), stage.begin(), stage.end());
  return lines;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(RendererTest, BracketSavesSetsAndGivesBackTheState) {
  BeginOverlayDraw(&device);
  // On the device's first frame the block is recorded around the same calls (and
  // the buffers' binding the draws set), then captured; then the states are set.
  const std::vector<std::string> begin =
      Concat(Concat(Concat({"BeginStateBlock"}, FrameStates(false)), {"SetGeometry", "EndStateBlock", "Capture"}),
             FrameStates(false));
  EXPECT_EQ(device.Lines(), begin);  // no atlas yet: the vertex colour alone
  EXPECT_EQ(device.Calls("SetVertexShader")[0]->object, nullptr);
  EXPECT_EQ(device.Calls("SetPixelShader")[0]->object, nullptr);
  EXPECT_EQ(device.Calls("SetGeometry")[0]->object, nullptr);

  // Solid fill, added blending of colour and alpha alike, no stencil, every channel
  // written as it is (no sRGB conversion): nothing of it is left to the game.
  for (const auto& [state, value] : std::vector<std::pair<uint32_t, uint32_t>>{
           {d3d::kRsFillMode, d3d::kFillSolid}, {d3d::kRsBlendOp, d3d::kBlendOpAdd},
           {d3d::kRsSeparateAlphaBlendEnable, 0}, {d3d::kRsStencilEnable, 0}, {d3d::kRsColorWriteEnable, 0xF},
           {d3d::kRsSrgbWriteEnable, 0}}) {
    ASSERT_TRUE(device.renderStates.count(state)) << state;
    EXPECT_EQ(device.renderStates.at(state), value) << state;
  }
  device.Clear();
  EndOverlayDraw(&device);
  EXPECT_EQ(device.Lines(), (std::vector<std::string>{"Apply", "MarkGameDeviceStateUnknown"}));

  // With the atlas: its stage states, set once; the block is not recorded again.
  ASSERT_NE(EnsureAtlas(&device), nullptr);
  device.Clear();
  BeginOverlayDraw(&device);
  EXPECT_EQ(device.Lines(), Concat({"Capture"}, FrameStates(true)));
  EXPECT_EQ(device.Calls("SetTexture")[0]->object, device.textures[0]);
  FillRect(CurrentDrawList(), 0, 0, 1, 1, kColour);
  device.Clear();
  EndOverlayDraw(&device);
  EXPECT_EQ(device.Lines(), (std::vector<std::string>{"DrawIndexedPrimitiveUP 4 2", "Apply", "MarkGameDeviceStateUnknown"}));
  ReleaseAtlas();

  // The next frame captures the same block.
  device.Clear();
  BeginOverlayDraw(&device);
  EXPECT_TRUE(device.Calls("BeginStateBlock").empty());
  EXPECT_EQ(device.calls[0].name, "Capture");
  EXPECT_EQ(device.calls[0].object, device.stateBlocks[0]);
  EndOverlayDraw(&device);
}

// The game's own value of every state the overlay's frame sets comes back after
// the frame, whichever way the frame draws (from the buffers, the pointer with the
// window's list or from memory; the atlas made before or during the frame), and
// the block holds those states and no others.
TEST_F(RendererTest, TheBlockGivesTheGameBackEveryStateTheFrameSetsAndOnlyThose) {
  // What a frame sets: the states a device with no block is left with, whatever
  // way it draws.
  std::map<std::string, uint64_t> touched;
  const auto frame = [](FakeOverlayDevice& d, bool pointer) {
    OverlayFrame& f = BeginOverlayDraw(&d);
    FillRect(f.main, 1, 2, 30, 40, kColour);
    if (pointer) FillTriangle(f.top, 3, 0, 8, 0, 3, 5, kColour);
    EndOverlayDraw(&d);
  };
  for (const bool geometry : {false, true}) {
    FakeOverlayDevice probe;
    probe.stateBlockFails = true;
    probe.keepsGeometry = geometry;
    frame(probe, true);
    touched.insert(probe.state.begin(), probe.state.end());
    ReleaseDeviceResources();
  }
  ASSERT_GE(touched.size(), 30u);

  struct Case {
    const char* what;
    bool geometry, atlasFirst, pointer;
  };
  for (const Case& c : {Case{"from the buffers, atlas made in the frame", true, false, true},
                        Case{"from the buffers, atlas before", true, true, true},
                        Case{"window alone", true, true, false},
                        Case{"from memory", false, true, true}}) {
    SCOPED_TRACE(c.what);
    FakeOverlayDevice d;
    d.keepsGeometry = c.geometry;
    // The game's values: none the overlay uses, one more state it never touches.
    uint64_t value = 0x7000;
    for (const auto& [key, overlays] : touched) d.PutState(key, ++value);
    d.PutState("rs 34", 0x1234);  // D3DRS_FOGCOLOR
    const std::map<std::string, uint64_t> game = d.state;
    if (c.atlasFirst) ASSERT_NE(EnsureAtlas(&d), nullptr);
    for (int i = 0; i < 3; ++i) {  // recorded, then kept, then kept again
      frame(d, c.pointer);
      if (!c.atlasFirst && i == 0) ASSERT_NE(EnsureAtlas(&d), nullptr);
      EXPECT_EQ(d.state, game) << "frame " << i;
    }
    ASSERT_EQ(d.stateBlocks.size(), 1u);
    std::vector<std::string> held, want;
    for (const auto& [key, v] : d.stateBlocks[0]->values) held.push_back(key);
    for (const auto& [key, v] : touched) want.push_back(key);
    EXPECT_EQ(held, want) << "the block holds what the frame sets, nothing more";
    ReleaseDeviceResources();
    ReleaseAtlas();
  }
}

// A recording that fails leaves no block (and the device not recording): the frame
// still sets its states and draws; the next frame records again.
TEST_F(RendererTest, AFailedRecordingLeavesNoBlockAndTheFrameStillDraws) {
  device.endStateBlockFails = true;
  BeginOverlayDraw(&device);
  EXPECT_EQ(g_overlayStateBlock.block, nullptr);
  EXPECT_EQ(device.recording, nullptr);
  EXPECT_EQ(device.renderStates.at(d3d::kRsAlphaBlendEnable), 1u) << "set on the device, not into a block";
  FillRect(CurrentDrawList(), 0, 0, 1, 1, kColour);
  EndOverlayDraw(&device);
  EXPECT_TRUE(device.Calls("Capture").empty());
  EXPECT_TRUE(device.Calls("Apply").empty());
  EXPECT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.gameStateMarks, 1u);
  device.endStateBlockFails = false;
  device.Clear();
  BeginOverlayDraw(&device);
  EndOverlayDraw(&device);
  EXPECT_EQ(device.Calls("BeginStateBlock").size(), 1u);
  EXPECT_EQ(device.Calls("Capture").size(), 1u);
  EXPECT_EQ(device.Calls("Apply").size(), 1u);
}

// The pointer joins the window's list in one draw only when its indices, counted
// from the buffers' start, stay within 16 bits and the window's list is one batch;
// else it is drawn on its own from where it lies.
TEST_F(RendererTest, APointerPastSixteenBitsOfTheBuffersIsDrawnOnItsOwn) {
  device.keepsGeometry = true;
  struct Case {
    const char* what;
    int rects;      // 4 vertices each
    bool triangle;  // and one of 3
    size_t draws;
  };
  for (const Case& c : {Case{"65,535 vertices, one batch", 16383, true, 2},
                        Case{"65,532 vertices: the pointer's last index is 65,534", 16383, false, 1},
                        Case{"two batches", 17000, false, 3}}) {
    SCOPED_TRACE(c.what);
    device.Clear();
    OverlayFrame& f = BeginOverlayDraw(&device);
    for (int i = 0; i < c.rects; ++i) FillRect(f.main, static_cast<float>(i % 100), 0, 10, 10, kColour);
    if (c.triangle) FillTriangle(f.main, 0, 0, 5, 0, 0, 5, kColour);
    FillTriangle(f.top, 7, 0, 12, 0, 7, 5, kColour);
    EndOverlayDraw(&device);
    const auto draws = device.Calls("Geometry.Draw");
    ASSERT_EQ(draws.size(), c.draws);
    const uint32_t mainVertices = static_cast<uint32_t>(c.rects) * 4 + (c.triangle ? 3 : 0);
    if (c.draws == 1) {
      EXPECT_EQ(draws[0]->a, mainVertices + 3);
    } else {
      EXPECT_EQ(draws.back()->c, mainVertices) << "the pointer's base vertex";
      EXPECT_EQ(draws.back()->b, 1u);
    }
    ExpectAt(draws.back()->vertices[draws.back()->vertices.size() - 3], 7, 0, "the pointer's first corner");
    ReleaseDeviceResources();
  }
}

TEST_F(RendererTest, NewDeviceReleasesTheOldBlockFirstAndAFailedBlockIsRetried) {
  BeginOverlayDraw(&device);
  EndOverlayDraw(&device);
  FakeOverlayDevice other;
  BeginOverlayDraw(&other);
  ASSERT_EQ(device.calls.back().name, "ReleaseStateBlock");
  EXPECT_TRUE(device.stateBlocks[0]->released);
  ASSERT_EQ(other.stateBlocks.size(), 1u);
  EXPECT_EQ(g_overlayStateBlock.device, &other);

  // No block: nothing captured or applied, the overlay still draws; retried next frame.
  FakeOverlayDevice failing;
  failing.stateBlockFails = true;
  BeginOverlayDraw(&failing);
  EndOverlayDraw(&failing);
  EXPECT_TRUE(failing.Calls("Capture").empty());
  EXPECT_TRUE(failing.Calls("Apply").empty());
  EXPECT_EQ(failing.gameStateMarks, 1u);
  EXPECT_EQ(failing.Calls("SetRenderState").size(), 17u);

  // An atlas made after BeginOverlayDraw (the frame's first font set) is bound when
  // the list is drawn.
  FakeOverlayDevice late;
  BeginOverlayDraw(&late);
  FillRect(CurrentDrawList(), 0, 0, 1, 1, kColour);
  ASSERT_NE(EnsureAtlas(&late), nullptr);
  late.Clear();
  EndOverlayDraw(&late);
  const std::vector<std::string> lines = late.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "SetTexture 0");
  EXPECT_EQ(late.calls[0].object, late.textures[0]);
  EXPECT_EQ(lines[lines.size() - 3], "DrawIndexedPrimitiveUP 4 2");
  ReleaseAtlas();
  failing.stateBlockFails = false;
  BeginOverlayDraw(&failing);
  EXPECT_EQ(failing.Calls("BeginStateBlock").size(), 2u);
  EXPECT_EQ(failing.Calls("Capture").size(), 1u);
}

//-----------------------------------------------------------------------------
// Badge
//-----------------------------------------------------------------------------

// The badge lies in the atlas at (kAtlasBadgeX, 0).
uint32_t BadgePixel(const FakeTexture& t, int row, int column) {
  uint32_t v;
  std::memcpy(&v, &t.bits[static_cast<size_t>(row) * t.pitch + (column + kAtlasBadgeX) * 4], 4);
  return v;
}

TEST_F(RendererTest, AtlasIsMadeOncePerDeviceAndReplacedForANewOne) {
  DeviceTexture* first = EnsureAtlas(&device);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(EnsureAtlas(&device), first);
  EXPECT_EQ(CurrentAtlas(&device), first);
  const auto made = device.Calls("CreateTexture");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->a, 1024u);
  EXPECT_EQ(made[0]->b, 2048u);
  EXPECT_EQ(made[0]->c, 1u);               // levels
  EXPECT_EQ(made[0]->font.weight, 0u);     // usage
  EXPECT_EQ(made[0]->font.charSet, 21u);   // A8R8G8B8
  EXPECT_EQ(made[0]->font.quality, 1u);    // managed
  EXPECT_EQ(device.Lines().back(), "UnlockRect");

  FakeOverlayDevice other;
  EXPECT_EQ(CurrentAtlas(&other), nullptr);
  DeviceTexture* second = EnsureAtlas(&other);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_TRUE(device.textures[0]->released);
  EXPECT_EQ(device.calls.back().name, "ReleaseTexture");
  ReleaseAtlas();
  EXPECT_TRUE(other.textures[0]->released);
  EXPECT_EQ(g_atlas.device, nullptr);
}

TEST_F(RendererTest, AtlasThatCannotBeMadeOrLockedIsTriedAgain) {
  device.textureFails = true;
  EXPECT_EQ(EnsureAtlas(&device), nullptr);
  device.textureFails = false;
  device.lockFails = true;
  EXPECT_EQ(EnsureAtlas(&device), nullptr);  // without its white block nothing could draw
  EXPECT_TRUE(device.textures[0]->released);
  device.lockFails = false;
  DeviceTexture* texture = EnsureAtlas(&device);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(device.Calls("CreateTexture").size(), 3u);
  ReleaseAtlas();
}

TEST_F(RendererTest, TheBadgeIsAQuadOfTheAtlasBadgeTexels) {
  ASSERT_NE(EnsureAtlas(&device), nullptr);
  device.Clear();
  DrawBadge(CurrentDrawList(), 10, 20, 28);
  const DeviceCall& quad = OnlyDraw();
  ASSERT_EQ(quad.vertices.size(), 4u);
  ExpectAt(quad.vertices[0], 10, 20, "top left");
  ExpectAt(quad.vertices[3], 38, 48, "bottom right");
  EXPECT_FLOAT_EQ(quad.vertices[0].u * kAtlasWidth, kAtlasBadgeX);
  EXPECT_FLOAT_EQ(quad.vertices[3].u * kAtlasWidth, kAtlasBadgeX + kBadgeSize);
  EXPECT_FLOAT_EQ(quad.vertices[3].v * kAtlasHeight, kBadgeSize);
  EXPECT_EQ(quad.vertices[0].colour, 0xFFFFFFFFu);
  ReleaseAtlas();
}

TEST_F(RendererTest, BadgePixelsFollowTheRoundedMaskAndTheGlyph) {
  ASSERT_NE(EnsureAtlas(&device), nullptr);
  const FakeTexture& t = *device.textures[0];
  EXPECT_EQ(BadgePixel(t, 0, 0), 0x00FF505Eu);   // outside the rounded corner
  EXPECT_EQ(BadgePixel(t, 48, 10), 0xFFFF505Eu);  // accent background inside the mask
  EXPECT_EQ(BadgePixel(t, 28, 48), 0xFFFFFFFFu);  // inside the glyph's top bar
  EXPECT_EQ(BadgePixel(t, 5, 5) >> 24, 210u);     // the anti-aliased corner: 0.5 - d = 0.822
  // Green and blue come from one coverage of 0..16 sub-samples; the glyph's edge
  // pixels are partly covered.
  int partial = 0;
  for (int i = 0; i < 96; ++i) {
    for (int j = 0; j < 96; ++j) {
      const uint32_t px = BadgePixel(t, i, j);
      const uint32_t g = (px >> 8) & 0xFF, b = px & 0xFF;
      bool fromOneCoverage = false;
      for (int k = 0; k <= 16; ++k) {
        const float c = k / 16.0f;
        fromOneCoverage |= g == static_cast<uint32_t>(80 + 175 * c + 0.5f) &&
                           b == static_cast<uint32_t>(94 + 161 * c + 0.5f);
      }
      EXPECT_TRUE(fromOneCoverage) << i << "," << j << std::hex << " " << px;
      EXPECT_EQ((px >> 16) & 0xFF, 255u);
      partial += g > 80 && g < 255;
    }
  }
  EXPECT_GT(partial, 20);
  // Rows are addressed by the pitch: the bytes past each row stay untouched.
  for (int i = 0; i < 96; ++i) EXPECT_EQ(t.bits[static_cast<size_t>(i) * t.pitch + kAtlasWidth * 4], 0xCD) << i;
  // The locked bits are what GenerateBadgePixels makes, beside the white block.
  std::vector<uint32_t> own(96 * 96);
  GenerateBadgePixels(own.data(), 96 * 4);
  for (int i = 0; i < 96; ++i) {
    EXPECT_EQ(std::memcmp(&own[i * 96], &t.bits[i * t.pitch + kAtlasBadgeX * 4], 96 * 4), 0) << i;
  }
  uint32_t white;
  std::memcpy(&white, &t.bits[3 * t.pitch + 3 * 4], 4);
  EXPECT_EQ(white, 0xFFFFFFFFu);
  std::memcpy(&white, &t.bits[4 * t.pitch], 4);
  EXPECT_EQ(white, 0u);  // the row below it: glyph bands start clear
  ReleaseAtlas();
}

}  // namespace
}  // namespace kestrovan
