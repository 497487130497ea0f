// What the game's unlock of an enlarged texture costs on each road, beside the least that
// road could cost, timed by turns: the game draws its 256x256 picture into its view and
// unlocks, and the module makes the 1024x1024 texture from it. The floors: the key's chain,
// which runs over the whole 2 MiB of a fresh surface though only the picture's 128 KiB are
// read, then the road's own work: one system read of the file's 2 MiB (replaced), the fastest
// plain enlargement (stretched), or the picture's copy into the corner and the rest cleared
// (kept). Three ways a game draws: a new picture each time (a staging surface reused, an
// animated texture), the same picture again, and a read-only lock, which costs nothing more.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ddraw_double.h"
#include "floors.h"
#include "platform/directdraw.h"
#include "replace/fingerprint.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"
#include "replace/texture_constants.h"
#include "replace/texture_file.h"
#include "replace/texture_state.h"
#include "scratch.h"
#include "test_texture_state.h"

namespace {

using namespace testing_support;

IDirectDraw* const kDirectDraw = reinterpret_cast<IDirectDraw*>(0xD1D0);
constexpr int kPictureBytes = kSourceSide * kSourceSide * 2;

enum class Road { replaced, kept, stretched };

DDSURFACEDESC textureRequest() {
  DDSURFACEDESC request{};
  request.dwSize = sizeof request;
  request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  request.dwWidth = request.dwHeight = kSourceSide;
  request.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  request.ddpfPixelFormat.dwSize = sizeof request.ddpfPixelFormat;
  request.ddpfPixelFormat.dwFlags = DDPF_RGB;
  request.ddpfPixelFormat.dwRGBBitCount = 16;
  request.ddpfPixelFormat.dwRBitMask = 0x7C00;
  request.ddpfPixelFormat.dwGBitMask = 0x03E0;
  request.ddpfPixelFormat.dwBBitMask = 0x001F;
  return request;
}

std::vector<unsigned char> picture(unsigned seed) {
  std::vector<unsigned char> pixels(kPictureBytes);
  std::uint32_t x = seed * 2654435761u + 1;
  for (unsigned char& byte : pixels) {
    x = x * 1664525u + 1013904223u;
    byte = static_cast<unsigned char>(x >> 24);
  }
  return pixels;
}

std::string keyOf(const std::vector<unsigned char>& pixels) {
  char key[kKeyTextSize];
  writeKeyText(pictureKey(pixels.data(), kSourceSide * 2, kSourceSide, 2), key);
  return key;
}

// A game folder, the module's state, and one enlarged texture of the double's DirectDraw;
// its pictures are catalogued for the replaced and kept roads.
struct Game {
  ScratchFolder folder;
  std::optional<WorkingDirectory> inside;
  std::vector<std::vector<unsigned char>> pictures;
  IDirectDrawSurface* texture = nullptr;

  Game(Road road, int pictureCount) {
    std::string catalogue;
    for (int i = 0; i < 100; ++i) catalogue += std::to_string(1000000 + i) + " = other.bmp\n";
    for (int i = 0; i < pictureCount; ++i) {
      pictures.push_back(picture(static_cast<unsigned>(i)));
      if (road == Road::replaced) catalogue += keyOf(pictures.back()) + " = same.bmp\n";
      if (road == Road::kept) catalogue += keyOf(pictures.back()) + " = missing.bmp\n";
    }
    folder.write("textures/config.cfg", catalogue);
    unsigned char header[kTexturePixelOffset];
    writeTextureFileHeader(header);
    folder.write("textures/same.bmp", std::string(reinterpret_cast<char*>(header), sizeof header) +
                                          std::string(kTextureBytes, '\x11'));
    inside.emplace(folder.path());
    recordDirectDraw().keepCalls = false;
    buildTextureState();
    DDSURFACEDESC request = textureRequest();
    onCreateSurface(kDirectDraw, &request, &texture, nullptr);
  }
  ~Game() {
    if (texture != nullptr) platform::surfaceRelease(texture);
    dropTextureState();
    inside.reset();
    recordDirectDraw();
  }

