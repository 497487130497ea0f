#pragma once
// Pictures for pack authors: any common image file in, the module's 16-bit textures out, and
// back again.
#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tool {

enum class PixelFormat { x555, r565 };

// 8-bit RGB, rows top first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// "555" or "565" from --format; false for anything else.
bool parsePixelFormat(const std::string& text, PixelFormat& format);
// The --format 555|565 option of a command; gives the option, for a command that ties it to
// another.
CLI::Option* addFormatOption(CLI::App& command, PixelFormat& format);

// A PNG, JPEG, TGA or BMP file, or one of the module's own texture files (which other
// programs show upside down). False with a reason when it cannot be read.
bool loadPicture(const std::string& path, PixelFormat format, Picture& picture,
                 std::string& reason);

// The picture scaled to width x height with a Catmull-Rom/Mitchell filter.
Picture scaled(const Picture& picture, int width, int height);

// 16-bit pixels of the picture, rows `pitch` bytes apart from pixels, optionally dithered.
void packPixels(const Picture& picture, PixelFormat format, bool dither, unsigned char* pixels,
                int pitch);
Picture unpackPixels(const unsigned char* pixels, int width, int height, int pitch,
                     PixelFormat format);

// The module's file layout: 70 header bytes declaring the format's masks, then the pixels.
std::vector<unsigned char> textureFile(const unsigned char* pixels, PixelFormat format);

// Writes bytes to path through a temporary file beside it, so that a failure leaves no
// half-written file behind.
bool writeWhole(const std::string& path, const std::vector<unsigned char>& bytes,
                std::string& reason);

bool writePng(const std::string& path, const Picture& picture, std::string& reason);

}  // namespace tool
