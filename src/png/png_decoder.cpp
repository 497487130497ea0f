#include "png/png_decoder.h"

#include <cstdlib>
#include <cstring>

namespace png {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kFirstChunk = sizeof kSignature + 8 + 13 + 4;

std::uint32_t bigEndian(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

bool isType(const unsigned char* at, const char* type) { return std::memcmp(at, type, 4) == 0; }

unsigned channelsOf(unsigned colour) {
  switch (colour) {
    case 0: case 3: return 1;
    case 4: return 2;
    case 2: return 3;
    default: return 4;
  }
}

bool allowedDepth(unsigned colour, unsigned depth) {
  switch (colour) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: case 4: case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

// Adam7: where each pass's pixels start and how far apart they lie; one pass when plain.
struct Pass {
  unsigned x, y, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

std::uint64_t passSide(std::uint32_t side, unsigned start, unsigned step) {
  return side > start ? (side - start + step - 1) / step : 0;
}

std::uint64_t rowBytes(std::uint64_t width, const Header& header) {
  return (width * channelsOf(header.colour) * header.depth + 7) / 8;
}

// The predictor of the Paeth filter without a branch: the pixels of real pictures choose
// among the three unpredictably, and a branch missed costs more than the whole choice.
int paeth(int left, int up, int upLeft) {
  const int toLeft = std::abs(up - upLeft);
  const int toUp = std::abs(left - upLeft);
  const int toUpLeft = std::abs(left + up - 2 * upLeft);
  const int notUp = -(toUp > toUpLeft);
  const int upOrUpLeft = (up & ~notUp) | (upLeft & notUp);
  const int notLeft = -((toLeft > toUp) | (toLeft > toUpLeft));
  return (left & ~notLeft) | (upOrUpLeft & notLeft);
}

// One row unfiltered in place against the row above, already unfiltered (null above the
// first); step is the bytes of a whole pixel, at least one. False for an unknown filter.
bool unfilter(unsigned char filter, unsigned char* row, const unsigned char* above,
              std::size_t bytes, std::size_t step) {
  switch (filter) {
    case 0: return true;
    case 1:
      for (std::size_t x = step; x < bytes; ++x) {
        row[x] = static_cast<unsigned char>(row[x] + row[x - step]);
      }
      return true;
    case 2:
      if (above == nullptr) return true;
      for (std::size_t x = 0; x < bytes; ++x) row[x] = static_cast<unsigned char>(row[x] + above[x]);
      return true;
    case 3:
      for (std::size_t x = 0; x < bytes; ++x) {
        const int left = x >= step ? row[x - step] : 0;
        const int up = above != nullptr ? above[x] : 0;
        row[x] = static_cast<unsigned char>(row[x] + ((left + up) >> 1));
      }
      return true;
    case 4:
      for (std::size_t x = 0; x < bytes; ++x) {
        const int left = x >= step ? row[x - step] : 0;
        const int up = above != nullptr ? above[x] : 0;
        const int upLeft = above != nullptr && x >= step ? above[x - step] : 0;
        row[x] = static_cast<unsigned char>(row[x] + paeth(left, up, upLeft));
      }
      return true;
    default: return false;
  }
}

// What the chunks behind IHDR say of the pixels.
struct Chunks {
  const unsigned char* palette = nullptr;
  std::size_t colours = 0;
  const unsigned char* transparency = nullptr;
  std::size_t transparencyBytes = 0;
  const unsigned char* stream = nullptr;  // the first IDAT's data
  std::size_t streamSize = 0;             // of every IDAT together
  int pieces = 0;
};

Fault readChunks(const unsigned char* bytes, std::size_t size, const Header& header,
                 Chunks& chunks) {
  bool ended = false;
  for (std::size_t at = kFirstChunk; !ended;) {
    if (size - at < 12) return Fault::chunks;
    const std::uint32_t length = bigEndian(bytes + at);
    if (length > size - at - 12) return Fault::chunks;
    const unsigned char* type = bytes + at + 4;
    const unsigned char* data = bytes + at + 8;
    if (isType(type, "IEND")) {
      ended = true;
    } else if (isType(type, "IDAT")) {
      if (chunks.pieces++ == 0) chunks.stream = data;
      chunks.streamSize += length;
    } else if (isType(type, "PLTE")) {
      if (length % 3 != 0 || length == 0 || length / 3 > 256 || chunks.pieces != 0) {
        return Fault::palette;
      }
      chunks.palette = data;
      chunks.colours = length / 3;
    } else if (isType(type, "tRNS")) {
      chunks.transparency = data;
      chunks.transparencyBytes = length;
    } else if ((type[0] & 0x20) == 0) {
      return Fault::critical;
    }
    at += 12 + std::size_t{length};
  }
  if (chunks.pieces == 0) return Fault::noPixels;
  if (header.colour == 3 && chunks.palette == nullptr) return Fault::palette;
  return Fault::none;
}

// The IDAT chunks' data as one stream: in place when there is one chunk, as most writers
// make it, else gathered into the end of work, behind where the rows will be inflated.
const unsigned char* joinedStream(const unsigned char* bytes, std::size_t size,
                                  const Chunks& chunks, unsigned char* to) {
  if (chunks.pieces == 1) return chunks.stream;
  std::size_t filled = 0;
  for (std::size_t at = kFirstChunk; size - at >= 12;) {
    const std::uint32_t length = bigEndian(bytes + at);
    if (isType(bytes + at + 4, "IEND")) break;
    if (isType(bytes + at + 4, "IDAT")) {
      std::memcpy(to + filled, bytes + at + 8, length);
      filled += length;
    }
    at += 12 + std::size_t{length};
  }
  return to;
}

// The sample at index i of an unfiltered row, as 16 bits of its depth.
unsigned sampleAt(const unsigned char* row, std::size_t i, unsigned depth) {
  switch (depth) {
    case 16: return static_cast<unsigned>(row[2 * i]) << 8 | row[2 * i + 1];
    case 8: return row[i];
    default: {
      const std::size_t bit = i * depth;
      return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
    }
  }
}

// A sample of the given depth as a byte: the high byte of 16 bits, fewer bits repeated.
unsigned char toByte(unsigned sample, unsigned depth) {
  switch (depth) {
    case 16: return static_cast<unsigned char>(sample >> 8);
    case 8: return static_cast<unsigned char>(sample);
    case 4: return static_cast<unsigned char>(sample * 0x11);
    case 2: return static_cast<unsigned char>(sample * 0x55);
    default: return static_cast<unsigned char>(sample * 0xFF);
  }
}

// One unfiltered row of a pass into its pixels of rgba. False for a palette index beyond
// the palette.
bool placeRow(const unsigned char* row, std::uint64_t width, std::uint32_t y, const Pass& pass,
              const Header& header, const Chunks& chunks, unsigned char* rgba) {
  const unsigned depth = header.depth;
  const unsigned channels = channelsOf(header.colour);
  // A transparent colour, as samples of the picture's own depth: below 16 bits, of the
  // value's low byte, as stb and so the pack tool's convert have always taken it.
  unsigned key[3] = {0x10000, 0x10000, 0x10000};
  const unsigned keys = header.colour == 0 && chunks.transparencyBytes >= 2   ? 1
                        : header.colour == 2 && chunks.transparencyBytes >= 6 ? 3
                                                                              : 0;
  for (unsigned c = 0; c < keys; ++c) {
    key[c] = sampleAt(chunks.transparency, c, 16);
    if (depth < 16) key[c] = toByte(key[c] & 0xFF, depth);
  }
  const auto matches = [&](unsigned c, unsigned sample) {
    return (depth == 16 ? sample : toByte(sample, depth)) == key[c];
  };
  // Within the picture's memory, which the caller's size has been checked to hold.
  const auto count = static_cast<std::size_t>(width);
  // What editors mostly save, a row at a time: the stall a picture costs the game is here.
  if (depth == 8 && pass.dx == 1 && (header.colour == 6 || (header.colour == 2 && keys == 0))) {
    unsigned char* out = rgba + static_cast<std::size_t>(y) * header.width * 4;
    if (header.colour == 6) {
      std::memcpy(out, row, count * 4);
      return true;
    }
    for (std::size_t i = 0; i < count; ++i, out += 4, row += 3) {
      out[0] = row[0];
      out[1] = row[1];
      out[2] = row[2];
      out[3] = 255;
    }
    return true;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t x = pass.x + i * pass.dx;
    unsigned char* out = rgba + (static_cast<std::size_t>(y) * header.width + x) * 4;
    unsigned samples[4] = {};
    for (unsigned c = 0; c < channels; ++c) samples[c] = sampleAt(row, i * channels + c, depth);
    switch (header.colour) {
      case 0:
        out[0] = out[1] = out[2] = toByte(samples[0], depth);
        out[3] = matches(0, samples[0]) ? 0 : 255;
        break;
      case 4:
        out[0] = out[1] = out[2] = toByte(samples[0], depth);
        out[3] = toByte(samples[1], depth);
        break;
      case 2:
        for (int c = 0; c < 3; ++c) out[c] = toByte(samples[c], depth);
        out[3] = matches(0, samples[0]) && matches(1, samples[1]) && matches(2, samples[2]) ? 0 : 255;
        break;
      case 6:
        for (int c = 0; c < 4; ++c) out[c] = toByte(samples[c], depth);
        break;
      default: {
        const unsigned index = samples[0];
        if (index >= chunks.colours) return false;
        std::memcpy(out, chunks.palette + 3 * index, 3);
        out[3] = index < chunks.transparencyBytes ? chunks.transparency[index] : 255;
      }
    }
  }
  return true;
}

}  // namespace

const char* describe(Fault fault) noexcept {
  switch (fault) {
    case Fault::none: return "a sound PNG";
    case Fault::notPng: return "not a PNG file (no PNG signature)";
    case Fault::header: return "a PNG whose header is damaged or of values PNG does not allow";
    case Fault::tooLarge: return "a PNG larger than can be decoded";
    case Fault::chunks: return "a PNG cut short or damaged (a chunk runs past its end)";
    case Fault::palette: return "a PNG whose palette is missing, damaged or too small";
    case Fault::critical: return "a PNG with a critical chunk no decoder knows";
    case Fault::noPixels: return "a PNG without pixel data (no IDAT chunk)";
    case Fault::stream: return "a PNG whose pixel data is damaged or of the wrong length";
    case Fault::filter: return "a PNG whose rows name an unknown filter";
  }
  return "a PNG that cannot be decoded";
}

Fault readHeader(const unsigned char* bytes, std::size_t size, Header& header) noexcept {
  if (size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
    return Fault::notPng;
  }
  if (size < kFirstChunk) return Fault::header;
  const unsigned char* chunk = bytes + sizeof kSignature;
  if (bigEndian(chunk) != 13 || !isType(chunk + 4, "IHDR")) return Fault::header;
  header.width = bigEndian(chunk + 8);
  header.height = bigEndian(chunk + 12);
  header.depth = chunk[16];
  header.colour = chunk[17];
  header.interlaced = chunk[20] == 1;
  if (header.width == 0 || header.height == 0 || header.width > 0x7FFFFFFF ||
      header.height > 0x7FFFFFFF || !allowedDepth(header.colour, header.depth) ||
      chunk[18] != 0 || chunk[19] != 0 || chunk[20] > 1) {
    return Fault::header;
  }
  return Fault::none;
}

std::size_t workBytes(const Header& header) noexcept {
  std::uint64_t total = 0;
  const int passes = header.interlaced ? 7 : 1;
  for (int p = 0; p < passes; ++p) {
    const Pass& pass = header.interlaced ? kAdam7[p] : kWhole;
    const std::uint64_t width = passSide(header.width, pass.x, pass.dx);
    const std::uint64_t height = passSide(header.height, pass.y, pass.dy);
    if (width == 0 || height == 0) continue;
    total += (rowBytes(width, header) + 1) * height;
    if (total > SIZE_MAX / 2) return 0;
  }
  return static_cast<std::size_t>(total);
}

Fault decode(const unsigned char* bytes, std::size_t size, Inflate inflate,
             std::uint64_t mostPixels, unsigned char* work, std::size_t workSize,
             unsigned char* rgba, std::size_t rgbaSize) noexcept {
  Header header;
  if (const Fault fault = readHeader(bytes, size, header); fault != Fault::none) return fault;
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const std::size_t rows = workBytes(header);
  if (pixels > mostPixels || rows == 0 || pixels * 4 > rgbaSize || workSize < rows) {
    return Fault::tooLarge;
  }
  Chunks chunks;
  if (const Fault fault = readChunks(bytes, size, header, chunks); fault != Fault::none) {
    return fault;
  }
  // Several IDATs are gathered into the caller's work when it has the room behind the rows;
  // the tool gives it, the module's files come from writers that make one.
  if (chunks.pieces > 1 && workSize - rows < chunks.streamSize) return Fault::tooLarge;
  const unsigned char* stream = joinedStream(bytes, size, chunks, work + rows);
  if (!inflate(stream, chunks.streamSize, work, rows)) return Fault::stream;
  const std::size_t step = (channelsOf(header.colour) * header.depth + 7) / 8;
  unsigned char* row = work;
  const int passes = header.interlaced ? 7 : 1;
  for (int p = 0; p < passes; ++p) {
    const Pass& pass = header.interlaced ? kAdam7[p] : kWhole;
    const std::uint64_t width = passSide(header.width, pass.x, pass.dx);
    const std::uint64_t height = passSide(header.height, pass.y, pass.dy);
    if (width == 0 || height == 0) continue;
    const std::size_t bytesOfRow = static_cast<std::size_t>(rowBytes(width, header));
    const unsigned char* above = nullptr;
    for (std::uint64_t i = 0; i < height; ++i) {
      if (!unfilter(row[0], row + 1, above, bytesOfRow, step)) return Fault::filter;
      const auto y = static_cast<std::uint32_t>(pass.y + i * pass.dy);
      if (!placeRow(row + 1, width, y, pass, header, chunks, rgba)) return Fault::palette;
      above = row + 1;
      row += bytesOfRow + 1;
    }
  }
  return Fault::none;
}

}  // namespace png
