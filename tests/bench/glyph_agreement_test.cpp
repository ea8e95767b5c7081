// The overlay's text against GDI's own: the same text in the same face, height and
// weight, antialiased, drawn by GDI into a memory bitmap and by the overlay (its
// glyph atlas through Wine's Direct3D 9) onto a real device, white on black, at the
// 11-pixel floor and at the largest size the bottom bar uses, both weights. Prints
// the mean and largest per-pixel difference, and the same for each of
// GetGlyphOutline's antialiased formats laid out as the overlay lays out glyphs (the
// module uses the closest); writes the pictures side by side (GDI left, overlay
// right) to glyph_agreement.png in the screenshot folder.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace kestrovan {
namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 64;
constexpr int kPenX = 8, kTop = 8;
constexpr const char* kText = "Parola detectata pregatita de salvare - Kestrovan 1500 ms";

// A grey picture, one byte a pixel.
struct Grey {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight, 0);
  uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * kWidth + x]; }
};

struct Difference {
  double mean = 0;
  int max = 0;
  int inked = 0;  // pixels either side drew on
};

Difference Compare(const Grey& a, const Grey& b) {
  Difference d;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const int diff = std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i]));
    if (a.pixels[i] == 0 && b.pixels[i] == 0) continue;
    ++d.inked;
    sum += diff;
    d.max = std::max(d.max, diff);
  }
  d.mean = d.inked > 0 ? sum / d.inked : 0;
  return d;
}

HFONT MakeFont(int height, int weight, DWORD quality) {
  return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS, 0, quality, 0,
                     kInterFace);
}

// GDI's own text: TextOut, white on black, into a 32-bit DIB; the brightest channel.
Grey GdiText(int height, int weight) {
  Grey out;
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font = MakeFont(height, weight, ANTIALIASED_QUALITY);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  SetTextAlign(dc, TA_TOP | TA_LEFT);
  TextOutA(dc, kPenX, kTop, kText, static_cast<int>(std::strlen(kText)));
  GdiFlush();
  const auto* px = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = px[y * kWidth + x];
      out.At(x, y) = static_cast<uint8_t>(std::max({p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF}));
    }
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

// GetGlyphOutline's bitmaps in `format`, placed as the overlay places them, their
// levels through GDI's gamma of 2.2.
Grey OutlineText(int height, int weight, UINT format) {
  Grey out;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = MakeFont(height, weight, CLEARTYPE_QUALITY);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  INT widths[256] = {};
  GetCharWidth32A(dc, 0, 255, widths);
  const int levels = format == GGO_GRAY2_BITMAP ? 4 : format == GGO_GRAY4_BITMAP ? 16 : 64;
  static const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  int pen = kPenX;
  std::vector<uint8_t> raw;
  for (const char* p = kText; *p != 0; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    GLYPHMETRICS gm = {};
    const DWORD size = GetGlyphOutlineA(dc, c, format, &gm, 0, nullptr, &identity);
    if (size != GDI_ERROR && size > 0) {
      raw.assign(size, 0);
      GetGlyphOutlineA(dc, c, format, &gm, size, raw.data(), &identity);
      const int w = static_cast<int>(gm.gmBlackBoxX), h = static_cast<int>(gm.gmBlackBoxY);
      const int pitch = (w + 3) & ~3;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const int X = pen + gm.gmptGlyphOrigin.x + x, Y = kTop + tm.tmAscent - gm.gmptGlyphOrigin.y + y;
          if (X < 0 || Y < 0 || X >= kWidth || Y >= kHeight) continue;
          const unsigned level = std::min<unsigned>(raw[static_cast<size_t>(y) * pitch + x], levels);
          // GDI's own curve (its text is blended in linear light), as the module applies it.
          out.At(X, Y) = static_cast<uint8_t>(std::pow(static_cast<double>(level) / levels, 1.0 / 2.2) * 255.0 + 0.5);
        }
      }
    }
    pen += widths[c];
  }
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return out;
}

