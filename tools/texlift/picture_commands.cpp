// texlift convert and texlift preview: pictures into the module's textures and back.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "command.h"
#include "picture.h"
#include "replace/texture_constants.h"
#include "replace/texture_file.h"

#if defined(_WIN32)
#include <io.h>
// The Windows C library has these two under names with an underscore; the macros let convertFolder
// use one spelling.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConvertHelp =
    "texlift convert IN OUT.bmp [--format 555|565] [--dither]\n"
    "texlift convert INDIR OUTDIR [--format 555|565] [--dither]\n"
    "\n"
    "Makes a replacement texture the module can load: the picture IN (PNG, JPEG, TGA or\n"
    "BMP, any size) scaled to 1024x1024, packed into 16-bit pixels (default 555, the\n"
    "format the module's files declare; 565 when the game's surfaces are 5-6-5) and\n"
    "written in the module's own layout, the picture's top row first. A texture file of\n"
    "the module's own (a dump, say) is read the way the module reads it. --dither spreads\n"
    "the rounding to 16 bits over neighbouring pixels.\n"
    "\n"
    "With two folders, every picture in INDIR becomes OUTDIR/NAME.bmp. Nothing is written\n"
    "half: a failed file leaves no file behind.\n";

constexpr const char* kPreviewHelp =
    "Shows one of the module's texture files upright, as the game will show it, as a PNG.\n"
    "Other programs show these files upside down: the module stores the top row first.\n";

// Goes by the extension alone, in any case, so WALL.JPG counts; whether the content can be read
// shows when it is decoded.
bool isPictureFile(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg" ||
         extension == ".tga" || extension == ".bmp";
}

// Runs one picture through load, scale, pack and write. The target is not touched before the last
// step, so a picture that cannot be read leaves an earlier output in place.
bool convertOne(const std::string& in, const std::string& out, PixelFormat format, bool dither,
                std::string& reason) {
  Picture picture;
  if (!loadPicture(in, format, picture, reason)) return false;
  const Picture texture = scaled(picture, kTextureSide, kTextureSide);
  // Must hold kTextureSide rows of kTexturePitch bytes, as packPixels fills it without a check.
  std::vector<unsigned char> pixels(kTextureBytes);
  packPixels(texture, format, dither, pixels.data(), kTexturePitch);
  if (!writeWhole(out, textureFile(pixels.data(), format), reason)) {
    // Callers put the input's name in front of the reason, so a failure on the output side has to
    // name its own file.
    reason = "cannot write '" + out + "': " + reason;
    return false;
  }
  return true;
}

// Redraws one line on stderr: 5 of 20 gives 5 * 30 / 20 = 7 marks and 23 blanks. done must not
// exceed total, or the count of blanks would wrap around.
void showProgress(std::size_t done, std::size_t total, const std::string& name) {
  constexpr std::size_t kWidth = 30;
  const std::size_t filled = total == 0 ? kWidth : done * kWidth / total;
  // The carriage return goes back to the start of the line. The name is both padded and cut to 30
  // characters, so a short one wipes out a longer one before it.
  std::fprintf(stderr, "\r[%s%s] %zu/%zu %-30.30s", std::string(filled, '#').c_str(),
               std::string(kWidth - filled, ' ').c_str(), done, total, name.c_str());
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Converts the pictures directly inside the folder, not those in folders below it. A picture that
// fails is reported and counted and the rest go on; one failure is enough for the result kUsage. A
// folder without pictures counts as done.
int convertFolder(const fs::path& in, const fs::path& out, PixelFormat format, bool dither) {
  std::error_code failure;
  // A folder that exists already is no error here.
  fs::create_directories(out, failure);
  if (failure) return usageError("cannot make '" + out.string() + "': " + failure.message());
  std::vector<fs::path> pictures;
  for (const fs::directory_entry& entry : fs::directory_iterator(in, failure)) {
    if (entry.is_regular_file() && isPictureFile(entry.path())) pictures.push_back(entry.path());
  }
  // When the folder cannot be opened the iterator starts at its end, so the loop does nothing and
  // the error shows up here.
  if (failure) return usageError("cannot read '" + in.string() + "': " + failure.message());
  // The iterator gives no fixed order; sorting makes progress and messages the same from run to
  // run.
  std::sort(pictures.begin(), pictures.end());
  // The bar relies on overwriting its own line, which would only clutter a log file, so it is
  // drawn on a terminal alone.
  const bool terminal = isatty(fileno(stderr)) != 0;
  int failed = 0;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // stem drops just the last extension, so wall.v2.png becomes wall.v2.bmp.
    const fs::path target = out / (pictures[i].stem().string() + ".bmp");
    std::string reason;
    if (!convertOne(pictures[i].string(), target.string(), format, dither, reason)) {
      // The bar's line is still open, so the message needs a line of its own.
      if (terminal) std::fputc('\n', stderr);
      std::fprintf(stderr, "texlift: %s: %s\n", pictures[i].string().c_str(), reason.c_str());
      ++failed;
    }
    if (terminal) showProgress(i + 1, pictures.size(), pictures[i].filename().string());
  }
  std::printf("%zu converted, %d failed\n", pictures.size() - failed, failed);
  return failed == 0 ? kDone : kUsage;
}

