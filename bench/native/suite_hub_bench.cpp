// CPU cost of one suite-hub frame against a counting device: this module alone,
// and beside Vorlets, the manager and eight self-describing members (fakes of
// their modules and exports). Geometry and decisions only; no GPU.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "counting_device.h"
#include "ui/text.h"
#include "fakes/fake_suite_services.h"
#include "windows/suite_hub.h"
#include "ui/renderer.h"

namespace kestrovan {
namespace {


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
  EnsureFonts(&device, 0.973f);
  for (auto _ : state) {
    fake::g_suite.tick += 16;  // the list refreshes every 2.5 s of frames
    OverlayFrame& frame = BeginOverlayDraw(&device);
    device.GetViewport(&frame.main.viewport);
    DrawSuiteSidebar(frame.main, g_fontSet.body, g_fontSet.small, 14, 1500, 500, false, 0.973f, &CloseNothing, false,
                     0);
    EndOverlayDraw(&device);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["draws/frame"] = static_cast<double>(device.draws) / frames;
  state.counters["texts/frame"] = static_cast<double>(device.texts) / frames;
  state.counters["states/frame"] = static_cast<double>(device.states) / frames;
  ReleaseDeviceResources();
  fake::ResetSuiteWorld();
}

void BM_SuiteHubFrameAlone(benchmark::State& state) { HubFrames(state, false); }
BENCHMARK(BM_SuiteHubFrameAlone);
void BM_SuiteHubFrameWithSiblings(benchmark::State& state) { HubFrames(state, true); }
BENCHMARK(BM_SuiteHubFrameWithSiblings);

}  // namespace
}  // namespace kestrovan
