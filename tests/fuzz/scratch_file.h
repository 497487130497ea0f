#pragma once
// The one file a fuzz target writes its input to, removed when the process ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class FuzzScratchFile {
 public:
  explicit FuzzScratchFile(const char* name) : path_(std::string("/tmp/texlift-") + name + "-XXXXXX") {
    const int descriptor = mkstemp(path_.data());
    if (descriptor < 0) std::abort();
    close(descriptor);
  }
  ~FuzzScratchFile() { std::remove(path_.c_str()); }
  FuzzScratchFile(const FuzzScratchFile&) = delete;
  FuzzScratchFile& operator=(const FuzzScratchFile&) = delete;

  // Replaces the file's bytes; the path to open.
  const char* write(const unsigned char* data, std::size_t size) const {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path_.c_str();
  }

 private:
  std::string path_;
};
