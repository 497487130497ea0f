#include "picture.h"

#include <CLI/CLI.hpp>
#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "command.h"
#include "paths.h"
#include "png_reader.h"
#include "replace/texture_constants.h"
#include "texture_layout.h"

namespace tool {
namespace {

// Repeats the top bits below the value so that full scale stays full: 31 in 5 bits gives 248 + 7 =
// 255, and 63 in 6 bits gives 252 + 3 = 255. A plain shift would leave white at 248. Any width but
// 5 is taken as 6.
int expand(int value, int bits) {
  return bits == 5 ? (value << 3 | value >> 2) : (value << 2 | value >> 4);
}

// stb gives no reason for some failures, an allocation among them.
std::string failure(const char* what) {
  const char* reason = stbi_failure_reason();
  return reason == nullptr ? std::string(what) : std::string(what) + " (" + reason + ")";
}

// Each channel's nearest level, as a table of the field in place: v * top / 255 is never
// half-way between two levels (2 * 255 does not divide 2 * v * top + 255), so rounding in
// integers gives what a rounding of the exact quotient gives.
void packNearest(const Picture& picture, const int (&levels)[3], unsigned char* pixels,
                 int pitch) {
  std::uint16_t fields[3][256];
  const int shifts[3] = {levels[1] == 63 ? 11 : 10, 5, 0};
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) {
      fields[c][v] = static_cast<std::uint16_t>((v * levels[c] * 2 + 255) / 510 << shifts[c]);
    }
  }
  const unsigned char* in = picture.rgb.data();
  for (int y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
    for (int x = 0; x < picture.width; ++x, in += 3) {
      row[x] = static_cast<std::uint16_t>(fields[0][in[0]] | fields[1][in[1]] | fields[2][in[2]]);
    }
  }
}

}  // namespace

// Blue is the lowest 5 bits in both formats and green follows it, so red starts at bit greenBits +
// 5: 11 or 10. In 555 the top bit belongs to no mask.
Masks masksOf(PixelFormat format) {
  return format == PixelFormat::r565 ? Masks{0xF800, 0x07E0, 0x001F, 5, 6}
                                     : Masks{0x7C00, 0x03E0, 0x001F, 5, 5};
}

bool parsePixelFormat(const std::string& text, PixelFormat& format) {
  if (text == "555") format = PixelFormat::x555;
  else if (text == "565") format = PixelFormat::r565;
  else return false;
  return true;
}

// The callback keeps a reference to format, so the caller's variable must outlive the parsing;
// without the option it stays as it was.
CLI::Option* addFormatOption(CLI::App& command, std::optional<PixelFormat>& format) {
  return command
      .add_option_function<std::string>(
          "--format",
          [&format](const std::string& text) {
            PixelFormat given;
            if (parsePixelFormat(text, given)) format = given;
          },
          "16-bit pixels as the game's surfaces hold them (default 555)")
      ->type_name("555|565")
      ->check(CLI::Validator(
          [](std::string& text) {
            PixelFormat unused;
            // CLI11 takes an empty string from a validator as a pass and any other text as the
            // error.
            return parsePixelFormat(text, unused) ? std::string() : "takes 555 or 565";
          },
          ""));
}

bool pictureSize(const std::vector<unsigned char>& bytes, int& width, int& height) {
  int channels = 0;
  return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                               &channels) != 0;
}

bool decodePicture(const std::vector<unsigned char>& bytes, std::optional<PixelFormat> format,
                   Picture& picture, std::string& reason) {
  if (isTextureFile(bytes)) {
    const PixelFormat read = format.value_or(declaredFormat(bytes.data()).value_or(PixelFormat::x555));
    picture = unpackPixels(bytes.data() + kTexturePixelOffset, kTextureSide, kTextureSide,
                           kTexturePitch, read);
    picture.storedAs = read;
    return true;
  }
  int width = 0, height = 0, channels = 0;
  const int size = static_cast<int>(bytes.size());
  if (stbi_info_from_memory(bytes.data(), size, &width, &height, &channels) == 0) {
    reason = failure("not a picture that can be read");
    return false;
  }
  if (static_cast<long long>(width) * height > kMostPicturePixels) {
    reason = "is " + std::to_string(width) + "x" + std::to_string(height) +
             ", larger than texlift reads (at most 8192x8192 pixels); make it smaller first";
    return false;
  }
  if (readPng(bytes, picture) == png::Fault::none) return true;
  const int wanted = channels == 2 || channels == 4 ? 4 : 3;
  unsigned char* decoded =
      stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, wanted);
  if (decoded == nullptr) {
    reason = failure("cannot be decoded");
    return false;
  }
  picture.width = width;
  picture.height = height;
  picture.transparent = false;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (wanted == 3) {
    picture.rgb.assign(decoded, decoded + pixels * 3);
  } else {
    picture.rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
      std::memcpy(&picture.rgb[i * 3], decoded + i * 4, 3);
      if (decoded[i * 4 + 3] != 255) picture.transparent = true;
    }
  }
  stbi_image_free(decoded);
  return true;
}

bool loadPicture(const std::filesystem::path& path, std::optional<PixelFormat> format,
                 Picture& picture, std::string& reason) {
  std::vector<unsigned char> bytes;
  // The limit of 256 MiB also keeps the byte count within the int that stb takes.
  if (!readFile(textOf(path), bytes, reason, kMostPictureFileBytes)) return false;
  return decodePicture(bytes, format, picture, reason);
}

