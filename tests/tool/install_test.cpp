// texlift install, uninstall and list on a game's textures folder: what install puts in,
// uninstall takes out to the byte, packs that overlap, and the packs it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "case_name.h"
#include "pictures.h"
#include "tool_files.h"

namespace {

using namespace testing_support;
using namespace tool_testing;
namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

// Every file and folder below a folder, with the bytes of each file.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).generic_string();
    found[name] = entry.is_directory() ? "(a folder)" : readBytes(entry.path());
  }
  return found;
}

// The game's folder as a player has it: a catalogue of their own, a picture and a dump.
void makeGame(const ScratchFolder& folder, const std::string& catalogue) {
  folder.write("game/textures/config.cfg", catalogue);
  folder.write("game/textures/mine.bmp", convertedFileBytes(texturePixels()));
  folder.write("game/textures/dump/7e.bmp", dumpFileBytes(texturePixels()));
}

// A pack: its catalogue and its files, put where it is given, as a folder or a zip.
void makePack(const ScratchFolder& folder, const std::string& where, const Files& files, bool zip,
              bool deflated = true) {
  if (zip) {
    folder.write(where, zipOf(files, deflated));
  } else {
    for (const auto& [name, bytes] : files) folder.write(where + "/" + name, bytes);
  }
}

ChildResult inGame(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
  const WorkingDirectory inside(folder.path() / "game");
  return runChild(siblingProgram("texlift"), arguments);
}

const std::string kWall = convertedFileBytes(texturePixels());
const std::string kOther = convertedFileBytes(replacementPixels(3));
const std::string kPlayers = "; the player's own\r\n7e = mine.bmp\r\n";

struct Flavor {
  const char* name;
  bool zip;
  bool deflated;
};
TEXLIFT_PRINTS_AS_NAME(Flavor)

class Install : public ::testing::TestWithParam<Flavor> {
 protected:
  std::string pack(const std::string& name) const {
    return GetParam().zip ? "../" + name + ".zip" : "../" + name;
  }
  void make(const std::string& name, const Files& files) const {
    makePack(folder_, GetParam().zip ? name + ".zip" : name, files, GetParam().zip, GetParam().deflated);
  }
  ScratchFolder folder_;
};

// Installed and taken out again, the textures folder is as it was, byte for byte; between
// the two the pack is in its own folder, its entries in front of the player's, and sound.
TEST_P(Install, AndUninstallLeaveTheTexturesFolderAsItWas) {
  makeGame(folder_, kPlayers);
  // The catalogue one folder down, as archives often hold it; a file it does not name.
  make("Walls", {{"Walls/textures/config.cfg", "; walls\n1f3a = wall.bmp\n7e = sub/other.bmp\n2b = left-out.bmp\n"},
                 {"Walls/textures/wall.bmp", kWall},
                 {"Walls/textures/sub/other.bmp", kOther},
                 {"Walls/textures/readme.txt", "not a texture"}});
  const fs::path textures = folder_.path() / "game" / "textures";
  const auto before = snapshot(textures);

  const ChildResult installed = inGame(folder_, {"install", pack("Walls")});
  ASSERT_EQ(installed.exitCode, 0) << installed.output << installed.errors;
  EXPECT_NE(installed.output.find("left-out.bmp' does not exist; the texture is kept"), std::string::npos)
      << "check's notes: " << installed.output;
  EXPECT_NE(installed.output.find("installed Walls into " + inFolder("textures", "Walls") +
                                  ": 3 entries, 2 files\n"),
            std::string::npos)
      << installed.output;
  EXPECT_NE(installed.output.find("Walls takes over 7e from " + inFolder("textures", "config.cfg") +
                                  " line 2\n"),
            std::string::npos)
      << installed.output;
  EXPECT_EQ(readBytes(textures / "config.cfg"),
            "; pack Walls, put in by texlift install: texlift uninstall Walls takes these lines out\r\n"
            "1f3a = Walls\\wall.bmp\r\n7e = Walls\\sub/other.bmp\r\n2b = Walls\\left-out.bmp\r\n"
            "; end of pack Walls\r\n" + kPlayers);
  EXPECT_TRUE(readBytes(textures / "Walls" / "wall.bmp") == kWall);
  EXPECT_TRUE(readBytes(textures / "Walls" / "sub" / "other.bmp") == kOther);
  EXPECT_FALSE(fs::exists(textures / "Walls" / "readme.txt")) << "only the files the catalogue names";
  EXPECT_FALSE(fs::exists(textures / "Walls" / "config.cfg"));
  EXPECT_EQ(inGame(folder_, {"list"}).output,
            "Walls: 3 entries, 2 files, from " + pack("Walls") + "\n");
  const ChildResult checked = inGame(folder_, {"check", "textures"});
  EXPECT_NE(checked.output.find("key '7e' is already on line 3, pack Walls's, installed after"),
            std::string::npos)
      << checked.output;

  const ChildResult uninstalled = inGame(folder_, {"uninstall", "Walls"});
  EXPECT_EQ(uninstalled.exitCode, 0) << uninstalled.errors;
  EXPECT_EQ(uninstalled.output, "uninstalled Walls: its 2 files taken out\n"
                                "1f3a is no longer catalogued\n"
                                "7e goes back to " + inFolder("textures", "config.cfg") + " line 2\n"
                                "2b is no longer catalogued\n");
  EXPECT_EQ(snapshot(textures), before);
}

