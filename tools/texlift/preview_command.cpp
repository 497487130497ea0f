// texlift preview: a texture file as a PNG, upright, in the colours its header declares, or a
// PNG entry's picture as the module converts it.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "command.h"
#include "pack_checks.h"
#include "paths.h"
#include "picture.h"
#include "picture_entries.h"
#include "png_mark.h"
#include "replace/picture_file.h"
#include "replace/texture_constants.h"
#include "texture_layout.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPreviewHelp =
    "Shows one of the module's texture files upright, as the game will show it, as a PNG.\n"
    "Other programs show these files upside down: the module stores the top row first.\n"
    "The pixels are read in the format the file's masks declare (5-5-5 or 5-6-5; a dump's\n"
    "masks are its surface's own); --format reads them otherwise.\n"
    "\n"
    "A file the module copies in wrongly (short, or laid out as other programs write\n"
    "bitmaps) is shown as the module copies it, with what is wrong; one that would end\n"
    "the game is refused.\n"
    "\n"
    "A dump holds the game's 256x256 picture in the top-left corner of the surface: a\n"
    "dump is shown as that picture at its own size, and --whole shows the whole surface.\n"
    "--crop shows the corner of any texture file.\n"
    "\n"
    "OUT must be a .png name. An existing file is written over only when an earlier preview\n"
    "made it, or with --force.\n";

// Its pictures say so: a later preview writes over them, and over nothing else unasked.
constexpr const char* kMaker = "texlift preview";

struct PreviewOptions {
  std::string in;
  std::string out;
  // Stays empty unless --format is given; a value here overrules whatever the file's masks
  // declare.
  std::optional<PixelFormat> format;
  bool crop = false;
  // Makes a difference only when crop is false and the file is a dump, which would otherwise be
  // shown as its corner.
  bool whole = false;
  bool force = false;
};

bool namedPng(const fs::path& path) {
  std::string extension = path.extension().string();
  // tolower needs a value in the range of unsigned char, so a negative char must be cast first.
  // OUT.PNG then passes just as out.png does.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".png";
}

// A PNG entry's picture as the module converts it into the game's format.
int previewPicture(const PreviewOptions& options, const fs::path& out) {
  // What the module makes of the file, said as check says it.
  const FileVerdict verdict = judgePicture(options.in, options.in);
  if (verdict.outcome != FileOutcome::loads) return usageError(verdict.findings.front().text);
  std::vector<unsigned char> pixels;
  std::string why;
  if (!pictureAsTheModuleMakesIt(options.in, options.format.value_or(PixelFormat::x555), pixels,
                                 why)) {
    return usageError("'" + options.in + "' " + why);
  }
  const int side = options.crop ? kSourceSide : kTextureSide;
  const Picture picture = unpackPixels(pixels.data(), side, side, kTexturePitch,
                                       options.format.value_or(PixelFormat::x555));
  std::vector<unsigned char> png;
  std::string reason;
  if (!encodePng(picture, png, reason) ||
      !writeWhole(out, markedPng(std::move(png), kMaker), reason)) {
    return usageError("cannot write '" + options.out + "': " + reason);
  }
  return kDone;
}

int preview(const PreviewOptions& options) {
  const std::string& in = options.in;
  const fs::path out = pathOf(options.out);
  if (!namedPng(out)) {
    return usageError("'" + options.out + "': preview writes a PNG; give a name ending in .png");
  }
  std::error_code failure;
  if (fs::exists(out, failure) && fs::equivalent(pathOf(in), out, failure)) {
    return usageError("'" + options.out + "' is the input itself; name another file");
  }
  if (!options.force && fs::exists(out, failure) && !markedBy(out, kMaker)) {
    return usageError("'" + options.out +
                      "' exists and was not made by texlift preview; --force writes over it");
  }
  std::string reason;
  if (namesPicture(in.c_str())) return previewPicture(options, out);
  std::vector<unsigned char> bytes;
  if (!readFile(in, bytes, reason, kMostPictureFileBytes)) {
    return usageError("cannot read '" + in + "': " + reason);
  }
  // What the module makes of the file, said as check says it.
  const std::size_t headerBytes = std::min(bytes.size(), kTexturePixelOffset);
  const FileVerdict verdict = judgeTexture(bytes.data(), headerBytes, bytes.size(), in, in);
  if (verdict.outcome == FileOutcome::stopsGame) {
    return usageError(verdict.findings.front().text);
  }
  for (const Finding& finding : verdict.findings) {
    say(stderr, "texlift: %s%s; shown as the module copies it\n",
        finding.severity == Severity::warning ? "warning: " : "", finding.text.c_str());
  }
  // The pixels as the module copies them: from byte 70, as far as the file goes.
  std::vector<unsigned char> pixels(kTextureBytes, 0);
  if (bytes.size() > kTexturePixelOffset) {
    std::copy(bytes.begin() + kTexturePixelOffset,
              bytes.begin() + std::min(bytes.size(), kTextureFileBytes), pixels.begin());
  }
  const std::optional<PixelFormat> declared = declaredFormat(bytes.data());
  if (!options.format && !declared) {
    say(stderr, "texlift: warning: %s declares colour masks of neither 5-5-5 nor "
        "5-6-5; shown as 5-5-5\n", in.c_str());
  }
  const PixelFormat format = options.format.value_or(declared.value_or(PixelFormat::x555));
  const bool crop =
      options.crop || (!options.whole && originOf(bytes.data()) == TextureOrigin::dump);
  const int side = crop ? kSourceSide : kTextureSide;
  const Picture picture = unpackPixels(pixels.data(), side, side, kTexturePitch, format);
  std::vector<unsigned char> png;
  if (!encodePng(picture, png, reason) ||
      !writeWhole(out, markedPng(std::move(png), kMaker), reason)) {
    return usageError("cannot write '" + options.out + "': " + reason);
  }
  return kDone;
}

}  // namespace

Command addPreviewCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "preview", "a replacement texture shown upright, as a PNG",
                              kPreviewHelp);
  // CLI11 fills these fields when it parses, after this function has returned, so they live on the
  // heap and the returned lambda shares their ownership.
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
