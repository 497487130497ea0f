#pragma once
// PNG entries as the module reads them: the file whole, judged and decoded by the module's
// own code (its size, its form, whether it decodes), and converted to the game's 16 bits as
// the module converts it.
#include <string>
#include <vector>

#include "pack_checks.h"
#include "picture.h"

namespace tool {

// What the module makes of the PNG at path when an entry names it: it loads, or it ends the
// game, the finding saying why; shown names it in the findings.
FileVerdict judgePicture(const std::string& path, const std::string& shown);

// The picture as the module puts it into a texture of the format: 1024x1024 pixels, rows
// kTexturePitch bytes apart. False, with why in words that follow the file's name ("is a PNG
// of 512x512; ..."), where the module would stop on it or it cannot be read.
bool pictureAsTheModuleMakesIt(const std::string& path, PixelFormat format,
                               std::vector<unsigned char>& pixels, std::string& why);

}  // namespace tool
