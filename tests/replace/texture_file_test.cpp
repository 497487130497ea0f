#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "replace/texture_file.h"
#include "case_name.h"
#include "scratch.h"

namespace {

using testing_support::readBytes;
using testing_support::ScratchFolder;
using testing_support::WorkingDirectory;

using Bytes = std::vector<unsigned char>;

Bytes pattern(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 7 + seed) ^ (i >> 11));
  return bytes;
}

std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

void put32(std::string& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
}
void put16(std::string& file, std::size_t at, std::uint32_t value) {
  file[at] = static_cast<char>(value);
  file[at + 1] = static_cast<char>(value >> 8);
}

// A well-formed texture file holding pixels.
std::string textureFile(const Bytes& pixels) {
  unsigned char header[kTexturePixelOffset];
  writeTextureFileHeader(header);
  return std::string(reinterpret_cast<char*>(header), sizeof header) + asText(pixels);
}

std::uint32_t field32(const std::string& file, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(file[at + i]);
  return value;
}

TEST(TextureFile, DumpWritesTheFixedLayout) {
  ScratchFolder folder;
  const Bytes pixels = pattern(kTextureBytes, 3);
  const auto path = folder.path() / "dump.bmp";
  dumpTexture(path.string().c_str(), pixels.data());
  const std::string file = readBytes(path);
  ASSERT_EQ(file.size(), 2097222u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  const std::pair<std::size_t, std::uint32_t> fields32[] = {
      {2, 2097222}, {10, 70}, {14, 56}, {18, 1024}, {22, 1024}, {30, 3}, {34, 2097152},
      {38, 0},      {42, 0},  {46, 0},  {50, 0},    {54, 0x7C00}, {58, 0x03E0}, {62, 0x001F},
      {66, 0x8000},
  };
  for (const auto& [at, value] : fields32) EXPECT_EQ(field32(file, at), value) << "at " << at;
  EXPECT_EQ(field32(file, 6), 0u);
  EXPECT_EQ(field32(file, 26) & 0xFFFF, 1u);
  EXPECT_EQ(field32(file, 28) & 0xFFFF, 16u);
  EXPECT_EQ(file.substr(70), asText(pixels));
}

TEST(TextureFile, LoadingADumpPutsBackTheBytes) {
  ScratchFolder folder;
  const Bytes pixels = pattern(kTextureBytes, 5);
  const std::string path = (folder.path() / "round.bmp").string();
  dumpTexture(path.c_str(), pixels.data());
  Bytes surface(kTextureBytes, 0);
  loadReplacementTexture(path.c_str(), surface.data());
  EXPECT_TRUE(surface == pixels);
}

struct AcceptedCase {
  const char* name;
  std::string file;
  // What the surface holds afterwards, given that it held `before`.
  Bytes (*expected)(const Bytes& file, const Bytes& before);
};
TEXLIFT_PRINTS_AS_NAME(AcceptedCase)


Bytes pixelsFromOffset70(const Bytes& file, const Bytes& before) {
  Bytes result = before;
  const std::size_t held = std::min<std::size_t>(file.size() - 70, kTextureBytes);
  std::memcpy(result.data(), file.data() + 70, held);
  return result;
}

Bytes unchanged(const Bytes&, const Bytes& before) { return before; }

std::string withField32(std::string file, std::size_t at, std::uint32_t value) {
  put32(file, at, value);
  return file;
}

const Bytes kPixels = pattern(kTextureBytes, 11);
const std::string kGood = textureFile(kPixels);

std::string threeMasks() {
  // A 40-byte info header and three masks: the pixels really start at byte 66.
  std::string file = kGood.substr(0, 66) + asText(kPixels);
  put32(file, 10, 66);
  put32(file, 14, 40);
  return file;
}

std::string longInfoHeader() {
  std::string file = kGood.substr(0, 54) + std::string(24, '\x5A') + asText(kPixels);
  put32(file, 14, 64);
  put32(file, 10, 78);
  return file;
}

std::string masks565() {
  std::string file = kGood;
  put32(file, 54, 0xF800);
  put32(file, 58, 0x07E0);
  put32(file, 62, 0x001F);
  put32(file, 66, 0);
  return file;
}

const AcceptedCase kAccepted[] = {
    {"well_formed", kGood, pixelsFromOffset70},
    {"not_BM", "XY" + kGood.substr(2), pixelsFromOffset70},
    {"other_masks_copied_unchanged", masks565(), pixelsFromOffset70},
    {"offsets_and_sizes_ignored", withField32(withField32(kGood, 10, 1234), 2, 5), pixelsFromOffset70},
    {"three_masks_shift_two_pixels", threeMasks(), pixelsFromOffset70},
    {"long_info_header_does_not_move_pixels", longInfoHeader(), pixelsFromOffset70},
    {"short_pixel_area_keeps_the_rest", kGood.substr(0, 70 + 1000), pixelsFromOffset70},
    {"headers_only", kGood.substr(0, 70), pixelsFromOffset70},
    {"masks_cut_short", kGood.substr(0, 60), unchanged},
    {"bytes_after_the_pixels_ignored", kGood + "trailing", pixelsFromOffset70},
};

class AcceptedTexture : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedTexture, CopiesFromByte70) {
  const AcceptedCase& c = GetParam();
  ScratchFolder folder;
  const auto path = folder.write("t.bmp", c.file);
  const Bytes before = pattern(kTextureBytes, 200);
  Bytes surface = before;
  EXPECT_TRUE(loadReplacementTexture(path.string().c_str(), surface.data()))
      << "a file that opens says so";
  const Bytes file(c.file.begin(), c.file.end());
  EXPECT_TRUE(surface == c.expected(file, before));
}

