// What the game's unlock of an enlarged texture costs on each road, beside the least that
// road could cost, timed by turns: the game draws its 256x256 picture into its view and
// unlocks, and the module makes the 1024x1024 texture from it.
//
// The floors: the game's own drawing, into memory of the floor's; the key's chain, which runs
// over the whole 2 MiB of a fresh surface though only the picture's 128 KiB are read; then
// the road's own work: one system read of the file's 2 MiB (replaced), the fastest plain
// enlargement (stretched), or the picture's copy into the corner and the rest cleared after
// one system open of the catalogued file that fails (kept: the file may be there by the next
// unlock, so no road can skip asking). A stretched picture drawn again unchanged needs its
// key alone: the texture already holds what it would make.
//
// The ways a game draws: a new picture each time (an animated texture), the same picture
// again, a fresh texture whose key was met before or is new, a blit from a staging surface
// reused, several textures drawn every frame, and a read-only lock, which costs nothing more.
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
constexpr int kPictureRow = kSourceSide * 2;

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

// The picture with its first word replaced by a count: a key never met before, for as many
// counts as a benchmark runs.
void markPicture(std::vector<unsigned char>& pixels, std::uint32_t count) {
  std::memcpy(pixels.data(), &count, sizeof count);
}

std::string keyOf(const std::vector<unsigned char>& pixels) {
  char key[kKeyTextSize];
  writeKeyText(pictureKey(pixels.data(), kPictureRow, kSourceSide, 2), key);
  return key;
}

// Draws the picture into rows pitch bytes apart, as a game does.
void draw(const std::vector<unsigned char>& picture, void* rows, LONG pitch) {
  for (int y = 0; y < kSourceSide; ++y) {
    std::memcpy(static_cast<unsigned char*>(rows) + y * pitch, picture.data() + y * kPictureRow,
                kPictureRow);
  }
}

// A game folder, the module's state, and enlarged textures of the double's DirectDraw; its
// pictures (and, for marked ones, the first `marked` counts of the first) are catalogued for
// the replaced and kept roads.
struct Game {
  ScratchFolder folder;
  std::optional<WorkingDirectory> inside;
  std::vector<std::vector<unsigned char>> pictures;
  std::vector<IDirectDrawSurface*> textures;
  IDirectDrawSurface* texture = nullptr;  // the first

  Game(Road road, int pictureCount, int textureCount = 1, std::uint32_t marked = 0) {
    std::string catalogue;
    for (int i = 0; i < 100; ++i) catalogue += std::to_string(1000000 + i) + " = other.bmp\n";
    const char* file = road == Road::replaced ? " = same.bmp\n" : " = missing.bmp\n";
    for (int i = 0; i < pictureCount; ++i) {
      pictures.push_back(picture(static_cast<unsigned>(i)));
      if (road != Road::stretched) catalogue += keyOf(pictures.back()) + file;
    }
    if (road != Road::stretched && marked != 0) {
      std::vector<unsigned char> variant = pictures[0];
      for (std::uint32_t count = 1; count <= marked; ++count) {
        markPicture(variant, count);
        catalogue += keyOf(variant) + file;
      }
    }
    folder.write("textures/config.cfg", catalogue);
    unsigned char header[kTexturePixelOffset];
    writeTextureFileHeader(header);
    folder.write("textures/same.bmp", std::string(reinterpret_cast<char*>(header), sizeof header) +
                                          std::string(kTextureBytes, '\x11'));
    inside.emplace(folder.path());
    recordDirectDraw().keepCalls = false;
    buildTextureState();
    for (int i = 0; i < textureCount; ++i) textures.push_back(make());
    texture = textures[0];
  }
  ~Game() {
    for (IDirectDrawSurface* made : textures) platform::surfaceRelease(made);
    dropTextureState();
    inside.reset();
    recordDirectDraw();
  }

  static IDirectDrawSurface* make() {
    IDirectDrawSurface* made = nullptr;
    DDSURFACEDESC request = textureRequest();
    onCreateSurface(kDirectDraw, &request, &made, nullptr);
    return made;
  }
  // The first texture given back and made anew: nothing of it is known any more.
  void remake() {
    platform::surfaceRelease(textures[0]);
    texture = textures[0] = make();
  }

  // The game's lock, its picture drawn (or nothing, read-only), and its unlock.
  static void upload(IDirectDrawSurface* into, const std::vector<unsigned char>* drawn,
                     DWORD flags = DDLOCK_WAIT) {
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    platform::surfaceLock(into, &locked, flags);
    if (drawn != nullptr) draw(*drawn, locked.lpSurface, locked.lPitch);
    platform::surfaceUnlock(into);
  }
  void upload(const std::vector<unsigned char>* drawn, DWORD flags = DDLOCK_WAIT) {
    upload(texture, drawn, flags);
  }
};

