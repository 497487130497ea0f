#include <windows.h>

#include "platform/files.h"
#include "platform/open_observer.h"

namespace platform {

std::FILE* openFile(const char* path, const char* mode) {
  detail::notifyOpen(path, mode);
  return std::fopen(path, mode);
}

bool makeDirectory(const char* path) {
  if (CreateDirectoryA(path, nullptr)) return true;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform
