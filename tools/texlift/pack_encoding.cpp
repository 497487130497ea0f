// The catalogue's bytes as a whole: the module reads one byte a character, LF ends a line,
// the first Ctrl-Z ends the file, and no byte-order mark means anything to it.
#include <algorithm>
#include <string>

#include "pack_checks.h"

namespace tool {
namespace {

constexpr std::size_t kSampleBytes = 512;

// UTF-16 without its mark still shows: one byte of nearly every pair is NUL.
const char* utf16Order(const std::string& bytes) {
  // rfind with position 0 compares only the start of the text. A mark settles the question without
  // counting NULs.
  if (bytes.rfind("\xFF\xFE", 0) == 0) return "little-endian";
  if (bytes.rfind("\xFE\xFF", 0) == 0) return "big-endian";
  // Rounded down to an even number, so that both halves of the pairs are counted equally often: 7
  // bytes give a sample of 6.
  const std::size_t sample = std::min(bytes.size(), kSampleBytes) & ~std::size_t{1};
  if (sample < 4) return nullptr;
  std::size_t nulls[2] = {0, 0};
  for (std::size_t i = 0; i < sample; ++i) nulls[i % 2] += bytes[i] == '\0';
  const std::size_t pairs = sample / 2;
  // At least half of the high bytes must be NUL and at most an eighth of the low ones: in a full
  // sample of 256 pairs, 128 or more against 32 or fewer. A run of plain NUL bytes fails the
  // second test for both orders.
  if (nulls[1] * 2 >= pairs && nulls[0] * 8 <= pairs) return "little-endian";
  if (nulls[0] * 2 >= pairs && nulls[1] * 8 <= pairs) return "big-endian";
  return nullptr;
}

// Lines the module would take for entries: not skipped, with an equals sign.
std::size_t entriesIn(const std::string& text) {
  std::size_t entries = 0;
  for (std::size_t start = 0; start < text.size();) {
    // The last line may lack its LF; find then gives npos, and the minimum turns that into the end
    // of the text.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    // A line that starts with CR is an empty one with a CR LF end.
    if (!line.empty() && line[0] != ';' && line[0] != ' ' && line[0] != '\r' &&
        line.find('=') != std::string::npos) {
      ++entries;
    }
    start = end + 1;
  }
  return entries;
}

}  // namespace

EncodingVerdict judgeEncoding(const std::string& bytes) {
  EncodingVerdict verdict;
  const std::size_t end = bytes.find('\x1A');
  // Only what stands before the Ctrl-Z is judged for encoding and line ends. Without one, end is
  // npos and the text is the whole file.
  const std::string text = bytes.substr(0, end);
  if (const char* order = utf16Order(text)) {
    verdict.utf16 = true;
    verdict.notes.push_back({0, -1, Severity::fault,
                             std::string("is UTF-16 (") + order +
                                 "), which the module reads one byte at a time: save it as "
                                 "ANSI, or as UTF-8 without a byte-order mark"});
  } else if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
    verdict.notes.push_back({0, -1, Severity::fault,
                             "begins with a UTF-8 byte-order mark, which the module reads as "
                             "part of the first line: save it without one"});
  }
  std::size_t lineFeeds = 0, loneReturns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') ++lineFeeds;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ++loneReturns;
  }
  // A few stray CRs in a file with proper line ends are let pass. UTF-16 is left out because a NUL
  // separates its CR from its LF, so every CR would look alone.
  if (!verdict.utf16 && loneReturns > lineFeeds) {
    verdict.notes.push_back(
        {0, -1, Severity::fault,
         "ends its lines with a lone CR (" + std::to_string(loneReturns) +
             " times), which the module does not take for a line end: it reads " +
             (lineFeeds == 0 ? std::string("the whole file as one line")
                             : "everything up to each LF as one line") +
             "; save it with LF or CR LF line ends"});
  }
  // Blanks, line ends and further Ctrl-Z bytes behind the first one lose nothing, so they bring no
  // note.
  if (end != std::string::npos &&
      bytes.find_first_not_of(std::string(" \t\r\n\x1A", 5), end) != std::string::npos) {
    const std::size_t hidden = entriesIn(bytes.substr(end + 1));
    verdict.notes.push_back(
        {static_cast<unsigned>(lineFeeds + 1), -1, hidden == 0 ? Severity::warning : Severity::fault,
         "a Ctrl-Z byte ends the file for the module: the " +
             std::to_string(bytes.size() - end - 1) + " bytes behind it" +
             (hidden == 0 ? std::string(" are")
                          : ", with " + std::to_string(hidden) +
                                (hidden == 1 ? " entry, are" : " entries, are")) +
             " never read"});
  }
  return verdict;
}

}  // namespace tool
