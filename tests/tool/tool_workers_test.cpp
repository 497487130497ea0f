// The tool's commands on every core: each piece of work ended in order on the calling thread,
// a stop and an exception at their turn, memory shared out; and report, convert and check
// say and write exactly the same on one thread as on several.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_name.h"
#include "pictures.h"
#include "platform/threads.h"
#include "scratch.h"
#include "threads.h"
#include "tool_files.h"
#include "workers.h"

namespace {

using namespace testing_support;
using namespace tool_testing;
namespace fs = std::filesystem;

// TEXLIFT_THREADS while it lives, for the tool's code in this process and for a texlift run.
class Threads {
 public:
  explicit Threads(unsigned count) { set(std::to_string(count)); }
  ~Threads() { set(""); }
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;

 private:
  static void set(const std::string& value) {
#if defined(_WIN32)
    _putenv_s("TEXLIFT_THREADS", value.c_str());  // the runtime's and the system's, for a child
#else
    if (value.empty()) unsetenv("TEXLIFT_THREADS");
    else setenv("TEXLIFT_THREADS", value.c_str(), 1);
#endif
  }
};

// Work of uneven length, so that pieces end out of their order.
void busyFor(std::size_t i) {
  volatile unsigned spin = 0;
  for (unsigned n = 0; n < (i % 3 == 0 ? 200000u : 1000u); ++n) spin = spin + n;
}

struct Split {
  const char* name;
  std::size_t count;
  unsigned threads;
};
TEXLIFT_PRINTS_AS_NAME(Split)

class InParallel : public ::testing::TestWithParam<Split> {};

TEST_P(InParallel, EndsEachPieceInOrderOnTheCallingThreadOnceItsWorkIsDone) {
  const Split& split = GetParam();
  const Threads threads(split.threads);
  std::vector<std::atomic<int>> worked(split.count);
  std::atomic<bool> elsewhere{false};
  std::vector<std::size_t> ended;
  platform::setThreadFlag(true);  // the calling thread's own
  const bool whole = tool::inParallel(
      split.count,
      [&](std::size_t i) {
        if (split.count <= 100) busyFor(i);
        ++worked[i];
        if (!platform::threadFlag()) elsewhere = true;
      },
      [&](std::size_t i) {
        EXPECT_TRUE(platform::threadFlag()) << i;
        EXPECT_EQ(worked[i], 1) << i;
        ended.push_back(i);
        return true;
      });
  platform::setThreadFlag(false);
  EXPECT_TRUE(whole);
  std::vector<std::size_t> inOrder(split.count);
  std::iota(inOrder.begin(), inOrder.end(), std::size_t{0});
  EXPECT_EQ(ended, inOrder);
  for (std::size_t i = 0; i < split.count; ++i) EXPECT_EQ(worked[i], 1) << i;
  EXPECT_EQ(elsewhere, split.threads > 1 && split.count > 1);
}

const Split kSplits[] = {
    {"nothing", 0, 4},           {"one_piece", 1, 4},
    {"one_thread", 9, 1},        {"fewer_pieces_than_threads", 3, 8},
    {"more_pieces", 50, 3},      {"many_small_pieces", 5000, 7},
};
INSTANTIATE_TEST_SUITE_P(Workers, InParallel, ::testing::ValuesIn(kSplits), CaseName());

TEST(InParallelStops, BeginningNoMoreWorkOnceAnEndSaysSo) {
  const Threads threads(4);
  constexpr std::size_t kCount = 20000;
  std::atomic<std::size_t> begun{0};
  std::vector<std::size_t> ended;
  const bool whole = tool::inParallel(
      kCount,
      [&](std::size_t i) {
        ++begun;
        busyFor(i + 1);
      },
      [&](std::size_t i) {
        ended.push_back(i);
        return i < 9;
      });
  EXPECT_FALSE(whole);
  EXPECT_EQ(ended.size(), 10u);
  EXPECT_LT(begun, kCount / 2);
}

TEST(InParallelStops, ThrowingWhatAPieceThrewAtItsTurn) {
  for (const unsigned count : {1u, 4u}) {
    const Threads threads(count);
    std::vector<std::size_t> ended;
    EXPECT_THROW(tool::inParallel(
                     50,
                     [](std::size_t i) {
                       if (i == 7) throw std::runtime_error("the seventh");
                     },
                     [&](std::size_t i) {
                       ended.push_back(i);
                       return true;
                     }),
                 std::runtime_error);
    EXPECT_EQ(ended, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6})) << count << " threads";
  }
}

