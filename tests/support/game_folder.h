#pragma once
// A game's folder for the end-to-end tests: what the small games print, and the pictures
// they leave in shown/ of what each surface held after its unlock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "pictures.h"
#include "scratch.h"

namespace testing_support {

class GameFolder : public ::testing::Test {
 protected:
  std::vector<unsigned char> shown(int picture) const {
    const std::string bytes =
        readBytes(folder_.path() / "shown" / ("picture_" + std::to_string(picture) + ".raw"));
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
  }
  static bool has(const ChildResult& run, const std::string& line) {
    return run.output.find(line + "\n") != std::string::npos;
  }

  // The pack of the small games: the brick wall (picture 0) replaced by the returned
  // pixels, the checkerboard (1) catalogued with its file missing, the gradient (2) not.
  std::vector<unsigned char> writeThePack() {
    const std::vector<unsigned char> replacement = replacementPixels(42);
    folder_.write("textures/config.cfg", keyOf(surfaceWithPicture(0)) + " = brick.bmp\n" +
                                             keyOf(surfaceWithPicture(1)) + " = missing.bmp\n");
    folder_.write("textures/brick.bmp", textureFileBytes(replacement));
    return replacement;
  }

  // What a game's road through the versions game shows with that pack: the brick wall
  // replaced, the checkerboard kept, the gradient stretched, the 128x128 one left alone.
  void expectReplacedKeptAndStretched(const ChildResult& run,
                                      const std::vector<unsigned char>& replacement) const {
    for (int picture = 0; picture < kPictureCount; ++picture) {
      const std::string name = "picture " + std::to_string(picture);
      EXPECT_TRUE(has(run, name + " created 256x256 result 0x00000000")) << run.output;
      EXPECT_TRUE(has(run, name + " made 256x256")) << "the game sees the size it asked for\n"
                                                      << run.output;
    }
    EXPECT_TRUE(shown(0) == replacement) << "the catalogued bitmap replaces the brick wall";
    EXPECT_TRUE(shown(1) == surfaceWithPicture(1)) << "a missing bitmap leaves the pixels alone";
    EXPECT_TRUE(shown(2) == stretchedCorner(surfaceWithPicture(2)))
        << "an uncatalogued texture is stretched once over the whole surface";
    const std::string small = "picture " + std::to_string(kPictureCount);
    EXPECT_TRUE(has(run, small + " made 128x128")) << run.output;
    EXPECT_TRUE(shown(kPictureCount) == std::vector<unsigned char>(128 * 128 * 2, 0x5A))
        << "other sizes are left alone";
  }

  ScratchFolder folder_;
};

}  // namespace testing_support
