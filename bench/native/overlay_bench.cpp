// CPU cost of composing the overlay natively, against a device that only counts
// what it is asked to do (draw calls, vertices, texts): an idle frame, a toast
// frame and a save-prompt frame. What the player pays on top (Direct3D, D3DX's
// text) is measured in the stand-in game (OverlayCostFigures).
#include <benchmark/benchmark.h>

#include <cstring>

#include "fakes/fake_foreign_memory.h"
#include "fakes/fake_game.h"
#include "login/login_engine.h"
#include "ui/text.h"
#include "ui/toast.h"
#include "windows/overlay_frame.h"

namespace kestrovan {
namespace {

class CountingFont final : public DeviceFont {
 public:
  int DrawTextA(const char* text, int length, OverlayRect* rect, uint32_t format, uint32_t) override {
    ++texts;
    if (format & 0x400) rect->right = rect->left + 8 * static_cast<int>(length < 0 ? std::strlen(text) : length);
    return 18;
  }
  void Release() override {}
  int texts = 0;
};

class CountingBlock final : public DeviceStateBlock {
 public:
  void Capture() override {}
  void Apply() override {}
  void Release() override {}
};

class CountingDevice final : public OverlayDevice {
 public:
  const void* Identity() const override { return this; }
  void SetTexture(uint32_t, DeviceTexture*) override { ++states; }
  void SetTextureStageState(uint32_t, uint32_t, uint32_t) override { ++states; }
  void SetFVF(uint32_t) override { ++states; }
  void SetRenderState(uint32_t, uint32_t) override { ++states; }
  void SetVertexShader(void*) override { ++states; }
  void SetPixelShader(void*) override { ++states; }
  void DrawPrimitiveUP(uint32_t, uint32_t primitives, const OverlayVertex* v) override {
    ++draws;
    vertices += primitives + 2;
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
  DeviceTexture* CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return nullptr; }
  DeviceFont* CreateFontA(const FontRequest&) override { return &font; }
  bool AddFontMemResource(const void*, uint32_t, uint32_t* count) override {
    *count = 1;
    return true;
  }
  void MarkGameDeviceStateUnknown() override {}

  CountingBlock block;
  CountingFont font;
  uint64_t states = 0, draws = 0, vertices = 0;
};

// The fonts and the state block belong to this benchmark's device: let go of them
// while it lives, so the next benchmark's device starts afresh.
void Report(benchmark::State& state, const CountingDevice& device) {
  ReleaseDeviceResources();
  const double frames = static_cast<double>(state.iterations());
  state.counters["draws/frame"] = static_cast<double>(device.draws) / frames;
  state.counters["vertices/frame"] = static_cast<double>(device.vertices) / frames;
  state.counters["texts/frame"] = static_cast<double>(device.font.texts) / frames;
  state.counters["states/frame"] = static_cast<double>(device.states) / frames;
}

void Prepare() {
  ResetFakeWorld();
  g_fakeGame.recordTrace = false;
  g_loginEngine = LoginEngineState();
  fake::g_world.tick = 1000;
}

void BM_ComposeIdleFrame(benchmark::State& state) {
  Prepare();
  CountingDevice device;
  for (auto _ : state) ComposeOverlay(&device);
  Report(state, device);
}
BENCHMARK(BM_ComposeIdleFrame);

void BM_ComposeToastFrame(benchmark::State& state) {
  Prepare();
  CountingDevice device;
  PostToast("Kestrovan paused (check password)", 2500);
  ComposeOverlay(&device);  // fonts and state block made once
  device.draws = device.vertices = device.states = 0;
  device.font.texts = 0;
  for (auto _ : state) ComposeOverlay(&device);
  Report(state, device);
}
BENCHMARK(BM_ComposeToastFrame);

void BM_ComposePromptFrame(benchmark::State& state) {
  Prepare();
  CountingDevice device;
  SaveOffer& offer = g_loginEngine.offer;
  offer.exists = offer.shown = true;
  offer.identity.nickname = "Player_One";
  ComposeOverlay(&device);
  device.draws = device.vertices = device.states = 0;
  device.font.texts = 0;
  for (auto _ : state) ComposeOverlay(&device);
  Report(state, device);
}
BENCHMARK(BM_ComposePromptFrame);

}  // namespace
}  // namespace kestrovan
