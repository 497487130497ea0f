// texlift preview: one of the module's texture files as a PNG, upright, in the colours its
// header declares.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "command.h"
#include "picture.h"
#include "replace/texture_constants.h"
#include "texture_layout.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPreviewHelp =
    "Shows one of the module's texture files upright, as the game will show it, as a PNG.\n"
    "Other programs show these files upside down: the module stores the top row first.\n"
    "The pixels are read in the format the file's header declares (5-5-5 or 5-6-5);\n"
    "--format reads them otherwise, as for a dump of a game whose surfaces are 5-6-5 (the\n"
    "dump build declares 5-5-5 whatever the game's surfaces hold).\n"
    "\n"
    "A dump holds the game's 256x256 picture in the top-left corner of the surface: a\n"
    "dump is shown as that picture at its own size, and --whole shows the whole surface.\n"
    "--crop shows the corner of any texture file.\n"
    "\n"
    "OUT must be a .png name, and an existing file is written over only with --force.\n";

struct PreviewOptions {
  std::string in;
  std::string out;
  std::optional<PixelFormat> format;
  bool crop = false;
  bool whole = false;
  bool force = false;
};

bool namedPng(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".png";
}

int preview(const PreviewOptions& options) {
  const std::string& in = options.in;
  if (!namedPng(options.out)) {
    return usageError("'" + options.out + "': preview writes a PNG; give a name ending in .png");
  }
  std::error_code failure;
  if (fs::exists(options.out, failure) && fs::equivalent(in, options.out, failure)) {
    return usageError("'" + options.out + "' is the input itself; name another file");
  }
  if (!options.force && fs::exists(options.out, failure)) {
    return usageError("'" + options.out + "' exists; --force writes over it");
  }
  std::vector<unsigned char> bytes;
  std::string reason;
  if (!readFile(in, bytes, reason, kMostPictureFileBytes)) {
    return usageError("cannot read '" + in + "': " + reason);
  }
  const TextureHeaderCheck check = checkTextureHeader(bytes.data(), bytes.size());
  if (check.fault != TextureHeaderFault::none) {
    return usageError(in + ": " + describeHeaderFault(check));
  }
  if (bytes.size() < kTextureFileBytes) {
    return usageError(in + ": holds " + std::to_string(bytes.size()) + " of the " +
                      std::to_string(kTextureFileBytes) + " bytes of a texture file");
  }
  const std::optional<PixelFormat> declared = declaredFormat(bytes.data());
  if (!options.format && !declared) {
    std::fprintf(stderr, "texlift: warning: %s declares colour masks of neither 5-5-5 nor "
                         "5-6-5; shown as 5-5-5\n", in.c_str());
  }
  const PixelFormat format = options.format.value_or(declared.value_or(PixelFormat::x555));
  const bool crop =
      options.crop || (!options.whole && originOf(bytes.data()) == TextureOrigin::dump);
  const int side = crop ? kSourceSide : kTextureSide;
  const Picture picture =
      unpackPixels(bytes.data() + kTexturePixelOffset, side, side, kTexturePitch, format);
  if (!writePng(options.out, picture, reason)) {
    return usageError("cannot write '" + options.out + "': " + reason);
  }
  return kDone;
}

}  // namespace

Command addPreviewCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "preview", "a replacement texture shown upright, as a PNG",
                              kPreviewHelp);
  auto options = std::make_shared<PreviewOptions>();
  addArgument(line, "IN", options->in, "one of the module's texture files");
  addArgument(line, "OUT", options->out, "the PNG to write");
  addFormatOption(line, options->format);
  CLI::Option* crop =
      line.add_flag("--crop", options->crop, "only the game's 256x256 picture in the corner");
  line.add_flag("--whole", options->whole, "the whole 1024x1024 surface, even of a dump")
      ->excludes(crop);
  line.add_flag("--force", options->force, "write over an existing file");
  return {&line, [options] { return preview(*options); }};
}

}  // namespace tool