  // The game's lock, its picture drawn (or nothing, read-only), and its unlock.
  void upload(const std::vector<unsigned char>* drawn, DWORD flags = DDLOCK_WAIT) {
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    platform::surfaceLock(texture, &locked, flags);
    if (drawn != nullptr) {
      for (int y = 0; y < kSourceSide; ++y) {
        std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                    drawn->data() + y * kSourceSide * 2, kSourceSide * 2);
      }
    }
    platform::surfaceUnlock(texture);
  }
};

// The floor's own memory: the picture, and a texture of 2 MiB already touched.
struct FloorMemory {
  std::vector<unsigned char> texture = std::vector<unsigned char>(kTextureBytes, 0);
  std::vector<unsigned char> picture = std::vector<unsigned char>(kPictureBytes, 0);
};

// The key's chain: the steps of the picture's words read from memory, then the steps of the
// zeros, which read nothing, as no fingerprint can do less.
std::uint32_t keyFloor(const FloorMemory& floor) {
  std::uint32_t h = 0;
  for (int row = 0; row < kSourceSide; ++row) {
    h ^= memoryChain(floor.picture.data() + row * kSourceSide * 2, kSourceSide / 2);
    h = zeroChain(h, (kTextureSide - kSourceSide) / 2);
  }
  return zeroChain(h, (kTextureSide - kSourceSide) * kTextureSide / 2);
}

void roadFloor(Road road, FloorMemory& floor) {
  benchmark::DoNotOptimize(keyFloor(floor));
  switch (road) {
    case Road::replaced:
      benchmark::DoNotOptimize(readFloor("textures/same.bmp", kTexturePixelOffset,
                                         floor.texture.data(), kTextureBytes));
      break;
    case Road::stretched:
      for (int y = 0; y < kSourceSide; ++y) {
        std::memcpy(floor.texture.data() + y * kTexturePitch, floor.picture.data() + y * 512, 512);
      }
      enlargeFloor(floor.texture.data());
      break;
    case Road::kept:
      for (int y = 0; y < kTextureSide; ++y) {
        unsigned char* row = floor.texture.data() + y * kTexturePitch;
        if (y < kSourceSide) {
          std::memcpy(row, floor.picture.data() + y * 512, 512);
          std::memset(row + 512, 0, kTexturePitch - 512);
        } else {
          std::memset(row, 0, kTexturePitch);
        }
      }
      break;
  }
  benchmark::ClobberMemory();
}

// A new picture at every unlock, of two taking turns: every unlock makes the texture.
void NewPictureEachTime(benchmark::State& state, Road road) {
  Game game(road, 2);
  FloorMemory floor;
  int next = 0;
  againstFloor(
      state, 1e-6, "floor_us", [&] { game.upload(&game.pictures[next ^= 1]); },
      [&] { roadFloor(road, floor); });
}

// The same picture drawn again at every unlock.
void SamePictureAgain(benchmark::State& state, Road road) {
  Game game(road, 1);
  game.upload(&game.pictures[0]);
  FloorMemory floor;
  againstFloor(
      state, 1e-6, "floor_us", [&] { game.upload(&game.pictures[0]); },
      [&] { roadFloor(road, floor); });
}

// A read-only lock and unlock of a made texture, against DirectDraw's own two calls of the
// double's view: nothing of the module's beyond finding the surface.
void ReadOnlyLock(benchmark::State& state) {
  Game game(Road::stretched, 1);
  game.upload(&game.pictures[0]);
  for (auto _ : state) game.upload(nullptr, DDLOCK_WAIT | DDLOCK_READONLY);
}

void NewPictureEachTimeReplaced(benchmark::State& s) { NewPictureEachTime(s, Road::replaced); }
void NewPictureEachTimeKept(benchmark::State& s) { NewPictureEachTime(s, Road::kept); }
void NewPictureEachTimeStretched(benchmark::State& s) { NewPictureEachTime(s, Road::stretched); }
void SamePictureAgainReplaced(benchmark::State& s) { SamePictureAgain(s, Road::replaced); }
void SamePictureAgainKept(benchmark::State& s) { SamePictureAgain(s, Road::kept); }
void SamePictureAgainStretched(benchmark::State& s) { SamePictureAgain(s, Road::stretched); }

BENCHMARK(NewPictureEachTimeReplaced)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(NewPictureEachTimeKept)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(NewPictureEachTimeStretched)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SamePictureAgainReplaced)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SamePictureAgainKept)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SamePictureAgainStretched)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadOnlyLock);

}  // namespace

BENCHMARK_MAIN();
