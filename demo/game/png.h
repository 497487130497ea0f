#pragma once
// PNG files of 8-bit RGB pictures, stored without compression: the demo needs no image
// library, and any viewer reads them.
#include <string>
#include <vector>

namespace demo {

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb);

}  // namespace demo
