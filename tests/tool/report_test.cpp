// texlift report: the page of a pack with every state, read as a file in both flavors, and
// loaded by headless Chromium in the host flavor, where its script runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "picture.h"
#include "pictures.h"
#include "png_files.h"
#include "scratch.h"
#include "tool_files.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Keys of the game's three pictures, and a pack that has an entry of every state for them
// and a dump that no entry names.
struct EveryStatePack {
  std::string brick = keyOf(surfaceWithPicture(0));
  std::string checker = keyOf(surfaceWithPicture(1));
  std::string lettering = keyOf(surfaceWithPicture(2));

  explicit EveryStatePack(const ScratchFolder& folder) {
    const std::string wall = textureFileBytes(stretchedCorner(surfaceWithPicture(0)));
    folder.write("pack/wall.bmp", wall);
    folder.write("pack/short.bmp", wall.substr(0, 1 << 20));
    std::string deep = textureFileBytes(replacementPixels(3));
    deep[28] = 24;
    folder.write("pack/deep.bmp", deep);
    for (int picture = 0; picture < kPictureCount; ++picture) {
      const std::vector<unsigned char> surface = surfaceWithPicture(picture);
      folder.write("pack/dump/" + keyOf(surface) + ".bmp", textureFileBytes(surface));
    }
    folder.write("pack/config.cfg", "; a pack with every state\n" +
                                        brick + " = wall.bmp\n" +          // 2 replaced
                                        lettering + " = lettering.bmp\n" +  // 3 kept
                                        "5e = deep.bmp\n"                   // 4 stops the game
                                        "0x" + brick + " = wall.bmp\n" +    // 5 never matches
                                        brick + " = <other>.bmp\n" +        // 6 duplicate
                                        "6f = short.bmp\n"                  // 7 replaced wrongly
                                        "7a = gr\xC3\xB6\xC3\x9F" "e.bmp\n");  // 8 kept
  }
  // data-state of each card, in page order: the entries, then the dump still to do.
  std::vector<std::string> states() const {
    return {"replaced", "kept", "stops", "never", "duplicate", "wrong", "kept", "todo"};
  }
};

ChildResult texlift(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
  const WorkingDirectory inside(folder.path());
  return runChild(siblingProgram("texlift"), arguments);
}

std::vector<std::string> all(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex expression(pattern);
  for (std::sregex_iterator i(text.begin(), text.end(), expression), end; i != end; ++i) {
    found.push_back((*i)[1].str());
  }
  return found;
}

