#pragma once
// What the module knows of a live surface beyond one lock: that it made the surface larger,
// what it left in the surface's pixels at the last unlock, and the surface's place in a
// mipmap chain. A surface's facts go when the surface goes, so the memory is bounded by the
// surfaces alive; a pointer DirectDraw hands out again starts with none.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "platform/directdraw.h"
#include "platform/threads.h"
#include "replace/mip_levels.h"

constexpr int kMostLevels = 12;  // below a 1024x1024 top: 512 down to 1

struct SurfaceFacts {
  // Made 1024x1024 by the module where the game asked for 256x256.
  bool enlarged = false;
  // Address space the enlargement takes once a lock hands out the pixels (DirectDraw may
  // give a surface its memory only then); 0 once it has.
  std::uint32_t promisedBytes = 0;

  // What the module left in the pixels at the last unlock: their fingerprint, and the one
  // of all but the game's corner when that part is the module's own (stretched or
  // replaced), not the game's (kept). pixels is null when not known (filled by a blit).
  bool written = false;
  void* pixels = nullptr;
  std::uint32_t all = 0;
  std::uint32_t outside = 0;
  bool outsideIsOurs = false;

  // A chain's top: its smaller levels, largest first, their format and whether they now
  // show what the module made of the top.
  IDirectDrawSurface* levels[kMostLevels] = {};
  int levelCount = 0;
  PixelMasks masks{};
  DWORD descriptionSize = 0;
  bool levelsMade = false;
  // A smaller level: the chain's top, the level above it (the top itself for the first)
  // and its side.
  IDirectDrawSurface* top = nullptr;
  IDirectDrawSurface* above = nullptr;
  int side = 0;

  std::uint64_t generation = 0;  // which life of the pointer these facts are of
};

class SurfaceMemory {
 public:
  // The surface's facts; false when it has none.
  bool find(const IDirectDrawSurface* surface, SurfaceFacts& facts) const noexcept;
  // Sets the surface's facts. A surface new to the memory starts a new generation; false,
  // nothing kept, when memory runs out.
  bool remember(IDirectDrawSurface* surface, const SurfaceFacts& facts) noexcept;
  // The generation of the surface's facts now, 0 when it has none.
  std::uint64_t generationOf(const IDirectDrawSurface* surface) const noexcept;
  // Forgets the surface, and the smaller levels of a chain's top with it, if its facts are
  // still of that generation (another thread may have been given the pointer anew).
  void forget(const IDirectDrawSurface* surface, std::uint64_t generation) noexcept;
  // The address space promised to enlarged surfaces not locked yet.
  std::uint64_t promisedBytes() const noexcept;
  std::size_t size() const noexcept;

 private:
  void forgetLocked(const IDirectDrawSurface* surface);

  mutable platform::SpinLock guard_;
  std::unordered_map<const IDirectDrawSurface*, SurfaceFacts> facts_;
  std::uint64_t promised_ = 0;
  std::uint64_t generations_ = 0;
};
