// The pack author's picture commands: key --image, convert and preview, on pictures the
// tests make for themselves. What convert must never write over is in tool_convert_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "pictures.h"
#include "png_files.h"
#include "replace/texture_file.h"
#include "scratch.h"
#include "tool_files.h"

namespace {

using namespace testing_support;
using namespace tool_testing;

TEST(KeyOfImage, IsTheKeyOfTheGamesPictureInAFreshSurface) {
  ScratchFolder folder;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    Pixels drawn(256 * 512);
    drawPicture(picture, drawn.data(), 512);
    folder.write("picture.bmp", bmpOf(drawn, 256, 256, 512));
    const ChildResult run = texlift(folder, {"key", "--image", "picture.bmp"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, keyOf(surfaceWithPicture(picture)) + "\n") << "picture " << picture;
  }
}

TEST(KeyOfImage, OnlyTheGamesTextureSize) {
  ScratchFolder folder;
  folder.write("small.bmp", bmpOf(Pixels(100 * 200), 100, 100, 200));
  // Its header says how large it is; the pixels are never decoded.
  folder.write("huge.png", pngClaiming(16384, 16384));
  for (const auto& [file, size] : {std::pair<std::string, std::string>{"small.bmp", "100x100"},
                                   {"huge.png", "16384x16384"}}) {
    const ChildResult run = texlift(folder, {"key", "--image", file});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("is " + size + "; the game's textures are 256x256"),
              std::string::npos)
        << run.errors;
  }
}

TEST(Convert, APictureOfTheTextureSizeKeepsEveryPixel) {
  ScratchFolder folder;
  const Pixels pixels = texturePixels();
  folder.write("in.bmp", bmpOf(pixels, 1024, 1024, 2048));
  const ChildResult run = texlift(folder, {"convert", "in.bmp", "out.bmp"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(readBytes(folder.path() / "out.bmp") == convertedFileBytes(pixels))
      << "the module's layout: 70 header bytes, then the top row first";
}

TEST(Convert, Format565DeclaresItsMasks) {
  ScratchFolder folder;
  folder.write("in.bmp", bmpOf(Pixels(256 * 512, 0xFF), 256, 256, 512));
  ASSERT_EQ(texlift(folder, {"convert", "in.bmp", "out.bmp", "--format", "565"}).exitCode, 0);
  const std::string file = readBytes(folder.path() / "out.bmp");
  ASSERT_EQ(file.size(), kTextureFileBytes);
  EXPECT_EQ(checkTextureHeader(reinterpret_cast<const unsigned char*>(file.data()), 54).fault,
            TextureHeaderFault::none);
  const unsigned char masks[12] = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  EXPECT_EQ(std::memcmp(file.data() + 54, masks, sizeof masks), 0) << "5-6-5 masks declared";
  EXPECT_EQ(static_cast<unsigned char>(file[70]), 0xFF) << "white packs to 0xFFFF in 5-6-5";
  EXPECT_EQ(static_cast<unsigned char>(file[71]), 0xFF);
}

TEST(Convert, AScaledFlatPictureStaysFlat) {
  ScratchFolder folder;
  Pixels flat(256 * 512);
  for (std::size_t i = 0; i < flat.size(); i += 2) flat[i] = 0x1F;  // blue
  folder.write("in.bmp", bmpOf(flat, 256, 256, 512));
  for (const char* dither : {"", "--dither"}) {
    std::vector<std::string> arguments = {"convert", "in.bmp", "out.bmp"};
    if (*dither != '\0') arguments.push_back(dither);
    ASSERT_EQ(texlift(folder, arguments).exitCode, 0) << dither;
    const std::string file = readBytes(folder.path() / "out.bmp");
    ASSERT_EQ(file.size(), kTextureFileBytes);
    for (std::size_t at = kTexturePixelOffset; at < file.size(); at += 2) {
      ASSERT_EQ(file[at], 0x1F) << dither << " at byte " << at;
      ASSERT_EQ(file[at + 1], 0) << dither << " at byte " << at;
    }
  }
}

struct ConvertFailure {
  const char* name;
  std::vector<std::string> arguments;
  std::string errorsHolding;
};
TEXLIFT_PRINTS_AS_NAME(ConvertFailure)

class ConvertFails : public ::testing::TestWithParam<ConvertFailure> {};

TEST_P(ConvertFails, NamesTheReasonAndWritesNothing) {
  const ConvertFailure& c = GetParam();
  ScratchFolder folder;
  folder.write("notes.png", "these are not pixels");
  const ChildResult run = texlift(folder, c.arguments);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find(c.errorsHolding), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.bmp"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.bmp.partial"));
}

