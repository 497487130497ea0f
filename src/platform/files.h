#pragma once
#include <cstdio>

namespace platform {

// fopen for the module's own paths, which are written with backslashes. A directory never
// opens, on any system.
std::FILE* openFile(const char* path, const char* mode);

// Creates one directory; true when it exists afterwards.
bool makeDirectory(const char* path);

}  // namespace platform
