#pragma once
// Paths as the tool holds them: UTF-8 text on every system. On Windows they reach the file
// system as UTF-16, so that a folder or a picture of any name works; only the names a
// catalogue holds are read in the game's code page, as the module's own calls read them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files.h"

namespace tool {

std::filesystem::path pathOf(const std::string& text);
#if defined(_WIN32)
std::wstring wideOf(const std::string& text);
#endif
std::string textOf(const std::filesystem::path& path);

// A catalogue's file name, bytes the module hands to Windows as they stand, as the text
// Windows reads in them (the ANSI code page); elsewhere the bytes themselves.
std::string nameAsWindowsReadsIt(const std::string& bytes);

// platform::fileKind and platform::openFile for the tool's own paths, of any length: a
// path longer than Windows' 260 characters opens as well, as the game's shorter
// textures\NAME does.
platform::FileKind kindOf(const std::string& path);
std::FILE* openPath(const std::string& path, const char* mode);

// The first `bytes` of a regular file (got of them, fewer when it is shorter) and its size,
// with one open: check reads the heads of thousands of files. False when the path does not
// open as a regular file, as openPath.
bool readHead(const std::string& path, unsigned char* head, std::size_t bytes, std::size_t& got,
              std::uintmax_t& size);

// The folder and the name inside it joined with the separator the folder is written with,
// and where it holds none with the system's own: a backslash on Windows, else a slash.
std::string joined(const std::string& folder, const std::string& name);

}  // namespace tool
