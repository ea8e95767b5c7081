// The device seam over the game's IDirect3DDevice9, D3DX fonts from d3dx9_43.dll
// (looked up at run time: without it there is no text, and nothing else changes),
// GDI's font registration and the game's device-state cells.
//
// Each font draws through a sprite of its own, begun and ended around each text.
// Without one, D3DX makes a sprite for every DrawText and lets it go again (with its
// state block and vertex declaration); under Wine that is most of a text's cost. The
// text is drawn exactly when it is asked for, and Begin saves and End gives back the
// device state around it, as D3DX's own sprite does.
#include "ui/overlay_device.h"

#include <windows.h>
#include <d3d9.h>
#include <d3dx9core.h>

#include "plugin/game_addresses.h"

namespace kestrovan {

static_assert(d3d::kRsZEnable == D3DRS_ZENABLE && d3d::kRsShadeMode == D3DRS_SHADEMODE &&
              d3d::kRsZWriteEnable == D3DRS_ZWRITEENABLE && d3d::kRsAlphaTestEnable == D3DRS_ALPHATESTENABLE &&
              d3d::kRsSrcBlend == D3DRS_SRCBLEND && d3d::kRsDestBlend == D3DRS_DESTBLEND &&
              d3d::kRsCullMode == D3DRS_CULLMODE && d3d::kRsAlphaBlendEnable == D3DRS_ALPHABLENDENABLE &&
              d3d::kRsFogEnable == D3DRS_FOGENABLE && d3d::kRsLighting == D3DRS_LIGHTING &&
              d3d::kRsScissorTestEnable == D3DRS_SCISSORTESTENABLE);
static_assert(d3d::kTssColorOp == D3DTSS_COLOROP && d3d::kTssColorArg1 == D3DTSS_COLORARG1 &&
              d3d::kTssAlphaOp == D3DTSS_ALPHAOP && d3d::kTssAlphaArg1 == D3DTSS_ALPHAARG1 &&
              d3d::kTopSelectArg1 == D3DTOP_SELECTARG1 && d3d::kTaDiffuse == D3DTA_DIFFUSE);
static_assert(d3d::kTriangleStrip == D3DPT_TRIANGLESTRIP && d3d::kTriangleFan == D3DPT_TRIANGLEFAN &&
              d3d::kFvfOverlay == (D3DFVF_XYZRHW | D3DFVF_DIFFUSE) && d3d::kSbtAll == D3DSBT_ALL &&
              d3d::kFmtA8R8G8B8 == D3DFMT_A8R8G8B8 && d3d::kPoolManaged == D3DPOOL_MANAGED);

namespace {

//-----------------------------------------------------------------------------
// D3DX, found at run time
//-----------------------------------------------------------------------------

using CreateFontFn = HRESULT(WINAPI*)(IDirect3DDevice9*, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD, DWORD,
                                      LPCSTR, ID3DXFont**);
using CreateSpriteFn = HRESULT(WINAPI*)(IDirect3DDevice9*, ID3DXSprite**);

struct D3dxEntryPoints {
  CreateFontFn createFont = nullptr;
  CreateSpriteFn createSprite = nullptr;
};

// Looked up once per process: a missing library costs its search only once.
const D3dxEntryPoints& D3dx() {
  static bool looked = false;
  static D3dxEntryPoints d3dx;
  if (!looked) {
    looked = true;
    HMODULE module = GetModuleHandleA("d3dx9_43.dll");
    if (module == nullptr) module = LoadLibraryA("d3dx9_43.dll");
    if (module != nullptr) {
      d3dx.createFont =
          reinterpret_cast<CreateFontFn>(reinterpret_cast<void*>(GetProcAddress(module, "D3DXCreateFontA")));
      d3dx.createSprite =
          reinterpret_cast<CreateSpriteFn>(reinterpret_cast<void*>(GetProcAddress(module, "D3DXCreateSprite")));
    }
  }
  return d3dx;
}

//-----------------------------------------------------------------------------
// Device objects
//-----------------------------------------------------------------------------

class D3d9StateBlock final : public DeviceStateBlock {
 public:
  // Takes over the one reference CreateStateBlock returned. Release gives it back and deletes the
  // wrapper, so the pointer is dead afterwards; D3d9Texture works the same way.
  explicit D3d9StateBlock(IDirect3DStateBlock9* block) : block_(block) {}
  // Capture refreshes the values of the states the block already covers; Apply writes those values
  // back to the device.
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
  // `out` is filled only after the lock succeeded; on false it is unchanged and no UnlockRect is
  // owed.
  bool LockRect(uint32_t level, OverlayLockedRect* out) override {
    D3DLOCKED_RECT locked = {};
    if (FAILED(texture_->LockRect(level, &locked, nullptr, 0))) return false;
    out->pitch = locked.Pitch;
    out->bits = locked.pBits;
    return true;
  }
  void UnlockRect(uint32_t level) override { texture_->UnlockRect(level); }
  void Release() override {
    texture_->Release();
    delete this;
  }
  void* Native() override { return texture_; }

