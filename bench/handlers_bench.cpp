// What an unlock costs on each path, beside the least that path could cost: a replaced
// texture against the fingerprint, reading the file and copying 2 MiB; a stretched one
// against the fingerprint and the enlargement. The test double's own work (its 2 MiB
// snapshot when a device context comes back) is kept out of the figures that are compared:
// the GDI road is timed on the device context itself.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ddraw_double.h"
#include "module/texture_state.h"
#include "platform/gdi.h"
#include "replace/fingerprint.h"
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

void LockUnlockMiss(benchmark::State& state) {
  Game game(false);
  for (auto _ : state) {
    Game::lock(game.surface);
    benchmark::DoNotOptimize(onUnlock(game.surface.surface(), nullptr));
  }
}

// The stretched road as the handler takes it for a 16-bit lock with rows 2,048 bytes apart.
void FingerprintAndEnlarge(benchmark::State& state) {
  Game game(false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(textureFingerprint(game.surface.pixels(), kTextureBytes));
    enlargeCorner(game.surface.pixels());
    benchmark::ClobberMemory();
  }
}

// The GDI road for every other lock: the fingerprint and StretchBlt on the surface's device
// context, without the double's snapshot in ReleaseDC.
void FingerprintAndGdiStretch(benchmark::State& state) {
  Game game(false);
  HDC dc = nullptr;
  game.surface.getDC(&dc);
  for (auto _ : state) {
    benchmark::DoNotOptimize(textureFingerprint(game.surface.pixels(), kTextureBytes));
    benchmark::DoNotOptimize(platform::stretchBlt(dc, 0, 0, kTextureSide, kTextureSide, dc, 0,
                                                  0, kSourceSide, kSourceSide, SRCCOPY));
    benchmark::ClobberMemory();
  }
}

// The enlargement alone, against writing 2 MiB at all.
void EnlargeCorner(benchmark::State& state) {
  std::vector<unsigned char> surface(kTextureBytes, 1);
  for (auto _ : state) {
    enlargeCorner(surface.data());
    benchmark::ClobberMemory();
  }
}

void Write2MiB(benchmark::State& state) {
  std::vector<unsigned char> surface(kTextureBytes, 1);
  unsigned char value = 0;
  for (auto _ : state) {
    std::memset(surface.data(), ++value, surface.size());
    benchmark::ClobberMemory();
  }
}

void LockUnlockHit(benchmark::State& state) {
  Game game(true);
  for (auto _ : state) {
    Game::lock(game.surface);
    benchmark::DoNotOptimize(onUnlock(game.surface.surface(), nullptr));
  }
}

void FingerprintReadAndCopy(benchmark::State& state) {
  Game game(true);
  std::vector<unsigned char> file(kTextureFileBytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(textureFingerprint(game.surface.pixels(), kTextureBytes));
    std::FILE* in = std::fopen("textures/same.bmp", "rb");
    benchmark::DoNotOptimize(std::fread(file.data(), 1, file.size(), in));
    std::fclose(in);
    std::memcpy(game.surface.pixels(), file.data() + kTexturePixelOffset, kTextureBytes);
    benchmark::ClobberMemory();
  }
}

// The replaced road once the reader's own open stands in for the handler's probe.
void FingerprintAndLoad(benchmark::State& state) {
  Game game(true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(textureFingerprint(game.surface.pixels(), kTextureBytes));
    benchmark::DoNotOptimize(loadReplacementTexture("textures\\same.bmp", game.surface.pixels()));
  }
}

BENCHMARK(UnlockPassThrough);
BENCHMARK(RegistrySearch);
BENCHMARK(LockUnlockMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(FingerprintAndEnlarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(FingerprintAndGdiStretch)->Unit(benchmark::kMicrosecond);
BENCHMARK(EnlargeCorner)->Unit(benchmark::kMicrosecond);
BENCHMARK(Write2MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(LockUnlockHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(FingerprintAndLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(FingerprintReadAndCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
