#pragma once
// PNG files of every colour type and bit depth the format allows, interlaced or not, decoded
// to 8-bit RGBA as the pack tool's pictures are: 16-bit samples keep their high byte, fewer
// bits are repeated to fill a byte, a transparent colour (tRNS) becomes alpha 0. Written for
// files nobody checked: every length is checked against the bytes there, the picture's size
// is known before any memory is asked for, and a damaged file is a fault, never a crash. No
// allocation of its own: the caller gives the memory, so that the game's module can count it.
#include <cstddef>
#include <cstdint>

namespace png {

// The zlib stream inflated into exactly size bytes at out; false for a damaged stream, one
// that fails its checksum or holds other than size bytes. Each build gives its fastest.
using Inflate = bool (*)(const unsigned char* stream, std::size_t streamSize, unsigned char* out,
                         std::size_t size);

enum class Fault {
  none,
  notPng,     // no PNG signature
  header,     // IHDR missing, short, or of values the format does not allow
  tooLarge,   // more pixels than the caller takes
  chunks,     // a chunk runs past the file's end, or the file ends before IEND
  palette,    // a palette picture without a sound PLTE, or a pixel beyond its colours
  critical,   // a chunk the decoder must know and does not
  noPixels,   // no IDAT
  stream,     // the pixels' stream does not inflate to the picture's size
  filter,     // a row of an unknown filter
};

// The fault in a few words, to follow the file's name in a log or a finding.
const char* describe(Fault fault) noexcept;

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned depth = 0;   // bits a sample
  unsigned colour = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  bool interlaced = false;
};

// The signature and IHDR, without anything else of the file.
Fault readHeader(const unsigned char* bytes, std::size_t size, Header& header) noexcept;

// The memory decode needs besides the picture: the filtered rows, each with its filter byte,
// of every pass. Zero when the header's picture does not fit the address space.
std::size_t workBytes(const Header& header) noexcept;

// Decodes the whole file into rgba, 4 bytes a pixel, rows top first with no gap between; work
// holds workBytes(header) bytes. mostPixels bounds width * height before anything is done.
Fault decode(const unsigned char* bytes, std::size_t size, Inflate inflate,
             std::uint64_t mostPixels, unsigned char* work, std::size_t workSize,
             unsigned char* rgba, std::size_t rgbaSize) noexcept;

}  // namespace png
