// The fingerprint against the memory floor, and the catalogue at three sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/texture_catalogue.h"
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
