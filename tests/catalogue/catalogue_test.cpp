#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "allocation_failure.h"
#include "catalogue/catalogue_findings.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/texture_catalogue.h"
#include "case_name.h"
#include "scratch.h"
#include "threads.h"

namespace {

using testing_support::AllocationFailure;
using testing_support::ScratchFolder;
using testing_support::WorkingDirectory;
using Entries = std::vector<std::pair<std::string, std::string>>;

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
  EXPECT_TRUE(catalogue.load(folder.write("config.cfg", bytes).string().c_str()));
  return catalogue;
}

std::string bytes(std::initializer_list<std::string_view> parts) {
  std::string result;
  for (std::string_view part : parts) result += part;
  return result;
}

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
const std::string kFullLine = "k = " + kName255;

// Comment lines up to byte `at` of the file, so that what follows starts there.
std::string commentsUpTo(std::size_t at) {
  std::string comments;
  while (at - comments.size() >= 100) comments += ";" + std::string(98, 'x') + "\n";
  const std::size_t rest = at - comments.size();
  if (rest == 1) comments += "\n";
  if (rest >= 2) comments += ";" + std::string(rest - 2, 'x') + "\n";
  return comments;
}

// `line` placed so that its last character is the last byte of the file's first block.
std::string endingTheFirstBlock(const std::string& line, const std::string& after) {
  return commentsUpTo(kCatalogueBlockBytes - line.size()) + line + after;
}

// `text` placed so that it starts the file's second block.
std::string startingTheSecondBlock(const std::string& text) {
  return commentsUpTo(kCatalogueBlockBytes) + text;
}

const std::string kName200(200, 'm');

const ReadingCase kReadingCases[] = {
    {"example", kExample, kExampleEntries},
    {"example_crlf", withCrLf(kExample), kExampleEntries},
    {"cr_cr_lf_keeps_one_cr", "k = a.bmp\r\r\n", {{"k", "a.bmp\r"}}},
    {"lone_cr_stays", "k = a\rb.bmp\nl = c.bmp\r", {{"k", "a\rb.bmp"}, {"l", "c.bmp\r"}}},
    {"crlf_split_across_reads", endingTheFirstBlock("k = a.bmp\r", "\nnext = n.bmp\n"),
     {{"k", "a.bmp"}, {"next", "n.bmp"}}},
    {"lone_cr_ends_a_read", endingTheFirstBlock("k = a.bmp\r", "b.bmp\n"), {{"k", "a.bmp\rb.bmp"}}},
    {"cr_then_ctrl_z_across_reads", endingTheFirstBlock("k = a.bmp\r", "\x1A" "z = z.bmp\n"),
     {{"k", "a.bmp\r"}}},
    {"ctrl_z_starts_a_read", startingTheSecondBlock("\x1A" "z = z.bmp\n"), {}},
    {"line_of_259_across_reads",
     commentsUpTo(kCatalogueBlockBytes - 100) + kFullLine + "t = tail.bmp\n",
     {{"k", kName255}, {"t", "tail.bmp"}}},
    {"nul_starts_a_read", endingTheFirstBlock("k = a", bytes({std::string_view("\0", 1), "b.bmp\n"})),
     {{"k", "a"}}},
    {"line_across_reads", commentsUpTo(kCatalogueBlockBytes - 100) + "k = " + kName200 + "\r\nl = b.bmp\r\n",
     {{"k", kName200}, {"l", "b.bmp"}}},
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
  EXPECT_EQ(entriesOf(loaded(c.file)), c.entries);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueReading, ::testing::ValuesIn(kReadingCases),
                         testing_support::CaseName());

// The entries the plain line reader gives, one line at a time, each line copied and split.
Entries entriesLineByLine(const std::string& file) {
  ScratchFolder folder;
  std::FILE* stream = std::fopen(folder.write("config.cfg", file).string().c_str(), "rb");
  Entries entries;
  CatalogueLineReader reader(stream);
  CatalogueLine line;
  CatalogueEntry entry;
  while (reader.next(line)) {
    if (parseCatalogueLine(line, entry) == CatalogueLineKind::entry) entries.emplace_back(entry.key, entry.fileName);
  }
  std::fclose(stream);
  return entries;
}

