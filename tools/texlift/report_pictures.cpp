#include "report_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "command.h"
#include "paths.h"
#include "picture.h"
#include "picture_entries.h"
#include "png_mark.h"
#include "platform/files.h"
#include "replace/picture_file.h"
#include "replace/texture_file.h"
#include "texture_layout.h"
#include "workers.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr int kShownSide = 256;

// The bytes from the first pixel to the last of the game's corner.
constexpr std::size_t kCornerBytes = (kShownSide - 1) * kTexturePitch + kShownSide * 2;

// The pixels of a module texture file as the module copies them (from byte 70, as far as
// the file goes), the first `bytes` of them read, and the format its masks declare; of a PNG,
// the picture as the module converts it. False when the module would not load it.
bool readTexture(const std::string& path, std::size_t bytes, std::vector<unsigned char>& pixels,
                 PixelFormat& format) {
  // A PNG entry's picture as the module converts it; shown in 5-6-5, the finer of the two.
  if (namesPicture(path.c_str())) {
    format = PixelFormat::r565;
    std::string why;
    return pictureAsTheModuleMakesIt(path, format, pixels, why);
  }
  const platform::File file(openPath(path, "rb"));
  if (!file) return false;
  unsigned char header[kTexturePixelOffset] = {};
  const std::size_t headerBytes = std::fread(header, 1, sizeof header, file.get());
  if (checkTextureHeader(header, headerBytes).fault != TextureHeaderFault::none) return false;
  format = declaredFormat(header).value_or(PixelFormat::x555);
  pixels.assign(kTextureBytes, 0);
  std::fread(pixels.data(), 1, bytes, file.get());
  return true;
}

// The page's pictures say who made them, so that a later report replaces only its own.
constexpr const char* kMaker = "texlift report";

std::vector<unsigned char> markedPng(std::vector<unsigned char> png) {
  return tool::markedPng(std::move(png), kMaker);
}

bool markedByUs(const fs::path& path) { return markedBy(path, kMaker); }

// Each 4x4 block of the texture averaged into one pixel, channel by channel from the
// 16-bit fields themselves: a page of a thousand pictures feels every pass over 2 MiB. The
// three fields of a pixel lie spread apart in 32 bits, so that one add sums all three; the
// sums of a block need 9 bits (10 for a 6-bit green) and do not meet.
Picture scaledDown(const unsigned char* pixels, PixelFormat format) {
  constexpr int kFactor = kTextureSide / kShownSide;
  const bool r565 = format == PixelFormat::r565;
  const std::uint32_t spread = r565 ? 0x07E0F81F : 0x03E07C1F;  // green moved up by 16
  const int shifts[3] = {r565 ? 11 : 10, 21, 0};
  const std::uint32_t widths[3] = {0x1FF, 0x3FF, 0x1FF};
  const int maxima[3] = {31, r565 ? 63 : 31, 31};
  Picture small;
  small.width = small.height = kShownSide;
  small.rgb.resize(static_cast<std::size_t>(kShownSide) * kShownSide * 3);
  std::uint32_t sums[kShownSide];
  for (int y = 0; y < kShownSide; ++y) {
    std::fill(std::begin(sums), std::end(sums), 0u);
    for (int dy = 0; dy < kFactor; ++dy) {
      const unsigned char* row = pixels + static_cast<std::size_t>(y * kFactor + dy) * kTexturePitch;
      for (int x = 0; x < kShownSide; ++x) {
        for (int dx = 0; dx < kFactor; ++dx) {
          const std::uint32_t value = row[(x * kFactor + dx) * 2] | row[(x * kFactor + dx) * 2 + 1] << 8;
          sums[x] += (value | value << 16) & spread;
        }
      }
    }
    unsigned char* out = &small.rgb[static_cast<std::size_t>(y) * kShownSide * 3];
    for (int x = 0; x < kShownSide; ++x) {
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t whole = maxima[c] * kFactor * kFactor;
        const std::uint32_t sum = sums[x] >> shifts[c] & widths[c];
        out[x * 3 + c] = static_cast<unsigned char>((sum * 255 + whole / 2) / whole);
      }
    }
  }
  return small;
}

std::string pictureName(Showing showing, std::size_t number) {
  return (showing == Showing::gameCorner ? "game-" : "file-") + std::to_string(number) + ".png";
}

bool namedByUs(const std::string& name) {
  return (name.rfind("game-", 0) == 0 || name.rfind("file-", 0) == 0) &&
         name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

}  // namespace