// Shared by both commands; preview has no --dither and does not read that field.
struct PictureOptions {
  std::string in;
  std::string out;
  PixelFormat format = PixelFormat::x555;
  bool dither = false;
};

int convert(const PictureOptions& options) {
  std::error_code failure;
  // The error_code overload does not throw: a missing IN simply is no folder, and convertOne then
  // reports why it cannot be read.
  if (fs::is_directory(options.in, failure)) {
    return convertFolder(options.in, options.out, options.format, options.dither);
  }
  std::string reason;
  if (!convertOne(options.in, options.out, options.format, options.dither, reason)) {
    return usageError(options.in + ": " + reason);
  }
  return kDone;
}

// Checks the header, then the length, then unpacks and writes the PNG. No rows are flipped:
// texture and PNG both start with the top row, so the picture comes out upright.
int preview(const PictureOptions& options) {
  const std::string& in = options.in;
  std::FILE* file = std::fopen(in.c_str(), "rb");
  if (file == nullptr) return usageError("cannot read '" + in + "'");
  std::vector<unsigned char> bytes(kTextureFileBytes);
  // Reads no more than one texture file's worth, so bytes beyond that are not looked at. The count
  // goes to the header check, as a short file fills the buffer only in part.
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  const TextureHeaderCheck check = checkTextureHeader(bytes.data(), read);
  if (check.fault != TextureHeaderFault::none) {
    return usageError(in + ": " + describeHeaderFault(check));
  }
  // Comes after the header check, so a file of another kind is reported for its header and not for
  // its length. It must come before unpacking, or missing pixels would show as black.
  if (read < kTextureFileBytes) {
    return usageError(in + ": holds " + std::to_string(read) + " of the " +
                      std::to_string(kTextureFileBytes) + " bytes of a texture file");
  }
  const Picture picture = unpackPixels(bytes.data() + kTexturePixelOffset, kTextureSide,
                                       kTextureSide, kTexturePitch, options.format);
  std::string reason;
  if (!writePng(options.out, picture, reason)) {
    return usageError("cannot write '" + options.out + "': " + reason);
  }
  return kDone;
}

}  // namespace

Command addConvertCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "convert",
                              "a picture as a replacement texture (or folder to folder)",
                              kConvertHelp);
  // The arguments are bound to fields of this object and filled in after this function has
  // returned, so it lives on the heap. The returned callback holds a share in it and keeps it
  // alive until convert runs.
  auto options = std::make_shared<PictureOptions>();
  addArgument(line, "IN", options->in, "a picture, or a folder of them");
  addArgument(line, "OUT", options->out, "the texture file, or the folder for them");
  addFormatOption(line, options->format);
  line.add_flag("--dither", options->dither, "spread the rounding to 16 bits over neighbours");
  return {&line, [options] { return convert(*options); }};
}

Command addPreviewCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "preview", "a replacement texture shown upright, as a PNG",
                              kPreviewHelp);
  // Held by the returned callback for the same reason as in addConvertCommand.
  auto options = std::make_shared<PictureOptions>();
  addArgument(line, "IN", options->in, "one of the module's texture files");
  addArgument(line, "OUT", options->out, "the PNG to write");
  addFormatOption(line, options->format);
  return {&line, [options] { return preview(*options); }};
}

}  // namespace tool
