// What looking at the pack costs a player who never presses a key nor paints: every call the
// module intercepts reads the clock, and a few dozen times a second looks at two keys and
// the folder's change notification. Beside them, a call with nothing else to do (a lock and
// unlock of a surface of another size, DirectDraw's own two calls under it) and the clock
// read alone, the floor of the look at every call.
#include <benchmark/benchmark.h>

#include <optional>

#include "ddraw_double.h"
#include "directdraw/fixed_entries.h"
#include "platform/pack_watch.h"
#include "replace/pack_keys.h"
#include "replace/pack_reload.h"
#include "replace/pack_watch.h"
#include "scratch.h"
#include "test_texture_state.h"

namespace {

using namespace testing_support;

struct Game {
  ScratchFolder folder;
  std::optional<WorkingDirectory> inside;

  Game() {
    folder.write("textures/config.cfg", "1234 = other.bmp\n");
    inside.emplace(folder.path());
    buildTextureState();
    recordDirectDraw().keepCalls = false;
  }
  ~Game() {
    dropTextureState();
    inside.reset();
  }
};

void ClockReadFloor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::ticks());
}

// Under Windows the clock moves, so this holds the looks themselves, spread over the calls.
void LookAtEveryCall(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    lookAtThePack();
    benchmark::ClobberMemory();
  }
}

// One look: both keys and the folder, nothing pressed, nothing written.
void OneLook(benchmark::State& state) {
  Game game;
  PackKeys keys;
  PackWatch watch;
  watch.changed();
  for (auto _ : state) {
    benchmark::DoNotOptimize(keys.look());
    benchmark::DoNotOptimize(watch.changed());
  }
}

// The untouched frame's call: a lock and unlock the module only passes on, the look included.
void UntouchedLockAndUnlock(benchmark::State& state) {
  Game game;
  DoubleSurface other({128, 128, 16, 0});
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  for (auto _ : state) {
    benchmark::DoNotOptimize(onLock(other.surface(), nullptr, &description, 0, nullptr));
    benchmark::DoNotOptimize(onUnlock(other.surface(), nullptr));
  }
}

BENCHMARK(ClockReadFloor);
BENCHMARK(LookAtEveryCall);
BENCHMARK(OneLook);
BENCHMARK(UntouchedLockAndUnlock);

}  // namespace

BENCHMARK_MAIN();
