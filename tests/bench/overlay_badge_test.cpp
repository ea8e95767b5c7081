// The badge texture on real Direct3D 9 devices (Wine's): made once per device in
// the managed pool, replaced and released when the device changes, and its pixels
// read back through LockRect are the ones the renderer generates.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ui/overlay_device.h"
#include "ui/renderer.h"

namespace kestrovan {
namespace {

struct RealDevice {
  HWND window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;

  bool Create() {
    window = CreateWindowExA(0, "STATIC", "badge", WS_OVERLAPPED, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (window == nullptr || d3d == nullptr) return false;
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    return SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                       D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device));
  }
  ~RealDevice() {
    if (device != nullptr) device->Release();
    if (d3d != nullptr) d3d->Release();
    if (window != nullptr) DestroyWindow(window);
  }
};

IDirect3DTexture9* Native(DeviceTexture* texture) { return static_cast<IDirect3DTexture9*>(texture->Native()); }

TEST(BadgeTextureTest, OnePerDeviceReplacedForANewDeviceWithTheGeneratedPixels) {
  RealDevice first, second;
  ASSERT_TRUE(first.Create());
  ASSERT_TRUE(second.Create());

  DeviceTexture* badge = GetBadgeTexture(WrapGameDevice(first.device));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(GetBadgeTexture(WrapGameDevice(first.device)), badge);
  IDirect3DTexture9* texture = Native(badge);
  D3DSURFACE_DESC desc = {};
  ASSERT_TRUE(SUCCEEDED(texture->GetLevelDesc(0, &desc)));
  EXPECT_EQ(desc.Width, 96u);
  EXPECT_EQ(desc.Height, 96u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(texture->GetLevelCount(), 1u);

  std::vector<uint32_t> want(96 * 96);
  GenerateBadgePixels(want.data(), 96 * 4);
  D3DLOCKED_RECT locked = {};
  ASSERT_TRUE(SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)));
  for (int row = 0; row < 96; ++row) {
    EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(locked.pBits) + row * locked.Pitch, &want[row * 96], 96 * 4), 0)
        << "row " << row;
  }
  texture->UnlockRect(0);
  EXPECT_EQ(want[28 * 96 + 48], 0xFFFFFFFFu);  // the glyph, white
  EXPECT_EQ(want[48 * 96 + 10], 0xFFFF505Eu);  // the accent background

  // A new device: the old texture is released first (our own reference is the last).
  texture->AddRef();
  DeviceTexture* other = GetBadgeTexture(WrapGameDevice(second.device));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(texture->Release(), 0u);
  IDirect3DDevice9* owner = nullptr;
  ASSERT_TRUE(SUCCEEDED(Native(other)->GetDevice(&owner)));
  EXPECT_EQ(owner, second.device);
  owner->Release();

  Native(other)->AddRef();
  IDirect3DTexture9* last = Native(other);
  ReleaseBadgeTexture();
  EXPECT_EQ(last->Release(), 0u);
  EXPECT_EQ(g_badge.texture, nullptr);
}

}  // namespace
}  // namespace kestrovan
