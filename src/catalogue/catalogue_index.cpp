#include "catalogue/catalogue_index.h"

std::uint32_t hashCatalogueKey(std::string_view key) noexcept {
  // FNV-1a over the bytes, then a finishing mix so that the low bits, which pick the slot,
  // and the high bits, which tell keys apart, both depend on every byte.
  std::uint32_t hash = 2166136261u;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE35u;
  hash ^= hash >> 16;
  return hash;
}
