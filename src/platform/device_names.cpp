#include <cstring>
#include <initializer_list>

#include "platform/files.h"

namespace platform {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameLetters(const char* name, std::size_t length, const char* device) {
  if (std::strlen(device) != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (upper(name[i]) != device[i]) return false;
  }
  return true;
}

// COM and LPT take a digit or, in the ANSI code page, a superscript one, two or three.
bool isPortNumber(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (c >= '0' && c <= '9') || byte == 0xB9 || byte == 0xB2 || byte == 0xB3;
}

}  // namespace

bool namesDosDevice(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  // Windows looks at the name before its first dot or colon, without the blanks behind it.
  std::size_t length = std::strcspn(name, ".:");
  while (length > 0 && name[length - 1] == ' ') --length;
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (sameLetters(name, length, device)) return true;
  }
  return length == 4 && (sameLetters(name, 3, "COM") || sameLetters(name, 3, "LPT")) &&
         isPortNumber(name[3]);
}

}  // namespace platform
