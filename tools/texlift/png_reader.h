#pragma once
// PNG files as image editors mostly save them, read with the build's fastest inflate.
#include <vector>

#include "picture.h"

namespace tool {

// An 8-bit RGB or RGBA PNG without interlacing, a palette or a transparent colour, whose
// stream is whole and sound, into picture (transparent when an alpha is below full). False
// for every other file, which stb reads, and reads to the same pixels, only slower.
bool readPlainPng(const std::vector<unsigned char>& bytes, Picture& picture);

}  // namespace tool