const ConvertFailure kConvertFailures[] = {
    {"missing_input", {"convert", "missing.png", "out.bmp"}, "missing.png: "},
    {"not_a_picture", {"convert", "notes.png", "out.bmp"}, "notes.png: not a picture"},
    {"bad_format", {"convert", "notes.png", "out.bmp", "--format", "888"}, "555 or 565"},
    {"one_argument", {"convert", "notes.png"}, "convert: OUT is required"},
};
INSTANTIATE_TEST_SUITE_P(Convert, ConvertFails, ::testing::ValuesIn(kConvertFailures), CaseName());

TEST(Convert, WritesOnlyANameEndingInBmp) {
  ScratchFolder folder;
  folder.write("in.bmp", bmpOf(Pixels(256 * 512), 256, 256, 512));
  for (const char* name : {"out.png", "out", "out.bmp.txt"}) {
    const ChildResult run = texlift(folder, {"convert", "in.bmp", name});
    EXPECT_EQ(run.exitCode, 2) << name;
    EXPECT_NE(run.errors.find(std::string("'") + name +
                              "': convert writes a BMP; give a name ending in .bmp"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
  }
  EXPECT_EQ(texlift(folder, {"convert", "in.bmp", "OUT.BMP"}).exitCode, 0);
}

TEST(Preview, ShowsTheTextureUprightAndLosesNothing) {
  ScratchFolder folder;
  const Pixels pixels = texturePixels();
  folder.write("texture.bmp", textureFileBytes(pixels));
  // Shown as a PNG and made into a texture again, every pixel comes back where it was.
  ASSERT_EQ(texlift(folder, {"preview", "texture.bmp", "shown.png", "--whole"}).exitCode, 0);
  const ChildResult again = texlift(folder, {"convert", "shown.png", "again.bmp"});
  ASSERT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_TRUE(readBytes(folder.path() / "again.bmp") == convertedFileBytes(pixels));
  // A module texture is read as the module reads it, not as other programs do.
  ASSERT_EQ(texlift(folder, {"convert", "texture.bmp", "direct.bmp"}).exitCode, 0);
  EXPECT_TRUE(readBytes(folder.path() / "direct.bmp") == convertedFileBytes(pixels));
}

TEST(Preview, ReadsThePixelsInTheFormatTheFileDeclares) {
  ScratchFolder folder;
  const Pixels pixels = replacementPixels(7);  // every bit in use, as 5-6-5 pixels are
  folder.write("texture.bmp", convertedFileBytes(pixels, true));
  const ChildResult shown = texlift(folder, {"preview", "texture.bmp", "shown.png"});
  ASSERT_EQ(shown.exitCode, 0) << shown.errors;
  const ChildResult again =
      texlift(folder, {"convert", "shown.png", "again.bmp", "--format", "565"});
  ASSERT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_TRUE(readBytes(folder.path() / "again.bmp") == convertedFileBytes(pixels, true))
      << "the 5-6-5 colours shown as they are, and the same pixels made of them again";
  // Converted as it stands, a 5-6-5 texture stays 5-6-5.
  ASSERT_EQ(texlift(folder, {"convert", "texture.bmp", "kept.bmp"}).exitCode, 0);
  EXPECT_TRUE(readBytes(folder.path() / "kept.bmp") == convertedFileBytes(pixels, true));
}

// The dump build writes its surface's own format into the masks: a dump of a 5-6-5 game
// previews and converts in its own colours without --format, and --format still wins.
TEST(Preview, ADumpInTheFormatItsMasksDeclare) {
  ScratchFolder folder;
  const Pixels surface = surfaceWithPicture(0);
  std::string dump = textureFileBytes(surface);
  const std::string masks565("\x00\xF8\0\0\xE0\x07\0\0\x1F\0\0\0\0\0\0\0", 16);
  dump.replace(54, 16, masks565);
  folder.write("dump.bmp", dump);
  const struct {
    std::vector<std::string> previewOptions;
    std::vector<std::string> keyOptions;
  } cases[] = {
      {{}, {"--format", "565"}},
      {{"--format", "555"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"preview", "dump.bmp", "shown.png", "--force"};
    arguments.insert(arguments.end(), c.previewOptions.begin(), c.previewOptions.end());
    const ChildResult shown = texlift(folder, arguments);
    ASSERT_EQ(shown.exitCode, 0) << shown.errors;
    std::vector<std::string> key = {"key", "--image", "shown.png"};
    key.insert(key.end(), c.keyOptions.begin(), c.keyOptions.end());
    const ChildResult run = texlift(folder, key);
    EXPECT_EQ(run.output, keyOf(surface) + "\n")
        << c.previewOptions.size() << ": the game's picture, in the dump's format: " << run.errors;
  }
  ASSERT_EQ(texlift(folder, {"convert", "dump.bmp", "kept.bmp"}).exitCode, 0);
  EXPECT_TRUE(readBytes(folder.path() / "kept.bmp") == convertedFileBytes(surface, true));
}

// A 16-bit bitmap as an image editor saves it (a 40-byte header and three masks, pixels at
// byte 66, 4 bytes short) passes the module's tests; preview shows what the game gets.
TEST(Preview, ShowsAnEditorsBitmapAsTheModuleCopiesIt) {
  ScratchFolder folder;
  const Pixels words = replacementPixels(7);
  std::string file = textureFileBytes(words).substr(0, 54);
  file[10] = 66;
  file[14] = 40;
  file += std::string("\x00\xF8\0\0\xE0\x07\0\0\x1F\0\0\0", 12);
  file += std::string(words.begin(), words.end());
  ASSERT_EQ(file.size(), 2097218u);
  folder.write("editor.bmp", file);
  const ChildResult shown = texlift(folder, {"preview", "editor.bmp", "shown.png"});
  ASSERT_EQ(shown.exitCode, 0) << shown.errors;
  EXPECT_NE(shown.errors.find("editor.bmp is laid out as other programs write bitmaps"),
            std::string::npos)
      << shown.errors;
  EXPECT_NE(shown.errors.find("editor.bmp is short: 2097218 of 2097222 bytes"), std::string::npos)
      << shown.errors;
  const ChildResult again =
      texlift(folder, {"convert", "shown.png", "again.bmp", "--format", "565"});
  ASSERT_EQ(again.exitCode, 0) << again.errors;
  Pixels copied(words.begin() + 4, words.end());  // from byte 70, two pixels on
  copied.resize(words.size(), 0);
  EXPECT_TRUE(readBytes(folder.path() / "again.bmp") == convertedFileBytes(copied, true))
      << "the pixels from byte 70, in the 5-6-5 its masks declare, the last two missing";
}

// A dump holds the game's picture in the corner of the surface: preview shows that picture,
// whose key is the dump's own.
TEST(Preview, ShowsTheGamesPictureOfADumpAtItsOwnSize) {
  ScratchFolder folder;
  const Pixels surface = surfaceWithPicture(0);
  folder.write("dump.bmp", textureFileBytes(surface));
  folder.write("replacement.bmp", convertedFileBytes(surface));
  folder.write("longer.bmp", textureFileBytes(surface) + "bytes the module never reads");
  const struct {
    const char* file;
    std::vector<std::string> options;
    int side;
  } cases[] = {
      {"dump.bmp", {}, 256},
      {"longer.bmp", {}, 256},
      {"dump.bmp", {"--whole"}, 1024},
      {"replacement.bmp", {}, 1024},
      {"replacement.bmp", {"--crop"}, 256},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"preview", c.file, "shown.png", "--force"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ChildResult run = texlift(folder, arguments);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string png = readBytes(folder.path() / "shown.png");
    EXPECT_EQ(pngSize(png), std::make_pair(c.side, c.side)) << c.file << " " << c.options.size();
  }
  ASSERT_EQ(texlift(folder, {"preview", "dump.bmp", "shown.png", "--force"}).exitCode, 0);
  const ChildResult key = texlift(folder, {"key", "--image", "shown.png"});
  EXPECT_EQ(key.output, keyOf(surface) + "\n") << key.errors;
}

struct PreviewRefusal {
  const char* name;
  std::vector<std::string> arguments;
  std::string errorsHolding;
};
TEXLIFT_PRINTS_AS_NAME(PreviewRefusal)

class PreviewRefuses : public ::testing::TestWithParam<PreviewRefusal> {};

TEST_P(PreviewRefuses, AndLeavesEveryFileAsItWas) {
  const PreviewRefusal& c = GetParam();
  ScratchFolder folder;
  const std::string texture = textureFileBytes(texturePixels());
  folder.write("texture.bmp", texture);
  folder.write("art.png", "the author's own picture");
  const ChildResult run = texlift(folder, c.arguments);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find(c.errorsHolding), std::string::npos) << run.errors;
  EXPECT_TRUE(readBytes(folder.path() / "texture.bmp") == texture);
  EXPECT_EQ(readBytes(folder.path() / "art.png"), "the author's own picture");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "shown.bmp"));
}

