#include "tool_floors.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <zlib.h>
#else
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#endif

namespace {

constexpr int kSide = 1024;
constexpr int kPitch = 2048;
constexpr std::size_t kHeaderBytes = 70;
constexpr std::size_t kPixelBytes = static_cast<std::size_t>(kSide) * kPitch;
constexpr int kShown = 256;
constexpr std::size_t kCornerBytes = (kShown - 1) * kPitch + kShown * 2;

using Bytes = std::vector<unsigned char>;

#if defined(_WIN32)

// At most `most` bytes from the start of the file.
bool readFile(const std::string& path, Bytes& bytes, std::size_t most = SIZE_MAX) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  bytes.resize(std::min<std::size_t>(size, most));
  DWORD read = 0;
  const bool whole = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                     read == bytes.size();
  CloseHandle(file);
  return whole;
}

bool writeFile(const std::string& path, const unsigned char* head, std::size_t headBytes,
               const unsigned char* body, std::size_t bodyBytes) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0, wroteBody = 0;
  const bool whole = WriteFile(file, head, static_cast<DWORD>(headBytes), &wrote, nullptr) &&
                     WriteFile(file, body, static_cast<DWORD>(bodyBytes), &wroteBody, nullptr) &&
                     wrote + wroteBody == headBytes + bodyBytes;
  CloseHandle(file);
  return whole;
}

bool deflateFastest(const Bytes& data, Bytes& stream) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  stream.resize(size);
  if (compress2(stream.data(), &size, data.data(), static_cast<uLong>(data.size()), 1) != Z_OK) return false;
  stream.resize(size);
  return true;
}

bool inflateInto(const unsigned char* stream, std::size_t size, Bytes& out) {
  uLongf made = static_cast<uLongf>(out.size());
  return uncompress(out.data(), &made, stream, static_cast<uLong>(size)) == Z_OK && made == out.size();
}

std::uint32_t crcOf(const unsigned char* bytes, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(size)));
}

#else

bool readFile(const std::string& path, Bytes& bytes, std::size_t most = SIZE_MAX) {
  const int file = open(path.c_str(), O_RDONLY);
  if (file < 0) return false;
  struct stat status {};
  bool whole = fstat(file, &status) == 0;
  bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(status.st_size), most));
  whole = whole && read(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(file);
  return whole;
}

bool writeFile(const std::string& path, const unsigned char* head, std::size_t headBytes,
               const unsigned char* body, std::size_t bodyBytes) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) return false;
  const bool whole = write(file, head, headBytes) == static_cast<ssize_t>(headBytes) &&
                     write(file, body, bodyBytes) == static_cast<ssize_t>(bodyBytes);
  close(file);
  return whole;
}

bool deflateFastest(const Bytes& data, Bytes& stream) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  if (compressor == nullptr) return false;
  stream.resize(libdeflate_zlib_compress_bound(compressor, data.size()));
  stream.resize(libdeflate_zlib_compress(compressor, data.data(), data.size(), stream.data(),
                                         stream.size()));
  libdeflate_free_compressor(compressor);
  return !stream.empty();
}

bool inflateInto(const unsigned char* stream, std::size_t size, Bytes& out) {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (decompressor == nullptr) return false;
  const bool whole = libdeflate_zlib_decompress(decompressor, stream, size, out.data(), out.size(),
                                                nullptr) == LIBDEFLATE_SUCCESS;
  libdeflate_free_decompressor(decompressor);
  return whole;
}

std::uint32_t crcOf(const unsigned char* bytes, std::size_t size) {
  return libdeflate_crc32(0, bytes, size);
}

#endif

std::uint32_t big(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0] << 24 | at[1] << 16 | at[2] << 8 | at[3]);
}

void putBig(unsigned char* at, std::uint32_t value) {
  at[0] = static_cast<unsigned char>(value >> 24);
  at[1] = static_cast<unsigned char>(value >> 16);
  at[2] = static_cast<unsigned char>(value >> 8);
  at[3] = static_cast<unsigned char>(value);
}