// Lines of every kind the rules tell apart, some near 259 characters, strewn so that they
// end, begin and break at the reader's block ends: the load, which reads most lines in
// place, gives what the plain reader gives.
TEST(CatalogueReading, InPlaceAgreesWithTheLineReaderOverRandomFiles) {
  std::mt19937 random(20261225);
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::string pieces[] = {"k", "1f3a09c2", " ", "=", " = ", "a.bmp", ";", "#", "\t", "\r",
                                "\n", "\r\n", std::string(1, '\0'), "\v", "\f", "\xEF\xBB\xBF", "x=y"};
  for (int file = 0; file < 40; ++file) {
    SCOPED_TRACE("file " + std::to_string(file));
    std::string text = commentsUpTo(kCatalogueBlockBytes - 300 - below(200));
    while (text.size() < 2 * kCatalogueBlockBytes + 600) {
      switch (below(6)) {
        case 0: text += std::string(250 + below(12), 'n') + (below(2) ? "\n" : "\r\n"); break;
        case 1: text += "k = " + std::string(below(300), 'm') + "\r\n"; break;
        default: text += pieces[below(std::size(pieces))];
      }
    }
    if (below(4) == 0) text += "\x1A" "z = after.bmp\n";
    EXPECT_EQ(entriesOf(loaded(text)), entriesLineByLine(text));
  }
}

// The findings on a catalogue, as the module's load makes them.
std::vector<std::string> loadFindings(const std::string& file, std::size_t most = 100000,
                                      std::size_t* leftOut = nullptr) {
  ScratchFolder folder;
  CatalogueFindings findings(most);
  TextureCatalogue catalogue;
  EXPECT_TRUE(catalogue.load(folder.write("config.cfg", file).string().c_str(), &findings));
  findings.finish();
  if (leftOut != nullptr) *leftOut = findings.leftOut();
  std::vector<std::string> lines;
  for (const CatalogueFinding& finding : findings.findings()) {
    lines.push_back(std::to_string(finding.line) + ": " + finding.text);
  }
  return lines;
}

// The same, each line copied by the plain reader.
std::vector<std::string> lineByLineFindings(const std::string& file) {
  ScratchFolder folder;
  std::FILE* stream = std::fopen(folder.write("config.cfg", file).string().c_str(), "rb");
  CatalogueFindings findings(100000);
  CatalogueLineReader reader(stream);
  reader.watch(&findings);
  CatalogueLine line;
  while (reader.next(line)) {
  }
  std::fclose(stream);
  findings.finish();
  std::vector<std::string> lines;
  for (const CatalogueFinding& finding : findings.findings()) {
    lines.push_back(std::to_string(finding.line) + ": " + finding.text);
  }
  return lines;
}

// The load reads most lines in place, yet finds on random files, their lines breaking at
// the block ends, what a reading of every line finds: the same lines, numbered alike.
TEST(CatalogueFindings, InPlaceAgreeWithTheLineReaderOverRandomFiles) {
  std::mt19937 random(20270103);
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::string pieces[] = {"k", "1f3a09c2", "a1", " ", "=", " = ", "a.bmp", ";", "\t",
                                "\r", "\n", "\r\n", std::string(1, '\0'), "\xEF\xBB\xBF", "0x1F",
                                "\n7 = a.bmp\n", "\nAB = b.bmp\n"};
  std::size_t found = 0;
  for (int file = 0; file < 40; ++file) {
    SCOPED_TRACE("file " + std::to_string(file));
    std::string text = commentsUpTo(kCatalogueBlockBytes - 300 - below(200));
    while (text.size() < 2 * kCatalogueBlockBytes + 600) {
      switch (below(6)) {
        case 0: text += std::string(250 + below(12), 'n') + (below(2) ? "\n" : "\r\n"); break;
        case 1: text += "k = " + std::string(below(300), 'm') + "\r\n"; break;
        default: text += pieces[below(std::size(pieces))];
      }
    }
    if (below(4) == 0) text += "\x1A" "z = after.bmp\n";
    const std::vector<std::string> inPlace = loadFindings(text);
    EXPECT_EQ(inPlace, lineByLineFindings(text));
    found += inPlace.size();
  }
  EXPECT_GT(found, 40u) << "the files hold faults to find";
}

struct FindingsCase {
  const char* name;
  std::string file;
  std::vector<std::string> findings;
};
TEXLIFT_PRINTS_AS_NAME(FindingsCase)

const std::string kBlockEnd = commentsUpTo(kCatalogueBlockBytes - 1);
const unsigned kBlockEndLine =
    static_cast<unsigned>(std::count(kBlockEnd.begin(), kBlockEnd.end(), '\n')) + 1;

const std::string kThreeBlocks = commentsUpTo(3 * kCatalogueBlockBytes);

