// The native benchmarks' device: it counts what a frame asks of it (draw calls,
// vertices, state calls, texts laid out) and keeps nothing but the atlas's texels.
// Its fonts have the unit tests' fake advances at the height asked for.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fakes/fake_overlay_device.h"
#include "ui/overlay_device.h"

namespace kestrovan {

class CountingDevice final : public OverlayDevice {
 public:
  // A font of the fake advances with box glyphs (as the unit tests' fonts).
  struct Font final : DeviceFont {
    int height = 20;
    std::vector<uint8_t> coverage;
    FontMetrics Metrics() override { return FontMetrics{height, height * 4 / 5}; }
    void Advances(uint8_t first, uint8_t last, int32_t* out) override {
      for (int i = first; i <= last; ++i) out[i - first] = FakeGlyphWidth(static_cast<unsigned char>(i));
    }
    bool Rasterise(uint8_t byte, GlyphImage* out) override {
      *out = GlyphImage{};
      out->advance = FakeGlyphWidth(byte);
      if (byte == ' ') return true;
      out->width = out->advance - 1;
      out->height = height * 4 / 5;
      coverage.assign(static_cast<size_t>(out->width) * out->height, 255);
      out->coverage = coverage.data();
      return true;
    }
    void Release() override {}
  };
  struct Block final : DeviceStateBlock {
    void Capture() override {}
    void Apply() override {}
    void Release() override {}
  };
  struct Texture final : DeviceTexture {
    std::vector<uint32_t> texels;
    bool LockRect(uint32_t, const OverlayRect* area, OverlayLockedRect* out) override {
      texels.resize(static_cast<size_t>(kAtlasWidth) * kAtlasHeight);
      out->pitch = kAtlasWidth * 4;
      out->bits = texels.data() + (area != nullptr ? static_cast<size_t>(area->top) * kAtlasWidth + area->left : 0);
      return true;
    }
    void UnlockRect(uint32_t) override {}
    void Release() override {}
    void* Native() override { return this; }
  };

  const void* Identity() const override { return this; }
  void SetTexture(uint32_t, DeviceTexture*) override { ++states; }
  void SetTextureStageState(uint32_t, uint32_t, uint32_t) override { ++states; }
  void SetSamplerState(uint32_t, uint32_t, uint32_t) override { ++states; }
  void SetFVF(uint32_t) override { ++states; }
  void SetRenderState(uint32_t, uint32_t) override { ++states; }
  void SetVertexShader(void*) override { ++states; }
  void SetPixelShader(void*) override { ++states; }
  void DrawIndexedPrimitiveUP(uint32_t, uint32_t vertexCount, uint32_t, const uint16_t* indices,
                              const OverlayVertex* v) override {
    ++draws;
    vertices += vertexCount;
    benchmark::DoNotOptimize(v[0].x);
    benchmark::DoNotOptimize(indices[0]);
  }
  bool GetViewport(OverlayViewport* out) override {
    out->width = 1920;
    out->height = 1080;
    return true;
  }
  // The block is recorded once per device (what is set meanwhile counts as states).
  bool BeginStateBlock() override { return true; }
  DeviceStateBlock* EndStateBlock() override { return &block; }
  DeviceGeometry* CreateGeometry() override { return nullptr; }
  void SetGeometry(DeviceGeometry*) override { ++states; }
  DeviceTexture* CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return &texture;
  }
  DeviceFont* CreateGdiFont(const FontRequest& request) override {
    Font& f = fonts[fontCount++ % 6];
    f.height = request.height;
    return &f;
  }
  bool AddFontMemResource(const void*, uint32_t, uint32_t* added) override {
    *added = 1;
    return true;
  }
  void MarkGameDeviceStateUnknown() override {}
  void NoteText(const OverlayRect&, const OverlayRect&, uint32_t, uint32_t, const char*) override { ++texts; }

  // Leaves fontCount and the texels alone, so resetting between frames does not disturb fonts or
  // the atlas.
  void ResetCounts() { draws = vertices = texts = states = 0; }

  Font fonts[6];
  int fontCount = 0;
  Block block;
  Texture texture;
  uint64_t draws = 0, vertices = 0, texts = 0, states = 0;
};

}  // namespace kestrovan
