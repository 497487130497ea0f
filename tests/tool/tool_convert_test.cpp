// texlift convert never loses a file: not its input, not a file it did not make, not one
// picture to another of the same name; and it says what it leaves out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "pictures.h"
#include "replace/texture_file.h"
#include "tool_files.h"

namespace {

using namespace testing_support;
using namespace tool_testing;
namespace fs = std::filesystem;

const std::string kPicture = bmpOf(Pixels(256 * 512), 256, 256, 512);

struct Overwrite {
  const char* name;
  std::string existing;  // what out.bmp holds before; empty: in.bmp is the output
  std::vector<std::string> options;
  bool written;
  std::string errorsHolding;
};
TEXLIFT_PRINTS_AS_NAME(Overwrite)

class ConvertOverwrites : public ::testing::TestWithParam<Overwrite> {};

TEST_P(ConvertOverwrites, OnlyWhatItMadeItselfOrWhatItIsToldTo) {
  const Overwrite& c = GetParam();
  ScratchFolder folder;
  folder.write("in.bmp", kPicture);
  const std::string target = c.existing.empty() ? "in.bmp" : "out.bmp";
  if (!c.existing.empty()) folder.write(target, c.existing);
  std::vector<std::string> arguments = {"convert", "in.bmp", target};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const ChildResult run = texlift(folder, arguments);
  const std::string after = readBytes(folder.path() / target);
  EXPECT_EQ(readBytes(folder.path() / "in.bmp"), target == "in.bmp" && c.written ? after : kPicture)
      << "the input is kept";
  if (c.written) {
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(after, convertedFileBytes(Pixels(kTextureBytes)));
  } else {
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(after, c.existing.empty() ? kPicture : c.existing) << "left as it was";
    EXPECT_NE(run.errors.find(c.errorsHolding), std::string::npos) << run.errors;
  }
}

const Overwrite kOverwrites[] = {
    {"its_own_input", "", {}, false, "'in.bmp' is the input itself"},
    {"its_own_input_forced", "", {"--force"}, false, "'in.bmp' is the input itself"},
    {"a_file_of_the_author", "my notes", {}, false,
     "'out.bmp' exists and was not made by texlift convert; --force writes over it"},
    {"a_dump", textureFileBytes(texturePixels()), {}, false, "not made by texlift convert"},
    {"a_dump_forced", textureFileBytes(texturePixels()), {"--force"}, true, ""},
    {"its_own_earlier_file", convertedFileBytes(texturePixels()), {}, true, ""},
};
INSTANTIATE_TEST_SUITE_P(Convert, ConvertOverwrites, ::testing::ValuesIn(kOverwrites), CaseName());

// Every path said as the author wrote its folder, on every system.
TEST(Convert, NamesPathsWithTheFoldersOwnSeparator) {
  ScratchFolder folder;
  folder.write("in/sub/a.bmp", kPicture);
  folder.write("in/sub/a.png", kPicture);
  folder.write("in/sub/notes.txt", "left alone");
  const ChildResult run = texlift(folder, {"convert", "in/sub", "out/sub"});
  EXPECT_EQ(run.exitCode, 2);
  for (const std::string& said :
       {std::string("texlift: in/sub/notes.txt: skipped"),
        std::string("'in/sub/a.bmp' and 'in/sub/a.png' would both become 'out/sub/a.bmp'")}) {
    EXPECT_NE(run.errors.find(said), std::string::npos) << said << "\n" << run.errors;
  }
}

TEST(Convert, IntoAFolderTakesThePicturesName) {
  ScratchFolder folder;
  folder.write("wall.bmp", kPicture);
  fs::create_directory(folder.path() / "textures");
  const ChildResult run = texlift(folder, {"convert", "wall.bmp", "textures"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(readBytes(folder.path() / "textures" / "wall.bmp"),
            convertedFileBytes(Pixels(kTextureBytes)));
}

TEST(Convert, AFolderGoesOnPastABrokenPictureAndNamesWhatItLeavesAlone) {
  ScratchFolder folder;
  folder.write("in/a.bmp", kPicture);
  folder.write("in/b.bmp", bmpOf(Pixels(64 * 128), 64, 64, 128));
  folder.write("in/broken.png", "not a picture");
  folder.write("in/readme.txt", "left alone");
  folder.write("in/more/c.bmp", kPicture);
  const ChildResult run = texlift(folder, {"convert", "in", "out"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output, "2 converted, 1 failed\n");
  for (const std::string& said :
       {std::string("broken.png: not a picture"), std::string("readme.txt: skipped: not a PNG"),
        std::string("more: skipped: a folder")}) {
    EXPECT_NE(run.errors.find(said), std::string::npos) << said << "\n" << run.errors;
  }
  EXPECT_EQ(readBytes(folder.path() / "out/a.bmp").size(), kTextureFileBytes);
  EXPECT_EQ(readBytes(folder.path() / "out/b.bmp").size(), kTextureFileBytes);
  for (const char* absent : {"out/broken.bmp", "out/readme.bmp", "out/more", "out/c.bmp"}) {
    EXPECT_FALSE(fs::exists(folder.path() / absent)) << absent;
  }
}

struct FolderClash {
  const char* name;
  std::vector<std::string> inputs;  // files in in/
  std::vector<std::string> outputs;  // files already in out/, not made by convert
  const char* outFolder;
  std::string errorsHolding;
};
TEXLIFT_PRINTS_AS_NAME(FolderClash)

class ConvertFolderClashes : public ::testing::TestWithParam<FolderClash> {};

TEST_P(ConvertFolderClashes, AreFoundBeforeAnythingIsWritten) {
  const FolderClash& c = GetParam();
  ScratchFolder folder;
  for (const std::string& input : c.inputs) folder.write("in/" + input, kPicture);
  for (const std::string& output : c.outputs) folder.write("out/" + output, "the author's");
  const auto before = [&] {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
      files.push_back(entry.path().string() +
                      (entry.is_regular_file() ? " " + readBytes(entry.path()) : ""));
    }
    return files;
  };
  const std::vector<std::string> was = before();
  const ChildResult run = texlift(folder, {"convert", "in", c.outFolder});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output, "nothing converted\n");
  EXPECT_NE(run.errors.find(c.errorsHolding), std::string::npos) << run.errors;
  EXPECT_EQ(before(), was) << "no file written, changed or made";
}

const FolderClash kFolderClashes[] = {
    {"two_pictures_one_name", {"a.png", "a.jpg", "b.bmp"}, {}, "out", "would both become"},
    {"names_that_differ_by_case", {"Wall.png", "wall.bmp", "b.bmp"}, {}, "out",
     "would both become"},
    {"a_file_of_the_author", {"a.png", "b.png"}, {"b.bmp"}, "out",
     "b.bmp' exists and was not made by texlift convert"},
    {"the_inputs_own_folder", {"a.bmp", "b.png"}, {}, "in", "a.bmp' is the input itself"},
};
INSTANTIATE_TEST_SUITE_P(Convert, ConvertFolderClashes, ::testing::ValuesIn(kFolderClashes),
                         CaseName());

// What one picture becomes, it becomes in a folder of them too: every format convert reads.
TEST(Convert, AFolderTakesEveryPictureASingleFileTakes) {
  // A 1x1 white GIF, as small as GIFs come.
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00"
      "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;",
      43);
  ScratchFolder folder;
  folder.write("in/white.gif", gif);
  folder.write("in/wall.tga", tgaOf(8, 8, 255));
  const ChildResult all = texlift(folder, {"convert", "in", "out"});
  EXPECT_EQ(all.exitCode, 0) << all.errors;
  EXPECT_EQ(all.output, "2 converted, 0 failed\n");
  for (const auto& [in, made] : {std::pair<std::string, std::string>{"in/white.gif", "white.bmp"},
                                 {"in/wall.tga", "wall.bmp"}}) {
    const ChildResult one = texlift(folder, {"convert", in, made});
    EXPECT_EQ(one.exitCode, 0) << one.errors;
    EXPECT_TRUE(readBytes(folder.path() / "out" / made) == readBytes(folder.path() / made)) << made;
  }
}

// Windows hands the tool a folder's names in UTF-16; they must reach the file system so.
TEST(Convert, AFolderOfNonAsciiNames) {
  ScratchFolder folder;
  fs::create_directories(folder.path() / "in");
  writeBytes(folder.path() / "in" / fs::path(u8"größe.png"), kPicture);
  const ChildResult run = texlift(folder, {"convert", "in", "out"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.output, "1 converted, 0 failed\n");
  EXPECT_TRUE(fs::exists(folder.path() / "out" / fs::path(u8"größe.bmp")));
}

// A bar for a person watching many steps, and none in a file or a pipe, where it would only
// be noise, nor for a single step, which its result tells.
TEST(Progress, OnATerminalForMoreThanOneStep) {
  ScratchFolder folder;
  folder.write("in/a.bmp", kPicture);
  folder.write("in/b.bmp", kPicture);
  folder.write("one/a.bmp", kPicture);
  folder.write("pack/wall.bmp", convertedFileBytes(texturePixels()));
  folder.write("pack/config.cfg", "1f3a = wall.bmp\n2b = wall.bmp\n");
  folder.write("pack/dump/1f3a.bmp", textureFileBytes(texturePixels()));
  folder.write("small/wall.bmp", convertedFileBytes(texturePixels()));
  folder.write("small/config.cfg", "1f3a = wall.bmp\n");
  const struct {
    std::vector<std::string> arguments;
    std::string bar;  // empty: none
  } steps[] = {
      {{"convert", "in", "out"}, "converting [##############################] 2/2"},
      {{"convert", "one", "out"}, ""},
      {{"convert", "in/a.bmp", "one.bmp"}, ""},
      {{"report", "pack"}, "pictures [##############################] 2/2"},
      {{"report", "small"}, ""},
  };
  for (const auto& step : steps) {
    const std::string shown = texliftOnTerminal(folder, step.arguments);
    if (step.bar.empty()) {
      EXPECT_EQ(shown.find('['), std::string::npos) << step.arguments[1] << ":\n" << shown;
    } else {
      EXPECT_NE(shown.find(step.bar), std::string::npos) << step.arguments[1] << ":\n" << shown;
    }
    const ChildResult piped = texlift(folder, step.arguments);
    EXPECT_EQ(piped.exitCode, 0) << piped.errors;
    EXPECT_EQ(piped.errors.find('['), std::string::npos) << piped.errors;
  }
}

TEST(Convert, APictureTooLargeIsAnErrorNotACrash) {
  ScratchFolder folder;
  folder.write("huge.png", pngClaiming(16384, 16384));
  const ChildResult run = texlift(folder, {"convert", "huge.png", "out.bmp"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("huge.png: is 16384x16384, larger than texlift reads"),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(fs::exists(folder.path() / "out.bmp"));
}

// The dump build writes each surface's format into its dump: a pack's dumps tell convert the
// format the game needs, unless --format says otherwise.
struct GameFormatCase {
  const char* name;
  std::vector<std::string> dumpMasks;  // "565" or "555", one dump each in pack/dump
  std::vector<std::string> arguments;  // behind "convert"
  const char* written;                 // the file made, inside the scratch folder
  bool r565;                           // what it holds
  std::string said;                    // on standard error; empty: nothing
};
TEXLIFT_PRINTS_AS_NAME(GameFormatCase)

class ConvertGameFormat : public ::testing::TestWithParam<GameFormatCase> {};

TEST_P(ConvertGameFormat, TakesTheFormatOfThePacksDumps) {
  const GameFormatCase& c = GetParam();
  ScratchFolder folder;
  folder.write("in/wall.bmp", kPicture);
  folder.write("pack/config.cfg", "; the pack\n");
  for (std::size_t i = 0; i < c.dumpMasks.size(); ++i) {
    folder.write("pack/dump/" + std::to_string(i + 1) + "a.bmp",
                 dumpFileBytes(texturePixels(), c.dumpMasks[i] == "565"));
  }
  std::vector<std::string> arguments = {"convert"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const ChildResult run = texlift(folder, arguments);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(readBytes(folder.path() / c.written) == convertedFileBytes(Pixels(kTextureBytes), c.r565))
      << (c.r565 ? "5-6-5" : "5-5-5") << " expected";
  EXPECT_EQ(run.errors, c.said.empty() ? "" : "texlift: " + c.said + "\n");
}

const std::string kDumps = inFolder("pack", "dump");
const GameFormatCase kGameFormats[] = {
    {"dumps_of_565", {"565", "565"}, {"in/wall.bmp", "pack/wall.bmp"}, "pack/wall.bmp", true,
     "written as 5-6-5, the format of the game's dumps in " + kDumps + " (--format 555 writes 5-5-5)"},
    {"dumps_of_555", {"555"}, {"in/wall.bmp", "pack/wall.bmp"}, "pack/wall.bmp", false,
     "written as 5-5-5, the format of the game's dumps in " + kDumps + " (--format 565 writes 5-6-5)"},
    {"told_otherwise", {"565"}, {"in/wall.bmp", "pack/wall.bmp", "--format", "555"}, "pack/wall.bmp",
     false, ""},
    {"a_folder_below_the_pack", {"565"}, {"in", "pack/walls"}, "pack/walls/wall.bmp", true,
     "written as 5-6-5, the format of the game's dumps in " + kDumps + " (--format 555 writes 5-5-5)"},
    {"into_the_pack_by_its_name", {"565"}, {"in/wall.bmp", "pack"}, "pack/wall.bmp", true,
     "written as 5-6-5, the format of the game's dumps in " + kDumps +
         " (--format 555 writes 5-5-5)"},
    {"dumps_of_both", {"565", "555"}, {"in/wall.bmp", "pack/wall.bmp"}, "pack/wall.bmp", false,
     "warning: the game's dumps in " + kDumps +
         " are of 5-5-5 and of 5-6-5 surfaces: --format tells which one a picture is for"},
    {"outside_any_pack", {"565"}, {"in/wall.bmp", "wall.bmp"}, "wall.bmp", false, ""},
};
INSTANTIATE_TEST_SUITE_P(Convert, ConvertGameFormat, ::testing::ValuesIn(kGameFormats), CaseName());

struct Loss {
  const char* name;
  std::string picture;
  std::string warning;  // empty: none
};
TEXLIFT_PRINTS_AS_NAME(Loss)

class ConvertWarns : public ::testing::TestWithParam<Loss> {};

TEST_P(ConvertWarns, OfWhatThePictureLoses) {
  const Loss& c = GetParam();
  ScratchFolder folder;
  folder.write("in.tga", c.picture);
  const ChildResult run = texlift(folder, {"convert", "in.tga", "out.bmp"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  if (c.warning.empty()) {
    EXPECT_EQ(run.errors, "");
  } else {
    EXPECT_NE(run.errors.find("texlift: warning: in.tga: " + c.warning), std::string::npos)
        << run.errors;
  }
}

const Loss kLosses[] = {
    {"nothing", tgaOf(64, 64, 255), ""},
    {"transparency", tgaOf(64, 64, 128), "its transparency is dropped"},
    {"aspect_ratio", tgaOf(64, 32, 255),
     "64x32 is stretched to 1024x1024: the aspect ratio changes"},
};
INSTANTIATE_TEST_SUITE_P(Convert, ConvertWarns, ::testing::ValuesIn(kLosses), CaseName());

}  // namespace
