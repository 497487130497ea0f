#pragma once
// What the host stand-ins of platform/pack_watch.h answer, for tests.
#include <cstdint>

namespace platform::host {

// The next look of a started FolderWatch sees a change.
void tellFolderChanged();
// What ticks gives.
void setTicks(std::uint32_t now);
// Holds the key down, or lets it go.
void holdKey(int virtualKey, bool down);
// How many times keyDown was asked.
long keyLooks();

}  // namespace platform::host
