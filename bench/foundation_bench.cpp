// The fingerprint against the floor of its step and the memory floor, in core cycles; the
// catalogue at three sizes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/texture_catalogue.h"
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

std::string catalogueFile(int entries) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("texlift-bench-" + std::to_string(entries) + ".cfg");
  if (!std::filesystem::exists(path)) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    std::fputs("; generated for the benchmark\n", file);
    for (int i = 0; i < entries; ++i) std::fprintf(file, "%x = texture_%06d.bmp\n", 0x10000000 + i, i);
    std::fclose(file);
  }
  return path.string();
}

void CatalogueLoad(benchmark::State& state) {
  const std::string path = catalogueFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TextureCatalogue catalogue;
    benchmark::DoNotOptimize(catalogue.load(path.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A key that is not there walks the whole catalogue: the unlock's worst case.
void CatalogueLookupMiss(benchmark::State& state) {
  TextureCatalogue catalogue;
  catalogue.load(catalogueFile(static_cast<int>(state.range(0))).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(catalogue.fileFor("fedcba98"));
}

void CatalogueLookupLast(benchmark::State& state) {
  TextureCatalogue catalogue;
  catalogue.load(catalogueFile(static_cast<int>(state.range(0))).c_str());
  char key[kKeyTextSize];
  writeKeyText(0x10000000u + static_cast<std::uint32_t>(state.range(0)) - 1, key);
  for (auto _ : state) benchmark::DoNotOptimize(catalogue.fileFor(key));
}

BENCHMARK(CatalogueLoad)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(CatalogueLookupMiss)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(CatalogueLookupLast)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
