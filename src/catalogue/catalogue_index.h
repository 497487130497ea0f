#pragma once
// Finds the first entry with a key in the same few steps whatever the catalogue's size: open
// addressing over 32-bit slots, each holding an entry's number plus one in its low bits and
// more bits of its key's hash above them, so that most slots of other keys are passed over
// without looking at their keys. A lookup allocates nothing.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

std::uint32_t hashCatalogueKey(std::string_view key) noexcept;

class CatalogueIndex {
 public:
  static constexpr std::int64_t kNone = -1;

  // Takes the room for `count` entries, touching none of it. Throws std::bad_alloc when
  // memory runs out, and is then left as it was.
  void reserve(std::uint32_t count);
  // Indexes entries 0 to the reserved count - 1, keyOf(i) giving entry i's key; of several
  // entries with one key only the first is indexed.
  template <class KeyOf>
  void fill(KeyOf keyOf) noexcept;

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

  // Starts bringing the home slots of these hashes into the cache, waiting for none.
  void askFor(const std::uint32_t* hashes, std::uint32_t count) const {
#if defined(__SSE__) || defined(__x86_64__)
    for (std::uint32_t i = 0; i < count; ++i) __builtin_prefetch(&slots_[home(hashes[i])]);
#else
    // Below SSE there is no prefetch instruction: loads that no branch waits for, all under
    // way at once, do the same.
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) sum += slots_[home(hashes[i])];
    asm volatile("" : : "r"(sum));
#endif
  }
};

template <class KeyOf>
void CatalogueIndex::fill(KeyOf keyOf) noexcept {
  const std::uint32_t count = slotCount_ / 2;  // reserve gives each entry two slots, plus one
  std::fill_n(slots_.get(), slotCount_, 0u);
  // A large table is far from the cache: the slots of a batch of entries are asked for all
  // at once, while the batch before goes in. Entries still go in in file order, so the
  // first of a key wins.
  constexpr std::uint32_t kBatch = 32;
  std::uint32_t hashes[2][kBatch];
  for (std::uint32_t first = 0; first < count + kBatch; first += kBatch) {
    std::uint32_t* const asked = hashes[first / kBatch % 2];
    for (std::uint32_t entry = first; entry < first + kBatch && entry < count; ++entry) {
      asked[entry - first] = hashCatalogueKey(keyOf(entry));
    }
    askFor(asked, first < count ? std::min(kBatch, count - first) : 0);
    if (first == 0) continue;
    const std::uint32_t* const ready = hashes[(first / kBatch + 1) % 2];
    for (std::uint32_t entry = first - kBatch; entry < first && entry < count; ++entry) {
      insert(entry, ready[entry - (first - kBatch)], keyOf);
    }
  }
}

template <class KeyOf>
void CatalogueIndex::insert(std::uint32_t entry, std::uint32_t hash, KeyOf keyOf) {
  std::size_t at = home(hash);
  for (; slots_[at] != 0; at = after(at)) {
    // The keys themselves only when the tags agree: most entries never read theirs here.
    if ((slots_[at] & tagMask()) == tagOf(hash) && keyOf((slots_[at] & ~tagMask()) - 1) == keyOf(entry)) {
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
