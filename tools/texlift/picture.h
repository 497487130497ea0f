#pragma once
// Pictures for pack authors: any common image file in, the module's 16-bit textures out, and
// back again.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tool {

enum class PixelFormat { x555, r565 };

struct Masks {
  std::uint32_t red, green, blue;
  int redBits, greenBits;
};
Masks masksOf(PixelFormat format);

// 8-bit RGB, rows top first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  bool transparent = false;  // the file held alpha below full cover, which rgb has lost
  std::optional<PixelFormat> storedAs;  // the pixels' format, for a module texture file
};

// The largest picture the tool decodes: its pixels as RGB must fit a 32-bit process.
constexpr long long kMostPicturePixels = 8192LL * 8192;
// The largest picture file the tool reads.
constexpr std::uintmax_t kMostPictureFileBytes = 256u << 20;

// The memory that the pictures converted at once may take: half the addresses of a 32-bit
// process, whose stb decodes an 8192x8192 picture into 256 MiB and more.
constexpr std::uint64_t kPicturesAtOnceBytes = sizeof(void*) == 4 ? 1ull << 30 : 4ull << 30;

// The most memory that converting the picture file takes, from its header and its size: a
// file whose header does not tell counts as the largest picture.
std::uint64_t memoryToConvert(const std::filesystem::path& path);

// "555" or "565" from --format; false for anything else.
bool parsePixelFormat(const std::string& text, PixelFormat& format);
// The --format 555|565 option of a command; gives the option, for a command that ties it to
// another.
CLI::Option* addFormatOption(CLI::App& command, std::optional<PixelFormat>& format);

// The size a PNG, JPEG, TGA or BMP file's header gives, without decoding the picture.
bool pictureSize(const std::vector<unsigned char>& bytes, int& width, int& height);

// A PNG, JPEG, TGA or BMP file's bytes, or one of the module's own texture files (which
// other programs show upside down), read in the format given or else the one it declares.
// False with a reason when it cannot be read.
bool decodePicture(const std::vector<unsigned char>& bytes, std::optional<PixelFormat> format,
                   Picture& picture, std::string& reason);
bool loadPicture(const std::filesystem::path& path, std::optional<PixelFormat> format,
                 Picture& picture, std::string& reason);

// The picture scaled to width x height with a Catmull-Rom/Mitchell filter.
Picture scaled(Picture picture, int width, int height);

// 16-bit pixels of the picture, rows `pitch` bytes apart from pixels, optionally dithered.
void packPixels(const Picture& picture, PixelFormat format, bool dither, unsigned char* pixels,
                int pitch);
Picture unpackPixels(const unsigned char* pixels, int width, int height, int pitch,
                     PixelFormat format);

// Writes bytes to path through a temporary file beside it, so that a failure leaves no
// half-written file behind.
bool writeWhole(const std::filesystem::path& path, const std::vector<unsigned char>& bytes,
                std::string& reason);

bool encodePng(const Picture& picture, std::vector<unsigned char>& png, std::string& reason);
bool writePng(const std::filesystem::path& path, const Picture& picture, std::string& reason);

}  // namespace tool
