#include "paths.h"

#include <algorithm>
#include <cerrno>

#if defined(_WIN32)
#include <windows.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tool {

#if defined(_WIN32)
namespace {

std::wstring wide(const std::string& text, UINT codePage) {
  // The system call fails on a length of zero, so an empty text is answered here. Of the two calls
  // below the first measures and the second fills; as the size is given, no closing zero is
  // counted.
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(),
                      length);
  return result;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                      length, nullptr, nullptr);
  return result;
}

// Past MAX_PATH only the \\?\ form of a whole path opens.
std::wstring openable(const std::string& path) {
  std::wstring name = wide(path, CP_UTF8);
  for (wchar_t& c : name) {
    if (c == L'/') c = L'\\';
  }
  // A name that starts with two backslashes is a network path or has the prefix already, and
  // another prefix in front would spoil it.
  if (name.size() < MAX_PATH || name.rfind(L"\\\\", 0) == 0) return name;
  const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) return name;
  std::wstring full(length, L'\0');
  // The measuring call counts the closing zero and the filling call does not, so this resize cuts
  // it off.
  full.resize(GetFullPathNameW(name.c_str(), length, full.data(), nullptr));
  return L"\\\\?\\" + full;
}

}  // namespace

std::wstring wideOf(const std::string& text) { return wide(text, CP_UTF8); }

std::filesystem::path pathOf(const std::string& text) {
  return std::filesystem::path(wide(text, CP_UTF8));
}

std::string textOf(const std::filesystem::path& path) { return utf8(path.native()); }

std::string nameAsWindowsReadsIt(const std::string& bytes) { return utf8(wide(bytes, CP_ACP)); }

platform::FileKind kindOf(const std::string& path) {
  if (platform::namesDosDevice(path.c_str())) return platform::FileKind::device;
  const DWORD attributes = GetFileAttributesW(openable(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // These errors mean that nothing has that name; others, such as denied access, leave open that
    // something is there.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                   error == ERROR_INVALID_NAME
               ? platform::FileKind::missing
               : platform::FileKind::unreadable;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return platform::FileKind::directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return platform::FileKind::device;
  return platform::FileKind::regular;
}

std::FILE* openPath(const std::string& path, const char* mode) {
  if (platform::namesDosDevice(path.c_str())) return nullptr;
  std::FILE* file = _wfopen(openable(path).c_str(), wide(mode, CP_UTF8).c_str());
  if (file == nullptr) return nullptr;
  // As the module's own open: a device or a pipe is no file.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    std::fclose(file);
    errno = ENODEV;
    return nullptr;
  }
  return file;
}

bool readHead(const std::string& path, unsigned char* head, std::size_t bytes, std::size_t& got,
              std::uintmax_t& size) {
  if (platform::namesDosDevice(path.c_str())) return false;
  const HANDLE file = CreateFileW(openable(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length{};
  DWORD read = 0;
  const bool whole = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) &&
                     ReadFile(file, head, static_cast<DWORD>(bytes), &read, nullptr);
  CloseHandle(file);
  got = read;
  size = static_cast<std::uintmax_t>(length.QuadPart);
  return whole;
}

#else

// A backslash separates, as on Windows where the packs are made, and as the module's own
// host stand-in reads it.
std::filesystem::path pathOf(const std::string& text) {
  std::string path = text;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return std::filesystem::path(path);
}

std::string textOf(const std::filesystem::path& path) { return path.native(); }

std::string nameAsWindowsReadsIt(const std::string& bytes) { return bytes; }

platform::FileKind kindOf(const std::string& path) { return platform::fileKind(path.c_str()); }

std::FILE* openPath(const std::string& path, const char* mode) {
  return platform::openFile(path.c_str(), mode);
}

bool readHead(const std::string& path, unsigned char* head, std::size_t bytes, std::size_t& got,
              std::uintmax_t& size) {
  if (platform::namesDosDevice(path.c_str())) return false;
  std::string hostPath = path;
  std::replace(hostPath.begin(), hostPath.end(), '\\', '/');
  // Not blocking, so that a FIFO is not waited on before it is seen to be none.
  const int file = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK);
  if (file < 0) return false;
  struct stat status {};
  const bool regular = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  const ssize_t bytesRead = regular ? read(file, head, bytes) : -1;
  close(file);
  got = bytesRead < 0 ? 0 : static_cast<std::size_t>(bytesRead);
  size = regular ? static_cast<std::uintmax_t>(status.st_size) : 0;
  return bytesRead >= 0;
}

#endif

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
#if defined(_WIN32)
  const bool slashes =
      folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
  return folder + (slashes ? "/" : "\\") + name;
#else
  const bool backslashes = folder.find('\\') != std::string::npos;
  return folder + (backslashes ? "\\" : "/") + name;
#endif
}

}  // namespace tool
