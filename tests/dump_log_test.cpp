// The dump build's log: one line for each key and what happened to it, however often the
// game unlocks the texture, and across sessions of the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pictures.h"
#include "replace/dump_log.h"
#include "replace/texture_file.h"
#include "scratch.h"

namespace {

using namespace testing_support;

// logi.log is written in text mode.
#if defined(_WIN32)
const std::string eol = "\r\n";
#else
const std::string eol = "\n";
#endif

TEST(DumpLog, OneLineForEachKeyAndOutcome) {
  const ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  // The seeded line ends in a bare \n, so the expected bytes begin with that same \n on either
  // platform, and just the lines noteOutcome adds end in eol.
  folder.write("logi.log", "aaaa kept\n");  // an earlier session's line
  // Key and outcome together decide whether a line is new: aaaa kept is already in the file and
  // adds nothing, nor does the second bbbb replaced, but aaaa replaced is a new pair and gets its
  // line.
  noteOutcome("aaaa", TextureOutcome::kept);
  noteOutcome("bbbb", TextureOutcome::replaced);
  noteOutcome("bbbb", TextureOutcome::replaced);
  noteOutcome("aaaa", TextureOutcome::replaced);
  EXPECT_EQ(readBytes(folder.path() / "logi.log"),
            "aaaa kept\nbbbb replaced" + eol + "aaaa replaced" + eol);
}

TEST(DumpLog, AnUncataloguedTextureIsDumpedOnce) {
  const ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  std::filesystem::create_directories(folder.path() / "textures");
  const std::vector<unsigned char> first = surfaceWithPicture(1);
  const std::vector<unsigned char> later = surfaceWithPicture(2);
  noteUncatalogued("cccc", first.data());
  // Same key, different picture: the file must keep the bytes of first, and the log gains a
  // stretched line instead of a second dumped one.
  noteUncatalogued("cccc", later.data());
  EXPECT_TRUE(readBytes(folder.path() / "textures" / "dump" / "cccc.bmp") ==
              textureFileBytes(first))
      << "the first dump of a key stays";
  EXPECT_EQ(readBytes(folder.path() / "logi.log"), "cccc dumped" + eol + "cccc stretched" + eol);
}

}  // namespace
