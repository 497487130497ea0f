#include "paths.h"

#include <cerrno>

#if defined(_WIN32)
#include <windows.h>
#include <io.h>
#endif

namespace tool {

#if defined(_WIN32)
namespace {

std::wstring wide(const std::string& text, UINT codePage) {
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
  if (name.size() < MAX_PATH || name.rfind(L"\\\\", 0) == 0) return name;
  const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) return name;
  std::wstring full(length, L'\0');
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
