#include <windows.h>
#include <io.h>

#include <cstring>

#include "platform/files.h"
#include "platform/open_observer.h"

namespace platform {

FileKind fileKind(const char* path) {
  if (namesDosDevice(path)) return FileKind::device;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Read at once, before another call can replace it. These three codes mean that nothing is
    // there; another, such as access denied, gives unreadable.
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
  if (detail::openObserver != nullptr) detail::openObserver(path, mode);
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

bool fileStamp(const char* path, FileStamp& stamp) {
  if (namesDosDevice(path)) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return false;
  }
  stamp.size = std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
  stamp.written = std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 |
                  data.ftLastWriteTime.dwLowDateTime;
  return true;
}

bool replaceFile(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

std::uint64_t readThrough(const char* path, void* buffer, std::size_t size, std::uint64_t budget) {
  if (namesDosDevice(path)) return 0;
  // Shared even for deleting: an author may take the file away or write it anew meanwhile.
  const HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::uint64_t total = 0;
  DWORD read = 0;
  if (GetFileType(file) == FILE_TYPE_DISK) {
    while (budget - total >= size &&
           ReadFile(file, buffer, static_cast<DWORD>(size), &read, nullptr) && read > 0) {
      total += read;
    }
  }
  CloseHandle(file);
  return total;
}

bool removeFile(const char* path) { return DeleteFileA(path) != 0; }

bool makeDirectory(const char* path) {
  if (CreateDirectoryA(path, nullptr)) return true;
  // A folder that was there already counts as success; a file of that name does not.
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool currentDirectory(char* folder, std::size_t size) {
  folder[0] = '\0';
  wchar_t wide[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, wide);
  // For too small a buffer the call returns the size it needs, so a length of MAX_PATH or more
  // means that wide was not filled.
  if (length == 0 || length >= MAX_PATH) return false;
  // With an explicit length the conversion writes no terminator: one byte is held back and the
  // terminator set by hand. A folder buffer too small gives 0 bytes, an empty string and false.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), folder,
                                        static_cast<int>(size) - 1, nullptr, nullptr);
  folder[bytes > 0 ? bytes : 0] = '\0';
  return bytes > 0;
}

bool utf8FromCodePage(const char* name, char* out, std::size_t size) {
  out[0] = '\0';
  wchar_t wide[MAX_PATH * 2];
  const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH * 2);
  if (length <= 0) return false;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, length, out, static_cast<int>(size),
                                        nullptr, nullptr);
  if (bytes > 0) return true;
  out[0] = '\0';
  return false;
}

// Looks exactly one level down and takes the first match in the order the system lists the
// folders.
bool findOneFolderDown(const char* folder, const char* name, char* found, std::size_t size) {
  found[0] = '\0';
  char pattern[MAX_PATH];
  const int patternLength = std::snprintf(pattern, sizeof pattern, "%s\\*", folder);
  if (patternLength < 0 || patternLength >= static_cast<int>(sizeof pattern)) return false;
  WIN32_FIND_DATAA entry;
  const HANDLE search = FindFirstFileA(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) {
      continue;
    }
    const int length = std::snprintf(found, size, "%s\\%s\\%s", folder, entry.cFileName, name);
    // A path cut short by size is passed over, as it would name something else.
    if (length > 0 && static_cast<std::size_t>(length) < size &&
        fileKind(found) == FileKind::regular) {
      FindClose(search);
      return true;
    }
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  // Clears the last candidate tried, so that false comes with an empty string.
  found[0] = '\0';
  return false;
}

}  // namespace platform
