// What telling texlift.log of every texture costs the unlock: a key met again, the steady
// state, against one read of a table as large, and the 2 MiB fingerprint every unlock of a
// texture pays anyway beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "floors.h"
#include "replace/fingerprint.h"
#include "replace/texture_constants.h"
#include "replace/texture_outcomes.h"
#include "scratch.h"

namespace {

using namespace testing_support;

constexpr std::uint32_t kKeys = TextureOutcomes::kMostNamed;

std::uint32_t keyOf(std::uint32_t i) { return i * 2654435761u + 1; }

// Outcomes whose keys have all been met once, their lines in a log of a scratch folder.
struct Met {
  ScratchFolder folder;
  WorkingDirectory inside{folder.path()};
  std::unique_ptr<TextureOutcomes> outcomes = std::make_unique<TextureOutcomes>();
  Met() {
    for (std::uint32_t i = 0; i < kKeys; ++i) outcomes->note(keyOf(i), TextureOutcome::stretched);
  }
};

void KeyMetAgain(benchmark::State& state) {
  Met met;
  std::uint32_t i = 0;
  for (auto _ : state) {
    met.outcomes->note(keyOf(i), TextureOutcome::stretched);
    i = i + 1 == kKeys ? 0 : i + 1;
  }
}

void TableReadFloor(benchmark::State& state) {
  std::vector<std::uint32_t> table(TextureOutcomes::kSlots, 1);
  std::uint32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tableReadFloor(table.data(), TextureOutcomes::kSlots, keyOf(i)));
    i = i + 1 == kKeys ? 0 : i + 1;
  }
}

void UnlocksFingerprint(benchmark::State& state) {
  std::vector<unsigned char> surface(kTextureBytes, 3);
  for (auto _ : state) {
    benchmark::DoNotOptimize(textureFingerprint(surface.data(), kTextureBytes));
  }
}

BENCHMARK(KeyMetAgain);
BENCHMARK(TableReadFloor);
BENCHMARK(UnlocksFingerprint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
