// What a file the reader refuses is, in the words the stop's log line and the tool use.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "case_name.h"
#include "replace/texture_description.h"
#include "replace/texture_file.h"

namespace {

struct Described {
  const char* name;
  const char* fileName;
  std::string header;  // the file's first bytes
  std::string words;   // what it is, up to the first semicolon
  bool convertible;    // texlift convert reads it as it stands
};
TEXLIFT_PRINTS_AS_NAME(Described)

std::string le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

// The 54 header bytes of a bitmap, as an image editor writes them.
std::string bitmap(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression) {
  return "BM" + le(0, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(static_cast<std::uint32_t>(width), 4) +
         le(static_cast<std::uint32_t>(height), 4) + le(1, 2) + le(static_cast<std::uint32_t>(bits), 2) +
         le(compression, 4) + std::string(20, '\0');
}

const std::string kPngOf256 = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x01\0\0\0\x01\0\x08\x02", 26) +
                              std::string(40, '\0');

const Described kDescribed[] = {
    {"png_under_a_bmp_name", "textures\\wall.BMP", kPngOf256,
     "a PNG picture of 256x256 under a .bmp name", true},
    {"png_under_its_own_name", "wall.png", kPngOf256, "a PNG picture of 256x256", true},
    {"jpeg", "mine.bmp", "\xFF\xD8\xFF\xE0" + std::string(60, '\0'),
     "a JPEG picture under a .bmp name", true},
    {"gif", "anim.gif", "GIF89a" + le(320, 2) + le(200, 2) + std::string(50, '\0'),
     "a GIF picture of 320x200", true},
    {"tiff", "scan.bmp", "II*" + std::string(61, '\0'), "a TIFF picture under a .bmp name", false},
    {"small_true_colour", "wall.bmp", bitmap(256, 256, 24, 0), "a bitmap of 256x256 at 24 bits",
     true},
    {"large_true_colour", "wall.bmp", bitmap(1024, 1024, 24, 0), "a bitmap of 1024x1024 at 24 bits",
     true},
    {"sixteen_bits_without_masks", "wall.bmp", bitmap(1024, 1024, 16, 0),
     "a bitmap of 1024x1024 at 16 bits without bit fields", true},
    {"top_row_first", "wall.bmp", bitmap(1024, -1024, 16, 3),
     "a bitmap of 1024x-1024 at 16 bits in bit fields (a negative height: top row first)",
     true},
    {"run_length_encoded", "wall.bmp", bitmap(1024, 1024, 8, 1),
     "a bitmap of 1024x1024 at 8 bits compressed as RLE", false},
    {"the_oldest_header", "old.bmp",
     "BM" + le(0, 4) + le(0, 4) + le(26, 4) + le(12, 4) + le(640, 2) + le(480, 2) + le(1, 2) +
         le(24, 2) + std::string(30, '\0'),
     "a bitmap of 640x480 at 24 bits", true},
    {"cut_short", "wall.bmp", bitmap(1024, 1024, 16, 3).substr(0, 20),
     "only 20 bytes long, less than a bitmap's 54 bytes of headers", false},
    {"empty", "wall.bmp", "", "an empty file", false},
    {"text", "notes.bmp", "; not a picture at all, only words for a person to read, and more",
     "not a bitmap: it begins with the bytes 3b 20 6e 6f", false},
};

class TextureDescription : public ::testing::TestWithParam<Described> {};

TEST_P(TextureDescription, SaysWhatTheFileIsAndWhatTheGameNeeds) {
  const Described& c = GetParam();
  char text[300];
  describeWrongTexture(c.fileName, reinterpret_cast<const unsigned char*>(c.header.data()),
                       c.header.size(), text, sizeof text);
  EXPECT_EQ(std::string(text), c.words + "; " + kTextureFormNeeded + "; texlift convert makes one " +
                                   (c.convertible ? "of it" : "from a picture"));
}

INSTANTIATE_TEST_SUITE_P(TextureDescription, TextureDescription, ::testing::ValuesIn(kDescribed),
                         testing_support::CaseName());

// The stop's log line has a buffer of its own: the words end within it, whatever the file.
TEST(TextureDescriptionBuffer, EndsWithinTheBufferGiven) {
  char text[16];
  std::memset(text, 'x', sizeof text);
  describeWrongTexture("wall.bmp", reinterpret_cast<const unsigned char*>(kPngOf256.data()),
                       kPngOf256.size(), text, 10);
  EXPECT_EQ(std::string(text), "a PNG pic");
  EXPECT_EQ(text[10], 'x');
}

}  // namespace