void ReportPictures::want(const std::string& texture, Showing showing) {
  const Source source{texture, showing};
  if (std::find(wanted_.begin(), wanted_.end(), source) == wanted_.end()) wanted_.push_back(source);
}

std::string ReportPictures::problem(bool force) const {
  std::error_code failure;
  const fs::path folder = pathOf(folder_);
  if (fs::exists(folder, failure) && !fs::is_directory(folder, failure)) {
    return "'" + folder_ + "' is a file, not the folder for the page's pictures";
  }
  if (force) return {};
  for (std::size_t i = 0; i < wanted_.size(); ++i) {
    const fs::path picture = folder / pictureName(wanted_[i].second, i + 1);
    if (fs::exists(picture, failure) && !markedByUs(picture)) {
      // Appended, not added up: GCC 12 at -O3 warns of an overlap that is not there.
      std::string message = "'";
      message += joined(folder_, pictureName(wanted_[i].second, i + 1));
      message += "' exists and was not made by texlift report; --force writes over it";
      return message;
    }
  }
  return {};
}

bool ReportPictures::make(void (*progress)(std::size_t, std::size_t), std::string& reason) {
  std::error_code failure;
  const fs::path folder = pathOf(folder_);
  fs::create_directories(folder, failure);
  if (failure) {
    reason = "cannot make '" + folder_ + "': " + failure.message();
    return false;
  }
  // Pictures of an earlier report would only mislead; nothing else is removed. One of a name
  // this page has is written over in its turn, and removed only if its texture has gone.
  std::set<std::string> names;
  for (std::size_t i = 0; i < wanted_.size(); ++i) names.insert(pictureName(wanted_[i].second, i + 1));
  const auto removeEarlier = [&](const fs::path& old) {
    std::error_code ignored;
    if (namedByUs(textOf(old.filename())) && markedByUs(old)) fs::remove(old, ignored);
  };
  for (const fs::directory_entry& old : fs::directory_iterator(folder, failure)) {
    if (names.count(textOf(old.path().filename())) == 0) removeEarlier(old.path());
  }
  // Made on every core; what each made is taken in order, so that the page and a failure
  // are the same on any number of cores.
  struct Made {
    bool read = false;
    std::string failure;
  };
  std::vector<Made> made(wanted_.size());
  const auto makeOne = [&](std::size_t i) {
    const auto& [texture, showing] = wanted_[i];
    std::vector<unsigned char> pixels;
    PixelFormat format = PixelFormat::x555;
    const std::size_t needed = showing == Showing::gameCorner ? kCornerBytes : kTextureBytes;
    if (!readTexture(texture, needed, pixels, format)) return;
    made[i].read = true;
    const Picture shown =
        showing == Showing::gameCorner
            ? unpackPixels(pixels.data(), kShownSide, kShownSide, kTexturePitch, format)
            : scaledDown(pixels.data(), format);
    const std::string name = pictureName(showing, i + 1);
    std::vector<unsigned char> png;
    std::string why;
    if (!encodePng(shown, png, why) || !writeWhole(folder / name, markedPng(std::move(png)), why)) {
      made[i].failure = "cannot write '" + joined(folder_, name) + "': " + why;
    }
  };
  const auto take = [&](std::size_t i) {
    if (!made[i].failure.empty()) {
      reason = made[i].failure;
      return false;
    }
    const std::string name = pictureName(wanted_[i].second, i + 1);
    if (made[i].read) made_[wanted_[i]] = name;
    else removeEarlier(folder / name);
    if (progress != nullptr) progress(i + 1, wanted_.size());
    return true;
  };
  return inParallel(wanted_.size(), makeOne, take);
}

std::string ReportPictures::link(const std::string& texture, Showing showing) const {
  const auto found = made_.find({texture, showing});
  return found == made_.end() ? "" : href_ + "/" + found->second;
}

const Dump* dumpOf(const PackAnalysis& analysis, const PackEntry& entry) {
  for (const std::string& key : {entry.key, entry.matchKey}) {
    for (const Dump& dump : analysis.dumps) {
      if (!key.empty() && dump.key == key) return &dump;
    }
  }
  return nullptr;
}

void wantPictures(const PackAnalysis& analysis, ReportPictures& pictures) {
  for (const PackEntry& entry : analysis.entries) {
    if (const Dump* dump = dumpOf(analysis, entry)) pictures.want(dump->file, Showing::gameCorner);
    if (!entry.file.empty()) pictures.want(entry.file, Showing::scaledDown);
  }
  for (const Dump& dump : analysis.dumps) {
    if (!dump.catalogued) pictures.want(dump.file, Showing::gameCorner);
  }
}

}  // namespace tool
