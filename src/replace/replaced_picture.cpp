#include "replace/replaced_picture.h"

#include <cstring>
#include <memory>
#include <new>

#include "log/texlift_log.h"
#include "platform/fatal_stop.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "replace/files_read_before.h"
#include "replace/picture_cache.h"
#include "replace/picture_file.h"
#include "replace/texture_constants.h"
#include "replace/texture_file.h"

namespace {

constexpr char kTextureFolder[] = "textures\\";

// The catalogue's name, as the cache knows a picture.
const char* catalogueName(const char* path) {
  const std::size_t folder = sizeof kTextureFolder - 1;
  return std::strncmp(path, kTextureFolder, folder) == 0 ? path + folder : path;
}

// The picture converted into packed rows; cached says whether it went into the cache.
PictureRead convertAndCache(const char* path, const platform::FileStamp& stamp,
                            const PixelMasks& masks, unsigned char* pixels, char* why,
                            std::size_t whySize, bool& cached) {
  const LONG pitch = static_cast<LONG>(cachedPictureBytes(masks) / kTextureSide);
  const PictureRead read = convertPictureFile(path, masks, pixels, pitch, why, whySize);
  cached = read == PictureRead::converted &&
           writeCachedPicture(catalogueName(path), stamp, masks, pixels);
  return read;
}

}  // namespace

bool replaceWithPicture(const char* path, void* texture, LONG texturePitch,
                        const PixelMasks& masks) noexcept {
  platform::FileStamp stamp{};
  if (!platform::fileStamp(path, stamp)) return false;
  if (readCachedPicture(catalogueName(path), stamp, masks, texture, texturePitch)) {
    noteReadWhole(path);
    return true;
  }
  const std::uint32_t started = platform::milliseconds();
  // The background thread may be converting this very picture: once it is done, the cache
  // may hold it.
  const OnePictureAtATime held;
  if (readCachedPicture(catalogueName(path), stamp, masks, texture, texturePitch)) {
    noteReadWhole(path);
    return true;
  }
  const std::unique_ptr<unsigned char[]> pixels(
      new (std::nothrow) unsigned char[cachedPictureBytes(masks)]);
  if (pixels == nullptr) return false;
  char why[200] = "";
  bool cached = false;
  const PictureRead read =
      convertAndCache(path, stamp, masks, pixels.get(), why, sizeof why, cached);
  switch (read) {
    case PictureRead::missing:
    case PictureRead::noMemory: return false;
    case PictureRead::wrong:
      if (readWholeBefore(path)) {
        logWrongNow(path, why);
        return true;
      }
      logEvent("stop \"%s\": %s is %s", kWrongFormatMessage, path, why);
      fatalStop(kWrongFormatMessage);
    case PictureRead::converted: break;
  }
  noteReadWhole(path);
  const std::size_t rowBytes = cachedPictureBytes(masks) / kTextureSide;
  auto* to = static_cast<unsigned char*>(texture);
  for (int y = 0; y < kTextureSide; ++y) {
    std::memcpy(to + static_cast<long>(y) * texturePitch, pixels.get() + y * rowBytes, rowBytes);
  }
  logEvent("picture %s converted on the spot in %lu ms: the picture cache did not hold it yet",
           path, static_cast<unsigned long>(platform::milliseconds() - started));
  if (!cached) {
    logEvent("picture cache %s cannot be written: each start converts its pictures again",
             kPictureCacheFolder);
  }
  return true;
}

CacheFill cachePicture(const char* path, const PixelMasks& masks) noexcept {
  platform::FileStamp stamp{};
  if (!platform::fileStamp(path, stamp)) return CacheFill::failed;
  if (pictureIsCached(catalogueName(path), stamp, masks)) return CacheFill::there;
  // The game may have converted it on the spot meanwhile.
  const OnePictureAtATime held;
  if (pictureIsCached(catalogueName(path), stamp, masks)) return CacheFill::there;
  const std::unique_ptr<unsigned char[]> pixels(
      new (std::nothrow) unsigned char[cachedPictureBytes(masks)]);
  if (pixels == nullptr) return CacheFill::failed;
  char why[200];
  bool cached = false;
  if (convertAndCache(path, stamp, masks, pixels.get(), why, sizeof why, cached) !=
      PictureRead::converted) {
    return CacheFill::failed;
  }
  return cached ? CacheFill::converted : CacheFill::unwritable;
}

bool cachedFileOf(const char* picturePath, const PixelMasks& masks, char* path,
                  std::size_t size) noexcept {
  return cachedPicturePath(catalogueName(picturePath), masks, path, size);
}
