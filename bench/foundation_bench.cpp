// The fingerprint against the memory floor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "replace/fingerprint.h"
#include "replace/texture_constants.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define TEXLIFT_HAS_TSC 1
#endif

namespace {

std::vector<std::uint32_t> surfaceWords() {
  std::vector<std::uint32_t> words(kTextureBytes / 4);
  std::uint32_t x = 12345;
  for (auto& w : words) w = x = x * 1664525u + 1013904223u;
  return words;
}

template <class Body>
void perSurface(benchmark::State& state, Body body) {
  const auto words = surfaceWords();
#if TEXLIFT_HAS_TSC
  std::uint64_t cycles = 0;
#endif
  for (auto _ : state) {
#if TEXLIFT_HAS_TSC
    const std::uint64_t start = __rdtsc();
#endif
    benchmark::DoNotOptimize(body(words.data()));
#if TEXLIFT_HAS_TSC
    cycles += __rdtsc() - start;
#endif
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kTextureBytes);
#if TEXLIFT_HAS_TSC
  // Time-stamp counter ticks, which run at the nominal clock.
  state.counters["tsc/word"] = static_cast<double>(cycles) /
                               (static_cast<double>(state.iterations()) * (kTextureBytes / 4));
#endif
}

void Fingerprint(benchmark::State& state) {
  perSurface(state, [](const std::uint32_t* words) {
    return textureFingerprint(words, kTextureBytes);
  });
}

// The floor: the same words, read once and summed.
void PlainSum(benchmark::State& state) {
  perSurface(state, [](const std::uint32_t* words) {
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < kTextureBytes / 4; ++i) sum += words[i];
    return sum;
  });
}

BENCHMARK(Fingerprint);
BENCHMARK(PlainSum);

}  // namespace

BENCHMARK_MAIN();
