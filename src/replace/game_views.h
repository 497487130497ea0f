#pragma once
// The game's own view of each surface the module made larger. Beside the 1024x1024 surface,
// which Direct3D draws, the module makes a plain system-memory surface of the game's size and
// format, the view, that holds the game's picture: every call by which the game looks at or
// changes its pixels is done on the view, so the game reads back exactly what it drew, and
// the larger surface is made anew from the view whenever the picture changes.
//
// A surface is known by every interface pointer it has, of every version, so that a lock
// through one pointer and an unlock through another are one surface's. What is known of it
// goes when DirectDraw destroys it, not when one of its pointers is released.
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/directdraw.h"
#include "platform/threads.h"
#include "replace/mip_levels.h"
#include "replace/pointer_filter.h"

// Surface 1, 2, 3, 4 and 7, then the version the surface was made as (which may be any).
constexpr int kSurfaceVersions = 5;
constexpr int kMadeVersion = kSurfaceVersions;
constexpr int kPointerSlots = kSurfaceVersions + 1;

struct GameView {
  // The surface Direct3D draws and the game's view of it, through each interface version;
  // null where a version is not to be had. A view pointer is only ever called with the
  // pointer of the same version of the surface.
  IDirectDrawSurface* real[kPointerSlots] = {};
  IDirectDrawSurface* view[kPointerSlots] = {};
  // Direct3D's texture interfaces of the real surface, where it is a texture: a pointer of
  // them stands for the surface as made.
  void* textures[2] = {};
  DWORD descriptionSize = 0;  // of the version it was made as
  DWORD side = 0;             // the game's width and height
  LONG viewPitch = 0;
  PixelMasks masks{};
  int bytesPerPixel = 0;
  // A chain's top holds its smaller levels, largest first; a level knows its top.
  std::vector<std::shared_ptr<GameView>> levels;
  GameView* top = nullptr;

  // The game's locks and device contexts open on the view, and whether any of them may
  // have changed the picture since the larger surface was last made.
  std::atomic<int> open{0};
  std::atomic<bool> drawn{false};
  // The key of the picture the larger surface was last made from, with kMadeFrom set; 0
  // while nothing is made. A picture unchanged since needs nothing made again.
  static constexpr std::uint64_t kMadeFrom = std::uint64_t{1} << 32;
  std::atomic<std::uint64_t> madeFrom{0};
  // Calls of the module's own that work on the surfaces now; the game's Release waits for
  // them, so that no pixels are freed under the work.
  std::atomic<int> working{0};
  // DirectDraw tells the module when the surface is destroyed.
  bool toldOfDestruction = false;
  bool forgotten = false;  // under the views' guard
  // Address space the surface and its view are still to take: DirectDraw may give a
  // surface its memory only at its first lock.
  std::atomic<std::uint32_t> promisedBytes{0};
};

struct FoundView {
  std::shared_ptr<GameView> view;
  int version = 0;  // which of the view's pointers stands for the pointer looked up
  explicit operator bool() const { return view != nullptr; }
  IDirectDrawSurface* viewPointer() const { return view->view[version]; }
};

class GameViews {
 public:
  GameViews() noexcept;
  ~GameViews();
  GameViews(const GameViews&) = delete;
  GameViews& operator=(const GameViews&) = delete;

  // Inline as far as the filter, which answers for any surface the module does not know.
  FoundView find(const void* pointer) const noexcept {
    if (!filter_.mayHold(pointer)) return {};
    return findHeld(pointer);
  }
  // Knows the view, and its smaller levels, by every pointer of their surfaces. False, with
  // nothing known, when memory runs out.
  bool add(const std::shared_ptr<GameView>& view) noexcept;
  // A pointer of that surface version handed out for the surface, where DirectDraw gives
  // one the module did not see at the surface's making (a wrapper's own, say).
  void addPointer(const std::shared_ptr<GameView>& view, const void* pointer,
                  int version) noexcept;
  // The surface is destroyed: its pointers and its levels' now stand for nothing, and its
  // views are given back by the next releaseForgotten once no call works on them.
  void forget(const std::shared_ptr<GameView>& view) noexcept;
  // Gives the views of destroyed surfaces back to DirectDraw; called from the module's own
  // handlers, outside DirectDraw's destruction of a surface.
  void releaseForgotten() noexcept;
  // Every surface known now but a chain's smaller levels, each held as worked on (working)
  // so that its Release waits until the caller lets it go; empty when memory runs out.
  std::vector<std::shared_ptr<GameView>> holdTextures() noexcept;
  // The surfaces known now, chains' levels included.
  std::size_t size() const noexcept;
  // The address space promised to surfaces not locked yet; a surface locked takes its own.
  std::uint64_t promisedBytes() const noexcept { return promised_.load(); }
  void settle(GameView& view) noexcept { promised_ -= view.promisedBytes.exchange(0); }
  // Surfaces left at the game's size take their memory at their first lock too.
  void promiseOwnSize(const void* surface, std::uint32_t bytes) noexcept;
  void settleOwnSize(const void* surface) noexcept {
    if (anyOwnSizePromised_.load(std::memory_order_acquire)) settlePromised(surface);
  }

 private:
  struct Entry {
    std::shared_ptr<GameView> view;
    int version;
  };
  void forgetPointers(const GameView* view);
  FoundView findHeld(const void* pointer) const noexcept;
  void settlePromised(const void* surface) noexcept;
  // Every change of pointers_ goes through these two, which keep filter_ counting.
  void hold(const void* pointer, Entry entry);
  void letGo(std::unordered_map<const void*, Entry>::iterator at);

  mutable platform::SpinLock guard_;
  std::unordered_map<const void*, Entry> pointers_;
  PointerFilter filter_;  // read without the guard, changed under it
  std::vector<std::shared_ptr<GameView>> forgotten_;
  std::atomic<bool> anyForgotten_{false};
  std::atomic<std::uint64_t> promised_{0};
  std::unordered_map<const void*, std::uint32_t> ownSizePromises_;
  std::atomic<bool> anyOwnSizePromised_{false};
};

// Gives the view's surfaces, its levels' too, back to DirectDraw.
void giveBackViews(const GameView& view) noexcept;

// Lets the module know when DirectDraw destroys the surface: an object of the module's
// own is given to the surface as its private data, which DirectDraw releases with it. False
// where the surface keeps no such data (before surface 4, or another DirectDraw).
bool askToBeToldOfDestruction(const std::shared_ptr<GameView>& view, GameViews& views) noexcept;
