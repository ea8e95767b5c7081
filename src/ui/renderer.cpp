// Primitive renderer
// - Solid state and plain quads
// - Rounded shapes (arcs of 8 segments per quarter circle)
// - Badge texture
// - The overlay's state bracket
#include "ui/renderer.h"

#include <algorithm>
#include <cmath>

namespace kestrovan {

OverlayStateBlock g_overlayStateBlock;
BadgeCache g_badge;

namespace {

constexpr float kHalfPi = 1.5707964f;  // bits 0x3FC90FDB
constexpr float kPi = 3.1415927f;      // bits 0x40490FDB
constexpr int kArcPoints = 9;          // 8 segments per quarter circle
constexpr int kRoundRectVertices = 38;
constexpr int kTopRoundRectVertices = 22;
constexpr int kStrokeVertices = 74;
constexpr int kPillVertices = 28;
constexpr float kMinLineLength = 0.001f;

OverlayVertex Vertex(float x, float y, uint32_t colour) { return OverlayVertex{x, y, 0.0f, 1.0f, colour}; }

// Sine and cosine in double precision, rounded to single, as the shapes are specified.
float Cos(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle))); }
float Sin(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }
float ArcAngle(int i, float start) { return static_cast<float>(i) * 0.125f * kHalfPi + start; }

// Every arc starts at one of four angles and every pill point at one of 14, so the
// sines and cosines are worked out once, by the same formulas, and looked up after.
enum Quarter { kFromTop, kFromRight, kFromBottom, kFromLeft };
constexpr float kQuarterStart[4] = {-kHalfPi, 0.0f, kHalfPi, kPi};
constexpr int kPillSteps = 14;

struct Trig {
  float arcCos[4][kArcPoints];
  float arcSin[4][kArcPoints];
  float pillCos[kPillSteps];
  float pillSin[kPillSteps];
};

Trig MakeTrig() {
  Trig t = {};
  for (int q = 0; q < 4; ++q) {
    for (int i = 0; i < kArcPoints; ++i) {
      const float angle = ArcAngle(i, kQuarterStart[q]);
      t.arcCos[q][i] = Cos(angle);
      t.arcSin[q][i] = Sin(angle);
    }
  }
  for (int i = 0; i < kPillSteps; ++i) {
    const float angle = static_cast<float>(i) * kPi / 13.0f;
    t.pillCos[i] = Cos(angle);
    t.pillSin[i] = Sin(angle);
  }
  return t;
}

// Made on first use, on the thread and floating-point settings the shapes draw with.
const Trig& TrigTable() {
  static const Trig table = MakeTrig();
  return table;
}

// Nine points of a quarter circle, appended at `out[count]`.
void ArcPoints(const Trig& t, float cx, float cy, float r, Quarter from, uint32_t colour, OverlayVertex* out,
               int* count) {
  for (int i = 0; i < kArcPoints; ++i) {
    out[(*count)++] = Vertex(t.arcCos[from][i] * r + cx, t.arcSin[from][i] * r + cy, colour);
  }
}

void Submit(OverlayDevice* device, uint32_t type, uint32_t primitives, const OverlayVertex* vertices) {
  PrepareSolidDraw(device);
  device->DrawPrimitiveUP(type, primitives, vertices);
}

}  // namespace

//-----------------------------------------------------------------------------
// Solid state and quads
//-----------------------------------------------------------------------------

void PrepareSolidDraw(OverlayDevice* device) {
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, d3d::kTssColorOp, d3d::kTopSelectArg1);
  device->SetTextureStageState(0, d3d::kTssColorArg1, d3d::kTaDiffuse);
  device->SetTextureStageState(0, d3d::kTssAlphaOp, d3d::kTopSelectArg1);
  device->SetTextureStageState(0, d3d::kTssAlphaArg1, d3d::kTaDiffuse);
  device->SetFVF(d3d::kFvfOverlay);
}