// Where a block or the reader's line ends inside what the findings look at.
const FindingsCase kFindingsCases[] = {
    {"cr_lf_across_the_block_end", kBlockEnd + "\r\n", {}},
    // Three lone CRs, fewer than the LFs before them: a line of blanks alone.
    {"lone_crs_across_the_block_end", kBlockEnd + "\r\r\r",
     {std::to_string(kBlockEndLine) + ": no equals sign: the module makes no entry of this line"}},
    {"ctrl_z_in_the_second_block",
     kBlockEnd + "\n" + std::string(70000, ';') + "\x1A" "\n7 = a.bmp",
     {std::to_string(kBlockEndLine + 1) + ": a Ctrl-Z byte ends the file for the module: the 10 "
      "bytes behind it, with 1 entry, are never read"}},
    {"ctrl_z_with_a_block_behind_it", "\x1A" + std::string(70000, ' ') + "\n7 = a.bmp\n8",
     {"1: a Ctrl-Z byte ends the file for the module: the 70012 bytes behind it, with 1 entry, "
      "are never read"}},
    // The rest of a long line is read in place, and its notes say where it starts.
    {"rest_of_a_long_line_repeats_a_key", "7 = b.bmp\n;" + std::string(258, 'c') + "7 = a.bmp\n",
     {"2: from character 260: key '7' is already on line 1: this entry is never used"}},
    {"duplicate_far_behind", "7 = a.bmp\n" + kThreeBlocks + "7 = b.bmp\n",
     {std::to_string(2 + std::count(kThreeBlocks.begin(), kThreeBlocks.end(), '\n')) +
      ": key '7' is already on line 1: this entry is never used"}},
};

class CatalogueFindingsAt : public ::testing::TestWithParam<FindingsCase> {};

TEST_P(CatalogueFindingsAt, TheBlockEnds) {
  EXPECT_EQ(loadFindings(GetParam().file), GetParam().findings);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueFindingsAt, ::testing::ValuesIn(kFindingsCases),
                         testing_support::CaseName());

// A CR that ends one block and the LF that begins the next are one line end, whether the
// load's pieces count them or the bytes alone do, as texlift check's do.
TEST(CatalogueFindings, CountLoneCrsAcrossTheBlockEnd) {
  const std::string file = std::string(kCatalogueBlockBytes, '\r') + "\n\r";
  const std::string note =
      "ends its lines with a lone CR (65536 times), which the module does not take for a line "
      "end: it reads everything up to each LF as one line; save it with LF or CR LF line ends";
  const std::vector<std::string> found = loadFindings(file);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0], "0: " + note);
  CatalogueBytes bytes;
  const auto* data = reinterpret_cast<const unsigned char*>(file.data());
  bytes.block(data, kCatalogueBlockBytes);
  bytes.block(data + kCatalogueBlockBytes, file.size() - kCatalogueBlockBytes);
  const std::vector<CatalogueFinding> alone = bytes.findings();
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].text, note);
}

// Many keys, each a number in the duplicates' table, and their notes bounded: the file's own
// note comes first, the rest are counted.
TEST(CatalogueFindings, AreBoundedTheFilesOwnFirst) {
  std::string file = "\xEF\xBB\xBF; a pack\n";  // a first line that makes no entry
  for (int key = 1; key <= 3000; ++key) file += std::to_string(key) + " = a.bmp\n";
  for (int key = 1; key <= 3000; ++key) file += std::to_string(key) + " = b.bmp\n";
  std::size_t leftOut = 0;
  const std::vector<std::string> found = loadFindings(file, 2000, &leftOut);
  ASSERT_EQ(found.size(), 2000u);
  EXPECT_EQ(found[0], "0: begins with a UTF-8 byte-order mark, which the module reads as part of "
                      "the first line: save it without one");
  EXPECT_EQ(found[1], "1: no equals sign: the module makes no entry of this line");
  EXPECT_EQ(found[2], "3002: key '1' is already on line 2: this entry is never used");
  EXPECT_EQ(found.back(), "4999: key '1998' is already on line 1999: this entry is never used");
  EXPECT_EQ(leftOut, 1002u);
}

TEST(CatalogueEntries, AreZeroBehindTheirTerminators) {
  const TextureCatalogue catalogue = loaded("abcdefghijklmnopqrstuvwxy = long.bmp\nk = a\n");
  ASSERT_EQ(catalogue.size(), 2u);
  const CatalogueEntry& second = catalogue.entry(1);
  for (std::size_t i = 1; i < sizeof second.key; ++i) EXPECT_EQ(second.key[i], 0) << i;
  for (std::size_t i = 1; i < sizeof second.fileName; ++i) EXPECT_EQ(second.fileName[i], 0) << i;
}

struct LookupCase {
  const char* key;
  const char* fileName;  // null: not in the catalogue
};

