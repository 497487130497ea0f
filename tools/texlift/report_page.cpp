/*
 * Builds the whole report page as one string from a finished analysis and the pictures already
 * made for it, reading and writing no files itself. reportPage first sorts the notes into those of
 * an entry and those of the catalogue file, then joins the head, summary, search box, file notes,
 * entry cards and uncatalogued dumps in that order. Keys, names and notes are escaped on their way
 * into the markup. A picture appears only where ReportPictures has a link for it, so its make has
 * to run first; otherwise a placeholder stands there.
 */
#include "report_page.h"

#include <string>

#include "command.h"
#include "pack_checks.h"
#include "report_style.h"

namespace tool {
namespace {

// Escapes both kinds of quote because the result also goes inside attributes. Each character is
// looked at once, so the & of an entity written here is not escaped again; a second call would do
// that, turning &lt; into &amp;lt;. Text must therefore pass through exactly once.
std::string html(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A catalogue text as check writes it, ready for the page.
std::string shown(const std::string& text) { return html(escaped(text.c_str())); }

// An empty link gives a box with the words of none in place of the image, under the same caption.
// The fixed width and height reserve the space before a lazily loaded picture arrives.
std::string figure(const std::string& link, const std::string& caption, const std::string& none) {
  const std::string picture =
      link.empty() ? "<div class=\"none\">" + html(none) + "</div>"
                   : "<img src=\"" + html(link) + "\" width=\"256\" height=\"256\" loading=\"lazy\" alt=\"" +
                         html(caption) + "\">";
  return "<figure>" + picture + "<figcaption>" + html(caption) + "</figcaption></figure>";
}

std::string noteList(const std::vector<const Note*>& notes) {
  // Without notes there is no list at all, rather than an empty one on the card.
  if (notes.empty()) return "";
  std::string out = "<ul class=\"entry-notes\">";
  for (const Note* note : notes) {
    out += std::string("<li class=\"") + (note->severity == Severity::fault ? "fault" : "warning") +
           "\">" + html(note->text) + "</li>";
  }
  return out + "</ul>";
}

std::string entryCard(const PackAnalysis& analysis, const ReportPictures& pictures,
                      std::size_t index, const std::vector<const Note*>& notes) {
  const PackEntry& entry = analysis.entries[index];
  const char* state = stateName(entry.state);
  // Null when no dump matches. dumpOf tries the entry's key first and then its matchKey, so the
  // dump found may have another key; the caption then names that key.
  const Dump* dump = dumpOf(analysis, entry);
  // link finds only what wantPictures asked for, file and Showing alike. Changing the Showing here
  // or for the replacement without changing it there would leave a placeholder on the card.
  const std::string game = dump ? pictures.link(dump->file, Showing::gameCorner) : "";
  const std::string gameCaption =
      dump && dump->key != entry.key ? "the game's own (dump " + dump->key + ")" : "the game's own";
  const std::string replacement =
      entry.file.empty() ? "" : pictures.link(entry.file, Showing::scaledDown);
  const char* noFile = entry.state == EntryState::stopsGame ? "the module cannot load this file"
                                                            : "no file the module can open";
  // data-name holds the file name as check writes it, a space, and its readable form, so either
  // can be matched. data-notes is set apart from data-state because a card in any state can have
  // notes.
  return "<article class=\"card " + std::string(state) + "\" data-state=\"" + state +
         "\" data-key=\"" + shown(entry.key) + "\" data-name=\"" + shown(entry.fileName) + " " +
         html(readableName(entry.fileName)) + "\"" + (notes.empty() ? "" : " data-notes=\"\"") +
         ">\n<div class=\"head\"><span class=\"line\">line " + std::to_string(entry.line) +
         "</span><code class=\"key\">" + shown(entry.key) + "</code><code class=\"name\">" +
         shown(entry.fileName) + "</code><span class=\"state\">" + html(stateWords(entry.state)) +
         "</span></div>\n" + noteList(notes) + "\n<div class=\"pictures\">" +
         figure(game, gameCaption, "no dump of this key yet") +
         figure(replacement,
                entry.state == EntryState::replacedWrongly
                    ? "as the module copies it, scaled down (black: not in the file)"
                    : "the replacement, scaled down",
                noFile) +
         "</div>\n</article>\n";
}

// A dump here has no entry, so there is no line, file name or replacement to show, and data-name
// stays empty. The button carries the key itself in data-key, beside the copy on show.
std::string todoCard(const Dump& dump, const ReportPictures& pictures) {
  return "<article class=\"card todo\" data-state=\"todo\" data-key=\"" + html(dump.key) +
         "\" data-name=\"\">\n<div class=\"head\"><code class=\"key select\">" + html(dump.key) +
         "</code><button class=\"copy\" data-key=\"" + html(dump.key) +
         "\">copy key</button><span class=\"state\">not yet catalogued</span></div>\n"
         "<div class=\"pictures\">" +
         figure(pictures.link(dump.file, Showing::gameCorner), "the game's own", "cannot be read") +
         "</div>\n</article>\n";
}

std::string summary(const PackAnalysis& analysis, std::size_t entriesWithNotes) {
  std::string out = "<nav class=\"summary\">";
  std::vector<Tally> buttons = tallies(analysis);
  // Every note is on a card or about the file, whatever the card's state.
  buttons.push_back({std::to_string(entriesWithNotes) + " with notes", "notes", entriesWithNotes});
  for (const Tally& tally : buttons) {
    const std::string filter = tally.filter.empty() ? "all" : tally.filter;
    // The words are split at the first space: "3 with notes" gives the count 3 and the label "with
    // notes". A tally's words need that space, since without one both parts would be the whole
    // text.
    const std::size_t space = tally.words.find(' ');
    out += "<button class=\"" + filter + (tally.count == 0 ? " zero" : "") + "\" data-filter=\"" + filter + "\"><span class=\"count\">" +
           tally.words.substr(0, space) + "</span>" + html(tally.words.substr(space + 1)) +
           "</button>";
  }
  return out + "</nav>\n";
}

}  // namespace

std::string reportPage(const PackAnalysis& analysis, const ReportPictures& pictures) {
  // One list for each entry, in the same order, so entryNotes[i] belongs to analysis.entries[i].
  // The lists point into analysis.notes, which must stay unchanged until the page is built.
  std::vector<std::vector<const Note*>> entryNotes(analysis.entries.size());
  std::vector<std::string> fileNotes;
  for (const Note& note : analysis.notes) {
    if (note.entry >= 0) {
      entryNotes[static_cast<std::size_t>(note.entry)].push_back(&note);
    } else {
      const std::string where = note.line == 0 ? "the file" : "line " + std::to_string(note.line);
      fileNotes.push_back(std::string("<li class=\"") +
                          (note.severity == Severity::fault ? "fault" : "warning") + "\"><b>" +
                          where + ":</b> " + html(note.text) + "</li>");
    }
  }
  const std::size_t faults = analysis.faults();
  std::size_t entriesWithNotes = 0;
  // Adds 0 or 1 for each entry, so it counts cards and not notes: entries with 2, 0 and 1 notes
  // give 2.
  for (const std::vector<const Note*>& notes : entryNotes) entriesWithNotes += !notes.empty();
  // The generator mark comes before the title because madeByReport searches only the first 512
  // bytes, and a long catalogue path ahead of it could push it out of reach.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n" +
      std::string(kReportPageMark) + "\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>texlift report: " + html(analysis.catalogue) + "</title>\n<style>" + kReportStyle +
      "</style>\n</head>\n<body data-filter=\"all\">\n<header class=\"top\"><h1>texlift report</h1>"
      "<p class=\"where\">" + html(analysis.catalogue) + ", as the module reads it</p>" +
      (faults == 0 ? "<p class=\"verdict sound\">Sound: the module does with every entry what the "
                     "catalogue says.</p>"
                   : "<p class=\"verdict unsound\">" + std::to_string(faults) +
                         (faults == 1 ? " thing" : " things") +
                         " in this pack will not work the way it looks (texlift check lists the "
                         "same).</p>") +
      "</header>\n<main>\n" + summary(analysis, entriesWithNotes) +
      "<div class=\"search\"><input id=\"search\" type=\"search\" placeholder=\"Search by key or "
      "file name\" aria-label=\"Search by key or file name\"><span id=\"shown\"></span></div>\n";
  if (!fileNotes.empty()) {
    page += "<section id=\"file\"><h2>The catalogue file</h2><ul class=\"file-notes\">";
    for (const std::string& note : fileNotes) page += note;
    page += "</ul></section>\n";
  }
  page += "<section id=\"entries\" class=\"filtered\"><h2>Entries, in file order</h2>\n<div class=\"cards\">\n";
  for (std::size_t i = 0; i < analysis.entries.size(); ++i) {
    page += entryCard(analysis, pictures, i, entryNotes[i]);
  }
  page += "</div></section>\n<section id=\"todo\" class=\"filtered\"><h2>Still to do: dumps no "
          "entry names yet</h2>\n<div class=\"cards\">\n";
  for (const Dump& dump : analysis.dumps) {
    // The same test as in wantPictures, so a picture has been asked for each dump shown here.
    if (!dump.catalogued) page += todoCard(dump, pictures);
  }
  // The script stands at the end of the body so that the cards, buttons and search box exist when
  // it runs.
  return page + "</div></section>\n</main>\n<script>" + kReportScript + "</script>\n</body>\n</html>\n";
}

}  // namespace tool
