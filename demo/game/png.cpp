/*
 * Hands packed RGB rows, width * 3 bytes apart, to stb_image_write as PNG.
 */
#include "png.h"

#include <stb_image_write.h>

namespace demo {

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace demo
