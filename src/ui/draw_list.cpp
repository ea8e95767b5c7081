// The toolkit's drawing
// - Recording: the commands
// - Building: shapes, clipping, the list's batches
// - Badge pixels
#include "ui/draw_list.h"

#include <cmath>
#include <initializer_list>
#include <string>

namespace kestrovan {

void WipeBytes(void* at, size_t n) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(at);
  for (size_t i = 0; i < n; ++i) p[i] = 0;
}

//-----------------------------------------------------------------------------
// Recording
//-----------------------------------------------------------------------------

namespace {

DrawCommand* Record(DrawList& list, DrawOp op, std::initializer_list<float> f, uint32_t colour = 0,
                    uint32_t extra = 0) {
  DrawCommand* c = list.commands.Grow(1);
  std::memset(static_cast<void*>(c), 0, sizeof *c);  // the padding too: commands are compared as bytes
  c->op = op;
  c->colour = colour;
  c->extra = extra;
  std::copy(f.begin(), f.end(), c->f);
  return c;
}

}  // namespace

bool DrawList::SameAs(const DrawList& other) const {
  return commands.size() == other.commands.size() && text.size() == other.text.size() &&
         (commands.empty() ||
          std::memcmp(commands.data(), other.commands.data(), commands.size() * sizeof(DrawCommand)) == 0) &&
         (text.empty() || std::memcmp(text.data(), other.text.data(), text.size()) == 0);
}

void FillRect(DrawList& list, float x, float y, float w, float h, uint32_t colour) {
  Record(list, DrawOp::Rect, {x, y, w, h}, colour);
}
void FillHorizontalGradient(DrawList& list, float x0, float x1, float height, uint32_t leftColour,
                            uint32_t rightColour) {
  Record(list, DrawOp::Gradient, {x0, x1, height}, leftColour, rightColour);
}
void DrawLine(DrawList& list, float x1, float y1, float x2, float y2, float thickness, uint32_t colour) {
  Record(list, DrawOp::Line, {x1, y1, x2, y2, thickness}, colour);
}
void FillRoundRect(DrawList& list, float x, float y, float w, float h, float radius, uint32_t colour) {
  Record(list, DrawOp::RoundRect, {x, y, w, h, radius}, colour);
}
void FillTopRoundRect(DrawList& list, float x, float y, float w, float h, float radius, uint32_t colour) {
  Record(list, DrawOp::TopRoundRect, {x, y, w, h, radius}, colour);
}
void StrokeRoundRect(DrawList& list, float x, float y, float w, float h, float radius, float thickness,
                     uint32_t colour) {
  Record(list, DrawOp::Stroke, {x, y, w, h, radius, thickness}, colour);
}
void FillPill(DrawList& list, float x, float y, float w, float h, float radius, uint32_t colour) {
  Record(list, DrawOp::Pill, {x, y, w, h, radius}, colour);
}
void FillTriangle(DrawList& list, float x0, float y0, float x1, float y1, float x2, float y2, uint32_t colour) {
  Record(list, DrawOp::Triangle, {x0, y0, x1, y1, x2, y2}, colour);
}
void DrawBadge(DrawList& list, float x, float y, float size) { Record(list, DrawOp::Badge, {x, y, size}); }

void PushClipRect(DrawList& list, const OverlayRect& rect) {
  DrawCommand* c = Record(list, DrawOp::Clip, {});
  c->colour = static_cast<uint32_t>(rect.left), c->extra = static_cast<uint32_t>(rect.top);
  c->textStart = static_cast<uint32_t>(rect.right), c->textLength = static_cast<uint32_t>(rect.bottom);
}

void PopClipRect(DrawList& list) { Record(list, DrawOp::Unclip, {}); }

void AddText(DrawList& list, const void* font, uint32_t fontSerial, const char* text, float x, float y, float w,
             float h, uint32_t format, uint32_t colour) {
  AddTextParts(list, font, fontSerial, text, std::char_traits<char>::length(text), nullptr, 0, x, y, w, h, format,
               colour);
}

