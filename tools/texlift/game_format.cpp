#include "game_format.h"

#include <filesystem>

#include "pack_checks.h"
#include "paths.h"
#include "replace/texture_file.h"
#include "texture_layout.h"
#include "workers.h"

namespace tool {

GameFormats formatsOfDumps(const std::string& dumpFolder, const std::vector<Dump>& dumps) {
  GameFormats formats;
  formats.dumpFolder = dumpFolder;
  // Read on every core, taken in the dumps' order: the same on any number of cores.
  std::vector<std::optional<PixelFormat>> read(dumps.size());
  inParallel(
      dumps.size(), [&](std::size_t i) { read[i] = formatOfFile(dumps[i].file); },
      [&](std::size_t i) {
        if (const std::optional<PixelFormat> format = read[i]) {
          formats.byKey[dumps[i].key] = *format;
          if (formats.byKey.size() == 1) formats.all = format;
          else if (formats.all != format) formats.mixed = true;
        }
        return true;
      });
  if (formats.mixed) formats.all.reset();
  return formats;
}

std::optional<PixelFormat> formatOfKey(const GameFormats& formats, const std::string& key) {
  const auto found = formats.byKey.find(key);
  return found != formats.byKey.end() ? std::optional(found->second) : formats.all;
}

const char* formatName(PixelFormat format) {
  return format == PixelFormat::r565 ? "5-6-5" : "5-5-5";
}

std::optional<PixelFormat> formatOfFile(const std::string& path) {
  unsigned char header[kTexturePixelOffset] = {};
  std::size_t got = 0;
  std::uintmax_t size = 0;
  if (!readHead(path, header, sizeof header, got, size) || got != sizeof header ||
      checkTextureHeader(header, sizeof header).fault != TextureHeaderFault::none) {
    return std::nullopt;
  }
  return declaredFormat(header);
}

GameFormats formatsOfPackAround(const std::string& written) {
  namespace fs = std::filesystem;
  std::error_code failure;
  // From the file's own place up: a file or a folder not yet there goes into its parent.
  for (std::string folder = written;;) {
    if (fs::is_directory(pathOf(folder), failure) &&
        (kindOf(joined(folder, "config.cfg")) == platform::FileKind::regular ||
         fs::is_directory(pathOf(joined(folder, "dump")), failure))) {
      return formatsOfDumps(joined(folder, "dump"), findDumps(folder));
    }
    const std::size_t slash = folder.find_last_of("\\/");
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? folder.substr(0, 1)
                                                          : folder.substr(0, slash);
    if (parent == folder) return {};
    folder = parent;
  }
}

}  // namespace tool
