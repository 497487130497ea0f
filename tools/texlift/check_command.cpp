// texlift check: the pack analysis in words, one note a line, and a summary.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "command.h"
#include "pack_analysis.h"

namespace tool {
namespace {

constexpr const char* kCheckHelp =
    "Reads DIR/config.cfg (DIR defaults to textures), or the catalogue FILE.cfg, exactly as\n"
    "the module reads it and reports, by physical line, everything that will not work the\n"
    "way it looks:\n"
    "  the file's encoding (a UTF-8 byte-order mark, UTF-16, lone CR line ends, a Ctrl-Z);\n"
    "  lines the module skips (beginning with a space), data lines without an equals sign,\n"
    "  a NUL byte, which ends a line, lines longer than 259 characters (the rest is read as\n"
    "  a line of its own);\n"
    "  keys that can never match (the module's keys are lower-case hexadecimal, 1 to 8\n"
    "  digits, no leading zeros, no 0x), with the key it would match, and duplicates;\n"
    "  file names with tabs, trailing blanks or CRs, names leading out of the pack, names\n"
    "  that are not ASCII, that differ from the disk's only by case, or that are too long\n"
    "  for the module's path buffer;\n"
    "  files that do not exist, are a directory or a device, or cannot be read (the texture\n"
    "  is kept), files that would end the game with \"Wrong bitmap format\", and files the\n"
    "  module copies in wrongly: short, or laid out as other programs write bitmaps.\n"
    "The summary counts the entries by what the module does with them.\n"
    "\n"
    "Exit status: 0 the pack does what it says, 1 something in it does not (an entry that\n"
    "is never used, a line of data that makes no entry, a file missing, wrong or ending the\n"
    "game, the encoding, a Ctrl-Z that hides entries, no usable entry), 2 bad usage or a\n"
    "catalogue that cannot be opened.\n";

int checkPack(const std::string& named) {
  const PackLocation location = locatePack(named);
  PackAnalysis analysis;
  std::string reason;
  if (!analysePack(location, analysis, reason)) {
    return usageError("cannot open '" + location.catalogue + "': it " + reason);
  }
  for (const Note& note : analysis.notes) {
    if (note.line == 0) say(stdout, "%s: %s\n", analysis.catalogue.c_str(), note.text.c_str());
    else say(stdout, "%s:%u: %s\n", analysis.catalogue.c_str(), note.line, note.text.c_str());
  }
  const std::size_t notes = analysis.notes.size();
  say(stdout, "%s: %s; %zu %s\n", analysis.catalogue.c_str(), summaryWords(analysis).c_str(), notes,
      notes == 1 ? "note" : "notes");
  return analysis.sound() ? kDone : kNotFound;
}

}  // namespace

Command addCheckCommand(CLI::App& tool) {
  CLI::App& line = addCommand(
      tool, "check", "what in a pack will not work, before the game finds out", kCheckHelp);
  auto pack = std::make_shared<std::string>("textures");
  addArgument(line, "DIR|FILE.cfg", *pack,
              "the pack's folder, holding config.cfg (default: textures), or a catalogue")
      ->required(false);
  return {&line, [pack] { return checkPack(*pack); }};
}

}  // namespace tool
