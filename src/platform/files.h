#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace platform {

// What a path names, as far as the module's opens are concerned. Only a regular file is
// ever opened: a device can block for ever (a serial port, a FIFO) or read as something
// that is not a file.
enum class FileKind { regular, missing, directory, device, unreadable };

// An open file that closes itself on every way out.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Looks without opening anything that is not a regular file.
FileKind fileKind(const char* path);

// True when the last part of a path is a DOS device name (CON, PRN, AUX, NUL, COM0-9,
// LPT0-9, CONIN$, CONOUT$), with any extension: Windows opens the device, not a file.
bool namesDosDevice(const char* path);

// fopen for the module's own paths, which are written with backslashes. Only regular files
// open, on any system: a directory, a device name or a FIFO gives null, as a missing file.
std::FILE* openFile(const char* path, const char* mode);

// A file's size and the time it was last written, in the system's own units, without
// opening it: what tells a file written anew from the one seen before.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t written = 0;  // on the file system's clock
  bool operator==(const FileStamp&) const = default;
};
// False, stamp untouched, when path is no regular file.
bool fileStamp(const char* path, FileStamp& stamp);

// Puts the file from in place of to, in one step, so that a reader sees the old file or the
// new one whole; false, from left as it is, when it cannot.
bool replaceFile(const char* from, const char* to);

// Reads the file through with the system's own calls, size bytes at a time into buffer, and
// at most budget bytes in all, so that the system's file cache holds it: the bytes read.
// Neither the runtime's streams nor their locks are used, as a thread that the system may
// stop anywhere must hold none.
std::uint64_t readThrough(const char* path, void* buffer, std::size_t size, std::uint64_t budget);

// Deletes a file; false when there was none to delete or it cannot be.
bool removeFile(const char* path);

// Creates one directory; true when it exists afterwards.
bool makeDirectory(const char* path);

// The process's current directory in UTF-8; false, and folder empty, when it does not fit.
bool currentDirectory(char* folder, std::size_t size);

// A name in the game's code page, as the catalogue and the module's file calls hold it, in
// UTF-8 for texlift.log; false, and out what fits, when it does not fit or does not convert.
bool utf8FromCodePage(const char* name, char* out, std::size_t size);

// The first folder right inside folder that holds a file of that name, as "folder\sub\name";
// false, and found empty, when none does.
bool findOneFolderDown(const char* folder, const char* name, char* found, std::size_t size);

}  // namespace platform
