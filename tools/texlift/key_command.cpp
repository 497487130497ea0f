// texlift key: the key text the module computes over a run of bytes.
#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "command.h"
#include "picture.h"
#include "picture_entries.h"
#include "replace/picture_file.h"
#include "replace/fingerprint.h"
#include "replace/texture_description.h"
#include "replace/texture_constants.h"
#include "texture_layout.h"

namespace tool {
namespace {

constexpr const char* kKeyHelp =
    "texlift key FILE [--count N]\n"
    "texlift key --image IN [--format 555|565]\n"
    "\n"
    "Prints the key text of the module's fingerprint over the first N bytes of FILE (all\n"
    "of it when N is not given). The module fingerprints 2,097,152 bytes: the whole\n"
    "1024x1024 surface of 16-bit pixels, rows 2,048 bytes apart, as the game left it.\n"
    "The fingerprint reads whole 32-bit words, and always the first one, so FILE must\n"
    "hold at least 4 bytes. When FILE is one of the module's texture files (a dump, a\n"
    "replacement), the key is taken over its pixels, not its header: a dump's key is the\n"
    "key in its name.\n"
    "\n"
    "With --image, IN is the game's 256x256 texture as a picture (PNG, JPEG, TGA, BMP or\n"
    "GIF): it is packed into 16-bit pixels (default 555) and written into the top-left\n"
    "corner of a fresh, zero-filled 1024x1024 surface, rows 2,048 bytes apart, and the key\n"
    "is taken over that whole surface, as the module takes it when the game unlocks it.\n"
    "A surface the game had used before may hold other bytes outside the corner.\n";

struct KeyOptions {
  std::string path;
  std::int64_t count = -1;  // the whole file
  bool image = false;
  std::optional<PixelFormat> format;
};

int imageKey(const std::string& path, PixelFormat format) {
  std::vector<unsigned char> bytes;
  std::string reason;
  if (!readFile(path, bytes, reason, kMostPictureFileBytes)) {
    return usageError("cannot read '" + path + "': " + reason);
  }
  // The size first: a picture of the wrong size is never decoded, however large it is.
  int width = kTextureSide, height = kTextureSide;
  if (!isTextureFile(bytes) && !pictureSize(bytes, width, height)) width = height = kSourceSide;
  if (width != kSourceSide || height != kSourceSide) {
    return usageError("'" + path + "' is " + std::to_string(width) + "x" +
                      std::to_string(height) + "; the game's textures are 256x256");
  }
  Picture picture;
  if (!decodePicture(bytes, format, picture, reason)) {
    return usageError("cannot read '" + path + "': " + reason);
  }
  std::vector<unsigned char> surface(kTextureBytes, 0);
  packPixels(picture, format, false, surface.data(), kTexturePitch);
  char key[kKeyTextSize];
  writeKeyText(textureFingerprint(surface.data(), kTextureBytes), key);
  say(stdout, "%s\n", key);
  return kDone;
}

bool parseCount(const std::string& text, std::int64_t& count) {
  if (text.empty() || text.size() > 10) return false;
  count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + (c - '0');
  }
  return true;
}

// A file the module would stop on that looks meant as a texture: named .bmp, or a picture;
// a PNG entry's file the module converts is none.
// words: what it is, as the module's log says it.
bool meantAsTexture(const std::string& path, const std::vector<unsigned char>& bytes,
                    std::string& words) {
  if (checkTextureHeader(bytes.data(), bytes.size()).fault == TextureHeaderFault::none)
    return false;
  if (namesPicture(path.c_str())) {
    std::vector<unsigned char> pixels;
    std::string why;
    if (pictureAsTheModuleMakesIt(path, PixelFormat::x555, pixels, why)) return false;
    words = why.rfind("is ", 0) == 0 ? why.substr(3) : why;
    return true;
  }
  char described[256];
  describeWrongTexture(path.c_str(), bytes.data(), bytes.size(), described, sizeof described);
  words = described;
  std::string extension = path.substr(path.size() < 4 ? 0 : path.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int width = 0, height = 0;
  return extension == ".bmp" || pictureSize(bytes, width, height);
}

int bytesKey(const std::string& path, std::int64_t count) {
  std::vector<unsigned char> bytes;
  std::string reason;
  if (!readFile(path, bytes, reason, std::numeric_limits<std::int32_t>::max())) {
    return usageError("cannot read '" + path + "': " + reason);
  }
  // What the module fingerprints of a texture file is its pixels, once they are in a surface.
  const unsigned char* data = bytes.data();
  auto size = static_cast<std::int64_t>(bytes.size());
  if (isTextureFile(bytes)) {
    data += kTexturePixelOffset;
    size = kTextureBytes;
  } else if (std::string words; meantAsTexture(path, bytes, words)) {
    say(stderr,
        "texlift: warning: '%s' is no texture file the module loads: it is %s; the key is of "
        "its bytes as they stand (texlift key --image takes the game's picture)\n",
        path.c_str(), words.c_str());
  }
  if (count < 0) count = size;
  if (count > size) {
    return usageError("--count " + std::to_string(count) + " is more than the " +
                      std::to_string(size) + " bytes of '" + path + "'");
  }
  if (size < 4) {
    return usageError("'" + path + "' holds fewer than 4 bytes; the fingerprint reads one word");
  }
  char key[kKeyTextSize];
  writeKeyText(textureFingerprint(data, static_cast<std::int32_t>(count)), key);
  say(stdout, "%s\n", key);
  return kDone;
}

}  // namespace

Command addKeyCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "key", "the key text of FILE's bytes, or of a 256x256 picture",
                              kKeyHelp);
  auto options = std::make_shared<KeyOptions>();
  addArgument(line, "FILE", options->path, "the bytes to fingerprint; with --image, a picture");
  CLI::Option* image =
      line.add_flag("--image", options->image, "FILE is the game's 256x256 texture as a picture");
  line.add_option_function<std::string>(
          "--count",
          [options](const std::string& text) { parseCount(text, options->count); },
          "fingerprint only the first N bytes")
      ->type_name("N")
      ->check(CLI::Validator(
          [](std::string& text) {
            std::int64_t unused;
            return parseCount(text, unused) ? std::string() : "needs a whole number of bytes";
          },
          ""))
      ->excludes(image);
  addFormatOption(line, options->format)->needs(image);
  return {&line, [options] {
            return options->image
                       ? imageKey(options->path, options->format.value_or(PixelFormat::x555))
                                  : bytesKey(options->path, options->count);
          }};
}

}  // namespace tool
