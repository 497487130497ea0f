#pragma once
// A 1024x1024 16-bit surface of random bytes, the same for the same seed.
#include <random>
#include <vector>

#include "replace/texture_constants.h"

namespace testing_support {

inline std::vector<unsigned char> randomSurface(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> surface(kTextureBytes);
  for (unsigned char& byte : surface) byte = static_cast<unsigned char>(random());
  return surface;
}

}  // namespace testing_support
