// What a lock and unlock of a surface the module leaves as the game made it costs beside
// DirectDraw's own two calls on it, timed by turns in runs of pairs: a 128x128 and a 512x512
// texture, and a 256x256 render target, while 64 enlarged textures are known. An iteration is
// a run of 256 pairs; the counters own_ns and over_ns are DirectDraw's own time for a pair and
// what the module adds to it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <vector>

#include "ddraw_double.h"
#include "directdraw/fixed_entries.h"
#include "platform/directdraw.h"
#include "replace/handlers.h"
#include "scratch.h"
#include "test_texture_state.h"

namespace {

using namespace testing_support;

IDirectDraw* const kDirectDraw = reinterpret_cast<IDirectDraw*>(0xD1D0);

DDSURFACEDESC request(DWORD side, DWORD caps) {
  DDSURFACEDESC asked{};
  asked.dwSize = sizeof asked;
  asked.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  asked.dwWidth = asked.dwHeight = side;
  asked.ddsCaps.dwCaps = caps;
  asked.ddpfPixelFormat.dwSize = sizeof asked.ddpfPixelFormat;
  asked.ddpfPixelFormat.dwFlags = DDPF_RGB;
  asked.ddpfPixelFormat.dwRGBBitCount = 16;
  asked.ddpfPixelFormat.dwRBitMask = 0xF800;
  asked.ddpfPixelFormat.dwGBitMask = 0x07E0;
  asked.ddpfPixelFormat.dwBBitMask = 0x001F;
  return asked;
}

IDirectDrawSurface* made(DWORD side, DWORD caps) {
  IDirectDrawSurface* surface = nullptr;
  DDSURFACEDESC asked = request(side, caps);
  onCreateSurface(kDirectDraw, &asked, &surface, nullptr);
  return surface;
}

constexpr DWORD kTexture = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;

struct Game {
  ScratchFolder folder;
  std::optional<WorkingDirectory> inside;
  std::vector<IDirectDrawSurface*> enlarged;

  Game() {
    folder.write("textures/config.cfg", "1234 = other.bmp\n");
    inside.emplace(folder.path());
    recordDirectDraw().keepCalls = false;
    buildTextureState();
    for (int i = 0; i < 64; ++i) enlarged.push_back(made(256, kTexture));
  }
  ~Game() {
    for (IDirectDrawSurface* surface : enlarged) platform::surfaceRelease(surface);
    dropTextureState();
    inside.reset();
    recordDirectDraw();
  }
};

constexpr int kPairs = 256;

void Untouched(benchmark::State& state, DWORD side, DWORD caps) {
  Game game;
  IDirectDrawSurface* surface = made(side, caps);
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  const LockMethod lock = lockTrampoline;
  const UnlockMethod unlock = unlockTrampoline;
  using Clock = std::chrono::steady_clock;
  double module = 0;
  double own = 0;
  bool ownFirst = false;
  for (auto _ : state) {
    double taken = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool isOwn = (turn == 0) == ownFirst;
      const auto start = Clock::now();
      for (int pair = 0; pair < kPairs; ++pair) {
        if (isOwn) {
          benchmark::DoNotOptimize(lock(surface, nullptr, &description, DDLOCK_WAIT, nullptr));
          benchmark::DoNotOptimize(unlock(surface, nullptr));
        } else {
          benchmark::DoNotOptimize(onLock(surface, nullptr, &description, DDLOCK_WAIT, nullptr));
          benchmark::DoNotOptimize(onUnlock(surface, nullptr));
        }
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      (isOwn ? own : taken) += seconds;
    }
    ownFirst = !ownFirst;
    module += taken;
    state.SetIterationTime(taken);
  }
  const double pairs = static_cast<double>(state.iterations()) * kPairs;
  state.counters["own_ns"] = own / pairs * 1e9;
  state.counters["over_ns"] = (module - own) / pairs * 1e9;
  platform::surfaceRelease(surface);
}

void Texture128(benchmark::State& s) { Untouched(s, 128, kTexture); }
void RenderTarget256(benchmark::State& s) {
  Untouched(s, 256, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY);
}
void Texture512(benchmark::State& s) { Untouched(s, 512, kTexture); }

BENCHMARK(Texture128)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderTarget256)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Texture512)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
