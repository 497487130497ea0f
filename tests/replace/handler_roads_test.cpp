// The road of an enlarged texture: once the game has drawn its picture, the 1024x1024 surface
// Direct3D draws holds the catalogued file (converted to its format), the picture kept in its
// corner when the file does not open, or the picture stretched over it when uncatalogued.
#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "handler_game.h"
#include "pictures.h"
#include "replace/texture_constants.h"
#include "replace/texture_state.h"

namespace {

using namespace testing_support;

enum class Catalogued { no, withFile, withMissingFile };
enum class Road { replaced, kept, stretched };

struct RoadCase {
  const char* name;
  Format format;
  Catalogued catalogued;
  Road road;
};
TEXLIFT_PRINTS_AS_NAME(RoadCase)

class Roads : public HandlerGame, public ::testing::WithParamInterface<RoadCase> {
 protected:
  // The game's picture, catalogued as the case says, on a texture of the module's.
  IDirectDrawSurface* drawn(const GamePicture& picture) {
    const RoadCase& c = GetParam();
    if (c.catalogued == Catalogued::withFile) writeTexture("wall.bmp", file_);
    startModule(c.catalogued == Catalogued::no
                    ? "; nothing for this picture\n"
                    : "1234 = other.bmp\n" + pictureKeyText(picture) + " = wall.bmp\n");
    IDirectDrawSurface* surface = createTexture(c.format);
    if (surface != nullptr) draw(surface, picture);
    return surface;
  }
  Pixels expected(const GamePicture& picture) const {
    switch (GetParam().road) {
      case Road::replaced: return replacedTexture(file_, GetParam().format);
      case Road::kept: return freshTexture(picture);
      case Road::stretched: break;
    }
    return stretchedTexture(picture);
  }

  const Pixels file_ = replacementPixels(3);
};

TEST_P(Roads, TheTextureIsMadeFromTheGamesPicture) {
  const GamePicture picture = gamePicture(256, GetParam().format, 7);
  IDirectDrawSurface* surface = drawn(picture);
  ASSERT_NE(surface, nullptr);
  EXPECT_TRUE(packedRows(real(surface)) == expected(picture));
  EXPECT_FALSE(real(surface).isLocked());
  EXPECT_TRUE(readBack(surface, 256, GetParam().format.bytes()) == picture.pixels)
      << "the game still sees its own picture";
}

// Looking at a texture again changes nothing, and costs no file: the game's next frames.
// A lock given back unchanged leaves the texture as it was made. A stretched one is not made
// again; a catalogued one opens its file again, which may have been written anew (or put
// there) since; a read-only lock is the game's alone, whatever the road.
TEST_P(Roads, AnUnchangedLockLeavesTheTextureAndOnlyACataloguedOneReadsItsFileAgain) {
  const GamePicture picture = gamePicture(256, GetParam().format, 7);
  IDirectDrawSurface* surface = drawn(picture);
  ASSERT_NE(surface, nullptr);
  const Pixels made = packedRows(real(surface));
  for (const DWORD flags : {DWORD{DDLOCK_WAIT}, DWORD{DDLOCK_WAIT | DDLOCK_READONLY}}) {
    const int opened = opens();
    const int viewLocks = viewOf(surface)->lockCalls;
    DDSURFACEDESC locked;
    ASSERT_EQ(lock(surface, locked, nullptr, flags), DD_OK);
    ASSERT_EQ(unlock(surface), DD_OK);
    EXPECT_TRUE(packedRows(real(surface)) == made) << "flags " << flags;
    // A missing file is looked for again too: it may be there now.
    const bool readsItsFile =
        (flags & DDLOCK_READONLY) == 0 && GetParam().catalogued != Catalogued::no;
    EXPECT_EQ(opens(), opened + (readsItsFile ? 1 : 0)) << "flags " << flags;
    if ((flags & DDLOCK_READONLY) != 0) {
      EXPECT_EQ(viewOf(surface)->lockCalls, viewLocks + 1)
          << "a read-only lock is the game's alone: the picture is not even read again";
    }
  }
}

const RoadCase kRoads[] = {
    {"replaced_565", kFormat565, Catalogued::withFile, Road::replaced},
    {"kept_565", kFormat565, Catalogued::withMissingFile, Road::kept},
    {"stretched_565", kFormat565, Catalogued::no, Road::stretched},
    {"replaced_1555", kFormat1555, Catalogued::withFile, Road::replaced},
    {"kept_1555", kFormat1555, Catalogued::withMissingFile, Road::kept},
    {"stretched_1555", kFormat1555, Catalogued::no, Road::stretched},
    {"replaced_x8r8g8b8", kFormatX8R8G8B8, Catalogued::withFile, Road::replaced},
    {"kept_x8r8g8b8", kFormatX8R8G8B8, Catalogued::withMissingFile, Road::kept},
    {"stretched_x8r8g8b8", kFormatX8R8G8B8, Catalogued::no, Road::stretched},
    {"replaced_a8r8g8b8", kFormatA8R8G8B8, Catalogued::withFile, Road::replaced},
    {"kept_a8r8g8b8", kFormatA8R8G8B8, Catalogued::withMissingFile, Road::kept},
    {"stretched_a8r8g8b8", kFormatA8R8G8B8, Catalogued::no, Road::stretched},
};
INSTANTIATE_TEST_SUITE_P(Handlers, Roads, ::testing::ValuesIn(kRoads), CaseName());

struct FormatCase {
  const char* name;
  Format format;
};
TEXLIFT_PRINTS_AS_NAME(FormatCase)

class PictureOverPicture : public HandlerGame, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PictureOverPicture, IsTakenAlone) {
  const Format& format = GetParam().format;
  const GamePicture picture = gamePicture(256, format, 7);
  const GamePicture other = gamePicture(256, format, 8);
  const Pixels file = replacementPixels(3);
  startModule(pictureKeyText(picture) + " = wall.bmp\n");
  writeTexture("wall.bmp", file);
  IDirectDrawSurface* surface = createTexture(format);
  ASSERT_NE(surface, nullptr);
  draw(surface, other);
  draw(surface, picture);
  EXPECT_TRUE(packedRows(real(surface)) == replacedTexture(file, format))
      << "what the module made of the first is not part of the second's key";
  draw(surface, other);
  EXPECT_TRUE(packedRows(real(surface)) == stretchedTexture(other));
}