TEST(MemoryShare, HoldsNoMoreThanItsShareAtOnceButLetsALargerPieceGoAlone) {
  tool::MemoryShare share(1000);
  std::atomic<int> held{0};
  std::atomic<int> most{0};
  std::atomic<int> aloneOrNot{0};  // times the larger piece was held beside another
  runThreads(6, [&](int thread) {
    for (int round = 0; round < 30; ++round) {
      const int bytes = thread == 0 ? 2500 : 400;
      const tool::MemoryHold hold(share, static_cast<std::uint64_t>(bytes));
      const int now = held += bytes;
      if (bytes > 1000 && now != bytes) ++aloneOrNot;
      if (bytes <= 1000) {
        int seen = most;
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
      }
      busyFor(0);
      held -= bytes;
    }
  });
  EXPECT_LE(most, 1000);
  EXPECT_EQ(aloneOrNot, 0);
}

// A PNG of one colour, deflated row by row: the test holds no more than a row of it.
std::string largeRgbaPng(std::uint32_t width, std::uint32_t height) {
  const std::vector<unsigned char> row = [&] {
    std::vector<unsigned char> bytes(1 + 4 * static_cast<std::size_t>(width), 200);
    bytes[0] = 0;
    return bytes;
  }();
  std::string stream;
  z_stream z{};
  deflateInit(&z, 9);
  unsigned char out[1 << 16];
  for (std::uint32_t y = 0; y <= height; ++y) {
    z.next_in = const_cast<unsigned char*>(row.data());
    z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
    do {
      z.next_out = out;
      z.avail_out = sizeof out;
      deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
      stream.append(reinterpret_cast<char*>(out), sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string png = "\x89PNG\r\n\x1A\n";
  const auto chunk = [&png](const std::string& type, const std::string& data) {
    for (int i = 0; i < 4; ++i) png += static_cast<char>(data.size() >> (24 - 8 * i));
    const std::string typed = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const unsigned char*>(typed.data()),
                            static_cast<uInt>(typed.size()));
    png += typed;
    for (int i = 0; i < 4; ++i) png += static_cast<char>(crc >> (24 - 8 * i));
  };
  std::string header;
  for (const std::uint32_t value : {width, height}) {
    for (int i = 0; i < 4; ++i) header += static_cast<char>(value >> (24 - 8 * i));
  }
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  chunk("IHDR", header);
  chunk("IDAT", stream);
  chunk("IEND", "");
  return png;
}

// Each such picture takes over 300 MiB while it converts; six at once would take more than
// a 32-bit tool's 2 GiB.
TEST(OnEveryCore, ConvertTakesNoMorePicturesAtOnceThanTheMemoryHolds) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit tool has the addresses";
  ScratchFolder folder;
  const std::string png = largeRgbaPng(8192, 6144);
  for (int i = 0; i < 6; ++i) folder.write("large/" + std::to_string(i) + ".png", png);
  const Threads threads(6);
  const ChildResult run = texlift(folder, {"convert", "large", "textures"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.output, "6 converted, 0 failed\n");
}

// A pack with something to say about most entries (among them keys an installed pack took
// over and files in another format than their dumps), and a folder of pictures that convert
// warns of, fails on or leaves alone: what the tool says of each must come in its order.
void makeWork(const ScratchFolder& folder, const std::string& root) {
  std::string catalogue =
      "; pack bricks, put in by texlift install: texlift uninstall bricks takes these lines out\n"
      "112 = t4.bmp\n"
      "; end of pack bricks\n"
      "; entries of every kind\n";
  for (int i = 0; i < 16; ++i) {
    const std::string key = std::to_string(100 + i);
    const std::string name = "t" + std::to_string(i) + ".bmp";
    catalogue += key + " = " + name + "\n";
    const std::string file = convertedFileBytes(replacementPixels(static_cast<unsigned>(i)));
    if (i % 6 == 1) continue;  // missing
    if (i % 6 == 2) folder.write(root + "/pack/" + name, file.substr(0, 1 << 19));
    else if (i % 6 == 3) folder.write(root + "/pack/" + name, "BM" + file.substr(2, 20));
    else folder.write(root + "/pack/" + name, file);
    if (i % 4 == 0) {
      // One of the game's surfaces 5-6-5: its file, 5-5-5, comes out in the wrong colours.
      folder.write(root + "/pack/dump/" + key + ".bmp",
                   dumpFileBytes(surfaceWithPicture(i % kPictureCount), i == 4));
    }
  }
  catalogue += "0x105 = t5.bmp\n104 = t4.bmp\n skipped = t4.bmp\n";
  folder.write(root + "/pack/config.cfg", catalogue);
  folder.write(root + "/pack/dump/abc.bmp", textureFileBytes(surfaceWithPicture(1)));
  for (int i = 0; i < 10; ++i) {
    const std::string name = root + "/pictures/p" + std::to_string(i);
    if (i % 5 == 1) folder.write(name + ".tga", tgaOf(48, 32, 128));
    else if (i % 5 == 3) folder.write(name + ".png", "not a picture at all");
    else folder.write(name + ".bmp", bmpOf(Pixels(64 * 128, static_cast<unsigned char>(i * 20)), 64, 64, 128));
  }
  folder.write(root + "/pictures/notes.txt", "left alone");
}

// Every file under a folder, by its path inside it.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[entry.path().lexically_relative(folder).generic_string()] = readBytes(entry.path());
    }
  }
  return files;
}

