#include "catalogue/catalogue_index.h"

#include <cstring>

namespace {

// The 64-bit product of the two, its halves folded together: every bit of the result
// depends on most bits of both.
std::uint32_t mix(std::uint32_t value, std::uint32_t factor) {
  const std::uint64_t product = std::uint64_t{value} * factor;
  return static_cast<std::uint32_t>(product) ^ static_cast<std::uint32_t>(product >> 32);
}

}  // namespace

std::uint32_t hashCatalogueKey(std::string_view key) noexcept {
  // Four bytes a step, the last ones padded with zeros; the length goes in last, so that
  // padding never makes two keys one. The slot comes from the high bits and the tag from the
  // low ones, so both must depend on every byte.
  std::uint32_t hash = 0x9E3779B9u;
  std::size_t at = 0;
  for (; key.size() - at >= 4; at += 4) {
    std::uint32_t piece;
    std::memcpy(&piece, key.data() + at, sizeof piece);
    hash = mix(hash ^ piece, 0x85EBCA6Bu);
  }
  if (at < key.size()) {
    std::uint32_t piece = 0;
    for (std::size_t byte = at; byte < key.size(); ++byte) {
      piece |= std::uint32_t{static_cast<unsigned char>(key[byte])} << (8 * (byte - at));
    }
    hash = mix(hash ^ piece, 0x85EBCA6Bu);
  }
  return mix(hash ^ static_cast<std::uint32_t>(key.size()), 0xC2B2AE35u);
}

void CatalogueIndex::reserve(std::uint32_t count) {
  // At most half the slots taken, so that a search seldom goes past the slot beside its
  // own, and always one free, which ends every search. No more than 2^30 entries fit the
  // catalogue's 32-bit offsets, so this cannot overflow. The slots are left as they come:
  // zeroing them here would fault in every page on the thread that reserves.
  const std::uint32_t slotCount = count == 0 ? 0 : 2 * count + 1;
  slots_.reset(slotCount == 0 ? nullptr : new std::uint32_t[slotCount]);
  slotCount_ = slotCount;
  entryBits_ = static_cast<unsigned>(std::bit_width(count));
}
