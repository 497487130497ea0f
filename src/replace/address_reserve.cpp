#include "replace/address_reserve.h"

bool AddressReserve::roomFor(std::uint64_t bytes, std::uint64_t promised) noexcept {
  const platform::SpinGuard held(guard_);
  if (!walked_ || grantedSinceWalk_ >= kWalkAfterBytes ||
      texturesSinceWalk_ >= kWalkAfterTextures) {
    seen_ = platform::addressSpace();
    walked_ = true;
    promisedAtWalk_ = promised;
    grantedSinceWalk_ = 0;
    texturesSinceWalk_ = 0;
  }
  // What the walk saw free, less what was still to be taken then and what has been granted
  // since: the textures locked since are in both, and cancel out.
  // Once the pack's PNG entries are decoded here, a decoding's room is kept too.
  const std::uint64_t decoding = picturesDecoded() != decodedBefore_ ? kPictureDecodeBytes : 0;
  const std::uint64_t spoken =
      promisedAtWalk_ + grantedSinceWalk_ + bytes + kAddressReserve + decoding;
  return seen_.free >= spoken && seen_.largestFree >= kLargestBlockKept + bytes;
}

void AddressReserve::granted(std::uint64_t bytes) noexcept {
  const platform::SpinGuard held(guard_);
  grantedSinceWalk_ += bytes;
  ++texturesSinceWalk_;
}
