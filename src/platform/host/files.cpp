#include <sys/stat.h>

#include <cerrno>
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

}  // namespace

std::FILE* openFile(const char* path, const char* mode) {
  detail::notifyOpen(path, mode);
  // Text and binary modes are the same here; the module reads its texts by its own rules.
  std::string hostMode;
  for (const char* m = mode; *m != '\0'; ++m) {
    if (*m != 't') hostMode += *m;
  }
  std::FILE* file = std::fopen(hostPath(path).c_str(), hostMode.c_str());
  if (file == nullptr) return nullptr;
  struct stat status{};
  if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

bool makeDirectory(const char* path) {
  const std::string p = hostPath(path);
  if (mkdir(p.c_str(), 0777) == 0) return true;
  struct stat status{};
  return errno == EEXIST && stat(p.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace platform
