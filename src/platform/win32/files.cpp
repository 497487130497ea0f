#include <windows.h>
#include <io.h>

#include "platform/files.h"
#include "platform/open_observer.h"

namespace platform {

FileKind fileKind(const char* path) {
  if (namesDosDevice(path)) return FileKind::device;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                   error == ERROR_INVALID_NAME
               ? FileKind::missing
               : FileKind::unreadable;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::device;
  return FileKind::regular;
}

std::FILE* openFile(const char* path, const char* mode) {
  detail::notifyOpen(path, mode);
  // A device name is refused before any open: opening AUX or COM1 can block for ever.
  if (namesDosDevice(path)) return nullptr;
  std::FILE* file = std::fopen(path, mode);
  if (file == nullptr) return nullptr;
  // A directory never opens as a file here; what did open may still be a device or a pipe.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

bool makeDirectory(const char* path) {
  if (CreateDirectoryA(path, nullptr)) return true;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform
