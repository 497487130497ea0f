// Blits into and from enlarged surfaces: made on the game's view with the game's own
// rectangles, keys and fills, and a view blitted into makes its texture anew.
#include <gtest/gtest.h>

#include <cstring>

#include "case_name.h"
#include "handler_game.h"
#include "platform/gdi.h"

namespace {

using namespace testing_support;

constexpr int kBytes = 2;
constexpr DWORD kKey = 0x0000;  // the pictures hold some black to key out

// The surfaces of one blit: the game's enlarged target, and a plain surface of its own of
// each size the cases take pictures from.
struct Surfaces {
  IDirectDrawSurface* target;
  DoubleSurface& sheet;  // 256x256
  DoubleSurface& small;  // 128x128
};

void fill(DoubleSurface& surface, const GamePicture& picture) {
  const auto row = static_cast<std::size_t>(picture.side * picture.bytes);
  for (int y = 0; y < picture.side; ++y) {
    std::memcpy(surface.pixels() + y * surface.pitch(), &picture.pixels[y * row], row);
  }
}

std::uint16_t pixel(const GamePicture& picture, int x, int y) {
  std::uint16_t value;
  std::memcpy(&value, &picture.pixels[static_cast<std::size_t>((y * picture.side + x) * kBytes)],
              kBytes);
  return value;
}

void put(GamePicture& picture, int x, int y, std::uint16_t value) {
  std::memcpy(&picture.pixels[static_cast<std::size_t>((y * picture.side + x) * kBytes)], &value,
              kBytes);
}

// The pictures: a on the target, b on the sheet, c on the small surface; some of b's pixels
// are the key.
GamePicture pictureA() { return gamePicture(256, kFormat565, 1); }
GamePicture pictureB() {
  GamePicture b = gamePicture(256, kFormat565, 2);
  for (int y = 0; y < 256; y += 3) {
    for (int x = y % 5; x < 256; x += 7) put(b, x, y, kKey);
  }
  return b;
}
GamePicture pictureC() { return gamePicture(128, kFormat565, 3); }

struct BlitCase {
  const char* name;
  HRESULT (*blit)(Surfaces&);
  HRESULT result;
  // What the target's picture is afterwards, from a, b and c.
  GamePicture (*expected)(const GamePicture& a, const GamePicture& b, const GamePicture& c);
};
TEXLIFT_PRINTS_AS_NAME(BlitCase)

GamePicture unchanged(const GamePicture& a, const GamePicture&, const GamePicture&) { return a; }

const BlitCase kBlitsInto[] = {
    {"bltfast_of_a_whole_sheet",
     [](Surfaces& s) {
       return platform::surfaceBltFast(s.target, 0, 0, s.sheet.surface(), nullptr, kBltFastWait);
     },
     DD_OK, [](const GamePicture&, const GamePicture& b, const GamePicture&) { return b; }},
    {"blt_of_one_rectangle_into_another",
     [](Surfaces& s) {
       RECT to{128, 64, 256, 192};
       RECT from{0, 0, 128, 128};
       return platform::surfaceBlt(s.target, &to, s.sheet.surface(), &from, kBltWait, nullptr);
     },
     DD_OK,
     [](const GamePicture& a, const GamePicture& b, const GamePicture&) {
       GamePicture r = a;
       for (int y = 0; y < 128; ++y) {
         for (int x = 0; x < 128; ++x) put(r, 128 + x, 64 + y, pixel(b, x, y));
       }
       return r;
     }},
    {"blt_stretched_to_the_games_size",
     [](Surfaces& s) {
       return platform::surfaceBlt(s.target, nullptr, s.small.surface(), nullptr, kBltWait,
                                   nullptr);
     },
     DD_OK,
     [](const GamePicture&, const GamePicture&, const GamePicture& c) {
       GamePicture r = gamePicture(256, kFormat565, 0);
       for (int y = 0; y < 256; ++y) {
         for (int x = 0; x < 256; ++x) put(r, x, y, pixel(c, x / 2, y / 2));
       }
       return r;
     }},
    {"colour_fill_of_a_rectangle",
     [](Surfaces& s) {
       RECT to{16, 20, 48, 60};
       BltEffects effects{};
       effects.dwSize = sizeof effects;
       effects.dwFillColor = 0x1234;
       return platform::surfaceBlt(s.target, &to, nullptr, nullptr, kBltColourFill | kBltWait,
                                   &effects);
     },
     DD_OK,
     [](const GamePicture& a, const GamePicture&, const GamePicture&) {
       GamePicture r = a;
       for (int y = 20; y < 60; ++y) {
         for (int x = 16; x < 48; ++x) put(r, x, y, 0x1234);
       }
       return r;
     }},
    {"bltfast_with_the_sheets_colour_key",
     [](Surfaces& s) {
       DDCOLORKEY key{kKey, kKey};
       s.sheet.setColorKey(kKeySourceBlt, &key);
       RECT from{8, 8, 72, 40};
       return platform::surfaceBltFast(s.target, 100, 200, s.sheet.surface(), &from,
                                       kBltFastSourceKey | kBltFastWait);
     },
     DD_OK,
     [](const GamePicture& a, const GamePicture& b, const GamePicture&) {
       GamePicture r = a;
       for (int y = 0; y < 32; ++y) {
         for (int x = 0; x < 64; ++x) {
           if (pixel(b, 8 + x, 8 + y) != kKey) put(r, 100 + x, 200 + y, pixel(b, 8 + x, 8 + y));
         }
       }
       return r;
     }},
    {"rectangle_beyond_the_games_size",
     [](Surfaces& s) {
       RECT to{200, 200, 300, 300};
       return platform::surfaceBlt(s.target, &to, s.sheet.surface(), nullptr, kBltWait, nullptr);
     },
     kInvalidRect, unchanged},
    {"bltfast_beyond_the_games_size",
     [](Surfaces& s) {
       return platform::surfaceBltFast(s.target, 200, 0, s.sheet.surface(), nullptr, 0);
     },
     kInvalidRect, unchanged},
    {"bltfast_into_a_lost_surface",
     [](Surfaces& s) {
       doubleOf(s.target)->lost = true;
       return platform::surfaceBltFast(s.target, 0, 0, s.sheet.surface(), nullptr, 0);
     },
     DDERR_SURFACELOST, unchanged},
    {"blt_into_a_lost_surface",
     [](Surfaces& s) {
       doubleOf(s.target)->lost = true;
       return platform::surfaceBlt(s.target, nullptr, s.sheet.surface(), nullptr, 0, nullptr);
     },
     DDERR_SURFACELOST, unchanged},
};

class BlitInto : public HandlerGame, public ::testing::WithParamInterface<BlitCase> {};

TEST_P(BlitInto, LandsInTheViewAtTheGamesSizeAndMakesTheTexture) {
  const BlitCase& c = GetParam();
  startModule("");
  IDirectDrawSurface* target = createTexture(kFormat565);
  ASSERT_NE(target, nullptr);
  const GamePicture a = pictureA();
  const GamePicture b = pictureB();
  const GamePicture cc = pictureC();
  draw(target, a);
  DoubleSurface sheet({256, 256, 16, 0, kFormat565.red, kFormat565.green, kFormat565.blue});
  DoubleSurface small({128, 128, 16, 0, kFormat565.red, kFormat565.green, kFormat565.blue});
  fill(sheet, b);
  fill(small, cc);
  Surfaces surfaces{target, sheet, small};
  const int realLocks = real(target).lockCalls;
  const int viewLocks = viewOf(target)->lockCalls;

  EXPECT_EQ(c.blit(surfaces), c.result) << "the game gets DirectDraw's answer";
  EXPECT_EQ(real(target).bltCalls, 0) << "nothing is blitted into the larger surface";
  if (!SUCCEEDED(c.result)) {
    EXPECT_EQ(viewOf(target)->lockCalls, viewLocks) << "a refused blit makes nothing";
    EXPECT_EQ(real(target).lockCalls, realLocks);
  }
  real(target).lost = false;
  const GamePicture expected = c.expected(a, b, cc);
  EXPECT_TRUE(readBack(target, 256, kBytes) == expected.pixels);
  EXPECT_TRUE(packedRows(real(target)) == stretchedTexture(expected));
}

INSTANTIATE_TEST_SUITE_P(Handlers, BlitInto, ::testing::ValuesIn(kBlitsInto), CaseName());

// A sprite sheet the game made: what it blits from it is its own picture, at its own
// coordinates, keyed by the key it set.
TEST_F(HandlerGame, BlitsFromAnEnlargedSurfaceTakeTheGamesPicture) {
  startModule("");
  IDirectDrawSurface* sheet = createTexture(kFormat565);
  ASSERT_NE(sheet, nullptr);
  const GamePicture b = pictureB();
  draw(sheet, b);
  DDCOLORKEY key{kKey, kKey};
  ASSERT_EQ(platform::surfaceSetColorKey(sheet, kKeySourceBlt, &key), DD_OK);

  DoubleSurface screen({256, 256, 16, 0, kFormat565.red, kFormat565.green, kFormat565.blue});
  std::memset(screen.pixels(), 0x77, screen.byteSize());
  RECT to{0, 0, 64, 64};
  RECT from{32, 32, 96, 96};
  ASSERT_EQ(platform::surfaceBlt(screen.surface(), &to, sheet, &from, kBltWait, nullptr), DD_OK);
  RECT sprite{100, 100, 140, 120};
  ASSERT_EQ(platform::surfaceBltFast(screen.surface(), 150, 150, sheet, &sprite,
                                     kBltFastSourceKey | kBltFastWait),
            DD_OK);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      std::uint16_t shown;
      std::memcpy(&shown, screen.pixels() + y * screen.pitch() + x * kBytes, kBytes);
      std::uint16_t wanted = 0x7777;
      if (x < 64 && y < 64) wanted = pixel(b, 32 + x, 32 + y);
      if (x >= 150 && x < 190 && y >= 150 && y < 170 && pixel(b, x - 50, y - 50) != kKey) {
        wanted = pixel(b, x - 50, y - 50);
      }
      ASSERT_EQ(shown, wanted) << "at " << x << ", " << y;
    }
  }
  EXPECT_EQ(real(sheet).bltCalls, 0);
}

