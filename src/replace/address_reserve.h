#pragma once
// A 32-bit game has 2 GiB of address space (4 GiB when linked large-address-aware, on a
// 64-bit system), and an enlarged texture takes 16 times the game's own. The module makes a
// texture larger only while, with every enlarged texture given its pixels, a reserve stays
// free for the game's own work: what it allocates besides, and its textures at their own
// size once the module stops enlarging. The reserve is what a game made for 2 GiB may still
// want after loading its textures; the largest free block is looked at too once the free
// space nears the reserve, since a game also asks for large blocks in one piece.
#include <cstdint>

constexpr std::uint64_t kAddressReserve = std::uint64_t{512} << 20;
constexpr std::uint64_t kLargestBlockKept = std::uint64_t{64} << 20;
constexpr std::uint64_t kLookAtBlocksBelow = kAddressReserve + (std::uint64_t{256} << 20);

// True when enlarging one more texture, which takes extraBytes, keeps the reserve; promised
// is what the enlarged textures not locked yet will take.
bool roomToEnlarge(std::uint64_t extraBytes, std::uint64_t promised) noexcept;
