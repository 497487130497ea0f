// The fingerprint against the floor of its step and the memory floor, in core cycles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "floors.h"
#include "replace/fingerprint.h"
#include "replace/texture_constants.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kWords = kTextureBytes / 4;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::uint32_t> surfaceWords() {
  std::vector<std::uint32_t> words(kWords);
  std::uint32_t x = 12345;
  for (auto& w : words) w = x = x * 1664525u + 1013904223u;
  return words;
}

// Runs body over one surface's words per iteration; reports core cycles per word.
template <class Body>
void perSurface(benchmark::State& state, Body body) {
  const auto words = surfaceWords();
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(body(words.data()));
  const double seconds = secondsSince(start);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTextureBytes);
  state.counters["cycles/word"] =
      seconds / secondsPerCycle() / (static_cast<double>(state.iterations()) * kWords);
}

void Fingerprint(benchmark::State& state) {
  perSurface(state, [](const std::uint32_t* words) {
    return textureFingerprint(words, kTextureBytes);
  });
}

// The memory floor: the same words, read once and summed.
void PlainSum(benchmark::State& state) {
  perSurface(state, [](const std::uint32_t* words) {
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < kWords; ++i) sum += words[i];
    return sum;
  });
}

// The floor of the step itself: the fingerprint and the register-only chain of as many
// steps, run by turns so that both see the same clock; their ratio is the figure to watch.
void FingerprintOverChain(benchmark::State& state) {
  const auto words = surfaceWords();
  double fingerprintSeconds = 0;
  double chainSeconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(textureFingerprint(words.data(), kTextureBytes));
    fingerprintSeconds += secondsSince(start);
    start = Clock::now();
    benchmark::DoNotOptimize(registerChain(words[0], words[1], kWords));
    chainSeconds += secondsSince(start);
  }
  const double cycles = secondsPerCycle() * static_cast<double>(state.iterations()) * kWords;
  state.counters["fingerprint_cycles/word"] = fingerprintSeconds / cycles;
  state.counters["chain_cycles/step"] = chainSeconds / cycles;
  state.counters["ratio"] = fingerprintSeconds / chainSeconds;
}

// The calibration itself, as the clock it implies.
void DependentAdd(benchmark::State& state) {
  double perCycle = 0;
  for (auto _ : state) benchmark::DoNotOptimize(perCycle = secondsPerCycle());
  state.counters["GHz"] = 1e-9 / perCycle;
}

BENCHMARK(Fingerprint);
BENCHMARK(FingerprintOverChain);
BENCHMARK(PlainSum);
BENCHMARK(DependentAdd);

}  // namespace

BENCHMARK_MAIN();
