// Game threads that lock and unlock their own textures at the same time, through the real
// handlers: each gets exactly what the game must see, and no record is lost or left. The
// host build also runs this under ThreadSanitizer (scripts/test).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ddraw_double.h"
#include "replace/texture_state.h"
#include "pictures.h"
#include "replace/handlers.h"
#include "scratch.h"
#include "test_texture_state.h"
#include "threads.h"

namespace {

using namespace testing_support;
using Pixels = std::vector<unsigned char>;

TEST(HandlerThreads, EachThreadsTexturesComeOutAsTheGameMustSeeThem) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 12;
  // Thread 0's picture is replaced, thread 1's kept (its file is missing), the others'
  // stretched.
  const Pixels replacement = replacementPixels(77);
  ScratchFolder folder;
  folder.write("textures/config.cfg", keyOf(surfaceWithPicture(0)) + " = wall.bmp\n" +
                                          keyOf(surfaceWithPicture(1)) + " = missing.bmp\n");
  folder.write("textures/wall.bmp", textureFileBytes(replacement));
  const WorkingDirectory inside(folder.path());
  recordDirectDraw().keepCalls = false;  // the record is one thread's; the surfaces are not
  buildTextureState();

  std::vector<Pixels> expected;
  std::vector<std::unique_ptr<DoubleSurface>> surfaces;
  for (int thread = 0; thread < kThreads; ++thread) {
    const int picture = thread < kPictureCount ? thread : kPictureCount - 1;
    const Pixels drawn = surfaceWithPicture(picture);
    expected.push_back(thread == 0 ? replacement : thread == 1 ? drawn : stretchedCorner(drawn));
    surfaces.push_back(std::make_unique<DoubleSurface>());
  }
  std::atomic<int> wrong{0};
  runThreads(kThreads, [&](int thread) {
    DoubleSurface& surface = *surfaces[static_cast<std::size_t>(thread)];
    const int picture = thread < kPictureCount ? thread : kPictureCount - 1;
    for (int round = 0; round < kRounds; ++round) {
      DDSURFACEDESC description{};
      description.dwSize = sizeof description;
      if (onLock(surface.surface(), nullptr, &description, DDLOCK_WAIT, nullptr) != DD_OK) {
        ++wrong;
        continue;
      }
      std::memset(description.lpSurface, 0, surface.byteSize());
      drawPicture(picture, description.lpSurface, description.lPitch);
      if (onUnlock(surface.surface(), nullptr) != DD_OK) ++wrong;
      if (surface.snapshot() != expected[static_cast<std::size_t>(thread)]) ++wrong;
    }
  });
  EXPECT_EQ(wrong.load(), 0) << "unlocks that did not give what the game must see";
  EXPECT_EQ(textureState().lockRegistry.size(), 0u) << "no record outlives its unlock";
  dropTextureState();
}

}  // namespace
