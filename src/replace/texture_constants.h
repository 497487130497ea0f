#pragma once
#include <cstdint>

// The game's texture size, the size the module gives it, and the pixel bytes of one
// enlarged surface (16 bits a pixel), which the module reads and writes as one flat run.
constexpr int kSourceSide = 256;
constexpr int kTextureSide = 1024;
constexpr std::int32_t kTextureBytes = kTextureSide * kTextureSide * 2;
constexpr int kTexturePitch = kTextureSide * 2;