const FormatCase kFormats[] = {{"565", kFormat565}, {"X8R8G8B8", kFormatX8R8G8B8}};
INSTANTIATE_TEST_SUITE_P(Handlers, PictureOverPicture, ::testing::ValuesIn(kFormats), CaseName());

// A pack's author changes a file while the game runs: the next texture of that picture shows
// the new one, as nothing of a file is kept between uploads.
TEST_F(HandlerGame, AReplacementFileRewrittenBetweenTwoUploadsShowsTheNewFile) {
  const GamePicture picture = gamePicture(256, kFormat565, 5);
  startModule(pictureKeyText(picture) + " = wall.bmp\n");
  writeTexture("wall.bmp", replacementPixels(1));
  IDirectDrawSurface* first = createTexture(kFormat565);
  ASSERT_NE(first, nullptr);
  draw(first, picture);
  EXPECT_TRUE(packedRows(real(first)) == replacementPixels(1));
  writeTexture("wall.bmp", replacementPixels(2));
  IDirectDrawSurface* second = createTexture(kFormat565);
  ASSERT_NE(second, nullptr);
  draw(second, picture);
  EXPECT_TRUE(packedRows(real(second)) == replacementPixels(2));
}

// The texture is made only when the game's lock of it is over: the larger surface is not
// locked while the game draws.
TEST_F(HandlerGame, TheTextureIsMadeWhenTheGamesLockIsOver) {
  startModule("");
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  DDSURFACEDESC locked;
  ASSERT_EQ(lock(surface, locked), DD_OK);
  EXPECT_EQ(real(surface).lockCalls, 0);
  ASSERT_EQ(unlock(surface), DD_OK);
  EXPECT_EQ(real(surface).lockCalls, 1);
  EXPECT_FALSE(real(surface).isLocked());
  EXPECT_FALSE(viewOf(surface)->isLocked());
}

// The larger surface cannot be locked for the module: it keeps what it held, and the game's
// next drawing makes it.
TEST_F(HandlerGame, ATextureThatCannotBeLockedIsMadeAtTheNextDrawing) {
  startModule("");
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  const GamePicture picture = gamePicture(256, kFormat565, 3);
  real(surface).lock.result = DDERR_SURFACEBUSY;
  draw(surface, picture);
  EXPECT_TRUE(packedRows(real(surface)) == Pixels(kTextureBytes, 0));
  real(surface).lock.result = DD_OK;
  draw(surface, picture);
  EXPECT_TRUE(packedRows(real(surface)) == stretchedTexture(picture));
}

}  // namespace
