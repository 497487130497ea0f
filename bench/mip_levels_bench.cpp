// The smaller levels of an enlarged mipmap chain (512 down to 4 under a 1024x1024 top, as
// the module makes them for a game's chain of nine), beside one 2x2 pass over the same
// levels on whole words with the format's masks fixed at compile time (floors.h), by turns.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "floors.h"
#include "platform/directdraw.h"
#include "replace/mip_levels.h"

namespace {

struct Chain {
  int bytesPerPixel;
  std::vector<std::vector<unsigned char>> levels;  // the top first

  explicit Chain(int bytes) : bytesPerPixel(bytes) {
    std::uint32_t x = 1;
    for (int side = 1024; side >= 4; side /= 2) {
      levels.emplace_back(static_cast<std::size_t>(side) * side * bytes);
      for (unsigned char& byte : levels.back()) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(x >> 24);
      }
    }
  }
  LONG pitch(std::size_t level) const { return (LONG{1024} >> level) * bytesPerPixel; }
};

void Levels(benchmark::State& state, const PixelMasks& masks, FloorFormat format) {
  Chain module(static_cast<int>(masks.bits / 8));
  Chain floor(static_cast<int>(masks.bits / 8));
  againstFloor(
      state, 1e-6, "floor_us",
      [&] {
        for (std::size_t i = 1; i < module.levels.size(); ++i) {
          halveLevel(module.levels[i - 1].data(), module.pitch(i - 1), module.levels[i].data(),
                     module.pitch(i), 1024 >> i, masks);
        }
        benchmark::ClobberMemory();
      },
      [&] {
        for (std::size_t i = 1; i < floor.levels.size(); ++i) {
          halveFloor(format, floor.levels[i - 1].data(), floor.pitch(i - 1), floor.levels[i].data(),
                     floor.pitch(i), 1024 >> i);
        }
        benchmark::ClobberMemory();
      });
}

void Levels565(benchmark::State& s) {
  Levels(s, {16, 0xF800, 0x07E0, 0x001F, 0}, FloorFormat::rgb565);
}
void Levels1555(benchmark::State& s) {
  Levels(s, {16, 0x7C00, 0x03E0, 0x001F, 0x8000}, FloorFormat::argb1555);
}
void Levels8888(benchmark::State& s) {
  Levels(s, {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, FloorFormat::argb8888);
}

BENCHMARK(Levels565)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Levels1555)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Levels8888)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
