#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/open_observer.h"

namespace platform {
namespace {

std::string hostPath(const char* path) {
  std::string result(path);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

// A first letter other than r creates the file, and other than a also empties it: "a+b" gives
// O_RDWR | O_CREAT | O_APPEND.
int openFlags(const std::string& mode) {
  if (mode[0] == 'r') return mode.find('+') != std::string::npos ? O_RDWR : O_RDONLY;
  const int write = mode.find('+') != std::string::npos ? O_RDWR : O_WRONLY;
  return write | O_CREAT | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
}

}  // namespace

FileKind fileKind(const char* path) {
  // The packs are made for Windows, whose device names are no files there.
  if (namesDosDevice(path)) return FileKind::device;
  struct stat status{};
  if (stat(hostPath(path).c_str(), &status) != 0) {
    // ENOTDIR means a parent in the path is itself a file, so nothing can exist below it.
    return errno == ENOENT || errno == ENOTDIR ? FileKind::missing : FileKind::unreadable;
  }
  if (S_ISDIR(status.st_mode)) return FileKind::directory;
  if (!S_ISREG(status.st_mode)) return FileKind::device;
  return FileKind::regular;
}

std::FILE* openFile(const char* path, const char* mode) {
  if (detail::openObserver != nullptr) detail::openObserver(path, mode);
  if (namesDosDevice(path)) return nullptr;
  // Text and binary modes are the same here; the module reads its texts by its own rules.
  std::string hostMode;
  for (const char* m = mode; *m != '\0'; ++m) {
    if (*m != 't') hostMode += *m;
  }
  // Without O_NONBLOCK the open of a FIFO waits for a writer; the type is known only after.
  const int descriptor = open(hostPath(path).c_str(), openFlags(hostMode) | O_NONBLOCK, 0666);
  if (descriptor < 0) return nullptr;
  struct stat status{};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    errno = S_ISDIR(status.st_mode) ? EISDIR : ENODEV;
    return nullptr;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(descriptor, hostMode.c_str());
  if (file == nullptr) close(descriptor);
  return file;
}

bool fileStamp(const char* path, FileStamp& stamp) {
  if (namesDosDevice(path)) return false;
  struct stat status{};
  if (stat(hostPath(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  stamp.size = static_cast<std::uint64_t>(status.st_size);
  stamp.written = static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                  static_cast<std::uint64_t>(status.st_mtim.tv_nsec);
  return true;
}

std::uint64_t readThrough(const char* path, void* buffer, std::size_t size, std::uint64_t budget) {
  if (namesDosDevice(path)) return 0;
  const int file = open(hostPath(path).c_str(), O_RDONLY | O_NONBLOCK);
  if (file < 0) return 0;
  std::uint64_t total = 0;
  struct stat status{};
  if (fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
    ssize_t read = 0;
    while (budget - total >= size && (read = ::read(file, buffer, size)) > 0) {
      total += static_cast<std::uint64_t>(read);
    }
  }
  close(file);
  return total;
}

bool removeFile(const char* path) { return std::remove(hostPath(path).c_str()) == 0; }

bool replaceFile(const char* from, const char* to) {
  return std::rename(hostPath(from).c_str(), hostPath(to).c_str()) == 0;
}

bool makeDirectory(const char* path) {
  const std::string p = hostPath(path);
  if (mkdir(p.c_str(), 0777) == 0) return true;
  struct stat status{};
  // errno is read before stat can overwrite it; a plain file of that name also gives EEXIST, hence
  // the type check.
  return errno == EEXIST && stat(p.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool currentDirectory(char* folder, std::size_t size) {
  if (getcwd(folder, size) != nullptr) return true;
  folder[0] = '\0';
  return false;
}

// The host has no code page: a name that is UTF-8 stays, and any other reads as Latin-1, so
// that the log is UTF-8 here too.
bool utf8FromCodePage(const char* name, char* out, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name);
  bool utf8 = true;
  for (std::size_t i = 0; bytes[i] != 0 && utf8;) {
    std::size_t follow = bytes[i] < 0x80 ? 0 : (bytes[i] & 0xE0) == 0xC0 ? 1
                         : (bytes[i] & 0xF0) == 0xE0 ? 2 : (bytes[i] & 0xF8) == 0xF0 ? 3 : 9;
    if (follow == 9 || (follow == 1 && bytes[i] < 0xC2)) utf8 = false;
    for (std::size_t k = 1; utf8 && k <= follow; ++k) utf8 = (bytes[i + k] & 0xC0) == 0x80;
    i += follow + 1;
  }
  std::size_t at = 0;
  for (std::size_t i = 0; bytes[i] != 0; ++i) {
    const bool two = !utf8 && bytes[i] >= 0x80;
    if (at + (two ? 2 : 1) >= size) {
      out[at] = '\0';
      return false;
    }
    if (two) {
      out[at++] = static_cast<char>(0xC0 | bytes[i] >> 6);
      out[at++] = static_cast<char>(0x80 | (bytes[i] & 0x3F));
    } else {
      out[at++] = static_cast<char>(bytes[i]);
    }
  }
  out[at] = '\0';
  return true;
}

bool findOneFolderDown(const char* folder, const char* name, char* found, std::size_t size) {
  found[0] = '\0';
  DIR* listing = opendir(hostPath(folder).c_str());
  if (listing == nullptr) return false;
  bool any = false;
  while (const dirent* entry = readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const int length = std::snprintf(found, size, "%s\\%s\\%s", folder, entry->d_name, name);
    // snprintf returns the length it needed, so a path that was cut short is skipped before it is
    // looked up. An entry that is a plain file drops out as missing.
    any = length > 0 && static_cast<std::size_t>(length) < size &&
          fileKind(found) == FileKind::regular;
    if (any) break;
  }
  closedir(listing);
  if (!any) found[0] = '\0';
  return any;
}

}  // namespace platform
