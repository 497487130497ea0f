// texlift key: the key text the module computes over a run of bytes.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "command.h"
#include "picture.h"
#include "replace/fingerprint.h"
#include "replace/texture_constants.h"

namespace tool {
namespace {

constexpr const char* kKeyHelp =
    "usage: texlift key FILE [--count N]\n"
    "       texlift key --image IN [--format 555|565]\n"
    "\n"
    "Prints the key text of the module's fingerprint over the first N bytes of FILE (all\n"
    "of it when N is not given). The module fingerprints 2,097,152 bytes: the whole\n"
    "1024x1024 surface of 16-bit pixels, rows 2,048 bytes apart, as the game left it.\n"
    "The fingerprint reads whole 32-bit words, and always the first one, so FILE must\n"
    "hold at least 4 bytes.\n"
    "\n"
    "With --image, IN is the game's 256x256 texture as a picture (PNG, JPEG, TGA or BMP):\n"
    "it is packed into 16-bit pixels (default 555) and written into the top-left corner\n"
    "of a fresh, zero-filled 1024x1024 surface, rows 2,048 bytes apart, and the key is\n"
    "taken over that whole surface, as the module takes it when the game unlocks it.\n"
    "A surface the game had used before may hold other bytes outside the corner.\n";

int imageKey(Arguments arguments) {
  PixelFormat format = PixelFormat::x555;
  std::string error;
  if (!takeFormatOptions(arguments, format, nullptr, error)) return usageError(error);
  if (arguments.size() != 1) return usageError("usage: texlift key --image IN [--format 555|565]");
  Picture picture;
  std::string reason;
  if (!loadPicture(arguments[0], format, picture, reason)) {
    return usageError("cannot read '" + arguments[0] + "': " + reason);
  }
  if (picture.width != kSourceSide || picture.height != kSourceSide) {
    return usageError("'" + arguments[0] + "' is " + std::to_string(picture.width) + "x" +
                      std::to_string(picture.height) + "; the game's textures are 256x256");
  }
  std::vector<unsigned char> surface(kTextureBytes, 0);
  packPixels(picture, format, false, surface.data(), kTexturePitch);
  char key[kKeyTextSize];
  writeKeyText(textureFingerprint(surface.data(), kTextureBytes), key);
  std::printf("%s\n", key);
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

}  // namespace

int keyCommand(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::fputs(kKeyHelp, stdout);
    return kDone;
  }
  if (std::find(arguments.begin(), arguments.end(), "--image") != arguments.end()) {
    Arguments rest;
    for (const std::string& argument : arguments) {
      if (argument != "--image") rest.push_back(argument);
    }
    return imageKey(rest);
  }
  std::string path;
  std::int64_t count = -1;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--count") {
      if (i + 1 == arguments.size() || !parseCount(arguments[i + 1], count)) {
        return usageError("--count needs a whole number of bytes");
      }
      ++i;
    } else if (path.empty() && arguments[i].rfind("--", 0) != 0) {
      path = arguments[i];
    } else {
      return usageError("usage: texlift key FILE [--count N]");
    }
  }
  if (path.empty()) return usageError("usage: texlift key FILE [--count N]");

  std::vector<unsigned char> bytes;
  std::string reason;
  if (!readFile(path, bytes, reason)) return usageError("cannot read '" + path + "': " + reason);
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size > std::numeric_limits<std::int32_t>::max()) {
    return usageError("'" + path + "' is larger than a fingerprint can count");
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
  writeKeyText(textureFingerprint(bytes.data(), static_cast<std::int32_t>(count)), key);
  std::printf("%s\n", key);
  return kDone;
}

}  // namespace tool
