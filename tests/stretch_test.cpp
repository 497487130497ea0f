#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pictures.h"
#include "replace/stretch.h"
#include "replace/texture_constants.h"

namespace {

using Pixels = std::vector<unsigned char>;

Pixels randomSurface(unsigned seed) {
  std::mt19937 random(seed);
  Pixels surface(kTextureBytes);
  for (unsigned char& byte : surface) byte = static_cast<unsigned char>(random());
  return surface;
}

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

}  // namespace
