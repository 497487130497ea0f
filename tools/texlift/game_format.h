#pragma once
// The pixel format of the game's surfaces, as the dumps in a pack show it: the dump build
// writes each surface's own format into its dump's masks. A replacement in another format
// comes out in the wrong colours, as the module copies pixels as they lie.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pack_analysis.h"
#include "picture.h"

namespace tool {

struct GameFormats {
  std::string dumpFolder;                    // where the dumps are, as shown to the author
  std::map<std::string, PixelFormat> byKey;  // each dump whose masks declare 5-5-5 or 5-6-5
  std::optional<PixelFormat> all;            // the one format they all declare, if they agree
  bool mixed = false;                        // some declare one format, some the other
};

// The formats of the dumps given, all in one pack's dump folder.
GameFormats formatsOfDumps(const std::string& dumpFolder, const std::vector<Dump>& dumps);

// The format a dump of this key shows, else the one all the dumps show.
std::optional<PixelFormat> formatOfKey(const GameFormats& formats, const std::string& key);

// "5-5-5" or "5-6-5".
const char* formatName(PixelFormat format);

// The pixel format a texture file's masks declare, when it opens and declares one of the two.
std::optional<PixelFormat> formatOfFile(const std::string& path);

// The formats of the pack a file or folder written to lies in: the nearest folder, from the
// one it goes into upwards, that holds a catalogue or a dump folder.
GameFormats formatsOfPackAround(const std::string& written);

}  // namespace tool
