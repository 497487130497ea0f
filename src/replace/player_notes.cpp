#include "replace/player_notes.h"

#include <atomic>

namespace {

std::atomic<int> leftAtOwnSize{0};

}  // namespace

void noteLeftAtOwnSize() noexcept { leftAtOwnSize.fetch_add(1, std::memory_order_relaxed); }

int texturesLeftAtOwnSize() noexcept { return leftAtOwnSize.load(std::memory_order_relaxed); }

void noteUnreadableLevels() noexcept {}
