// texlift check: every note the pack analysis gives, line by line, and its exit status, on
// catalogues made for each fault. The same table holds for the host build and under Wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "catalogue/catalogue_findings.h"
#include "catalogue/texture_catalogue.h"
#include "child_process.h"
#include "pictures.h"
#include "png_files.h"
#include "replace/texture_file.h"
#include "scratch.h"
#include "tool_files.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace testing_support;

struct CheckCase {
  const char* name;
  std::string catalogue;  // behind the pack's sound first line, "1f3a = good.bmp"
  std::vector<std::string> notes;  // each line of the output but the summary, behind kCatalogue
  int exitCode;
  bool whole = false;  // catalogue is the whole file, without the sound first line
};
TEXLIFT_PRINTS_AS_NAME(CheckCase)

const std::string kSoundLine = "1f3a = good.bmp\n";
// The pack's catalogue as check names it: the folder named, "pack", and config.cfg in it.
const std::string kCatalogue = tool_testing::inFolder("pack", "config.cfg");
const std::string kNeeds =
    "; the game needs a 1024x1024 bitmap at 16 bits in bit fields, as texlift convert writes "
    "it; texlift convert makes one of it";
const std::string kNoEntry =
    ": holds no entry: the module replaces nothing and stretches every texture";
const std::string kNoEntryThatMatches =
    ": holds no entry that can match: the module replaces nothing and stretches every texture";