const PreviewRefusal kPreviewRefusals[] = {
    {"a_bmp_name", {"preview", "texture.bmp", "shown.bmp"}, "give a name ending in .png"},
    {"its_own_input", {"preview", "texture.bmp", "texture.bmp"}, "give a name ending in .png"},
    {"an_existing_file", {"preview", "texture.bmp", "art.png"},
     "'art.png' exists and was not made by texlift preview; --force writes over it"},
    {"crop_and_whole", {"preview", "texture.bmp", "x.png", "--crop", "--whole"}, "excludes"},
};
INSTANTIATE_TEST_SUITE_P(Preview, PreviewRefuses, ::testing::ValuesIn(kPreviewRefusals),
                         CaseName());

// As convert and report: its own earlier picture is written over, another's only with --force.
TEST(Preview, WritesOverItsOwnEarlierPictureOnly) {
  ScratchFolder folder;
  folder.write("dump.bmp", textureFileBytes(surfaceWithPicture(0)));
  folder.write("other.bmp", textureFileBytes(surfaceWithPicture(1)));
  folder.write("pack/config.cfg", keyOf(surfaceWithPicture(1)) + " = wall.bmp\n");
  folder.write("pack/dump/" + keyOf(surfaceWithPicture(1)) + ".bmp", textureFileBytes(surfaceWithPicture(1)));
  ASSERT_EQ(texlift(folder, {"preview", "dump.bmp", "shown.png"}).exitCode, 0);
  const ChildResult again = texlift(folder, {"preview", "other.bmp", "shown.png"});
  EXPECT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_EQ(texlift(folder, {"key", "--image", "shown.png"}).output,
            keyOf(surfaceWithPicture(1)) + "\n")
      << "the second picture in place of the first";
  // A report's picture is the report's own: preview leaves it.
  ASSERT_EQ(texlift(folder, {"report", "pack"}).exitCode, 0);
  const std::string reports = readBytes(folder.path() / "pack" / "report-pictures" / "game-1.png");
  const ChildResult refused = texlift(folder, {"preview", "dump.bmp", "pack/report-pictures/game-1.png"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.errors.find("was not made by texlift preview"), std::string::npos) << refused.errors;
  EXPECT_EQ(readBytes(folder.path() / "pack" / "report-pictures" / "game-1.png"), reports);
}

// The module fingerprints the pixels once they are in a surface, never the file's header.
TEST(KeyOfFile, OfATextureFileIsTheKeyOfItsPixels) {
  ScratchFolder folder;
  const Pixels surface = surfaceWithPicture(1);
  const std::string key = keyOf(surface);
  folder.write("dump.bmp", textureFileBytes(surface));
  folder.write("replacement.bmp", convertedFileBytes(surface));
  folder.write("pixels.bin", std::string(surface.begin(), surface.end()));
  for (const char* file : {"dump.bmp", "replacement.bmp", "pixels.bin"}) {
    const ChildResult run = texlift(folder, {"key", file});
    EXPECT_EQ(run.output, key + "\n") << file << ": " << run.errors;
  }
  // A file of another size is fingerprinted as it stands, header bytes and all.
  folder.write("longer.bmp", textureFileBytes(surface) + "x");
  EXPECT_NE(texlift(folder, {"key", "longer.bmp"}).output, key + "\n");
}

// What the module would stop on, preview refuses and key warns of, in the stop's own words.
TEST(Preview, RefusesWhatTheModuleWouldRefuseAndSaysWhatItIs) {
  ScratchFolder folder;
  std::string wide = textureFileBytes(texturePixels());
  wide[19] = 0x02;  // biWidth, little-endian at byte 18: 0x0400 becomes 0x0200
  folder.write("wide.bmp", wide);
  folder.write("mine.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, '\0'));
  folder.write("png.bmp", pngClaiming(256, 256) + std::string(40, '\0'));
  const struct {
    const char* file;
    std::string what;
  } cases[] = {
      {"wide.bmp", "a bitmap of 512x1024 at 16 bits in bit fields"},
      {"mine.jpg", "a JPEG picture"},
      {"png.bmp", "a PNG picture of 256x256 under a .bmp name"},
  };
  const std::string needs =
      "; the game needs a 1024x1024 bitmap at 16 bits in bit fields, as texlift convert writes "
      "it; texlift convert makes one of it";
  for (const auto& c : cases) {
    const ChildResult run = texlift(folder, {"preview", c.file, "shown.png"});
    EXPECT_EQ(run.exitCode, 2) << c.file;
    EXPECT_EQ(run.errors, std::string("texlift: ") + c.file +
                              " would end the game with \"Wrong bitmap format. Must be 1024x1024 "
                              "16bpp\": it is " + c.what + needs + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "shown.png"));
    if (std::string(c.file).find(".bmp") == std::string::npos) continue;  // a picture's key: key --image
    const ChildResult key = texlift(folder, {"key", c.file});
    EXPECT_EQ(key.exitCode, 0) << key.errors;
    EXPECT_EQ(key.errors, std::string("texlift: warning: '") + c.file +
                              "' is no texture file the module loads: it is " + c.what + needs +
                              "; the key is of its bytes as they stand (texlift key --image "
                              "takes the game's picture)\n");
  }
}

// A PNG entry's file, as the module reads it: preview shows it converted into the game's
// format, and key and preview say why the module would stop on one it refuses.
TEST(PngEntry, PreviewShowsThePictureAsTheModuleConvertsIt) {
  ScratchFolder folder;
  const Pixels rgba = picturePixels(9);
  folder.write("wall.png", pngFileBytes(rgba, 1024, 1024));
  const ChildResult shown = texlift(folder, {"preview", "wall.png", "shown.png", "--format", "565"});
  ASSERT_EQ(shown.exitCode, 0) << shown.errors;
  const ChildResult again =
      texlift(folder, {"convert", "shown.png", "again.bmp", "--format", "565"});
  ASSERT_EQ(again.exitCode, 0) << again.errors;
  const Pixels expected = inLayout(rgba, {2, 0xF800, 0x07E0, 0x001F, 0});
  EXPECT_TRUE(readBytes(folder.path() / "again.bmp").substr(kTexturePixelOffset) ==
              std::string(expected.begin(), expected.end()));
}

TEST(PngEntry, KeyAndPreviewSayWhyTheModuleWouldStop) {
  ScratchFolder folder;
  folder.write("wall.png", pngFileBytes(picturePixels(9), 1024, 1024));
  folder.write("small.png", pngFileBytes(picturePixels(9), 512, 512));
  const std::string why = "a PNG of 512x512; a picture must be 1024x1024";
  const ChildResult sound = texlift(folder, {"key", "wall.png"});
  EXPECT_EQ(sound.exitCode, 0);
  EXPECT_EQ(sound.errors, "") << "the module loads it";
  const ChildResult key = texlift(folder, {"key", "small.png"});
  EXPECT_EQ(key.exitCode, 0);
  EXPECT_NE(key.errors.find("is no texture file the module loads: it is " + why), std::string::npos)
      << key.errors;
  const ChildResult preview = texlift(folder, {"preview", "small.png", "shown.png"});
  EXPECT_EQ(preview.exitCode, 2);
  EXPECT_NE(preview.errors.find("would end the game with \"Wrong bitmap format. Must be 1024x1024 "
                                "16bpp\": it is " + why),
            std::string::npos)
      << preview.errors;
}

}  // namespace