// A blit while the game draws through a device context: the texture is made once the
// device context is back, from all the game drew.
TEST_F(HandlerGame, ABlitWhileADeviceContextIsOpenMakesTheTextureWhenItCloses) {
  startModule("");
  IDirectDrawSurface* target = createTexture(kFormat565);
  ASSERT_NE(target, nullptr);
  const GamePicture a = pictureA();
  const GamePicture b = pictureB();
  DoubleSurface sheet({256, 256, 16, 0, kFormat565.red, kFormat565.green, kFormat565.blue});
  fill(sheet, b);
  HDC dc = nullptr;
  ASSERT_EQ(platform::surfaceGetDC(target, &dc), DD_OK);
  ASSERT_EQ(platform::surfaceBltFast(target, 0, 0, sheet.surface(), nullptr, 0), DD_OK);
  EXPECT_EQ(real(target).lockCalls, 0) << "not while the game draws";
  DoubleSurface bitmap({256, 256, 16, 0, kFormat565.red, kFormat565.green, kFormat565.blue});
  fill(bitmap, a);
  HDC from = nullptr;
  ASSERT_EQ(bitmap.getDC(&from), DD_OK);
  EXPECT_TRUE(platform::stretchBlt(dc, 0, 0, 256, 128, from, 0, 0, 256, 128, SRCCOPY));
  bitmap.releaseDC(from);
  ASSERT_EQ(platform::surfaceReleaseDC(target, dc), DD_OK);
  GamePicture expected = b;
  std::memcpy(expected.pixels.data(), a.pixels.data(), 256 * 128 * kBytes);
  EXPECT_TRUE(readBack(target, 256, kBytes) == expected.pixels);
  EXPECT_TRUE(packedRows(real(target)) == stretchedTexture(expected));
}

TEST_F(HandlerGame, ABlitBetweenTwoEnlargedSurfacesGoesFromViewToView) {
  startModule("");
  IDirectDrawSurface* from = createTexture(kFormat565);
  IDirectDrawSurface* to = createTexture(kFormat565);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  const GamePicture a = pictureA();
  draw(from, a);
  draw(to, pictureB());
  const Pixels fromTexture = packedRows(real(from));
  ASSERT_EQ(platform::surfaceBlt(to, nullptr, from, nullptr, kBltWait, nullptr), DD_OK);
  EXPECT_TRUE(readBack(to, 256, kBytes) == a.pixels);
  EXPECT_TRUE(packedRows(real(to)) == stretchedTexture(a));
  EXPECT_TRUE(packedRows(real(from)) == fromTexture) << "a source is only read";
}

}  // namespace