void AddTextParts(DrawList& list, const void* font, uint32_t fontSerial, const char* text, size_t length,
                  const char* suffix, size_t suffixLength, float x, float y, float w, float h, uint32_t format,
                  uint32_t colour) {
  DrawCommand* c = Record(list, DrawOp::Text, {x, y, w, h}, colour, format);
  c->font = font;
  c->fontSerial = fontSerial;
  c->textStart = static_cast<uint32_t>(list.text.size());
  c->textLength = static_cast<uint32_t>(length + suffixLength);
  list.text.Append(text, length);
  if (suffixLength > 0) list.text.Append(suffix, suffixLength);
  list.text.Append("", 1);
  if ((format & 0x80000000u) != 0) list.secret = true;
}

//-----------------------------------------------------------------------------
// Building
//-----------------------------------------------------------------------------

namespace {

// The build under way: the list it appends to, the clip at the command being built.
struct BuildState {
  BuiltList* out = nullptr;
  bool clipped = false;
  OverlayRect clip;
};
BuildState g_build;

bool AtlasMade() { return g_atlas.texture != nullptr; }

constexpr float kHalfPi = 1.5707964f;  // bits 0x3FC90FDB
constexpr float kPi = 3.1415927f;      // bits 0x40490FDB
constexpr int kArcPoints = 9;          // 8 segments per quarter circle
constexpr int kRoundRectVertices = 38;
constexpr int kTopRoundRectVertices = 22;
constexpr int kStrokeVertices = 74;
constexpr int kPillVertices = 28;
constexpr float kMinLineLength = 0.001f;

OverlayVertex Vertex(float x, float y, uint32_t colour) {
  return OverlayVertex{x, y, 0.0f, 1.0f, colour, kWhiteU, kWhiteV};
}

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


// The current batch's count of vertices so far.
uint32_t BatchVertices(const BuiltList& list) {
  return static_cast<uint32_t>(list.vertices.size()) - list.batches.back().firstVertex;
}

// Room for `count` more vertices under the 16-bit indices: a batch that would pass
// them is closed and another begun (never in practice: a frame of forty accounts
// has some 6,000). The first new vertex's index in its batch.
uint16_t MakeRoom(size_t count) {
  BuiltList& list = *g_build.out;
  if (BatchVertices(list) + count > 0xFFFF) {
    DrawBatch* next = list.batches.Grow(1);
    *next = DrawBatch{static_cast<uint32_t>(list.vertices.size()), 0, static_cast<uint32_t>(list.indices.size()), 0};
  }
  return static_cast<uint16_t>(BatchVertices(list));
}

// The clip rectangle in vertex space. Pixel centres sit on whole coordinates, so the
// scissor's pixels left..right-1 are the centres inside left-0.5..right-0.5.
struct ClipBounds {
  float x0, y0, x1, y1;
};

ClipBounds ClipBoundsOf(const OverlayRect& r) {
  return {static_cast<float>(r.left) - 0.5f, static_cast<float>(r.top) - 0.5f, static_cast<float>(r.right) - 0.5f,
          static_cast<float>(r.bottom) - 0.5f};
}

uint8_t Lerp8(uint32_t a, uint32_t b, int shift, float t) {
  const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
  return static_cast<uint8_t>(ca + (cb - ca) * t + 0.5f);
}

OverlayVertex LerpVertex(const OverlayVertex& a, const OverlayVertex& b, float t) {
  OverlayVertex v = a;
  v.x = a.x + (b.x - a.x) * t;
  v.y = a.y + (b.y - a.y) * t;
  v.u = a.u + (b.u - a.u) * t;
  v.v = a.v + (b.v - a.v) * t;
  v.colour = a.colour == b.colour ? a.colour
                                  : (static_cast<uint32_t>(Lerp8(a.colour, b.colour, 24, t)) << 24) |
                                        (static_cast<uint32_t>(Lerp8(a.colour, b.colour, 16, t)) << 16) |
                                        (static_cast<uint32_t>(Lerp8(a.colour, b.colour, 8, t)) << 8) |
                                        Lerp8(a.colour, b.colour, 0, t);
  return v;
}

// One edge of the rectangle: keeps the side where `Inside` holds (Sutherland-Hodgman).
constexpr int kMaxClipped = 9;  // a triangle cut by four edges has at most 7 corners

template <typename Inside, typename Cross>
int ClipEdge(const OverlayVertex* in, int n, OverlayVertex* out, Inside inside, Cross cross) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const OverlayVertex& a = in[i];
    const OverlayVertex& b = in[(i + 1) % n];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out[m++] = a;
    if (ia != ib) out[m++] = LerpVertex(a, b, cross(a, b));
  }
  return m;
}

