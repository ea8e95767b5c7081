// The device seam over the game's IDirect3DDevice9, GDI's fonts (registration and
// the glyphs the overlay rasterises into its atlas) and the game's device-state
// cells.
#include "ui/overlay_device.h"

#include <windows.h>
#include <d3d9.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/trace.h"

#include "platform/game_addresses.h"

namespace kestrovan {

// Puts the overlay's device interface over Direct3D 9 and GDI, so its callers pass plain numbers
// and structs. WrapGameDevice points the single g_device at the game's device; that object
// forwards state and draw calls and creates the state blocks, textures, geometry and fonts. Each
// of those is a heap object that frees its native resources and deletes itself in Release, so its
// pointer is dead afterwards. The numbers are cast straight to Direct3D's enums, which is why
// these assertions tie each constant to its SDK value.
static_assert(d3d::kRsZEnable == D3DRS_ZENABLE && d3d::kRsShadeMode == D3DRS_SHADEMODE &&
              d3d::kRsZWriteEnable == D3DRS_ZWRITEENABLE && d3d::kRsAlphaTestEnable == D3DRS_ALPHATESTENABLE &&
              d3d::kRsSrcBlend == D3DRS_SRCBLEND && d3d::kRsDestBlend == D3DRS_DESTBLEND &&
              d3d::kRsCullMode == D3DRS_CULLMODE && d3d::kRsAlphaBlendEnable == D3DRS_ALPHABLENDENABLE &&
              d3d::kRsFogEnable == D3DRS_FOGENABLE && d3d::kRsLighting == D3DRS_LIGHTING &&
              d3d::kRsScissorTestEnable == D3DRS_SCISSORTESTENABLE);
static_assert(d3d::kTssColorOp == D3DTSS_COLOROP && d3d::kTssColorArg1 == D3DTSS_COLORARG1 &&
              d3d::kTssAlphaOp == D3DTSS_ALPHAOP && d3d::kTssAlphaArg1 == D3DTSS_ALPHAARG1 &&
              d3d::kTopSelectArg1 == D3DTOP_SELECTARG1 && d3d::kTaDiffuse == D3DTA_DIFFUSE);
static_assert(d3d::kTssColorArg2 == D3DTSS_COLORARG2 && d3d::kTssAlphaArg2 == D3DTSS_ALPHAARG2 &&
              d3d::kTopDisable == D3DTOP_DISABLE && d3d::kTopModulate == D3DTOP_MODULATE &&
              d3d::kTaTexture == D3DTA_TEXTURE && d3d::kSampAddressU == D3DSAMP_ADDRESSU &&
              d3d::kSampAddressV == D3DSAMP_ADDRESSV && d3d::kSampMagFilter == D3DSAMP_MAGFILTER &&
              d3d::kSampMinFilter == D3DSAMP_MINFILTER && d3d::kSampMipFilter == D3DSAMP_MIPFILTER &&
              d3d::kTexfNone == D3DTEXF_NONE && d3d::kTexfPoint == D3DTEXF_POINT &&
              d3d::kAddressClamp == D3DTADDRESS_CLAMP && d3d::kTriangleList == D3DPT_TRIANGLELIST);
// The vertex format fixes the memory order OverlayVertex must have: transformed position with rhw,
// diffuse colour, then one set of texture coordinates.
static_assert(d3d::kTriangleStrip == D3DPT_TRIANGLESTRIP && d3d::kTriangleFan == D3DPT_TRIANGLEFAN &&
              d3d::kFvfOverlay == (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1) &&
              d3d::kFmtA8R8G8B8 == D3DFMT_A8R8G8B8 && d3d::kPoolManaged == D3DPOOL_MANAGED);
static_assert(d3d::kRsFillMode == D3DRS_FILLMODE && d3d::kRsStencilEnable == D3DRS_STENCILENABLE &&
              d3d::kRsColorWriteEnable == D3DRS_COLORWRITEENABLE && d3d::kRsBlendOp == D3DRS_BLENDOP &&
              d3d::kRsSrgbWriteEnable == D3DRS_SRGBWRITEENABLE &&
              d3d::kRsSeparateAlphaBlendEnable == D3DRS_SEPARATEALPHABLENDENABLE && d3d::kFillSolid == D3DFILL_SOLID &&
              d3d::kBlendOpAdd == D3DBLENDOP_ADD && d3d::kTssTexCoordIndex == D3DTSS_TEXCOORDINDEX &&
              d3d::kTexfLinear == D3DTEXF_LINEAR);

namespace {

//-----------------------------------------------------------------------------
// Device objects
//-----------------------------------------------------------------------------

class D3d9StateBlock final : public DeviceStateBlock {
 public:
  // Takes over the reference EndStateBlock returned, without adding one.
  explicit D3d9StateBlock(IDirect3DStateBlock9* block) : block_(block) {}
  void Capture() override { block_->Capture(); }
  void Apply() override { block_->Apply(); }
  void Release() override {
    block_->Release();
    delete this;
  }

