#include "picture_entries.h"

#include <filesystem>

#include "command.h"
#include "paths.h"
#include "replace/picture_file.h"
#include "replace/texture_constants.h"
#include "replace/texture_file.h"

namespace tool {
namespace {

PixelMasks masksFor(PixelFormat format) {
  const Masks masks = masksOf(format);
  return {16, masks.red, masks.green, masks.blue, 0};
}

// The module's verdict on the file's bytes; why as the module's log gives it.
PictureRead readAsTheModule(const std::string& path, PixelFormat format,
                            std::vector<unsigned char>& pixels, std::string& why) {
  std::error_code failure;
  const std::uintmax_t fileSize = std::filesystem::file_size(pathOf(path), failure);
  std::vector<unsigned char> bytes;
  std::string reason;
  if (failure || (fileSize <= kMostPictureFileBytes &&
                  !readFile(path, bytes, reason, kMostPictureFileBytes))) {
    why = "cannot be read" + (reason.empty() ? std::string() : ": " + reason);
    return PictureRead::missing;
  }
  pixels.assign(kTextureBytes, 0);
  char words[200] = "";
  const PictureRead read = convertPictureBytes(bytes.data(), bytes.size(), fileSize,
                                               masksFor(format), pixels.data(), kTexturePitch,
                                               words, sizeof words);
  why = read == PictureRead::noMemory ? "cannot be decoded here: out of memory"
                                      : std::string("is ") + words;
  return read;
}

}  // namespace

FileVerdict judgePicture(const std::string& path, const std::string& shown) {
  std::vector<unsigned char> pixels;
  std::string why;
  switch (readAsTheModule(path, PixelFormat::x555, pixels, why)) {
    case PictureRead::converted: return {FileOutcome::loads, path, {}, {}};
    case PictureRead::wrong:
      return {FileOutcome::stopsGame, "",
              {{Severity::fault, shown + " would end the game with \"" + kWrongFormatMessage +
                                     "\": it " + why}},
              {}};
    case PictureRead::missing:
    case PictureRead::noMemory: break;
  }
  return {FileOutcome::kept, "", {{Severity::fault, shown + " " + why + "; the texture is kept"}}, {}};
}

bool pictureAsTheModuleMakesIt(const std::string& path, PixelFormat format,
                               std::vector<unsigned char>& pixels, std::string& why) {
  return readAsTheModule(path, format, pixels, why) == PictureRead::converted;
}

}  // namespace tool