// The part of triangle a-b-c inside the bounds, as a fan joined to the list.
void AppendClippedTriangle(const ClipBounds& c, const OverlayVertex& a, const OverlayVertex& b,
                           const OverlayVertex& d) {
  OverlayVertex p[kMaxClipped] = {a, b, d};
  OverlayVertex q[kMaxClipped];
  int n = 3;
  n = ClipEdge(p, n, q, [&](const OverlayVertex& v) { return v.x >= c.x0; },
               [&](const OverlayVertex& u, const OverlayVertex& v) { return (c.x0 - u.x) / (v.x - u.x); });
  n = ClipEdge(q, n, p, [&](const OverlayVertex& v) { return v.x <= c.x1; },
               [&](const OverlayVertex& u, const OverlayVertex& v) { return (c.x1 - u.x) / (v.x - u.x); });
  n = ClipEdge(p, n, q, [&](const OverlayVertex& v) { return v.y >= c.y0; },
               [&](const OverlayVertex& u, const OverlayVertex& v) { return (c.y0 - u.y) / (v.y - u.y); });
  n = ClipEdge(q, n, p, [&](const OverlayVertex& v) { return v.y <= c.y1; },
               [&](const OverlayVertex& u, const OverlayVertex& v) { return (c.y1 - u.y) / (v.y - u.y); });
  if (n < 3) return;
  const uint16_t base = MakeRoom(static_cast<size_t>(n));
  BuiltList& list = *g_build.out;
  list.vertices.Append(p, static_cast<size_t>(n));
  uint16_t* out = list.indices.Grow(static_cast<size_t>(n - 2) * 3);
  for (int i = 1; i + 1 < n; ++i, out += 3) {
    out[0] = base;
    out[1] = static_cast<uint16_t>(base + i);
    out[2] = static_cast<uint16_t>(base + i + 1);
  }
}

// The i-th triangle of a fan or a strip, in the winding the device would draw it.
void TriangleCorners(uint32_t type, uint32_t i, uint32_t out[3]) {
  if (type == d3d::kTriangleFan) {
    out[0] = 0, out[1] = i + 1, out[2] = i + 2;
  } else if ((i & 1) == 0) {
    out[0] = i, out[1] = i + 1, out[2] = i + 2;
  } else {
    out[0] = i + 1, out[1] = i, out[2] = i + 2;
  }
}

