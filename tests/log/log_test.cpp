// texlift.log: a session starts the file afresh with its time and version, each distinct
// event is one line, written once, and the session's lines are bounded, from any thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/texlift_log.h"
#include "platform/texlift_names.h"
#include "scratch.h"
#include "seams.h"
#include "threads.h"

namespace {

using namespace testing_support;

// texlift.log is written in text mode.
#if defined(_WIN32)
const std::string eol = "\r\n";
#else
const std::string eol = "\n";
#endif

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find(eol, at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + eol.size();
  }
  return lines;
}

class Log : public ::testing::Test {
 protected:
  Log() : inside_(folder_.path()) { restartLog(); }
  ~Log() override { restartLog(); }
  std::vector<std::string> lines() const { return linesOf(readBytes(folder_.path() / "texlift.log")); }

  ScratchFolder folder_;
  WorkingDirectory inside_;
};

TEST_F(Log, ASessionStartsAfreshAndTellsEachEventOnce) {
  folder_.write("texlift.log", "an earlier session\n");
  logEvent("catalogue %s read, entries: %d", "textures\\config.cfg", 3);
  logEvent("catalogue %s read, entries: %d", "textures\\config.cfg", 3);
  logEvent("first line\nnot this");
  logEvent("%s", "100% verbatim");
  const std::vector<std::string> written = lines();
  ASSERT_EQ(written.size(), 4u) << readBytes(folder_.path() / "texlift.log");
  EXPECT_EQ(written[0].rfind(TEXLIFT_SESSION_START TEXLIFT_VERSION TEXLIFT_SESSION_OF, 0), 0u)
      << written[0];
  EXPECT_TRUE(texlift_names::isSessionLine(written[0].c_str())) << written[0];
  EXPECT_NE(written[0].find(", in "), std::string::npos) << "the game's folder: " << written[0];
  EXPECT_EQ(written[1], "catalogue textures\\config.cfg read, entries: 3");
  EXPECT_EQ(written[2], "first line");
  EXPECT_EQ(written[3], "100% verbatim");

  restartLog();
  logEvent("first line");
  EXPECT_EQ(lines().size(), 2u) << "a new session repeats what the last one said";
}

TEST_F(Log, ASessionsLinesAreBoundedAndTheLastSaysSo) {
  for (int i = 0; i < 10000; ++i) logEvent("event %d", i);
  const std::vector<std::string> written = lines();
  ASSERT_GT(written.size(), 100u);
  ASSERT_LT(written.size(), 1000u);
  EXPECT_EQ(written[1], "event 0");
  EXPECT_EQ(written.back(), "(more events of this session are left out)");
  EXPECT_EQ(written[written.size() - 2], "event " + std::to_string(written.size() - 3));
}

// The caller of logCounted keeps its own lines once each and bounded: the events' bound and
// their once-only rule are not its, and its lines leave the events their room.
TEST_F(Log, CountedLinesAreWrittenAsGivenBesideTheBoundedEvents) {
  for (int i = 0; i < 1000; ++i) logCounted("texture %d\nnot this", i % 500);
  logEvent("catalogue read");
  logEvent("catalogue read");
  const std::vector<std::string> written = lines();
  ASSERT_EQ(written.size(), 1002u);
  EXPECT_EQ(written[1], "texture 0");
  EXPECT_EQ(written[501], "texture 0") << "written again when asked again";
  EXPECT_EQ(written[1000], "texture 499");
  EXPECT_EQ(written[1001], "catalogue read");
}

TEST_F(Log, ALongLineIsCutNotSplit) {
  logEvent("%s", std::string(5000, 'x').c_str());
  const std::vector<std::string> written = lines();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_GT(written[1].size(), 200u);
  EXPECT_EQ(written[1], std::string(written[1].size(), 'x'));
}

TEST_F(Log, ThreadsAtOnceWriteEachLineWholeAndOnce) {
  constexpr int kThreads = 8;
  runThreads(kThreads, [](int thread) {
    for (int i = 0; i < 20; ++i) {
      logEvent("event %d", i);
      logEvent("thread %d event %d", thread, i);
    }
  });
  const std::vector<std::string> written = lines();
  std::vector<std::string> sorted(written.begin() + 1, written.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(sorted.size(), 20u + kThreads * 20u);
}

}  // namespace
