#pragma once
// A zip archive's files, as texlift install reads a pack that comes zipped. On the host
// Debian's libzip reads it (zip_libzip.cpp); for texlift.exe, where Debian offers zlib alone,
// zip_directory.cpp reads the archive's central directory and inflates each file with zlib.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tool {

class ZipArchive {
 public:
  struct File {
    std::string name;  // UTF-8, folders separated by '/', as the archive holds it
    std::uint64_t size;
    bool folder;
  };

  virtual ~ZipArchive() = default;
  const std::vector<File>& files() const { return files_; }
  // The whole of one file, at most mostBytes of it; false with the reason.
  virtual bool read(std::size_t index, std::uint64_t mostBytes, std::vector<unsigned char>& bytes,
                    std::string& reason) = 0;

 protected:
  std::vector<File> files_;
};

// The archive at path (UTF-8), its list of files read; null with the reason when it is no
// zip archive that can be read.
std::unique_ptr<ZipArchive> openZip(const std::string& path, std::string& reason);

}  // namespace tool