std::string utf16(const std::string& text, bool littleEndian) {
  std::string out;
  for (const char c : text) {
    out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return out;
}

// key, " = ", blanks the module passes over, then the name: exactly `length` characters.
std::string paddedLine(const std::string& key, const std::string& name, std::size_t length) {
  return key + " =" + std::string(length - key.size() - 2 - name.size(), ' ') + name;
}

const std::string kStops =
    "would end the game with \"Wrong bitmap format. Must be 1024x1024 16bpp\": it is ";

const CheckCase kCases[] = {
    {"sound", "", {}, 0},
    {"png_entry", "2a = wall.png\n", {}, 0},
    {"png_of_another_size", "2a = small.png\n",
     {":2: file 'small.png' " + kStops + "a PNG of 512x512; a picture must be 1024x1024"}, 1},
    {"png_that_does_not_decode", "2a = broken.png\n",
     {":2: file 'broken.png' " + kStops + "a PNG whose pixel data is damaged or of the wrong length"},
     1},
    {"bitmap_under_a_png_name", "2a = fake.PNG\n",
     {":2: file 'fake.PNG' " + kStops + "not a PNG file (no PNG signature)"}, 1},
    {"space_in_front", " 2a = good.bmp\n", {":2: begins with a space: the module skips this line"}, 1},
    {"blanks_only", " \t\n\t \r\n", {":3: no equals sign: the module makes no entry of this line"}, 0},
    {"no_equals_sign", "3b good.bmp\n",
     {":2: no equals sign: the module makes no entry of this line"}, 1},
    {"cut_inside_its_last_key", "6cb04",
     {":2: no equals sign: the module makes no entry of this line"}, 1},
    {"upper_case", "6CB04121 = good.bmp\n",
     {":2: key '6CB04121' can never match: upper case; write 6cb04121"}, 1},
    {"leading_zeros", "05 = good.bmp\n", {":2: key '05' can never match: leading zeros; write 5"}, 1},
    {"zeros_only", "000 = good.bmp\n", {":2: key '000' can never match: leading zeros; write 0"}, 1},
    {"prefix_case_and_zeros", "0x0B07E5D1 = good.bmp\n",
     {":2: key '0x0B07E5D1' can never match: a 0x prefix, upper case, leading zeros; write b07e5d1"},
     1},
    {"longer_than_a_key", "123456789 = good.bmp\n",
     {":2: key '123456789' can never match: longer than 8 digits"}, 1},
    {"not_hexadecimal", "zz = good.bmp\n", {":2: key 'zz' can never match: not hexadecimal"}, 1},
    {"no_blank_before_equals", "7d=good.bmp\n",
     {":2: key '7d=good.bmp' can never match: no blank before the equals sign; write 7d"}, 1},
    {"no_key", "\t= good.bmp\n", {":2: key '=' can never match: no blank before the equals sign, "
                                  "no key in front of the equals sign"}, 1},
    // The module keeps 19 characters; the key meant is read from the whole token.
    {"token_past_19_characters", "00000000000000000000001f = good.bmp\n",
     {":2: key '0000000000000000000' can never match: leading zeros; write 1f"}, 1},
    {"duplicate", "1f3a = deep.bmp\n",
     {":2: key '1f3a' is already on line 1: this entry is never used",
      ":2: file 'deep.bmp' would end the game with \"Wrong bitmap format. Must be 1024x1024 "
      "16bpp\": it is a bitmap of 1024x1024 at 24 bits in bit fields" + kNeeds},
     1},
    {"byte_order_mark_before_a_key", "\xEF\xBB\xBF" "6cb04121 = good.bmp\n",
     {": begins with a UTF-8 byte-order mark, which the module reads as part of the first line: "
      "save it without one",
      ":1: key '\\xef\\xbb\\xbf6cb04121' can never match: a UTF-8 byte-order mark in front; write "
      "6cb04121",
      kNoEntryThatMatches},
     1, true},
    {"byte_order_mark_before_a_comment", "\xEF\xBB\xBF; pack\n" + kSoundLine,
     {": begins with a UTF-8 byte-order mark, which the module reads as part of the first line: "
      "save it without one",
      ":1: no equals sign: the module makes no entry of this line"},
     1, true},
    {"empty_file", "", {kNoEntry}, 1, true},
    {"comments_only", "; nothing yet\n\n", {kNoEntry}, 1, true},
    {"utf16_with_its_mark", "\xFF\xFE" + utf16("; pack\r\n" + kSoundLine, true),
     {": is UTF-16 (little-endian), which the module reads one byte at a time: save it as ANSI, "
      "or as UTF-8 without a byte-order mark",
      kNoEntry},
     1, true},
    {"utf16_without_a_mark", utf16(kSoundLine + kSoundLine, false),
     {": is UTF-16 (big-endian), which the module reads one byte at a time: save it as ANSI, or "
      "as UTF-8 without a byte-order mark",
      kNoEntry},
     1, true},
    {"lone_cr_line_ends", "; pack\r1f3a = good.bmp\r",
     {": ends its lines with a lone CR (2 times), which the module does not take for a line end: "
      "it reads the whole file as one line; save it with LF or CR LF line ends",
      kNoEntry},
     1, true},
    {"line_of_259_then_lf", paddedLine("b07", "good.bmp", 259) + "\n", {}, 0},
    {"line_of_259_then_cr_lf", paddedLine("b07", "good.bmp", 259) + "\r\n", {}, 0},
    {"split_line", "c2 = " + std::string(300, 'x') + "\n",
     {":2: longer than 259 characters: the module reads the rest as a line of its own",
      ":2: file name of 254 characters is too long for the module's path buffer (at most 250); "
      "the module treats it as missing",
      ":2: from character 260: no equals sign: the module makes no entry of this line"},
     1},
    {"split_comment_makes_an_entry", ";" + std::string(258, 'c') + "zz = good.bmp\n",
     {":2: longer than 259 characters: the module reads the rest as a line of its own",
      ":2: from character 260: key 'zz' can never match: not hexadecimal"},
     1},
    {"nul_before_the_equals_sign", std::string("e5\0 = good.bmp\n", 15),
     {":2: a NUL byte at character 3 ends the line for the module: the equals sign behind it is "
      "not read, so the line makes no entry"},
     1},
    {"nul_behind_the_name", std::string("e6 = good.bmp\0.old\n", 19),
     {":2: a NUL byte at character 14 ends the line for the module: what follows it is not read"},
     0},
    {"tab_in_front_of_the_name", "8e =\ttab.bmp\n",
     {":2: file name '\\ttab.bmp' begins with a tab; the module keeps it as it stands",
      ":2: file '\\ttab.bmp' does not exist; the texture is kept"},
     1},
    {"blank_behind_the_name", "9f = good.bmp \n",
     {":2: file name 'good.bmp ' ends with a blank, which Windows drops when it opens the file; "
      "the module keeps it as it stands"},
     0},
    {"cr_inside_the_name", "9e = good.bmp\r9d = good.bmp\n",
     {":2: file name 'good.bmp\\r9d = good.bmp' holds a CR, which the module does not take for a "
      "line end; the module keeps it as it stands",
      ":2: file 'good.bmp\\r9d = good.bmp' does not exist; the texture is kept"},
     1},
    {"name_too_long", "a0 = " + std::string(251, 'n') + "\n",
     {":2: file name of 251 characters is too long for the module's path buffer (at most 250); "
      "the module treats it as missing"},
     1},
    {"no_name", "a1 =\n", {":2: no file name after the equals sign; the texture is kept"}, 1},
    {"missing_file", "b1 = absent.bmp\n",
     {":2: file 'absent.bmp' does not exist; the texture is kept"}, 1},
    {"wrong_format", "c3 = deep.bmp\n",
     {":2: file 'deep.bmp' would end the game with \"Wrong bitmap format. Must be 1024x1024 "
      "16bpp\": it is a bitmap of 1024x1024 at 24 bits in bit fields" + kNeeds},
     1},
    // Bitmaps as an image editor saves them: the module copies from byte 70, top row first.
    {"forty_byte_header_and_three_masks", "c4 = editor.bmp\n",
     {":2: file 'editor.bmp' is laid out as other programs write bitmaps (pixels from byte 66, "
      "bottom row first): the module copies from byte 70, top row first, so in the game the "
      "picture is upside down and shifted by 2 pixels; texlift convert makes it right",
      ":2: file 'editor.bmp' is short: 2097218 of 2097222 bytes; the rest of the surface keeps "
      "the game's pixels"},
     1},
    {"pixels_further_on", "c5 = v5.bmp\n",
     {":2: file 'v5.bmp' is laid out as other programs write bitmaps (pixels from byte 138, "
      "bottom row first): the module copies from byte 70, top row first, so in the game the "
      "picture is upside down and shifted by 34 pixels; texlift convert makes it right"},
     1},
    {"the_modules_layout_from_another_program", "c6 = other.bmp\n",
     {":2: file 'other.bmp' was made by neither texlift convert nor the dump build: other "
      "programs store the bottom row first, which the game shows upside down (texlift preview "
      "shows it as the game will; texlift convert makes it right)"},
     0},
    {"top_row_first_by_its_height", "c7 = topdown.bmp\n",
     {":2: file 'topdown.bmp' would end the game with \"Wrong bitmap format. Must be 1024x1024 "
      "16bpp\": it is a bitmap of 1024x-1024 at 16 bits in bit fields (a negative height: top "
      "row first)" + kNeeds},
     1},
    {"thirty_two_bits", "c8 = deep32.bmp\n",
     {":2: file 'deep32.bmp' would end the game with \"Wrong bitmap format. Must be 1024x1024 "
      "16bpp\": it is a bitmap of 1024x1024 at 32 bits" + kNeeds},
     1},
    {"short_file", "d3 = short.bmp\n",
     {":2: file 'short.bmp' is short: 1000 of 2097222 bytes; the rest of the surface keeps the "
      "game's pixels"},
     1},
    {"no_pixels", "d4 = tiny.bmp\n",
     {":2: file 'tiny.bmp' holds no pixels (60 of 2097222 bytes); the texture is kept"}, 1},
    {"directory", "e4 = folder.bmp\n", {":2: file 'folder.bmp' is a directory; the texture is kept"},
     1},
    {"device_name", "e7 = con.bmp\n",
     {":2: file 'con.bmp' is a device, not a file; the texture is kept"}, 1},
    {"outside_the_pack", "f1 = ..\\outside.bmp\n",
     {":2: file name '..\\\\outside.bmp' leads out of the pack's folder: the game finds that file "
      "only where it happens to be, and a copy of the pack leaves it behind"},
     0},
    {"not_ascii", "f2 = gr\xC3\xB6\xC3\x9F" "e.bmp\n",
     {":2: file name 'gr\\xc3\\xb6\\xc3\\x9fe.bmp' is not ASCII: the module asks Windows for the "
      "bytes c3 b6 c3 9f as they stand, and the name they spell depends on the game's code page "
      "(in Windows-1252 'gr\xC3\x83\xC2\xB6\xC3\x83\xC5\xB8" "e.bmp', in UTF-8 'gr\xC3\xB6\xC3\x9F"
      "e.bmp'); an ASCII name works everywhere",
      ":2: file 'gr\\xc3\\xb6\\xc3\\x9fe.bmp' does not exist; the texture is kept"},
     1},
    {"case_differs", "f3 = WALL.bmp\nf4 = Sub/Wall.BMP\n",
     {":2: file 'WALL.bmp' is 'wall.bmp' on disk: Windows finds it whatever the case, other "
      "systems do not",
      ":3: file 'Sub/Wall.BMP' is 'sub\\\\wall.bmp' on disk: Windows finds it whatever the case, "
      "other systems do not"},
     0},
    {"ctrl_z_hides_an_entry", kSoundLine + "\x1A" "b2 = absent.bmp\n",
     {":2: a Ctrl-Z byte ends the file for the module: the 16 bytes behind it, with 1 entry, are "
      "never read"},
     1, true},
    {"ctrl_z_before_comments", kSoundLine + "\x1A" "; old\r\n b2 = x.bmp\n",
     {":2: a Ctrl-Z byte ends the file for the module: the 19 bytes behind it are never read"}, 0,
     true},
};

// A 1024x1024 bitmap as an image editor saves it: its own header size and pixel offset,
// bit fields for 16 bits, bottom row first.
std::string editorBitmap(std::uint32_t infoBytes, std::uint32_t pixelsAt, std::int32_t height,
                         int bits) {
  std::string file(pixelsAt + 1024u * 1024u * static_cast<unsigned>(bits) / 8, '\0');
  const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<std::uint32_t>(file.size()), 4);
  put(10, pixelsAt, 4);
  put(14, infoBytes, 4);
  put(18, 1024, 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, static_cast<std::uint32_t>(bits), 2);
  if (bits == 16) {
    put(30, 3, 4);
    put(54, 0xF800, 4);
    put(58, 0x07E0, 4);
    put(62, 0x001F, 4);
  }
  return file;
}

