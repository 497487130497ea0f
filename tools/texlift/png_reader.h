#pragma once
// PNG files read by the module's own decoder, with the build's fastest inflate: the tool sees
// a pack's pictures exactly as the game will.
#include <string>
#include <vector>

#include "picture.h"
#include "png/png_decoder.h"

namespace tool {

// Any sound PNG into picture (transparent when an alpha is below full); the decoder's fault
// for any other file, the picture then untouched.
png::Fault readPng(const std::vector<unsigned char>& bytes, Picture& picture);

// The same, as 8-bit RGBA.
png::Fault readPngRgba(const std::vector<unsigned char>& bytes, int& width, int& height,
                       std::vector<unsigned char>& rgba);

}  // namespace tool
