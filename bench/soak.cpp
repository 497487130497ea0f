// A long session: a million lock/unlock cycles over a mix of surfaces and all three
// outcomes through the DirectDraw test double. Reports the records left (must be 0), the
// peak memory against the first thousand cycles (must not grow) and the time an unlock takes
// on each path. Exit status 1 when either figure is wrong.
//
//   soak [--under-valgrind] [CYCLES]     (default 1000000)
//
// Under valgrind the peak grows by the freed blocks valgrind holds back to catch their use,
// so there growth is left to valgrind's leak report and only the records are judged here.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ddraw_double.h"
#include "replace/texture_state.h"
#include "pictures.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"
#include "scratch.h"
#include "test_texture_state.h"

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

enum Path { kPassThrough, kReplaced, kKept, kStretched, kUnrecorded, kPathCount };
const char* const kPathNames[kPathCount] = {"pass-through (no lock recorded)", "replaced",
                                            "kept (file missing)", "stretched (not catalogued)",
                                            "lock refused by DirectDraw"};

long peakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

struct Texture {
  DoubleSurface surface;
  std::vector<unsigned char> game;  // what the game draws before each unlock
  Path path;
};

}  // namespace

int main(int argc, char** argv) {
  const bool underValgrind = argc > 1 && std::strcmp(argv[1], "--under-valgrind") == 0;
  if (underValgrind) {
    --argc;
    ++argv;
  }
  const long cycles = argc > 1 ? std::atol(argv[1]) : 1000000;
  ScratchFolder folder;

  // Three textures per outcome; a few other surfaces the module only passes through.
  std::vector<std::unique_ptr<Texture>> textures;
  std::string catalogue = "; soak\n";
  for (int i = 0; i < 9; ++i) {
    auto texture = std::make_unique<Texture>();
    texture->game = surfaceWithPicture(i % kPictureCount);
    texture->game[2048 * 300 + i * 2] = static_cast<unsigned char>(i + 1);  // a key of its own
    texture->path = i < 3 ? kReplaced : i < 6 ? kKept : kStretched;
    const std::string name = "texture" + std::to_string(i) + ".bmp";
    if (texture->path != kStretched) catalogue += keyOf(texture->game) + " = " + name + "\n";
    if (texture->path == kReplaced) {
      folder.write("textures/" + name, textureFileBytes(replacementPixels(static_cast<unsigned>(i))));
    }
    textures.push_back(std::move(texture));
  }
  folder.write("textures/config.cfg", catalogue);
  DoubleSurface small({512, 512, 16, 0});
  DoubleSurface refused;
  refused.lock.result = DDERR_SURFACEBUSY;

  const WorkingDirectory inside(folder.path());
  buildTextureState();
  recordDirectDraw().keepCalls = false;

  double seconds[kPathCount] = {};
  long counts[kPathCount] = {};
  long peakAfterThousand = 0;
  const auto started = Clock::now();
  for (long cycle = 0; cycle < cycles; ++cycle) {
    // One cycle in sixteen is a texture of the game; the others are cheap surfaces.
    DoubleSurface* surface;
    Path path;
    Texture* texture = nullptr;
    if (cycle % 16 == 0) {
      texture = textures[static_cast<std::size_t>(cycle / 16) % textures.size()].get();
      surface = &texture->surface;
      path = texture->path;
    } else {
      surface = cycle % 2 == 0 ? &small : &refused;
      path = cycle % 2 == 0 ? kPassThrough : kUnrecorded;
    }
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    onLock(surface->surface(), nullptr, &description, DDLOCK_WAIT, nullptr);
    if (texture != nullptr) std::memcpy(surface->pixels(), texture->game.data(), texture->game.size());
    const auto before = Clock::now();
    onUnlock(surface->surface(), nullptr);
    seconds[path] += std::chrono::duration<double>(Clock::now() - before).count();
    ++counts[path];
    if (cycle == 999) peakAfterThousand = peakKiB();
    if (cycle + 1 == 10000 || cycle + 1 == 100000) {
      std::printf("peak memory after %ld cycles: %ld KiB\n", cycle + 1, peakKiB());
    }
  }
  const double total = std::chrono::duration<double>(Clock::now() - started).count();
  const std::size_t recordsLeft = textureState().lockRegistry.size();
  const long peakAtEnd = peakKiB();
  dropTextureState();

  std::printf("%ld cycles in %.1f s\n", cycles, total);
  for (int path = 0; path < kPathCount; ++path) {
    if (counts[path] == 0) continue;
    std::printf("  %-34s %9ld unlocks, %10.3f us each\n", kPathNames[path], counts[path],
                seconds[path] / static_cast<double>(counts[path]) * 1e6);
  }
  std::printf("records left: %zu\n", recordsLeft);
  std::printf("peak memory: %ld KiB after 1000 cycles, %ld KiB at the end (%+ld KiB)\n",
              peakAfterThousand, peakAtEnd, peakAtEnd - peakAfterThousand);
  // A few pages of the C library's own buffers may come late; a leak of one record a cycle,
  // or of one file's buffer now and then, would show as megabytes.
  const bool grew = peakAfterThousand > 0 && peakAtEnd > peakAfterThousand + 256;
  if (underValgrind) std::printf("peak memory not judged: valgrind's leak report says\n");
  return recordsLeft == 0 && (underValgrind || !grew) ? 0 : 1;
}
