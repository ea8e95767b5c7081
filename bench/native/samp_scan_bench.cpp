// The four client patterns scanned over a code section of the real client's size,
// against memchr over the same bytes as the floor of a byte-by-byte pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "samp/client_build.h"

namespace {

// Times kestrovan::ScanPattern with four byte patterns over one shared buffer of pseudo-random
// bytes, with std::memchr over a copy of it as the yardstick. CodeBytes builds the buffer on first
// use and gives each benchmark the same bytes. Two benchmarks time the scans and the memchr passes
// apart; the third times both within each iteration and reports their ratio.
constexpr size_t kCodeSize = 2'500'000;

const std::vector<uint8_t>& CodeBytes() {
  // x86-like noise: prologue bytes appear often, so the first-byte filter is tested.
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(kCodeSize);
    std::mt19937 rng(7);
    const uint8_t common[] = {0x83, 0xEC, 0x8B, 0x51, 0x56, 0x81, 0x55, 0xE8, 0x00, 0xFF};
    // A third of the bytes come from the ten common ones, which include the first byte of each
    // pattern (0x83, 0x81, 0x51). Such a byte turns up with chance 1/3 * 1/10 + 2/3 * 1/256, about
    // 3.6 %, or some 90,000 times in the buffer, against 0.4 % in uniform noise.
    for (auto& x : b) x = (rng() % 3 == 0) ? common[rng() % 10] : uint8_t(rng());
    return b;
  }();
  return bytes;
}

const uint8_t kP1[] = {0x83, 0xEC, 0x14, 0x53, 0x55, 0x56, 0x57, 0x8B, 0xF9, 0x8B, 0x47, 0x28, 0x85, 0xC0};
const uint8_t kP2[] = {0x83, 0xEC, 0x10, 0x53, 0x56, 0x57, 0x8B, 0x7C, 0x24, 0x20, 0x33,
                       0xDB, 0x3B, 0xFB, 0x8B, 0xF1, 0x7D, 0x17, 0x39, 0x5E, 0x28};
const uint8_t kP3[] = {0x81, 0xEC, 0xB0, 0x01, 0x00, 0x00, 0x53, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x28, 0x85, 0xC0};
const uint8_t kP4[] = {0x51, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x04, 0x3D, 0xFF, 0xFF, 0x00, 0x00};
// One mask serves the four patterns, as each call passes its own length. It must cover the
// longest, kP2 with 21 bytes, so a longer pattern needs a longer mask.
constexpr char kMask[] = "xxxxxxxxxxxxxxxxxxxxx";

void BM_FourClientScans(benchmark::State& state) {
  const auto& code = CodeBytes();
  for (auto _ : state) {
    benchmark::DoNotOptimize(kestrovan::ScanPattern(code.data(), code.size(), kP1, kMask, sizeof kP1));
    benchmark::DoNotOptimize(kestrovan::ScanPattern(code.data(), code.size(), kP2, kMask, sizeof kP2));
    benchmark::DoNotOptimize(kestrovan::ScanPattern(code.data(), code.size(), kP3, kMask, sizeof kP3));
    benchmark::DoNotOptimize(kestrovan::ScanPattern(code.data(), code.size(), kP4, kMask, sizeof kP4));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 4 * int64_t(code.size()));
}
BENCHMARK(BM_FourClientScans)->Unit(benchmark::kMillisecond);

// Four memchr passes for a byte that never occurs: the same bytes, the same count.
void BM_FourMemchrPasses(benchmark::State& state) {
  std::vector<uint8_t> code = CodeBytes();
  // The noise holds 0xCC about once in 384 bytes, and memchr would stop at the first one. With it
  // replaced, each pass reads to the end.
  std::replace(code.begin(), code.end(), uint8_t(0xCC), uint8_t(0xCD));
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(std::memchr(code.data(), 0xCC, code.size()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 4 * int64_t(code.size()));
}
BENCHMARK(BM_FourMemchrPasses)->Unit(benchmark::kMillisecond);

// Both in the same run, alternating, so the ratio compares like with like.
void BM_FourScansAgainstMemchr(benchmark::State& state) {
  const auto& code = CodeBytes();
  std::vector<uint8_t> plain = code;
  std::replace(plain.begin(), plain.end(), uint8_t(0xCC), uint8_t(0xCD));
  using Clock = std::chrono::steady_clock;
  double scanSeconds = 0, memchrSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(kestrovan::ScanPattern(code.data(), code.size(), kP1, kMask, sizeof kP1));
    benchmark::DoNotOptimize(kestrovan::ScanPattern(code.data(), code.size(), kP2, kMask, sizeof kP2));
    benchmark::DoNotOptimize(kestrovan::ScanPattern(code.data(), code.size(), kP3, kMask, sizeof kP3));
    benchmark::DoNotOptimize(kestrovan::ScanPattern(code.data(), code.size(), kP4, kMask, sizeof kP4));
    const auto t1 = Clock::now();
    for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(std::memchr(plain.data(), 0xCC, plain.size()));
    const auto t2 = Clock::now();
    scanSeconds += std::chrono::duration<double>(t1 - t0).count();
    memchrSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["scans_ms"] = scanSeconds / n * 1e3;
  state.counters["memchr_ms"] = memchrSeconds / n * 1e3;
  // Taken from the summed times, so long iterations weigh more: 0.6 s of scans over 0.2 s of
  // memchr gives 3.
  state.counters["ratio_to_memchr"] = memchrSeconds > 0 ? scanSeconds / memchrSeconds : 0;
  state.counters["code_MB"] = static_cast<double>(code.size()) / 1e6;
}
BENCHMARK(BM_FourScansAgainstMemchr)->Unit(benchmark::kMillisecond);

}  // namespace
