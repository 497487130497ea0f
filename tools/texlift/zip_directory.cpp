// Zip archives for texlift.exe, read with zlib alone: the end record found, the central
// directory read, each file inflated and its CRC checked. Enough for the archives packs come
// in: stored or deflated files, no encryption, no archive split over disks, none over 4 GiB.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <zlib.h>

#include "paths.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "zip_archive.h"

namespace tool {
namespace {

using platform::read16;
using platform::read32;

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kDirectorySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kMostComment = 0xFFFF;
constexpr std::size_t kDirectoryEntryBytes = 46;
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr unsigned kEncrypted = 1u << 0;
constexpr unsigned kUtf8Name = 1u << 11;
constexpr unsigned kStored = 0;
constexpr unsigned kDeflated = 8;

struct Entry {
  unsigned flags;
  unsigned method;
  std::uint32_t crc;
  std::uint32_t packedSize;
  std::uint32_t localHeader;
};

// A name the archive holds in the OEM code page, as Windows' own zip folders write them.
std::string utf8Name(const std::string& bytes, bool utf8) {
  if (utf8 || bytes.empty()) return bytes;
  const int length =
      MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                      length);
  return textOf(std::filesystem::path(wide));
}

class DirectoryArchive : public ZipArchive {
 public:
  explicit DirectoryArchive(std::FILE* file) : file_(file) {}

  bool list(std::string& reason) {
    _fseeki64(file_.get(), 0, SEEK_END);
    const long long size = _ftelli64(file_.get());
    const std::size_t tail =
        static_cast<std::size_t>(std::min<long long>(size, kEndBytes + kMostComment));
    std::vector<unsigned char> end(tail);
    if (size < static_cast<long long>(kEndBytes) || !at(size - static_cast<long long>(tail), end)) {
      reason = "is no zip archive";
      return false;
    }
    // The end record is the last one whose comment reaches the end of the file.
    std::size_t record = tail - kEndBytes + 1;
    do {
      --record;
    } while (record > 0 && !(read32(&end[record]) == kEndSignature &&
                             record + kEndBytes + read16(&end[record + 20]) == tail));
    if (read32(&end[record]) != kEndSignature) {
      reason = "is no zip archive";
      return false;
    }
    const unsigned count = read16(&end[record + 10]);
    const std::uint32_t directoryBytes = read32(&end[record + 12]);
    const std::uint32_t directoryAt = read32(&end[record + 16]);
    if (read16(&end[record + 4]) != 0 || read16(&end[record + 6]) != 0) {
      reason = "is split over several disks; join it first";
      return false;
    }
    if (count == 0xFFFF || directoryAt == 0xFFFFFFFF || directoryBytes == 0xFFFFFFFF) {
      reason =
          "is a ZIP64 archive, which texlift.exe does not read: unzip it and install the folder";
      return false;
    }
    std::vector<unsigned char> directory(directoryBytes);
    if (!at(directoryAt, directory)) {
      reason = "is cut short: its list of files is not all there";
      return false;
    }
    for (std::size_t offset = 0, i = 0; i < count; ++i) {
      const unsigned char* entry = directory.data() + offset;
      if (offset + kDirectoryEntryBytes > directory.size() ||
          read32(entry) != kDirectorySignature) {
        reason = "has a broken list of files";
        return false;
      }
      const std::size_t nameBytes = read16(entry + 28);
      const std::size_t rest = nameBytes + read16(entry + 30) + read16(entry + 32);
      if (offset + kDirectoryEntryBytes + rest > directory.size()) {
        reason = "has a broken list of files";
        return false;
      }
      const unsigned flags = read16(entry + 8);
      const std::string name = utf8Name(
          std::string(reinterpret_cast<const char*>(entry + kDirectoryEntryBytes), nameBytes),
          (flags & kUtf8Name) != 0);
      files_.push_back({name, read32(entry + 24), !name.empty() && name.back() == '/'});
      entries_.push_back(
          {flags, read16(entry + 10), read32(entry + 16), read32(entry + 20), read32(entry + 42)});
      offset += kDirectoryEntryBytes + rest;
    }
    return true;
  }

  bool read(std::size_t index, std::uint64_t mostBytes, std::vector<unsigned char>& bytes,
            std::string& reason) override {
    const Entry& entry = entries_[index];
    const std::uint64_t size = files_[index].size;
    if (size > mostBytes) {
      reason = "holds " + std::to_string(size) + " bytes, more than the " +
               std::to_string(mostBytes) + " texlift reads";
      return false;
    }
    if ((entry.flags & kEncrypted) != 0) {
      reason = "is encrypted";
      return false;
    }
    if (entry.method != kStored && entry.method != kDeflated) {
      reason = "is compressed in a way (method " + std::to_string(entry.method) +
               ") that texlift.exe does not read: unzip it and install the folder";
      return false;
    }
    std::vector<unsigned char> local(kLocalHeaderBytes);
    if (!at(entry.localHeader, local) || read32(local.data()) != kLocalSignature) {
      reason = "is not where the archive's list says";
      return false;
    }
    std::vector<unsigned char> packed(entry.packedSize);
    const long long dataAt = static_cast<long long>(entry.localHeader) + kLocalHeaderBytes +
                             read16(&local[26]) + read16(&local[28]);
    if (!at(dataAt, packed)) {
      reason = "is cut short";
      return false;
    }
    bytes.assign(static_cast<std::size_t>(size), 0);
    if (entry.method == kStored) {
      if (packed.size() != bytes.size()) {
        reason = "is broken: its sizes disagree";
        return false;
      }
      bytes = std::move(packed);
    } else if (!inflated(packed, bytes)) {
      reason = "is broken: it does not inflate to what the archive says";
      return false;
    }
    if (crc32(0, bytes.data(), static_cast<uInt>(bytes.size())) != entry.crc) {
      reason = "is broken: its CRC does not match";
      return false;
    }
    return true;
  }

 private:
  bool at(long long offset, std::vector<unsigned char>& bytes) {
    return _fseeki64(file_.get(), offset, SEEK_SET) == 0 &&
           std::fread(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size();
  }

  // Raw deflate, exactly into out.
  static bool inflated(std::vector<unsigned char>& packed, std::vector<unsigned char>& out) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = packed.data();
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const bool whole = status == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    return whole;
  }

  platform::File file_;
  std::vector<Entry> entries_;
};

}  // namespace

std::unique_ptr<ZipArchive> openZip(const std::string& path, std::string& reason) {
  std::FILE* file = openPath(path, "rb");
  if (file == nullptr) {
    reason = "cannot be opened";
    return nullptr;
  }
  auto archive = std::make_unique<DirectoryArchive>(file);
  if (!archive->list(reason)) return nullptr;
  return archive;
}

}  // namespace tool
