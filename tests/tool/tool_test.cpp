#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "pictures.h"
#include "scratch.h"
#include "tool_files.h"

namespace {

using testing_support::runChild;
using testing_support::ScratchFolder;
using testing_support::siblingProgram;
using testing_support::WorkingDirectory;
using testing_support::ChildResult;
using tool_testing::Pixels;

struct ToolCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitCode;
  std::string output;        // exactly, on standard output
  std::string errorsHolding;  // a part of standard error
};
TEXLIFT_PRINTS_AS_NAME(ToolCase)

const std::string kCatalogue =
    "; pack\n"
    "1f3a09c2 = brick_wall.bmp\n"
    "b07e5d1 =\tgrass.bmp \r\r\n"
    "0B07E5D1 = upper.bmp\n"
    "e5f1=door.bmp\n"
    "k\\1 = sub\\dir\x7F\xE9\x01.bmp\n"
    "1f3a09c2 = never.bmp\n"
    "keyonly\n";

// The same table holds for the host build and for texlift.exe under Wine: the tool must print
// the same bytes on both, but for the system's own separator.
const ToolCase kCases[] = {
    {"key_of_whole_file", {"key", "abcdefgh.bin"}, 0, "4b7c8b91\n", ""},
    {"key_ignores_remainder", {"key", "abcdefghij.bin"}, 0, "4b7c8b91\n", ""},
    {"key_over_count", {"key", "abcdefghijkl.bin", "--count", "8"}, 0, "4b7c8b91\n", ""},
    {"key_count_first", {"key", "--count", "12", "abcdefghijkl.bin"}, 0, "378fcca1\n", ""},
    {"key_count_below_a_word", {"key", "abcdefghijkl.bin", "--count", "0"}, 0, "64636261\n", ""},
    {"key_count_past_the_end", {"key", "abcdefghijkl.bin", "--count", "13"}, 2, "",
     "more than the 12 bytes"},
    {"key_count_not_a_number", {"key", "abcdefghijkl.bin", "--count", "-1"}, 2, "",
     "whole number"},
    {"key_short_file", {"key", "abc.bin"}, 2, "", "fewer than 4 bytes"},
    {"key_missing_file", {"key", "missing.bin"}, 2, "", "cannot read 'missing.bin'"},
    {"key_without_file", {"key"}, 2, "", "key: FILE is required"},
    {"key_format_without_image", {"key", "abc.bin", "--format", "565"}, 2, "",
     "--format requires --image"},
    {"key_count_of_an_image", {"key", "--image", "abc.bin", "--count", "4"}, 2, "",
     "--image excludes --count"},
    {"catalogue_entries_escaped", {"catalogue", "config.cfg"}, 0,
     "1f3a09c2\tbrick_wall.bmp\n"
     "b07e5d1\t\\tgrass.bmp \\r\n"
     "0B07E5D1\tupper.bmp\n"
     "e5f1=door.bmp\tdoor.bmp\n"
     "k\\\\1\tsub\\\\dir\\x7f\\xe9\\x01.bmp\n"
     "1f3a09c2\tnever.bmp\n",
     ""},
    {"catalogue_missing", {"catalogue", "missing.cfg"}, 2, "", "cannot open 'missing.cfg'"},
    {"lookup_first_of_duplicates", {"lookup", "config.cfg", "1f3a09c2"}, 0, "brick_wall.bmp\n", ""},
    {"lookup_escaped", {"lookup", "config.cfg", "b07e5d1"}, 0, "\\tgrass.bmp \\r\n", ""},
    {"lookup_case_counts", {"lookup", "config.cfg", "0b07e5d1"}, 1, "", "not found"},
    {"lookup_upper_case_names_the_key_looked_up", {"lookup", "config.cfg", "1F3A09C2"}, 1, "",
     "not found: '1F3A09C2' is no key the module looks up (upper case); its keys are lower-case "
     "hexadecimal without leading zeros: texlift lookup config.cfg 1f3a09c2"},
    {"lookup_in_the_packs_folder", {"lookup", "pack", "2b"}, 0, "wall.bmp\n", ""},
    {"catalogue_of_the_packs_folder", {"catalogue", "pack/"}, 0, "2b\twall.bmp\n", ""},
    {"catalogue_of_a_folder_without_one", {"catalogue", "empty"}, 2, "",
     "cannot open '" + tool_testing::inFolder("empty", "config.cfg") + "': it does not exist"},
    {"lookup_key_with_equals", {"lookup", "config.cfg", "e5f1"}, 1, "", "not found"},
    {"lookup_missing_catalogue", {"lookup", "missing.cfg", "1"}, 2, "", "cannot open"},
    {"lookup_without_key", {"lookup", "config.cfg"}, 2, "", "lookup: KEY is required"},
    {"a_slash_path_is_no_option", {"catalogue", "/missing.cfg"}, 2, "",
     "cannot open '/missing.cfg'"},
    {"no_command", {}, 2, "", "no command"},
    {"unknown_command", {"paint"}, 2, "", "unknown command 'paint'"},
    {"unknown_tool_option", {"--paint"}, 2, "", "not expected: --paint"},
    {"a_misspelt_option_alone_is_blamed", {"convert", "--dither", "--frmat", "565", "in.png", "x.bmp"},
     2, "", "texlift: convert: The following argument was not expected: --frmat (texlift convert"},
    {"version", {"--version"}, 0, "texlift " TEXLIFT_VERSION "\n", ""},
};

