#include "replace/game_views.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {
// DirectDraw may destroy a surface after a test's state is gone; the module's never goes.
std::atomic<GameViews*> liveViews{nullptr};
}  // namespace

GameViews::GameViews() noexcept { liveViews.store(this); }
GameViews::~GameViews() { liveViews.store(nullptr); }

FoundView GameViews::findHeld(const void* pointer) const noexcept {
  const platform::SpinGuard held(guard_);
  const auto found = pointers_.find(pointer);
  if (found == pointers_.end()) return {};
  return {found->second.view, found->second.version};
}

void GameViews::hold(const void* pointer, Entry entry) {
  if (pointers_.insert_or_assign(pointer, std::move(entry)).second) filter_.added(pointer);
}

void GameViews::letGo(std::unordered_map<const void*, Entry>::iterator at) {
  filter_.removed(at->first);
  pointers_.erase(at);
}

bool GameViews::add(const std::shared_ptr<GameView>& view) noexcept {
  const platform::SpinGuard held(guard_);
  try {
    pointers_.reserve(pointers_.size() + kPointerSlots * (1 + view->levels.size()));
    const auto addOne = [&](const std::shared_ptr<GameView>& one) {
      // The version a surface was made as comes first, so that a pointer of it finds the
      // view made the same way.
      if (one->real[kMadeVersion] != nullptr) {
        hold(one->real[kMadeVersion], Entry{one, kMadeVersion});
      }
      for (int v = 0; v < kSurfaceVersions; ++v) {
        if (one->real[v] == nullptr || one->view[v] == nullptr) continue;
        if (one->real[v] == one->real[kMadeVersion]) continue;
        hold(one->real[v], Entry{one, v});
      }
      for (void* texture : one->textures) {
        if (texture != nullptr) hold(texture, Entry{one, kMadeVersion});
      }
    };
    addOne(view);
    for (const auto& level : view->levels) addOne(level);
    promised_ += view->promisedBytes.load();
    return true;
  } catch (const std::bad_alloc&) {
    forgetPointers(view.get());
    return false;
  }
}

void GameViews::addPointer(const std::shared_ptr<GameView>& view, const void* pointer,
                           int version) noexcept {
  if (version < 0 || version >= kSurfaceVersions || view->view[version] == nullptr) return;
  const platform::SpinGuard held(guard_);
  try {
    if (pointers_.try_emplace(pointer, Entry{view, version}).second) filter_.added(pointer);
  } catch (const std::bad_alloc&) {
    // That pointer goes on as a surface the module does not know.
  }
}

// Pointers handed out again since belong to the surface made since, and stay.
void GameViews::forgetPointers(const GameView* view) {
  const auto forgetOne = [&](const GameView* one) {
    for (const void* pointer : one->real) {
      const auto found = pointers_.find(pointer);
      if (found != pointers_.end() && found->second.view.get() == one) letGo(found);
    }
    for (const void* pointer : one->textures) {
      const auto found = pointers_.find(pointer);
      if (found != pointers_.end() && found->second.view.get() == one) letGo(found);
    }
  };
  forgetOne(view);
  for (const auto& level : view->levels) forgetOne(level.get());
}

void GameViews::forget(const std::shared_ptr<GameView>& view) noexcept {
  const platform::SpinGuard held(guard_);
  // Told once by DirectDraw, or by the last Release where it cannot tell.
  if (view->forgotten) return;
  view->forgotten = true;
  // Its views go back all the same.
  forgetPointers(view.get());
  promised_ -= view->promisedBytes.exchange(0);
  try {
    forgotten_.push_back(view);
    anyForgotten_.store(true, std::memory_order_release);
  } catch (const std::bad_alloc&) {
    // Its views stay made: memory, not the game's data, is what is lost.
  }
}

void GameViews::releaseForgotten() noexcept {
  if (!anyForgotten_.load(std::memory_order_acquire)) return;
  std::vector<std::shared_ptr<GameView>> ready;
  {
    const platform::SpinGuard held(guard_);
    for (std::size_t i = 0; i < forgotten_.size();) {
      if (forgotten_[i]->working.load() == 0) {
        try {
          ready.push_back(std::move(forgotten_[i]));
        } catch (const std::bad_alloc&) {
          ++i;
          continue;
        }
        forgotten_[i] = std::move(forgotten_.back());
        forgotten_.pop_back();
      } else {
        ++i;
      }
    }
    anyForgotten_.store(!forgotten_.empty(), std::memory_order_release);
  }
  for (const auto& view : ready) giveBackViews(*view);
}

