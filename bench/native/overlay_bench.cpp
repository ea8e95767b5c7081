// CPU cost of composing the overlay natively, against a device that only counts
// what it is asked to do (draw calls, vertices, texts): an idle frame, a toast
// frame and a save-prompt frame; one measure of a text. What the player pays on top
// (Direct3D under Wine) is measured in the stand-in game (OverlayCostFigures).
#include <benchmark/benchmark.h>

#include <cstring>

#include "fakes/fake_foreign_memory.h"
#include "counting_device.h"
#include "fakes/fake_game.h"
#include "login/login_engine.h"
#include "ui/text.h"
#include "ui/toast.h"
#include "windows/overlay_frame.h"

namespace kestrovan {
namespace {


// The fonts and the state block belong to this benchmark's device: let go of them
// while it lives, so the next benchmark's device starts afresh.
void Report(benchmark::State& state, const CountingDevice& device) {
  ReleaseDeviceResources();
  const double frames = static_cast<double>(state.iterations());
  state.counters["draws/frame"] = static_cast<double>(device.draws) / frames;
  state.counters["vertices/frame"] = static_cast<double>(device.vertices) / frames;
  state.counters["texts/frame"] = static_cast<double>(device.texts) / frames;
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
  device.ResetCounts();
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
  device.ResetCounts();
  for (auto _ : state) ComposeOverlay(&device);
  Report(state, device);
}
BENCHMARK(BM_ComposePromptFrame);

// A measure is a sum of cached advances: the toast's text in the small font.
void BM_MeasureText(benchmark::State& state) {
  Prepare();
  CountingDevice device;
  EnsureFonts(&device, 1.0f);
  const GlyphFont* font = g_fontSet.small;
  for (auto _ : state) benchmark::DoNotOptimize(MeasureTextWidth(font, "Kestrovan paused (check password)"));
  ReleaseDeviceResources();
}
BENCHMARK(BM_MeasureText);

}  // namespace
}  // namespace kestrovan
