// The device seam of the overlay: everything the portable drawing code asks of
// Direct3D 9, D3DX and the game's device-state cache goes through OverlayDevice.
// The module's implementation (overlay_device_win.cpp) wraps the game's
// IDirect3DDevice9; native tests use a recording fake (tests/unit/fakes).
#pragma once

#include <cstdint>

namespace kestrovan {

// The vertex handed to Direct3D: FVF 0x44 (XYZRHW | DIFFUSE), stride 20 bytes.
struct OverlayVertex {
  float x;
  float y;
  float z;        // always 0
  float rhw;      // always 1
  uint32_t colour;  // ARGB
};
static_assert(sizeof(OverlayVertex) == 20, "stride 20");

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

// The arguments of D3DXCreateFontA the overlay uses.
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
  virtual bool LockRect(uint32_t level, OverlayLockedRect* out) = 0;  // whole level, flags 0
  virtual void UnlockRect(uint32_t level) = 0;
  virtual void Release() = 0;
  // What SetTexture is given (the IDirect3DTexture9 on the module's side).
  virtual void* Native() = 0;

 protected:
  ~DeviceTexture() = default;
};

// A D3DX font.
class DeviceFont {
 public:
  // DrawTextA, drawn before the call returns (the device state as it was before);
  // returns the text height, 0 on failure. With DT_CALCRECT only the rectangle is
  // filled in.
  virtual int DrawTextA(const char* text, int length, OverlayRect* rect, uint32_t format, uint32_t colour) = 0;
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
  virtual void SetFVF(uint32_t fvf) = 0;
  virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual void SetVertexShader(void* shader) = 0;
  virtual void SetPixelShader(void* shader) = 0;
  // Stride 20 (OverlayVertex).
  virtual void DrawPrimitiveUP(uint32_t primitiveType, uint32_t primitiveCount, const OverlayVertex* vertices) = 0;
  virtual bool GetViewport(OverlayViewport* out) = 0;
  // The scissor test that clips the settings window's account list, saved and
  // given back around it.
  virtual uint32_t GetRenderState(uint32_t state) = 0;
  virtual bool GetScissorRect(OverlayRect* out) = 0;
  virtual void SetScissorRect(const OverlayRect& rect) = 0;
  virtual DeviceStateBlock* CreateStateBlock(uint32_t type) = 0;  // null on failure
  virtual DeviceTexture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                       uint32_t format, uint32_t pool) = 0;  // null on failure

  // D3DX (d3dx9_43.dll, looked up at run time): null when D3DX is absent or the call fails.
  virtual DeviceFont* CreateFontA(const FontRequest& request) = 0;

  // GDI: offers a font file in memory to this process (AddFontMemResourceEx).
  // True when a handle came back; fontsAdded gets the count the system reports.
  virtual bool AddFontMemResource(const void* block, uint32_t length, uint32_t* fontsAdded) = 0;

  // The game keeps the device state it last set in five cells (0x8E2440..0x8E2450);
  // after the overlay they are marked unknown (0xFFFFFFFF) so the game sets it again.
  virtual void MarkGameDeviceStateUnknown() = 0;

 protected:
  ~OverlayDevice() = default;
};

// The seam for the game's device (an IDirect3DDevice9*): null for null.
OverlayDevice* WrapGameDevice(void* nativeDevice);

// Direct3D 9 values the overlay uses (the names of d3d9types.h).
namespace d3d {
constexpr uint32_t kFvfOverlay = 0x44;  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE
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

constexpr uint32_t kShadeGouraud = 2;
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;

constexpr uint32_t kTssColorOp = 1;
constexpr uint32_t kTssColorArg1 = 2;
constexpr uint32_t kTssAlphaOp = 4;
constexpr uint32_t kTssAlphaArg1 = 5;
constexpr uint32_t kTopSelectArg1 = 2;
constexpr uint32_t kTaDiffuse = 0;

constexpr uint32_t kSbtAll = 1;         // D3DSBT_ALL
constexpr uint32_t kFmtA8R8G8B8 = 21;   // D3DFMT_A8R8G8B8
constexpr uint32_t kPoolManaged = 1;    // D3DPOOL_MANAGED
}  // namespace d3d

}  // namespace kestrovan
