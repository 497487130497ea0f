#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "catalogue/texture_catalogue.h"
#include "case_name.h"
#include "scratch.h"

namespace {

using testing_support::ScratchFolder;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Keys and names become strings here, so comparisons go by their text up to the terminator and say
// nothing of the bytes behind it.
Entries entriesOf(const TextureCatalogue& catalogue) {
  Entries entries;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    entries.emplace_back(catalogue.entry(i).key, catalogue.entry(i).fileName);
  }
  return entries;
}

TextureCatalogue loaded(std::string_view bytes) {
  ScratchFolder folder;
  TextureCatalogue catalogue;
  // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function has
  // one to give. After a failed load the test goes on with the catalogue as it is.
  EXPECT_TRUE(catalogue.load(folder.write("config.cfg", bytes).string().c_str()));
  return catalogue;
}

// Joins parts that may hold a NUL. Such a part needs a view with its length given, since a view
// made from a plain literal ends at the first NUL.
std::string bytes(std::initializer_list<std::string_view> parts) {
  std::string result;
  for (std::string_view part : parts) result += part;
  return result;
}

// Each line shows a rule: the leading space makes the fifth line no entry, '#' starts no comment,
// and a repeated key is kept. In "e5f1=door.bmp" no white space ends the key before the equals
// sign, so the key is the whole text.
const std::string kExample =
    "; fingerprint = file name inside textures\n"
    "1f3a09c2 = brick_wall.bmp\n"
    "b07e5d1 = grass_01.bmp\n"
    "\n"
    " 4c2d9e10 = not_read.bmp\n"
    "9a0c77f3 =   sky.bmp\n"
    "e5f1=door.bmp\n"
    "1f3a09c2 = brick_wall_2.bmp\n"
    "#note = not_a_comment.bmp\n";

const Entries kExampleEntries = {
    {"1f3a09c2", "brick_wall.bmp"}, {"b07e5d1", "grass_01.bmp"},
    {"9a0c77f3", "sky.bmp"},        {"e5f1=door.bmp", "door.bmp"},
    {"1f3a09c2", "brick_wall_2.bmp"}, {"#note", "not_a_comment.bmp"},
};

// The carriage return goes in before each line feed. Loading the result must give the same entries
// as the plain text.
std::string withCrLf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

struct ReadingCase {
  const char* name;
  std::string file;
  Entries entries;
};
TEXLIFT_PRINTS_AS_NAME(ReadingCase)


// A line that fills the reader's 259 characters exactly: "k = " and a name.
const std::string kName255(255, 'n');
// 4 characters and 255 make 259, so whatever follows directly, even without a line feed, is read
// as a line of its own.
const std::string kFullLine = "k = " + kName255;

// A CR LF pair that straddles two reads of the file.
std::string crLfAcrossReads() {
  std::string filler;
  while (filler.size() < 8100) filler += ";" + std::string(98, 'x') + "\n";
  const std::string name(8191 - filler.size() - 4, 'b');
  return filler + "k = " + name + "\r\nnext = n.bmp\n";
}

const ReadingCase kReadingCases[] = {
    {"example", kExample, kExampleEntries},
    {"example_crlf", withCrLf(kExample), kExampleEntries},
    {"cr_cr_lf_keeps_one_cr", "k = a.bmp\r\r\n", {{"k", "a.bmp\r"}}},
    {"lone_cr_stays", "k = a\rb.bmp\nl = c.bmp\r", {{"k", "a\rb.bmp"}, {"l", "c.bmp\r"}}},
    {"crlf_split_across_reads", crLfAcrossReads(),
     {{"k", std::string(8191 - 8100 - 4, 'b')}, {"next", "n.bmp"}}},
    {"ctrl_z_ends_file", bytes({"a = 1.bmp\n", "b = 2\x1A", ".bmp\nc = 3.bmp\n"}),
     {{"a", "1.bmp"}, {"b", "2"}}},
    {"ctrl_z_first", "\x1A" "a = 1.bmp\n", {}},
    {"empty_file", "", {}},
    {"comments_and_empty_lines", "; a = b\n\n\r\n;\n", {}},
    {"last_line_without_lf", "a = 1.bmp\nb = 2.bmp", {{"a", "1.bmp"}, {"b", "2.bmp"}}},
    {"line_of_259_then_lf", kFullLine + "\n" + "z = z.bmp\n",
     {{"k", kName255}, {"z", "z.bmp"}}},
    {"line_of_300_rest_is_a_line", kFullLine + "t = tail.bmp\n",
     {{"k", kName255}, {"t", "tail.bmp"}}},
    {"rest_of_long_comment_is_data", ";" + std::string(258, 'c') + "r = rest.bmp\n",
     {{"r", "rest.bmp"}}},
    {"rest_of_long_line_without_equals", kFullLine + "tail\n", {{"k", kName255}}},
    {"byte_order_mark_is_part_of_key", "\xEF\xBB\xBF; c = d.bmp\n",
     {{"\xEF\xBB\xBF;", "d.bmp"}}},
    {"tab_line_is_data", "\tk = a.bmp\n", {{"k", "a.bmp"}}},
    {"tab_after_equals_kept", "k =\ta.bmp\n", {{"k", "\ta.bmp"}}},
    {"no_space_after_equals", "k =a.bmp\n", {{"k", "a.bmp"}}},
    {"trailing_blanks_kept", "k = a.bmp  \t\n", {{"k", "a.bmp  \t"}}},
    {"second_equals_in_name", "k = a=b.bmp\n", {{"k", "a=b.bmp"}}},
    {"words_before_equals_ignored", "k some words = a.bmp\n", {{"k", "a.bmp"}}},
    {"equals_last_gives_empty_name", "k =\n", {{"k", ""}}},
    {"key_of_25_keeps_19", "abcdefghijklmnopqrstuvwxy = a.bmp\n",
     {{"abcdefghijklmnopqrs", "a.bmp"}}},
    {"key_token_ends_at_any_white_space", "k\vx = a.bmp\nm\fy = b.bmp\n",
     {{"k", "a.bmp"}, {"m", "b.bmp"}}},
    {"lines_without_equals_add_nothing", "keyonly\n#note\n\t \t\nk = a.bmp\n",
     {{"k", "a.bmp"}}},
    {"nul_ends_the_line_text", bytes({"k = ab", std::string_view("\0", 1), "=cd.bmp\n"}),
     {{"k", "ab"}}},
    {"duplicates_kept_in_order", "k = 1.bmp\nk = 2.bmp\n", {{"k", "1.bmp"}, {"k", "2.bmp"}}},
};

class CatalogueReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(CatalogueReading, GivesTheEntriesInFileOrder) {
  const ReadingCase& c = GetParam();
  // The vectors are compared whole, so a missing, extra or misplaced entry fails as a wrong name
  // does.
  EXPECT_EQ(entriesOf(loaded(c.file)), c.entries);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueReading, ::testing::ValuesIn(kReadingCases),
                         testing_support::CaseName());

TEST(CatalogueEntries, AreZeroBehindTheirTerminators) {
  // The long line comes first, so that its remains would show behind the short second entry if a
  // buffer were reused without clearing.
  const TextureCatalogue catalogue = loaded("abcdefghijklmnopqrstuvwxy = long.bmp\nk = a\n");
  ASSERT_EQ(catalogue.size(), 2u);
  const CatalogueEntry& second = catalogue.entry(1);
  // The second key and name are one character each, so index 1 is the terminator and everything
  // from there on must be 0.
  for (std::size_t i = 1; i < sizeof second.key; ++i) EXPECT_EQ(second.key[i], 0) << i;
  for (std::size_t i = 1; i < sizeof second.fileName; ++i) EXPECT_EQ(second.fileName[i], 0) << i;
}

struct LookupCase {
  const char* key;
  const char* fileName;  // null: not in the catalogue
};

TEST(CatalogueLookup, FindsTheFirstEntryWithTheWholeKey) {
  // The added line has an empty name: its lookup must give an empty string, which is different
  // from the null of an absent key.
  const TextureCatalogue catalogue = loaded(kExample + "empty =\n");
  // The near misses are a shorter key, a longer one, another letter case and a trailing blank.
  // "e5f1" is absent because that line's key is its whole text, and the 26 letters are longer than
  // a stored key can be.
  const LookupCase cases[] = {
      {"1f3a09c2", "brick_wall.bmp"}, {"b07e5d1", "grass_01.bmp"}, {"9a0c77f3", "sky.bmp"},
      {"e5f1", nullptr},              {"4c2d9e10", nullptr},       {"1F3A09C2", nullptr},
      {"1f3a", nullptr},              {"1f3a09c2 ", nullptr},      {"01f3a09c2", nullptr},
      {"", nullptr},                  {"empty", ""},               {"#note", "not_a_comment.bmp"},
      {"abcdefghijklmnopqrstuvwxyz", nullptr},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(catalogue.contains(c.key), c.fileName != nullptr);
    const char* found = catalogue.fileFor(c.key);
    if (c.fileName == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found, c.fileName);
    }
  }
}

TEST(CatalogueLoad, MissingFileGivesFalseAndNoEntries) {
  ScratchFolder folder;
  TextureCatalogue catalogue;
  // The path lies in a fresh folder where nothing was written. The lookups after it run on a
  // catalogue without entries, which must answer and not fail.
  EXPECT_FALSE(catalogue.load((folder.path() / "missing.cfg").string().c_str()));
  EXPECT_EQ(catalogue.size(), 0u);
  EXPECT_FALSE(catalogue.contains("0"));
  EXPECT_EQ(catalogue.fileFor("0"), nullptr);
}

TEST(CatalogueLoad, FolderDoesNotOpen) {
  ScratchFolder folder;
  TextureCatalogue catalogue;
  EXPECT_FALSE(catalogue.load(folder.path().string().c_str()));
}

}  // namespace
