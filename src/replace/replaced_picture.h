#pragma once
// A catalogued PNG in the surface Direct3D draws: from the picture cache when it holds the
// picture as it stands, else converted on the spot (the one stall the module allows itself,
// said in the log with its length) and then cached for the next start. A PNG of another size,
// or one that cannot be decoded, is the wrong bitmap's fatal stop, its reason in the log.
#include "platform/directdraw.h"
#include "replace/mip_levels.h"

// path is "textures\" and the catalogue's file name. False, the texture untouched, when the
// file does not open or memory for the conversion runs out.
bool replaceWithPicture(const char* path, void* texture, LONG texturePitch,
                        const PixelMasks& masks) noexcept;

// For the background thread: converts the picture into the cache unless it is there; no
// stop and no log line for a file that is missing or cannot be made a picture, which the game
// meets itself when it needs it.
enum class CacheFill { there, converted, failed, unwritable };
CacheFill cachePicture(const char* path, const PixelMasks& masks) noexcept;

// The picture's cache file, when the picture is in the cache as it stands, into path.
bool cachedFileOf(const char* picturePath, const PixelMasks& masks, char* path,
                  std::size_t size) noexcept;