TEST(CatalogueLookup, FindsTheFirstEntryWithTheWholeKey) {
  const TextureCatalogue catalogue = loaded(kExample + "empty =\n");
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

// The plain answer every lookup must give: a walk from the first entry to the first whose
// key is the whole key.
const std::string* firstMatch(const Entries& entries, const std::string& key) {
  for (const auto& [entryKey, fileName] : entries) {
    if (entryKey == key) return &fileName;
  }
  return nullptr;
}

// A catalogue of random lines: short keys over a few letters, so that keys repeat, begin one
// another and, past 19 characters, repeat once cut; each data line names a file of its own.
// Also the keys to look up: every key written, and near misses of each.
struct RandomCatalogue {
  std::string file;
  std::vector<std::string> lookups;
};

RandomCatalogue randomCatalogue(std::mt19937& random, int lines, bool crLf) {
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  RandomCatalogue catalogue;
  for (int line = 0; line < lines; ++line) {
    const int length = below(4) == 0 ? 17 + below(8) : 1 + below(4);
    std::string key;
    for (int i = 0; i < length; ++i) key += "01aB"[below(4)];
    const char* const separators[] = {" = ", "=", "\t=  ", " words = "};
    const char* const lineEnd = crLf ? "\r\n" : "\n";
    switch (below(8)) {
      case 0: catalogue.file += "; " + key + " = comment.bmp" + lineEnd; break;
      case 1: catalogue.file += " " + key + " = skipped.bmp" + lineEnd; break;
      case 2: catalogue.file += key + lineEnd; break;
      default:
        catalogue.file += key + separators[below(4)] + "n" + std::to_string(line) + ".bmp" + lineEnd;
    }
    catalogue.lookups.push_back(key);
    catalogue.lookups.push_back(key.substr(0, 19));
    catalogue.lookups.push_back(key.substr(0, key.size() - 1));
    catalogue.lookups.push_back(key + "0");
    std::string otherCase = key;
    for (char& c : otherCase) c = static_cast<char>(std::islower(c) ? std::toupper(c) : std::tolower(c));
    catalogue.lookups.push_back(otherCase);
  }
  return catalogue;
}

TEST(CatalogueLookup, AgreesWithAPlainWalkOverRandomCatalogues) {
  std::mt19937 random(20261223);
  for (const int lines : {0, 1, 2, 3, 5, 12, 40, 300, 1200}) {
    for (const bool crLf : {false, true}) {
      SCOPED_TRACE(std::to_string(lines) + (crLf ? " lines, CR LF" : " lines, LF"));
      const RandomCatalogue made = randomCatalogue(random, lines, crLf);
      const TextureCatalogue catalogue = loaded(made.file);
      const Entries entries = entriesOf(catalogue);
      for (const std::string& key : made.lookups) {
        const std::string* expected = firstMatch(entries, key);
        const char* found = catalogue.fileFor(key.c_str());
        ASSERT_EQ(found != nullptr, expected != nullptr) << "key '" << key << "'";
        ASSERT_EQ(catalogue.contains(key.c_str()), expected != nullptr) << "key '" << key << "'";
        if (expected != nullptr) {
          ASSERT_EQ(found, *expected) << "key '" << key << "'";
        }
      }
    }
  }
}

struct MemoryCase {
  const char* name;
  std::string file;
};
TEXLIFT_PRINTS_AS_NAME(MemoryCase)

std::string repeated(const std::string& line, int times) {
  std::string file;
  for (int i = 0; i < times; ++i) file += line;
  return file;
}

std::string numberedLines(int count) {
  std::string file = "; generated\r\n";
  for (int i = 0; i < count; ++i) {
    if (i % 10 == 0) file += "; a comment between the entries\r\n";
    file += std::to_string(0x10000000 + i) + " = texture_" + std::to_string(i) + ".bmp\r\n";
  }
  return file;
}

const MemoryCase kMemoryCases[] = {
    // Every piece of 259 characters an entry: a 19-character key inside a 258-character name.
    {"longest_pieces", repeated("=" + std::string(258, 'n'), 300)},
    {"longest_key_and_name_apart", repeated(std::string(19, 'k') + " =" + std::string(237, 'n') + "\n", 300)},
    {"shortest_entries", repeated("=\n", 3000)},
    {"typical_lines", numberedLines(3000)},
    {"one_entry_among_comments", repeated(";" + std::string(250, 'c') + "\n", 400) + "k = a.bmp\n"},
    {"one_entry", "k = a.bmp\n"},
    {"duplicates", repeated("k = a.bmp\n", 2000)},
    {"no_entry", "; only a comment\n"},
};

class CatalogueMemory : public ::testing::TestWithParam<MemoryCase> {};

// With its index the catalogue holds no more than a plain array of entries would.
TEST_P(CatalogueMemory, TakesNoMoreThanAnArrayOfEntries) {
  const TextureCatalogue catalogue = loaded(GetParam().file);
  EXPECT_LE(catalogue.memoryBytes(), sizeof(CatalogueEntry) * catalogue.size())
      << catalogue.size() << " entries";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueMemory, ::testing::ValuesIn(kMemoryCases),
                         testing_support::CaseName());

struct OutOfMemoryCase {
  const char* name;
  std::string first;   // loaded while memory lasts
  std::string second;  // loaded when it has run out
};
TEXLIFT_PRINTS_AS_NAME(OutOfMemoryCase)

const OutOfMemoryCase kOutOfMemoryCases[] = {
    // No room even for the second file's entries.
    {"before_the_entries", "1 = a.bmp\n", numberedLines(50)},
    // The entries fit the room the first load left; only their index does not.
    {"while_indexing", numberedLines(300), "z = z.bmp\n"},
};

class CatalogueOutOfMemory : public ::testing::TestWithParam<OutOfMemoryCase> {};

TEST_P(CatalogueOutOfMemory, AppendsNothing) {
  ScratchFolder folder;
  folder.write("a.cfg", GetParam().first);
  folder.write("b.cfg", GetParam().second);
  const WorkingDirectory inside(folder.path());  // short paths: opening them takes no memory
  TextureCatalogue catalogue;
  ASSERT_TRUE(catalogue.load("a.cfg"));
  const Entries before = entriesOf(catalogue);
  {
    const AllocationFailure noMemory;
    EXPECT_FALSE(catalogue.load("b.cfg")) << "a catalogue that does not fit is a failure";
  }
  EXPECT_EQ(entriesOf(catalogue), before);
  for (const auto& [key, fileName] : before) EXPECT_STREQ(catalogue.fileFor(key.c_str()), fileName.c_str());
  EXPECT_FALSE(catalogue.contains("z"));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueOutOfMemory, ::testing::ValuesIn(kOutOfMemoryCases),
                         testing_support::CaseName());

TEST(CatalogueLookup, TakesNoMemory) {
  const TextureCatalogue catalogue = loaded(kExample);
  const std::string longKey(40, 'a');
  const AllocationFailure noMemory;
  EXPECT_STREQ(catalogue.fileFor("1f3a09c2"), "brick_wall.bmp");
  EXPECT_TRUE(catalogue.contains("9a0c77f3"));
  EXPECT_EQ(catalogue.fileFor("fedcba98"), nullptr);
  EXPECT_EQ(catalogue.fileFor(longKey.c_str()), nullptr);
}

// The index is built after the load: a catalogue moved before its first lookup takes the
// whole index with it.
TEST(CatalogueLookup, AMovedCatalogueFindsItsEntries) {
  ScratchFolder folder;
  TextureCatalogue loadedHere;
  ASSERT_TRUE(loadedHere.load(folder.write("config.cfg", kExample).string().c_str()));
  const TextureCatalogue moved(std::move(loadedHere));
  EXPECT_STREQ(moved.fileFor("1f3a09c2"), "brick_wall.bmp");
  EXPECT_STREQ(moved.fileFor("9a0c77f3"), "sky.bmp");
  EXPECT_EQ(moved.fileFor("fedcba98"), nullptr);
}

// The module builds the index on a thread of its own while the game may already be looking
// up: a lookup meanwhile waits for the whole index, whichever thread builds it.
TEST(CatalogueThreads, LookupsWhileTheIndexIsBuiltFindEveryEntry) {
  constexpr int kEntries = 200000;
  ScratchFolder folder;
  TextureCatalogue catalogue;
  ASSERT_TRUE(catalogue.load(folder.write("config.cfg", numberedLines(kEntries)).string().c_str()));
  constexpr int kThreads = 5;
  std::atomic<int> ready{0};
  std::atomic<int> wrong{0};
  testing_support::runThreads(kThreads, [&](int thread) {
    for (++ready; ready < kThreads;) {}
    if (thread == 0) return catalogue.buildIndex();  // as the module's own thread does
    for (int i = kEntries - thread; i >= 0; i -= 997) {
      const std::string key = std::to_string(0x10000000 + i);
      const char* found = catalogue.fileFor(key.c_str());
      if (found == nullptr || found != "texture_" + std::to_string(i) + ".bmp") ++wrong;
    }
  });
  EXPECT_EQ(wrong, 0) << "lookups that did not find their entry";
}

}  // namespace
