// The pack read again while the game runs: which live textures are made again and from
// what, what stays when a file or the catalogue cannot be read now, and the compare key's
// stretched textures and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "handler_game.h"
#include "pictures.h"
#include "png_files.h"
#include "replace/picture_file.h"
#include "platform/outermost.h"
#include "replace/pack_reload.h"
#include "replace/texture_state.h"
#include "scratch.h"
#include "seams.h"
#include "threads.h"

#if !defined(_WIN32)
#include "platform/host/pack_controls.h"
#include "replace/pack_keys.h"
#endif

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// What a texture holds after the change.
enum class Shows { firstFile, newFile, otherFile, stretched };

enum class Change {
  nothing,
  wallFileRewritten,
  floorCatalogued,
  wallUncatalogued,
  catalogueBecomesAFolderAndWallRewritten,
  wallHalfWritten,
  wallHeaderCut,
};

struct ChangeCase {
  const char* name;
  Change change;
  bool byHand;
  Shows wall, floor, sky;
  // Texture files opened, each named once: read, or looked at to see whether it is whole.
  std::vector<std::string> filesOpened;
  const char* logSays;
};
TEXLIFT_PRINTS_AS_NAME(ChangeCase)

const ChangeCase kChanges[] = {
    {"NothingChanged", Change::nothing, false, Shows::firstFile, Shows::stretched,
     Shows::firstFile, {}, "textures made again: 0"},
    {"ByHandEveryCataloguedOneIsReadAgain", Change::nothing, true, Shows::firstFile,
     Shows::stretched, Shows::firstFile, {"a.bmp", "c.bmp"}, "by hand"},
    {"AFileRewritten", Change::wallFileRewritten, false, Shows::newFile, Shows::stretched,
     Shows::firstFile, {"a.bmp"}, "made again from a.bmp"},
    {"AnEntryAdded", Change::floorCatalogued, false, Shows::firstFile, Shows::otherFile,
     Shows::firstFile, {"b.bmp"}, "made again from b.bmp"},
    {"AnEntryTakenOut", Change::wallUncatalogued, false, Shows::stretched, Shows::stretched,
     Shows::firstFile, {}, "no longer catalogued"},
    // The old catalogue stays; the file written under it shows all the same.
    {"ACatalogueThatIsAFolderKeepsTheOldOne", Change::catalogueBecomesAFolderAndWallRewritten,
     false, Shows::newFile, Shows::stretched, Shows::firstFile, {"a.bmp"},
     "is a folder, not a file; the catalogue read before stays"},
    {"AHalfWrittenFileKeepsTheLastPicture", Change::wallHalfWritten, false, Shows::firstFile,
     Shows::stretched, Shows::firstFile, {"a.bmp"}, "keeps its last picture"},
    {"AFileCutInItsHeaderKeepsTheLastPicture", Change::wallHeaderCut, false, Shows::firstFile,
     Shows::stretched, Shows::firstFile, {"a.bmp"}, "keeps its last picture"},
};

// As inside the entry of one of the game's calls, where the module's own calls go straight
// to DirectDraw.
void readAgain(bool byHand) {
  const platform::Outermost inside;
  readThePackAgain(byHand);
}
void toggle() {
  const platform::Outermost inside;
  toggleGameOwn();
}

std::vector<std::string>* readFiles = nullptr;

void noteRead(const char* path, const char*) {
  const std::string name = fs::path(std::string(path)).filename().string();
  const std::string bare = name.substr(name.find_last_of('\\') + 1);
  if (readFiles != nullptr && bare != "config.cfg") readFiles->push_back(bare);
}

class PackReload : public HandlerGame {
 protected:
  PackReload() { restartLog(); }
  ~PackReload() override { restartLog(); }

