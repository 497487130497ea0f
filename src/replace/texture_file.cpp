#include "replace/texture_file.h"

#include <cstdio>
#include <cstring>

#include "platform/fatal_stop.h"
#include "log/texlift_log.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "platform/texlift_names.h"
#include "replace/files_read_before.h"
#include "replace/texture_description.h"

namespace {

constexpr std::size_t kCompressionAt = 30;
constexpr std::size_t kBitCountAt = 28;
constexpr std::size_t kWidthAt = 18;
constexpr std::size_t kHeightAt = 22;

using platform::write16;
using platform::write32;

// The header's fields as the format has them: LONG and WORD.
std::int32_t readLong(const unsigned char* at) {
  return static_cast<std::int32_t>(platform::read32(at));
}
// The 16-bit field is widened without a sign, so a large value is logged as a positive number.
std::int32_t readWord(const unsigned char* at) { return platform::read16(at); }

// The game is about to stop on this file: which one, what it is and what the game needs.
void logWrongFormat(const char* path, const unsigned char* header, std::size_t bytes) {
  char words[256];
  describeWrongTexture(path, header, bytes, words, sizeof words);
  logEvent(TEXLIFT_STOP "\"%s\": %s is %s", kWrongFormatMessage, LogName(path).text(), words);
}

}  // namespace

TextureHeaderCheck checkTextureHeader(const unsigned char* header, std::size_t bytes) noexcept {
  // Length comes first, so that no field is read beyond the bytes held. The tests stop at the
  // first fault, which is the one the log names.
  if (bytes < kTextureHeaderBytes) {
    return {TextureHeaderFault::shortHeader, static_cast<std::int32_t>(bytes)};
  }
  if (const std::int32_t v = readLong(header + kCompressionAt); v != 3) {
    return {TextureHeaderFault::compression, v};
  }
  if (const std::int32_t v = readWord(header + kBitCountAt); v != 16) {
    return {TextureHeaderFault::bitCount, v};
  }
  if (const std::int32_t v = readLong(header + kWidthAt); v != kTextureSide) {
    return {TextureHeaderFault::width, v};
  }
  // The comparison is signed: a height of -1024, a bitmap stored top row first, fails here.
  if (const std::int32_t v = readLong(header + kHeightAt); v != kTextureSide) {
    return {TextureHeaderFault::height, v};
  }
  return {TextureHeaderFault::none, 0};
}

void writeTextureFileHeader(unsigned char (&header)[kTexturePixelOffset],
                            PixelMasks masks) noexcept {
  // A 32-bit surface's dump is in its own format; every other, 16 bits.
  const bool wide = masks.bits == 32;
  const std::uint32_t pixelBytes = wide ? 2 * kTextureBytes : kTextureBytes;
  std::memset(header, 0, sizeof header);
  header[0] = 'B';
  header[1] = 'M';
  write32(header + 2, static_cast<std::uint32_t>(kTexturePixelOffset) + pixelBytes);
  write32(header + 10, static_cast<std::uint32_t>(kTexturePixelOffset));
  write32(header + 14, 56);  // the info header with its masks
  write32(header + kWidthAt, kTextureSide);
  write32(header + kHeightAt, kTextureSide);
  write16(header + 26, 1);
  write16(header + kBitCountAt, wide ? 32 : 16);
  write32(header + kCompressionAt, 3);
  write32(header + 34, pixelBytes);
  write32(header + 54, masks.red);
  write32(header + 58, masks.green);
  write32(header + 62, masks.blue);
  write32(header + 66, wide ? masks.alpha : ~(masks.red | masks.green | masks.blue) & 0xFFFF);
}

bool loadReplacementTexture(const char* path, void* pixels, bool* whole,
                            PixelMasks* masks) noexcept {
  return readReplacementTexture(path, pixels, whole, masks) != TextureFileRead::unopened;
}

TextureFileRead readReplacementTexture(const char* path, void* pixels, bool* whole,
                                       PixelMasks* masks) noexcept {
  std::FILE* file = platform::openFile(path, "rb");
  if (file == nullptr) return TextureFileRead::unopened;
  unsigned char header[kTexturePixelOffset];
  const std::size_t headerBytes = std::fread(header, 1, sizeof header, file);
  if (const TextureHeaderCheck check = checkTextureHeader(header, headerBytes);
      check.fault != TextureHeaderFault::none) {
    std::fclose(file);  // by hand: the fatal stop does not return here
    if (readWholeBefore(path)) {
      logWrongNow(path, headerBytes < sizeof header ? "cut inside its header"
                                                    : "of another form than a texture file");
      if (whole != nullptr) *whole = false;
      return TextureFileRead::keptAsItWas;
    }
    logWrongFormat(path, header, headerBytes);
    fatalStop(kWrongFormatMessage);
  }
  if (masks != nullptr) {
    const bool declared = headerBytes >= kTexturePixelOffset;
    *masks = declared ? PixelMasks{16, platform::read32(header + 54), platform::read32(header + 58),
                                   platform::read32(header + 62), 0}
                      : kMasks1555;
    if (masks->red == 0 || masks->green == 0 || masks->blue == 0) *masks = kMasks1555;
    masks->alpha = 0;
  }
  // One read whole before and short now is being written: its texture keeps its picture.
  if (readWholeBefore(path) && std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size >= 0 && size < static_cast<long>(kTexturePixelOffset) + kTextureBytes) {
      std::fclose(file);
      logWrongNow(path, "shorter than a texture file");
      if (whole != nullptr) *whole = false;
      return TextureFileRead::keptAsItWas;
    }
    std::fseek(file, static_cast<long>(headerBytes), SEEK_SET);
  }
  // Straight into the surface, now that the header has passed: the read writes only what the
  // file holds, so the surface keeps whatever a short file does not cover.
  const std::size_t read = std::fread(pixels, 1, kTextureBytes, file);
  std::fclose(file);
  if (read == static_cast<std::size_t>(kTextureBytes)) noteReadWhole(path);
  if (whole != nullptr) *whole = read == static_cast<std::size_t>(kTextureBytes);
  return TextureFileRead::read;
}

bool dumpTexture(const char* path, const void* pixels, PixelMasks masks) noexcept {
  unsigned char header[kTexturePixelOffset];
  writeTextureFileHeader(header, masks);
  const platform::File file(platform::openFile(path, "wb"));
  if (!file) return false;
  std::fwrite(header, 1, sizeof header, file.get());
  std::fwrite(pixels, 1, masks.bits == 32 ? 2 * kTextureBytes : kTextureBytes, file.get());
  return true;
}

void appendLog(const char* text) noexcept {
  const platform::File file(platform::openFile("logi.log", "at"));
  // Without the file the text is dropped and the caller is not told.
  if (!file) return;
  std::fputs(text, file.get());
}
