// What texlift.log tells of every texture: one line for each key the first time it is met,
// in the words of its road, the totals by outcome every 5 minutes and at the end, the named
// keys bounded, and no file opened for it beyond what the road opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "handler_game.h"
#include "pictures.h"
#include "replace/catalogue_notes.h"
#include "replace/texture_outcomes.h"
#include "scratch.h"
#include "seams.h"
#include "test_texture_state.h"
#include "threads.h"

namespace {

using namespace testing_support;

#if defined(_WIN32)
const std::string eol = "\r\n";
#else
const std::string eol = "\n";
#endif

// The log's lines after its first, the session's.
std::vector<std::string> logLines(const std::filesystem::path& folder) {
  const std::string text = readBytes(folder / "texlift.log");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find(eol, at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + eol.size();
  }
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (const std::string& line : lines) {
    if (std::regex_search(line, re)) found.push_back(line);
  }
  return found;
}

class Outcomes : public HandlerGame {
 protected:
  Outcomes() { restartLog(); }
  ~Outcomes() override { restartLog(); }
};

TEST_F(Outcomes, EachKeyIsToldOnceInTheWordsOfItsRoadAndTheTotalsAtTheEnd) {
  const GamePicture replaced = gamePicture(256, kFormat1555, 1);
  const GamePicture missing = gamePicture(256, kFormat1555, 2);
  const GamePicture folder = gamePicture(256, kFormat1555, 3);
  const GamePicture stretched = gamePicture(256, kFormat1555, 4);
  writeTexture("wall.bmp", replacementPixels(1));
  std::filesystem::create_directories(folder_.path() / "textures" / "dir.bmp");
  startModule(pictureKeyText(replaced) + " = wall.bmp\n" + pictureKeyText(missing) +
              " = wall.bm\n" + pictureKeyText(folder) + " = dir.bmp\n");
  int opensOfOneRound = 0;
  for (int round = 0; round < 2; ++round) {
    const int before = opens();
    for (const GamePicture* picture : {&replaced, &missing, &folder, &stretched}) {
      IDirectDrawSurface* surface = createTexture(kFormat1555);
      ASSERT_NE(surface, nullptr);
      draw(surface, *picture);
      release(surface);
    }
    if (round == 0) opensOfOneRound = opens() - before;
    EXPECT_EQ(opens() - before, opensOfOneRound) << "the first meeting opens nothing more";
  }
  EXPECT_EQ(opensOfOneRound, 3) << "one try of each catalogued file";
  dropTextureState();

  const std::vector<std::string> lines = logLines(folder_.path());
  const std::vector<std::string> keyLines = matching(lines, "^[0-9a-f]+ ");
  const std::vector<std::string> expected = {
      pictureKeyText(replaced) + " replaced by wall.bmp",
      pictureKeyText(missing) + " kept: textures\\wall.bm is missing",
      pictureKeyText(folder) + " kept: textures\\dir.bmp is a folder",
      pictureKeyText(stretched) + " stretched: not catalogued",
  };
  EXPECT_EQ(keyLines, expected) << "met again, a texture adds nothing";
  const std::vector<std::string> totals = matching(lines, "^textures in all: ");
  ASSERT_EQ(totals.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(std::regex_match(
      totals[0], std::regex("textures in all: 1 replaced, 2 kept, 1 stretched, [0-9]+ left at "
                            "the game's own size for memory")))
      << totals[0];
}

// A catalogued name is bytes of the game's code page (Windows-1252 under Wine here); its
// line in the log is UTF-8, as every other line is.
TEST_F(Outcomes, ANameInTheGamesCodePageIsUtf8InTheLog) {
  const GamePicture missing = gamePicture(256, kFormat1555, 2);
  startModule(pictureKeyText(missing) + " = caf\xE9.bmp\n");
  IDirectDrawSurface* surface = createTexture(kFormat1555);
  ASSERT_NE(surface, nullptr);
  draw(surface, missing);
  release(surface);
  dropTextureState();
  const std::vector<std::string> keyLines = matching(logLines(folder_.path()), "^[0-9a-f]+ ");
  EXPECT_EQ(keyLines, std::vector<std::string>{pictureKeyText(missing) +
                                               " kept: textures\\caf\xC3\xA9.bmp is missing"});
}

// Right after the catalogue's line, what is wrong with the catalogue itself, each note as
// texlift check words it, and where to learn more; the catalogue is all the start opens.
std::atomic<int> startOpens{0};

TEST_F(Outcomes, TheCataloguesOwnFaultsFollowItsLine) {
  startOpens = 0;
  platform::observeOpens([](const char*, const char*) { ++startOpens; });
  startModule("\xEF\xBB\xBF; a pack\n6CB04121 = wall.bmp\n7 = a.bmp\n7 = b.bmp\n 8 = c.bmp\n9 c.bmp\n");
  EXPECT_EQ(startOpens.load(), 1) << "the catalogue, and no file it names";
  dropTextureState();
  const std::vector<std::string> lines = logLines(folder_.path());
  const auto read = std::find(lines.begin(), lines.end(),
                              "catalogue textures\\config.cfg read, entries: 3");
  ASSERT_NE(read, lines.end()) << ::testing::PrintToString(lines);
  const std::vector<std::string> expected = {
      "textures\\config.cfg: begins with a UTF-8 byte-order mark, which the module reads as "
      "part of the first line: save it without one",
      "textures\\config.cfg:1: no equals sign: the module makes no entry of this line",
      "textures\\config.cfg:2: key '6CB04121' can never match: upper case; write 6cb04121",
      "textures\\config.cfg:4: key '7' is already on line 3: this entry is never used",
      "textures\\config.cfg:5: begins with a space: the module skips this line",
      "textures\\config.cfg:6: no equals sign: the module makes no entry of this line",
      "textures\\config.cfg: 6 notes on the catalogue itself; run `texlift check textures` for "
      "more",
  };
  ASSERT_GE(lines.end() - read, 1 + static_cast<long>(expected.size()));
  EXPECT_EQ(std::vector<std::string>(read + 1, read + 1 + static_cast<long>(expected.size())),
            expected);
}

// Past the bound the rest are counted, and the last line says how many were left out.
TEST_F(Outcomes, PastTheBoundTheCataloguesNotesAreCounted) {
  std::string catalogue;
  for (std::size_t line = 0; line < kMostCatalogueNotes + 5; ++line) catalogue += "no entry\n";
  startModule(catalogue);
  dropTextureState();
  const std::vector<std::string> notes =
      matching(logLines(folder_.path()), "^textures.config\\.cfg");
  ASSERT_EQ(notes.size(), kMostCatalogueNotes + 1);
  EXPECT_EQ(notes.back(), "textures\\config.cfg: " + std::to_string(kMostCatalogueNotes + 5) +
                              " notes on the catalogue itself, 5 of them left out here; run "
                              "`texlift check textures` for more");
}

// A sound catalogue adds nothing to its line.
TEST_F(Outcomes, ASoundCatalogueAddsNoNote) {
  startModule("; a pack\n6cb04121 = wall.bmp\n");
  dropTextureState();
  const std::vector<std::string> lines = logLines(folder_.path());
  EXPECT_TRUE(matching(lines, "^textures.config\\.cfg").empty()) << ::testing::PrintToString(lines);
}

// The clock the outcomes read, moved by the test.
std::atomic<std::time_t> now{0};
std::time_t testClock(std::time_t*) { return now.load(); }

class TextureOutcomesLog : public ::testing::Test {
 protected:
  TextureOutcomesLog() : inside_(folder_.path()) {
    restartLog();
    now = 1000;
    outcomes_ = std::make_unique<TextureOutcomes>(&testClock);
  }
  ~TextureOutcomesLog() override { restartLog(); }
  std::vector<std::string> lines() const { return logLines(folder_.path()); }

  ScratchFolder folder_;
  WorkingDirectory inside_;
  std::unique_ptr<TextureOutcomes> outcomes_;
};

TEST_F(TextureOutcomesLog, TheTotalsComeEveryFiveMinutesWhileTheyChange) {
  outcomes_->note(1, TextureOutcome::stretched);
  now += 299;
  outcomes_->note(2, TextureOutcome::replaced, "a.bmp");
  EXPECT_TRUE(matching(lines(), "^textures so far").empty()) << "not 5 minutes yet";
  now += 1;
  outcomes_->note(3, TextureOutcome::stretched);
  now += 299;
  outcomes_->note(3, TextureOutcome::stretched);
  now += 600;
  outcomes_->note(3, TextureOutcome::stretched);
  const std::vector<std::string> totals = matching(lines(), "^textures so far");
  ASSERT_EQ(totals.size(), 1u) << "a key met again changes no total: "
                               << ::testing::PrintToString(lines());
  EXPECT_EQ(totals[0].rfind("textures so far: 1 replaced, 0 kept, 2 stretched, ", 0), 0u)
      << totals[0];
  now += 1;
  outcomes_->note(0, TextureOutcome::stretched);
  EXPECT_EQ(matching(lines(), "^textures so far").size(), 2u);
  EXPECT_EQ(matching(lines(), "^0 stretched").size(), 1u) << "key 0 is a key like any";
}

TEST_F(TextureOutcomesLog, PastTwoThousandKeysTheRestAreCountedNotNamed) {
  const int keys = TextureOutcomes::kMostNamed + 37;
  for (int round = 0; round < 2; ++round) {
    for (int key = 1; key <= keys; ++key) {
      outcomes_->note(static_cast<std::uint32_t>(key), TextureOutcome::stretched);
    }
  }
  outcomes_->sayTotals(true);
  const std::vector<std::string> written = lines();
  EXPECT_EQ(matching(written, "stretched: not catalogued$").size(),
            static_cast<std::size_t>(TextureOutcomes::kMostNamed));
  EXPECT_EQ(matching(written, "^more than 2000 textures: the rest are not named").size(), 1u);
  const std::vector<std::string> totals = matching(written, "^textures in all");
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_NE(totals[0].find(", " + std::to_string(keys) + " stretched, "), std::string::npos)
      << totals[0];
  EXPECT_NE(totals[0].find("; 37 of them not named above"), std::string::npos) << totals[0];
}

TEST_F(TextureOutcomesLog, PastTheTableTheTotalsAreAFloorAndAKeyMetAgainStillAddsNothing) {
  const int keys = TextureOutcomes::kSlots + 100;
  for (int round = 0; round < 2; ++round) {
    for (int key = 1; key <= keys; ++key) {
      outcomes_->note(static_cast<std::uint32_t>(key) * 2654435761u, TextureOutcome::kept, "x.bmp");
    }
  }
  outcomes_->sayTotals(true);
  const std::vector<std::string> totals = matching(lines(), "^textures in all");
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].rfind("textures in all (at least): 0 replaced, " +
                                std::to_string(TextureOutcomes::kMostKept) + " kept, ",
                            0),
            0u)
      << totals[0];
}

TEST_F(TextureOutcomesLog, ThreadsMeetingTheSameKeysTellEachOnce) {
  constexpr int kKeys = 500;
  runThreads(6, [&](int thread) {
    for (int i = 0; i < kKeys; ++i) {
      const auto key = static_cast<std::uint32_t>((i * 7 + thread * 13) % kKeys) * 0x10001u;
      outcomes_->note(key, TextureOutcome::kept, "x.bmp", "textures\\x.bmp");
    }
  });
  outcomes_->sayTotals(true);
  const std::vector<std::string> written = lines();
  EXPECT_EQ(matching(written, " kept: textures\\\\x\\.bmp is missing$").size(),
            static_cast<std::size_t>(kKeys));
  const std::vector<std::string> totals = matching(written, "^textures in all");
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].rfind("textures in all: 0 replaced, 500 kept, 0 stretched, ", 0), 0u)
      << totals[0];
}

}  // namespace