INSTANTIATE_TEST_SUITE_P(TextureFile, AcceptedTexture, ::testing::ValuesIn(kAccepted),
                         testing_support::CaseName());

TEST(TextureFile, FileThatDoesNotOpenLeavesTheSurface) {
  ScratchFolder folder;
  const Bytes before = pattern(kTextureBytes, 1);
  for (const auto& path : {folder.path() / "missing.bmp", folder.path()}) {
    Bytes surface = before;
    EXPECT_FALSE(loadReplacementTexture(path.string().c_str(), surface.data())) << path;
    EXPECT_TRUE(surface == before) << path;
  }
}

struct RejectedCase {
  const char* name;
  std::string file;
};
TEXLIFT_PRINTS_AS_NAME(RejectedCase)


std::string withField16(std::string file, std::size_t at, std::uint32_t value) {
  put16(file, at, value);
  return file;
}

const RejectedCase kRejected[] = {
    {"plain_16_bit", withField32(kGood, 30, 0)},
    {"top_row_first", withField32(kGood, 22, static_cast<std::uint32_t>(-1024))},
    {"bits_24", withField32(withField16(kGood, 28, 24), 30, 0)},
    {"bits_32", withField16(kGood, 28, 32)},
    {"side_512", withField32(withField32(kGood, 18, 512), 22, 512)},
    {"width_only_wrong", withField32(kGood, 18, 1023)},
    {"header_of_53_bytes", kGood.substr(0, 53)},
    {"empty_file", ""},
};

class RejectedTexture : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedTexture, EndsTheProcessWithTheFormatMessage) {
  ScratchFolder folder;
  const auto path = folder.write("bad.bmp", GetParam().file);
  const auto child = testing_support::runChild(
      testing_support::siblingProgram("texlift_texture_child"), {path.string()});
  ASSERT_TRUE(child.started);
  EXPECT_FALSE(child.timedOut);
  ASSERT_EQ(child.boxes.size(), 1u) << "expected one message box; standard error: " << child.errors;
  EXPECT_EQ(child.boxes[0].caption, "Error");
  EXPECT_EQ(child.boxes[0].text, "Wrong bitmap format. Must be 1024x1024 16bpp");
#if defined(_WIN32)
  EXPECT_EQ(child.boxes[0].buttons, std::vector<std::string>{"OK"});
#endif
  EXPECT_EQ(child.exitCode, 1) << "the fatal stop reports failure";
  // The reader never returned, the termination handlers ran exactly once, and the surface
  // was never written.
  EXPECT_EQ(child.output, "termination handler ran, surface kept\n");
}

INSTANTIATE_TEST_SUITE_P(TextureFile, RejectedTexture, ::testing::ValuesIn(kRejected),
                         testing_support::CaseName());

TEST(TextureFile, ReaderThatReturnsRunsNoFatalStop) {
  ScratchFolder folder;
  const auto path = folder.write("good.bmp", kGood);
  const auto child = testing_support::runChild(
      testing_support::siblingProgram("texlift_texture_child"), {path.string()});
  EXPECT_TRUE(child.boxes.empty());
  EXPECT_EQ(child.exitCode, 0);
  EXPECT_EQ(child.output,
            "opened, surface changed\ntermination handler ran, surface changed\n");
}

TEST(DiagnosticLog, AppendsTextVerbatim) {
  ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  appendLog("1f3a %s %d 100%\n");
  appendLog("second");
  const std::string log = readBytes(folder.path() / "logi.log");
#if defined(_WIN32)
  EXPECT_EQ(log, "1f3a %s %d 100%\r\nsecond");  // text mode writes Windows line ends
#else
  EXPECT_EQ(log, "1f3a %s %d 100%\nsecond");
#endif
}

}  // namespace
