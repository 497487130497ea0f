// A small game on whatever ddraw.dll the system gives it (Wine's own under Wine), for the
// end-to-end tests of every way a game reaches DirectDraw. It loads ddraw.dll and then the
// module, makes its DirectDraw object one way, and drives the road of each of its textures:
// a 256x256 surface is created, locked, drawn and unlocked; then a 128x128 one, which the
// module must leave alone. What each surface holds afterwards goes to OUTDIR/picture_N.raw
// (N = kPictureCount for the small one) as the player sees it, loaded as Direct3D loads a
// texture, and to OUTDIR/picture_N.read.raw as the game reads it back through a read-only
// lock.
//
//   texlift_versions_game MODULE_DLL|- WAY OUTDIR
//   WAY: draw1 draw2 draw4 draw7 com com7 crossed (a surface 1 used as a surface 7), or
//   threads: draw1, draw7, com and com7 at once on four threads, each making its first
//   DirectDraw object at the same moment; thread T's pictures go to thread_T_picture_N.raw
#include <process.h>

#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pictures.h"
#include "players_texture.h"
#include "texture_format.h"

namespace {

// Where this thread's pictures go.
thread_local std::string prefix;

int fail(const char* what, HRESULT result) {
  std::printf("failed: %s (0x%08lx)\n", what, static_cast<unsigned long>(result));
  return 3;
}

// The descriptions of the two surface generations differ in size only; the fields the road
// uses lie at the same places.
template <class Description>
Description request(DWORD side) {
  Description d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.dwWidth = d.dwHeight = side;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  testing_support::describeTextureFormat(d.ddpfPixelFormat);
  return d;
}

// One texture's road through a surface interface of any version.
template <class Surface, class Description>
int road(IUnknown* draw, Surface* surface, int picture, DWORD side, const char* outdir) {
  Description described{};
  described.dwSize = sizeof described;
  surface->GetSurfaceDesc(&described);
  std::printf("picture %d made %lux%lu\n", picture, described.dwWidth, described.dwHeight);
  Description locked{};
  locked.dwSize = sizeof locked;
  HRESULT result = surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
  if (FAILED(result)) return fail("Lock", result);
  if (picture < testing_support::kPictureCount) {
    testing_support::drawPicture(picture, locked.lpSurface, locked.lPitch);
  } else {
    for (DWORD y = 0; y < side; ++y) {
      std::memset(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch, 0x5A,
                  side * 2);
    }
  }
  result = surface->Unlock(nullptr);
  std::printf("picture %d unlocked result 0x%08lx\n", picture, static_cast<unsigned long>(result));
  if (FAILED(result)) return fail("Unlock", result);

  const std::string path =
      std::string(outdir) + "\\" + prefix + "picture_" + std::to_string(picture);
  using testing_support::writeLevel;
  if (!writeLevel(path + ".raw", testing_support::playersTexture(draw, surface)[0]) ||
      !writeLevel(path + ".read.raw", testing_support::lockedLevel(surface))) {
    return fail("write picture", 0);
  }
  return 0;
}

template <class Draw, class Description, class Surface>
int roads(Draw* draw, const char* outdir, const IID* useAs = nullptr) {
  draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
  for (int picture = 0; picture <= testing_support::kPictureCount; ++picture) {
    const DWORD side = picture < testing_support::kPictureCount ? 256 : 128;
    Description asked = request<Description>(side);
    Surface* surface = nullptr;
    const HRESULT made = draw->CreateSurface(&asked, &surface, nullptr);
    std::printf("picture %d created %lux%lu result 0x%08lx\n", picture, asked.dwWidth,
                asked.dwHeight, static_cast<unsigned long>(made));
    if (FAILED(made)) return fail("CreateSurface", made);
    int status;
    if (useAs != nullptr) {
      IDirectDrawSurface7* other = nullptr;
      const HRESULT queried = surface->QueryInterface(*useAs, reinterpret_cast<void**>(&other));
      if (FAILED(queried)) return fail("QueryInterface", queried);
      status = road<IDirectDrawSurface7, DDSURFACEDESC2>(draw, other, picture, side, outdir);
      other->Release();
    } else {
      status = road<Surface, Description>(draw, surface, picture, side, outdir);
    }
    surface->Release();
    if (status != 0) return status;
  }
  return 0;
}

template <class Draw>
Draw* queried(IDirectDraw* draw, const IID& iid) {
  Draw* other = nullptr;
  if (FAILED(draw->QueryInterface(iid, reinterpret_cast<void**>(&other)))) return nullptr;
  return other;
}

int play(const std::string& way, HMODULE ddraw, const char* outdir) {
  using Create = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);
  using CreateEx = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);
  const auto create = reinterpret_cast<Create>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
  const auto createEx = reinterpret_cast<CreateEx>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreateEx")));
  if (way == "draw7") {
    IDirectDraw7* draw = nullptr;
    const HRESULT made = createEx(nullptr, reinterpret_cast<void**>(&draw), IID_IDirectDraw7, nullptr);
    if (FAILED(made)) return fail("DirectDrawCreateEx", made);
    const int status = roads<IDirectDraw7, DDSURFACEDESC2, IDirectDrawSurface7>(draw, outdir);
    draw->Release();
    return status;
  }
  if (way == "com" || way == "com7") {
    CoInitialize(nullptr);
    const bool seven = way == "com7";
    void* object = nullptr;
    const HRESULT made = CoCreateInstance(seven ? CLSID_DirectDraw7 : CLSID_DirectDraw, nullptr,
                                          CLSCTX_INPROC_SERVER,
                                          seven ? IID_IDirectDraw7 : IID_IDirectDraw, &object);
    if (FAILED(made)) return fail("CoCreateInstance", made);
    int status;
    if (seven) {
      auto* draw = static_cast<IDirectDraw7*>(object);
      draw->Initialize(nullptr);
      status = roads<IDirectDraw7, DDSURFACEDESC2, IDirectDrawSurface7>(draw, outdir);
      draw->Release();
    } else {
      auto* draw = static_cast<IDirectDraw*>(object);
      draw->Initialize(nullptr);
      status = roads<IDirectDraw, DDSURFACEDESC, IDirectDrawSurface>(draw, outdir);
      draw->Release();
    }
    CoUninitialize();
    return status;
  }
  IDirectDraw* draw = nullptr;
  const HRESULT made = create(nullptr, &draw, nullptr);
  if (FAILED(made)) return fail("DirectDrawCreate", made);
  int status = 2;
  if (way == "draw1") {
    status = roads<IDirectDraw, DDSURFACEDESC, IDirectDrawSurface>(draw, outdir);
  } else if (way == "crossed") {
    status = roads<IDirectDraw, DDSURFACEDESC, IDirectDrawSurface>(draw, outdir,
                                                                   &IID_IDirectDrawSurface7);
  } else if (way == "draw2") {
    if (auto* two = queried<IDirectDraw2>(draw, IID_IDirectDraw2)) {
      status = roads<IDirectDraw2, DDSURFACEDESC, IDirectDrawSurface>(two, outdir);
      two->Release();
    }
  } else if (way == "draw4") {
    if (auto* four = queried<IDirectDraw4>(draw, IID_IDirectDraw4)) {
      status = roads<IDirectDraw4, DDSURFACEDESC2, IDirectDrawSurface4>(four, outdir);
      four->Release();
    }
  }
  draw->Release();
  return status;
}

}  // namespace

