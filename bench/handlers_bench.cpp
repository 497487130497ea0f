// What an unlock costs on each road, beside the least that road could cost, timed by turns:
// a replaced texture against the fingerprint's chain over the surface's words and one
// system read of 2 MiB; a stretched one against the chain and the fastest plain
// enlargement (floors.h). The test
// double's own work (its 2 MiB snapshot when a device context comes back) is kept out of the
// figures that are compared: the GDI road is timed on the device context itself.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ddraw_double.h"
#include "floors.h"
#include "replace/texture_state.h"
#include "platform/gdi.h"
#include "replace/fingerprint.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"
#include "replace/stretch.h"
#include "replace/texture_file.h"
#include "scratch.h"
#include "test_texture_state.h"

namespace {

using namespace testing_support;

void drawPicture(DoubleSurface& surface) {
  for (int y = 0; y < 256; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(surface.pixels() + y * 2048);
    for (int x = 0; x < 256; ++x) row[x] = static_cast<std::uint16_t>((x * 7 + y * 3) & 0x7FFF);
  }
}

std::string keyOf(const void* pixels) {
  char key[kKeyTextSize];
  writeKeyText(textureFingerprint(pixels, kTextureBytes), key);
  return key;
}

// A game folder whose catalogue holds the surface's key, with a file holding the same
// picture, so that every unlock finds it again; and other entries before it.
struct Game {
  ScratchFolder folder;
  std::optional<WorkingDirectory> inside;
  DoubleSurface surface;
  DoubleSurface others[4];

  explicit Game(bool catalogued) {
    drawPicture(surface);
    std::string catalogue;
    for (int i = 0; i < 100; ++i) catalogue += std::to_string(1000000 + i) + " = other.bmp\n";
    if (catalogued) catalogue += keyOf(surface.pixels()) + " = same.bmp\n";
    folder.write("textures/config.cfg", catalogue);
    unsigned char header[kTexturePixelOffset];
    writeTextureFileHeader(header);
    folder.write("textures/same.bmp",
                 std::string(reinterpret_cast<char*>(header), sizeof header) +
                     std::string(reinterpret_cast<char*>(surface.pixels()), kTextureBytes));
    inside.emplace(folder.path());
    buildTextureState();
    recordDirectDraw().keepCalls = false;
    // A few other surfaces stay locked, as in a game that streams textures.
    for (DoubleSurface& other : others) lock(other);
  }
  ~Game() {
    dropTextureState();
    inside.reset();
  }
  static void lock(DoubleSurface& s) {
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    onLock(s.surface(), nullptr, &description, 0, nullptr);
  }
};

// A floor's own surface: 2 MiB of memory already touched, at the same offset within its page
// as the game's surface, holding the same picture.
class FloorSurface {
 public:
  explicit FloorSurface(const unsigned char* like)
      : memory_(kTextureBytes + 2 * kPage),
        pixels_(memory_.data() + (kPage - reinterpret_cast<std::uintptr_t>(memory_.data()) % kPage) % kPage +
                reinterpret_cast<std::uintptr_t>(like) % kPage) {
    std::memcpy(pixels_, like, kTextureBytes);
  }
  unsigned char* pixels() { return pixels_; }