 private:
  IDirect3DStateBlock9* block_;
};

class D3d9Texture final : public DeviceTexture {
 public:
  explicit D3d9Texture(IDirect3DTexture9* texture) : texture_(texture) {}
  // Locks the given part of a level, or the whole level when area is null. The bits then point at
  // the area's top left texel, not the texture's, which is why WriteStagedGlyphs subtracts the
  // area's corner. On failure out is left as it was.
  bool LockRect(uint32_t level, const OverlayRect* area, OverlayLockedRect* out) override {
    D3DLOCKED_RECT locked = {};
    RECT rect = {};
    if (area != nullptr) rect = RECT{area->left, area->top, area->right, area->bottom};
    if (FAILED(texture_->LockRect(level, &locked, area != nullptr ? &rect : nullptr, 0))) return false;
    out->pitch = locked.Pitch;
    out->bits = locked.pBits;
    return true;
  }
  void UnlockRect(uint32_t level) override { texture_->UnlockRect(level); }
  void Release() override {
    texture_->Release();
    delete this;
  }
  // Lends the pointer without adding a reference; it must not be used after Release.
  void* Native() override { return texture_; }

 private:
  IDirect3DTexture9* texture_;
};

// The overlay's vertex and index buffers: dynamic in the default pool (as Dear
// ImGui's Direct3D 9 back end keeps its own; not write-only, so that what they hold
// can be read back, as the bench's device recorder does), released with the
// device's other objects before a reset and made again after it. A new list is
// written with a discard lock, which never waits for the device to finish drawing
// what the buffers held; what is drawn over the kept list is written after it with
// a no-overwrite lock.
class D3d9Geometry final : public DeviceGeometry {
 public:
  // Keeps the device pointer without a reference and makes no buffers yet: the first discarding
  // Write does.
  explicit D3d9Geometry(IDirect3DDevice9* device) : device_(device) {}
  // Copies vertices and indices into the buffers at the given positions. An empty list is refused,
  // and so is an append that does not fit; after false the list must not be drawn.
  bool Write(uint32_t firstVertex, const OverlayVertex* vertices, uint32_t vertexCount, uint32_t firstIndex,
             const uint16_t* indices, uint32_t indexCount, bool discard) override {
    if (vertexCount == 0 || indexCount == 0) return false;
    const uint32_t vertexEnd = firstVertex + vertexCount, indexEnd = firstIndex + indexCount;
    // Growing makes new, empty buffers, so it is allowed only when the old content is discarded
    // anyway. A list ending at 4000 vertices and 6000 indices gets room for 6024 and 9548.
    if (vertexEnd > vertexCapacity_ || indexEnd > indexCapacity_) {
      if (!discard) return false;
      // Room for some growth, and for what is drawn over the list.
      if (!Make(vertexEnd + vertexEnd / 4 + 1024, indexEnd + indexEnd / 4 + 2048)) return false;
    }
    // A discard drops the whole buffer's content, not just the locked range. A no-overwrite lock
    // promises the device that nothing it may still be drawing from is touched, so an append must
    // start past what was written before.
    const DWORD flags = discard ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE;
    void* at = nullptr;
    if (FAILED(vertexBuffer_->Lock(firstVertex * sizeof(OverlayVertex), vertexCount * sizeof(OverlayVertex), &at,
                                   flags)) ||
        at == nullptr) {
      return false;
    }
    std::memcpy(at, vertices, vertexCount * sizeof(OverlayVertex));
    vertexBuffer_->Unlock();
    // The vertices are already in place here; if this lock fails, the indices are still the old
    // ones.
    if (FAILED(indexBuffer_->Lock(firstIndex * sizeof(uint16_t), indexCount * sizeof(uint16_t), &at, flags)) ||
        at == nullptr) {
      return false;
    }
    std::memcpy(at, indices, indexCount * sizeof(uint16_t));
    indexBuffer_->Unlock();
    return true;
  }
  // Needed again after a Write that grew the buffers, as the device would otherwise go on using
  // the old pair.
  void Bind() {
    device_->SetStreamSource(0, vertexBuffer_, 0, sizeof(OverlayVertex));
    device_->SetIndices(indexBuffer_);
  }
  // The device adds baseVertex to each index, so an appended list can number its vertices from 0:
  // with baseVertex 6000, index 3 reads vertex 6003. It draws from whatever SetGeometry bound
  // last.
  void Draw(uint32_t baseVertex, uint32_t vertexCount, uint32_t firstIndex, uint32_t triangles) override {
    device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(baseVertex), 0, vertexCount, firstIndex,
                                  triangles);
  }
  // Zeroes the first vertexCount vertices. It does nothing without a buffer or when the count
  // exceeds the capacity, and it must run before Release, which gives the memory up.
  void Wipe(uint32_t vertexCount) override {
    if (vertexBuffer_ == nullptr || vertexCount == 0 || vertexCount > vertexCapacity_) return;
    void* at = nullptr;
    // No flags: the lock waits until the device has drawn from these vertices.
    if (FAILED(vertexBuffer_->Lock(0, vertexCount * sizeof(OverlayVertex), &at, 0)) || at == nullptr) return;
    // Unlike a plain memset, this is not optimised away when nothing reads the memory afterwards.
    SecureZeroMemory(at, vertexCount * sizeof(OverlayVertex));
    vertexBuffer_->Unlock();
  }
  void Release() override {
    ReleaseBuffers();
    delete this;
  }

