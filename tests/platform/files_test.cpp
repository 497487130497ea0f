// The module opens regular files only: a directory, a DOS device name or a FIFO is a file
// that does not open, and looking at one never blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "case_name.h"
#include "platform/files.h"
#include "scratch.h"

namespace {

using namespace testing_support;
using platform::FileKind;

struct DeviceNameCase {
  const char* name;
  const char* path;
  bool device;
};
TEXLIFT_PRINTS_AS_NAME(DeviceNameCase)

class DeviceNames : public ::testing::TestWithParam<DeviceNameCase> {};

TEST_P(DeviceNames, AreKnownByTheLastPartBeforeItsDot) {
  EXPECT_EQ(platform::namesDosDevice(GetParam().path), GetParam().device) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DeviceNames,
    ::testing::Values(DeviceNameCase{"Nul", "textures\\nul.bmp", true},
                      DeviceNameCase{"AuxUpperCase", "textures\\AUX.BMP", true},
                      DeviceNameCase{"Com1", "textures\\com1.bmp", true},
                      DeviceNameCase{"Com0", "com0", true},
                      DeviceNameCase{"Lpt9TwoDots", "textures\\lpt9.a.b", true},
                      DeviceNameCase{"ConWithBlank", "textures\\con .bmp", true},
                      DeviceNameCase{"ConOut", "textures\\conout$.bmp", true},
                      DeviceNameCase{"SuperscriptPort", "textures\\com\xB9.bmp", true},
                      DeviceNameCase{"ForwardSlash", "textures/prn.bmp", true},
                      DeviceNameCase{"Null", "textures\\null.bmp", false},
                      DeviceNameCase{"Com10", "textures\\com10.bmp", false},
                      DeviceNameCase{"Auxiliary", "textures\\auxiliary.bmp", false},
                      DeviceNameCase{"DeviceAsFolder", "textures\\con\\wall.bmp", false},
                      DeviceNameCase{"Key", "textures\\6cb04121.bmp", false}),
    CaseName{});

class Files : public ::testing::Test {
 protected:
  Files() : inside_(folder_.path()) {}
  ScratchFolder folder_;
  WorkingDirectory inside_;
};

TEST_F(Files, OnlyRegularFilesOpen) {
  folder_.write("textures/wall.bmp", "BM");
  folder_.write("textures/folder.bmp/inside", "x");
  struct Case {
    const char* path;
    FileKind kind;
  };
  const Case cases[] = {
      {"textures\\wall.bmp", FileKind::regular},
      {"textures\\folder.bmp", FileKind::directory},
      {"textures\\missing.bmp", FileKind::missing},
      {"textures\\nul.bmp", FileKind::device},
      {"textures\\aux.bmp", FileKind::device},
      {"textures\\com1.bmp", FileKind::device},
      {"textures\\con", FileKind::device},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::fileKind(c.path), c.kind) << c.path;
    for (const char* mode : {"rb", "rt"}) {
      std::FILE* file = platform::openFile(c.path, mode);
      EXPECT_EQ(file != nullptr, c.kind == FileKind::regular) << c.path << " opened with " << mode;
      if (file != nullptr) std::fclose(file);
    }
  }
}

TEST_F(Files, WritesGoToRegularFilesOnly) {
  std::FILE* log = platform::openFile("log.txt", "ab");
  ASSERT_NE(log, nullptr) << "a new file to append to is made";
  std::fputs("line\n", log);
  std::fclose(log);
  EXPECT_EQ(readBytes(folder_.path() / "log.txt"), "line\n");
  EXPECT_EQ(platform::openFile("nul.log", "ab"), nullptr) << "a device is never written";
}

#if !defined(_WIN32)
TEST_F(Files, AFifoIsADeviceAndNeverBlocks) {
  const std::string fifo = (folder_.path() / "pipe.bmp").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(platform::fileKind("pipe.bmp"), FileKind::device);
  EXPECT_EQ(platform::openFile("pipe.bmp", "rb"), nullptr) << "a FIFO without a writer blocks fopen";
}
#endif

}  // namespace