// The pack the cases share: one sound texture under several names, and one of each fault.
void makePack(const ScratchFolder& folder) {
  const std::string good = textureFileBytes(replacementPixels(5));
  std::string deep = good;
  deep[28] = 24;
  for (const char* name : {"pack/good.bmp", "pack/wall.bmp", "pack/sub/wall.bmp", "outside.bmp"}) {
    folder.write(name, good);
  }
  folder.write("pack/deep.bmp", deep);
  folder.write("pack/short.bmp", good.substr(0, 1000));
  folder.write("pack/tiny.bmp", good.substr(0, 60));
  folder.write("pack/tab.bmp", good);
  folder.write("pack/editor.bmp", editorBitmap(40, 66, 1024, 16));
  folder.write("pack/v5.bmp", editorBitmap(124, 138, 1024, 16));
  folder.write("pack/other.bmp", editorBitmap(56, 70, 1024, 16));
  folder.write("pack/topdown.bmp", editorBitmap(40, 66, -1024, 16));
  folder.write("pack/deep32.bmp", editorBitmap(40, 54, 1024, 32));
  std::filesystem::create_directories(folder.path() / "pack" / "folder.bmp");
  std::string broken = pngFileBytes(picturePixels(5), 1024, 1024);
  broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x55);
  folder.write("pack/wall.png", pngFileBytes(picturePixels(5), 1024, 1024));
  folder.write("pack/small.png", pngFileBytes(picturePixels(5), 512, 512));
  folder.write("pack/broken.png", broken);
  folder.write("pack/fake.PNG", good);
}

