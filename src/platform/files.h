#pragma once
#include <cstdio>

namespace platform {

// fopen for the module's own paths, which are written with backslashes. A directory never
// opens, on any system.
std::FILE* openFile(const char* path, const char* mode);

// Called with openFile's arguments before each open, so that a test can change the files
// between one open and the next, as another program might. Null, the default: nothing.
using OpenObserver = void (*)(const char* path, const char* mode);
void observeOpens(OpenObserver observer);

// Creates one directory; true when it exists afterwards.
bool makeDirectory(const char* path);

}  // namespace platform