// Where the game has no textures folder yet, install makes it, and uninstall takes it away.
TEST_P(Install, IntoAGameWithoutATexturesFolder) {
  fs::create_directories(folder_.path() / "game");
  make("Walls", {{"config.cfg", "1f3a = wall.bmp\n"}, {"wall.bmp", kWall}});
  const ChildResult installed = inGame(folder_, {"install", pack("Walls")});
  ASSERT_EQ(installed.exitCode, 0) << installed.errors;
  EXPECT_EQ(inGame(folder_, {"check"}).exitCode, 0);
  ASSERT_EQ(inGame(folder_, {"uninstall", "walls"}).exitCode, 0) << "its name, whatever the case";
  EXPECT_EQ(snapshot(folder_.path() / "game"), (std::map<std::string, std::string>{}));
}

// The pack installed later wins on a key, and either taken out gives back exactly what was.
TEST_P(Install, TwoPacksThatOverlap) {
  makeGame(folder_, kPlayers);
  make("Old", {{"config.cfg", "1f3a = wall.bmp\n2b = wall.bmp\n"}, {"wall.bmp", kWall}});
  make("New", {{"config.cfg", "2b = other.bmp\n3c = other.bmp\n"}, {"other.bmp", kOther}});
  const fs::path textures = folder_.path() / "game" / "textures";
  const auto before = snapshot(textures);
  for (const char* first : {"New", "Old"}) {
    ASSERT_EQ(inGame(folder_, {"install", pack("Old")}).exitCode, 0);
    const auto withOld = snapshot(textures);
    const ChildResult installed = inGame(folder_, {"install", pack("New")});
    ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    EXPECT_NE(installed.output.find("New takes over 2b from pack Old\n"), std::string::npos)
        << installed.output;
    EXPECT_EQ(inGame(folder_, {"list"}).output,
              "Old: 2 entries, 1 of them taken over by New, 1 file, from " + pack("Old") + "\n"
              "New: 2 entries, 1 file, from " + pack("New") + "\n");
    EXPECT_EQ(inGame(folder_, {"lookup", "textures", "2b"}).output, "New\\\\other.bmp\n");
    EXPECT_EQ(inGame(folder_, {"check", "textures"}).exitCode, 0) << "a key taken over is as installed";
    const ChildResult out = inGame(folder_, {"uninstall", first});
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    if (std::string(first) == "New") {
      EXPECT_NE(out.output.find("2b goes back to pack Old\n"), std::string::npos) << out.output;
      EXPECT_EQ(snapshot(textures), withOld) << "as before New came";
      EXPECT_EQ(inGame(folder_, {"uninstall", "Old"}).exitCode, 0);
    } else {
      EXPECT_EQ(out.output.find("2b"), std::string::npos) << "New holds it still: " << out.output;
      EXPECT_EQ(inGame(folder_, {"lookup", "textures", "2b"}).output, "New\\\\other.bmp\n");
      EXPECT_EQ(inGame(folder_, {"uninstall", "New"}).exitCode, 0);
    }
    EXPECT_EQ(snapshot(textures), before) << "both out, " << first << " first";
  }
}

// A pack that would stop the game, or that the game could not use, is refused, and nothing
// in the textures folder changes.
struct Refusal {
  const char* name;
  Files files;
  std::vector<std::string> options;
  int exitCode;
  std::string said;  // on standard error
};
TEXLIFT_PRINTS_AS_NAME(Refusal)

std::string deepBitmap() {
  std::string file = kWall;
  file[28] = 24;
  return file;
}

const Refusal kRefusals[] = {
    {"a_file_that_stops_the_game", {{"config.cfg", "1f3a = wall.bmp\n2b = deep.bmp\n"}, {"wall.bmp", kWall}, {"deep.bmp", deepBitmap()}},
     {}, 1,
     "texlift: Walls is not installed: 1 of its entries would stop the game (above); texlift "
     "convert makes their files right\n"},
    {"no_entry_that_can_match", {{"config.cfg", "1F3A = wall.bmp\n"}, {"wall.bmp", kWall}}, {}, 1,
     "texlift: Walls is not installed: it holds no entry the module can use\n"},
    {"the_dump_folders_name", {{"config.cfg", "1f3a = wall.bmp\n"}, {"wall.bmp", kWall}}, {"--name", "dump"}, 2,
     "texlift: the pack's name 'dump' is the dump build's folder; --name gives it another\n"},
    {"a_name_that_is_no_folders", {{"config.cfg", "1f3a = wall.bmp\n"}, {"wall.bmp", kWall}},
     {"--name", "Walls*"}, 2,
     "texlift: the pack's name 'Walls*' holds a character other than ASCII letters, digits, "
     "blanks and - _ . ( ) +; --name gives it another\n"},
    {"no_catalogue", {{"wall.bmp", kWall}}, {}, 2, "holds no config.cfg"},
    {"two_catalogues", {{"a/config.cfg", "1f3a = wall.bmp\n"}, {"b/config.cfg", "1f3a = wall.bmp\n"}}, {},
     2, "holds several packs"},
};

