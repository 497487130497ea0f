#pragma once
// The handler tests' game: a game folder with a catalogue, the module's state built from it,
// the double's DirectDraw, and the calls a game makes on its surfaces, through their method
// tables. Also what the module must make of the game's pictures, worked out here on its own:
// the fresh surface's key, and the texture of each road.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ddraw_double.h"
#include "scratch.h"

namespace testing_support {

using Pixels = std::vector<unsigned char>;

// A pixel format the game asks for.
struct Format {
  const char* name;
  DWORD bits;
  DWORD red, green, blue, alpha;
  int bytes() const { return static_cast<int>(bits / 8); }
};
constexpr Format kFormat1555{"1555", 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
constexpr Format kFormat565{"565", 16, 0xF800, 0x07E0, 0x001F, 0};
constexpr Format kFormatX8R8G8B8{"X8R8G8B8", 32, 0xFF0000, 0x00FF00, 0x0000FF, 0};
constexpr Format kFormatA8R8G8B8{"A8R8G8B8", 32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};

// One of the game's pictures: side x side pixels, rows packed.
struct GamePicture {
  int side;
  int bytes;
  Pixels pixels;
};
GamePicture gamePicture(int side, const Format& format, unsigned seed);

// What a texture of 1024x1024 holds, rows packed, on each road: the picture in its corner
// and zero beyond it (kept, and the fresh surface the key is taken from), each pixel
// repeated 4x4 (stretched), a file's 1-5-5-5 pixels in the surface's format (replaced).
Pixels freshTexture(const GamePicture& picture);
Pixels stretchedTexture(const GamePicture& picture);
Pixels replacedTexture(const Pixels& file, const Format& format);
// The key text of the picture: the fingerprint of its fresh texture's first 2 MiB.
std::string pictureKeyText(const GamePicture& picture);

// A surface's pixels, rows packed.
Pixels packedRows(DoubleSurface& surface);

// What a game passes to CreateSurface for a surface of that side, format and caps.
DDSURFACEDESC surfaceRequest(DWORD side, const Format& format, DWORD caps = DDSCAPS_TEXTURE);

class HandlerGame : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void startModule(const std::string& catalogue);
  void writeTexture(const std::string& name, const Pixels& pixels);
  // Files the module opened since the module started.
  int opens() const;

  // The game's CreateSurface, through the module; null when it fails.
  IDirectDrawSurface* create(DDSURFACEDESC& asked);
  IDirectDrawSurface* createTexture(const Format& format, DWORD side = 256);

  HRESULT lock(IDirectDrawSurface* surface, DDSURFACEDESC& description, RECT* rectangle = nullptr,
               DWORD flags = DDLOCK_WAIT);
  HRESULT unlock(IDirectDrawSurface* surface);
  ULONG release(IDirectDrawSurface* surface);
  // The game draws its picture into the top-left corner, through a lock of its own.
  void draw(IDirectDrawSurface* surface, const GamePicture& picture);
  // What a read-only lock shows the game of its top-left side x side pixels, rows packed.
  Pixels readBack(IDirectDrawSurface* surface, int side, int bytes);

  // The double's surface behind the game's pointer, and the module's view of it.
  DoubleSurface& real(IDirectDrawSurface* game) { return *doubleOf(game); }
  DoubleSurface* viewOf(IDirectDrawSurface* game);

  DirectDrawRecord* record_ = nullptr;
  ScratchFolder folder_;
  std::optional<WorkingDirectory> inside_;
};

}  // namespace testing_support
