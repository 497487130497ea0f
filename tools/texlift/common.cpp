#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "command.h"

#include "catalogue/catalogue_findings.h"
#include "paths.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tool {

bool readFile(const std::string& name, std::vector<unsigned char>& bytes, std::string& reason,
              std::uintmax_t mostBytes) {
  const std::filesystem::path path = pathOf(name);
  // A device or a pipe may block for ever, and a folder has no bytes: only a file is read.
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(path, failure);
  if (failure) {
    reason = failure.message();
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    reason = std::filesystem::is_directory(status) ? "is a folder" : "is not a file";
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, failure);
  if (!failure && size > mostBytes) {
    reason = "holds " + std::to_string(size) + " bytes, more than the " +
             std::to_string(mostBytes) + " texlift reads";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::strerror(errno);
    return false;
  }
  // In one read of the size the file has; whatever it has grown by since, after it.
  bytes.resize(failure ? 0 : static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (!in.eof() && !in.bad()) {
    in.clear();
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (in.bad()) {
    reason = "read error";
    return false;
  }
  return true;
}

void say(std::FILE* stream, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
#if defined(_WIN32)
  const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) != 0) {
    std::fflush(stream);
    const std::wstring characters = wideOf(text);
    DWORD written = 0;
    WriteConsoleW(handle, characters.data(), static_cast<DWORD>(characters.size()), &written,
                  nullptr);
    return;
  }
#endif
  std::fwrite(text.data(), 1, text.size(), stream);
}

int usageError(const std::string& message) {
  say(stderr, "texlift: %s\n", message.c_str());
  return kUsage;
}

std::string escaped(const char* text) { return escapedCatalogueText(text); }

bool onTerminal() {
#if defined(_WIN32)
  // A console, not merely a character device: NUL is one too.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

void showProgress(const char* label, std::size_t done, std::size_t total,
                  const std::string& name) {
  if (total <= 1) return;  // one thing done is said by its result
  constexpr std::size_t kWidth = 30;
  const std::size_t filled = total == 0 ? kWidth : done * kWidth / total;
  say(stderr, "\r%s [%s%s] %zu/%zu %-30.30s%s", label, std::string(filled, '#').c_str(),
      std::string(kWidth - filled, '.').c_str(), done, total, name.c_str(),
      done == total ? "\n" : "");
  std::fflush(stderr);
}

}  // namespace tool
