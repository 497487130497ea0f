#pragma once
// Finds the first entry with a key in the same few steps whatever the catalogue's size: open
// addressing over 32-bit slots, each holding an entry's number plus one in its low bits and
// more bits of its key's hash above them, so that most slots of other keys are passed over
// without looking at their keys. A lookup allocates nothing.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

std::uint32_t hashCatalogueKey(std::string_view key) noexcept;

class CatalogueIndex {
 public:
  static constexpr std::int64_t kNone = -1;

  // Indexes entries 0 to count - 1, keyOf(i) giving entry i's key; of several entries with
  // one key only the first is indexed. Throws std::bad_alloc when memory runs out, and is
  // then left as it was.
  template <class KeyOf>
  void build(std::uint32_t count, KeyOf keyOf);

  // The first entry whose key is exactly key, or kNone.
  template <class KeyOf>
  std::int64_t find(std::string_view key, KeyOf keyOf) const noexcept;

  std::size_t memoryBytes() const { return slotCount_ * sizeof(std::uint32_t); }

 private:
  template <class KeyOf>
  void insert(std::uint32_t entry, std::uint32_t hash, KeyOf keyOf);

  std::unique_ptr<std::uint32_t[]> slots_;
  std::uint32_t slotCount_ = 0;
  unsigned entryBits_ = 0;  // the low bits of a slot, which hold the entry's number plus one

  // The hash's high bits choose the slot, its low bits are kept above the entry's number.
  std::size_t home(std::uint32_t hash) const {
    return static_cast<std::size_t>((std::uint64_t{hash} * slotCount_) >> 32);
  }
  std::size_t after(std::size_t at) const { return at + 1 == slotCount_ ? 0 : at + 1; }
  std::uint32_t tagOf(std::uint32_t hash) const {
    return static_cast<std::uint32_t>(std::uint64_t{hash} << entryBits_);
  }
  std::uint32_t tagMask() const { return tagOf(~0u); }
};

template <class KeyOf>
void CatalogueIndex::build(std::uint32_t count, KeyOf keyOf) {
  // At most three slots in four taken, and always one free, which ends every search.
  // No more than 2^30 entries fit the catalogue's 32-bit offsets, so this cannot overflow.
  const std::uint32_t slotCount = count == 0 ? 0 : count + count / 3 + 1;
  slots_.reset(slotCount == 0 ? nullptr : new std::uint32_t[slotCount]());
  slotCount_ = slotCount;
  entryBits_ = static_cast<unsigned>(std::bit_width(count));
  // A large table is far from the cache: each entry's slot is asked for a few entries before
  // it is needed. Entries still go in in file order, so the first of a key wins.
  constexpr std::uint32_t kAhead = 8;
  std::uint32_t hashes[kAhead];
  for (std::uint32_t next = 0; next < count + kAhead; ++next) {
    std::uint32_t& hash = hashes[next % kAhead];
    if (next >= kAhead) insert(next - kAhead, hash, keyOf);
    if (next < count) {
      hash = hashCatalogueKey(keyOf(next));
      __builtin_prefetch(&slots_[home(hash)]);
    }
  }
}

template <class KeyOf>
void CatalogueIndex::insert(std::uint32_t entry, std::uint32_t hash, KeyOf keyOf) {
  const std::string_view key = keyOf(entry);
  std::size_t at = home(hash);
  for (; slots_[at] != 0; at = after(at)) {
    if ((slots_[at] & tagMask()) == tagOf(hash) && keyOf((slots_[at] & ~tagMask()) - 1) == key) {
      return;  // an earlier entry has this key
    }
  }
  slots_[at] = tagOf(hash) | (entry + 1);
}

template <class KeyOf>
std::int64_t CatalogueIndex::find(std::string_view key, KeyOf keyOf) const noexcept {
  if (slotCount_ == 0) return kNone;
  const std::uint32_t hash = hashCatalogueKey(key);
  const std::uint32_t tag = tagOf(hash);
  for (std::size_t at = home(hash); slots_[at] != 0; at = after(at)) {
    const std::uint32_t entry = (slots_[at] & ~tagMask()) - 1;
    if ((slots_[at] & tagMask()) == tag && keyOf(entry) == key) return entry;
  }
  return kNone;
}
