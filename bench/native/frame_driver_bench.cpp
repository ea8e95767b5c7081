// Cost of the per-frame driver when there is nothing to do.
#include <benchmark/benchmark.h>

#include "fakes/fake_game.h"
#include "plugin/frame_driver.h"

namespace kestrovan {
namespace {

// The second event of a frame: the frame guard returns at once.
void BM_RunFrameSameFrame(benchmark::State& state) {
  ResetFakeWorld();
  g_fakeGame.recordTrace = false;
  g_fakeGame.frameCounter = 1;
  RunFrame();
  for (auto _ : state) {
    RunFrame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RunFrameSameFrame);

// A new frame with every step idle (settings window closed).
void BM_RunFrameIdleBody(benchmark::State& state) {
  ResetFakeWorld();
  g_fakeGame.recordTrace = false;
  uint32_t counter = 1;
  for (auto _ : state) {
    g_fakeGame.frameCounter = ++counter;
    RunFrame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RunFrameIdleBody);

}  // namespace
}  // namespace kestrovan