 private:
  IDirect3DTexture9* texture_;
};

// A font and its sprite (null when none could be made: D3DX's own sprite then).
class D3dxFont final : public DeviceFont {
 public:
  D3dxFont(ID3DXFont* font, ID3DXSprite* sprite) : font_(font), sprite_(sprite) {}
  int DrawTextA(const char* text, int length, OverlayRect* rect, uint32_t format, uint32_t colour) override {
    RECT r = {rect->left, rect->top, rect->right, rect->bottom};
    int height = 0;
    // A measure draws nothing and needs no sprite.
    if (sprite_ != nullptr && (format & DT_CALCRECT) == 0 && SUCCEEDED(sprite_->Begin(D3DXSPRITE_ALPHABLEND))) {
      height = font_->DrawTextA(sprite_, text, length, &r, format, colour);
      sprite_->End();
    } else {
      height = font_->DrawTextA(nullptr, text, length, &r, format, colour);
    }
    *rect = OverlayRect{r.left, r.top, r.right, r.bottom};
    return height;
  }
  void Release() override {
    if (sprite_ != nullptr) sprite_->Release();
    font_->Release();
    delete this;
  }

 private:
  ID3DXFont* font_;
  ID3DXSprite* sprite_;
};

//-----------------------------------------------------------------------------
// The device
//-----------------------------------------------------------------------------

class D3d9Device final : public OverlayDevice {
 public:
  // Takes no reference; the pointer is simply replaced by the next bind. The Direct3D methods do
  // not test it for null, so a bind must come before them.
  void Bind(IDirect3DDevice9* device) { device_ = device; }

  const void* Identity() const override { return device_; }
  void SetTexture(uint32_t stage, DeviceTexture* texture) override {
    device_->SetTexture(stage,
                        texture != nullptr ? static_cast<IDirect3DBaseTexture9*>(
                                                 static_cast<IDirect3DTexture9*>(texture->Native()))
                                           : nullptr);
  }
  void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
    device_->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), value);
  }
  void SetFVF(uint32_t fvf) override { device_->SetFVF(fvf); }
  void SetRenderState(uint32_t state, uint32_t value) override {
    device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
  }
  void SetVertexShader(void* shader) override {
    device_->SetVertexShader(static_cast<IDirect3DVertexShader9*>(shader));
  }
  void SetPixelShader(void* shader) override { device_->SetPixelShader(static_cast<IDirect3DPixelShader9*>(shader)); }
  void DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount, const OverlayVertex* vertices) override {
    device_->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(primitiveType), primitiveCount, vertices,
                             sizeof(OverlayVertex));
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
  uint32_t GetRenderState(uint32_t state) override {
    DWORD value = 0;
    device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value);
    return value;
  }
  bool GetScissorRect(OverlayRect* out) override {
    RECT rect = {};
    if (FAILED(device_->GetScissorRect(&rect))) return false;
    *out = OverlayRect{rect.left, rect.top, rect.right, rect.bottom};
    return true;
  }
  void SetScissorRect(const OverlayRect& r) override {
    const RECT rect = {r.left, r.top, r.right, r.bottom};
    device_->SetScissorRect(&rect);
  }
  DeviceStateBlock* CreateStateBlock(uint32_t type) override {
    IDirect3DStateBlock9* block = nullptr;
    if (FAILED(device_->CreateStateBlock(static_cast<D3DSTATEBLOCKTYPE>(type), &block)) || block == nullptr) {
      return nullptr;
    }
    return new D3d9StateBlock(block);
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
  DeviceFont* CreateFontA(const FontRequest& r) override {
    const D3dxEntryPoints& d3dx = D3dx();
    if (d3dx.createFont == nullptr) return nullptr;
    ID3DXFont* font = nullptr;
    if (FAILED(d3dx.createFont(device_, r.height, r.width, r.weight, r.mipLevels, r.italic ? TRUE : FALSE, r.charSet,
                               r.outputPrecision, r.quality, r.pitchAndFamily, r.face, &font)) ||
        font == nullptr) {
      return nullptr;
    }
    ID3DXSprite* sprite = nullptr;
    if (d3dx.createSprite == nullptr || FAILED(d3dx.createSprite(device_, &sprite))) sprite = nullptr;
    return new D3dxFont(font, sprite);
  }
  bool AddFontMemResource(const void* block, uint32_t length, uint32_t* fontsAdded) override {
    DWORD count = 0;
    HANDLE handle = AddFontMemResourceEx(const_cast<void*>(block), length, nullptr, &count);
    *fontsAdded = count;
    return handle != nullptr;
  }
  void MarkGameDeviceStateUnknown() override {
    for (uint32_t i = 0; i < game::kRenderStateCacheCount; ++i) {
      *reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(game::kRenderStateCacheFirst + i * 4)) =
          0xFFFFFFFF;
    }
  }

 private:
  IDirect3DDevice9* device_ = nullptr;
};

D3d9Device g_device;

}  // namespace

// Each non-null call returns the same object, bound to the newest device, so pointers from earlier
// calls follow along. Code that must notice a new device compares Identity, not this pointer.
OverlayDevice* WrapGameDevice(void* nativeDevice) {
  if (nativeDevice == nullptr) return nullptr;
  g_device.Bind(static_cast<IDirect3DDevice9*>(nativeDevice));
  return &g_device;
}

}  // namespace kestrovan