TEST(OnEveryCore, ReportConvertAndCheckSayAndWriteWhatTheyDoOnOneThread) {
  ScratchFolder folder;
  const std::vector<std::vector<std::string>> commands = {
      {"convert", "pictures", "textures"}, {"check", "pack"}, {"report", "pack"}};
  std::map<unsigned, std::vector<std::string>> said;
  for (const unsigned count : {1u, 5u}) {
    const std::string root = std::to_string(count);
    makeWork(folder, root);
    const Threads threads(count);
    for (const std::vector<std::string>& command : commands) {
      const WorkingDirectory inside(folder.path() / root);
      const ChildResult run = runChild(siblingProgram("texlift"), command);
      said[count].push_back(std::to_string(run.exitCode) + "\n" + run.output + run.errors);
    }
  }
  ASSERT_EQ(said[1].size(), commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(said[5][i], said[1][i]) << commands[i][0];
  }
  // What was said holds warnings, failures and notes, whose order the threads could change.
  EXPECT_NE(said[1][0].find("transparency is dropped"), std::string::npos) << said[1][0];
  EXPECT_NE(said[1][0].find("p3.png:"), std::string::npos) << said[1][0];
  EXPECT_NE(said[1][1].find("is short"), std::string::npos) << said[1][1];
  EXPECT_NE(said[1][1].find("pack bricks's, installed after"), std::string::npos) << said[1][1];
  EXPECT_NE(said[1][1].find("(its dump says so)"), std::string::npos) << said[1][1];
  const auto one = filesUnder(folder.path() / "1");
  const auto many = filesUnder(folder.path() / "5");
  ASSERT_EQ(one.size(), many.size());
  for (const auto& [name, bytes] : one) {
    EXPECT_TRUE(many.count(name) == 1 && many.at(name) == bytes) << name;
  }
  EXPECT_EQ(one.count("textures/p0.bmp"), 1u);
  EXPECT_EQ(one.count("pack/report-pictures/file-2.png"), 1u);
}

}  // namespace