void FillRect(OverlayDevice* device, float x, float y, float w, float h, uint32_t colour) {
  if (device == nullptr || w <= 0.0f || h <= 0.0f) return;
  const OverlayVertex v[4] = {Vertex(x, y, colour), Vertex(x + w, y, colour), Vertex(x, y + h, colour),
                              Vertex(x + w, y + h, colour)};
  Submit(device, d3d::kTriangleStrip, 2, v);
}

void FillHorizontalGradient(OverlayDevice* device, float x0, float x1, float height, uint32_t leftColour,
                            uint32_t rightColour) {
  if (device == nullptr || x0 >= x1) return;
  const OverlayVertex v[4] = {Vertex(x0, 0.0f, leftColour), Vertex(x1, 0.0f, rightColour),
                              Vertex(x0, height, leftColour), Vertex(x1, height, rightColour)};
  PrepareSolidDraw(device);
  device->SetRenderState(d3d::kRsShadeMode, d3d::kShadeGouraud);
  device->DrawPrimitiveUP(d3d::kTriangleStrip, 2, v);
}

void DrawLine(OverlayDevice* device, float x1, float y1, float x2, float y2, float thickness, uint32_t colour) {
  if (device == nullptr || thickness <= 0.0f) return;
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const float sum = dy * dy + dx * dx;  // single precision, then the root in double
  const float length = static_cast<float>(std::sqrt(static_cast<double>(sum)));
  if (length < kMinLineLength) return;
  const float half = thickness * 0.5f;
  const float nx = (-dy / length) * half;
  const float ny = (dx / length) * half;
  const OverlayVertex v[4] = {Vertex(x1 + nx, y1 + ny, colour), Vertex(x1 - nx, y1 - ny, colour),
                              Vertex(x2 + nx, y2 + ny, colour), Vertex(x2 - nx, y2 - ny, colour)};
  Submit(device, d3d::kTriangleStrip, 2, v);
}

//-----------------------------------------------------------------------------
// Rounded shapes
//-----------------------------------------------------------------------------

void FillRoundRect(OverlayDevice* device, float x, float y, float w, float h, float radius, uint32_t colour) {
  if (device == nullptr || w <= 0.0f || h <= 0.0f) return;
  const float halfW = w * 0.5f;
  const float halfH = h * 0.5f;
  const float r = std::min(std::min(halfW, halfH), radius);
  if (r <= 0.5f) {
    FillRect(device, x, y, w, h, colour);
    return;
  }
  const Trig& t = TrigTable();
  OverlayVertex v[kRoundRectVertices];
  int n = 0;
  v[n++] = Vertex(x + halfW, y + halfH, colour);
  // Clockwise on screen from the top-right corner.
  ArcPoints(t, x + w - r, y + r, r, kFromTop, colour, v, &n);
  ArcPoints(t, x + w - r, y + h - r, r, kFromRight, colour, v, &n);
  ArcPoints(t, x + r, y + h - r, r, kFromBottom, colour, v, &n);
  ArcPoints(t, x + r, y + r, r, kFromLeft, colour, v, &n);
  v[n++] = v[1];
  Submit(device, d3d::kTriangleFan, static_cast<uint32_t>(n - 2), v);
}

void FillTopRoundRect(OverlayDevice* device, float x, float y, float w, float h, float radius, uint32_t colour) {
  if (device == nullptr || w <= 0.0f || h <= 0.0f) return;
  const float halfW = w * 0.5f;
  const float r = std::min(std::min(halfW, h), radius);
  if (r <= 0.5f) {
    FillRect(device, x, y, w, h, colour);
    return;
  }
  const Trig& t = TrigTable();
  OverlayVertex v[kTopRoundRectVertices];
  int n = 0;
  v[n++] = Vertex(x + halfW, y + h * 0.5f, colour);
  ArcPoints(t, x + w - r, y + r, r, kFromTop, colour, v, &n);
  v[n++] = Vertex(x + w, y + h, colour);
  v[n++] = Vertex(x, y + h, colour);
  ArcPoints(t, x + r, y + r, r, kFromLeft, colour, v, &n);
  v[n++] = v[1];
  Submit(device, d3d::kTriangleFan, static_cast<uint32_t>(n - 2), v);
}

