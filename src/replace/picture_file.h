#pragma once
// A PNG entry's file read and decoded inside the game: the file whole into memory, its size
// and form checked before its pixels are, one picture at a time in the whole process, so
// that a pack of pictures costs the game's address space one picture's decoding at most.
#include <cstddef>
#include <cstdint>

#include "platform/directdraw.h"
#include "replace/mip_levels.h"

// The largest PNG file the module reads: a 1024x1024 picture of 16-bit RGBA stored without
// compression, and room for what editors put beside it.
constexpr std::uint64_t kMostPictureFileBytes = std::uint64_t{12} << 20;

// The address space one decoding takes at most: the file, its pixel stream gathered from
// several chunks, the filtered rows (8 bytes a pixel and a byte a row at most, interlaced or
// not), the RGBA picture and the picture in the surface's format.
constexpr std::uint64_t kPictureDecodeBytes =
    2 * kMostPictureFileBytes + (std::uint64_t{8 * 1024 + 7} * 1024 + 7 * 1024) +
    std::uint64_t{4} * 1024 * 1024 + std::uint64_t{4} * 1024 * 1024;

// Whether a catalogue's file name names a PNG: its extension, in any case.
bool namesPicture(const char* fileName) noexcept;

// Held by whoever decodes a picture, for the whole of it: one decoding at a time in the
// process, the game's threads' and the background thread's.
class OnePictureAtATime {
 public:
  OnePictureAtATime() noexcept;
  ~OnePictureAtATime();
  OnePictureAtATime(const OnePictureAtATime&) = delete;
  OnePictureAtATime& operator=(const OnePictureAtATime&) = delete;
};

enum class PictureRead { converted, missing, wrong, noMemory };

// The PNG at path as side x side pixels in the surface's format, rows pitch bytes apart
// (converted takes every pixel; any other outcome leaves out as it was). For wrong, why
// gets what the file is, in words that follow its name: "a PNG of 512x512 ...". Only while
// a OnePictureAtATime is held.
PictureRead convertPictureFile(const char* path, const PixelMasks& masks, void* out, LONG pitch,
                               char* why, std::size_t whySize) noexcept;

// The same of a file's bytes already read, size of them, as the pack tool judges a PNG entry
// exactly as the game will: fileSize is the file's own, which may be more than is held (a
// file larger than kMostPictureFileBytes is wrong without its bytes). Needs no lock of its
// own, and takes its memory from the heap.
PictureRead convertPictureBytes(const unsigned char* bytes, std::size_t size,
                                std::uint64_t fileSize, const PixelMasks& masks, void* out,
                                LONG pitch, char* why, std::size_t whySize) noexcept;

// Decodings begun so far, in this process: from the first on, the address-space rule keeps
// a decoding's room; the picture cache's tests count them.
std::uint32_t picturesDecoded() noexcept;