std::vector<std::string> linesOf(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(output.substr(start, end - start));
  }
  return lines;
}

ChildResult texlift(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
  const WorkingDirectory inside(folder.path());
  return runChild(siblingProgram("texlift"), arguments);
}

class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, NotesEveryLineAsTheModuleReadsIt) {
  const CheckCase& c = GetParam();
  ScratchFolder folder;
  makePack(folder);
  folder.write("pack/config.cfg", c.whole ? c.catalogue : kSoundLine + c.catalogue);
  const ChildResult run = texlift(folder, {"check", "pack"});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
  std::vector<std::string> lines = linesOf(run.output);
  ASSERT_FALSE(lines.empty()) << "a summary at the end";
  EXPECT_EQ(lines.back().rfind(kCatalogue + ": ", 0), 0u) << lines.back();
  lines.pop_back();
  std::vector<std::string> expected;
  for (const std::string& note : c.notes) expected.push_back(kCatalogue + note);
  EXPECT_EQ(lines, expected);
}

// The module's own reading of the same catalogue finds what check finds in the catalogue
// itself, in check's words: each of those notes, and nothing of the files it names.
bool aboutTheCatalogueItself(const std::string& note) {
  std::size_t text = note.find(": ", kCatalogue.size()) + 2;
  if (note.compare(text, 15, "from character ") == 0) text = note.find(": ", text) + 2;
  for (const char* start : {"begins with a", "no equals sign", "key '", "is UTF-16",
                            "ends its lines", "a Ctrl-Z", "a NUL byte"}) {
    if (note.compare(text, std::strlen(start), start) == 0) return true;
  }
  return false;
}