TEST(Report, ACardForEachEntryInFileOrderThenTheDumpsStillToDo) {
  ScratchFolder folder;
  const EveryStatePack pack(folder);
  const ChildResult run = texlift(folder, {"report", "pack"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.output.find("wrote " + tool_testing::inFolder("pack", "report.html")), std::string::npos)
      << run.output;
  const std::string page = readBytes(folder.path() / "pack" / "report.html");
  EXPECT_EQ(all(page, "<article class=\"card [a-z]+\" data-state=\"([a-z]+)\""), pack.states());
  EXPECT_EQ(all(page, "data-state=\"[a-z]+\" data-key=\"([^\"]*)\""),
            (std::vector<std::string>{pack.brick, pack.lettering, "5e", "0x" + pack.brick,
                                      pack.brick, "6f", "7a", pack.checker}));
  EXPECT_EQ(all(page, "<span class=\"line\">line ([0-9]+)</span>"),
            (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(all(page, "<span class=\"state\">([^<]*)</span>"),
            (std::vector<std::string>{"replaced", "kept (file missing)", "would stop the game",
                                      "can never match", "duplicate: never used",
                                      "replaced wrongly", "kept (file missing)",
                                      "not yet catalogued"}));
  EXPECT_NE(page.find("key &#39;0x" + pack.brick + "&#39; can never match: a 0x prefix; write " +
                      pack.brick),
            std::string::npos)
      << "check's own words on the card";
  EXPECT_NE(page.find("<li class=\"warning\">file &#39;&lt;other&gt;.bmp&#39; does not exist"),
            std::string::npos)
      << "names escaped for HTML; a file that is never used is no fault of its own";
  // The summary, as check counts it, and the cards with notes.
  EXPECT_EQ(all(page, "<span class=\"count\">([0-9]+)</span>"),
            (std::vector<std::string>{"7", "1", "1", "2", "1", "1", "1", "1", "6"}));
  // Offline: every picture a file beside the page, and nothing from anywhere else.
  const std::vector<std::string> pictures = all(page, "<img src=\"([^\"]+)\"");
  EXPECT_EQ(pictures.size(), 8u) << "the game's own on four cards and the dump's, the "
                                    "replacement on two, the short file";
  for (const std::string& picture : pictures) {
    EXPECT_EQ(picture.rfind("report-pictures/", 0), 0u) << picture;
    EXPECT_EQ(readBytes(folder.path() / "pack" / picture).substr(0, 8), "\x89PNG\r\n\x1A\n")
        << picture;
  }
  for (const char* outside : {"http:", "https:", "//", "<link", "@import", "src=\"/"}) {
    EXPECT_EQ(page.find(std::string("=\"") + outside), std::string::npos) << outside;
  }
}

TEST(Report, ShowsPngEntriesAsTheModuleReadsThem) {
  ScratchFolder folder;
  const std::string brick = keyOf(surfaceWithPicture(0));
  folder.write("pack/wall.png", pngFileBytes(picturePixels(4), 1024, 1024));
  folder.write("pack/small.png", pngFileBytes(picturePixels(4), 512, 512));
  folder.write("pack/dump/" + brick + ".bmp", textureFileBytes(surfaceWithPicture(0)));
  folder.write("pack/config.cfg", brick + " = wall.png\n5e = small.png\n");
  const ChildResult run = texlift(folder, {"report", "pack"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string page = readBytes(folder.path() / "pack" / "report.html");
  EXPECT_EQ(all(page, "<span class=\"state\">([^<]*)</span>"),
            (std::vector<std::string>{"replaced", "would stop the game"}));
  EXPECT_NE(page.find("it is a PNG of 512x512; a picture must be 1024x1024"), std::string::npos);
  const std::vector<std::string> pictures = all(page, "<img src=\"([^\"]+)\"");
  ASSERT_EQ(pictures.size(), 2u) << "the game's own and the picture, on the replaced card";
  tool::Picture shown;
  std::string reason;
  ASSERT_TRUE(tool::loadPicture(folder.path() / "pack" / pictures[1], std::nullopt, shown, reason))
      << reason;
  EXPECT_EQ(shown.width, 256);
  // Each shown pixel is a 4x4 block of the picture as the module converts it; its top-left
  // block's green, 6 bits in 5-6-5, lies within a level of the picture's own.
  const std::vector<unsigned char> rgba = picturePixels(4);
  int sum = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) sum += rgba[(y * 1024 + x) * 4 + 1];
  }
  EXPECT_NEAR(shown.rgb[1], sum / 16, 5);
}

TEST(Report, ThePageWhereItIsToldAndNoStalePictures) {
  ScratchFolder folder;
  const EveryStatePack pack(folder);
  ASSERT_EQ(texlift(folder, {"report", "pack", "-o", "out/page.html"}).exitCode, 0);
  const fs::path pictures = folder.path() / "out" / "page-pictures";
  fs::copy_file(pictures / "game-1.png", pictures / "game-99.png");
  folder.write("out/page-pictures/game-98.png", "the author's own, by chance so named");
  folder.write("out/page-pictures/mine.txt", "the author's own");
  const ChildResult run = texlift(folder, {"report", "pack/config.cfg", "-o", "out/page.html"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string page = readBytes(folder.path() / "out" / "page.html");
  EXPECT_NE(page.find("src=\"page-pictures/game-1.png\""), std::string::npos);
  EXPECT_FALSE(fs::exists(pictures / "game-99.png")) << "an earlier report's";
  EXPECT_EQ(readBytes(pictures / "game-98.png"), "the author's own, by chance so named");
  EXPECT_TRUE(fs::exists(pictures / "mine.txt"));
  EXPECT_FALSE(fs::exists(folder.path() / "pack" / "report.html"));
}

// An earlier picture of a name the page has again is written over; one whose texture no
// longer reads must go all the same.
TEST(Report, NoEarlierPictureOfADumpThatNoLongerReads) {
  ScratchFolder folder;
  const EveryStatePack pack(folder);
  ASSERT_EQ(texlift(folder, {"report", "pack"}).exitCode, 0);
  const fs::path pictures = folder.path() / "pack" / "report-pictures";
  ASSERT_TRUE(fs::exists(pictures / "game-1.png"));
  folder.write("pack/dump/" + pack.brick + ".bmp", "no longer a texture");
  const ChildResult run = texlift(folder, {"report", "pack"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_FALSE(fs::exists(pictures / "game-1.png"));
  EXPECT_TRUE(fs::exists(pictures / "file-2.png"));
  EXPECT_EQ(readBytes(folder.path() / "pack" / "report.html").find("game-1.png"), std::string::npos);
}

TEST(Report, WritesOverNoPictureOfTheAuthorsInItsPictureFolder) {
  ScratchFolder folder;
  const EveryStatePack pack(folder);
  folder.write("out/page-pictures/game-1.png", "the author's own");
  const ChildResult refused = texlift(folder, {"report", "pack", "-o", "out/page.html"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.errors.find("'out/page-pictures/game-1.png' exists and was not made by "
                                "texlift report; --force writes over it; nothing written"),
            std::string::npos)
      << refused.errors;
  EXPECT_EQ(readBytes(folder.path() / "out" / "page-pictures" / "game-1.png"), "the author's own");
  EXPECT_FALSE(fs::exists(folder.path() / "out" / "page.html"));
  const ChildResult forced = texlift(folder, {"report", "pack", "-o", "out/page.html", "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.errors;
  EXPECT_EQ(readBytes(folder.path() / "out" / "page-pictures" / "game-1.png").substr(0, 8),
            "\x89PNG\r\n\x1A\n");
}

// -o follows convert's rule: only its own earlier files, or --force; never the pack itself.
struct PageTarget {
  const char* name;
  std::string page;
  std::vector<std::string> options;
  bool written;
  std::string errorsHolding;
};
TEXLIFT_PRINTS_AS_NAME(PageTarget)

class ReportWritesOver : public ::testing::TestWithParam<PageTarget> {};

TEST_P(ReportWritesOver, OnlyItsOwnPageOrWhatItIsTold) {
  const PageTarget& c = GetParam();
  ScratchFolder folder;
  const EveryStatePack pack(folder);
  folder.write("pack/notes.html", "the author's notes");
  folder.write("pack/art/wall.png", "the author's picture");
  ASSERT_EQ(texlift(folder, {"report", "pack", "-o", "pack/earlier.html"}).exitCode, 0);
  const fs::path target = folder.path() / c.page;
  const bool existed = fs::exists(target);
  const std::string before = existed ? readBytes(target) : "";
  std::vector<std::string> arguments = {"report", "pack", "-o", c.page};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const ChildResult run = texlift(folder, arguments);
  if (c.written) {
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(readBytes(target).rfind("<!DOCTYPE html>", 0), 0u);
  } else {
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find(c.errorsHolding + "; nothing written"), std::string::npos)
        << run.errors;
    EXPECT_EQ(fs::exists(target), existed) << "nothing made";
    if (existed) {
      EXPECT_EQ(readBytes(target), before) << "left as it was";
    }
  }
}

const PageTarget kPageTargets[] = {
    {"the_catalogue", "pack/config.cfg", {}, false, "'pack/config.cfg' is the catalogue itself"},
    {"the_catalogue_forced", "pack/CONFIG.cfg", {"--force"}, false, "is the catalogue itself"},
    {"a_replacement", "pack/wall.bmp", {}, false,
     "'pack/wall.bmp' is a file the catalogue names (line 2)"},
    {"a_replacement_forced", "pack/./wall.bmp", {"--force"}, false,
     "is a file the catalogue names (line 2)"},
    {"a_file_the_catalogue_misses", "pack/lettering.bmp", {"--force"}, false,
     "is a file the catalogue names (line 3)"},
    {"a_dump", "pack/dump/" + keyOf(surfaceWithPicture(1)) + ".bmp", {"--force"}, false,
     "is a dump of the game's"},
    {"a_picture_of_the_author", "pack/art/wall.png", {}, false,
     "'pack/art/wall.png' exists and was not made by texlift report; --force writes over it"},
    {"a_page_of_the_author", "pack/notes.html", {}, false,
     "not made by texlift report; --force writes over it"},
    {"a_page_of_the_author_forced", "pack/notes.html", {"--force"}, true, ""},
    {"its_own_earlier_page", "pack/earlier.html", {}, true, ""},
    {"a_new_page", "pack/new.html", {}, true, ""},
};
INSTANTIATE_TEST_SUITE_P(Report, ReportWritesOver, ::testing::ValuesIn(kPageTargets), CaseName());

TEST(Report, SaysWhereThePageIsWithTheFoldersOwnSeparator) {
  ScratchFolder folder;
  folder.write("nest/pack/config.cfg", "; nothing yet\n");
  const ChildResult run = texlift(folder, {"report", "nest\\pack"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.output.find("nest\\pack\\config.cfg: 0 entries"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("wrote nest\\pack\\report.html\n"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(folder.path() / "nest" / "pack" / "report.html"));
}

TEST(Report, ACatalogueThatDoesNotOpenWritesNoPage) {
  ScratchFolder folder;
  const ChildResult run = texlift(folder, {"report", "nowhere"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("cannot open '" + tool_testing::inFolder("nowhere", "config.cfg") +
                            "': it does not exist"),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
}

#if !defined(_WIN32)
fs::path chromium() {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t end = std::min(rest.find(':', start), rest.size());
    const fs::path candidate = fs::path(rest.substr(start, end - start)) / "chromium";
    if (fs::exists(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

class InChromium : public ::testing::Test {
 protected:
  void SetUp() override {
    browser_ = chromium();
    if (browser_.empty()) GTEST_SKIP() << "chromium is not installed: scripts/install-deps installs it";
    ASSERT_EQ(texlift(folder_, {"report", "pack"}).exitCode, 0);
  }

  ChildResult load(const std::string& address, const std::vector<std::string>& what,
                   const std::string& page = "report.html") {
    const ScratchFolder profile;
    std::vector<std::string> arguments = {
        "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile.path().string()};
    if (geteuid() == 0) arguments.push_back("--no-sandbox");
    arguments.insert(arguments.end(), what.begin(), what.end());
    arguments.push_back("file://" + (folder_.path() / "pack" / page).string() + address);
    return runChild(browser_, arguments, {}, 120);
  }

  // data-state of each card that the script left visible.
  static std::vector<std::string> visible(const std::string& dom) {
    std::vector<std::string> states;
    const std::regex card("<article class=\"card [a-z]+\" data-state=\"([a-z]+)\"[^>]*?( hidden(=\"\")?)?>");
    for (std::sregex_iterator i(dom.begin(), dom.end(), card), end; i != end; ++i) {
      if (!(*i)[2].matched) states.push_back((*i)[1].str());
    }
    return states;
  }

  fs::path browser_;
  ScratchFolder folder_;
  EveryStatePack pack_{folder_};
};

TEST_F(InChromium, TheScriptShowsEveryCardThenFiltersByStateAndSearch) {
  struct View {
    std::string address;
    std::vector<std::string> states;
    const char* shown;
  };
  const std::string brick = pack_.brick;
  const std::vector<View> views = {
      {"", pack_.states(), "8 of 8 shown"},
      {"#state=kept", {"kept", "kept"}, "2 of 8 shown"},
      {"#state=todo", {"todo"}, "1 of 8 shown"},
      {"?state=never", {"never"}, "1 of 8 shown"},
      {"#q=DEEP", {"stops"}, "1 of 8 shown"},
      {"#state=duplicate&q=" + brick, {"duplicate"}, "1 of 8 shown"},
      {"#state=wrong", {"wrong"}, "1 of 8 shown"},
      {"#state=notes", {"kept", "stops", "never", "duplicate", "wrong", "kept"}, "6 of 8 shown"},
      {"#q=gr%C3%B6%C3%9Fe", {"kept"}, "1 of 8 shown"},
  };
  for (const View& view : views) {
    const ChildResult run = load(view.address, {"--dump-dom"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(visible(run.output), view.states) << view.address;
    EXPECT_NE(run.output.find(std::string("<span id=\"shown\">") + view.shown + "</span>"),
              std::string::npos)
        << view.address << ": the script ran and counted";
  }
}

// "N things will not work": every one of them is on a card the filters show, or about the
// file, which is always shown.
TEST_F(InChromium, TheNotesFilterReachesEveryFault) {
  const ChildResult run = load("#state=notes", {"--dump-dom"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string& dom = run.output;
  const std::vector<std::string> verdict = all(dom, "<p class=\"verdict unsound\">([0-9]+) thing");
  ASSERT_EQ(verdict.size(), 1u);
  std::size_t reached = 0;
  const auto faultsIn = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find("<li class=\"fault\">", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  for (std::size_t at = 0; (at = dom.find("<article", at)) != std::string::npos;) {
    const std::size_t end = dom.find("</article>", at);
    const std::string card = dom.substr(at, end - at);
    if (card.substr(0, card.find('>')).find(" hidden") == std::string::npos) reached += faultsIn(card);
    at = end;
  }
  const std::size_t file = dom.find("<section id=\"file\"");
  if (file != std::string::npos) reached += faultsIn(dom.substr(file, dom.find("</section>", file) - file));
  EXPECT_EQ(std::to_string(reached), verdict[0]);
}

// The README's example link shows what it says on a pack like the walkthrough's.
TEST_F(InChromium, TheReadmesExampleLinkShowsACard) {
  const std::string readme = readBytes(fs::path(TEXLIFT_SOURCE_DIR) / "README.md");
  const std::vector<std::string> links = all(readme, "report\\.html(#[^)`\\s]+)");
  ASSERT_FALSE(links.empty()) << "the README gives an example link";
  for (const std::string& link : links) {
    const ChildResult run = load(link, {"--dump-dom"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_FALSE(visible(run.output).empty()) << link;
  }
}

// On a window as narrow as a phone's nothing reaches past its right edge: the page, with a
// line of its own that measures it, has no width to scroll.
TEST_F(InChromium, FitsAWindowOf480Pixels) {
  std::string page = readBytes(folder_.path() / "pack" / "report.html");
  const std::string measure =
      "<script>document.body.setAttribute('data-overflow', "
      "document.documentElement.scrollWidth - document.documentElement.clientWidth)</script>";
  page.insert(page.rfind("</body>"), measure);
  folder_.write("pack/measured.html", page);
  for (const char* width : {"480", "1280"}) {
    const ChildResult run =
        load("", {"--dump-dom", std::string("--window-size=") + width + ",900"}, "measured.html");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(all(run.output, "data-overflow=\"(-?[0-9]+)\""), std::vector<std::string>{"0"})
        << width << " pixels wide";
  }
}

TEST_F(InChromium, TakesAScreenshot) {
  const fs::path shot = folder_.path() / "report.png";
  const ChildResult run = load("", {"--screenshot=" + shot.string(), "--window-size=1280,900"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string png = readBytes(shot);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x05\x00\0\0\x03\x84", 8)) << "1280x900";
}
#endif

}  // namespace