  // The game's three pictures drawn: the wall catalogued as a.bmp, the floor not, the sky as
  // c.bmp.
  void play() {
    writeTexture("a.bmp", first_);
    writeTexture("c.bmp", sky_);
    startModule(catalogue(true, false));
    for (int i = 0; i < 3; ++i) {
      surfaces_[i] = createTexture(kFormat1555);
      ASSERT_NE(surfaces_[i], nullptr);
      draw(surfaces_[i], pictures_[i]);
    }
    // Files older than the watch are the ones the textures were made from.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    textureState().packWatch.changed();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  std::string catalogue(bool wall, bool floor) const {
    return (wall ? pictureKeyText(pictures_[0]) + " = a.bmp\n" : "") +
           (floor ? pictureKeyText(pictures_[1]) + " = b.bmp\n" : "") +
           pictureKeyText(pictures_[2]) + " = c.bmp\n";
  }
  Pixels shown(int i) { return packedRows(real(surfaces_[i])); }
  Pixels expected(int i, Shows shows) const {
    switch (shows) {
      case Shows::firstFile: return replacedTexture(i == 2 ? sky_ : first_, kFormat1555);
      case Shows::newFile: return replacedTexture(second_, kFormat1555);
      case Shows::otherFile: return replacedTexture(other_, kFormat1555);
      case Shows::stretched: break;
    }
    return stretchedTexture(pictures_[i]);
  }
  std::string log() const { return readBytes(folder_.path() / "texlift.log"); }

  const GamePicture pictures_[3] = {gamePicture(256, kFormat1555, 1),
                                    gamePicture(256, kFormat1555, 2),
                                    gamePicture(256, kFormat1555, 3)};
  const Pixels first_ = replacementPixels(11), second_ = replacementPixels(12),
               other_ = replacementPixels(13), sky_ = replacementPixels(14);
  IDirectDrawSurface* surfaces_[3] = {};
};

class PackChanges : public PackReload, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PackChanges, OnlyTheTexturesWhoseEntryOrFileChangedAreMadeAgain) {
  const ChangeCase& c = GetParam();
  play();
  const std::string wholeWall = textureFileBytes(second_);
  switch (c.change) {
    case Change::nothing: break;
    case Change::wallFileRewritten: writeTexture("a.bmp", second_); break;
    case Change::floorCatalogued:
      writeTexture("b.bmp", other_);
      folder_.write("textures/config.cfg", catalogue(true, true));
      break;
    case Change::wallUncatalogued: folder_.write("textures/config.cfg", catalogue(false, false)); break;
    case Change::catalogueBecomesAFolderAndWallRewritten:
      fs::remove(folder_.path() / "textures" / "config.cfg");
      fs::create_directory(folder_.path() / "textures" / "config.cfg");
      writeTexture("a.bmp", second_);
      break;
    case Change::wallHalfWritten:
      folder_.write("textures/a.bmp", wholeWall.substr(0, wholeWall.size() / 2));
      break;
    case Change::wallHeaderCut: folder_.write("textures/a.bmp", wholeWall.substr(0, 30)); break;
  }
  std::vector<std::string> read;
  readFiles = &read;
  platform::observeOpens(&noteRead);
  readAgain(c.byHand);
  platform::observeOpens(nullptr);
  readFiles = nullptr;

