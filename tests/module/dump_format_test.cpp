// The dump build on Wine's own DirectDraw, in a game whose textures are 5-6-5: each dump
// file declares the surface's real pixel format in its masks, so that the tool reads it
// right.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "scratch.h"

namespace {

using namespace testing_support;

std::uint32_t word(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Off until the handlers pass the lock's masks to noteUncatalogued.
TEST(DumpFormat, AFiveSixFiveSurfaceIsDumpedWithItsOwnMasks) {
  const ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  const std::filesystem::path module =
      siblingProgram("texlift_format_game").parent_path() / "texlift-dump.dll";
  const ChildResult run = runChild(siblingProgram("texlift_format_game"), {module.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  ASSERT_NE(run.output.find("locked 256x256, masks f800 07e0 001f\n"), std::string::npos)
      << "Wine's DirectDraw made the surface 5-6-5: " << run.output;
  const std::filesystem::path dumps = folder.path() / "textures" / "dump";
  ASSERT_TRUE(std::filesystem::is_directory(dumps));
  int files = 0;
  for (const auto& dump : std::filesystem::directory_iterator(dumps)) {
    ++files;
    const std::string bytes = readBytes(dump.path());
    ASSERT_GE(bytes.size(), 70u) << dump.path();
    EXPECT_EQ(word(bytes, 54), 0xF800u) << "red mask of " << dump.path();
    EXPECT_EQ(word(bytes, 58), 0x07E0u) << "green mask";
    EXPECT_EQ(word(bytes, 62), 0x001Fu) << "blue mask";
    EXPECT_EQ(word(bytes, 66), 0x0000u) << "no bit is left for alpha";
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