TEST_P(Check, TheModuleLogsTheCataloguesOwnNotesInTheSameWords) {
  const CheckCase& c = GetParam();
  ScratchFolder folder;
  makePack(folder);
  folder.write("pack/config.cfg", c.whole ? c.catalogue : kSoundLine + c.catalogue);
  CatalogueFindings findings(1000);
  TextureCatalogue catalogue;
  ASSERT_TRUE(catalogue.load((folder.path() / "pack" / "config.cfg").string().c_str(), &findings));
  findings.finish();
  std::vector<std::string> logged;
  for (const CatalogueFinding& finding : findings.findings()) {
    logged.push_back(kCatalogue + (finding.line == 0 ? "" : ":" + std::to_string(finding.line)) +
                     ": " + finding.text);
  }
  std::vector<std::string> expected;
  for (const std::string& note : c.notes) {
    if (aboutTheCatalogueItself(kCatalogue + note)) expected.push_back(kCatalogue + note);
  }
  EXPECT_EQ(logged, expected);
}

INSTANTIATE_TEST_SUITE_P(Check, Check, ::testing::ValuesIn(kCases), CaseName());

TEST(CheckSummary, CountsEntriesByWhatTheModuleDoes) {
  ScratchFolder folder;
  makePack(folder);
  folder.write("pack/dump/1f3a.bmp", "dumped before it was catalogued");
  folder.write("pack/dump/b07e.bmp", "not catalogued yet");
  folder.write("pack/dump/notes.txt", "no dump");
  folder.write("pack/config.cfg", kSoundLine +
                                      "2b = wall.bmp\n"
                                      "2c = short.bmp\n"
                                      "3c = absent.bmp\n"
                                      "4d = deep.bmp\n"
                                      "5E = good.bmp\n"
                                      "2b = good.bmp\n");
  const ChildResult run = texlift(folder, {"check", "pack"});
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> lines = linesOf(run.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), kCatalogue + ": 7 entries, 2 replaced, 1 replaced wrongly, 1 kept "
                          "(file missing), 1 would stop the game, 1 can never match, 1 duplicate, "
                          "1 dump not yet catalogued; 5 notes");
}

