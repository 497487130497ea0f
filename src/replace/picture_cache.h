#pragma once
// textures\cache\: each PNG entry's picture as the surface's own pixels, one file for each
// picture and format, so that the game's next start reads a picture as fast as a bitmap. A
// cached file holds the picture's size and time of writing and the format's masks in a
// header of its own; a picture written anew, or another format, is not in the cache.
#include <cstdint>

#include "platform/directdraw.h"
#include "platform/files.h"
#include "replace/mip_levels.h"

constexpr char kPictureCacheFolder[] = "textures\\cache";

// The bytes a cached picture's pixels take: the side squared, 2, 3 or 4 bytes each.
std::uint32_t cachedPictureBytes(const PixelMasks& masks) noexcept;

// The picture's pixels from the cache into out, rows pitch bytes apart: true when the cache
// holds the picture, of that stamp and format, whole. Else out may hold part of it.
bool readCachedPicture(const char* fileName, const platform::FileStamp& stamp,
                       const PixelMasks& masks, void* out, LONG pitch) noexcept;

// Whether the cache holds the picture, of that stamp and format, without reading its pixels.
bool pictureIsCached(const char* fileName, const platform::FileStamp& stamp,
                     const PixelMasks& masks) noexcept;

// Writes the picture's pixels, rows packed, to the cache, through a file beside it that takes
// its place whole. False when the cache cannot be written (a read-only folder): then nothing
// is cached and each start converts the picture again.
bool writeCachedPicture(const char* fileName, const platform::FileStamp& stamp,
                        const PixelMasks& masks, const void* pixels) noexcept;

// The cache file's path for a picture and format; false when it does not fit size bytes.
bool cachedPicturePath(const char* fileName, const PixelMasks& masks, char* path,
                       std::size_t size) noexcept;
