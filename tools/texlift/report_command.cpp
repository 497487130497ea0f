// texlift report: the pack analysis as a page a pack author looks at.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "pack_analysis.h"
#include "paths.h"
#include "picture.h"
#include "report_page.h"
#include "report_pictures.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReportHelp =
    "Writes one page that shows the pack as the module will meet it: a summary, then a card\n"
    "for each catalogue entry in file order with its line, key, file name and state (in the\n"
    "words of texlift check), the game's own 256x256 picture when DIR/dump/KEY.bmp is there,\n"
    "and the replacement scaled down beside it; then the dumps no entry names yet, each key\n"
    "ready to copy. Filters by state, one for every card with notes (state=notes), and a\n"
    "search by key or file name; a link may carry them, as report.html#state=kept&q=wall.\n"
    "\n"
    "The page works offline: its pictures are PNG files in the folder beside it (FILE without\n"
    ".html, and -pictures). DIR defaults to textures, FILE to DIR/report.html.\n"
    "\n"
    "Nothing is lost: report writes over its own earlier page and pictures only, or over\n"
    "other files with --force; never over the catalogue, a file it names or a dump.\n"
    "\n"
    "Exit status: 0 the page is written, 2 bad usage, or a catalogue or page that cannot be\n"
    "opened or written.\n";

struct ReportOptions {
  std::string pack = "textures";
  // Empty means report.html in the pack's own folder; writeReport fills that in once the pack is
  // located.
  std::string page;
  bool force = false;
};

// A bar while the pictures are read, when a person is watching.
void showPictureProgress(std::size_t done, std::size_t total) {
  showProgress("pictures", done, total);
}

// Characters that may stand in a link as they are.
std::string linkText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Without the cast a byte above 127 could be negative and print as eight hex digits, cut short
    // by the four-character buffer. With it the bytes C3 A9 become %C3%A9, and a space becomes
    // %20.
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      out += escape;
    }
  }
  return out;
}

// A path as it compares with others: whole, normal, and in lower case, as
// Windows finds a file whatever the case.
std::string comparable(const std::string& path) {
  std::error_code failure;
  // The path need not exist, since this works on its text alone: textures/old/../A.BMP and
  // textures/a.bmp come out the same. An error is not reported, only whatever text results is
  // compared.
  std::string text = textOf(fs::absolute(pathOf(path), failure).lexically_normal());
  for (char& c : text) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Knows an earlier report by kReportPageMark within the first 512 bytes. reportPage puts the mark
// about 60 bytes in, ahead of any text of varying length, and it must stay that near the top. A
// file that cannot be read counts as not made by report, so it takes --force to replace it.
bool madeByReport(const fs::path& page) {
  std::vector<unsigned char> bytes;
  std::string reason;
  if (!readFile(textOf(page), bytes, reason, 1u << 30)) return false;
  const std::string head(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 512));
  return head.find(kReportPageMark) != std::string::npos;
}

// Why writing the page would lose a file, or empty when it would not. The pack's own files
// are never written over, --force or not.
std::string pageProblem(const std::string& page, const PackLocation& location,
                        const PackAnalysis& analysis, bool force) {
  const std::string shown = "'" + page + "'";
  const std::string target = comparable(page);
  // This and the checks in the two loops below come before force is looked at, which is what keeps
  // --force from lifting them.
  if (target == comparable(location.path)) return shown + " is the catalogue itself";
  for (const PackEntry& entry : analysis.entries) {
    const std::string named = joined(location.folder, nameAsWindowsReadsIt(entry.fileName));
    // The name as the catalogue gives it is compared even when no file was found for the entry, so
    // the page cannot land where a texture is expected. entry.file can be empty, and an empty path
    // is no file to compare with.
    if (target == comparable(named) || (!entry.file.empty() && target == comparable(entry.file))) {
      return shown + " is a file the catalogue names (line " + std::to_string(entry.line) + ")";
    }
  }
  for (const Dump& dump : analysis.dumps) {
    if (target == comparable(dump.file)) return shown + " is a dump of the game's";
  }
  std::error_code failure;
  const fs::path path = pathOf(page);
  if (!fs::exists(path, failure)) return {};
  if (fs::is_directory(path, failure)) return shown + " is a folder";
  if (force || madeByReport(path)) return {};
  return shown + " exists and was not made by texlift report; --force writes over it";
}

int writeReport(const ReportOptions& options) {
  const PackLocation location = locatePack(options.pack);
  PackAnalysis analysis;
  std::string reason;
  if (!analysePack(location, analysis, reason)) {
    return usageError("cannot open '" + location.catalogue + "': it " + reason);
  }
  const std::string page =
      options.page.empty() ? joined(location.folder, "report.html") : options.page;
  // Either kind of slash ends the folder part. For out/site.html the page name is site.html, the
  // folder name site-pictures and the folder out/site-pictures; for a bare site.html the folder is
  // just site-pictures.
  const std::size_t slash = page.find_last_of("\\/");
  const std::string pageName = slash == std::string::npos ? page : page.substr(slash + 1);
  // Searched in the page name alone, so a dot in a folder's name is not taken for an extension. A
  // name whose only dot comes first, such as .page, is kept whole.
  const std::size_t dot = pageName.rfind('.');
  const std::string folderName = (dot == std::string::npos || dot == 0 ? pageName : pageName.substr(0, dot)) + "-pictures";
  const std::string folder = (slash == std::string::npos ? "" : page.substr(0, slash + 1)) + folderName;

  // The first path is where the files are written. The second is what the page links to: relative
  // to the page, so the two can be moved together, and escaped for use in a link.
  ReportPictures pictures(folder, linkText(folderName));
  // Has to come before problem and make, which look only at the pictures asked for. The order of
  // asking also fixes the numbers in the PNG names.
  wantPictures(analysis, pictures);
  // Both checks run before make, which creates the folder and removes earlier pictures, so that
  // "nothing written" holds for either refusal.
  std::string problem = pageProblem(page, location, analysis, options.force);
  if (problem.empty()) problem = pictures.problem(options.force);
  if (!problem.empty()) return usageError(problem + "; nothing written");
  // Must run before reportPage: link gives an empty text for a picture not yet made, and every
  // card would show its placeholder.
  if (!pictures.make(onTerminal() ? showPictureProgress : nullptr, reason)) return usageError(reason);
  const std::string text = reportPage(analysis, pictures);
  if (!writeWhole(pathOf(page), std::vector<unsigned char>(text.begin(), text.end()), reason)) {
    return usageError("cannot write '" + page + "': " + reason);
  }
  say(stdout, "%s: %s\n", analysis.catalogue.c_str(), summaryWords(analysis).c_str());
  say(stdout, "wrote %s\n", page.c_str());
  // Faults found in the pack do not change the exit status; they are on the page and in the
  // summary line.
  return kDone;
}

}  // namespace

Command addReportCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "report",
                              "a page that shows the pack: every key, its pictures, its state",
                              kReportHelp);
  auto options = std::make_shared<ReportOptions>();
  // When the argument is left out, CLI11 does not touch options->pack, which keeps its textures
  // default.
  addArgument(line, "DIR|FILE.cfg", options->pack,
              "the pack's folder, holding config.cfg (default: textures), or a catalogue")
      ->required(false);
  line.add_option("-o,--output", options->page, "the page to write (default: DIR/report.html)")
      ->type_name("FILE");
  line.add_flag("--force", options->force, "write over a file texlift report did not make");
  return {&line, [options] { return writeReport(*options); }};
}

}  // namespace tool