// The floor's own memory: the game's picture as it draws it, and a texture of 2 MiB, in
// surfaces of the double's own, as the module's are, and touched already. renew() makes them
// anew, no page touched yet, as DirectDraw gives a fresh texture and its view to any
// implementation.
class FloorMemory {
 public:
  FloorMemory() {
    renew();
    std::memset(texture, 0, kTextureBytes);
    std::memset(picture, 0, kPictureBytes);
  }
  void renew() {
    textureSurface_.reset();
    pictureSurface_.reset();
    textureSurface_.emplace(SurfaceShape{kTextureSide, kTextureSide, 16, 0});
    pictureSurface_.emplace(SurfaceShape{kSourceSide, kSourceSide, 16, 0});
    texture = textureSurface_->pixels();
    picture = pictureSurface_->pixels();
  }

  unsigned char* texture = nullptr;
  unsigned char* picture = nullptr;

 private:
  std::optional<DoubleSurface> textureSurface_;
  std::optional<DoubleSurface> pictureSurface_;
};

// The key's chain: the steps of the picture's words read from memory, then the steps of the
// zeros, which read nothing, as no fingerprint can do less.
std::uint32_t keyFloor(const unsigned char* picture, LONG pitch) {
  std::uint32_t h = 0;
  for (int row = 0; row < kSourceSide; ++row) {
    h ^= memoryChain(picture + row * pitch, kSourceSide / 2);
    h = zeroChain(h, (kTextureSide - kSourceSide) / 2);
  }
  return zeroChain(h, (kTextureSide - kSourceSide) * kTextureSide / 2);
}

// The road's own work once the key of the picture is known.
void makeFloor(Road road, FloorMemory& floor, const unsigned char* picture, LONG pitch) {
  switch (road) {
    case Road::replaced:
      benchmark::DoNotOptimize(readFloor("textures/same.bmp", kTexturePixelOffset,
                                         floor.texture, kTextureBytes));
      break;
    case Road::stretched:
      enlargeFloor(picture, pitch, floor.texture);
      break;
    case Road::kept:
      benchmark::DoNotOptimize(readFloor("textures/missing.bmp", kTexturePixelOffset,
                                         floor.texture, kTextureBytes));
      for (int y = 0; y < kTextureSide; ++y) {
        unsigned char* row = floor.texture + y * kTexturePitch;
        if (y < kSourceSide) {
          std::memcpy(row, picture + y * pitch, kPictureRow);
          std::memset(row + kPictureRow, 0, kTexturePitch - kPictureRow);
        } else {
          std::memset(row, 0, kTexturePitch);
        }
      }
      break;
  }
}

// The game draws, the key is taken, and the road makes the texture; `makes` false for a
// picture the texture already holds.
void roadFloor(Road road, FloorMemory& floor, const std::vector<unsigned char>& drawn,
               bool makes = true) {
  draw(drawn, floor.picture, kPictureRow);
  benchmark::DoNotOptimize(keyFloor(floor.picture, kPictureRow));
  if (makes) makeFloor(road, floor, floor.picture, kPictureRow);
  benchmark::ClobberMemory();
}

// A new picture at every unlock, of two taking turns: every unlock makes the texture.
void NewPictureEachTime(benchmark::State& state, Road road) {
  Game game(road, 2);
  FloorMemory floor;
  int next = 0;
  int floorNext = 0;
  againstFloor(
      state, 1e-6, "floor_us", [&] { game.upload(&game.pictures[next ^= 1]); },
      [&] { roadFloor(road, floor, game.pictures[floorNext ^= 1]); });
}

// The same picture drawn again at every unlock.
void SamePictureAgain(benchmark::State& state, Road road) {
  Game game(road, 1);
  game.upload(&game.pictures[0]);
  FloorMemory floor;
  againstFloor(
      state, 1e-6, "floor_us", [&] { game.upload(&game.pictures[0]); },
      [&] { roadFloor(road, floor, game.pictures[0], road != Road::stretched); });
}

// A texture made fresh before each unlock (outside the times), its picture one of two met
// before on another texture.
void FreshTextureKeySeen(benchmark::State& state, Road road) {
  Game game(road, 2);
  game.upload(&game.pictures[0]);
  game.upload(&game.pictures[1]);
  game.remake();
  FloorMemory floor;
  int next = 0;
  int floorNext = 0;
  againstFloor(
      state, 1e-6, "floor_us", [&] { game.upload(&game.pictures[next ^= 1]); },
      [&] { roadFloor(road, floor, game.pictures[floorNext ^= 1]); },
      [&] {
        game.remake();
        floor.renew();
      });
}

// The same with a picture never met before at each unlock; catalogued for the replaced and
// kept roads. As many turns as there are new keys.
constexpr std::uint32_t kNewKeys = 600;
void FreshTextureKeyNew(benchmark::State& state, Road road) {
  Game game(road, 1, 1, kNewKeys);
  std::vector<unsigned char> drawn = game.pictures[0];
  std::vector<unsigned char> floorDrawn = game.pictures[0];
  FloorMemory floor;
  std::uint32_t count = 0;
  std::uint32_t floorCount = 0;
  againstFloor(
      state, 1e-6, "floor_us",
      [&] {
        markPicture(drawn, ++count);
        game.upload(&drawn);
      },
      [&] {
        markPicture(floorDrawn, ++floorCount);
        roadFloor(road, floor, floorDrawn);
      },
      [&] {
        game.remake();
        floor.renew();
      });
}