// A fan or a strip joins the list as the same triangles, in the order the device
// would draw them: its vertices once, the triangles as indices. Under a clip, a
// shape wholly inside joins as it is, one wholly outside not at all, and one across
// an edge as the parts of its triangles inside.
void Submit(uint32_t type, uint32_t primitives, const OverlayVertex* v) {
  BuildState& b = g_build;
  if (b.clipped) {
    const ClipBounds c = ClipBoundsOf(b.clip);
    float x0 = v[0].x, y0 = v[0].y, x1 = v[0].x, y1 = v[0].y;
    for (uint32_t i = 1; i < primitives + 2; ++i) {
      x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
      y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
    }
    if (x1 <= c.x0 || x0 >= c.x1 || y1 <= c.y0 || y0 >= c.y1) return;
    // Wholly inside: no pixel centre outside the rectangle is covered. A shape's
    // right and bottom extremes cover no centre on them, its left and top do.
    const OverlayRect& r = b.clip;
    if (x0 <= static_cast<float>(r.left - 1) || x1 > static_cast<float>(r.right) ||
        y0 <= static_cast<float>(r.top - 1) || y1 > static_cast<float>(r.bottom)) {
      for (uint32_t i = 0; i < primitives; ++i) {
        uint32_t k[3];
        TriangleCorners(type, i, k);
        AppendClippedTriangle(c, v[k[0]], v[k[1]], v[k[2]]);
      }
      return;
    }
  }
  const uint16_t base = MakeRoom(primitives + 2);
  BuiltList& list = *b.out;
  list.vertices.Append(v, primitives + 2);
  uint16_t* out = list.indices.Grow(static_cast<size_t>(primitives) * 3);
  if (type == d3d::kTriangleFan) {
    for (uint32_t i = 0; i < primitives; ++i, out += 3) {
      out[0] = base;
      out[1] = static_cast<uint16_t>(base + i + 1);
      out[2] = static_cast<uint16_t>(base + i + 2);
    }
    return;
  }
  for (uint32_t i = 0; i < primitives; ++i, out += 3) {
    const auto k = static_cast<uint16_t>(base + i);
    const bool odd = (i & 1) != 0;
    out[0] = odd ? static_cast<uint16_t>(k + 1) : k;
    out[1] = odd ? k : static_cast<uint16_t>(k + 1);
    out[2] = static_cast<uint16_t>(k + 2);
  }
}


// Each command's shapes.
void BuildFillRect(float x, float y, float w, float h, uint32_t colour) {
  if (w <= 0.0f || h <= 0.0f) return;
  const OverlayVertex v[4] = {Vertex(x, y, colour), Vertex(x + w, y, colour), Vertex(x, y + h, colour),
                              Vertex(x + w, y + h, colour)};
  Submit(d3d::kTriangleStrip, 2, v);
}

void BuildFillHorizontalGradient(float x0, float x1, float height, uint32_t leftColour,
                            uint32_t rightColour) {
  if (x0 >= x1) return;
  const OverlayVertex v[4] = {Vertex(x0, 0.0f, leftColour), Vertex(x1, 0.0f, rightColour),
                              Vertex(x0, height, leftColour), Vertex(x1, height, rightColour)};
  Submit(d3d::kTriangleStrip, 2, v);
}

void BuildDrawLine(float x1, float y1, float x2, float y2, float thickness, uint32_t colour) {
  if (thickness <= 0.0f) return;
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
  Submit(d3d::kTriangleStrip, 2, v);
}


