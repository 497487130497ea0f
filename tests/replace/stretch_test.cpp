#include <gtest/gtest.h>

#include <vector>

#include "pictures.h"
#include "random_surface.h"
#include "replace/stretch.h"

namespace {

using Pixels = std::vector<unsigned char>;
using testing_support::randomSurface;

// In place, over whatever the rest of the surface held: every pixel of the corner 4x4, and
// nothing of the old surface left.
TEST(EnlargeCorner, RepeatsEachCornerPixelFourByFour) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    const Pixels before = randomSurface(seed);
    Pixels surface = before;
    enlargeCorner(surface.data());
    EXPECT_TRUE(surface == testing_support::stretchedCorner(before)) << "seed " << seed;
  }
}


// From a picture of its own into a texture four times its side: every pixel 4x4, whatever
// its size, for sides even and odd (two pixels are widened from one word).
TEST(EnlargePicture, RepeatsEachPixelFourByFour) {
  for (const int bytes : {2, 3, 4}) {
    for (const int side : {1, 3, 8}) {
      const long pitch = side * bytes + 3;
      const long texturePitch = 4 * side * bytes + 5;
      Pixels picture(static_cast<std::size_t>(side * pitch));
      for (std::size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<unsigned char>(i * 37 + 11);
      }
      Pixels texture(static_cast<std::size_t>(4 * side * texturePitch), 0xA5);
      enlargePicture(picture.data(), pitch, side, bytes, texture.data(), texturePitch);
      for (int y = 0; y < 4 * side; ++y) {
        for (int x = 0; x < 4 * side; ++x) {
          for (int b = 0; b < bytes; ++b) {
            ASSERT_EQ(texture[static_cast<std::size_t>(y * texturePitch + x * bytes + b)],
                      picture[static_cast<std::size_t>(y / 4 * pitch + x / 4 * bytes + b)])
                << bytes << " bytes, side " << side << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

}  // namespace