 private:
  static constexpr std::size_t kPage = 4096;
  std::vector<unsigned char> memory_;
  unsigned char* pixels_;
};

ULONG TEXLIFT_METHOD lastRelease(IDirectDrawSurface*) { return 0; }

// A texture made anew each time: the surface's last Release takes along what the module
// remembers of it, so that its unlock does the whole work again, not the one fingerprint of
// a texture locked again unchanged (relock_bench).
void lockAndUnlock(DoubleSurface& surface) {
  handleRelease(lastRelease, surface.surface());
  Game::lock(surface);
  benchmark::DoNotOptimize(onUnlock(surface.surface(), nullptr));
}

std::uint32_t chain(const unsigned char* pixels) { return memoryChain(pixels, kFingerprintChainSteps); }

void UnlockPassThrough(benchmark::State& state) {
  Game game(false);
  for (auto _ : state) benchmark::DoNotOptimize(onUnlock(game.surface.surface(), nullptr));
}

void RegistrySearch(benchmark::State& state) {
  Game game(false);
  for (auto _ : state) {
    LockRecord record{};
    benchmark::DoNotOptimize(textureState().lockRegistry.take(game.surface.surface(), record));
  }
}

// The stretched road, lock and unlock of a texture that is not catalogued (16-bit rows 2,048
// bytes apart), against the fingerprint's chain and the fastest plain enlargement.
void UnlockStretched(benchmark::State& state) {
  Game game(false);
  FloorSurface floor(game.surface.pixels());
  againstFloor(
      state, 1e-6, "floor_us", [&] { lockAndUnlock(game.surface); },
      [&] {
        benchmark::DoNotOptimize(chain(floor.pixels()));
        enlargeFloor(floor.pixels());
        benchmark::ClobberMemory();
      });
}

// The module's enlargement alone, against the floor's, which must give the same pixels.
void Enlarge(benchmark::State& state) {
  Game game(false);
  FloorSurface floor(game.surface.pixels());
  enlargeCorner(game.surface.pixels());
  enlargeFloor(floor.pixels());
  if (std::memcmp(game.surface.pixels(), floor.pixels(), kTextureBytes) != 0) {
    state.SkipWithError("the floor's enlargement gives other pixels");
    return;
  }
  againstFloor(
      state, 1e-6, "floor_us",
      [&] {
        enlargeCorner(game.surface.pixels());
        benchmark::ClobberMemory();
      },
      [&] {
        enlargeFloor(floor.pixels());
        benchmark::ClobberMemory();
      });
}

// The GDI road for every other lock: the fingerprint and StretchBlt on the surface's device
// context, without the double's snapshot in ReleaseDC, against the same floor.
void FingerprintAndGdiStretch(benchmark::State& state) {
  Game game(false);
  FloorSurface floor(game.surface.pixels());
  HDC dc = nullptr;
  game.surface.getDC(&dc);
  againstFloor(
      state, 1e-6, "floor_us",
      [&] {
        benchmark::DoNotOptimize(textureFingerprint(game.surface.pixels(), kTextureBytes));
        benchmark::DoNotOptimize(platform::stretchBlt(dc, 0, 0, kTextureSide, kTextureSide, dc, 0,
                                                      0, kSourceSide, kSourceSide, SRCCOPY));
        benchmark::ClobberMemory();
      },
      [&] {
        benchmark::DoNotOptimize(chain(floor.pixels()));
        enlargeFloor(floor.pixels());
        benchmark::ClobberMemory();
      });
}

// The replaced road, lock and unlock of a catalogued texture, against the fingerprint's chain
// and one system read of the file's 2 MiB of pixels into the floor's surface.
void UnlockReplaced(benchmark::State& state) {
  Game game(true);
  FloorSurface floor(game.surface.pixels());
  againstFloor(
      state, 1e-6, "floor_us", [&] { lockAndUnlock(game.surface); },
      [&] {
        benchmark::DoNotOptimize(chain(floor.pixels()));
        benchmark::DoNotOptimize(
            readFloor("textures/same.bmp", kTexturePixelOffset, floor.pixels(), kTextureBytes));
        benchmark::ClobberMemory();
      });
}

// The module's reader alone, against the same read.
void LoadReplacement(benchmark::State& state) {
  Game game(true);
  FloorSurface floor(game.surface.pixels());
  againstFloor(
      state, 1e-6, "floor_us",
      [&] {
        benchmark::DoNotOptimize(loadReplacementTexture("textures\\same.bmp", game.surface.pixels()));
        benchmark::ClobberMemory();
      },
      [&] {
        benchmark::DoNotOptimize(
            readFloor("textures/same.bmp", kTexturePixelOffset, floor.pixels(), kTextureBytes));
        benchmark::ClobberMemory();
      });
}

BENCHMARK(UnlockPassThrough);
BENCHMARK(RegistrySearch);
BENCHMARK(UnlockStretched)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Enlarge)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FingerprintAndGdiStretch)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(UnlockReplaced)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadReplacement)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
