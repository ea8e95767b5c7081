// CPU cost of one suite-hub frame against a counting device: this module alone,
// and beside Vorlets, the manager and eight self-describing members (fakes of
// their modules and exports). Geometry and decisions only; no GPU.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fakes/fake_overlay_device.h"
#include "fakes/fake_suite_services.h"
#include "suite/suite_hub.h"
#include "ui/renderer.h"

namespace kestrovan {
namespace {

class CountingDevice final : public OverlayDevice {
 public:
  struct Font final : DeviceFont {
    uint64_t* texts = nullptr;
    int DrawTextA(const char*, int, OverlayRect*, uint32_t, uint32_t) override {
      ++*texts;
      return 18;
    }
    void Release() override {}
  };
  const void* Identity() const override { return this; }
  void SetTexture(uint32_t, DeviceTexture*) override { ++states; }
  void SetTextureStageState(uint32_t, uint32_t, uint32_t) override { ++states; }
  void SetFVF(uint32_t) override { ++states; }
  void SetRenderState(uint32_t, uint32_t) override { ++states; }
  void SetVertexShader(void*) override { ++states; }
  void SetPixelShader(void*) override { ++states; }
  void DrawPrimitiveUP(uint32_t, uint32_t, const OverlayVertex* v) override {
    ++draws;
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
  DeviceStateBlock* CreateStateBlock(uint32_t) override { return nullptr; }
  DeviceTexture* CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return nullptr; }
  DeviceFont* CreateFontA(const FontRequest&) override { return &font; }
  bool AddFontMemResource(const void*, uint32_t, uint32_t* count) override {
    *count = 1;
    return true;
  }
  void MarkGameDeviceStateUnknown() override {}

  Font font;
  uint64_t states = 0, draws = 0, texts = 0;
};

void CloseNothing() {}

void HubFrames(benchmark::State& state, bool siblings) {
  fake::ResetSuiteWorld();
  g_suiteHub = SuiteHubState{};
  static ModInfo own{1, "kestrovan", "Kestrovan", "Kestrovan", nullptr, fake::CountingOpen(0), nullptr, nullptr, 0};
  fake::FakeModule* self = fake::AddModule("Kestrovan.asi");
  fake::g_suite.own = self;
  fake::ExportModInfo(self, &own, 0);
  static std::vector<ModInfo> members(8, ModInfo{1, "m", "Member", nullptr, nullptr, fake::CountingOpen(1), nullptr,
                                                 nullptr, 0});
  if (siblings) {
    fake::AddModule("Vorlets.asi");
    fake::AddModule("Centrivo.asi");
    for (int i = 0; i < 8; ++i) fake::ExportModInfo(fake::AddModule("m" + std::to_string(i) + ".asi"), &members[i], 1);
  }
  CountingDevice device;
  device.font.texts = &device.texts;
  for (auto _ : state) {
    fake::g_suite.tick += 16;  // the list refreshes every 2.5 s of frames
    DrawSuiteSidebar(&device, &device.font, &device.font, 14, 1500, 500, false, 0.973f, &CloseNothing, false, 0);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["draws/frame"] = static_cast<double>(device.draws) / frames;
  state.counters["texts/frame"] = static_cast<double>(device.texts) / frames;
  state.counters["states/frame"] = static_cast<double>(device.states) / frames;
  fake::ResetSuiteWorld();
}

void BM_SuiteHubFrameAlone(benchmark::State& state) { HubFrames(state, false); }
BENCHMARK(BM_SuiteHubFrameAlone);
void BM_SuiteHubFrameWithSiblings(benchmark::State& state) { HubFrames(state, true); }
BENCHMARK(BM_SuiteHubFrameWithSiblings);

}  // namespace
}  // namespace kestrovan
