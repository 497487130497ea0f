#pragma once
// A 32-bit game has 2 GiB of address space (4 GiB when linked large-address-aware, on a
// 64-bit system), and an enlarged texture takes 16 times the game's own. The module makes a
// texture larger only while, with every texture it has let be made given its pixels, a
// reserve stays free for the game's own work.
//
// The rule: 320 MiB stay free, 272 MiB of it in one piece. A game made for 2 GiB has taken
// most of what it needs by the time it has loaded its textures; what it asks for later is
// the next level's: a large buffer in one piece (256 MiB, the most a game of its time asks
// for at once: a level's data, a movie's frames) and its textures at their own size once
// the module stops, with its heap's growth (64 MiB). The piece is the buffer's with 16 MiB
// to spare, as the game's small allocations may be taken from it too, and every texture
// granted since the last walk is taken to be in it (where textures not locked yet will take
// their pixels is not known: they count against the whole). The reserve is the same
// whatever the space, so the textures get the rest: four fifths and more of what fits in a
// 2 GiB game, nearly nine tenths in a larger one, where Wine hands out a piece at the top
// of its space only after the one kept. Nothing is kept on a guess of what a driver takes
// (an OpenGL under Wine, say): the address space is walked again as textures are granted,
// the more often the nearer the reserve, so that what the game and its drivers took
// meanwhile is seen.
#include <cstdint>

#include "platform/memory.h"
#include "platform/threads.h"
#include "replace/picture_file.h"

constexpr std::uint64_t kAddressReserve = std::uint64_t{320} << 20;
constexpr std::uint64_t kLargestBlockKept = std::uint64_t{272} << 20;

class AddressReserve {
 public:
  // True when a texture that takes bytes keeps the reserve. promised is what the textures
  // made but not locked yet will take: DirectDraw may give a surface its memory only then.
  bool roomFor(std::uint64_t bytes, std::uint64_t promised) noexcept;
  // A texture made that takes bytes, larger or not.
  void granted(std::uint64_t bytes) noexcept;

 private:
  // The address space is walked anew after this much is granted, or this many textures,
  // so that the game's own allocations are seen too; and sooner, once half of what the last
  // walk left above the reserve is granted, but not for every texture at its own size.
  static constexpr std::uint64_t kWalkAfterBytes = std::uint64_t{64} << 20;
  static constexpr std::uint64_t kWalkAfterAtLeast = std::uint64_t{8} << 20;
  static constexpr int kWalkAfterTextures = 64;

  platform::SpinLock guard_;
  bool walked_ = false;
  platform::AddressSpace seen_{};
  std::uint64_t promisedAtWalk_ = 0;
  std::uint64_t grantedSinceWalk_ = 0;
  std::uint64_t walkAfterBytes_ = kWalkAfterBytes;
  int texturesSinceWalk_ = 0;
  // PNG entries decoded before this game's textures, which are not its own (tests).
  std::uint32_t decodedBefore_ = picturesDecoded();
};
