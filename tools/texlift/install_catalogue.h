#pragma once
// The lines texlift install adds to a game's config.cfg: a block for each pack, the latest at
// the top of the file, so that the module, which takes a key's first entry, takes the latest
// pack's. The player's own lines stay as they stand; uninstall takes out the block alone:
//   ; pack NAME, put in by texlift install: texlift uninstall NAME takes these lines out
//   KEY = NAME\FILE
//   ; end of pack NAME
#include <string>
#include <vector>

namespace tool {

// The pack whose block a line of the catalogue begins, or empty.
std::string packBegun(const std::string& line);

// Where a pack's block lies: its first and last physical lines, from 1.
struct Block {
  std::string pack;
  unsigned first;
  unsigned last;
};
std::vector<Block> blocksOf(const std::string& text);
// The pack whose block holds a line, or empty for a line of the player's own.
std::string packAt(const std::vector<Block>& blocks, unsigned line);

// The text with the pack's block in front, its lines ended as the text ends its own.
std::string withBlock(const std::string& text, const std::string& pack,
                      const std::vector<std::string>& lines);
// The text without the pack's block; false when the block is not there whole.
bool withoutBlock(const std::string& text, const std::string& pack, std::string& without);

// An entry as the module reads it, and where it stands.
struct PlacedEntry {
  std::string key;
  unsigned line;
  std::string pack;  // whose block it is in; empty for the player's own lines
};
// The entries of the catalogue at path, read by the module's own rules; text is its bytes.
std::vector<PlacedEntry> placedEntries(const std::string& path, const std::string& text);

}  // namespace tool