 private:
  // Replaces both buffers or leaves none: if either creation fails, the other is released too, and
  // the next discarding Write tries again.
  bool Make(uint32_t vertices, uint32_t indices) {
    ReleaseBuffers();
    if (FAILED(device_->CreateVertexBuffer(vertices * sizeof(OverlayVertex), D3DUSAGE_DYNAMIC,
                                           D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_DEFAULT,
                                           &vertexBuffer_, nullptr)) ||
        FAILED(device_->CreateIndexBuffer(indices * sizeof(uint16_t), D3DUSAGE_DYNAMIC,
                                          D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indexBuffer_, nullptr))) {
      ReleaseBuffers();
      return false;
    }
    vertexCapacity_ = vertices;
    indexCapacity_ = indices;
    return true;
  }
  void ReleaseBuffers() {
    if (vertexBuffer_ != nullptr) vertexBuffer_->Release();
    if (indexBuffer_ != nullptr) indexBuffer_->Release();
    vertexBuffer_ = nullptr;
    indexBuffer_ = nullptr;
    // With zero capacities any non-empty Write goes through Make or returns false, so it never
    // locks a null buffer.
    vertexCapacity_ = indexCapacity_ = 0;
  }

  IDirect3DDevice9* device_;
  IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
  IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
  uint32_t vertexCapacity_ = 0;  // vertices
  uint32_t indexCapacity_ = 0;   // indices
};

// A GDI font selected into a memory DC of its own. Glyphs are GGO_GRAY4_BITMAP
// (17 levels): of GetGlyphOutline's antialiased formats the closest to GDI's own
// antialiased text (the bench prints the agreement of each). GDI blends that text
// in linear light; the overlay blends in the frame's own values, so the levels get
// GDI's curve first (gamma 2.2), and light text on a dark box matches GDI's.
constexpr UINT kGlyphFormat = GGO_GRAY4_BITMAP;
constexpr unsigned kGlyphLevels = 16;
constexpr double kTextGamma = 2.2;

// Maps a glyph level to an alpha, filled on the first call: level 0 gives 0, 1 gives 72, 8 gives
// 186 and 16 gives 255.
const uint8_t* CoverageOfLevel() {
  static uint8_t table[kGlyphLevels + 1];
  static bool made = false;
  if (!made) {
    for (unsigned i = 0; i <= kGlyphLevels; ++i) {
      table[i] = static_cast<uint8_t>(std::pow(static_cast<double>(i) / kGlyphLevels, 1.0 / kTextGamma) * 255.0 + 0.5);
    }
    made = true;
  }
  return table;
}

class GdiFont final : public DeviceFont {
 public:
  // Owns the DC and the font; previous is the font the DC came with, needed again in Release.
  GdiFont(HDC dc, HFONT font, HGDIOBJ previous) : dc_(dc), font_(font), previous_(previous) {}
  // Also stores the ascent and line height that Rasterise works from, so it has to be called
  // before the first Rasterise; without it the glyphs' top would be counted from the baseline.
  FontMetrics Metrics() override {
    TEXTMETRICA tm = {};
    FontMetrics m;
    if (GetTextMetricsA(dc_, &tm)) {
      m.height = tm.tmHeight;
      m.ascent = tm.tmAscent;
      ascent_ = tm.tmAscent;
      lineHeight_ = tm.tmHeight;
    }
    return m;
  }
  // Fills out with last - first + 1 widths, out[0] being that of first: 32 to 126 gives 95. If GDI
  // fails they are all 0.
  void Advances(uint8_t first, uint8_t last, int32_t* out) override {
    INT widths[256] = {};
    const int n = last - first + 1;
    if (n <= 0) return;
    if (!GetCharWidth32A(dc_, first, last, widths)) {
      for (int i = 0; i < n; ++i) widths[i] = 0;
    }
    for (int i = 0; i < n; ++i) out[i] = widths[i];
  }
  // Renders one character. The coverage in out points into this font's own buffer, which the next
  // Rasterise overwrites, so it must be copied first, as StageGlyph does. True with zero width
  // means there is nothing to draw but the advance still counts.
  bool Rasterise(uint8_t byte, GlyphImage* out) override {
    // A FIXED holds its fraction first, so {0, 1} is 1.0 and this is the identity matrix.
    static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm = {};
    // One call into a buffer large enough for any glyph of the line (a glyph's box
    // stays within twice the line each way); asked for its size only if not.
    const size_t roomy = static_cast<size_t>(4 * lineHeight_ + 8) * (4 * lineHeight_ + 8);
    if (raw_.size() < roomy) raw_.resize(roomy);
    DWORD size = GetGlyphOutlineA(dc_, byte, kGlyphFormat, &gm, static_cast<DWORD>(raw_.size()), raw_.data(),
                                  &kIdentity);
    // A buffer that is too small also ends here: the size is asked for, and the glyph is fetched
    // again into a buffer that holds it.
    if (size == GDI_ERROR) {
      size = GetGlyphOutlineA(dc_, byte, kGlyphFormat, &gm, 0, nullptr, &kIdentity);
      if (size == GDI_ERROR) return false;
      if (size > 0) {
        raw_.resize(size);
        if (GetGlyphOutlineA(dc_, byte, kGlyphFormat, &gm, size, raw_.data(), &kIdentity) == GDI_ERROR) {
          return false;
        }
      }
    }
    *out = GlyphImage{};
    // Set before the early returns, so a character without ink still moves the pen.
    out->advance = gm.gmCellIncX;
    if (size == 0) return true;  // no ink (a space)
    const int w = static_cast<int>(gm.gmBlackBoxX), h = static_cast<int>(gm.gmBlackBoxY);
    // A glyph 10 wide has rows of 12 bytes; the 2 padding bytes are skipped in the copy, which
    // packs rows w apart.
    const int pitch = (w + 3) & ~3;  // rows are DWORD aligned
    // Keeps the loops below from reading past the buffer; such a glyph counts as having no ink.
    if (w <= 0 || h <= 0 || static_cast<size_t>(pitch) * h > raw_.size()) return true;
    coverage_.resize(static_cast<size_t>(w) * h);
    const uint8_t* coverage = CoverageOfLevel();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const unsigned level = raw_[static_cast<size_t>(y) * pitch + x];
        // The clamp keeps the lookup inside the table's 17 entries.
        coverage_[static_cast<size_t>(y) * w + x] = coverage[level > kGlyphLevels ? kGlyphLevels : level];
      }
    }
    out->width = w;
    out->height = h;
    out->left = gm.gmptGlyphOrigin.x;
    // GDI measures the box's top upwards from the baseline, the overlay downwards from the top of
    // the line: ascent 16 and origin 12 give 4.
    out->top = ascent_ - gm.gmptGlyphOrigin.y;
    out->coverage = coverage_.data();
    return true;
  }
  // The old font goes back first, because a font must not be deleted while it is selected into a
  // DC.
  void Release() override {
    SelectObject(dc_, previous_);
    DeleteObject(font_);
    DeleteDC(dc_);
    delete this;
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_;
  int32_t ascent_ = 0;
  int32_t lineHeight_ = 0;
  std::vector<uint8_t> raw_;
  std::vector<uint8_t> coverage_;
};

