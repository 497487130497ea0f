// Zip archives through Debian's libzip, on the host.
#include <zip.h>

#include "paths.h"
#include "zip_archive.h"

namespace tool {
namespace {

std::string errorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

class LibzipArchive : public ZipArchive {
 public:
  explicit LibzipArchive(zip_t* archive) : archive_(archive) {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t stat;
      if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &stat) != 0)
        continue;
      const std::string name = stat.name;
      files_.push_back({name, stat.size, !name.empty() && name.back() == '/'});
      indices_.push_back(static_cast<zip_uint64_t>(i));
    }
  }
  ~LibzipArchive() override { zip_discard(archive_); }

  bool read(std::size_t index, std::uint64_t mostBytes, std::vector<unsigned char>& bytes,
            std::string& reason) override {
    if (files_[index].size > mostBytes) {
      reason = "holds " + std::to_string(files_[index].size) + " bytes, more than the " +
               std::to_string(mostBytes) + " texlift reads";
      return false;
    }
    zip_file_t* file = zip_fopen_index(archive_, indices_[index], 0);
    if (file == nullptr) {
      reason = zip_strerror(archive_);
      return false;
    }
    bytes.resize(files_[index].size);
    const zip_int64_t got = zip_fread(file, bytes.data(), bytes.size());
    // libzip checks the CRC at the end of the file: one read more reaches it.
    unsigned char past;
    const zip_int64_t end =
        got == static_cast<zip_int64_t>(bytes.size()) ? zip_fread(file, &past, 1) : -1;
    const bool whole = end == 0;
    if (!whole) {
      reason = got < 0 || end < 0 ? zip_file_strerror(file) : "does not hold what the archive says";
    }
    zip_fclose(file);
    return whole;
  }

 private:
  zip_t* archive_;
  std::vector<zip_uint64_t> indices_;
};

}  // namespace

std::unique_ptr<ZipArchive> openZip(const std::string& path, std::string& reason) {
  int error = 0;
  zip_t* archive = zip_open(textOf(pathOf(path)).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    reason = errorText(error);
    return nullptr;
  }
  return std::make_unique<LibzipArchive>(archive);
}

}  // namespace tool
