// PNG entries and a pack the system has not read yet, beside the least each could cost,
// timed by turns:
// - a texture replaced by a PNG whose picture is in texlift's cache, against the
//   fingerprint's chain and one system read of the cached picture's 2 MiB, the bitmap road's
//   own floor: the cache must read at the bitmap's speed;
// - (host build only: it evicts files with posix_fadvise, which Wine's programs cannot
//   call) a game that makes its first texture, a second, plays a second and then makes 200
//   catalogued ones, with the pack's files evicted from the system's cache before each start,
//   against the same game with the pack warm: texlift's background thread reads ahead.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "ddraw_double.h"
#include "directdraw/fixed_entries.h"
#include "floors.h"
#include "png_files.h"
#include "replace/fingerprint.h"
#include "replace/handlers.h"
#include "replace/picture_cache.h"
#include "replace/texture_file.h"
#include "replace/texture_state.h"
#include "scratch.h"
#include "test_texture_state.h"

namespace {

using namespace testing_support;

void drawPicture(DoubleSurface& surface, int seed) {
  for (int y = 0; y < 256; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(surface.pixels() + y * 2048);
    for (int x = 0; x < 256; ++x) {
      row[x] = static_cast<std::uint16_t>((x * 7 + y * 3 + seed * 131) & 0x7FFF);
    }
  }
}

std::string keyOf(const void* pixels) {
  char key[kKeyTextSize];
  writeKeyText(textureFingerprint(pixels, kTextureBytes), key);
  return key;
}

void lock(DoubleSurface& s) {
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  onLock(s.surface(), nullptr, &description, 0, nullptr);
}

ULONG TEXLIFT_METHOD lastRelease(IDirectDrawSurface*) { return 0; }

// A texture made anew each time, as in handlers_bench: its last Release forgets it.
void lockAndUnlock(DoubleSurface& surface) {
  handleRelease(lastRelease, surface.surface());
  lock(surface);
  benchmark::DoNotOptimize(onUnlock(surface.surface(), nullptr));
}

// A floor's own surface: 2 MiB of memory already touched, at the same offset within its page
// as the game's surface.
class FloorSurface {
 public:
  explicit FloorSurface(const unsigned char* like)
      : memory_(kTextureBytes + 2 * kPage),
        pixels_(memory_.data() +
                (kPage - reinterpret_cast<std::uintptr_t>(memory_.data()) % kPage) % kPage +
                reinterpret_cast<std::uintptr_t>(like) % kPage) {
    std::memcpy(pixels_, like, kTextureBytes);
  }
  unsigned char* pixels() { return pixels_; }

 private:
  static constexpr std::size_t kPage = 4096;
  std::vector<unsigned char> memory_;
  unsigned char* pixels_;
};

// The replaced road of a PNG entry whose picture the cache holds.
void UnlockPictureFromCache(benchmark::State& state) {
  ScratchFolder folder;
  DoubleSurface surface;
  drawPicture(surface, 0);
  folder.write("textures/config.cfg", keyOf(surface.pixels()) + " = same.png\n");
  folder.write("textures/same.png", pngFileBytes(picturePixels(1), 1024, 1024));
  std::optional<WorkingDirectory> inside(folder.path());
  buildTextureState();
  recordDirectDraw().keepCalls = false;
  lockAndUnlock(surface);  // converted once, into the cache
  char cached[260];
  const PixelMasks masks{16, 0x7C00, 0x03E0, 0x001F, 0};
  cachedPicturePath("same.png", masks, cached, sizeof cached);
  std::string cachedPath = cached;
  for (char& c : cachedPath) c = c == '\\' ? '/' : c;
  FloorSurface floor(surface.pixels());
  againstFloor(
      state, 1e-6, "floor_us", [&] { lockAndUnlock(surface); },
      [&] {
        benchmark::DoNotOptimize(memoryChain(floor.pixels(), kFingerprintChainSteps));
        benchmark::DoNotOptimize(readFloor(cachedPath.c_str(), 64, floor.pixels(), kTextureBytes));
        benchmark::ClobberMemory();
      });
  dropTextureState();
}

#if !defined(_WIN32)
constexpr int kPackTextures = 202;  // the first, the second, and 200 more

// The pack's files no longer in the system's cache: written back first, as only clean pages
// are dropped.
void evict(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY);
  if (file < 0) return;
  fdatasync(file);
  posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
  close(file);
}

// One start of the game: the seconds its 200 later unlocks take.
double playOnce(const ScratchFolder& folder, DoubleSurface& surface, bool cold) {
  if (cold) {
    for (int i = 0; i < kPackTextures; ++i) {
      std::string name = "t";
      name += std::to_string(i);
      name += ".bmp";
      evict((folder.path() / "textures" / name).string());
    }
  }
  buildTextureState();
  recordDirectDraw().keepCalls = false;
  drawPicture(surface, 0);
  lockAndUnlock(surface);
  drawPicture(surface, 1);
  lockAndUnlock(surface);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  double seconds = 0;
  for (int i = 2; i < kPackTextures; ++i) {
    drawPicture(surface, i);
    const auto start = std::chrono::steady_clock::now();
    lockAndUnlock(surface);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  dropTextureState();
  return seconds;
}

void ColdPackAgainstWarm(benchmark::State& state) {
  ScratchFolder folder;
  DoubleSurface surface;
  std::string catalogue;
  unsigned char header[kTexturePixelOffset];
  writeTextureFileHeader(header);
  const std::string file = std::string(reinterpret_cast<char*>(header), sizeof header) +
                           std::string(static_cast<std::size_t>(kTextureBytes), '\x35');
  for (int i = 0; i < kPackTextures; ++i) {
    drawPicture(surface, i);
    // Appended, not added up: GCC 12 at -O3 warns of an overlap that is not there.
    std::string name = "t";
    name += std::to_string(i);
    name += ".bmp";
    catalogue += keyOf(surface.pixels());
    catalogue += " = ";
    catalogue += name;
    catalogue += "\n";
    folder.write("textures/" + name, file);
  }
  folder.write("textures/config.cfg", catalogue);
  const WorkingDirectory inside(folder.path());
  double cold = 0, warm = 0;
  bool coldFirst = true;
  for (auto _ : state) {
    const double first = playOnce(folder, surface, coldFirst);
    const double second = playOnce(folder, surface, !coldFirst);
    const double thisCold = coldFirst ? first : second;
    cold += thisCold;
    warm += coldFirst ? second : first;
    coldFirst = !coldFirst;
    state.SetIterationTime(thisCold);
  }
  state.counters["warm_ms"] = warm * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = cold / warm;
}
#endif

BENCHMARK(UnlockPictureFromCache)->UseManualTime()->Unit(benchmark::kMicrosecond);
#if !defined(_WIN32)
BENCHMARK(ColdPackAgainstWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
#endif

}  // namespace

BENCHMARK_MAIN();