//-----------------------------------------------------------------------------
// The device
//-----------------------------------------------------------------------------

class D3d9Device final : public OverlayDevice {
 public:
  // Takes no reference on the device.
  void Bind(IDirect3DDevice9* device) { device_ = device; }

  // Meant for comparing, as the atlas does to tell whether its texture belongs to this device.
  const void* Identity() const override { return device_; }
  void SetTexture(uint32_t stage, DeviceTexture* texture) override {
    // Native returns a void pointer made from an IDirect3DTexture9, so it is cast back to exactly
    // that type before going to the base. Null unbinds the stage.
    device_->SetTexture(stage,
                        texture != nullptr ? static_cast<IDirect3DBaseTexture9*>(
                                                 static_cast<IDirect3DTexture9*>(texture->Native()))
                                           : nullptr);
  }
  void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
    device_->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), value);
  }
  void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override {
    device_->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(type), value);
  }
  void SetFVF(uint32_t fvf) override { device_->SetFVF(fvf); }
  void SetRenderState(uint32_t state, uint32_t value) override {
    device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
  }
  void SetVertexShader(void* shader) override {
    device_->SetVertexShader(static_cast<IDirect3DVertexShader9*>(shader));
  }
  void SetPixelShader(void* shader) override { device_->SetPixelShader(static_cast<IDirect3DPixelShader9*>(shader)); }
  void DrawIndexedPrimitiveUP(uint32_t primitiveType, uint32_t vertexCount, uint32_t primitiveCount,
                              const uint16_t* indices, const OverlayVertex* vertices) override {
    // Direct3D clears stream 0 and the index buffer after this call, so geometry has to be set
    // again before its next Draw.
    device_->DrawIndexedPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(primitiveType), 0, vertexCount, primitiveCount,
                                    indices, D3DFMT_INDEX16, vertices, sizeof(OverlayVertex));
  }
  bool GetViewport(OverlayViewport* out) override {
    D3DVIEWPORT9 vp = {};
    if (FAILED(device_->GetViewport(&vp))) return false;
    out->x = vp.X;
    out->y = vp.Y;
    out->width = vp.Width;
    out->height = vp.Height;
    out->minZ = vp.MinZ;
    out->maxZ = vp.MaxZ;
    return true;
  }
  // A recorded block (not CreateStateBlock(D3DSBT_ALL)): its Capture and Apply
  // touch only the states recorded, and under Wine its Apply marks only those as
  // changed, so the game's next draw does not send the whole device state again.
  bool BeginStateBlock() override { return SUCCEEDED(device_->BeginStateBlock()); }
  // Ends the recording begun by BeginStateBlock. State calls made in between are recorded into the
  // block and not applied to the device. Null means there is no block to release.
  DeviceStateBlock* EndStateBlock() override {
    IDirect3DStateBlock9* block = nullptr;
    if (FAILED(device_->EndStateBlock(&block)) || block == nullptr) return nullptr;
    return new D3d9StateBlock(block);
  }
  DeviceGeometry* CreateGeometry() override { return new D3d9Geometry(device_); }
  // The geometry is always this back end's own.
  void SetGeometry(DeviceGeometry* geometry) override {
    if (geometry != nullptr) {
      static_cast<D3d9Geometry*>(geometry)->Bind();
      return;
    }
    // Unbinding makes the device drop its own references to the buffers.
    device_->SetStreamSource(0, nullptr, 0, sizeof(OverlayVertex));
    device_->SetIndices(nullptr);
  }
  DeviceTexture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                               uint32_t pool) override {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device_->CreateTexture(width, height, levels, usage, static_cast<D3DFORMAT>(format),
                                      static_cast<D3DPOOL>(pool), &texture, nullptr)) ||
        texture == nullptr) {
      return nullptr;
    }
    return new D3d9Texture(texture);
  }
  // Gives each font a memory DC of its own, so it stays selected for all later calls. Null when
  // GDI refuses either object, with the DC freed.
  DeviceFont* CreateGdiFont(const FontRequest& r) override {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return nullptr;
    HFONT font = CreateFontA(r.height, static_cast<int>(r.width), 0, 0, static_cast<int>(r.weight),
                             r.italic ? TRUE : FALSE, FALSE, FALSE, r.charSet, r.outputPrecision, 0, r.quality,
                             r.pitchAndFamily, r.face);
    if (font == nullptr) {
      DeleteDC(dc);
      return nullptr;
    }
    // Returns the DC's original font, which GdiFont keeps for its Release.
    HGDIOBJ previous = SelectObject(dc, font);
    return new GdiFont(dc, font, previous);
  }
  bool AddFontMemResource(const void* block, uint32_t length, uint32_t* fontsAdded) override {
    DWORD count = 0;
    // The handle is not kept, so the fonts stay registered until the process ends.
    HANDLE handle = AddFontMemResourceEx(const_cast<void*>(block), length, nullptr, &count);
    *fontsAdded = count;
    return handle != nullptr;
  }
  // Fills the game's run of 4-byte cells with all ones. The addresses are those of the game's own
  // memory, so this works only inside its process.
  void MarkGameDeviceStateUnknown() override {
    for (uint32_t i = 0; i < game::kRenderStateCacheCount; ++i) {
      *reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(game::kRenderStateCacheFirst + i * 4)) =
          0xFFFFFFFF;
    }
  }
  void NoteText(const OverlayRect& box, const OverlayRect& ink, uint32_t format, uint32_t colour,
                const char* text) override {
    // The entry's shown password (kSecret) never leaves the module.
    const bool secret = (format & 0x80000000u) != 0;
    // The top bit of format is the secret mark and is masked out of the trace: 0x80000025 is
    // written as 0x25.
    Trace("text 0x%X 0x%08X %d,%d,%d,%d ink=%d,%d,%d,%d %s", format & 0x7FFFFFFFu, colour, box.left, box.top,
          box.right, box.bottom, ink.left, ink.top, ink.right, ink.bottom, secret ? "(password)" : text);
  }
  bool NotesTexts() override { return TraceOn(); }

 private:
  IDirect3DDevice9* device_ = nullptr;
};

// The only device object, so binding it again changes the device behind every pointer
// WrapGameDevice has returned; a D3d9Geometry keeps the device it was created with.
D3d9Device g_device;

}  // namespace

// Returns the same object each time, not to be freed by the caller. A null device gives null and
// leaves the earlier binding in place.
OverlayDevice* WrapGameDevice(void* nativeDevice) {
  if (nativeDevice == nullptr) return nullptr;
  g_device.Bind(static_cast<IDirect3DDevice9*>(nativeDevice));
  return &g_device;
}

}  // namespace kestrovan
