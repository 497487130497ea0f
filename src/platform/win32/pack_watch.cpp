#include <windows.h>

#include "platform/pack_watch.h"

namespace platform {
namespace {

std::uint64_t joined(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

FolderWatch::~FolderWatch() {
  if (handle_ != nullptr) FindCloseChangeNotification(handle_);
}

bool FolderWatch::start(const char* folder) noexcept {
  // Names for a file put in or renamed over, sizes and write times for one written in place.
  const HANDLE handle = FindFirstChangeNotificationA(
      folder, TRUE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
          FILE_NOTIFY_CHANGE_LAST_WRITE);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = handle;
  return true;
}

bool FolderWatch::changed() noexcept {
  if (handle_ == nullptr || WaitForSingleObject(handle_, 0) != WAIT_OBJECT_0) return false;
  FindNextChangeNotification(handle_);
  return true;
}

std::uint64_t fileClockNow() noexcept {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return joined(now.dwHighDateTime, now.dwLowDateTime);
}

std::uint32_t ticks() noexcept { return GetTickCount(); }

bool keyDown(int virtualKey) noexcept { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

}  // namespace platform
