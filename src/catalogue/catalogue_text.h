#pragma once
// The entries' texts, packed one after another in chunks that never move: the catalogue
// grows without copying what it holds, and a chunk is touched only as far as it is filled.
// Each text has a 32-bit offset.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CatalogueText {
 public:
  static constexpr std::size_t kChunkBytes = 65536;

  // Room for `bytes` more (at most kChunkBytes) within one chunk, and its offset. Null when
  // the offsets would pass 32 bits; throws std::bad_alloc when memory runs out.
  char* append(std::size_t bytes, std::uint32_t& offset);

  const char* at(std::uint32_t offset) const {
    return chunks_[offset / kChunkBytes].bytes.get() + offset % kChunkBytes;
  }

  // Gives back the room left in the last chunk; what comes next starts a new one.
  void trim() noexcept;

  // What has been appended so far, to go back to.
  struct Mark {
    std::size_t chunks;
    std::size_t room;
  };
  Mark mark() const { return {chunks_.size(), room_}; }
  void rollBack(Mark mark) noexcept;

  std::size_t memoryBytes() const { return heldBytes_; }

 private:
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };
  std::vector<Chunk> chunks_;
  std::size_t room_ = 0;  // left at the end of the last chunk
  std::size_t heldBytes_ = 0;
};
