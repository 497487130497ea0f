#pragma once
// What Direct3D draws for the game's picture: the picture's key, as it reads on a fresh
// 1024x1024 surface, looked up in the catalogue, and the texture made by one of three roads
// (replaced_texture, kept_picture, stretch).
#include <cstdint>

#include "platform/directdraw.h"
#include "replace/dump_log.h"
#include "replace/mip_levels.h"
#include "replace/picture.h"

// The picture's key: its fingerprint as it reads on a fresh 1024x1024 surface.
std::uint32_t keyOfPicture(const Picture& picture) noexcept;

// Makes the 1024x1024 texture, rows texturePitch bytes apart in the format of masks, from
// the game's 256x256 picture in the same format, whose key is given.
TextureOutcome makeTexture(const Picture& picture, std::uint32_t pictureKey, void* texture,
                           LONG texturePitch, const PixelMasks& masks) noexcept;

// The key text's file under textures\, in a path buffer of 260 bytes; false when the name
// does not fit it.
constexpr int kPathSize = 260;
bool replacementPath(const char* fileName, char (&path)[kPathSize]) noexcept;
