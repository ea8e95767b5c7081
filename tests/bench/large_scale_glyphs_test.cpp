// At 3840x2160 and 5120x2880 the window's font set (its scale is not bounded) and
// the bars' (1.35 at most) are made side by side in the one atlas: every printable
// byte of the game's code page (1252) in all three fonts of both sets finds room,
// none is drawn as the stand-in. The pictures (build/win32/screenshots) show every
// glyph of the window's set on the real device.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include "overlay_support.h"
#include "real_device.h"
#include "ui/overlay_device.h"
#include "ui/renderer.h"
#include "ui/text.h"
#include "windows/toast_bar.h"

namespace kestrovan {
namespace {

// The bytes of code page 1252 that have a character: 0x20..0x7E and 0x80..0xFF but
// for 0x7F, 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
std::string PrintableBytes() {
  std::string out;
  for (int c = 0x20; c <= 0xFF; ++c) {
    if (c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue;
    out += static_cast<char>(c);
  }
  return out;
}

// The back buffer as RGB rows.
std::vector<uint8_t> ReadBack(IDirect3DDevice9* d, int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 0);
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* copy = nullptr;
  d->GetRenderTarget(0, &target);
  d->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  if (target != nullptr && copy != nullptr && SUCCEEDED(d->GetRenderTargetData(target, copy))) {
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < width; ++x) {
          uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
          p[0] = static_cast<uint8_t>(row[x] >> 16), p[1] = static_cast<uint8_t>(row[x] >> 8);
          p[2] = static_cast<uint8_t>(row[x]);
        }
      }
      copy->UnlockRect();
    }
  }
  if (copy != nullptr) copy->Release();
  if (target != nullptr) target->Release();
  return rgb;
}

TEST(LargeScaleGlyphs, EveryPrintableByteOfTheCodePageFitsInBothSetsAt4KAnd5K) {
  const std::string printable = PrintableBytes();
  for (const auto& [width, height] : {std::pair{3840, 2160}, std::pair{5120, 2880}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    RealDevice real;
    ASSERT_TRUE(real.Create(width, height));
    OverlayDevice* device = WrapGameDevice(real.device);
    const float windowScale = std::min(width / 1210.0f, height / 1110.0f);
    const float barScale = BottomBarScale(static_cast<float>(height));
    // The bars' set first, then the window's beside it: both stay made.
    EnsureFonts(device, barScale);
    const GlyphFont* bar[3] = {g_fontSet.title, g_fontSet.body, g_fontSet.small};
    EnsureFonts(device, windowScale);
    const GlyphFont* window[3] = {g_fontSet.title, g_fontSet.body, g_fontSet.small};
    for (const GlyphFont* f : {bar[0], bar[1], bar[2], window[0], window[1], window[2]}) ASSERT_NE(f, nullptr);

    IDirect3DDevice9* d = real.device;
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF101119, 1.0f, 0);
    d->BeginScene();
    BeginOverlayDraw(device);
    // Every byte in every font of both sets, the window's in rows of 32 bytes.
    float y = 10;
    for (const GlyphFont* f : bar) DrawTextRaw(f, printable.c_str(), 10, y, 1e6f, 10, text_format::kLeftNoClip, 0);
    for (const GlyphFont* f : window) {
      for (size_t at = 0; at < printable.size(); at += 32) {
        const std::string row = printable.substr(at, 32);
        DrawTextRaw(f, row.c_str(), 10, y, static_cast<float>(width - 20), static_cast<float>(f->lineHeight),
                    text_format::kLeftNoClip, 0xFFF9F8FA);
        y += static_cast<float>(f->lineHeight);
      }
    }
    DrawOverlayFrame(device);  // not EndOverlayDraw: this process has no game cells to mark
    g_overlayStateBlock.block->Apply();
    d->EndScene();

    for (const GlyphFont* f : {bar[0], bar[1], bar[2], window[0], window[1], window[2]}) {
      int missing = 0;
      for (const char c : printable) {
        const Glyph& g = f->glyphs[static_cast<uint8_t>(c)];
        if (!g.tried || g.noRoom) ++missing;
      }
      EXPECT_EQ(missing, 0) << "of the " << f->height << " px font";
      EXPECT_FALSE(f->bandFull) << f->height << " px";
    }
    const std::vector<uint8_t> rgb = ReadBack(d, width, height);
    const std::string path =
        bench::ScreenshotFolder() + "glyphs-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
    EXPECT_NE(stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3), 0);
    ReleaseDeviceResources();
  }
}

}  // namespace
}  // namespace kestrovan
