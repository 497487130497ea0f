// A small game on whatever ddraw.dll the system gives it (Wine's own under Wine) whose
// textures are of one 16-bit format, with alpha or without: it loads ddraw.dll and then the
// module, and draws each test picture into a 256x256 surface of that format. What the
// player sees of each texture afterwards goes to OUTDIR/picture_N.raw.
//
//   texlift_picture_game MODULE_DLL|- FORMAT OUTDIR
//   FORMAT: 555, 565, 1555 or 4444
#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pictures.h"
#include "players_texture.h"

namespace {

int fail(const char* what, HRESULT result) {
  std::printf("failed: %s (0x%08lx)\n", what, static_cast<unsigned long>(result));
  return 3;
}

struct Format {
  const char* name;
  DWORD red, green, blue, alpha;
};
constexpr Format kFormats[] = {{"555", 0x7C00, 0x03E0, 0x001F, 0},
                               {"565", 0xF800, 0x07E0, 0x001F, 0},
                               {"1555", 0x7C00, 0x03E0, 0x001F, 0x8000},
                               {"4444", 0x0F00, 0x00F0, 0x000F, 0xF000}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: texlift_picture_game MODULE_DLL|- FORMAT OUTDIR\n", stderr);
    return 2;
  }
  const Format* format = nullptr;
  for (const Format& known : kFormats) {
    if (std::strcmp(known.name, argv[2]) == 0) format = &known;
  }
  if (format == nullptr) return 2;
  const HMODULE ddraw = LoadLibraryA("ddraw.dll");
  if (ddraw == nullptr) return fail("load ddraw", static_cast<HRESULT>(GetLastError()));
  if (std::string(argv[1]) != "-" && LoadLibraryA(argv[1]) == nullptr) {
    return fail("load module", static_cast<HRESULT>(GetLastError()));
  }
  using Create = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);
  const auto create = reinterpret_cast<Create>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
  IDirectDraw* draw = nullptr;
  HRESULT result = create(nullptr, &draw, nullptr);
  if (FAILED(result)) return fail("DirectDrawCreate", result);
  draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);

  for (int picture = 0; picture < testing_support::kPictureCount; ++picture) {
    DDSURFACEDESC asked{};
    asked.dwSize = sizeof asked;
    asked.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    asked.dwWidth = asked.dwHeight = 256;
    asked.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    asked.ddpfPixelFormat.dwSize = sizeof asked.ddpfPixelFormat;
    asked.ddpfPixelFormat.dwFlags = DDPF_RGB | (format->alpha != 0 ? DDPF_ALPHAPIXELS : 0);
    asked.ddpfPixelFormat.dwRGBBitCount = 16;
    asked.ddpfPixelFormat.dwRBitMask = format->red;
    asked.ddpfPixelFormat.dwGBitMask = format->green;
    asked.ddpfPixelFormat.dwBBitMask = format->blue;
    asked.ddpfPixelFormat.dwRGBAlphaBitMask = format->alpha;
    IDirectDrawSurface* surface = nullptr;
    result = draw->CreateSurface(&asked, &surface, nullptr);
    if (FAILED(result)) return fail("CreateSurface", result);
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    result = surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (FAILED(result)) return fail("Lock", result);
    testing_support::drawPicture(picture, locked.lpSurface, locked.lPitch);
    result = surface->Unlock(nullptr);
    if (FAILED(result)) return fail("Unlock", result);
    const std::string path =
        std::string(argv[3]) + "\\picture_" + std::to_string(picture) + ".raw";
    if (!testing_support::writeLevel(path, testing_support::playersTexture(draw, surface)[0])) {
      return fail("write picture", 0);
    }
    std::printf("picture %d shown\n", picture);
    std::fflush(stdout);
    surface->Release();
  }
  // Time for texlift's background thread to finish a small pack, as a game's first screen
  // gives it, so that the log's last lines say what it did.
  Sleep(500);
  draw->Release();
  std::printf("done\n");
  return 0;
}
