// The overlay's atlas on real Direct3D 9 devices (Wine's): made once per device in
// the managed pool, replaced and released when the device changes; read back
// through LockRect it holds the white block and the badge the renderer generates.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "real_device.h"
#include "ui/atlas.h"
#include "ui/overlay_device.h"
#include "ui/renderer.h"

namespace kestrovan {
namespace {

IDirect3DTexture9* Native(DeviceTexture* texture) { return static_cast<IDirect3DTexture9*>(texture->Native()); }

TEST(AtlasTextureTest, OnePerDeviceReplacedForANewDeviceWithTheWhiteBlockAndTheBadge) {
  RealDevice first, second;
  ASSERT_TRUE(first.Create(64, 64));
  ASSERT_TRUE(second.Create(64, 64));

  DeviceTexture* badge = EnsureAtlas(WrapGameDevice(first.device));
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(EnsureAtlas(WrapGameDevice(first.device)), badge);
  IDirect3DTexture9* texture = Native(badge);
  D3DSURFACE_DESC desc = {};
  ASSERT_TRUE(SUCCEEDED(texture->GetLevelDesc(0, &desc)));
  EXPECT_EQ(desc.Width, static_cast<UINT>(kAtlasWidth));
  EXPECT_EQ(desc.Height, static_cast<UINT>(kAtlasHeight));
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(texture->GetLevelCount(), 1u);

  std::vector<uint32_t> want(96 * 96);
  GenerateBadgePixels(want.data(), 96 * 4);
  D3DLOCKED_RECT locked = {};
  ASSERT_TRUE(SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)));
  for (int row = 0; row < 96; ++row) {
    const auto* texels = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + row * locked.Pitch);
    EXPECT_EQ(std::memcmp(texels + kAtlasBadgeX, &want[row * 96], 96 * 4), 0) << "row " << row;
    if (row < kAtlasWhiteSize) {
      for (int x = 0; x < kAtlasWhiteSize; ++x) EXPECT_EQ(texels[x], 0xFFFFFFFFu) << row << "," << x;
    }
  }
  texture->UnlockRect(0);
  EXPECT_EQ(want[28 * 96 + 48], 0xFFFFFFFFu);  // the glyph, white
  EXPECT_EQ(want[48 * 96 + 10], 0xFFFF505Eu);  // the accent background

  // A new device: the old texture is released first (our own reference is the last).
  texture->AddRef();
  DeviceTexture* other = EnsureAtlas(WrapGameDevice(second.device));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(texture->Release(), 0u);
  IDirect3DDevice9* owner = nullptr;
  ASSERT_TRUE(SUCCEEDED(Native(other)->GetDevice(&owner)));
  EXPECT_EQ(owner, second.device);
  owner->Release();

  Native(other)->AddRef();
  IDirect3DTexture9* last = Native(other);
  ReleaseAtlas();
  EXPECT_EQ(last->Release(), 0u);
  EXPECT_EQ(g_atlas.texture, nullptr);
}

}  // namespace
}  // namespace kestrovan
