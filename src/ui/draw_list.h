// The overlay toolkit's drawing: what a surface draws is appended to a draw list as
// plain commands (a shape or a text and its arguments, a clip rectangle set or
// cleared); nothing is built and no device is met while a frame is recorded. The
// triangles are built from the commands in a step of their own (BuildDrawList),
// at the frame's end, by the renderer (ui/renderer.h), which alone meets the
// device. Two lists of the same commands (byte for byte, the same fonts) build the
// same triangles, so a frame equal to the one before is drawn without building.
//
// Every shape and text becomes triangles of one triangle list, all sampling the one
// atlas texture. What is appended while a clip rectangle is set is cut to it when
// built, the pixels a scissor rectangle would keep: under Wine a draw waits for
// what the device has queued, so a frame pays for one draw, not one per clip.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ui/atlas.h"
#include "ui/pod_array.h"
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

constexpr int kBadgeSize = 96;  // pixels per side

// What a surface asked for, in order.
enum class DrawOp : uint32_t { Clip, Unclip, Rect, Gradient, Line, RoundRect, TopRoundRect, Stroke, Pill, Badge,
                               Triangle, Text };

// One command: plain bytes (padding zeroed), compared as bytes.
struct DrawCommand {
  const void* font;     // a text's GlyphFont
  uint32_t fontSerial;  // and which making of it (a slot rebuilt at another scale is another font)
  DrawOp op;
  // A clip's rectangle is left, top, right, bottom in colour, extra, textStart and textLength.
  uint32_t colour;
  uint32_t extra;                  // a gradient's right colour; a text's format
  uint32_t textStart, textLength;  // a text's bytes in DrawList::text (followed by a zero)
  float f[7];
};

// A frame's commands, and the bytes of its texts.
struct DrawList {
  PodArray<DrawCommand> commands;
  PodArray<char> text;
  bool secret = false;  // a shown password among the texts
  // The frame's viewport and the device its fonts are made on (set by the frame).
  OverlayViewport viewport;
  OverlayDevice* device = nullptr;

  // Forgets the commands; a shown password's bytes are wiped first.
  void Clear() {
    if (secret) text.Wipe();
    commands.clear();
    text.clear();
    secret = false;
  }
  // The same commands and texts, byte for byte.
  bool SameAs(const DrawList& other) const;
};

// Solid shapes: the atlas's white texel times the colour.
// Corners (x, y), (x+w, y), (x, y+h), (x+w, y+h) as a 2-triangle strip.
void FillRect(DrawList& list, float x, float y, float w, float h, uint32_t colour);
// A band from y = 0 down to height, colours interpolated left to right.
void FillHorizontalGradient(DrawList& list, float x0, float x1, float height, uint32_t leftColour,
                            uint32_t rightColour);
// Square ends, not extended; nothing for a segment shorter than 0.001.
void DrawLine(DrawList& list, float x1, float y1, float x2, float y2, float thickness, uint32_t colour);
// A 38-vertex fan (8 segments per corner); radius clamped to half the shorter side,
// a plain rectangle when it is 0.5 or less.
void FillRoundRect(DrawList& list, float x, float y, float w, float h, float radius, uint32_t colour);
// Only the top corners rounded (radius clamped to w/2 and h): a 22-vertex fan.
void FillTopRoundRect(DrawList& list, float x, float y, float w, float h, float radius, uint32_t colour);
// An outline of the given thickness inside the rectangle: a 74-vertex strip.
void StrokeRoundRect(DrawList& list, float x, float y, float w, float h, float radius, float thickness,
                     uint32_t colour);
// A capsule with half-circle ends of the given radius (a circle when w = h = 2r):
// a 28-point fan.
void FillPill(DrawList& list, float x, float y, float w, float h, float radius, uint32_t colour);
// A filled triangle (the window's pointer).
void FillTriangle(DrawList& list, float x0, float y0, float x1, float y1, float x2, float y2, uint32_t colour);
// The suite badge from the atlas, corners (x, y) and (x + size, y + size), filtered
// linearly; nothing without the atlas.
void DrawBadge(DrawList& list, float x, float y, float size);
// What follows is cut to the rectangle (pixels left..right-1 and top..bottom-1),
// until PopClipRect.
void PushClipRect(DrawList& list, const OverlayRect& rect);
void PopClipRect(DrawList& list);
// A text (DrawTextRaw's arguments, ui/text.h): laid out when the list is built.
void AddText(DrawList& list, const void* font, uint32_t fontSerial, const char* text, float x, float y, float w,
             float h, uint32_t format, uint32_t colour);