class InstallRefuses : public ::testing::TestWithParam<std::tuple<Flavor, Refusal>> {};

TEST_P(InstallRefuses, AndChangesNothing) {
  const auto& [flavor, c] = GetParam();
  ScratchFolder folder;
  makeGame(folder, kPlayers);
  makePack(folder, flavor.zip ? "Walls.zip" : "Walls", c.files, flavor.zip, flavor.deflated);
  const auto before = snapshot(folder.path() / "game");
  std::vector<std::string> arguments = {"install", flavor.zip ? "../Walls.zip" : "../Walls"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const ChildResult run = inGame(folder, arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
  EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
  EXPECT_EQ(snapshot(folder.path() / "game"), before);
}

// A pack file's place that is taken is refused, named; so is a second pack of one name.
TEST_P(Install, NeverWritesOverAFileItDidNotPutThere) {
  makeGame(folder_, kPlayers);
  make("Walls", {{"config.cfg", "1f3a = wall.bmp\n"}, {"wall.bmp", kWall}});
  folder_.write("game/textures/Walls/wall.bmp", "the player's, unpacked by hand");
  const auto before = snapshot(folder_.path() / "game");
  const ChildResult itself = inGame(folder_, {"install", "textures"});
  EXPECT_EQ(itself.exitCode, 2);
  EXPECT_EQ(itself.errors, "texlift: 'textures' is the textures folder it would go into\n");
  const ChildResult taken = inGame(folder_, {"install", pack("Walls")});
  EXPECT_EQ(taken.exitCode, 1);
  EXPECT_EQ(taken.errors, "texlift: '" + inFolder("textures", "Walls") +
                              "' is there already, and texlift install did not put it there: the "
                              "pack's folder is taken; --name gives the pack another\n");
  EXPECT_EQ(snapshot(folder_.path() / "game"), before);

  ASSERT_EQ(inGame(folder_, {"install", pack("Walls"), "--name", "Walls2"}).exitCode, 0);
  const ChildResult again = inGame(folder_, {"install", pack("Walls"), "--name", "WALLS2"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.errors.find("a pack named Walls2 is installed already"), std::string::npos) << again.errors;
  // A file the player changed since is theirs: uninstall leaves it, and says so.
  std::string painted = kWall;
  painted[5000] ^= 1;
  folder_.write("game/textures/Walls2/wall.bmp", painted);
  const ChildResult out = inGame(folder_, {"uninstall", "Walls2"});
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_NE(out.errors.find("wall.bmp is left in place: it changed since it was installed"), std::string::npos)
      << out.errors;
  EXPECT_TRUE(readBytes(folder_.path() / "game" / "textures" / "Walls2" / "wall.bmp") == painted);
  EXPECT_EQ(readBytes(folder_.path() / "game" / "textures" / "config.cfg"), kPlayers);
  EXPECT_EQ(inGame(folder_, {"list"}).output, "no pack is installed in textures\n");
  EXPECT_EQ(inGame(folder_, {"uninstall", "Walls2"}).exitCode, 1);
}

const Flavor kFlavors[] = {{"folder", false, false}, {"zip", true, true}, {"stored_zip", true, false}};
INSTANTIATE_TEST_SUITE_P(Install, Install, ::testing::ValuesIn(kFlavors), CaseName());

struct RefusalName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
  }
};
INSTANTIATE_TEST_SUITE_P(Install, InstallRefuses,
                         ::testing::Combine(::testing::ValuesIn(kFlavors), ::testing::ValuesIn(kRefusals)),
                         RefusalName());

TEST(InstallZip, ABrokenArchiveIsNamed) {
  ScratchFolder folder;
  makeGame(folder, kPlayers);
  std::string zip = zipOf({{"config.cfg", "1f3a = wall.bmp\n"}, {"wall.bmp", kWall}}, true);
  folder.write("cut.zip", zip.substr(0, zip.size() / 2));
  zip[100] ^= 0x55;  // inside wall.bmp's deflated bytes
  folder.write("corrupt.zip", zip);
  const auto before = snapshot(folder.path() / "game");
  for (const char* archive : {"../cut.zip", "../corrupt.zip"}) {
    const ChildResult run = inGame(folder, {"install", archive});
    EXPECT_EQ(run.exitCode, 2) << archive << ": " << run.output << run.errors;
    EXPECT_EQ(snapshot(folder.path() / "game"), before) << archive;
  }
}

}  // namespace
