// PNG entries through the handlers, as a game meets them: texlift's background thread starts
// at the game's first texture and not before, fills the picture cache in the format of that
// texture, so that the texture that needs the picture later decodes nothing; and once a
// picture has been decoded, the address-space rule keeps a decoding's room.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ddraw_double.h"
#include "handler_game.h"
#include "png_files.h"
#include "replace/address_reserve.h"
#include "replace/picture_file.h"
#include "replace/replaced_texture.h"
#include "replace/texture_constants.h"
#include "replace/texture_state.h"

#if !defined(_WIN32)
#include "platform/host/host_controls.h"
#endif

namespace {

using namespace testing_support;


class PictureHandlers : public HandlerGame {
 protected:
  // The background thread's totals, once it is done; false when it is not done in 20 s.
  static bool awaitBackground(PackWarmer::Totals& totals) {
    for (int tries = 0; tries < 2000; ++tries) {
      if (textureState().packWarmer.done(totals)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(PictureHandlers, TheBackgroundThreadFillsTheCacheFromTheFirstTextureOn) {
  const GamePicture wall = gamePicture(256, kFormat565, 3);
  const GamePicture other = gamePicture(256, kFormat565, 4);
  const Pixels rgba = picturePixels(11);
  folder_.write("textures/wall.png", pngFileBytes(rgba, 1024, 1024));
  startModule(pictureKeyText(wall) + " = wall.png\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  PackWarmer::Totals totals{};
  EXPECT_FALSE(textureState().packWarmer.done(totals));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "textures" / "cache"))
      << "no thread before the game's first texture";

  const std::uint32_t before = picturesDecoded();
  IDirectDrawSurface* first = createTexture(kFormat565);
  ASSERT_NE(first, nullptr);
  draw(first, other);  // stretched; the thread starts
  ASSERT_TRUE(awaitBackground(totals));
  EXPECT_EQ(totals.converted, 1u);
  EXPECT_EQ(picturesDecoded(), before + 1);

  IDirectDrawSurface* later = createTexture(kFormat565);
  ASSERT_NE(later, nullptr);
  draw(later, wall);
  EXPECT_TRUE(packedRows(real(later)) == inLayout(rgba, {2, 0xF800, 0x07E0, 0x001F, 0}));
  EXPECT_EQ(picturesDecoded(), before + 1) << "read from the cache the thread filled";
}

#if !defined(_WIN32)  // the host stand-in says how much address space there is
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Room for a few textures beside the reserve, and not for a decoding too: enough before any
// picture was decoded, not once one has been.
TEST_F(PictureHandlers, OnceAPictureIsDecodedItsRoomIsKept) {
  folder_.write("textures/wall.png", pngFileBytes(picturePixels(12), 1024, 1024));
  startModule("");
  platform::host::setAddressSpace({kAddressReserve + 10 * kMiB, kAddressReserve + 10 * kMiB});
  IDirectDrawSurface* before = createTexture(kFormat565);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(real(before).shape().width, 1024u);
  release(before);
  Pixels texture(kTextureBytes);
  ASSERT_TRUE(replaceTexture("textures\\wall.png", texture.data(), kTexturePitch,
                             {16, 0xF800, 0x07E0, 0x001F, 0}));
  IDirectDrawSurface* after = createTexture(kFormat565);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(real(after).shape().width, 256u);
  platform::host::setAddressSpace({1800 * kMiB, 1024 * kMiB});
}
#endif

}  // namespace
