// The device seam of the overlay: everything the portable drawing code asks of
// Direct3D 9, GDI (the glyphs of the overlay's fonts) and the game's device-state
// cache goes through OverlayDevice. The module's implementation, the Direct3D 9
// back end (d3d9/overlay_device_win.cpp), wraps the game's IDirect3DDevice9;
// native tests use a recording fake (tests/unit/fakes).
#pragma once

#include <cstdint>

namespace kestrovan {

// The vertex handed to Direct3D: FVF 0x144 (XYZRHW | DIFFUSE | TEX1), stride 28
// bytes. Solid shapes sample the atlas's white texel.
struct OverlayVertex {
  float x;
  float y;
  float z;        // always 0
  float rhw;      // always 1
  uint32_t colour;  // ARGB
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(OverlayVertex) == 28, "stride 28");

struct OverlayViewport {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float minZ = 0.0f;
  float maxZ = 1.0f;
};

// An integer rectangle as the text calls take it (RECT).
struct OverlayRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct OverlayLockedRect {
  int32_t pitch = 0;     // bytes per row
  void* bits = nullptr;  // first pixel of the locked level
};

// The font the glyphs are rasterised from (the arguments of CreateFontA).
struct FontRequest {
  int32_t height = 0;
  uint32_t width = 0;
  uint32_t weight = 400;
  uint32_t mipLevels = 1;
  bool italic = false;
  uint32_t charSet = 1;         // DEFAULT_CHARSET
  uint32_t outputPrecision = 4; // OUT_TT_PRECIS
  uint32_t quality = 5;         // CLEARTYPE_QUALITY
  uint32_t pitchAndFamily = 0;
  const char* face = "";
};

// Device objects. They release themselves (the device may be gone by then).
class DeviceStateBlock {
 public:
  virtual void Capture() = 0;
  virtual void Apply() = 0;
  virtual void Release() = 0;

 protected:
  ~DeviceStateBlock() = default;
};

class DeviceTexture {
 public:
  // The level's rectangle (null: the whole level), flags 0; `bits` is its top left texel.
  virtual bool LockRect(uint32_t level, const OverlayRect* area, OverlayLockedRect* out) = 0;
  virtual void UnlockRect(uint32_t level) = 0;
  virtual void Release() = 0;
  // What SetTexture is given (the IDirect3DTexture9 on the module's side).
  virtual void* Native() = 0;

 protected:
  ~DeviceTexture() = default;
};

// The vertex and index buffers the overlay's lists are drawn from: dynamic, in the
// default pool (made again after a reset), filled with discard locks the way a
// frame's list is handed over each time it changes, and with no-overwrite locks
// for what is drawn over the kept list. They are bound (stream source 0 and the
// indices) with OverlayDevice::SetGeometry before they are drawn from.
class DeviceGeometry {
 public:
  // Writes vertices from `firstVertex` and indices from `firstIndex` on. With
  // `discard` what the buffers held is given up (grown when too small); without,
  // what is before stays as the device may still be drawing it (false when it does
  // not fit). False when the buffers cannot be made or written.
  virtual bool Write(uint32_t firstVertex, const OverlayVertex* vertices, uint32_t vertexCount,
                     uint32_t firstIndex, const uint16_t* indices, uint32_t indexCount, bool discard) = 0;
  // Draws `triangles` triangles of a list from index `firstIndex`, each index added
  // to `baseVertex` (the `vertexCount` vertices from there), from the buffers as
  // bound by SetGeometry.
  virtual void Draw(uint32_t baseVertex, uint32_t vertexCount, uint32_t firstIndex, uint32_t triangles) = 0;
  // Overwrites the first `vertexCount` vertices with zeros once the device has drawn
  // them (a lock that waits for the draws that use them): a shown password's glyphs
  // do not stay in the buffers.
  virtual void Wipe(uint32_t vertexCount) = 0;
  virtual void Release() = 0;

 protected:
  ~DeviceGeometry() = default;
};

// A font's line as GDI lays it out (TEXTMETRIC), pixels.
struct FontMetrics {
  int32_t height = 0;  // tmHeight: the line
  int32_t ascent = 0;  // tmAscent: the baseline below the line's top
};

// One glyph as GDI rasterises it (GetGlyphOutline, antialiased): `width` x `height`
// coverage bytes (0..255, rows `width` apart) whose top left is `left` right of the
// pen and `top` below the line's top; `advance` moves the pen.
struct GlyphImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t advance = 0;
  const uint8_t* coverage = nullptr;  // valid until the next call on the font
};

// A GDI font in a memory device context: everything the overlay's text needs of it.
class DeviceFont {
 public:
  virtual FontMetrics Metrics() = 0;
  // The advances of the bytes first..last of the ANSI code page (out[0] is first's).
  // Under Wine each costs a glyph load, so a font asks for printable ASCII when it
  // is made and for any other byte when it first meets it.
  virtual void Advances(uint8_t first, uint8_t last, int32_t* out) = 0;
  // False when GDI has no outline for the byte.
  virtual bool Rasterise(uint8_t byte, GlyphImage* out) = 0;
  virtual void Release() = 0;

 protected:
  ~DeviceFont() = default;
};

class OverlayDevice {
 public:
  // Tells devices apart: the game's device pointer (the fakes: themselves).
  virtual const void* Identity() const = 0;