class Tool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(Tool, PrintsWhatTheModuleSees) {
  const ToolCase& c = GetParam();
  ScratchFolder folder;
  folder.write("abcdefgh.bin", "abcdefgh");
  folder.write("abcdefghij.bin", "abcdefghij");
  folder.write("abcdefghijkl.bin", "abcdefghijkl");
  folder.write("abc.bin", "abc");
  folder.write("config.cfg", kCatalogue);
  folder.write("pack/config.cfg", "2b = wall.bmp\n");
  std::filesystem::create_directories(folder.path() / "empty");
  const WorkingDirectory inside(folder.path());
  const auto child = runChild(siblingProgram("texlift"), c.arguments);
  ASSERT_TRUE(child.started);
  EXPECT_EQ(child.exitCode, c.exitCode) << child.errors;
  EXPECT_EQ(child.output, c.output);
  EXPECT_NE(child.errors.find(c.errorsHolding), std::string::npos) << child.errors;
  if (c.exitCode == 2) {
    EXPECT_EQ(child.errors.find('\n'), child.errors.size() - 1) << "one line: " << child.errors;
  }
}

INSTANTIATE_TEST_SUITE_P(Tool, Tool, ::testing::ValuesIn(kCases), testing_support::CaseName());

const char* const kCommands[] = {"key",     "catalogue", "lookup",    "check", "convert",
                                 "preview", "install",   "uninstall", "list"};

TEST(Tool, EveryCommandNamesAnUnknownOption) {
  for (const char* command : kCommands) {
    const auto child = runChild(siblingProgram("texlift"), {command, "--bogus"});
    EXPECT_EQ(child.exitCode, 2) << command;
    EXPECT_NE(child.errors.find("texlift: " + std::string(command) +
                                ": The following argument was not expected: --bogus"),
              std::string::npos)
        << child.errors;
    EXPECT_EQ(child.output, "") << command;
  }
}

TEST(Tool, EveryCommandHasHelp) {
  const auto child = runChild(siblingProgram("texlift"), {"--help"});
  EXPECT_EQ(child.exitCode, 0);
  EXPECT_EQ(child.output.rfind("usage: texlift [OPTIONS] [COMMAND]\n", 0), 0u) << child.output;
  for (const char* command : kCommands) {
    EXPECT_NE(child.output.find("\n  " + std::string(command) + " "), std::string::npos)
        << command << " is listed: " << child.output;
    for (const char* help : {"--help", "-h"}) {
      const auto commandHelp = runChild(siblingProgram("texlift"), {command, help});
      EXPECT_EQ(commandHelp.exitCode, 0) << command;
      EXPECT_EQ(commandHelp.output.rfind("usage: texlift " + std::string(command) + " ", 0), 0u)
          << commandHelp.output;
    }
  }
}

// Every command with a folder and files named outside the ANSI code page.
TEST(Tool, EveryCommandTakesNamesOfAnyScript) {
  namespace fs = std::filesystem;
  ScratchFolder folder;
  const fs::path game = folder.path() / fs::path(u8"ゲーム フォルダ");
  const std::string wall = tool_testing::convertedFileBytes(tool_testing::texturePixels());
  fs::create_directories(game / "textures");
  testing_support::writeBytes(game / "textures" / "wall.bmp", wall);
  testing_support::writeBytes(game / "textures" / "config.cfg", "1f3a = wall.bmp\n");
  Pixels picture(256 * 512);
  testing_support::drawPicture(0, picture.data(), 512);
  testing_support::writeBytes(game / fs::path(u8"レンガ.png"), tool_testing::bmpOf(picture, 256, 256, 512));
  const std::string gameFolder = "ゲーム フォルダ";
  const std::string pack = gameFolder + "/textures";
  const struct {
    std::vector<std::string> arguments;
    std::string output;  // empty: any
    const char8_t* made;  // a file it makes, inside the game's folder, or null
  } commands[] = {
      {{"check", pack}, pack + "/config.cfg: 1 entry, 1 replaced,", nullptr},
      {{"catalogue", pack}, "1f3a\twall.bmp\n", nullptr},
      {{"lookup", pack + "/config.cfg", "1f3a"}, "wall.bmp\n", nullptr},
      {{"key", pack + "/wall.bmp"}, "", nullptr},
      {{"key", "--image", gameFolder + "/レンガ.png"},
       testing_support::keyOf(testing_support::surfaceWithPicture(0)) + "\n", nullptr},
      {{"convert", gameFolder + "/レンガ.png", pack + "/レンガ.bmp"}, "", u8"textures/レンガ.bmp"},
      {{"preview", pack + "/wall.bmp", gameFolder + "/見る.png"}, "", u8"見る.png"},
      {{"report", pack}, "", u8"textures/report.html"},
  };
  for (const auto& c : commands) {
    const ChildResult run = tool_testing::texliftUnicode(folder, c.arguments);
    EXPECT_EQ(run.exitCode, 0) << c.arguments[0] << ": " << run.errors;
    EXPECT_EQ(run.output.substr(0, c.output.size()), c.output) << c.arguments[0];
    if (c.made != nullptr) {
      EXPECT_TRUE(fs::exists(game / fs::path(c.made))) << c.arguments[0];
    }
  }
  // A console shows the names as they are, whatever its code page.
  const std::string shown = tool_testing::texliftOnTerminal(folder, {"check", pack});
  EXPECT_NE(shown.find(pack + "/config.cfg: 1 entry, 1 replaced,"), std::string::npos) << shown;
}

}  // namespace
