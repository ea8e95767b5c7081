// The overlay's lowest drawing layer: solid shapes in viewport pixels and glyph
// quads, appended in drawing order to one draw list of triangles (all from the one
// atlas texture), the bracket that saves the game's device state before the overlay
// and gives it back afterwards, and the suite badge. Vertices are built here; the
// device calls go through the seam (ui/overlay_device.h).
//
// Within a frame: BeginOverlayDraw (the states, set once), then any shapes, texts
// and clip rectangles, then EndOverlayDraw. The list is drawn once, at the end: one
// DrawIndexedPrimitiveUP of a triangle list (a fan's or a glyph's vertices once, its
// triangles as indices). What is appended while a clip rectangle is set is cut to it
// here, the pixels a scissor rectangle would keep: under Wine every draw from user
// memory first waits until the device has drawn everything before it, so a frame
// pays for one draw, not one per clip.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/atlas.h"
#include "ui/overlay_device.h"

namespace kestrovan {

// The overlay's palette (ARGB).
namespace palette {
constexpr uint32_t kAccent = 0xFFFF505E;
constexpr uint32_t kAccentLight = 0xFFFF7882;
constexpr uint32_t kText = 0xFFF9F8FA;
constexpr uint32_t kSoft = 0xFFC5CBDA;
constexpr uint32_t kMuted = 0xFF9A9AB0;
constexpr uint32_t kGreen = 0xFF22C55E;
constexpr uint32_t kAmber = 0xFFF59E0B;
constexpr uint32_t kRed = 0xFFEF4444;
}  // namespace palette

// The state block saved around the overlay, and the device it was made for.
struct OverlayStateBlock {
  DeviceStateBlock* block = nullptr;
  const void* device = nullptr;
};
extern OverlayStateBlock g_overlayStateBlock;

// Releases the kept list (a device reset, a new device, unloading).
void ReleaseOverlayGeometry();

constexpr int kBadgeSize = 96;  // pixels per side

// Plain values appended in bulk: room for `n` more is made once (the storage keeps
// its size across frames), then written in place.
template <typename T>
class PodArray {
 public:
  T* Grow(size_t n) {
    if (size_ + n > storage_.size()) storage_.resize(std::max(storage_.size() * 2, size_ + n + 1024));
    T* at = storage_.data() + size_;
    size_ += n;
    return at;
  }
  void Append(const T* from, size_t n) { std::copy(from, from + n, Grow(n)); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* data() const { return storage_.data(); }
  T* data() { return storage_.data(); }
  const T& operator[](size_t i) const { return storage_[i]; }
  void clear() { size_ = 0; }
  void Truncate(size_t n) { size_ = std::min(size_, n); }
  void swap(PodArray& other) noexcept {
    storage_.swap(other.storage_);
    std::swap(size_, other.size_);
  }

 private:
  std::vector<T> storage_;
  size_t size_ = 0;
};

// The frame's triangles not yet drawn (vertices and the indices of their
// triangles), and where each shape (or text) begins among the indices; the device
// they are for.
struct DrawList {
  OverlayDevice* device = nullptr;
  PodArray<OverlayVertex> vertices;
  PodArray<uint16_t> indices;
  std::vector<uint32_t> shapeStarts;
  DeviceTexture* boundTexture = nullptr;  // what the states were set for
  bool clipped = false;
  OverlayRect clip;  // while clipped
  int flushes = 0;            // draws of the list in this bracket
  bool lastDrawKept = false;  // the last one was from the device's copy
};
extern DrawList g_drawList;

// The list kept on the device, a copy of what it holds, and the device.
struct OverlayGeometry {
  DeviceGeometry* geometry = nullptr;
  const void* device = nullptr;
  bool tried = false;  // made, or refused, for this device
  // The copy: a frame's list handed over becomes it (their storage swapped).
  PodArray<OverlayVertex> vertices;
  PodArray<uint16_t> indices;
  std::vector<uint32_t> shapeStarts;
};
extern OverlayGeometry g_overlayGeometry;

// The device of the open bracket (null outside one).
OverlayDevice* DrawListDevice();
// Marks the start of a shape in the list (shapes mark themselves; a text marks one).
void BeginShape();
// Draws what the list holds (what was recorded so far built into it first) in one
// call and empties it: from the list kept on the device when it is the same, else
// handing it over (kept for the next frame).
void FlushOverlayDraw(OverlayDevice* device);
// Room at the end of the list for a text's glyph quads, written in place by
// AppendGlyphQuad and closed by EndGlyphQuads with what was written. The list is
// drawn first when its 16-bit indices would not reach the room.
struct GlyphQuads {
  OverlayVertex* first = nullptr;  // the room's first vertex
  OverlayVertex* vertex = nullptr;  // the next quad's
  uint16_t* index = nullptr;
  uint16_t base = 0;  // the next quad's first vertex, as an index
  size_t room = 0;    // quads
  bool clipped = false;
  OverlayRect clip;  // the list's, while clipped
};
constexpr size_t kMaxGlyphQuads = 4096;  // at most, per room
GlyphQuads BeginGlyphQuads(size_t count);
// The quads to come start a shape (a text marks one).
void BeginShape(const GlyphQuads& quads);
void EndGlyphQuads(const GlyphQuads& quads);
// A glyph's quad: pixels (x0, y0)-(x1, y1), texels from (u, v), the same size; cut
// to the list's clip rectangle by whole pixels. At most `room` of them. Inline: it
// runs for every glyph of every text.
inline void AppendGlyphQuad(GlyphQuads& q, int x0, int y0, int x1, int y1, int u, int v, uint32_t colour) {
  if (q.clipped) {
    // Whole pixels: the quad and its texels are cut by the same count.
    const OverlayRect& c = q.clip;
    if (x0 < c.left) u += c.left - x0, x0 = c.left;
    if (y0 < c.top) v += c.top - y0, y0 = c.top;
    x1 = std::min(x1, c.right);
    y1 = std::min(y1, c.bottom);
    if (x1 <= x0 || y1 <= y0) return;
  }
  // Pixel centres sit half a pixel in from the corners: texels land on pixels.
  const float fx0 = static_cast<float>(x0) - 0.5f, fy0 = static_cast<float>(y0) - 0.5f;
  const float fx1 = static_cast<float>(x1) - 0.5f, fy1 = static_cast<float>(y1) - 0.5f;
  constexpr float kPerTexelU = 1.0f / kAtlasWidth, kPerTexelV = 1.0f / kAtlasHeight;  // exact: powers of two
  const float u0 = static_cast<float>(u) * kPerTexelU, v0 = static_cast<float>(v) * kPerTexelV;
  const float u1 = static_cast<float>(u + x1 - x0) * kPerTexelU, v1 = static_cast<float>(v + y1 - y0) * kPerTexelV;
  OverlayVertex* out = q.vertex;
  out[0] = OverlayVertex{fx0, fy0, 0.0f, 1.0f, colour, u0, v0};
  out[1] = OverlayVertex{fx1, fy0, 0.0f, 1.0f, colour, u1, v0};
  out[2] = OverlayVertex{fx0, fy1, 0.0f, 1.0f, colour, u0, v1};
  out[3] = OverlayVertex{fx1, fy1, 0.0f, 1.0f, colour, u1, v1};
  // The indices k, k+1, k+2 and k+1, k+3, k+2 as three 32-bit stores: built 16 bits
  // at a time, the compiler assembles them on the stack and reads them back wider,
  // a stall (the store cannot be forwarded) for every glyph.
  const uint32_t k = q.base;
  uint16_t* ix = q.index;
  const uint32_t pairs[3] = {k | (k + 1) << 16, (k + 2) | (k + 1) << 16, (k + 3) | (k + 2) << 16};
  std::memcpy(ix, pairs, sizeof pairs);
  q.vertex = out + 4;
  q.index = ix + 6;
  q.base = static_cast<uint16_t>(k + 4);
}
// Everything appended after is cut to the rectangle (pixels left..right-1 and
// top..bottom-1), until PopClipRect. No device call.
void PushClipRect(OverlayDevice* device, const OverlayRect& rect);
void PopClipRect(OverlayDevice* device);

// Corners (x, y), (x+w, y), (x, y+h), (x+w, y+h) as a 2-triangle strip.
void FillRect(OverlayDevice* device, float x, float y, float w, float h, uint32_t colour);
// A band from y = 0 down to height, colours interpolated left to right.
void FillHorizontalGradient(OverlayDevice* device, float x0, float x1, float height, uint32_t leftColour,
                            uint32_t rightColour);
// Square ends, not extended; nothing for a segment shorter than 0.001.
void DrawLine(OverlayDevice* device, float x1, float y1, float x2, float y2, float thickness, uint32_t colour);
// A 38-vertex fan (8 segments per corner); radius clamped to half the shorter side,
// a plain rectangle when it is 0.5 or less.
void FillRoundRect(OverlayDevice* device, float x, float y, float w, float h, float radius, uint32_t colour);
// Only the top corners rounded (radius clamped to w/2 and h): a 22-vertex fan.
void FillTopRoundRect(OverlayDevice* device, float x, float y, float w, float h, float radius, uint32_t colour);
// An outline of the given thickness inside the rectangle: a 74-vertex strip.
void StrokeRoundRect(OverlayDevice* device, float x, float y, float w, float h, float radius, float thickness,
                     uint32_t colour);
// A capsule with half-circle ends of the given radius (a circle when w = h = 2r):
// a 28-point fan.
void FillPill(OverlayDevice* device, float x, float y, float w, float h, float radius, uint32_t colour);

// The suite badge from the atlas, corners (x, y) and (x + size, y + size); nothing
// without the atlas.
void DrawBadge(OverlayDevice* device, float x, float y, float size);
// The badge's pixels (A8R8G8B8 as uint32), rows `pitch` bytes apart.
void GenerateBadgePixels(void* bits, int32_t pitch);

// A filled triangle (the window's pointer).
void FillTriangle(OverlayDevice* device, float x0, float y0, float x1, float y1, float x2, float y2,
                  uint32_t colour);

// Within a bracket the shape and text calls are recorded, not built: the list is
// built from them at its end, unless they are, byte for byte, the calls of the
// frame whose list the device keeps, which is then drawn as it is; the calls they
// share with that frame from the start take their triangles from its copy.
// A text's call (DrawTextRaw's arguments): false outside a bracket, then the text
// is laid out at once.
bool RecordText(const void* font, const char* text, float x, float y, float w, float h, uint32_t format,
                uint32_t colour);
// Lays a recorded text out (text.cpp).
void DrawRecordedText(const void* font, const char* text, float x, float y, float w, float h, uint32_t format,
                      uint32_t colour);
// What recorded calls refer to (the fonts, their glyphs) is about to change: the
// calls so far are built now, and no kept calls are trusted again.
void DrawInputsChanging();
// The process is ending: recorded and kept calls are dropped, nothing is built.
void ForgetRecordedDrawing();
// Something of this frame's list is missing for now (a glyph whose atlas could not
// be locked): its calls are not kept, so the next frame builds its list again.
void MarkFrameIncomplete();

// Saves the game's device state (a state block per device) and sets the overlay's
// 2-D state, the atlas bound.
void BeginOverlayDraw(OverlayDevice* device);
// Draws the list, gives the saved state back and marks the game's state cache unknown.
void EndOverlayDraw(OverlayDevice* device);

}  // namespace kestrovan
