#pragma once
// A 32-bit game has 2 GiB of address space (4 GiB when linked large-address-aware, on a
// 64-bit system), and an enlarged texture takes 16 times the game's own. The module makes a
// texture larger only while, with every texture it has let be made given its pixels, a
// reserve stays free for the game's own work: its textures at their own size once the
// module stops enlarging, and everything else it allocates. Half of the 2 GiB a game was
// made for is that reserve; a game with more room gets the more for its textures. The
// largest free block must stay large too, since a game also asks for large blocks.
#include <cstdint>

#include "platform/memory.h"
#include "platform/threads.h"
#include "replace/picture_file.h"

constexpr std::uint64_t kAddressReserve = std::uint64_t{1} << 30;
constexpr std::uint64_t kLargestBlockKept = std::uint64_t{64} << 20;

class AddressReserve {
 public:
  // True when a texture that takes bytes keeps the reserve. promised is what the textures
  // made but not locked yet will take: DirectDraw may give a surface its memory only then.
  bool roomFor(std::uint64_t bytes, std::uint64_t promised) noexcept;
  // A texture made that takes bytes, larger or not.
  void granted(std::uint64_t bytes) noexcept;

 private:
  // The address space is walked anew after this much is granted, or this many textures,
  // so that the game's own allocations are seen too.
  static constexpr std::uint64_t kWalkAfterBytes = std::uint64_t{64} << 20;
  static constexpr int kWalkAfterTextures = 64;

  platform::SpinLock guard_;
  bool walked_ = false;
  platform::AddressSpace seen_{};
  std::uint64_t promisedAtWalk_ = 0;
  std::uint64_t grantedSinceWalk_ = 0;
  int texturesSinceWalk_ = 0;
  // PNG entries decoded before this game's textures, which are not its own (tests).
  std::uint32_t decodedBefore_ = picturesDecoded();
};
