// texlift key: the key text the module computes over a run of bytes.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "command.h"
#include "replace/fingerprint.h"

namespace tool {
namespace {

constexpr const char* kKeyHelp =
    "usage: texlift key FILE [--count N]\n"
    "\n"
    "Prints the key text of the module's fingerprint over the first N bytes of FILE (all\n"
    "of it when N is not given). The module fingerprints 2,097,152 bytes: the whole\n"
    "1024x1024 surface of 16-bit pixels, rows 2,048 bytes apart, as the game left it.\n"
    "The fingerprint reads whole 32-bit words, and always the first one, so FILE must\n"
    "hold at least 4 bytes.\n";

bool parseCount(const std::string& text, std::int64_t& count) {
  if (text.empty() || text.size() > 10) return false;
  count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + (c - '0');
  }
  return true;
}

bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::strerror(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    reason = "read error";
    return false;
  }
  return true;
}

}  // namespace

int keyCommand(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::fputs(kKeyHelp, stdout);
    return kDone;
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
