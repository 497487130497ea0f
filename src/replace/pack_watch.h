#pragma once
// Notices a pack written anew while the game runs: a change notification on the textures
// folder, looked at on the game's own thread, and which of the files a live texture was
// made from changed since it was made.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/files.h"
#include "platform/pack_watch.h"

class PackWatch {
 public:
  // Starts watching at the first look, so that the game's start pays nothing for it.
  // True when something in the folder changed since the last look.
  bool changed() noexcept;

  // Whether the file at path is not the one a texture was last made from: its stamp is not
  // the one this watch last saw, or, the first time it is asked of, it was written since
  // the watch began. reading counts the reads of the pack, so that every texture of one
  // read gets the same answer for the same file.
  bool fileChanged(const char* path, unsigned reading) noexcept;

 private:
  struct Seen {
    platform::FileStamp stamp;
    unsigned reading = 0;
    bool changed = false;
  };

  platform::FolderWatch folder_;
  bool started_ = false;
  std::uint64_t since_ = 0;
  std::unordered_map<std::string, Seen> seen_;
};

// Whether a texture is made again when the pack is read again: its key's entry was there
// before (oldName) or is now (newName); by hand always, otherwise only when the entry
// changed or the file it names did.
bool textureToRemake(const char* oldName, const char* newName, bool byHand,
                     bool newFileChanged) noexcept;