void StrokeRoundRect(OverlayDevice* device, float x, float y, float w, float h, float radius, float thickness,
                     uint32_t colour) {
  if (device == nullptr || w <= 0.0f || h <= 0.0f || thickness <= 0.0f) return;
  const float R = std::min(std::min(w * 0.5f, h * 0.5f), radius);
  const float ri = std::max(R - thickness, 0.0f);
  const float t = thickness;
  struct Corner {
    float ox, oy, ix, iy;
    Quarter from;
  };
  // When R >= thickness the centres coincide; otherwise the inner corner is square.
  const Corner corners[4] = {
      {x + w - R, y + R, x + w - t - ri, y + t + ri, kFromTop},
      {x + w - R, y + h - R, x + w - t - ri, y + h - t - ri, kFromRight},
      {x + R, y + h - R, x + t + ri, y + h - t - ri, kFromBottom},
      {x + R, y + R, x + t + ri, y + t + ri, kFromLeft},
  };
  const Trig& trig = TrigTable();
  OverlayVertex v[kStrokeVertices];  // every one written below
  int n = 0;
  for (const Corner& c : corners) {
    for (int i = 0; i < kArcPoints; ++i) {
      const float cs = trig.arcCos[c.from][i];
      const float sn = trig.arcSin[c.from][i];
      v[n++] = Vertex(cs * R + c.ox, sn * R + c.oy, colour);
      v[n++] = Vertex(cs * ri + c.ix, sn * ri + c.iy, colour);
    }
  }
  v[n++] = v[0];
  v[n++] = v[1];
  Submit(device, d3d::kTriangleStrip, static_cast<uint32_t>(n - 2), v);
}

void FillPill(OverlayDevice* device, float x, float y, float w, float h, float radius, uint32_t colour) {
  if (device == nullptr) return;
  const float cy = y + h * 0.5f;
  const Trig& trig = TrigTable();
  OverlayVertex v[kPillVertices];
  static_assert(kPillVertices == 2 * kPillSteps);
  // Right cap from its top point down, left cap from its bottom point up.
  const float rightX = x + w - radius, leftX = x + radius, minus = -radius;
  for (int i = 0; i < kPillSteps; ++i) {
    v[i] = Vertex(trig.pillSin[i] * radius + rightX, cy - trig.pillCos[i] * radius, colour);
    v[kPillSteps + i] = Vertex(trig.pillSin[i] * minus + leftX, cy - trig.pillCos[i] * minus, colour);
  }
  PrepareSolidDraw(device);
  device->DrawPrimitiveUP(d3d::kTriangleFan, kPillVertices - 2, v);
}

//-----------------------------------------------------------------------------
// Badge texture
//-----------------------------------------------------------------------------

namespace {

// The suite's mark in a 64 x 64 design square (y down): a T on a notched foot.
struct Point {
  float x, y;
};
constexpr Point kBadgeGlyph[10] = {{8, 8},  {56, 8},  {56, 20}, {38, 20}, {38, 50},
                                   {44, 56}, {20, 56}, {26, 50}, {26, 20}, {8, 20}};

// Even-odd rule over the polygon's edges.
bool InsideGlyph(float u, float v) {
  bool inside = false;
  for (int i = 0, j = 9; i < 10; j = i++) {
    const Point& a = kBadgeGlyph[i];
    const Point& b = kBadgeGlyph[j];
    if ((a.y > v) != (b.y > v)) {
      const float xAt = a.x + (v - a.y) * (b.x - a.x) / (b.y - a.y);
      if (u < xAt) inside = !inside;
    }
  }
  return inside;
}

}  // namespace

