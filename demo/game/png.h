#pragma once
// PNG files of 8-bit RGB pictures, compressed by Debian's stb_image_write.
#include <string>
#include <vector>

namespace demo {

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb);

}  // namespace demo