std::uint64_t memoryToConvert(const std::filesystem::path& path) {
  // A JPEG may hold its size behind blocks of other data; 128 KiB sees past most.
  std::vector<unsigned char> head(128 << 10);
  std::size_t got = 0;
  std::uintmax_t fileBytes = 0;
  if (!readHead(textOf(path), head.data(), head.size(), got, fileBytes)) {
    got = 0;
    fileBytes = 0;
  }
  head.resize(got);
  int width = 0, height = 0;
  const long long pixels = pictureSize(head, width, height)
                               ? std::min(static_cast<long long>(width) * height, kMostPicturePixels)
                               : kMostPicturePixels;
  // The file and a copy of its compressed pixels; decoded as RGBA and kept as RGB; then the
  // texture's own few megabytes.
  return 2ull * fileBytes + 8ull * static_cast<std::uint64_t>(pixels) + (16u << 20);
}

Picture scaled(Picture picture, int width, int height) {
  if (picture.width == width && picture.height == height) return picture;
  Picture result;
  result.width = width;
  result.height = height;
  result.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  stbir_resize_uint8_srgb(picture.rgb.data(), picture.width, picture.height, 0,
                          result.rgb.data(), width, height, 0, 3, STBIR_ALPHA_CHANNEL_NONE, 0);
  return result;
}

void packPixels(const Picture& picture, PixelFormat format, bool dither, unsigned char* pixels,
                int pitch) {
  const Masks masks = masksOf(format);
  const int levels[3] = {(1 << masks.redBits) - 1, (1 << masks.greenBits) - 1, 31};
  if (!dither) {
    packNearest(picture, levels, pixels, pitch);
    return;
  }
  const float steps[3] = {static_cast<float>(levels[0]), static_cast<float>(levels[1]), 31.0f};
  const int shifts[3] = {masks.greenBits + 5, 5, 0};
  // Floyd-Steinberg: each channel's rounding error goes on to the pixels not yet packed.
  std::vector<float> error(static_cast<std::size_t>(picture.width + 2) * 3 * 2);
  for (int y = 0; y < picture.height; ++y) {
    float* current = &error[(y % 2) * (picture.width + 2) * 3];
    float* next = &error[((y + 1) % 2) * (picture.width + 2) * 3];
    std::fill(next, next + (picture.width + 2) * 3, 0.0f);
    auto* row = reinterpret_cast<std::uint16_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
    for (int x = 0; x < picture.width; ++x) {
      std::uint16_t value = 0;
      for (int c = 0; c < 3; ++c) {
        const float wanted =
            picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3 + c] +
            current[(x + 1) * 3 + c];
        const int level =
            std::clamp(static_cast<int>(std::lround(wanted * steps[c] / 255.0f)), 0, levels[c]);
        const float quantisationError = wanted - static_cast<float>(level) * 255.0f / steps[c];
        current[(x + 2) * 3 + c] += quantisationError * 7 / 16;
        next[x * 3 + c] += quantisationError * 3 / 16;
        next[(x + 1) * 3 + c] += quantisationError * 5 / 16;
        next[(x + 2) * 3 + c] += quantisationError * 1 / 16;
        value = static_cast<std::uint16_t>(value | level << shifts[c]);
      }
      row[x] = value;
    }
  }
}

// Reverses packPixels up to the rounding: 0xFC00 in 565 gives 255, 130, 0. No length is checked,
// so pixels must reach as far as the last row's last pixel.
Picture unpackPixels(const unsigned char* pixels, int width, int height, int pitch,
                     PixelFormat format) {
  const Masks masks = masksOf(format);
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint16_t value;
      std::memcpy(&value, pixels + static_cast<std::ptrdiff_t>(y) * pitch + x * 2, 2);
      unsigned char* out = &picture.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      out[0] = static_cast<unsigned char>(
          expand((value & masks.red) >> (masks.greenBits + 5), masks.redBits));
      out[1] = static_cast<unsigned char>(expand((value & masks.green) >> 5, masks.greenBits));
      out[2] = static_cast<unsigned char>(expand(value & masks.blue, 5));
    }
  }
  return picture;
}

bool writeWhole(const std::filesystem::path& path, const std::vector<unsigned char>& bytes,
                std::string& reason) {
  std::filesystem::path partial = path;
  partial += ".partial";
  {
    // The enclosing block closes the stream before the rename, since Windows does not rename a
    // file held open like this. A leftover .partial file is overwritten.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) {
      reason = std::strerror(errno);
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      reason = "write error";
      out.close();
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      return false;
    }
  }
  std::error_code failure;
  // Replaces an existing target. Both names lie in the same folder, so nothing has to be copied
  // between drives.
  std::filesystem::rename(partial, path, failure);
  if (failure) {
    // The message is taken first, because remove reuses failure.
    reason = failure.message();
    std::filesystem::remove(partial, failure);
    return false;
  }
  return true;
}

bool writePng(const std::filesystem::path& path, const Picture& picture, std::string& reason) {
  std::vector<unsigned char> bytes;
  // The PNG is complete in memory before the disk is touched, so a failed encoding leaves an
  // existing file alone.
  return encodePng(picture, bytes, reason) && writeWhole(path, bytes, reason);
}

}  // namespace tool
