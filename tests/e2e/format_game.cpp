// A small game on whatever ddraw.dll the system gives it (Wine's own under Wine) whose
// textures are 16-bit 5-6-5, as many games' are: it loads ddraw.dll and then the module,
// and draws the first test picture into a 256x256 surface of that format.
//
//   texlift_format_game MODULE_DLL
#include <windows.h>
#include <ddraw.h>

#include <cstdio>

#include "pictures.h"

namespace {

// Gives main its exit code 3, distinct from 2 for wrong arguments. The two load failures pass a
// Win32 error code here, so the printed number is not always an HRESULT.
int fail(const char* what, HRESULT result) {
  std::printf("failed: %s (0x%08lx)\n", what, static_cast<unsigned long>(result));
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: texlift_format_game MODULE_DLL\n", stderr);
    return 2;
  }
  const HMODULE ddraw = LoadLibraryA("ddraw.dll");
  if (ddraw == nullptr) return fail("load ddraw", static_cast<HRESULT>(GetLastError()));
  // ddraw.dll is already in the process when the module loads, and DirectDrawCreate is looked up
  // only afterwards. The module's handle is not kept, since nothing here calls into it or frees
  // it.
  if (LoadLibraryA(argv[1]) == nullptr) {
    return fail("load module", static_cast<HRESULT>(GetLastError()));
  }
  using Create = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);
  const auto create = reinterpret_cast<Create>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
  IDirectDraw* draw = nullptr;
  HRESULT result = create(nullptr, &draw, nullptr);
  if (FAILED(result)) return fail("DirectDrawCreate", result);
  draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);

  DDSURFACEDESC asked{};
  asked.dwSize = sizeof asked;
  asked.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  asked.dwWidth = asked.dwHeight = 256;
  asked.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  asked.ddpfPixelFormat.dwSize = sizeof asked.ddpfPixelFormat;
  asked.ddpfPixelFormat.dwFlags = DDPF_RGB;
  asked.ddpfPixelFormat.dwRGBBitCount = 16;
  // Five, six and five bits use up all 16, which is why no alpha flag or mask is set.
  asked.ddpfPixelFormat.dwRBitMask = 0xF800;
  asked.ddpfPixelFormat.dwGBitMask = 0x07E0;
  asked.ddpfPixelFormat.dwBBitMask = 0x001F;
  IDirectDrawSurface* surface = nullptr;
  result = draw->CreateSurface(&asked, &surface, nullptr);
  if (FAILED(result)) return fail("CreateSurface", result);

  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  result = surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
  if (FAILED(result)) return fail("Lock", result);
  std::printf("locked %lux%lu, masks %04lx %04lx %04lx\n", locked.dwWidth, locked.dwHeight,
              locked.ddpfPixelFormat.dwRBitMask, locked.ddpfPixelFormat.dwGBitMask,
              locked.ddpfPixelFormat.dwBBitMask);
  // The pitch is passed along because rows lie lPitch bytes apart, which can be more than two
  // bytes per pixel times the width.
  testing_support::drawPicture(0, locked.lpSurface, locked.lPitch);
  result = surface->Unlock(nullptr);
  if (FAILED(result)) return fail("Unlock", result);
  surface->Release();
  draw->Release();
  std::printf("done\n");
  return 0;
}