// RGB rows after their filter bytes, unfiltered in place; row 0's row above is zeros.
bool unfilterRgb(unsigned char* rows, int width, int height) {
  const std::size_t bytes = static_cast<std::size_t>(width) * 3;
  const Bytes zeros(bytes, 0);
  const unsigned char* b = zeros.data();
  for (int y = 0; y < height; ++y) {
    unsigned char* row = rows + y * (bytes + 1);
    const unsigned char filter = row[0];
    unsigned char* x = row + 1;
    switch (filter) {
      case 0: break;
      case 1:
        for (std::size_t i = 3; i < bytes; ++i) x[i] = static_cast<unsigned char>(x[i] + x[i - 3]);
        break;
      case 2:
        for (std::size_t i = 0; i < bytes; ++i) x[i] = static_cast<unsigned char>(x[i] + b[i]);
        break;
      case 3:
        for (std::size_t i = 0; i < 3; ++i) x[i] = static_cast<unsigned char>(x[i] + b[i] / 2);
        for (std::size_t i = 3; i < bytes; ++i) {
          x[i] = static_cast<unsigned char>(x[i] + (x[i - 3] + b[i]) / 2);
        }
        break;
      case 4:
        for (std::size_t i = 0; i < 3; ++i) x[i] = static_cast<unsigned char>(x[i] + b[i]);
        for (std::size_t i = 3; i < bytes; ++i) {
          // Masks, not branches: a picture's pixels choose among the three unpredictably.
          const int left = x[i - 3], up = b[i], corner = b[i - 3];
          const int pa = std::abs(up - corner), pb = std::abs(left - corner);
          const int pc = std::abs(left + up - 2 * corner);
          const int cNotB = -(pb > pc);
          const int notA = -((pa > pb) | (pa > pc));
          x[i] = static_cast<unsigned char>(x[i] + ((left & ~notA) | (((up & ~cNotB) | (corner & cNotB)) & notA)));
        }
        break;
      default: return false;
    }
    b = x;
  }
  return true;
}

// The module's own header for 1-5-5-5 pixels, top row first.
void textureHeader(unsigned char* header) {
  std::memset(header, 0, kHeaderBytes);
  header[0] = 'B';
  header[1] = 'M';
  const auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  put32(2, static_cast<std::uint32_t>(kHeaderBytes + kPixelBytes));
  put32(10, kHeaderBytes);
  put32(14, 56);
  put32(18, kSide);
  put32(22, static_cast<std::uint32_t>(-kSide));
  header[26] = 1;
  header[28] = 16;
  put32(30, 3);
  put32(34, static_cast<std::uint32_t>(kPixelBytes));
  put32(54, 0x7C00);
  put32(58, 0x03E0);
  put32(62, 0x001F);
}

void chunk(Bytes& png, const char* type, const unsigned char* data, std::size_t size) {
  const std::size_t at = png.size();
  png.resize(at + 12 + size);
  putBig(&png[at], static_cast<std::uint32_t>(size));
  std::memcpy(&png[at + 4], type, 4);
  if (size > 0) std::memcpy(&png[at + 8], data, size);
  putBig(&png[at + 8 + size], crcOf(&png[at + 4], size + 4));
}

#if defined(_WIN32)
DWORD WINAPI runWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return 0;
}
#endif

}  // namespace

unsigned floorCores() {
#if defined(_WIN32)
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors;
#else
  return std::max(1u, std::thread::hardware_concurrency());
#endif
}

void onThreads(unsigned threads, std::size_t count, const std::function<void(std::size_t)>& job) {
  std::atomic<std::size_t> next{0};
  const std::function<void()> work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) job(i);
  };
#if defined(_WIN32)
  std::vector<HANDLE> started;
  for (unsigned t = 1; t < threads; ++t) {
    const HANDLE thread = CreateThread(nullptr, 0, runWork,
                                      const_cast<std::function<void()>*>(&work), 0, nullptr);
    if (thread != nullptr) started.push_back(thread);
  }
  work();
  for (const HANDLE thread : started) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
#else
  std::vector<std::thread> started;
  for (unsigned t = 1; t < threads; ++t) started.emplace_back(work);
  work();
  for (std::thread& thread : started) thread.join();
#endif
}

bool convertFloor(const std::string& png, const std::string& texture) {
  Bytes file;
  if (!readFile(png, file) || file.size() < 33 || big(&file[8]) != 13 ||
      big(&file[16]) != kSide || big(&file[20]) != kSide || file[24] != 8 || file[25] != 2) {
    return false;
  }
  Bytes joined;
  const unsigned char* stream = nullptr;
  std::size_t streamBytes = 0;
  int pieces = 0;
  for (std::size_t at = 33; at + 12 <= file.size();) {
    const std::size_t length = big(&file[at]);
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
      if (++pieces == 2) joined.assign(stream, stream + streamBytes);
      if (pieces >= 2) joined.insert(joined.end(), &file[at + 8], &file[at + 8] + length);
      else stream = &file[at + 8];
      streamBytes += length;
    }
    at += 12 + length;
  }
  if (pieces >= 2) stream = joined.data();
  Bytes rows(static_cast<std::size_t>(kSide) * (kSide * 3 + 1));
  if (pieces == 0 || !inflateInto(stream, streamBytes, rows) || !unfilterRgb(rows.data(), kSide, kSide)) {
    return false;
  }
  std::uint16_t fields[3][256];
  for (int v = 0; v < 256; ++v) {
    const auto level = static_cast<std::uint16_t>((v * 62 + 255) / 510);
    fields[0][v] = static_cast<std::uint16_t>(level << 10);
    fields[1][v] = static_cast<std::uint16_t>(level << 5);
    fields[2][v] = level;
  }
  Bytes pixels(kPixelBytes);
  for (int y = 0; y < kSide; ++y) {
    const unsigned char* in = &rows[static_cast<std::size_t>(y) * (kSide * 3 + 1) + 1];
    auto* out = reinterpret_cast<std::uint16_t*>(&pixels[static_cast<std::size_t>(y) * kPitch]);
    for (int x = 0; x < kSide; ++x, in += 3) {
      out[x] = static_cast<std::uint16_t>(fields[0][in[0]] | fields[1][in[1]] | fields[2][in[2]]);
    }
  }
  unsigned char header[kHeaderBytes];
  textureHeader(header);
  return writeFile(texture, header, sizeof header, pixels.data(), pixels.size());
}

