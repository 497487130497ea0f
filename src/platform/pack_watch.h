#pragma once
// What the module needs of the system to see a pack change while the game runs: a change
// notification on a folder, the file system's clock, the keyboard's state, and a cheap
// clock to look at them only now and then.
#include <cstdint>

namespace platform {

// A change notification on a folder and every folder inside it. Looking never waits.
class FolderWatch {
 public:
  FolderWatch() = default;
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // False when the system refuses (no such folder, say); then nothing is ever seen.
  bool start(const char* folder) noexcept;
  // True once for the changes since the last look.
  bool changed() noexcept;

 private:
  void* handle_ = nullptr;
};

// Now, on the file system's clock.
std::uint64_t fileClockNow() noexcept;

// Milliseconds from some moment; wraps after 49 days.
std::uint32_t ticks() noexcept;

// Whether the key (a Windows virtual-key code) is held down now.
bool keyDown(int virtualKey) noexcept;

}  // namespace platform
