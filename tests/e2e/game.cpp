// A small DirectDraw game for the end-to-end tests. It loads ddraw.dll and then the module,
// the way a player's set-up does, and drives the road of each of its textures: a 256x256
// surface is created, locked, drawn and unlocked. What each surface held after the unlock
// goes to OUTDIR/picture_N.raw.
//
//   texlift_game DDRAW_DLL MODULE_DLL|- OUTDIR [free|quit]
//   free: the game frees the module once it has loaded it, as a careless game might.
//   quit: the game ends once the module has loaded, as one that quits at its first screen.
#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <string>

#include "directdraw/fixed_offsets.h"
#include "pictures.h"

namespace {

using DirectDrawCreateFunction = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);
using LastLockFlags = DWORD(WINAPI*)();
using SurfacePixels = const unsigned char*(WINAPI*)(void*, DWORD*, DWORD*, LONG*);

int fail(const char* what, unsigned long detail) {
  std::printf("failed: %s (%lu)\n", what, detail);
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fputs("usage: texlift_game DDRAW_DLL MODULE_DLL|- OUTDIR [free|quit]\n", stderr);
    return 2;
  }
  const HMODULE ddraw = LoadLibraryA(argv[1]);
  if (ddraw == nullptr) return fail("load ddraw", GetLastError());
  std::printf("ddraw 0x%08lx\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(ddraw)));
  std::fflush(stdout);
  if (std::string(argv[2]) != "-") {
    const HMODULE module = LoadLibraryA(argv[2]);
    if (module == nullptr) return fail("load module", GetLastError());
    if (argc == 5 && std::string(argv[4]) == "free") {
      FreeLibrary(module);
      std::printf("module freed, %s\n",
                  GetModuleHandleA("texlift.dll") != nullptr ? "still loaded" : "unloaded");
    }
  }
  std::printf("module loaded\n");
  std::fflush(stdout);
  if (argc == 5 && std::string(argv[4]) == "quit") return 0;

  const auto create = reinterpret_cast<DirectDrawCreateFunction>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
  const auto lastLockFlags = reinterpret_cast<LastLockFlags>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "fixtureLastLockFlags")));
  const auto surfacePixels = reinterpret_cast<SurfacePixels>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "fixtureSurfacePixels")));
  LPDIRECTDRAW directDraw = nullptr;
  if (create == nullptr || FAILED(create(nullptr, &directDraw, nullptr))) {
    return fail("DirectDrawCreate", 0);
  }
  directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);

  for (int picture = 0; picture < testing_support::kPictureCount; ++picture) {
    DDSURFACEDESC request{};
    request.dwSize = sizeof request;
    request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    request.dwWidth = 256;
    request.dwHeight = 256;
    request.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    LPDIRECTDRAWSURFACE surface = nullptr;
    const HRESULT created = directDraw->CreateSurface(&request, &surface, nullptr);
    std::printf("picture %d created %lux%lu result 0x%08lx\n", picture, request.dwWidth,
                request.dwHeight, static_cast<unsigned long>(created));
    if (FAILED(created)) return fail("CreateSurface", static_cast<unsigned long>(created));

    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    const HRESULT lock = surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    std::printf("picture %d locked %lux%lu flags 0x%lx result 0x%08lx\n", picture, locked.dwWidth,
                locked.dwHeight, lastLockFlags != nullptr ? lastLockFlags() : 0UL,
                static_cast<unsigned long>(lock));
    if (FAILED(lock)) return fail("Lock", static_cast<unsigned long>(lock));
    testing_support::drawPicture(picture, locked.lpSurface, locked.lPitch);
    std::fflush(stdout);
    const HRESULT unlock = surface->Unlock(nullptr);
    std::printf("picture %d unlocked result 0x%08lx\n", picture, static_cast<unsigned long>(unlock));

    // What the surface's memory holds after the unlock, as the fixture sees it: what the
    // player will see.
    DWORD width = 0, height = 0;
    LONG pitch = 0;
    const unsigned char* held =
        surfacePixels != nullptr ? surfacePixels(surface, &width, &height, &pitch) : nullptr;
    std::printf("picture %d holds %lux%lu\n", picture, width, height);
    const std::string path = std::string(argv[3]) + "\\picture_" + std::to_string(picture) + ".raw";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || held == nullptr) return fail("write picture", static_cast<unsigned long>(picture));
    for (DWORD y = 0; y < height; ++y) std::fwrite(held + y * pitch, 1, width * 2, out);
    std::fclose(out);
    surface->Release();
    std::fflush(stdout);
  }
  directDraw->Release();
  // What the module's fixed offsets of ddraw.dll hold after all that.
  for (const unsigned offset :
       {TEXLIFT_CREATE_SURFACE_OFFSET, TEXLIFT_LOCK_OFFSET, TEXLIFT_UNLOCK_OFFSET}) {
    std::printf("code at 0x%x:", offset);
    for (int i = 0; i < 16; ++i) {
      std::printf(" %02x", reinterpret_cast<const unsigned char*>(ddraw)[offset + i]);
    }
    std::printf("\n");
  }
  std::printf("done\n");
  return 0;
}
