#include "directdraw/image.h"

#include <cstring>

#include "intercept/intercept.h"
#include "platform/little_endian.h"

namespace directdraw {
namespace {

// Offsets of the PE format's headers.
constexpr std::size_t kNewHeaderAt = 0x3C;         // DOS header: where the PE header starts
constexpr std::size_t kSectionCountAt = 6;         // PE header: NumberOfSections
constexpr std::size_t kOptionalSizeAt = 20;        // PE header: SizeOfOptionalHeader
constexpr std::size_t kOptionalAt = 24;            // PE header: the optional header
constexpr std::size_t kSectionHeaderBytes = 40;
constexpr std::size_t kVirtualSizeAt = 8;          // section header: VirtualSize
constexpr std::size_t kVirtualAddressAt = 12;      // section header: VirtualAddress
constexpr std::size_t kCharacteristicsAt = 36;     // section header: Characteristics
constexpr std::uint32_t kContainsCode = 0x00000020;
constexpr std::uint32_t kExecutable = 0x20000000;
constexpr std::uint32_t kFarthestHeader = 0x1000;  // a PE header lies in the first page
constexpr std::size_t kImageSizeAt = 56;           // optional header: SizeOfImage
constexpr std::size_t kImportDirectoryAt = 104;    // optional header: DataDirectory[1]
constexpr std::uint16_t kPe32 = 0x10B;             // optional header: Magic
constexpr std::size_t kImportDescriptorBytes = 20;
constexpr std::size_t kNameTableAt = 0;            // import descriptor: OriginalFirstThunk
constexpr std::size_t kDllNameAt = 12;             // import descriptor: Name
constexpr std::size_t kBoundTableAt = 16;          // import descriptor: FirstThunk
constexpr std::uint32_t kByOrdinal = 0x80000000;
constexpr std::size_t kLongestName = 256;

using platform::read16;
using platform::read32;

bool readable(const std::uint8_t* at, std::size_t bytes) {
  return intercept::readableBytes(at, bytes) == bytes;
}

}  // namespace

LoadedImage::LoadedImage(const void* base) : base_(static_cast<const std::uint8_t*>(base)) {
  if (base_ == nullptr || !readable(base_, kNewHeaderAt + 4) || base_[0] != 'M' ||
      base_[1] != 'Z') {
    return;
  }
  const std::uint32_t pe = read32(base_ + kNewHeaderAt);
  if (pe > kFarthestHeader || !readable(base_ + pe, kOptionalAt) ||
      std::memcmp(base_ + pe, "PE\0\0", 4) != 0) {
    return;
  }
  const std::size_t sections = read16(base_ + pe + kSectionCountAt);
  const std::size_t optionalSize = read16(base_ + pe + kOptionalSizeAt);
  const std::uint8_t* optional = base_ + pe + kOptionalAt;
  if (optionalSize >= kImportDirectoryAt + 8 && readable(optional, kImportDirectoryAt + 8) &&
      read16(optional) == kPe32) {
    imageSize_ = read32(optional + kImageSizeAt);
    importsAt_ = read32(optional + kImportDirectoryAt);
    importsSize_ = read32(optional + kImportDirectoryAt + 4);
  }
  const std::uint8_t* table = optional + optionalSize;
  if (sections > kMostSections || !readable(table, sections * kSectionHeaderBytes)) return;
  for (std::size_t i = 0; i < sections; ++i) {
    const std::uint8_t* header = table + i * kSectionHeaderBytes;
    const std::uint8_t* begin = base_ + read32(header + kVirtualAddressAt);
    const std::size_t size = read32(header + kVirtualSizeAt);
    if (size == 0 || !readable(begin, size)) continue;
    const std::uint32_t characteristics = read32(header + kCharacteristicsAt);
    sections_[count_++] = {begin, begin + size,
                           (characteristics & (kContainsCode | kExecutable)) != 0};
  }
}

bool LoadedImage::isCode(std::uint32_t address) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const ImageSection& s = sections_[i];
    const auto begin = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s.begin));
    const auto end = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s.end));
    if (s.code && address >= begin && address < end) return true;
  }
  return false;
}

namespace {

// A text at an offset of the image, all of it inside the image and readable.
bool textAt(const std::uint8_t* base, std::uint32_t imageSize, std::uint32_t at,
            const char* wanted, bool anyCase) {
  const std::size_t length = std::strlen(wanted);
  if (at == 0 || at >= imageSize || imageSize - at <= length || length >= kLongestName) {
    return false;
  }
  const auto* text = reinterpret_cast<const char*>(base + at);
  if (!readable(base + at, length + 1) || text[length] != '\0') return false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = text[i];
    char w = wanted[i];
    if (anyCase) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (w >= 'A' && w <= 'Z') w = static_cast<char>(w - 'A' + 'a');
    }
    if (c != w) return false;
  }
  return true;
}

}  // namespace

const void* rewrittenAt(const void* address) {
  const auto* code = static_cast<const std::uint8_t*>(address);
  if (code == nullptr || !readable(code, 6) || code[0] != 0xFF || code[1] != 0x25) return address;
  const auto* cell = reinterpret_cast<const std::uint8_t*>(std::uintptr_t{read32(code + 2)});
  if (!readable(cell, 4) || read32(cell) == 0) return address;
  return reinterpret_cast<const void*>(std::uintptr_t{read32(cell)});
}

void* const* LoadedImage::importSlot(const char* dll, const char* routine) const {
  if (imageSize_ < 8 || importsAt_ == 0 || importsAt_ >= imageSize_ ||
      importsSize_ > imageSize_ - importsAt_) {
    return nullptr;
  }
  const std::size_t descriptors = importsSize_ / kImportDescriptorBytes;
  for (std::size_t d = 0; d < descriptors; ++d) {
    const std::uint8_t* descriptor = base_ + importsAt_ + d * kImportDescriptorBytes;
    if (!readable(descriptor, kImportDescriptorBytes)) return nullptr;
    const std::uint32_t names = read32(descriptor + kNameTableAt);
    const std::uint32_t bound = read32(descriptor + kBoundTableAt);
    if (names == 0 && bound == 0) return nullptr;  // the list's end
    // Without its own table of names, a bound table no longer tells what it holds.
    if (names == 0 || !textAt(base_, imageSize_, read32(descriptor + kDllNameAt), dll, true)) {
      continue;
    }
    for (std::uint32_t i = 0;; ++i) {
      const std::uint32_t nameAt = names + 4 * i;
      const std::uint32_t slotAt = bound + 4 * i;
      if (nameAt >= imageSize_ - 4 || slotAt >= imageSize_ - 4 ||
          !readable(base_ + nameAt, 4) || !readable(base_ + slotAt, 4)) {
        break;
      }
      const std::uint32_t entry = read32(base_ + nameAt);
      if (entry == 0) break;
      // Past the two bytes of its hint, the routine's name.
      if ((entry & kByOrdinal) == 0 && entry < imageSize_ - 2 &&
          textAt(base_, imageSize_, entry + 2, routine, false)) {
        return reinterpret_cast<void* const*>(base_ + slotAt);
      }
    }
  }
  return nullptr;
}

}  // namespace directdraw
