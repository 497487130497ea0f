// The shipped texlift.dll on Wine's own ddraw.dll while an author paints: the game plays
// frames while the test writes its pack anew, and each change shows within 10 frames, exact;
// what cannot be read now (a catalogue that is a folder for a moment, or held open by
// another program, a bitmap half written) leaves the last pictures and never stops the
// game; the compare key shows the game's own stretched and back, the reload key reads what
// the folder did not tell of. The same game without texlift shows its own throughout.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "pictures.h"
#include "scratch.h"
#include "threads.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using Pixels = std::vector<unsigned char>;

// What a texture shows: a picture of the pack's, or the game's own stretched.
enum class Picture { first, second, third, fourth, floorFile, gameOwn };
// Within 10 frames the new picture shows and stays; or the old one stays throughout.
enum class When { within10Frames, throughout };

struct Step {
  const char* what;
  std::function<void(class Painting&)> paint;
  const char* go;  // what the game presses
  Picture wall, floor;
  When when;
};

class Painting : public ::testing::Test {
 public:
  fs::path textures() const { return folder_.path() / "textures"; }
  void writeWall(Picture picture) { writeBytes(textures() / "a.bmp", fileOf(picture)); }
  void writeCatalogue(bool wall, bool floor) {
    writeBytes(textures() / "config.cfg",
               (wall ? keyOf(surfaceWithPicture(0)) + " = a.bmp\r\n" : std::string()) +
                   (floor ? keyOf(surfaceWithPicture(2)) + " = b.bmp\r\n" : std::string()));
  }
  std::string fileOf(Picture picture) const {
    return textureFileBytes(replacementPixels(static_cast<unsigned>(picture) + 21));
  }

  HANDLE held_ = INVALID_HANDLE_VALUE;
  FILETIME wallWritten_{};

 protected:
  // The game and the steps, with texlift or without; the frames the game said.
  std::vector<std::string> play(bool withTexlift, const std::vector<Step>& steps) {
    fs::create_directories(textures());
    writeWall(Picture::first);
    writeBytes(textures() / "b.bmp", fileOf(Picture::floorFile));
    writeCatalogue(true, false);
    const WorkingDirectory inside(folder_.path());
    const fs::path game = siblingProgram("texlift_live_game");
    ChildResult run;
    // The game on one thread, the author on the other.
    runThreads(2, [&](int thread) {
      if (thread == 0) {
        run = runChild(game,
                       {withTexlift ? (game.parent_path() / "texlift.dll").string() : "-",
                        folder_.path().string(), std::to_string(steps.size())},
                       {}, 120);
        return;
      }
      // Each step once the game has played the one before, the first once it has uploaded
      // its textures.
      const auto played = [&](std::size_t step) {
        const fs::path done = folder_.path() / ("done_" + std::to_string(step));
        for (int waited = 0; !fs::exists(done) && waited < 60000; waited += 10) Sleep(10);
      };
      played(0);
      for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].paint(*this);
        writeBytes(folder_.path() / ("go_" + std::to_string(i + 1)), steps[i].go);
        played(i + 1);
      }
    });
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_TRUE(run.boxes.empty()) << "the game was stopped: " << run.boxes[0].text;
    std::vector<std::string> frames;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("step ", 0) == 0) frames.push_back(line);
    }
    EXPECT_EQ(frames.size(), steps.size() * 10) << run.output;
    for (const auto& entry : fs::directory_iterator(folder_.path() / "shown")) {
      shown_[entry.path().stem().string()] = readBytes(entry.path());
    }
    return frames;
  }

  std::string picture(const std::string& name) const {
    const auto found = shown_.find(name);
    return found == shown_.end() ? std::string() : found->second;
  }
  std::string expected(Picture picture, int gamePicture) const {
    if (picture == Picture::gameOwn) {
      const Pixels stretched = stretchedCorner(surfaceWithPicture(gamePicture));
      return std::string(stretched.begin(), stretched.end());
    }
    return fileOf(picture).substr(70);
  }
  std::string log() const { return readBytes(folder_.path() / "texlift.log"); }

  ScratchFolder folder_;
  std::map<std::string, std::string> shown_;
};