TEST(CheckSummary, ASoundPackPasses) {
  ScratchFolder folder;
  folder.write("textures/wall.bmp", textureFileBytes(replacementPixels(5)));
  folder.write("textures/config.cfg", "; walls\r\n1f3a = wall.bmp\r\n\r\nb07 = wall.bmp\r\n");
  const ChildResult run = texlift(folder, {"check"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, tool_testing::inFolder("textures", "config.cfg") + ": 2 entries, 2 replaced, 0 replaced wrongly, 0 kept "
                        "(file missing), 0 would stop the game, 0 can never match, 0 duplicates, "
                        "0 dumps not yet catalogued; 0 notes\n");
}

TEST(CheckSummary, OneNoteIsOneNote) {
  ScratchFolder folder;
  folder.write("textures/wall.bmp", textureFileBytes(replacementPixels(5)));
  folder.write("textures/config.cfg", "1f3a = wall.bmp\n 2b = wall.bmp\n");
  const ChildResult run = texlift(folder, {"check"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  const std::vector<std::string> lines = linesOf(run.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().substr(lines.back().size() - 8), "; 1 note") << lines.back();
}

// The module copies pixels as they lie: a file in another format than the game's surface, as
// the dumps show it, is copied in the wrong colours; texlift convert makes it right.
TEST(CheckGameFormat, AFileInAnotherFormatThanItsDumpIsCopiedWrongly) {
  ScratchFolder folder;
  const std::string five55 = tool_testing::convertedFileBytes(tool_testing::texturePixels());
  const std::string six5 = tool_testing::convertedFileBytes(tool_testing::texturePixels(), true);
  for (const char* pack : {"pack", "mixed"}) {
    folder.write(std::string(pack) + "/five55.bmp", five55);
    folder.write(std::string(pack) + "/six5.bmp", six5);
    folder.write(std::string(pack) + "/config.cfg", "1f3a = five55.bmp\n2b = six5.bmp\n3c = five55.bmp\n");
    folder.write(std::string(pack) + "/dump/1f3a.bmp", tool_testing::dumpFileBytes(tool_testing::texturePixels(), true));
  }
  folder.write("pack/dump/2b.bmp", tool_testing::dumpFileBytes(tool_testing::texturePixels(), true));
  folder.write("mixed/dump/2b.bmp", tool_testing::dumpFileBytes(tool_testing::texturePixels(), false));
  const std::string wrong =
      "file 'five55.bmp' holds 5-5-5 pixels, but the game's surface";
  const std::string right = ": in the game its colours come out wrong; texlift convert --format 565 makes it right";
  const ChildResult run = texlift(folder, {"check", "pack"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(linesOf(run.output),
            (std::vector<std::string>{
                kCatalogue + ":1: " + wrong + " of this key is 5-6-5 (its dump says so)" + right,
                kCatalogue + ":3: " + wrong + "s are 5-6-5 (its dumps say so)" + right,
                kCatalogue + ": 3 entries, 1 replaced, 2 replaced wrongly, 0 kept (file missing), 0 would "
                             "stop the game, 0 can never match, 0 duplicates, 0 dumps not yet "
                             "catalogued; 2 notes"}));
  // Where the dumps disagree, only a key's own dump tells.
  const ChildResult mixed = texlift(folder, {"check", "mixed"});
  EXPECT_EQ(linesOf(mixed.output).size(), 3u) << mixed.output;
  EXPECT_NE(mixed.output.find(":2: file 'six5.bmp' holds 5-6-5 pixels, but the game's surface of this key is 5-5-5"),
            std::string::npos) << mixed.output;
  // Converted as the note says, the file is right.
  ASSERT_EQ(texlift(folder, {"convert", "pack/five55.bmp", "pack/six5.bmp", "--format", "565"}).exitCode, 0);
  folder.write("pack/config.cfg", "1f3a = six5.bmp\n3c = six5.bmp\n");
  EXPECT_EQ(texlift(folder, {"check", "pack"}).exitCode, 0);
}

// The argument names a pack's folder or a catalogue file; what does not open says why.
struct OpenCase {
  const char* name;
  std::string argument;
  int exitCode;
  std::string holding;  // a part of standard output, or of standard error for status 2
};
TEXLIFT_PRINTS_AS_NAME(OpenCase)

const OpenCase kOpenCases[] = {
    {"catalogue_file", "pack/other.cfg", 0, "pack/other.cfg: 1 entry, 1 replaced,"},
    {"catalogue_file_of_the_folder", "pack/config.cfg", 0, "pack/config.cfg: 1 entry,"},
    {"folder_with_a_slash", "pack/", 0, kCatalogue + ": 1 entry,"},
    {"folder_written_with_backslashes", "nest\\pack\\", 0, "nest\\pack\\config.cfg: 1 entry,"},
    {"missing_folder", "nowhere", 2,
     "texlift: cannot open '" + tool_testing::inFolder("nowhere", "config.cfg") + "': it does not exist"},
    {"missing_catalogue_file", "pack/none.cfg", 2,
     "texlift: cannot open 'pack/none.cfg': it does not exist"},
    {"catalogue_is_a_directory", "odd", 2,
     "texlift: cannot open '" + tool_testing::inFolder("odd", "config.cfg") + "': it is a directory"},
    {"catalogue_is_a_device", "con.cfg", 2, "texlift: cannot open 'con.cfg': it is a device, not a file"},
    {"an_unknown_option", "--bogus", 2, "check: The following argument was not expected: --bogus"},
};

class CheckOpens : public ::testing::TestWithParam<OpenCase> {};

TEST_P(CheckOpens, TheFolderOrTheCatalogueNamed) {
  const OpenCase& c = GetParam();
  ScratchFolder folder;
  folder.write("pack/good.bmp", textureFileBytes(replacementPixels(5)));
  folder.write("pack/config.cfg", kSoundLine);
  folder.write("pack/other.cfg", "e5 = good.bmp\n");
  folder.write("nest/pack/good.bmp", textureFileBytes(replacementPixels(5)));
  folder.write("nest/pack/config.cfg", kSoundLine);
  std::filesystem::create_directories(folder.path() / "odd" / "config.cfg");
  const ChildResult run = texlift(folder, {"check", c.argument});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
  const std::string& said = c.exitCode == 2 ? run.errors : run.output;
  EXPECT_NE(said.find(c.holding), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Check, CheckOpens, ::testing::ValuesIn(kOpenCases), CaseName());

// The module opens textures\NAME: its verdict on a long name is the game's, however long
// the path to the pack that is typed.
TEST(CheckLongNames, JudgedByTheGamesOwnPath) {
  ScratchFolder folder;
  const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e') + "/pack";
  const std::string longest(250, 'n');  // "textures\" and it fill the 259 characters
  const std::string good = textureFileBytes(replacementPixels(5));
  std::filesystem::create_directories(folder.path() / deep);
  writeBytes(folder.path() / deep / longest, good);
  writeBytes(folder.path() / deep / "config.cfg", "1f3a = " + longest + "\n");
  const ChildResult run = texlift(folder, {"check", deep});
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("1 entry, 1 replaced,"), std::string::npos) << run.output;
}

#if !defined(_WIN32)
// Special files of the host's own: a FIFO would block the read, a loop of links never opens.
TEST(CheckSpecialFiles, AFifoAndALinkLoopAreNamedNotOpened) {
  ScratchFolder folder;
  folder.write("pack/config.cfg", "1f3a = pipe.bmp\n2b = loop.bmp\n");
  ASSERT_EQ(mkfifo((folder.path() / "pack" / "pipe.bmp").c_str(), 0600), 0);
  ASSERT_EQ(symlink("loop.bmp", (folder.path() / "pack" / "loop.bmp").c_str()), 0);
  const ChildResult run = texlift(folder, {"check", "pack"});
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> lines = linesOf(run.output);
  ASSERT_EQ(lines.size(), 3u) << run.output;
  EXPECT_EQ(lines[0], "pack/config.cfg:1: file 'pipe.bmp' is a device, not a file; the texture is kept");
  EXPECT_EQ(lines[1], "pack/config.cfg:2: file 'loop.bmp' cannot be read; the texture is kept");
}
#endif

}  // namespace