// The same for `length` bytes of `text` followed by `suffixLength` bytes of
// `suffix` (a line of a wrapped text, a shortened one and its "..."), one text.
void AddTextParts(DrawList& list, const void* font, uint32_t fontSerial, const char* text, size_t length,
                  const char* suffix, size_t suffixLength, float x, float y, float w, float h, uint32_t format,
                  uint32_t colour);

// The badge's pixels (A8R8G8B8 as uint32), rows `pitch` bytes apart.
void GenerateBadgePixels(void* bits, int32_t pitch);

//-----------------------------------------------------------------------------
// Building
//-----------------------------------------------------------------------------

// A run of the built list whose indices (16 bits) count from its first vertex.
struct DrawBatch {
  uint32_t firstVertex = 0, vertexCount = 0;
  uint32_t firstIndex = 0, indexCount = 0;
};

// Where a command's triangles begin in a built list: its first vertex and index,
// its batch and its text's ink (the next command's span is where they end).
struct CommandSpan {
  uint32_t vertex = 0, index = 0, batch = 0, ink = 0;
};

// The triangles built from a list: vertices, the indices of their triangles in
// drawing order, the batches, each text's ink (the pixels its glyphs cover within
// the clip, empty when none), which the developer trace notes, and each command's
// span.
struct BuiltList {
  PodArray<OverlayVertex> vertices;
  PodArray<uint16_t> indices;
  PodArray<DrawBatch> batches;
  PodArray<OverlayRect> inks;  // one per text command, in order
  PodArray<CommandSpan> spans;  // one per command built, in order
  const void* atlas = nullptr;  // the atlas texture its glyphs and badge were taken from
  bool incomplete = false;  // a glyph could not be written now (the atlas would not lock)
  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
    inks.clear();
    spans.clear();
    atlas = nullptr;
    incomplete = false;
  }
  void Wipe() {
    vertices.Wipe();
    indices.Wipe();
    batches.Wipe();
    inks.Wipe();
    spans.Wipe();
    atlas = nullptr;
    incomplete = false;
  }
};

// Builds commands from..to-1 of the list, appended to `out`, starting with the clip
// the commands before `from` leave set. Texts are laid out with the fonts as they
// are now (a glyph met for the first time is rasterised into the atlas); a text
// whose font has been made again since it was recorded draws nothing and makes the
// build incomplete. With `notes`, each text is noted as it is laid out.
void BuildDrawList(const DrawList& list, BuiltList& out, size_t from = 0, size_t to = SIZE_MAX,
                   OverlayDevice* notes = nullptr);

// Builds the whole list into the empty `out` as BuildDrawList does, taking a
// command's triangles from `before` (built completely from `beforeList`) where the
// command is the same one there, at the same place, starting at the same vertex and
// index of the same batch, and every clip before it is the same: the triangles
// come out as they would be built. A frame that differs from the one before in a
// few commands (a hovered button's colour) lays out only those.
void RebuildDrawList(const DrawList& list, BuiltList& out, const DrawList& beforeList, const BuiltList& before,
                     OverlayDevice* notes = nullptr);

// Room at the end of the list being built for a text's glyph quads, written in
// place by AppendGlyphQuad and closed by EndGlyphQuads with what was written (used
// by the text layout, ui/text.cpp, while a list is built).
struct GlyphQuads {
  OverlayVertex* first = nullptr;   // the room's first vertex
  OverlayVertex* vertex = nullptr;  // the next quad's
  uint16_t* index = nullptr;
  uint16_t base = 0;  // the next quad's first vertex, as an index of the batch
  size_t room = 0;    // quads
  bool clipped = false;
  OverlayRect clip;  // the list's, while clipped
};
constexpr size_t kMaxGlyphQuads = 4096;  // at most, per room
GlyphQuads BeginGlyphQuads(size_t count);
void EndGlyphQuads(const GlyphQuads& quads);
// The list being built, and its clip (null / false outside a build).
BuiltList* BuildingList();
bool BuildingClip(OverlayRect* clip);
// The build cannot be complete now (a glyph whose atlas could not be locked).
void MarkBuildIncomplete();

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

// Lays a text command out into the list being built (ui/text.cpp); its ink.
OverlayRect LayOutTextCommand(const DrawList& list, const DrawCommand& command, OverlayDevice* notes);
// Notes a text command as it was laid out before, with the ink it had then (ui/text.cpp).
void NoteTextAsBuilt(const DrawList& list, const DrawCommand& command, const OverlayRect& ink, OverlayDevice* notes);

}  // namespace kestrovan
