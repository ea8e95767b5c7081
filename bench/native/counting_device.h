// The native benchmarks' device: it counts what a frame asks of it (draw calls,
// vertices, state calls, texts drawn and measured) and keeps nothing. Its fonts
// measure with the unit tests' fake glyph widths at the height asked for.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "fakes/fake_overlay_device.h"
#include "ui/overlay_device.h"

namespace kestrovan {

class CountingDevice final : public OverlayDevice {
 public:
  struct Font final : DeviceFont {
    CountingDevice* owner = nullptr;
    int height = 20;
    int DrawTextA(const char* text, int length, OverlayRect* rect, uint32_t format, uint32_t) override {
      if ((format & 0x400) != 0) {
        ++owner->measures;
        int w = 0;
        for (const char* p = text; length < 0 ? *p != 0 : p < text + length; ++p) {
          w += FakeGlyphWidth(static_cast<unsigned char>(*p));
        }
        rect->right = rect->left + w;
        rect->bottom = rect->top + height;
      } else {
        ++owner->texts;
      }
      return height;
    }
    void Release() override {}
  };
  struct Block final : DeviceStateBlock {
    void Capture() override {}
    void Apply() override {}
    void Release() override {}
  };

  CountingDevice() {
    for (Font& f : fonts) f.owner = this;
  }

  const void* Identity() const override { return this; }
  void SetTexture(uint32_t, DeviceTexture*) override { ++states; }
  void SetTextureStageState(uint32_t, uint32_t, uint32_t) override { ++states; }
  void SetFVF(uint32_t) override { ++states; }
  void SetRenderState(uint32_t, uint32_t) override { ++states; }
  void SetVertexShader(void*) override { ++states; }
  void SetPixelShader(void*) override { ++states; }
  void DrawPrimitiveUP(uint32_t, uint32_t count, const OverlayVertex* v) override {
    ++draws;
    vertices += count + 2;
    benchmark::DoNotOptimize(v[0].x);
  }
  bool GetViewport(OverlayViewport* out) override {
    out->width = 1920;
    out->height = 1080;
    return true;
  }
  uint32_t GetRenderState(uint32_t) override { return 0; }
  bool GetScissorRect(OverlayRect* out) override {
    *out = OverlayRect{};
    return true;
  }
  void SetScissorRect(const OverlayRect&) override { ++states; }
  DeviceStateBlock* CreateStateBlock(uint32_t) override { return &block; }
  DeviceTexture* CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return nullptr;
  }
  DeviceFont* CreateFontA(const FontRequest& request) override {
    Font& f = fonts[fontCount++ % 3];
    f.height = request.height;
    return &f;
  }
  bool AddFontMemResource(const void*, uint32_t, uint32_t* added) override {
    *added = 1;
    return true;
  }
  void MarkGameDeviceStateUnknown() override {}

  void ResetCounts() { draws = vertices = texts = measures = states = 0; }

  Font fonts[3];
  int fontCount = 0;
  Block block;
  uint64_t draws = 0, vertices = 0, texts = 0, measures = 0, states = 0;
};

}  // namespace kestrovan
