#include "replace/picture_file.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/files.h"
#include "platform/threads.h"
#include "png/png_decoder.h"
#include "png/zlib_inflate.h"
#include "replace/picture_pixels.h"
#include "replace/texture_constants.h"

namespace {

// Held across a file's read and its decoding, never across a call into the game or
// DirectDraw.
platform::SpinLock decoding;
std::atomic<std::uint32_t> decoded{0};

// The file whole, at most kMostPictureFileBytes of it; null when it does not open (size 0)
// or is larger (size its size) or memory runs out.
std::unique_ptr<unsigned char[]> readWhole(const char* path, std::size_t& size, bool& opened) {
  const platform::File file(platform::openFile(path, "rb"));
  opened = file != nullptr;
  size = 0;
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
  const long end = std::ftell(file.get());
  if (end < 0) return nullptr;
  size = static_cast<std::size_t>(end);
  if (size > kMostPictureFileBytes || std::fseek(file.get(), 0, SEEK_SET) != 0) return nullptr;
  std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size + 1]);
  if (bytes == nullptr) return nullptr;
  if (std::fread(bytes.get(), 1, size, file.get()) != size) return nullptr;
  return bytes;
}

}  // namespace

OnePictureAtATime::OnePictureAtATime() noexcept { decoding.lock(); }
OnePictureAtATime::~OnePictureAtATime() { decoding.unlock(); }

bool namesPicture(const char* fileName) noexcept {
  const std::size_t length = std::strlen(fileName);
  if (length < 4) return false;
  const char* extension = fileName + length - 4;
  return extension[0] == '.' && (extension[1] | 0x20) == 'p' && (extension[2] | 0x20) == 'n' &&
         (extension[3] | 0x20) == 'g';
}

PictureRead convertPictureFile(const char* path, const PixelMasks& masks, void* out, LONG pitch,
                               char* why, std::size_t whySize) noexcept {
  std::size_t size = 0;
  bool opened = false;
  const std::unique_ptr<unsigned char[]> bytes = readWhole(path, size, opened);
  if (!opened) return PictureRead::missing;
  if (bytes == nullptr && size <= kMostPictureFileBytes) return PictureRead::noMemory;
  return convertPictureBytes(bytes.get(), bytes != nullptr ? size : 0, size, masks, out, pitch,
                             why, whySize);
}

PictureRead convertPictureBytes(const unsigned char* bytes, std::size_t size,
                                std::uint64_t fileSize, const PixelMasks& masks, void* out,
                                LONG pitch, char* why, std::size_t whySize) noexcept {
  if (fileSize > kMostPictureFileBytes) {
    std::snprintf(why, whySize, "a file of %llu bytes, larger than a 1024x1024 PNG can be (%llu)",
                  static_cast<unsigned long long>(fileSize),
                  static_cast<unsigned long long>(kMostPictureFileBytes));
    return PictureRead::wrong;
  }
  png::Header header;
  if (const png::Fault fault = png::readHeader(bytes, size, header); fault != png::Fault::none) {
    std::snprintf(why, whySize, "%s", png::describe(fault));
    return PictureRead::wrong;
  }
  if (header.width != kTextureSide || header.height != kTextureSide) {
    std::snprintf(why, whySize, "a PNG of %lux%lu; a picture must be %dx%d",
                  static_cast<unsigned long>(header.width), static_cast<unsigned long>(header.height),
                  kTextureSide, kTextureSide);
    return PictureRead::wrong;
  }
  // The rows, and behind them room for a stream that several chunks hold.
  const std::size_t rows = png::workBytes(header);
  const std::size_t workSize = rows + size;
  const std::size_t rgbaSize = std::size_t{4} * kTextureSide * kTextureSide;
  decoded.fetch_add(1, std::memory_order_relaxed);
  const std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[workSize]);
  const std::unique_ptr<unsigned char[]> rgba(new (std::nothrow) unsigned char[rgbaSize]);
  if (work == nullptr || rgba == nullptr) return PictureRead::noMemory;
  const png::Fault fault =
      png::decode(bytes, size, png::inflateWithZlib, std::uint64_t{kTextureSide} * kTextureSide,
                  work.get(), workSize, rgba.get(), rgbaSize);
  if (fault != png::Fault::none) {
    std::snprintf(why, whySize, "%s", png::describe(fault));
    return PictureRead::wrong;
  }
  packPicture(rgba.get(), kTextureSide, masks, out, pitch);
  return PictureRead::converted;
}

std::uint32_t picturesDecoded() noexcept { return decoded.load(std::memory_order_relaxed); }