std::vector<std::shared_ptr<GameView>> GameViews::holdTextures() noexcept {
  std::vector<std::shared_ptr<GameView>> held;
  const platform::SpinGuard guard(guard_);
  try {
    for (const auto& [pointer, entry] : pointers_) {
      if (entry.view->top != nullptr || entry.view->forgotten) continue;
      held.push_back(entry.view);
    }
    // Each surface is known by several pointers.
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
  } catch (const std::bad_alloc&) {
    held.clear();
  }
  for (const auto& view : held) ++view->working;
  return held;
}

void giveBackViews(const GameView& view) noexcept {
  for (const auto& level : view.levels) {
    if (level->view[kMadeVersion] != nullptr) platform::surfaceRelease(level->view[kMadeVersion]);
  }
  if (view.view[kMadeVersion] != nullptr) platform::surfaceRelease(view.view[kMadeVersion]);
}

void GameViews::promiseOwnSize(const void* surface, std::uint32_t bytes) noexcept {
  const platform::SpinGuard held(guard_);
  try {
    const auto [at, added] = ownSizePromises_.try_emplace(surface, bytes);
    if (!added) {
      promised_ -= at->second;
      at->second = bytes;
    }
    promised_ += bytes;
    anyOwnSizePromised_.store(true, std::memory_order_release);
  } catch (const std::bad_alloc&) {
    // Not counted: the reserve sees it once it is locked.
  }
}

void GameViews::settlePromised(const void* surface) noexcept {
  const platform::SpinGuard held(guard_);
  const auto found = ownSizePromises_.find(surface);
  if (found == ownSizePromises_.end()) return;
  promised_ -= found->second;
  ownSizePromises_.erase(found);
  anyOwnSizePromised_.store(!ownSizePromises_.empty(), std::memory_order_release);
}

std::size_t GameViews::size() const noexcept {
  const platform::SpinGuard held(guard_);
  std::size_t surfaces = 0;
  for (const auto& [pointer, entry] : pointers_) {
    if (entry.version == kMadeVersion || entry.view->real[kMadeVersion] == nullptr) ++surfaces;
  }
  return surfaces;
}

namespace {

// The private data's tag: a GUID of the module's own.
struct Tag {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  unsigned char data4[8];
};
constexpr Tag kDestructionTag{0x7e3c2a91, 0x54d0, 0x4b8f, {0x9a, 0x1e, 0x2c, 0x63, 0xd4, 0x05, 0xb7, 0x18}};

// A COM object of three methods: DirectDraw only takes a reference and gives it back.
struct DestructionNotice {
  const void* const* methods;
  std::atomic<long> references;
  std::shared_ptr<GameView> view;
  GameViews* views;
};

HRESULT TEXLIFT_METHOD noticeQueryInterface(DestructionNotice*, const void*, void** out) {
  if (out != nullptr) *out = nullptr;
  return static_cast<HRESULT>(0x80004002u);  // E_NOINTERFACE
}

ULONG TEXLIFT_METHOD noticeAddRef(DestructionNotice* self) {
  return static_cast<ULONG>(++self->references);
}

ULONG TEXLIFT_METHOD noticeRelease(DestructionNotice* self) {
  const long left = --self->references;
  if (left == 0) {
    if (liveViews.load() == self->views) self->views->forget(self->view);
    delete self;
  }
  return static_cast<ULONG>(left);
}

const void* const kNoticeMethods[] = {reinterpret_cast<const void*>(&noticeQueryInterface),
                                      reinterpret_cast<const void*>(&noticeAddRef),
                                      reinterpret_cast<const void*>(&noticeRelease)};

}  // namespace

bool askToBeToldOfDestruction(const std::shared_ptr<GameView>& view, GameViews& views) noexcept {
  IDirectDrawSurface* keeper = view->real[4] != nullptr ? view->real[4] : view->real[3];
  if (keeper == nullptr) return false;
  auto* notice = new (std::nothrow) DestructionNotice{kNoticeMethods, {1}, view, &views};
  if (notice == nullptr) return false;
  // DirectDraw takes its own reference; the module's goes at once.
  const HRESULT result = platform::surfaceSetPrivateData(keeper, &kDestructionTag, notice,
                                                         sizeof(void*), DDSPD_IUNKNOWNPOINTER);
  view->toldOfDestruction = SUCCEEDED(result);
  if (!view->toldOfDestruction) {
    delete notice;
    return false;
  }
  noticeRelease(notice);
  return true;
}