// The game's staging surface, of its own (the module never enlarges it), drawn anew each
// time and blitted whole into the texture: against the game's own blit between two surfaces
// of the double, DirectDraw's own code, and the stretched road's floor.
template <bool Fast>
void BlitUpload(benchmark::State& state) {
  Game game(Road::stretched, 2);
  DoubleSurface staging({kSourceSide, kSourceSide, 16, 0});
  DoubleSurface floorStaging({kSourceSide, kSourceSide, 16, 0});
  DoubleSurface floorTarget({kSourceSide, kSourceSide, 16, 0});
  FloorMemory floor;
  int next = 0;
  int floorNext = 0;
  const auto blit = [](IDirectDrawSurface* to, IDirectDrawSurface* from) {
    if constexpr (Fast) {
      platform::surfaceBltFast(to, 0, 0, from, nullptr, kBltFastWait);
    } else {
      platform::surfaceBlt(to, nullptr, from, nullptr, kBltWait, nullptr);
    }
  };
  againstFloor(
      state, 1e-6, "floor_us",
      [&] {
        Game::upload(staging.surface(), &game.pictures[next ^= 1]);
        blit(game.texture, staging.surface());
      },
      [&] {
        const std::vector<unsigned char>& drawn = game.pictures[floorNext ^= 1];
        draw(drawn, floorStaging.pixels(), floorStaging.pitch());
        if constexpr (Fast) {
          floorTarget.bltFast(0, 0, &floorStaging, nullptr, kBltFastWait);
        } else {
          floorTarget.blt(nullptr, &floorStaging, nullptr, kBltWait, nullptr);
        }
        // The road's floor on what the blit put in place: the key, then the enlargement.
        benchmark::DoNotOptimize(keyFloor(floorTarget.pixels(), floorTarget.pitch()));
        makeFloor(Road::stretched, floor, floorTarget.pixels(), floorTarget.pitch());
        benchmark::ClobberMemory();
      });
}

// A game that draws `textures` animated textures every frame, each a new picture: a frame
// against as many of the road's floors.
void Frames(benchmark::State& state, int textures) {
  Game game(Road::stretched, 2, textures);
  std::vector<FloorMemory> floors(static_cast<std::size_t>(textures));
  int frame = 0;
  int floorFrame = 0;
  againstFloor(
      state, 1e-3, "floor_ms",
      [&] {
        ++frame;
        for (std::size_t i = 0; i < game.textures.size(); ++i) {
          Game::upload(game.textures[i], &game.pictures[(frame + i) % 2]);
        }
      },
      [&] {
        ++floorFrame;
        for (std::size_t i = 0; i < floors.size(); ++i) {
          roadFloor(Road::stretched, floors[i], game.pictures[(floorFrame + i) % 2]);
        }
      });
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
void FreshTextureKeySeenReplaced(benchmark::State& s) { FreshTextureKeySeen(s, Road::replaced); }
void FreshTextureKeySeenKept(benchmark::State& s) { FreshTextureKeySeen(s, Road::kept); }
void FreshTextureKeySeenStretched(benchmark::State& s) {
  FreshTextureKeySeen(s, Road::stretched);
}
void FreshTextureKeyNewReplaced(benchmark::State& s) { FreshTextureKeyNew(s, Road::replaced); }
void FreshTextureKeyNewKept(benchmark::State& s) { FreshTextureKeyNew(s, Road::kept); }
void FreshTextureKeyNewStretched(benchmark::State& s) { FreshTextureKeyNew(s, Road::stretched); }
void BltUpload(benchmark::State& s) { BlitUpload<false>(s); }
void BltFastUpload(benchmark::State& s) { BlitUpload<true>(s); }
void OneTextureAFrame(benchmark::State& s) { Frames(s, 1); }
void EightTexturesAFrame(benchmark::State& s) { Frames(s, 8); }

BENCHMARK(NewPictureEachTimeReplaced)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(NewPictureEachTimeKept)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(NewPictureEachTimeStretched)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SamePictureAgainReplaced)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SamePictureAgainKept)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SamePictureAgainStretched)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FreshTextureKeySeenReplaced)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FreshTextureKeySeenKept)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FreshTextureKeySeenStretched)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FreshTextureKeyNewReplaced)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kNewKeys);
BENCHMARK(FreshTextureKeyNewKept)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kNewKeys);
BENCHMARK(FreshTextureKeyNewStretched)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kNewKeys);
BENCHMARK(BltUpload)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BltFastUpload)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(OneTextureAFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EightTexturesAFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOnlyLock);

}  // namespace

BENCHMARK_MAIN();
