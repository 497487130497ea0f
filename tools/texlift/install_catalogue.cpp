#include "install_catalogue.h"

#include <cstring>

#include "catalogue/catalogue_reader.h"
#include "paths.h"
#include "platform/files.h"

namespace tool {
namespace {

constexpr char kBeginFront[] = "; pack ";
constexpr char kBeginBack[] = ", put in by texlift install: texlift uninstall ";
constexpr char kBeginEnd[] = " takes these lines out";
constexpr char kEndFront[] = "; end of pack ";

std::string beginLine(const std::string& pack) {
  return kBeginFront + pack + kBeginBack + pack + kBeginEnd;
}
std::string endLine(const std::string& pack) { return kEndFront + pack; }

// The text's lines, each without its LF and the CR in front of it.
struct Line {
  std::size_t start;
  std::size_t end;  // past its LF
  std::string text;
};
std::vector<Line> linesOf(const std::string& text) {
  std::vector<Line> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string::npos ? text.size() : feed + 1;
    std::string line = text.substr(start, (feed == std::string::npos ? text.size() : feed) - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back({start, end, line});
    start = end;
  }
  return lines;
}

// The text's own line end: that of its first line; a new file's as Notepad writes it.
std::string lineEndOf(const std::string& text) {
  const std::size_t feed = text.find('\n');
  return feed != std::string::npos && (feed == 0 || text[feed - 1] != '\r') ? "\n" : "\r\n";
}

}  // namespace

std::string packBegun(const std::string& line) {
  const std::size_t front = sizeof kBeginFront - 1;
  const std::size_t back = line.find(kBeginBack, front);
  if (line.rfind(kBeginFront, 0) != 0 || back == std::string::npos) return {};
  const std::string pack = line.substr(front, back - front);
  return line == beginLine(pack) ? pack : std::string();
}

std::vector<Block> blocksOf(const std::string& text) {
  std::vector<Block> blocks;
  const std::vector<Line> lines = linesOf(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string pack = packBegun(lines[i].text);
    if (pack.empty()) continue;
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      if (lines[j].text == endLine(pack)) {
        blocks.push_back({pack, static_cast<unsigned>(i + 1), static_cast<unsigned>(j + 1)});
        i = j;
        break;
      }
    }
  }
  return blocks;
}

std::string packAt(const std::vector<Block>& blocks, unsigned line) {
  for (const Block& block : blocks) {
    if (line >= block.first && line <= block.last) return block.pack;
  }
  return {};
}

std::string withBlock(const std::string& text, const std::string& pack,
                      const std::vector<std::string>& lines) {
  const std::string end = lineEndOf(text);
  std::string block = beginLine(pack) + end;
  for (const std::string& line : lines) block += line + end;
  return block + endLine(pack) + end + text;
}

bool withoutBlock(const std::string& text, const std::string& pack, std::string& without) {
  const std::vector<Line> lines = linesOf(text);
  for (const Block& block : blocksOf(text)) {
    if (block.pack != pack) continue;
    without = text.substr(0, lines[block.first - 1].start) + text.substr(lines[block.last - 1].end);
    return true;
  }
  return false;
}

std::vector<PlacedEntry> placedEntries(const std::string& path, const std::string& text) {
  std::vector<PlacedEntry> entries;
  const std::vector<Block> blocks = blocksOf(text);
  const platform::File file(openPath(path, "rb"));
  if (!file) return entries;
  CatalogueLineReader reader(file.get());
  CatalogueLine line;
  CatalogueEntry entry;
  while (reader.next(line)) {
    if (parseCatalogueLine(line, entry) != CatalogueLineKind::entry) continue;
    entries.push_back({entry.key, line.lineNumber, packAt(blocks, line.lineNumber)});
  }
  return entries;
}

}  // namespace tool