// The overlay's text on the device, read back; the brightest channel.
Grey OverlayText(RealDevice& real, const GlyphFont* font) {
  Grey out;
  IDirect3DDevice9* d = real.device;
  OverlayDevice* device = WrapGameDevice(d);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  BeginOverlayDraw(device);
  DrawTextRaw(font, kText, kPenX, kTop, kWidth - kPenX, static_cast<float>(font->lineHeight),
              text_format::kLeftNoClip, 0xFFFFFFFF);
  DrawOverlayFrame(device);  // not EndOverlayDraw: this process has no game cells to mark
  g_overlayStateBlock.block->Apply();
  d->EndScene();
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* copy = nullptr;
  d->GetRenderTarget(0, &target);
  d->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  if (target != nullptr && copy != nullptr && SUCCEEDED(d->GetRenderTargetData(target, copy))) {
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      for (int y = 0; y < kHeight; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < kWidth; ++x) {
          const uint32_t p = row[x];
          out.At(x, y) = static_cast<uint8_t>(std::max({p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF}));
        }
      }
      copy->UnlockRect();
    }
  }
  if (copy != nullptr) copy->Release();
  if (target != nullptr) target->Release();
  return out;
}

TEST(GlyphAgreementFigures, OverlayTextBesideGdisOwnAtTheFloorAndTheLargestSize) {
  RealDevice real;
  ASSERT_TRUE(real.Create(kWidth, kHeight));
  OverlayDevice* device = WrapGameDevice(real.device);
  struct Case {
    const char* what;
    float scale;
    bool title;  // weight 600, else the body's 400
  };
  const Case cases[] = {{"11 px floor, weight 400", 0.4f, false},
                        {"11 px floor, weight 600", 0.4f, true},
                        {"largest (bar scale 1.35), weight 400", 1.35f, false},
                        {"largest (bar scale 1.35), weight 600", 1.35f, true}};
  std::vector<uint8_t> sheet;  // GDI | overlay, one case a band
  std::printf("[ glyphs ] \"%s\": overlay and GetGlyphOutline formats against GDI's TextOut (antialiased), "
              "mean / largest difference over inked pixels, 0..255\n",
              kText);
  for (const Case& c : cases) {
    EnsureFonts(device, c.scale);
    ASSERT_TRUE(FontSetUsable()) << "no font set";
    const GlyphFont* font = c.title ? g_fontSet.title : g_fontSet.body;
    const Grey gdi = GdiText(font->height, static_cast<int>(font->weight));
    const Grey overlay = OverlayText(real, font);
    const Difference drawn = Compare(gdi, overlay);
    const Difference gray2 = Compare(gdi, OutlineText(font->height, static_cast<int>(font->weight), GGO_GRAY2_BITMAP));
    const Difference gray4 = Compare(gdi, OutlineText(font->height, static_cast<int>(font->weight), GGO_GRAY4_BITMAP));
    const Difference gray8 = Compare(gdi, OutlineText(font->height, static_cast<int>(font->weight), GGO_GRAY8_BITMAP));
    std::printf("[ glyphs ] %-38s %2d px: overlay %5.2f / %3d   GRAY2 %5.2f / %3d   GRAY4 %5.2f / %3d   GRAY8 %5.2f / "
                "%3d  (%d inked)\n",
                c.what, font->height, drawn.mean, drawn.max, gray2.mean, gray2.max, gray4.mean, gray4.max, gray8.mean,
                gray8.max, drawn.inked);
    EXPECT_GT(drawn.inked, 200) << c.what;
    // The overlay's pixels are GRAY4's (the closest format), drawn through the atlas
    // unchanged.
    const Difference self = Compare(OutlineText(font->height, static_cast<int>(font->weight), GGO_GRAY4_BITMAP),
                                    overlay);
    EXPECT_LT(self.mean, 1.0) << c.what;
    EXPECT_LE(gray4.mean, std::min(gray2.mean, gray8.mean) + 0.5) << c.what;
    // Against GDI's own text: the same glyphs in the same places, levels apart by
    // GetGlyphOutline's 17 against GDI's own, and the odd pixel hinted apart: on
    // average within 4 % of full scale over the inked pixels.
    EXPECT_LT(drawn.mean, 10.0) << c.what;
    for (int y = 0; y < kHeight; ++y) {
      for (const Grey* side : {&gdi, &overlay}) {
        for (int x = 0; x < kWidth; ++x) {
          for (int k = 0; k < 3; ++k) sheet.push_back(side->pixels[static_cast<size_t>(y) * kWidth + x]);
        }
      }
    }
  }
  const std::string path = bench::ScreenshotFolder() + "glyph_agreement.png";
  EXPECT_NE(stbi_write_png(path.c_str(), 2 * kWidth, kHeight * 4, 3, sheet.data(), 2 * kWidth * 3), 0);
  ReleaseDeviceResources();
}

}  // namespace
}  // namespace kestrovan
