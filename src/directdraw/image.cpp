#include "directdraw/image.h"

#include <cstring>

#include "intercept/intercept.h"
#include "platform/import_table.h"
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
    // The end is exclusive: a section at 0x401000 of size 0x2000 holds 0x402FFF but not 0x403000.
    const auto begin = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s.begin));
    const auto end = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s.end));
    if (s.code && address >= begin && address < end) return true;
  }
  return false;
}

const void* rewrittenAt(const void* address) {
  const auto* code = static_cast<const std::uint8_t*>(address);
  if (code == nullptr || !readable(code, 6) || code[0] != 0xFF || code[1] != 0x25) return address;
  const auto* cell = reinterpret_cast<const std::uint8_t*>(std::uintptr_t{read32(code + 2)});
  if (!readable(cell, 4) || read32(cell) == 0) return address;
  return reinterpret_cast<const void*>(std::uintptr_t{read32(cell)});
}

void* const* LoadedImage::importSlot(const char* dll, const char* routine) const {
  const TexliftReadable readableHere = [](const void* at, std::size_t bytes) -> int {
    return intercept::readableBytes(at, bytes) == bytes;
  };
  const TexliftImportFound first = [](void* found, void** slot) -> int {
    *static_cast<void***>(found) = slot;
    return 1;
  };
  void** slot = nullptr;
  texliftEachImport(base_, dll, routine, nullptr, readableHere, first, &slot);
  return slot;
}

}  // namespace directdraw
