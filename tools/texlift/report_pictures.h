#pragma once
// The report's pictures: PNG files in a folder beside the page, made from the module's own
// texture files and from PNG entries as the module converts them.
#include <map>
#include <string>
#include <vector>

#include "pack_analysis.h"

namespace tool {

// What the page shows of one texture file.
enum class Showing { gameCorner, scaledDown };

class ReportPictures {
 public:
  // folder: where the PNG files go; href: the same folder as the page links to it.
  ReportPictures(std::string folder, std::string href)
      : folder_(std::move(folder)), href_(std::move(href)) {}

  // Asks for a picture; each source file is made into a PNG once.
  void want(const std::string& texture, Showing showing);
  std::size_t wanted() const { return wanted_.size(); }

  // Why making the pictures would lose a file that is not one of an earlier report's
  // (any file, unless force), or empty when it would not.
  std::string problem(bool force) const;

  // Makes every picture asked for, calling progress after each. False with a reason when
  // the folder cannot be made or a PNG cannot be written; a texture that cannot be read
  // simply has no picture.
  bool make(void (*progress)(std::size_t done, std::size_t total), std::string& reason);

  // The link to a picture, or empty when there is none.
  std::string link(const std::string& texture, Showing showing) const;

 private:
  using Source = std::pair<std::string, Showing>;
  std::string folder_;
  std::string href_;
  std::vector<Source> wanted_;
  std::map<Source, std::string> made_;  // source to file name inside the folder
};

// Asks for every picture the page of this analysis shows.
void wantPictures(const PackAnalysis& analysis, ReportPictures& pictures);

// The dump that shows the game's own picture of an entry: its key's, or the key it meant.
const Dump* dumpOf(const PackAnalysis& analysis, const PackEntry& entry);

}  // namespace tool