bool reportFloor(const std::string& texture, bool corner, const std::string& png) {
  Bytes file;
  if (!readFile(texture, file, kHeaderBytes + (corner ? kCornerBytes : kPixelBytes)) ||
      file.size() < kHeaderBytes + (corner ? kCornerBytes : kPixelBytes)) {
    return false;
  }
  const unsigned char* pixels = file.data() + kHeaderBytes;
  constexpr std::size_t kRow = kShown * 3;
  Bytes filtered(kShown * (kRow + 1));
  for (int y = 0; y < kShown; ++y) {
    unsigned char rgb[kRow];
    if (corner) {
      const unsigned char* in = pixels + static_cast<std::size_t>(y) * kPitch;
      for (int x = 0; x < kShown; ++x) {
        const int value = in[2 * x] | in[2 * x + 1] << 8;
        const int fields[3] = {value >> 10 & 31, value >> 5 & 31, value & 31};
        for (int c = 0; c < 3; ++c) rgb[x * 3 + c] = static_cast<unsigned char>(fields[c] << 3 | fields[c] >> 2);
      }
    } else {
      // The three fields spread apart in 32 bits: one add sums a pixel's three at once.
      std::uint32_t sums[kShown] = {};
      for (int dy = 0; dy < 4; ++dy) {
        const unsigned char* in = pixels + static_cast<std::size_t>(y * 4 + dy) * kPitch;
        for (int x = 0; x < kShown; ++x) {
          std::uint32_t sum = 0;
          for (int dx = 0; dx < 4; ++dx) {
            const auto value = static_cast<std::uint32_t>(in[8 * x + 2 * dx] | in[8 * x + 2 * dx + 1] << 8);
            sum += (value | value << 16) & 0x03E07C1F;
          }
          sums[x] += sum;
        }
      }
      for (int x = 0; x < kShown; ++x) {
        const std::uint32_t fields[3] = {sums[x] >> 10 & 0x1FF, sums[x] >> 21, sums[x] & 0x1FF};
        for (int c = 0; c < 3; ++c) rgb[x * 3 + c] = static_cast<unsigned char>((fields[c] * 255 + 248) / 496);
      }
    }
    unsigned char* out = &filtered[y * (kRow + 1)];
    out[0] = 1;
    std::memcpy(out + 1, rgb, 3);
    for (std::size_t i = 3; i < kRow; ++i) out[1 + i] = static_cast<unsigned char>(rgb[i] - rgb[i - 3]);
  }
  Bytes stream;
  if (!deflateFastest(filtered, stream)) return false;
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char header[13] = {};
  putBig(header, kShown);
  putBig(header + 4, kShown);
  header[8] = 8;
  header[9] = 2;
  Bytes out(kSignature, kSignature + 8);
  out.reserve(8 + 3 * 12 + 13 + stream.size());
  chunk(out, "IHDR", header, sizeof header);
  chunk(out, "IDAT", stream.data(), stream.size());
  chunk(out, "IEND", nullptr, 0);
  return writeFile(png, out.data(), out.size(), nullptr, 0);
}

bool checkFloor(const std::string& path) {
  unsigned char header[kHeaderBytes];
#if defined(_WIN32)
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD read = 0;
  const bool whole = ReadFile(file, header, sizeof header, &read, nullptr) && read == sizeof header &&
                     GetFileSize(file, nullptr) != INVALID_FILE_SIZE;
  CloseHandle(file);
  return whole;
#else
  const int file = open(path.c_str(), O_RDONLY);
  if (file < 0) return false;
  struct stat status {};
  const bool whole = read(file, header, sizeof header) == static_cast<ssize_t>(sizeof header) &&
                     fstat(file, &status) == 0;
  close(file);
  return whole;
#endif
}

std::size_t listingFloor(const std::string& folder) {
  std::size_t names = 0;
#if defined(_WIN32)
  WIN32_FIND_DATAA found;
  const HANDLE listing = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return 0;
  do {
    ++names;
  } while (FindNextFileA(listing, &found));
  FindClose(listing);
#else
  static_cast<void>(folder);
#endif
  return names;
}
