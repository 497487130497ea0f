#pragma once
// "The folder of a path, plus a name": where the drop-in and the launcher look for the files
// that sit beside a module or a game. Nothing of a runtime, for the drop-in has none.
#include <cstddef>

namespace platform {

// How much of path is its folder: up to and with its last backslash or slash; 0 for a bare
// name.
inline std::size_t folderLength(const wchar_t* path) {
  std::size_t folder = 0;
  for (std::size_t i = 0; path[i] != L'\0'; ++i) {
    if (path[i] == L'\\' || path[i] == L'/') folder = i + 1;
  }
  return folder;
}

// into = the folder of path, then name; false, and into empty, when that does not fit in
// size characters with its terminating zero.
inline bool inFolderOf(const wchar_t* path, const wchar_t* name, wchar_t* into,
                       std::size_t size) {
  const std::size_t folder = folderLength(path);
  std::size_t length = 0;
  while (name[length] != L'\0') ++length;
  if (size == 0) return false;
  if (folder + length >= size) {
    into[0] = L'\0';
    return false;
  }
  for (std::size_t i = 0; i < folder; ++i) into[i] = path[i];
  for (std::size_t i = 0; i <= length; ++i) into[folder + i] = name[i];
  return true;
}

}  // namespace platform
