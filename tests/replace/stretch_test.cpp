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

}  // namespace