  // IDirect3DDevice9
  virtual void SetTexture(uint32_t stage, DeviceTexture* texture) = 0;
  virtual void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
  virtual void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
  virtual void SetFVF(uint32_t fvf) = 0;
  virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual void SetVertexShader(void* shader) = 0;
  virtual void SetPixelShader(void* shader) = 0;
  // Stride 28 (OverlayVertex), 16-bit indices into `vertexCount` vertices.
  virtual void DrawIndexedPrimitiveUP(uint32_t primitiveType, uint32_t vertexCount, uint32_t primitiveCount,
                                      const uint16_t* indices, const OverlayVertex* vertices) = 0;
  virtual bool GetViewport(OverlayViewport* out) = 0;
  // A state block holding exactly the states set between the two calls
  // (BeginStateBlock / EndStateBlock): while it is recorded, what is set goes into
  // the block and the device's own state stays as it is. False / null on failure;
  // EndStateBlock follows every BeginStateBlock that succeeded.
  virtual bool BeginStateBlock() = 0;
  virtual DeviceStateBlock* EndStateBlock() = 0;
  virtual DeviceGeometry* CreateGeometry() = 0;                    // null: lists are drawn from memory
  // Stream source 0 (stride 28) and the indices: the geometry's buffers, or none
  // (what a draw from memory leaves bound).
  virtual void SetGeometry(DeviceGeometry* geometry) = 0;
  virtual DeviceTexture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                       uint32_t format, uint32_t pool) = 0;  // null on failure

  // GDI: a font to rasterise glyphs from; null when GDI cannot make it.
  virtual DeviceFont* CreateGdiFont(const FontRequest& request) = 0;

  // GDI: offers a font file in memory to this process (AddFontMemResourceEx).
  // True when a handle came back; fontsAdded gets the count the system reports.
  virtual bool AddFontMemResource(const void* block, uint32_t length, uint32_t* fontsAdded) = 0;

  // The game keeps the device state it last set in five cells (0x8E2440..0x8E2450);
  // after the overlay they are marked unknown (0xFFFFFFFF) so the game sets it again.
  virtual void MarkGameDeviceStateUnknown() = 0;

  // Every text as it is laid out (the box given, the pixels its glyphs cover within
  // the clip, empty when none, the format, the colour), for the developer trace;
  // nothing in the game.
  virtual void NoteText(const OverlayRect& box, const OverlayRect& ink, uint32_t format, uint32_t colour,
                        const char* text) = 0;
  // Texts are noted (the trace is on): each is laid out as it is drawn, every frame.
  virtual bool NotesTexts() { return true; }

 protected:
  ~OverlayDevice() = default;
};

// The seam for the game's device (an IDirect3DDevice9*): null for null.
OverlayDevice* WrapGameDevice(void* nativeDevice);

// Direct3D 9 values the overlay uses (the names of d3d9types.h).
namespace d3d {
constexpr uint32_t kFvfOverlay = 0x144;  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
constexpr uint32_t kTriangleList = 4;   // D3DPT_TRIANGLELIST
constexpr uint32_t kTriangleStrip = 5;  // D3DPT_TRIANGLESTRIP
constexpr uint32_t kTriangleFan = 6;    // D3DPT_TRIANGLEFAN

constexpr uint32_t kRsZEnable = 7;
constexpr uint32_t kRsShadeMode = 9;
constexpr uint32_t kRsZWriteEnable = 14;
constexpr uint32_t kRsAlphaTestEnable = 15;
constexpr uint32_t kRsSrcBlend = 19;
constexpr uint32_t kRsDestBlend = 20;
constexpr uint32_t kRsCullMode = 22;
constexpr uint32_t kRsAlphaBlendEnable = 27;
constexpr uint32_t kRsFogEnable = 28;
constexpr uint32_t kRsLighting = 137;
constexpr uint32_t kRsScissorTestEnable = 174;
constexpr uint32_t kRsFillMode = 8;
constexpr uint32_t kRsStencilEnable = 52;
constexpr uint32_t kRsColorWriteEnable = 168;
constexpr uint32_t kRsBlendOp = 171;
constexpr uint32_t kRsSrgbWriteEnable = 194;
constexpr uint32_t kRsSeparateAlphaBlendEnable = 206;
constexpr uint32_t kFillSolid = 3;
constexpr uint32_t kBlendOpAdd = 1;

constexpr uint32_t kShadeGouraud = 2;
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;

constexpr uint32_t kTssColorOp = 1;
constexpr uint32_t kTssColorArg1 = 2;
constexpr uint32_t kTssColorArg2 = 3;
constexpr uint32_t kTssAlphaOp = 4;
constexpr uint32_t kTssAlphaArg1 = 5;
constexpr uint32_t kTssAlphaArg2 = 6;
constexpr uint32_t kTssTexCoordIndex = 11;
constexpr uint32_t kTopDisable = 1;
constexpr uint32_t kTopSelectArg1 = 2;
constexpr uint32_t kTopModulate = 4;
constexpr uint32_t kTaDiffuse = 0;
constexpr uint32_t kTaTexture = 2;

constexpr uint32_t kSampAddressU = 1;
constexpr uint32_t kSampAddressV = 2;
constexpr uint32_t kSampMagFilter = 5;
constexpr uint32_t kSampMinFilter = 6;
constexpr uint32_t kSampMipFilter = 7;
constexpr uint32_t kTexfNone = 0;
constexpr uint32_t kTexfPoint = 1;
constexpr uint32_t kTexfLinear = 2;
constexpr uint32_t kAddressClamp = 3;

constexpr uint32_t kFmtA8R8G8B8 = 21;   // D3DFMT_A8R8G8B8
constexpr uint32_t kPoolManaged = 1;    // D3DPOOL_MANAGED
}  // namespace d3d

}  // namespace kestrovan