void GenerateBadgePixels(void* bits, int32_t pitch) {
  for (int i = 0; i < kBadgeSize; ++i) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + static_cast<intptr_t>(i) * pitch);
    for (int j = 0; j < kBadgeSize; ++j) {
      // A rounded square (half-size 48, corner radius 18) as a signed distance.
      const float dx = std::fabs(j + 0.5f - 48.0f) - 30.0f;
      const float dy = std::fabs(i + 0.5f - 48.0f) - 30.0f;
      const float ox = std::max(dx, 0.0f);
      const float oy = std::max(dy, 0.0f);
      const float outside = std::sqrt(ox * ox + oy * oy);
      const float inside = std::min(std::max(dx, dy), 0.0f);
      const float d = outside + inside - 18.0f;
      const float alpha = std::clamp(0.5f - d, 0.0f, 1.0f);
      int count = 0;
      for (int q = 0; q < 4; ++q) {
        for (int p = 0; p < 4; ++p) {
          const float u = ((j + (p + 0.5f) * 0.25f) / 96.0f * 64.0f - 8.0f) * 1.3333334f;
          const float v = ((i + (q + 0.5f) * 0.25f) / 96.0f * 64.0f - 8.0f) * 1.3333334f;
          if (u >= 0.0f && u <= 64.0f && v >= 0.0f && v <= 64.0f && InsideGlyph(u, v)) ++count;
        }
      }
      const float coverage = static_cast<float>(count) / 16.0f;
      const uint32_t a = static_cast<uint32_t>(alpha * 255.0f + 0.5f);
      const uint32_t g = static_cast<uint32_t>(80.0f + 175.0f * coverage + 0.5f);
      const uint32_t b = static_cast<uint32_t>(94.0f + 161.0f * coverage + 0.5f);
      row[j] = (a << 24) | (255u << 16) | (g << 8) | b;
    }
  }
}

DeviceTexture* GetBadgeTexture(OverlayDevice* device) {
  const void* identity = device != nullptr ? device->Identity() : nullptr;
  if (g_badge.texture != nullptr) {
    if (g_badge.device == identity) return g_badge.texture;
    g_badge.texture->Release();
    g_badge.texture = nullptr;
  }
  g_badge.device = identity;
  if (device == nullptr) return nullptr;
  DeviceTexture* texture =
      device->CreateTexture(kBadgeSize, kBadgeSize, 1, 0, d3d::kFmtA8R8G8B8, d3d::kPoolManaged);
  if (texture == nullptr) return nullptr;  // the next call tries again
  OverlayLockedRect locked;
  if (texture->LockRect(0, &locked)) {
    GenerateBadgePixels(locked.bits, locked.pitch);
    texture->UnlockRect(0);
  }
  g_badge.texture = texture;
  return texture;
}

void ReleaseBadgeTexture() {
  if (g_badge.texture != nullptr) g_badge.texture->Release();
  g_badge = BadgeCache{};
}

//-----------------------------------------------------------------------------
// State bracket
//-----------------------------------------------------------------------------

void BeginOverlayDraw(OverlayDevice* device) {
  OverlayStateBlock& sb = g_overlayStateBlock;
  const void* identity = device->Identity();
  if (sb.block != nullptr && sb.device != identity) {
    sb.block->Release();
    sb.block = nullptr;
  }
  if (sb.block == nullptr) {
    sb.device = identity;
    sb.block = device->CreateStateBlock(d3d::kSbtAll);
  }
  if (sb.block != nullptr) sb.block->Capture();

  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetRenderState(d3d::kRsZEnable, 0);
  device->SetRenderState(d3d::kRsZWriteEnable, 0);
  device->SetRenderState(d3d::kRsLighting, 0);
  device->SetRenderState(d3d::kRsFogEnable, 0);
  device->SetRenderState(d3d::kRsCullMode, d3d::kCullNone);
  device->SetRenderState(d3d::kRsAlphaTestEnable, 0);
  device->SetRenderState(d3d::kRsAlphaBlendEnable, 1);
  device->SetRenderState(d3d::kRsSrcBlend, d3d::kBlendSrcAlpha);
  device->SetRenderState(d3d::kRsDestBlend, d3d::kBlendInvSrcAlpha);
  device->SetRenderState(d3d::kRsScissorTestEnable, 0);
  device->SetRenderState(d3d::kRsShadeMode, d3d::kShadeGouraud);
  PrepareSolidDraw(device);
}

void EndOverlayDraw(OverlayDevice* device) {
  if (g_overlayStateBlock.block != nullptr) g_overlayStateBlock.block->Apply();
  device->MarkGameDeviceStateUnknown();
}

}  // namespace kestrovan
