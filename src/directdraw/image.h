#pragma once
// The sections of a 32-bit PE image as the loader laid it out in memory, and its import
// slots: only what finding method tables and the game's imports needs.
#include <cstddef>
#include <cstdint>

namespace directdraw {

struct ImageSection {
  const std::uint8_t* begin;
  const std::uint8_t* end;
  bool code;
};

// The bytes an image took in memory, also once it is gone: addresses only, never read.
struct ImageRange {
  const void* base;
  std::size_t size;

  bool holds(const void* address) const {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto from = reinterpret_cast<std::uintptr_t>(base);
    return at >= from && at - from < size;
  }
};

// Where the kit writes the jump for a routine asked for at address: where an indirect jump
// there (FF 25 through a readable cell) leads, as the kit follows it, or address itself. What
// is forgotten with an unloaded image is what lay in it. Read while that code is loaded.
const void* rewrittenAt(const void* address);

class LoadedImage {
 public:
  // Reads the headers at base; an image whose headers do not make sense has no sections.
  explicit LoadedImage(const void* base);

  const std::uint8_t* base() const { return base_; }
  std::size_t sectionCount() const { return count_; }
  const ImageSection& section(std::size_t i) const { return sections_[i]; }
  // True when address lies inside a section that holds code.
  bool isCode(std::uint32_t address) const;
  // Where the image's import of the routine from the DLL is bound (the DLL's name in any
  // case), or null; a routine imported by ordinal only is not found.
  void* const* importSlot(const char* dll, const char* routine) const;

 private:
  static constexpr std::size_t kMostSections = 96;
  const std::uint8_t* base_;
  ImageSection sections_[kMostSections] = {};
  std::size_t count_ = 0;
};

}  // namespace directdraw