void BuildFillRoundRect(float x, float y, float w, float h, float radius, uint32_t colour) {
  if (w <= 0.0f || h <= 0.0f) return;
  const float halfW = w * 0.5f;
  const float halfH = h * 0.5f;
  const float r = std::min(std::min(halfW, halfH), radius);
  if (r <= 0.5f) {
    BuildFillRect(x, y, w, h, colour);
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
  Submit(d3d::kTriangleFan, static_cast<uint32_t>(n - 2), v);
}

void BuildFillTopRoundRect(float x, float y, float w, float h, float radius, uint32_t colour) {
  if (w <= 0.0f || h <= 0.0f) return;
  const float halfW = w * 0.5f;
  const float r = std::min(std::min(halfW, h), radius);
  if (r <= 0.5f) {
    BuildFillRect(x, y, w, h, colour);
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
  Submit(d3d::kTriangleFan, static_cast<uint32_t>(n - 2), v);
}

void BuildStrokeRoundRect(float x, float y, float w, float h, float radius, float thickness,
                     uint32_t colour) {
  if (w <= 0.0f || h <= 0.0f || thickness <= 0.0f) return;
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
  Submit(d3d::kTriangleStrip, static_cast<uint32_t>(n - 2), v);
}

void BuildFillPill(float x, float y, float w, float h, float radius, uint32_t colour) {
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
  Submit(d3d::kTriangleFan, kPillVertices - 2, v);
}

void BuildFillTriangle(float x0, float y0, float x1, float y1, float x2, float y2,
                  uint32_t colour) {
  const OverlayVertex v[3] = {Vertex(x0, y0, colour), Vertex(x1, y1, colour), Vertex(x2, y2, colour)};
  Submit(d3d::kTriangleFan, 1, v);
}

void BuildDrawBadge(float x, float y, float size) {
  if (!AtlasMade()) return;
  constexpr float u0 = static_cast<float>(kAtlasBadgeX) / kAtlasWidth;
  constexpr float u1 = static_cast<float>(kAtlasBadgeX + kBadgeSize) / kAtlasWidth;
  constexpr float v1 = static_cast<float>(kBadgeSize) / kAtlasHeight;
  const OverlayVertex v[4] = {{x, y, 0, 1, 0xFFFFFFFF, u0, 0}, {x + size, y, 0, 1, 0xFFFFFFFF, u1, 0},
                              {x, y + size, 0, 1, 0xFFFFFFFF, u0, v1},
                              {x + size, y + size, 0, 1, 0xFFFFFFFF, u1, v1}};
  Submit(d3d::kTriangleStrip, 2, v);
}


}  // namespace

BuiltList* BuildingList() { return g_build.out; }

bool BuildingClip(OverlayRect* clip) {
  if (g_build.out == nullptr || !g_build.clipped) return false;
  *clip = g_build.clip;
  return true;
}

void MarkBuildIncomplete() {
  if (g_build.out != nullptr) g_build.out->incomplete = true;
}

GlyphQuads BeginGlyphQuads(size_t count) {
  BuiltList& list = *g_build.out;
  count = std::min(count, kMaxGlyphQuads);
  GlyphQuads q;
  q.base = MakeRoom(4 * count);
  q.first = q.vertex = list.vertices.Grow(4 * count);
  q.index = list.indices.Grow(6 * count);
  q.room = count;
  q.clipped = g_build.clipped;
  q.clip = g_build.clip;
  return q;
}

void EndGlyphQuads(const GlyphQuads& q) {
  BuiltList& list = *g_build.out;
  const size_t written = static_cast<size_t>(q.vertex - q.first) / 4;
  list.vertices.Truncate(list.vertices.size() - 4 * (q.room - written));
  list.indices.Truncate(list.indices.size() - 6 * (q.room - written));
}

namespace {

// A clip command's rectangle (left, top, right, bottom in colour, extra, textStart
// and textLength).
OverlayRect ClipOf(const DrawCommand& c) {
  return OverlayRect{static_cast<int32_t>(c.colour), static_cast<int32_t>(c.extra),
                     static_cast<int32_t>(c.textStart), static_cast<int32_t>(c.textLength)};
}

// Builds one command into the list being built.
void BuildCommand(const DrawList& list, const DrawCommand& c, BuildState& b, OverlayDevice* notes) {
  const float* f = c.f;
  switch (c.op) {
    case DrawOp::Clip:
      b.clipped = true;
      b.clip = ClipOf(c);
      break;
    case DrawOp::Unclip: b.clipped = false; break;
    case DrawOp::Rect: BuildFillRect(f[0], f[1], f[2], f[3], c.colour); break;
    case DrawOp::Gradient: BuildFillHorizontalGradient(f[0], f[1], f[2], c.colour, c.extra); break;
    case DrawOp::Line: BuildDrawLine(f[0], f[1], f[2], f[3], f[4], c.colour); break;
    case DrawOp::RoundRect: BuildFillRoundRect(f[0], f[1], f[2], f[3], f[4], c.colour); break;
    case DrawOp::TopRoundRect: BuildFillTopRoundRect(f[0], f[1], f[2], f[3], f[4], c.colour); break;
    case DrawOp::Stroke: BuildStrokeRoundRect(f[0], f[1], f[2], f[3], f[4], f[5], c.colour); break;
    case DrawOp::Pill: BuildFillPill(f[0], f[1], f[2], f[3], f[4], c.colour); break;
    case DrawOp::Badge: BuildDrawBadge(f[0], f[1], f[2]); break;
    case DrawOp::Triangle: BuildFillTriangle(f[0], f[1], f[2], f[3], f[4], f[5], c.colour); break;
    case DrawOp::Text: *b.out->inks.Grow(1) = LayOutTextCommand(list, c, notes); break;
  }
}

// The span the next command of `out` would begin.
CommandSpan SpanAtEnd(const BuiltList& out) {
  return CommandSpan{static_cast<uint32_t>(out.vertices.size()), static_cast<uint32_t>(out.indices.size()),
                     static_cast<uint32_t>(out.batches.size() - 1), static_cast<uint32_t>(out.inks.size())};
}

// The batches' counts, once the list is built.
void CountBatches(BuiltList& out) {
  for (size_t i = 0; i < out.batches.size(); ++i) {
    DrawBatch& batch = out.batches[i];
    const bool last = i + 1 == out.batches.size();
    batch.vertexCount = (last ? static_cast<uint32_t>(out.vertices.size()) : out.batches[i + 1].firstVertex) -
                        batch.firstVertex;
    batch.indexCount = (last ? static_cast<uint32_t>(out.indices.size()) : out.batches[i + 1].firstIndex) -
                       batch.firstIndex;
  }
}

// The same command in both lists: every byte but where its text is kept, and the
// text's bytes.
bool SameCommand(const DrawList& a, const DrawCommand& x, const DrawList& b, const DrawCommand& y) {
  DrawCommand left = x, right = y;
  left.textStart = right.textStart = 0;
  if (x.op == DrawOp::Clip) left.textStart = x.textStart, right.textStart = y.textStart;  // the clip's right edge
  if (std::memcmp(&left, &right, sizeof left) != 0) return false;
  if (x.op != DrawOp::Text) return true;
  return std::memcmp(a.text.data() + x.textStart, b.text.data() + y.textStart, x.textLength) == 0;
}

}  // namespace

void BuildDrawList(const DrawList& list, BuiltList& out, size_t from, size_t to, OverlayDevice* notes) {
  BuildState& b = g_build;
  const BuildState saved = b;
  b.out = &out;
  b.clipped = false;
  const size_t n = std::min(to, list.commands.size());
  for (size_t i = 0; i < from && i < n; ++i) {
    const DrawCommand& c = list.commands[i];
    if (c.op == DrawOp::Clip) {
      b.clipped = true;
      b.clip = ClipOf(c);
    } else if (c.op == DrawOp::Unclip) {
      b.clipped = false;
    }
  }
  if (out.batches.empty()) {
    *out.batches.Grow(1) = DrawBatch{static_cast<uint32_t>(out.vertices.size()), 0,
                                     static_cast<uint32_t>(out.indices.size()), 0};
  }
  out.atlas = g_atlas.texture;
  for (size_t i = from; i < n; ++i) {
    *out.spans.Grow(1) = SpanAtEnd(out);
    BuildCommand(list, list.commands[i], b, notes);
  }
  CountBatches(out);
  b = saved;
}

void RebuildDrawList(const DrawList& list, BuiltList& out, const DrawList& beforeList, const BuiltList& before,
                     OverlayDevice* notes) {
  // Taken only from a complete list of one batch built with this atlas, into an
  // empty one (a frame's list; past 65,535 vertices everything is built).
  const size_t kept = before.incomplete || before.atlas != g_atlas.texture ||
                              before.spans.size() != beforeList.commands.size() || before.batches.size() != 1
                          ? 0
                          : beforeList.commands.size();
  if (kept == 0 || !out.vertices.empty() || !out.indices.empty()) {
    BuildDrawList(list, out, 0, SIZE_MAX, notes);
    return;
  }
  BuildState& b = g_build;
  const BuildState saved = b;
  b.out = &out;
  b.clipped = false;
  out.atlas = g_atlas.texture;
  *out.batches.Grow(1) = DrawBatch{0, 0, 0, 0};
  const CommandSpan end{static_cast<uint32_t>(before.vertices.size()), static_cast<uint32_t>(before.indices.size()),
                        0, static_cast<uint32_t>(before.inks.size())};
  // The kept command that comes next, and the clip in force before it.
  size_t j = 0;
  bool beforeClipped = false;
  OverlayRect beforeClip{};
  const auto pass = [&](size_t k) {  // the kept command k is passed
    const DrawCommand& c = beforeList.commands[k];
    if (c.op == DrawOp::Clip) beforeClipped = true, beforeClip = ClipOf(c);
    if (c.op == DrawOp::Unclip) beforeClipped = false;
  };
  const auto sameClip = [&] {
    return b.clipped == beforeClipped && (!b.clipped || std::memcmp(&b.clip, &beforeClip, sizeof b.clip) == 0);
  };
  // A few kept commands may be gone from this frame (a row no longer hovered).
  constexpr size_t kLookAhead = 8;
  // Room left in the one batch whatever a command would ask for: past it the frame
  // is built, batches and all.
  constexpr size_t kRoomKept = 0xFFFF - 4 * kMaxGlyphQuads - 256;
  for (size_t i = 0; i < list.commands.size(); ++i) {
    const DrawCommand& c = list.commands[i];
    const CommandSpan at = SpanAtEnd(out);
    *out.spans.Grow(1) = at;
    size_t match = kept;
    for (size_t k = j; k < kept && k <= j + kLookAhead; ++k) {
      if (SameCommand(list, c, beforeList, beforeList.commands[k])) {
        match = k;
        break;
      }
    }
    if (match < kept) {
      while (j < match) pass(j++);
      const CommandSpan& from = before.spans[match];
      const CommandSpan& to = match + 1 < kept ? before.spans[match + 1] : end;
      const uint32_t vertices = to.vertex - from.vertex;
      if (sameClip() && at.batch == 0 && out.vertices.size() + vertices <= kRoomKept) {
        out.vertices.Append(before.vertices.data() + from.vertex, vertices);
        const uint32_t indices = to.index - from.index;
        uint16_t* index = out.indices.Grow(indices);
        const uint16_t* was = before.indices.data() + from.index;
        if (at.vertex == from.vertex) {
          std::memcpy(index, was, indices * sizeof(uint16_t));
        } else {
          const auto shift = static_cast<uint16_t>(at.vertex - from.vertex);  // modulo 2^16, as the indices are
          for (uint32_t n = 0; n < indices; ++n) index[n] = static_cast<uint16_t>(was[n] + shift);
        }
        if (c.op == DrawOp::Text) {
          const OverlayRect ink = before.inks[from.ink];
          *out.inks.Grow(1) = ink;
          if (notes != nullptr) NoteTextAsBuilt(list, c, ink, notes);
        } else if (c.op == DrawOp::Clip) {
          b.clipped = true;
          b.clip = ClipOf(c);
        } else if (c.op == DrawOp::Unclip) {
          b.clipped = false;
        }
        pass(j++);
        continue;
      }
      BuildCommand(list, c, b, notes);
      pass(j++);
      continue;
    }
    // Not among the next kept ones: a command changed in place (the same kind:
    // the kept one is passed) or one more (another kind).
    BuildCommand(list, c, b, notes);
    if (j < kept && beforeList.commands[j].op == c.op) pass(j++);
  }
  CountBatches(out);
  b = saved;
}

//-----------------------------------------------------------------------------
// Badge pixels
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


}  // namespace kestrovan