struct Racer {
  const char* way;
  HMODULE ddraw;
  const char* outdir;
  HANDLE start;
  int status;
};

unsigned __stdcall race(void* argument) {
  auto* racer = static_cast<Racer*>(argument);
  prefix = std::string("thread_") + racer->way + "_";
  WaitForSingleObject(racer->start, INFINITE);
  racer->status = play(racer->way, racer->ddraw, racer->outdir);
  return 0;
}

// Four game threads whose first DirectDraw objects all come at once, each its own way.
int playAtOnce(HMODULE ddraw, const char* outdir) {
  Racer racers[] = {{"draw1", ddraw, outdir, nullptr, 2}, {"draw7", ddraw, outdir, nullptr, 2},
                    {"com", ddraw, outdir, nullptr, 2}, {"com7", ddraw, outdir, nullptr, 2}};
  const HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE threads[4];
  for (int i = 0; i < 4; ++i) {
    racers[i].start = start;
    threads[i] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, race, &racers[i], 0, nullptr));
  }
  Sleep(20);  // every thread waiting at the start
  SetEvent(start);
  WaitForMultipleObjects(4, threads, TRUE, INFINITE);
  int status = 0;
  for (int i = 0; i < 4; ++i) {
    CloseHandle(threads[i]);
    if (racers[i].status != 0) status = racers[i].status;
  }
  CloseHandle(start);
  return status;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: texlift_versions_game MODULE_DLL|- WAY OUTDIR\n", stderr);
    return 2;
  }
  const HMODULE ddraw = LoadLibraryA("ddraw.dll");
  if (ddraw == nullptr) return fail("load ddraw", static_cast<HRESULT>(GetLastError()));
  if (std::string(argv[1]) != "-" && LoadLibraryA(argv[1]) == nullptr) {
    return fail("load module", static_cast<HRESULT>(GetLastError()));
  }
  std::printf("module loaded\n");
  std::fflush(stdout);
  const int status = std::string(argv[2]) == "threads" ? playAtOnce(ddraw, argv[3])
                                                       : play(argv[2], ddraw, argv[3]);
  std::printf(status == 0 ? "done\n" : "stopped\n");
  return status;
}
