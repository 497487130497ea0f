// A small game that unloads its ddraw.dll and loads it again, as some games do between a
// launcher screen and the game, or when they switch renderers. Each round loads ddraw.dll
// (the first round the module after it, as a player's set-up does), makes DirectDraw, drives
// the road of each texture (a 256x256 surface created, locked, drawn and unlocked), releases
// everything and frees ddraw.dll until the system says it is gone. What each surface's
// memory held after its unlock, as the fixture ddraw.dll shows it, goes to
// OUTDIR/round_R_picture_N.raw.
//
//   texlift_reload_game DDRAW_DLL MODULE_DLL|- OUTDIR ROUNDS
//   The last round finds the base of the first taken, so that ddraw.dll lands elsewhere.
#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pictures.h"

namespace {

using DirectDrawCreateFunction = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);
using SurfacePixels = const unsigned char*(WINAPI*)(void*, DWORD*, DWORD*, LONG*);

int fail(const char* what, unsigned long detail) {
  std::printf("failed: %s (0x%08lx)\n", what, detail);
  std::fflush(stdout);
  return 3;
}

unsigned long address(const void* p) {
  return static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(p));
}

int play(int round, HMODULE ddraw, const std::string& outdir) {
  const auto create = reinterpret_cast<DirectDrawCreateFunction>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
  const auto surfacePixels = reinterpret_cast<SurfacePixels>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "fixtureSurfacePixels")));
  if (create == nullptr || surfacePixels == nullptr) return fail("the fixture's exports", 0);
  LPDIRECTDRAW directDraw = nullptr;
  const HRESULT made = create(nullptr, &directDraw, nullptr);
  if (FAILED(made)) return fail("DirectDrawCreate", static_cast<unsigned long>(made));
  directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
  for (int picture = 0; picture < testing_support::kPictureCount; ++picture) {
    DDSURFACEDESC request{};
    request.dwSize = sizeof request;
    request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    request.dwWidth = request.dwHeight = 256;
    request.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    LPDIRECTDRAWSURFACE surface = nullptr;
    HRESULT result = directDraw->CreateSurface(&request, &surface, nullptr);
    if (FAILED(result)) return fail("CreateSurface", static_cast<unsigned long>(result));
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    result = surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (FAILED(result)) return fail("Lock", static_cast<unsigned long>(result));
    std::printf("round %d picture %d locked %lux%lu\n", round, picture, locked.dwWidth,
                locked.dwHeight);
    testing_support::drawPicture(picture, locked.lpSurface, locked.lPitch);
    result = surface->Unlock(nullptr);
    if (FAILED(result)) return fail("Unlock", static_cast<unsigned long>(result));

    DWORD width = 0, height = 0;
    LONG pitch = 0;
    const unsigned char* held = surfacePixels(surface, &width, &height, &pitch);
    std::printf("round %d picture %d holds %lux%lu\n", round, picture, width, height);
    const std::string path = outdir + "\\round_" + std::to_string(round) + "_picture_" +
                             std::to_string(picture) + ".raw";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return fail("write picture", static_cast<unsigned long>(picture));
    for (DWORD y = 0; y < height; ++y) std::fwrite(held + y * pitch, 1, width * 2, out);
    std::fclose(out);
    surface->Release();
  }
  directDraw->Release();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: texlift_reload_game DDRAW_DLL MODULE_DLL|- OUTDIR ROUNDS\n", stderr);
    return 2;
  }
  const int rounds = std::atoi(argv[4]);
  void* firstBase = nullptr;
  for (int round = 1; round <= rounds; ++round) {
    // Address space of the first image's size at its base, so that the loader relocates.
    if (round == rounds && round > 1 &&
        VirtualAlloc(firstBase, 0x10000, MEM_RESERVE, PAGE_NOACCESS) == nullptr) {
      return fail("reserve the first base", GetLastError());
    }
    const HMODULE ddraw = LoadLibraryA(argv[1]);
    if (ddraw == nullptr) return fail("load ddraw", GetLastError());
    if (round == 1) firstBase = ddraw;
    std::printf("round %d ddraw 0x%08lx\n", round, address(ddraw));
    std::fflush(stdout);
    if (round == 1 && std::string(argv[2]) != "-" && LoadLibraryA(argv[2]) == nullptr) {
      return fail("load module", GetLastError());
    }
    if (const int status = play(round, ddraw, argv[3])) return status;
    int frees = 0;
    for (; frees < 16 && GetModuleHandleA(argv[1]) != nullptr; ++frees) FreeLibrary(ddraw);
    if (GetModuleHandleA(argv[1]) != nullptr) return fail("unload ddraw", 0);
    std::printf("round %d ddraw unloaded after %d frees\n", round, frees);
    std::fflush(stdout);
  }
  std::printf("done\n");
  return 0;
}
