/*
 * Hands out space from the end of the last chunk. append, trim and rollBack all steer by room_:
 * what a chunk has used is its size less room_.
 */
#include "catalogue/catalogue_text.h"

#include <cstring>
#include <new>

char* CatalogueText::append(std::size_t bytes, std::uint32_t& offset) {
  if (bytes > room_) {
    // 65536 chunks of 65536 bytes use up the 32-bit offsets, so one more is refused before
    // anything changes.
    if (chunks_.size() == (std::uint64_t{1} << 32) / kChunkBytes) return nullptr;
    Chunk chunk{std::unique_ptr<char[]>(new char[kChunkBytes]), kChunkBytes};
    chunks_.push_back(std::move(chunk));
    heldBytes_ += kChunkBytes;
    room_ = kChunkBytes;
  }
  Chunk& last = chunks_.back();
  const std::size_t used = last.size - room_;
  // A trimmed chunk still counts as kChunkBytes, as at() expects: the third chunk begins at
  // 131072.
  offset = static_cast<std::uint32_t>((chunks_.size() - 1) * kChunkBytes + used);
  room_ -= bytes;
  return last.bytes.get() + used;
}

void CatalogueText::trim() noexcept {
  if (room_ == 0) return;
  Chunk& last = chunks_.back();
  const std::size_t used = last.size - room_;
  room_ = 0;
  // Without memory for the smaller copy the chunk simply stays as large as it is.
  char* fitted = new (std::nothrow) char[used];
  if (fitted == nullptr) return;
  std::memcpy(fitted, last.bytes.get(), used);
  last.bytes.reset(fitted);
  heldBytes_ -= last.size - used;
  last.size = used;
}

void CatalogueText::rollBack(Mark mark) noexcept {
  while (chunks_.size() > mark.chunks) {
    heldBytes_ -= chunks_.back().size;
    chunks_.pop_back();
  }
  room_ = mark.room;
}
