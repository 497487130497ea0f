#pragma once
// A pack as it comes to texlift install: a folder, or a zip archive of one. Its catalogue is
// the config.cfg nearest the top, wherever the pack's author put the folder in the archive
// (MyPack\textures\config.cfg, say); the files it names are taken from beside it.
#include <memory>
#include <string>
#include <vector>

#include "zip_archive.h"

namespace tool {

class PackSource {
 public:
  // The pack at path, its catalogue found; null with the reason when there is none, or more
  // than one at the same depth, or the path is neither a folder nor a zip archive.
  static std::unique_ptr<PackSource> open(const std::string& path, std::string& reason);

  // The catalogue as the author is shown it: MyPack.zip\textures\config.cfg.
  const std::string& catalogueShown() const { return catalogueShown_; }

  // The file of a catalogue name, found as Windows finds it (whatever its case, separated by
  // either slash, trailing blanks and dots dropped), as it is named beside the catalogue
  // ('/'-separated); empty when the pack has no such file or the name leads out of it.
  std::string find(const std::string& name) const;

  // The bytes of the catalogue (name empty) or of a file find() gave.
  bool read(const std::string& name, std::vector<unsigned char>& bytes, std::string& reason);

 private:
  std::string path_;
  std::unique_ptr<ZipArchive> zip_;
  std::string root_;                // the catalogue's folder inside the pack, '/' ended or empty
  std::vector<std::string> files_;  // every file of the pack, '/'-separated from its top
  std::string catalogue_;           // the catalogue's own name, as files_ holds it
  std::string catalogueShown_;
};

}  // namespace tool
