// What knowing its own output costs an unlock, beside the unlock's floor, one fingerprint of
// 2 MiB: a texture locked again unchanged (the steady state of a game that looks at its
// textures) takes that one pass and nothing more; the three fingerprints of what was made
// are paid once per key, and again only when the game draws into a texture anew.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>

#include "ddraw_double.h"
#include "replace/texture_state.h"
#include "replace/fingerprint.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"
#include "replace/texture_constants.h"
#include "scratch.h"
#include "test_texture_state.h"

namespace {

using namespace testing_support;

struct Game {
  ScratchFolder folder;
  std::optional<WorkingDirectory> inside;
  DoubleSurface surface;

  Game() {
    for (int y = 0; y < 256; ++y) {
      auto* row = reinterpret_cast<std::uint16_t*>(surface.pixels() + y * 2048);
      for (int x = 0; x < 256; ++x) row[x] = static_cast<std::uint16_t>((x * 7 + y * 3) & 0x7FFF);
    }
    folder.write("textures/config.cfg", "1234 = other.bmp\n");
    inside.emplace(folder.path());
    buildTextureState();
    recordDirectDraw().keepCalls = false;
    lockAndUnlock();  // stretched: from now on the surface holds what the module made
  }
  ~Game() {
    dropTextureState();
    inside.reset();
  }
  void lockAndUnlock() {
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    onLock(surface.surface(), nullptr, &description, 0, nullptr);
    onUnlock(surface.surface(), nullptr);
  }
};

void Fingerprint(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    benchmark::DoNotOptimize(textureFingerprint(game.surface.pixels(), kTextureBytes));
  }
}

void LockedAgainUnchanged(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    game.lockAndUnlock();
    benchmark::ClobberMemory();
  }
}

// The key of the game's 256x256 picture, as it reads on a fresh 1024x1024 surface: the
// chain goes over the whole 2 MiB, but only the picture's 128 KiB are read.
void PictureKey(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pictureKey(game.surface.pixels(), kTexturePitch, kSourceSide, 2));
  }
}

// A surface of another size, locked and unlocked every frame: what the module now asks of
// its memory of surfaces at each lock, against DirectDraw's own two calls alone.
void LockAndUnlockAnotherSize(benchmark::State& state) {
  Game game;
  DoubleSurface other({128, 128, 16, 0});
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  for (auto _ : state) {
    benchmark::DoNotOptimize(onLock(other.surface(), nullptr, &description, 0, nullptr));
    benchmark::DoNotOptimize(onUnlock(other.surface(), nullptr));
  }
}

void DirectDrawsOwnLockAndUnlock(benchmark::State& state) {
  Game game;
  DoubleSurface other({128, 128, 16, 0});
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  const LockMethod lock = lockTrampoline;
  const UnlockMethod unlock = unlockTrampoline;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lock(other.surface(), nullptr, &description, 0, nullptr));
    benchmark::DoNotOptimize(unlock(other.surface(), nullptr));
  }
}

BENCHMARK(Fingerprint)->Unit(benchmark::kMicrosecond);
BENCHMARK(LockAndUnlockAnotherSize);
BENCHMARK(DirectDrawsOwnLockAndUnlock);
BENCHMARK(LockedAgainUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(PictureKey)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