  EXPECT_TRUE(shown(0) == expected(0, c.wall)) << "the wall";
  EXPECT_TRUE(shown(1) == expected(1, c.floor)) << "the floor";
  EXPECT_TRUE(shown(2) == expected(2, c.sky)) << "the sky";
  std::sort(read.begin(), read.end());
  read.erase(std::unique(read.begin(), read.end()), read.end());
  EXPECT_EQ(read, c.filesOpened);
  const std::string text = log();
  EXPECT_NE(text.find(c.logSays), std::string::npos) << text;
  EXPECT_NE(text.find("pack read again"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Handlers, PackChanges, ::testing::ValuesIn(kChanges), CaseName());

// The background thread is held inside a picture of the catalogue read again, the rest of it
// still to walk, while the game reads the pack once more: that catalogue must outlive the
// walk (AddressSanitizer fails this otherwise), and the next texture starts a walk of the
// newest.
TEST_F(PackReload, TheBackgroundThreadIsOutOfTheCatalogueBeforeItGoes) {
  const auto catalogueNaming = [](const char* picture) {
    std::string entries = std::string("00000001 = ") + picture + "\n";
    for (int i = 0; i < 1000; ++i) entries += std::to_string(10000000 + i) + " = gone.png\n";
    return entries;
  };
  const auto walked = [this] {
    PackWarmer::Totals totals{};
    for (int waited = 0; !textureState().packWarmer.done(totals) && waited < 10000; waited += 10) {
      draw(surfaces_[0], pictures_[waited / 10 % 2 + 1]);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(textureState().packWarmer.done(totals));
    return totals;
  };
  folder_.write("textures/wall.png", pngFileBytes(picturePixels(7), 1024, 1024));
  folder_.write("textures/wall2.png", pngFileBytes(picturePixels(8), 1024, 1024));
  startModule(catalogueNaming("wall.png"));
  // Uncatalogued: the game's own unlocks need no picture decoded.
  surfaces_[0] = createTexture(kFormat1555);
  ASSERT_NE(surfaces_[0], nullptr);
  draw(surfaces_[0], pictures_[0]);
  walked();
  folder_.write("textures/config.cfg", catalogueNaming("wall2.png"));
  readAgain(true);

  std::atomic<bool> holding{false};
  runThreads(2, [&](int thread) {
    if (thread == 0) {
      const OnePictureAtATime held;
      holding = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return;
    }
    while (!holding) std::this_thread::yield();
    draw(surfaces_[0], pictures_[1]);  // the walk of wall2.png's catalogue begins
    // Time for it to reach the picture and wait there, well within the hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    readAgain(true);
  });
  const PackWarmer::Totals totals = walked();
  EXPECT_EQ(totals.converted, 2u) << "each picture converted once";
}

// The game draws a catalogued texture again while its file is being written: a file read
// whole before never stops the game now, and the texture keeps the picture it shows.
struct WrittenNowCase {
  const char* name;
  std::size_t bytesKept;  // of the new file, written so far
  const char* logSays;
};
TEXLIFT_PRINTS_AS_NAME(WrittenNowCase)

class FileWrittenNow : public PackReload, public ::testing::WithParamInterface<WrittenNowCase> {};

TEST_P(FileWrittenNow, TheGameDrawingAgainKeepsTheLastPicture) {
  const WrittenNowCase& c = GetParam();
  play();
  folder_.write("textures/a.bmp", textureFileBytes(second_).substr(0, c.bytesKept));
  draw(surfaces_[0], pictures_[0]);
  EXPECT_TRUE(shown(0) == expected(0, Shows::firstFile));
  const std::string text = log();
  EXPECT_NE(text.find(std::string("textures\\a.bmp is ") + c.logSays), std::string::npos) << text;
  EXPECT_NE(text.find("it does not stop the game"), std::string::npos) << text;
}

const WrittenNowCase kWrittenNow[] = {
    {"CutInsideItsHeader", 30, "cut inside its header"},
    {"HalfItsPixels", 70 + 1024 * 1024, "shorter than a texture file"},
};
INSTANTIATE_TEST_SUITE_P(Handlers, FileWrittenNow, ::testing::ValuesIn(kWrittenNow), CaseName());

// A texture the game makes after the catalogue became unreadable still finds its entry.
TEST_F(PackReload, ACatalogueThatCannotBeReadLeavesTheOldOneForNewTextures) {
  play();
  fs::remove(folder_.path() / "textures" / "config.cfg");
  readAgain(false);
  IDirectDrawSurface* again = createTexture(kFormat1555);
  ASSERT_NE(again, nullptr);
  draw(again, pictures_[0]);
  EXPECT_TRUE(packedRows(real(again)) == expected(0, Shows::firstFile));
  EXPECT_NE(log().find("textures\\config.cfg is missing; the catalogue read before stays"),
            std::string::npos)
      << log();
  // Once there again, it is read.
  folder_.write("textures/config.cfg", catalogue(false, false));
  readAgain(false);
  EXPECT_TRUE(shown(0) == expected(0, Shows::stretched));
}

TEST_F(PackReload, TheCompareKeyShowsTheGamesOwnStretchedAndBack) {
  play();
  toggle();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(shown(i) == expected(i, Shows::stretched)) << i;
  // Drawn again while the game's own are shown, a texture is the game's own too.
  draw(surfaces_[0], pictures_[0]);
  EXPECT_TRUE(shown(0) == expected(0, Shows::stretched));
  toggle();
  EXPECT_TRUE(shown(0) == expected(0, Shows::firstFile));
  EXPECT_TRUE(shown(1) == expected(1, Shows::stretched));
  EXPECT_TRUE(shown(2) == expected(2, Shows::firstFile));
  EXPECT_NE(log().find("showing the game's own textures, stretched; textures made again: 2"),
            std::string::npos)
      << log();
}

#if !defined(_WIN32)
// What the game's calls look at, over the host's stand-ins of the clock, the keyboard and
// the folder's change notification.
namespace looks {

std::uint32_t clock = 1000000;  // on, from test to test, as the module's own looks are

// One of the game's calls, at that many milliseconds after the last.
void call(std::uint32_t after) {
  clock += after;
  platform::host::setTicks(clock);
  const platform::Outermost inside;
  lookAtThePack();
}

void hold(std::initializer_list<int> keys, bool down) {
  for (const int key : keys) platform::host::holdKey(key, down);
}

}  // namespace looks

TEST_F(PackReload, TheKeysCountOncePerPressAndAreLookedAtOnlyNowAndThen) {
  play();
  looks::call(1000);
  const long before = platform::host::keyLooks();
  for (int i = 0; i < 100; ++i) looks::call(0);
  EXPECT_EQ(platform::host::keyLooks(), before) << "calls in the same moment look at nothing";
  looks::call(1000);
  EXPECT_EQ(platform::host::keyLooks(), before + 1) << "Ctrl alone, while it is not held";

  looks::hold({kVirtualControl, kVirtualShift, kVirtualF11}, true);
  for (int i = 0; i < 4; ++i) looks::call(100);
  EXPECT_TRUE(shown(0) == expected(0, Shows::stretched)) << "the compare key held is one press";
  looks::hold({kVirtualF11}, false);
  looks::call(100);
  looks::hold({kVirtualF11}, true);
  looks::call(100);
  looks::hold({kVirtualControl, kVirtualShift, kVirtualF11}, false);
  EXPECT_TRUE(shown(0) == expected(0, Shows::firstFile)) << "pressed again: the pack's";

  // F11 alone, or with one modifier, is the game's.
  for (const auto& keys : {std::initializer_list<int>{kVirtualF11},
                           std::initializer_list<int>{kVirtualShift, kVirtualF11}}) {
    looks::hold(keys, true);
    looks::call(100);
    looks::hold(keys, false);
    looks::call(100);
  }
  EXPECT_TRUE(shown(0) == expected(0, Shows::firstFile));

  // The reload key reads again a file written without the folder telling of it.
  writeTexture("a.bmp", second_);
  looks::hold({kVirtualControl, kVirtualShift, kVirtualF12}, true);
  looks::call(100);
  looks::hold({kVirtualControl, kVirtualShift, kVirtualF12}, false);
  EXPECT_TRUE(shown(0) == expected(0, Shows::newFile));
}

TEST_F(PackReload, AChangeInTheFolderIsReadAtTheNextLookAFewTimesASecond) {
  play();
  looks::call(1000);
  writeTexture("a.bmp", second_);
  platform::host::tellFolderChanged();
  looks::call(50);
  EXPECT_TRUE(shown(0) == expected(0, Shows::firstFile)) << "the folder is not looked at yet";
  looks::call(200);
  EXPECT_TRUE(shown(0) == expected(0, Shows::newFile));
  // A catalogue that cannot be read now is tried again at each look, with no change told.
  fs::remove(folder_.path() / "textures" / "config.cfg");
  platform::host::tellFolderChanged();
  looks::call(250);
  EXPECT_TRUE(shown(0) == expected(0, Shows::newFile));
  folder_.write("textures/config.cfg", catalogue(false, false));
  looks::call(250);
  EXPECT_TRUE(shown(0) == expected(0, Shows::stretched));
}
#endif

}  // namespace
