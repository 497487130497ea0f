// Mipmap chains: the game sees its own chain, level by level at its own sizes, and each
// smaller level of the larger chain is made from the level above it once the top is made.
#include <gtest/gtest.h>

#include <vector>

#include "case_name.h"
#include "handler_game.h"
#include "replace/mip_levels.h"

namespace {

using namespace testing_support;

struct ChainCase {
  const char* name;
  Format format;
  DWORD levels;  // asked for with DDSD_MIPMAPCOUNT; 0: the whole chain
};
TEXLIFT_PRINTS_AS_NAME(ChainCase)

class Chain : public HandlerGame, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(Chain, EveryLargerLevelIsMadeFromTheLevelAbove) {
  const ChainCase& c = GetParam();
  startModule("");
  DDSURFACEDESC request =
      surfaceRequest(256, c.format, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
  if (c.levels != 0) {
    request.dwFlags |= DDSD_MIPMAPCOUNT;
    request.dwMipMapCount = c.levels;
  }
  IDirectDrawSurface* top = create(request);
  ASSERT_NE(top, nullptr);

  // The game walks its chain and draws each smaller level, then the top.
  std::vector<IDirectDrawSurface*> chain{top};
  std::vector<GamePicture> drawn;
  for (IDirectDrawSurface* level = platform::surfaceNextLevel(top); level != nullptr;
       level = platform::surfaceNextLevel(level)) {
    chain.push_back(level);
  }
  ASSERT_EQ(chain.size(), c.levels != 0 ? c.levels : 9u);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const int side = 256 >> i;
    DDSURFACEDESC described{};
    described.dwSize = sizeof described;
    ASSERT_EQ(platform::surfaceGetDesc(chain[i], &described), DD_OK);
    EXPECT_EQ(described.dwWidth, static_cast<DWORD>(side)) << "level " << i;
    drawn.push_back(gamePicture(side, c.format, static_cast<unsigned>(10 + i)));
  }
  for (std::size_t i = chain.size(); i-- > 0;) draw(chain[i], drawn[i]);

  const PixelMasks masks{c.format.bits, c.format.red, c.format.green, c.format.blue,
                         c.format.alpha};
  Pixels above = stretchedTexture(drawn[0]);
  EXPECT_TRUE(packedRows(real(top)) == above);
  DoubleSurface& larger = real(top);
  ASSERT_EQ(larger.levelCount() + 1, chain.size());
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const int side = 1024 >> i;
    Pixels level(static_cast<std::size_t>(side * side * c.format.bytes()));
    halveLevel(above.data(), 2 * side * c.format.bytes(), level.data(), side * c.format.bytes(),
               side, masks);
    EXPECT_TRUE(packedRows(larger.level(i - 1)) == level) << "level " << i;
    EXPECT_TRUE(readBack(chain[i], 256 >> i, c.format.bytes()) == drawn[i].pixels)
        << "the game reads back its own level " << i;
    above = level;
  }
  for (std::size_t i = 1; i < chain.size(); ++i) release(chain[i]);
}

const ChainCase kChains[] = {
    {"whole_chain_565", kFormat565, 0},
    {"whole_chain_x8r8g8b8", kFormatX8R8G8B8, 0},
    {"three_levels_a8r8g8b8", kFormatA8R8G8B8, 3},
};
INSTANTIATE_TEST_SUITE_P(Handlers, Chain, ::testing::ValuesIn(kChains), CaseName());

// A smaller level drawn after the top changes nothing Direct3D draws.
TEST_F(HandlerGame, ALevelDrawnAfterTheTopLeavesTheLargerChainAsMade) {
  startModule("");
  DDSURFACEDESC request =
      surfaceRequest(256, kFormat565, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
  IDirectDrawSurface* top = create(request);
  ASSERT_NE(top, nullptr);
  draw(top, gamePicture(256, kFormat565, 1));
  const Pixels made = packedRows(real(top).level(0));
  const int locks = real(top).level(0).lockCalls;
  IDirectDrawSurface* level = platform::surfaceNextLevel(top);
  ASSERT_NE(level, nullptr);
  draw(level, gamePicture(128, kFormat565, 2));
  EXPECT_TRUE(packedRows(real(top).level(0)) == made);
  EXPECT_EQ(real(top).level(0).lockCalls, locks);
  release(level);
}

// Pixels the module cannot average, 24 bits: the larger chain's smaller levels are left as
// DirectDraw made them.
TEST_F(HandlerGame, AChainOfPixelsThatCannotBeAveragedKeepsItsSmallerLevels) {
  startModule("");
  const Format format{"R8G8B8", 24, 0xFF0000, 0x00FF00, 0x0000FF, 0};
  DDSURFACEDESC request =
      surfaceRequest(256, format, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
  request.dwFlags |= DDSD_MIPMAPCOUNT;
  request.dwMipMapCount = 3;
  IDirectDrawSurface* top = create(request);
  ASSERT_NE(top, nullptr);
  const GamePicture picture = gamePicture(256, format, 1);
  draw(top, picture);
  EXPECT_TRUE(packedRows(real(top)) == stretchedTexture(picture));
  for (std::size_t i = 0; i < real(top).levelCount(); ++i) {
    EXPECT_EQ(real(top).level(i).lockCalls, 0) << "level " << i + 1;
  }
}

// A smaller level that cannot be locked for the module: the chain is made again at the next
// drawing, though the picture is the same.
TEST_F(HandlerGame, AChainWhoseLevelCouldNotBeMadeIsMadeAtTheNextDrawing) {
  startModule("");
  DDSURFACEDESC request =
      surfaceRequest(256, kFormat565, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
  request.dwFlags |= DDSD_MIPMAPCOUNT;
  request.dwMipMapCount = 3;
  IDirectDrawSurface* top = create(request);
  ASSERT_NE(top, nullptr);
  const GamePicture picture = gamePicture(256, kFormat565, 2);
  DoubleSurface& second = real(top).level(0);
  DoubleSurface& third = real(top).level(1);
  second.lock.result = DDERR_SURFACEBUSY;
  draw(top, picture);
  EXPECT_TRUE(packedRows(real(top)) == stretchedTexture(picture));
  EXPECT_TRUE(packedRows(third) == Pixels(256 * 256 * 2, 0)) << "nothing below it is made";
  second.lock.result = DD_OK;
  draw(top, picture);
  Pixels level(512 * 512 * 2);
  const PixelMasks masks{16, kFormat565.red, kFormat565.green, kFormat565.blue, 0};
  halveLevel(stretchedTexture(picture).data(), 2048, level.data(), 1024, 512, masks);
  EXPECT_TRUE(packedRows(second) == level);
  EXPECT_EQ(third.lockCalls, 1);
}

}  // namespace
