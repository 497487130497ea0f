#pragma once
// The module's texture files as the tool reads and writes them: 70 header bytes, the
// pixels from byte 70, top row first.
#include <cstdint>
#include <optional>
#include <vector>

#include "picture.h"
#include "replace/texture_file.h"

namespace tool {

// Who wrote a texture file, as far as its header tells.
enum class TextureOrigin {
  dump,     // the module's own header, as the dump build writes it
  convert,  // texlift convert, which marks its files
  other,
};

// Where the header says the pixels start (bfOffBits); the module takes them from byte 70.
std::uint32_t pixelOffsetOf(const unsigned char* header);

// A whole, sound texture file: every byte of it, a header the module takes, and its pixels
// where the module takes them.
bool isTextureFile(const std::vector<unsigned char>& bytes);

TextureOrigin originOf(const unsigned char* header);

// The pixel format the header's masks declare, if it is one of the two.
std::optional<PixelFormat> declaredFormat(const unsigned char* header);

// A texture file in texlift convert's layout, its pixels zero for the caller to fill from
// byte 70: the module's header with the masks of the format, and convert's mark in the
// file header's reserved bytes.
std::vector<unsigned char> textureFile(PixelFormat format);

}  // namespace tool
