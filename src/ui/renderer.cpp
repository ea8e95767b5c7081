// Primitive renderer
// - The draw list
// - Plain quads
// - Rounded shapes (arcs of 8 segments per quarter circle)
// - Badge texture
// - The overlay's state bracket
#include "ui/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "ui/atlas.h"

namespace kestrovan {

OverlayStateBlock g_overlayStateBlock;
OverlayGeometry g_overlayGeometry;
DrawList g_drawList;

namespace {

constexpr float kHalfPi = 1.5707964f;  // bits 0x3FC90FDB
constexpr float kPi = 3.1415927f;      // bits 0x40490FDB
constexpr int kArcPoints = 9;          // 8 segments per quarter circle
constexpr int kRoundRectVertices = 38;
constexpr int kTopRoundRectVertices = 22;
constexpr int kStrokeVertices = 74;
constexpr int kPillVertices = 28;
constexpr float kMinLineLength = 0.001f;

// What a frame drew, as the calls it made: a call and its arguments, the texts'
// bytes apart. Two frames that made the very same calls (byte for byte) on the
// same fonts build the very same list.
enum class Call : uint32_t { Clip, Unclip, Rect, Gradient, Line, RoundRect, TopRoundRect, Stroke, Pill, Badge,
                             Triangle, Text };
struct RecordedCall {
  const void* font;  // texts
  Call call;
  // A clip's rectangle is left, top, right, bottom in colour, extra, textStart and
  // textLength.
  uint32_t colour;
  uint32_t extra;  // a gradient's right colour; a text's format
  uint32_t textStart, textLength;  // a text's bytes in Recording::text
  float f[7];
};

struct Recording {
  bool on = false;        // inside a bracket: calls are recorded, built at its end
  bool keepable = true;   // this frame's calls may become the kept ones
  bool secret = false;    // a shown password among the texts
  PodArray<RecordedCall> calls;
  PodArray<char> text;
  // The calls of the frame whose list the device keeps (g_overlayGeometry).
  PodArray<RecordedCall> keptCalls;
  PodArray<char> keptText;
  bool keptValid = false;
  // Where each call's triangles begin in the list, and the clip then: the frame's
  // (as it is built) and the kept frame's.
  struct Mark {
    uint32_t vertices, indices, shapes;
    uint32_t clipped;
    OverlayRect clip;
  };
  PodArray<Mark> marks;
  PodArray<Mark> keptMarks;
};
Recording g_recording;

void ForgetKeptCalls(Recording& r) {
  r.keptValid = false;
  r.keptCalls.clear();
  r.keptText.clear();
  r.keptMarks.clear();
}

// Quads or shapes appended to the list directly, inside a bracket that records:
// what was recorded before them is built first, and the frame is not kept.
void BuildRecordedSoFar();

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

// Room for `count` more vertices under the 16-bit indices: a list that would pass
// them is drawn first (never in practice: a frame of forty accounts has some 6,000).
void MakeRoom(size_t count) {
  DrawList& list = g_drawList;
  if (list.vertices.size() + count > 0xFFFF) FlushOverlayDraw(list.device);
}

//-----------------------------------------------------------------------------
// Clipping on the CPU
//-----------------------------------------------------------------------------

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
  MakeRoom(static_cast<size_t>(n));
  DrawList& list = g_drawList;
  const auto base = static_cast<uint16_t>(list.vertices.size());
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
void Submit(OverlayDevice* device, uint32_t type, uint32_t primitives, const OverlayVertex* v) {
  DrawList& list = g_drawList;
  if (list.clipped) {
    const ClipBounds c = ClipBoundsOf(list.clip);
    float x0 = v[0].x, y0 = v[0].y, x1 = v[0].x, y1 = v[0].y;
    for (uint32_t i = 1; i < primitives + 2; ++i) {
      x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
      y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
    }
    if (x1 <= c.x0 || x0 >= c.x1 || y1 <= c.y0 || y0 >= c.y1) return;
    // Wholly inside: no pixel centre outside the rectangle is covered. A shape's
    // right and bottom extremes cover no centre on them, its left and top do.
    const OverlayRect& r = list.clip;
    if (x0 <= static_cast<float>(r.left - 1) || x1 > static_cast<float>(r.right) ||
        y0 <= static_cast<float>(r.top - 1) || y1 > static_cast<float>(r.bottom)) {
      list.shapeStarts.push_back(static_cast<uint32_t>(list.indices.size()));
      for (uint32_t i = 0; i < primitives; ++i) {
        uint32_t k[3];
        TriangleCorners(type, i, k);
        AppendClippedTriangle(c, v[k[0]], v[k[1]], v[k[2]]);
      }
      return;
    }
  }
  MakeRoom(primitives + 2);
  list.shapeStarts.push_back(static_cast<uint32_t>(list.indices.size()));
  const auto base = static_cast<uint16_t>(list.vertices.size());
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

// The texture stage for the atlas (texture x vertex colour, texels as they are) or,
// without one, the vertex colour alone.
void SetStageStates(OverlayDevice* device, DeviceTexture* atlas) {
  device->SetTexture(0, atlas);
  if (atlas != nullptr) {
    device->SetTextureStageState(0, d3d::kTssColorOp, d3d::kTopModulate);
    device->SetTextureStageState(0, d3d::kTssColorArg1, d3d::kTaTexture);
    device->SetTextureStageState(0, d3d::kTssColorArg2, d3d::kTaDiffuse);
    device->SetTextureStageState(0, d3d::kTssAlphaOp, d3d::kTopModulate);
    device->SetTextureStageState(0, d3d::kTssAlphaArg1, d3d::kTaTexture);
    device->SetTextureStageState(0, d3d::kTssAlphaArg2, d3d::kTaDiffuse);
    device->SetSamplerState(0, d3d::kSampMinFilter, d3d::kTexfPoint);
    device->SetSamplerState(0, d3d::kSampMagFilter, d3d::kTexfPoint);
    device->SetSamplerState(0, d3d::kSampMipFilter, d3d::kTexfNone);
    device->SetSamplerState(0, d3d::kSampAddressU, d3d::kAddressClamp);
    device->SetSamplerState(0, d3d::kSampAddressV, d3d::kAddressClamp);
  } else {
    device->SetTextureStageState(0, d3d::kTssColorOp, d3d::kTopSelectArg1);
    device->SetTextureStageState(0, d3d::kTssColorArg1, d3d::kTaDiffuse);
    device->SetTextureStageState(0, d3d::kTssAlphaOp, d3d::kTopSelectArg1);
    device->SetTextureStageState(0, d3d::kTssAlphaArg1, d3d::kTaDiffuse);
  }
  device->SetTextureStageState(1, d3d::kTssColorOp, d3d::kTopDisable);
  device->SetTextureStageState(1, d3d::kTssAlphaOp, d3d::kTopDisable);
  g_drawList.boundTexture = atlas;
}

}  // namespace

//-----------------------------------------------------------------------------
// Recorded drawing
//-----------------------------------------------------------------------------

namespace {

RecordedCall* Record(OverlayDevice* device, Call call, std::initializer_list<float> f, uint32_t colour = 0,
                     uint32_t extra = 0) {
  Recording& r = g_recording;
  if (!r.on || device == nullptr) return nullptr;
  RecordedCall* c = r.calls.Grow(1);
  std::memset(c, 0, sizeof *c);  // the padding too: calls are compared as bytes
  c->call = call;
  c->colour = colour;
  c->extra = extra;
  std::copy(f.begin(), f.end(), c->f);
  return c;
}

// The first call of the frame that is not the kept frame's (a text's bytes
// included): the count of calls that are.
size_t CallsAsKept(const Recording& r) {
  // Most frames repeat the kept one: all of it compared at once first.
  const size_t bytes = r.calls.size() * sizeof(RecordedCall);
  if (r.calls.size() == r.keptCalls.size() && r.text.size() == r.keptText.size() && bytes > 0 &&
      std::memcmp(r.calls.data(), r.keptCalls.data(), bytes) == 0 &&
      (r.text.empty() || std::memcmp(r.text.data(), r.keptText.data(), r.text.size()) == 0)) {
    return r.calls.size();
  }
  const size_t n = std::min(r.calls.size(), r.keptCalls.size());
  size_t k = 0;
  while (k < n) {
    const RecordedCall& a = r.calls[k];
    const RecordedCall& b = r.keptCalls[k];
    if (std::memcmp(&a, &b, sizeof a) != 0) break;
    if (a.call == Call::Text && std::memcmp(r.text.data() + a.textStart, r.keptText.data() + b.textStart,
                                            a.textLength) != 0) {
      break;
    }
    ++k;
  }
  return k;
}

// Builds the list from the calls recorded so far, from call `from` on (those
// before are in the list already); `mark`: noting where each call begins.
void Replay(Recording& r, size_t from = 0, bool mark = false) {
  OverlayDevice* device = g_drawList.device;
  const bool was = r.on;
  r.on = false;
  for (size_t i = from; i < r.calls.size(); ++i) {
    if (mark) {
      const DrawList& list = g_drawList;
      *r.marks.Grow(1) = Recording::Mark{static_cast<uint32_t>(list.vertices.size()),
                                          static_cast<uint32_t>(list.indices.size()),
                                          static_cast<uint32_t>(list.shapeStarts.size()), list.clipped ? 1u : 0u,
                                          list.clip};
    }
    const RecordedCall& c = r.calls[i];
    const float* f = c.f;
    switch (c.call) {
      case Call::Clip:
        PushClipRect(device, OverlayRect{static_cast<int32_t>(c.colour), static_cast<int32_t>(c.extra),
                                         static_cast<int32_t>(c.textStart), static_cast<int32_t>(c.textLength)});
        break;
      case Call::Unclip: PopClipRect(device); break;
      case Call::Rect: FillRect(device, f[0], f[1], f[2], f[3], c.colour); break;
      case Call::Gradient: FillHorizontalGradient(device, f[0], f[1], f[2], c.colour, c.extra); break;
      case Call::Line: DrawLine(device, f[0], f[1], f[2], f[3], f[4], c.colour); break;
      case Call::RoundRect: FillRoundRect(device, f[0], f[1], f[2], f[3], f[4], c.colour); break;
      case Call::TopRoundRect: FillTopRoundRect(device, f[0], f[1], f[2], f[3], f[4], c.colour); break;
      case Call::Stroke: StrokeRoundRect(device, f[0], f[1], f[2], f[3], f[4], f[5], c.colour); break;
      case Call::Pill: FillPill(device, f[0], f[1], f[2], f[3], f[4], c.colour); break;
      case Call::Badge: DrawBadge(device, f[0], f[1], f[2]); break;
      case Call::Triangle: FillTriangle(device, f[0], f[1], f[2], f[3], f[4], f[5], c.colour); break;
      case Call::Text:
        DrawRecordedText(c.font, r.text.data() + c.textStart, f[0], f[1], f[2], f[3], c.extra, c.colour);
        break;
    }
  }
  r.on = was;
}

// Forgets the calls recorded (a shown password's bytes wiped first).
void ClearRecorded(Recording& r) {
  if (r.secret) std::fill(r.text.data(), r.text.data() + r.text.size(), '\0');
  r.calls.clear();
  r.text.clear();
}

void BuildRecordedSoFar() {
  Recording& r = g_recording;
  if (!r.on) return;
  Replay(r);
  ClearRecorded(r);
  r.keepable = false;
}

// The device still holds the list of the frame whose calls are kept.
bool KeptListOnDevice(OverlayDevice* device) {
  const OverlayGeometry& g = g_overlayGeometry;
  return g.geometry != nullptr && g.device == device->Identity() && !g.indices.empty();
}

}  // namespace

bool RecordText(const void* font, const char* text, float x, float y, float w, float h, uint32_t format,
                uint32_t colour) {
  Recording& r = g_recording;
  RecordedCall* c = Record(g_drawList.device, Call::Text, {x, y, w, h}, colour, format);
  if (c == nullptr) return false;
  const size_t length = std::char_traits<char>::length(text);
  c->font = font;
  c->textStart = static_cast<uint32_t>(r.text.size());
  c->textLength = static_cast<uint32_t>(length);
  r.text.Append(text, length + 1);
  if ((format & 0x80000000u) != 0) r.secret = true;
  return true;
}

void DrawInputsChanging() {
  BuildRecordedSoFar();
  ForgetKeptCalls(g_recording);
}

void MarkFrameIncomplete() { g_recording.keepable = false; }

void ForgetRecordedDrawing() {
  Recording& r = g_recording;
  ClearRecorded(r);
  r.on = false;
  r.secret = false;
  ForgetKeptCalls(r);
}

//-----------------------------------------------------------------------------
// The draw list
//-----------------------------------------------------------------------------

OverlayDevice* DrawListDevice() { return g_drawList.device; }

void BeginShape() {
  BuildRecordedSoFar();
  g_drawList.shapeStarts.push_back(static_cast<uint32_t>(g_drawList.indices.size()));
}

void ReleaseOverlayGeometry() {
  OverlayGeometry& g = g_overlayGeometry;
  if (g.geometry != nullptr) g.geometry->Release();
  g.geometry = nullptr;
  g.device = nullptr;
  g.tried = false;
  g.vertices.clear();
  g.indices.clear();
  g.shapeStarts.clear();
  ForgetKeptCalls(g_recording);
}

namespace {

// The kept copy and the frame's list hold the same bytes. Their ends first: the
// pointer is drawn last, so a frame where only the cursor moved differs there.
bool SameAsKept(const OverlayGeometry& g, const DrawList& list) {
  const size_t vertexCount = list.vertices.size(), indexCount = list.indices.size();
  if (g.vertices.size() != vertexCount || g.indices.size() != indexCount) return false;
  const size_t tail = std::min<size_t>(vertexCount, 64);
  const size_t head = vertexCount - tail;
  return std::memcmp(g.vertices.data() + head, list.vertices.data() + head, tail * sizeof(OverlayVertex)) == 0 &&
         std::memcmp(g.vertices.data(), list.vertices.data(), head * sizeof(OverlayVertex)) == 0 &&
         std::memcmp(g.indices.data(), list.indices.data(), indexCount * sizeof(uint16_t)) == 0;
}

// Draws the list from the device's copy, handing it over first when it changed;
// false when the device keeps none (then the caller draws from memory).
bool DrawKept(OverlayDevice* device, DrawList& list) {
  OverlayGeometry& g = g_overlayGeometry;
  const void* identity = device->Identity();
  if (g.device != identity) {
    ReleaseOverlayGeometry();
    g.device = identity;
  }
  if (!g.tried) {
    g.tried = true;
    g.geometry = device->CreateGeometry();
  }
  if (g.geometry == nullptr) return false;
  const auto vertexCount = static_cast<uint32_t>(list.vertices.size());
  const auto indexCount = static_cast<uint32_t>(list.indices.size());
  if (!SameAsKept(g, list)) {
    if (!g.geometry->Upload(list.vertices.data(), vertexCount, list.indices.data(), indexCount)) {
      g.vertices.clear();
      g.indices.clear();
      g.shapeStarts.clear();
      return false;
    }
    // The list becomes the copy; the old copy's storage is the next frame's list.
    g.vertices.swap(list.vertices);
    g.indices.swap(list.indices);
    g.shapeStarts.swap(list.shapeStarts);
  }
  g.geometry->Draw(vertexCount, indexCount / 3);
  return true;
}

}  // namespace

void FlushOverlayDraw(OverlayDevice* device) {
  BuildRecordedSoFar();  // a draw of the list mid-frame draws what was recorded so far
  DrawList& list = g_drawList;
  UnlockAtlas();  // the glyphs the list draws were written while it was locked
  if (device != nullptr && !list.indices.empty()) {
    DeviceTexture* atlas = CurrentAtlas(device);
    // The atlas was made after BeginOverlayDraw (the frame's first font set).
    if (atlas != list.boundTexture) SetStageStates(device, atlas);
    ++list.flushes;
    list.lastDrawKept = DrawKept(device, list);
    if (!list.lastDrawKept) {
      device->DrawIndexedPrimitiveUP(d3d::kTriangleList, static_cast<uint32_t>(list.vertices.size()),
                                     static_cast<uint32_t>(list.indices.size() / 3), list.indices.data(),
                                     list.vertices.data());
    }
  }
  list.vertices.clear();
  list.indices.clear();
  list.shapeStarts.clear();
}

namespace {

// A frame that made the calls of the frame the device keeps: the kept list drawn.
void DrawKeptAsItIs(OverlayDevice* device) {
  UnlockAtlas();
  DeviceTexture* atlas = CurrentAtlas(device);
  if (atlas != g_drawList.boundTexture) SetStageStates(device, atlas);
  const OverlayGeometry& g = g_overlayGeometry;
  g.geometry->Draw(static_cast<uint32_t>(g.vertices.size()), static_cast<uint32_t>(g.indices.size() / 3));
}

}  // namespace

GlyphQuads BeginGlyphQuads(size_t count) {
  BuildRecordedSoFar();
  DrawList& list = g_drawList;
  count = std::min(count, kMaxGlyphQuads);
  // Under the 16-bit indices (never reached: a frame of forty accounts has some 6,000).
  if (list.vertices.size() + 4 * count > 0xFFFF) FlushOverlayDraw(list.device);
  GlyphQuads q;
  q.base = static_cast<uint16_t>(list.vertices.size());
  q.first = q.vertex = list.vertices.Grow(4 * count);
  q.index = list.indices.Grow(6 * count);
  q.room = count;
  q.clipped = list.clipped;
  q.clip = list.clip;
  return q;
}

void BeginShape(const GlyphQuads& quads) {
  g_drawList.shapeStarts.push_back(static_cast<uint32_t>(quads.index - g_drawList.indices.data()));
}

void EndGlyphQuads(const GlyphQuads& q) {
  DrawList& list = g_drawList;
  const size_t written = static_cast<size_t>(q.vertex - q.first) / 4;
  list.vertices.Truncate(list.vertices.size() - 4 * (q.room - written));
  list.indices.Truncate(list.indices.size() - 6 * (q.room - written));
}

void PushClipRect(OverlayDevice* device, const OverlayRect& rect) {
  if (RecordedCall* c = Record(device, Call::Clip, {})) {
    c->colour = static_cast<uint32_t>(rect.left), c->extra = static_cast<uint32_t>(rect.top);
    c->textStart = static_cast<uint32_t>(rect.right), c->textLength = static_cast<uint32_t>(rect.bottom);
    return;
  }
  if (device == nullptr) return;
  g_drawList.clipped = true;
  g_drawList.clip = rect;
}

void PopClipRect(OverlayDevice* device) {
  if (Record(device, Call::Unclip, {})) return;
  if (device == nullptr) return;
  g_drawList.clipped = false;
}

//-----------------------------------------------------------------------------
// Quads
//-----------------------------------------------------------------------------

void FillRect(OverlayDevice* device, float x, float y, float w, float h, uint32_t colour) {
  if (Record(device, Call::Rect, {x, y, w, h}, colour)) return;
  if (device == nullptr || w <= 0.0f || h <= 0.0f) return;
  const OverlayVertex v[4] = {Vertex(x, y, colour), Vertex(x + w, y, colour), Vertex(x, y + h, colour),
                              Vertex(x + w, y + h, colour)};
  Submit(device, d3d::kTriangleStrip, 2, v);
}

void FillHorizontalGradient(OverlayDevice* device, float x0, float x1, float height, uint32_t leftColour,
                            uint32_t rightColour) {
  if (Record(device, Call::Gradient, {x0, x1, height}, leftColour, rightColour)) return;
  if (device == nullptr || x0 >= x1) return;
  const OverlayVertex v[4] = {Vertex(x0, 0.0f, leftColour), Vertex(x1, 0.0f, rightColour),
                              Vertex(x0, height, leftColour), Vertex(x1, height, rightColour)};
  Submit(device, d3d::kTriangleStrip, 2, v);
}

void DrawLine(OverlayDevice* device, float x1, float y1, float x2, float y2, float thickness, uint32_t colour) {
  if (Record(device, Call::Line, {x1, y1, x2, y2, thickness}, colour)) return;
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
  if (Record(device, Call::RoundRect, {x, y, w, h, radius}, colour)) return;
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
  if (Record(device, Call::TopRoundRect, {x, y, w, h, radius}, colour)) return;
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
  if (Record(device, Call::Stroke, {x, y, w, h, radius, thickness}, colour)) return;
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
  if (Record(device, Call::Pill, {x, y, w, h, radius}, colour)) return;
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
  Submit(device, d3d::kTriangleFan, kPillVertices - 2, v);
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

void DrawBadge(OverlayDevice* device, float x, float y, float size) {
  if (Record(device, Call::Badge, {x, y, size})) return;
  if (CurrentAtlas(device) == nullptr) return;
  constexpr float u0 = static_cast<float>(kAtlasBadgeX) / kAtlasWidth;
  constexpr float u1 = static_cast<float>(kAtlasBadgeX + kBadgeSize) / kAtlasWidth;
  constexpr float v1 = static_cast<float>(kBadgeSize) / kAtlasHeight;
  const OverlayVertex v[4] = {{x, y, 0, 1, 0xFFFFFFFF, u0, 0}, {x + size, y, 0, 1, 0xFFFFFFFF, u1, 0},
                              {x, y + size, 0, 1, 0xFFFFFFFF, u0, v1},
                              {x + size, y + size, 0, 1, 0xFFFFFFFF, u1, v1}};
  Submit(device, d3d::kTriangleStrip, 2, v);
}

void FillTriangle(OverlayDevice* device, float x0, float y0, float x1, float y1, float x2, float y2,
                  uint32_t colour) {
  if (Record(device, Call::Triangle, {x0, y0, x1, y1, x2, y2}, colour)) return;
  if (device == nullptr) return;
  const OverlayVertex v[3] = {Vertex(x0, y0, colour), Vertex(x1, y1, colour), Vertex(x2, y2, colour)};
  Submit(device, d3d::kTriangleFan, 1, v);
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
  UnlockAtlas();  // glyphs written outside a frame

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
  device->SetFVF(d3d::kFvfOverlay);
  SetStageStates(device, CurrentAtlas(device));
  g_drawList.vertices.clear();
  g_drawList.indices.clear();
  g_drawList.shapeStarts.clear();
  g_drawList.device = device;
  g_drawList.clipped = false;
  g_drawList.flushes = 0;
  Recording& r = g_recording;
  ClearRecorded(r);
  r.keepable = true;
  r.secret = false;
  // While texts are noted (the trace), each is laid out as it is drawn.
  r.on = !device->NotesTexts();
}

void EndOverlayDraw(OverlayDevice* device) {
  Recording& r = g_recording;
  const bool recorded = r.on && r.keepable && !r.secret;
  r.on = false;
  const bool reusable = recorded && r.keptValid && KeptListOnDevice(device);
  const size_t asKept = reusable ? CallsAsKept(r) : 0;
  if (reusable && asKept == r.calls.size() && asKept == r.keptCalls.size()) {
    // The calls of the frame the device keeps: its list is drawn as it is, unbuilt.
    DrawKeptAsItIs(device);
  } else {
    // The calls it shares with the kept frame from the start (all but the pointer,
    // say, when only the cursor moved) have their triangles in the kept copy.
    r.marks.clear();
    size_t from = 0;
    if (reusable) {
      // No mark after the kept frame's last call: that one is built again.
      from = std::min(asKept, r.keptCalls.size() - 1);
      if (from > 0) {
        const Recording::Mark& m = r.keptMarks[from];
        const OverlayGeometry& g = g_overlayGeometry;
        DrawList& list = g_drawList;
        list.vertices.Append(g.vertices.data(), m.vertices);
        list.indices.Append(g.indices.data(), m.indices);
        list.shapeStarts.assign(g.shapeStarts.begin(), g.shapeStarts.begin() + m.shapes);
        list.clipped = m.clipped != 0;
        list.clip = m.clip;
        r.marks.Append(r.keptMarks.data(), from);
      }
    }
    Replay(r, from, recorded);
    FlushOverlayDraw(device);
    // The list went whole to the device (one draw from its copy): these calls are its.
    if (recorded && r.keepable && g_drawList.flushes == 1 && g_drawList.lastDrawKept) {
      r.keptCalls.swap(r.calls);
      r.keptText.swap(r.text);
      r.keptMarks.swap(r.marks);
      r.keptValid = true;
    } else {
      ForgetKeptCalls(r);
    }
  }
  ClearRecorded(r);
  r.secret = false;
  if (g_overlayStateBlock.block != nullptr) g_overlayStateBlock.block->Apply();
  device->MarkGameDeviceStateUnknown();
  g_drawList.device = nullptr;
  g_drawList.boundTexture = nullptr;
  g_drawList.clipped = false;
}

}  // namespace kestrovan
