#include <atomic>
#include <ctime>

#include "platform/host/pack_controls.h"
#include "platform/pack_watch.h"

namespace platform {
namespace {

std::atomic<bool> folderChanged{false};
std::atomic<std::uint32_t> now{0};
std::atomic<long> looks{0};
std::atomic<bool> held[256];

std::uint64_t nanoseconds(const timespec& t) {
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

}  // namespace

namespace host {
void tellFolderChanged() { folderChanged.store(true); }
void setTicks(std::uint32_t ticks) { now.store(ticks); }
void holdKey(int virtualKey, bool down) { held[virtualKey & 0xFF].store(down); }
long keyLooks() { return looks.load(); }
}  // namespace host

FolderWatch::~FolderWatch() = default;

bool FolderWatch::start(const char*) noexcept {
  handle_ = this;
  return true;
}

bool FolderWatch::changed() noexcept {
  return handle_ != nullptr && folderChanged.exchange(false);
}

std::uint64_t fileClockNow() noexcept {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return nanoseconds(t);
}

std::uint32_t ticks() noexcept { return now.load(); }

bool keyDown(int virtualKey) noexcept {
  ++looks;
  return held[virtualKey & 0xFF].load();
}

}  // namespace platform
