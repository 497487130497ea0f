#include "replace/picture_cache.h"

#include <cstdio>
#include <cstring>

#include "platform/little_endian.h"
#include "replace/texture_constants.h"

namespace {

constexpr char kMagic[8] = {'t', 'l', 'c', 'a', 'c', 'h', 'e', '1'};
// The magic, the five words of the masks, the stamp's two 64-bit halves, padded to 64.
constexpr std::size_t kHeaderBytes = 64;
constexpr int kPathBytes = 260;

void writeHeader(unsigned char (&header)[kHeaderBytes], const platform::FileStamp& stamp,
                 const PixelMasks& masks) {
  std::memset(header, 0, sizeof header);
  std::memcpy(header, kMagic, sizeof kMagic);
  const DWORD words[5] = {masks.bits, masks.red, masks.green, masks.blue, masks.alpha};
  for (int i = 0; i < 5; ++i) platform::write32(header + 8 + 4 * i, words[i]);
  platform::write32(header + 28, static_cast<std::uint32_t>(stamp.size));
  platform::write32(header + 32, static_cast<std::uint32_t>(stamp.size >> 32));
  platform::write32(header + 36, static_cast<std::uint32_t>(stamp.written));
  platform::write32(header + 40, static_cast<std::uint32_t>(stamp.written >> 32));
}

// The cache file opened past a header that matches, or null.
std::FILE* openMatching(const char* fileName, const platform::FileStamp& stamp,
                        const PixelMasks& masks, std::uint64_t* size = nullptr) {
  char path[kPathBytes];
  if (!cachedPicturePath(fileName, masks, path, sizeof path)) return nullptr;
  std::FILE* file = platform::openFile(path, "rb");
  if (file == nullptr) return nullptr;
  unsigned char wanted[kHeaderBytes], held[kHeaderBytes];
  writeHeader(wanted, stamp, masks);
  if (std::fread(held, 1, sizeof held, file) != sizeof held ||
      std::memcmp(wanted, held, sizeof held) != 0) {
    std::fclose(file);
    return nullptr;
  }
  if (size != nullptr) {
    const long at = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    *size = static_cast<std::uint64_t>(std::ftell(file));
    std::fseek(file, at, SEEK_SET);
  }
  return file;
}

}  // namespace

std::uint32_t cachedPictureBytes(const PixelMasks& masks) noexcept {
  return std::uint32_t{kTextureSide} * kTextureSide * (masks.bits / 8);
}

bool cachedPicturePath(const char* fileName, const PixelMasks& masks, char* path,
                       std::size_t size) noexcept {
  // The catalogue's name with its folders flattened, as a name that no other can give: '~'
  // stands for itself twice, "~s" for a separator.
  char flat[kPathBytes];
  std::size_t at = 0;
  for (const char* c = fileName; *c != '\0'; ++c) {
    if (at + 3 > sizeof flat) return false;
    if (*c == '~') {
      flat[at++] = '~';
      flat[at++] = '~';
    } else if (*c == '\\' || *c == '/') {
      flat[at++] = '~';
      flat[at++] = 's';
    } else if (*c == ':') {
      flat[at++] = '~';
      flat[at++] = 'c';
    } else {
      flat[at++] = *c;
    }
  }
  flat[at] = '\0';
  const int length = std::snprintf(path, size, "%s\\%s.%lu-%lx-%lx-%lx-%lx", kPictureCacheFolder,
                                   flat, static_cast<unsigned long>(masks.bits),
                                   static_cast<unsigned long>(masks.red),
                                   static_cast<unsigned long>(masks.green),
                                   static_cast<unsigned long>(masks.blue),
                                   static_cast<unsigned long>(masks.alpha));
  return length > 0 && static_cast<std::size_t>(length) < size;
}

bool pictureIsCached(const char* fileName, const platform::FileStamp& stamp,
                     const PixelMasks& masks) noexcept {
  std::uint64_t size = 0;
  std::FILE* file = openMatching(fileName, stamp, masks, &size);
  if (file == nullptr) return false;
  std::fclose(file);
  return size == kHeaderBytes + cachedPictureBytes(masks);
}

bool readCachedPicture(const char* fileName, const platform::FileStamp& stamp,
                       const PixelMasks& masks, void* out, LONG pitch) noexcept {
  const platform::File file(openMatching(fileName, stamp, masks));
  if (!file) return false;
  const std::size_t rowBytes = cachedPictureBytes(masks) / kTextureSide;
  auto* to = static_cast<unsigned char*>(out);
  // Straight into the surface, as a bitmap is read, when its rows lie packed.
  if (static_cast<std::size_t>(pitch) == rowBytes) {
    return std::fread(to, 1, cachedPictureBytes(masks), file.get()) == cachedPictureBytes(masks);
  }
  for (int y = 0; y < kTextureSide; ++y, to += pitch) {
    if (std::fread(to, 1, rowBytes, file.get()) != rowBytes) return false;
  }
  return true;
}

bool writeCachedPicture(const char* fileName, const platform::FileStamp& stamp,
                        const PixelMasks& masks, const void* pixels) noexcept {
  char path[kPathBytes], partial[kPathBytes + 8];
  if (!cachedPicturePath(fileName, masks, path, sizeof path)) return false;
  std::snprintf(partial, sizeof partial, "%s.partial", path);
  if (!platform::makeDirectory(kPictureCacheFolder)) return false;
  unsigned char header[kHeaderBytes];
  writeHeader(header, stamp, masks);
  bool written = false;
  if (std::FILE* file = platform::openFile(partial, "wb")) {
    written = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
              std::fwrite(pixels, 1, cachedPictureBytes(masks), file) == cachedPictureBytes(masks);
    written = std::fclose(file) == 0 && written;
  }
  if (written && platform::replaceFile(partial, path)) return true;
  platform::removeFile(partial);
  return false;
}
