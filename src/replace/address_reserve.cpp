#include "replace/address_reserve.h"

#include <algorithm>

bool AddressReserve::roomFor(std::uint64_t bytes, std::uint64_t promised) noexcept {
  const platform::SpinGuard held(guard_);
  if (!walked_ || grantedSinceWalk_ >= walkAfterBytes_ ||
      texturesSinceWalk_ >= kWalkAfterTextures) {
    seen_ = platform::addressSpace();
    walked_ = true;
    promisedAtWalk_ = promised;
    grantedSinceWalk_ = 0;
    texturesSinceWalk_ = 0;
    // Near the reserve what the game takes meanwhile matters: walked again sooner. Past it,
    // the usual pace finds room the game gives back.
    const auto over = [](std::uint64_t seen, std::uint64_t kept) {
      return seen > kept ? seen - kept : 0;
    };
    const std::uint64_t above = std::min(over(seen_.largestFree, kLargestBlockKept),
                                         over(seen_.free, promised + kAddressReserve));
    walkAfterBytes_ = above > 0 ? std::clamp(above / 2, kWalkAfterAtLeast, kWalkAfterBytes)
                                : kWalkAfterBytes;
  }
  // What the walk saw free, less what was still to be taken then and what has been granted
  // since: the textures locked since are in both, and cancel out. What is granted since may
  // be in the largest piece. Once the pack's PNG entries are decoded here, a decoding's room
  // is kept too.
  const std::uint64_t since = grantedSinceWalk_ + bytes;
  const std::uint64_t decoding = picturesDecoded() != decodedBefore_ ? kPictureDecodeBytes : 0;
  return seen_.free >= promisedAtWalk_ + since + kAddressReserve + decoding &&
         seen_.largestFree >= since + kLargestBlockKept;
}

void AddressReserve::granted(std::uint64_t bytes) noexcept {
  const platform::SpinGuard held(guard_);
  grantedSinceWalk_ += bytes;
  ++texturesSinceWalk_;
}