void restoreWallStamp(Painting& p) {
  const HANDLE file = CreateFileW((p.textures() / "a.bmp").wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
  SetFileTime(file, nullptr, nullptr, &p.wallWritten_);
  CloseHandle(file);
}

FILETIME wallStamp(Painting& p) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW((p.textures() / "a.bmp").wstring().c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

const std::vector<Step> kSteps = {
    {"a bitmap written anew", [](Painting& p) { p.writeWall(Picture::second); }, "",
     Picture::second, Picture::gameOwn, When::within10Frames},
    {"the catalogue given an entry", [](Painting& p) { p.writeCatalogue(true, true); }, "",
     Picture::second, Picture::floorFile, When::within10Frames},
    {"the catalogue replaced by a folder of its name",
     [](Painting& p) {
       fs::remove(p.textures() / "config.cfg");
       fs::create_directory(p.textures() / "config.cfg");
     },
     "", Picture::second, Picture::floorFile, When::throughout},
    {"the folder replaced by the catalogue without the floor",
     [](Painting& p) {
       fs::remove(p.textures() / "config.cfg");
       p.writeCatalogue(true, false);
     },
     "", Picture::second, Picture::gameOwn, When::within10Frames},
    {"the catalogue written by another program that holds it open",
     [](Painting& p) {
       p.held_ = CreateFileW((p.textures() / "config.cfg").wstring().c_str(), GENERIC_WRITE, 0,
                             nullptr, CREATE_ALWAYS, 0, nullptr);
       const std::string text = keyOf(surfaceWithPicture(2)) + " = b.bmp\r\n";
       DWORD written = 0;
       WriteFile(p.held_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
       FlushFileBuffers(p.held_);
     },
     "", Picture::second, Picture::gameOwn, When::throughout},
    {"the catalogue let go", [](Painting& p) { CloseHandle(p.held_); }, "", Picture::gameOwn,
     Picture::floorFile, When::within10Frames},
    {"the catalogue given the wall again", [](Painting& p) { p.writeCatalogue(true, true); }, "",
     Picture::second, Picture::floorFile, When::within10Frames},
    {"a bitmap half written",
     [](Painting& p) {
       const std::string whole = p.fileOf(Picture::third);
       writeBytes(p.textures() / "a.bmp", whole.substr(0, whole.size() / 2));
     },
     "", Picture::second, Picture::floorFile, When::throughout},
    {"the bitmap written whole", [](Painting& p) { p.writeWall(Picture::third); }, "",
     Picture::third, Picture::floorFile, When::within10Frames},
    {"the compare key", [](Painting&) {}, "compare", Picture::gameOwn, Picture::gameOwn,
     When::within10Frames},
    {"the compare key again", [](Painting&) {}, "compare", Picture::third, Picture::floorFile,
     When::within10Frames},
    {"a bitmap written with its old size and time, which the folder's stamps miss",
     [](Painting& p) {
       p.wallWritten_ = wallStamp(p);
       p.writeWall(Picture::fourth);
       restoreWallStamp(p);
     },
     "", Picture::third, Picture::floorFile, When::throughout},
    {"the reload key", [](Painting&) {}, "reload", Picture::fourth, Picture::floorFile,
     When::within10Frames},
};

TEST_F(Painting, EachChangeShowsWithin10FramesAndWhatCannotBeReadLeavesTheLastPictures) {
  const std::vector<std::string> frames = play(true, kSteps);
  ASSERT_EQ(frames.size(), kSteps.size() * 10);
  Picture before[2] = {Picture::first, Picture::gameOwn};
  for (std::size_t s = 0; s < kSteps.size(); ++s) {
    const Step& step = kSteps[s];
    const Picture after[2] = {step.wall, step.floor};
    for (int t = 0; t < 2; ++t) {
      const std::string old = expected(before[t], t == 0 ? 0 : 2);
      const std::string wanted = expected(after[t], t == 0 ? 0 : 2);
      bool arrived = false;
      std::string seen = t == 0 ? " the wall:" : " the floor:";
      for (int f = 0; f < 10; ++f) {
        std::istringstream line(frames[s * 10 + f]);
        std::string word, wall, floor;
        line >> word >> word >> word >> word >> word >> wall >> word >> floor;
        const std::string got = picture(t == 0 ? wall : floor);
        seen += got == wanted ? " new" : got == old ? " old" : " other";
        if (got == wanted) {
          arrived = true;
        } else {
          EXPECT_FALSE(arrived) << step.what << ": gone again after it showed:" << seen;
          EXPECT_TRUE(got == old) << step.what << ": neither the last picture nor the new:" << seen;
        }
        if (step.when == When::throughout) {
          EXPECT_TRUE(got == old) << step.what << ":" << seen;
        }
      }
      EXPECT_TRUE(arrived) << step.what << ":" << seen;
      before[t] = after[t];
    }
  }
  const std::string text = log();
  for (const char* said :
       {"keys: Ctrl+Shift+F11 shows the game's own textures and back, Ctrl+Shift+F12 reads",
        "textures\\config.cfg is a folder, not a file; the catalogue read before stays",
        "textures\\config.cfg could not be read now",
        "textures\\a.bmp is not a whole texture file now", "pack read again by hand",
        "Ctrl+Shift+F11 pressed (1): showing the game's own textures, stretched",
        "textures made again: 1"}) {
    EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
  }
  // The keys are said among the first lines.
  EXPECT_LT(text.find("keys: "), text.find("pack read again")) << text;
}

TEST_F(Painting, WithoutTexliftTheGameShowsItsOwnThroughout) {
  const std::vector<std::string> frames = play(false, kSteps);
  const Pixels wall = pictureBytes(0), floor = pictureBytes(2);
  for (const std::string& frame : frames) {
    std::istringstream line(frame);
    std::string word, wallName, floorName;
    line >> word >> word >> word >> word >> word >> wallName >> word >> floorName;
    EXPECT_TRUE(picture(wallName) == std::string(wall.begin(), wall.end())) << frame;
    EXPECT_TRUE(picture(floorName) == std::string(floor.begin(), floor.end())) << frame;
  }
}

}  // namespace
