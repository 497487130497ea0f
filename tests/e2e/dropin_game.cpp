// A game that imports ddraw.dll, as most games do, for the drop-in's tests: the system loads
// whatever ddraw.dll sits beside it before the game's code runs. It makes its DirectDraw
// object one way and drives the road of each texture: a 256x256 surface is created, locked,
// drawn and unlocked, and what it holds afterwards goes to OUTDIR/picture_N.raw as the player
// sees it, loaded as Direct3D loads a texture, and to OUTDIR/picture_N.read.raw as the game
// reads it back through a read-only lock. Then it says which modules the process holds.
//
//   texlift_dropin_game WAY OUTDIR [race]       WAY: draw1 draw7 com com7
//   race: first, several threads make their first DirectDraw call at once.
#include <windows.h>
#include <ddraw.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "directdraw/fixed_offsets.h"
#include "pictures.h"
#include "platform/texlift_names.h"
#include "players_texture.h"
#include "texture_format.h"

namespace {

std::string way;
const char* outdir = nullptr;
HANDLE start = nullptr;
constexpr int kRacers = 4;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", value);
  return text;
}

template <class Description>
Description request() {
  Description d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.dwWidth = d.dwHeight = 256;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  testing_support::describeTextureFormat(d.ddpfPixelFormat);
  return d;
}

template <class Draw, class Description, class Surface>
bool road(Draw* draw, int picture) {
  const std::string name = "picture " + std::to_string(picture);
  Description asked = request<Description>();
  Surface* surface = nullptr;
  const HRESULT made = draw->CreateSurface(&asked, &surface, nullptr);
  say(name + " created " + std::to_string(asked.dwWidth) + "x" + std::to_string(asked.dwHeight) +
      " result " + hex(static_cast<unsigned long>(made)));
  if (FAILED(made)) return false;
  Description locked{};
  locked.dwSize = sizeof locked;
  if (FAILED(surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) return false;
  testing_support::drawPicture(picture, locked.lpSurface, locked.lPitch);
  surface->Unlock(nullptr);
  const std::string path = std::string(outdir) + "\\picture_" + std::to_string(picture);
  testing_support::writeLevel(path + ".raw", testing_support::playersTexture(draw, surface)[0]);
  testing_support::writeLevel(path + ".read.raw", testing_support::lockedLevel(surface));
  surface->Release();
  return true;
}

template <class Draw, class Description, class Surface>
int roads(Draw* draw) {
  draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
  for (int picture = 0; picture < testing_support::kPictureCount; ++picture) {
    if (!road<Draw, Description, Surface>(draw, picture)) return 3;
  }
  draw->Release();
  return 0;
}

int play() {
  if (way == "draw1") {
    IDirectDraw* draw = nullptr;
    const HRESULT made = DirectDrawCreate(nullptr, &draw, nullptr);
    if (FAILED(made)) {
      say("DirectDrawCreate failed " + hex(static_cast<unsigned long>(made)));
      return 3;
    }
    return roads<IDirectDraw, DDSURFACEDESC, IDirectDrawSurface>(draw);
  }
  if (way == "draw7") {
    IDirectDraw7* draw = nullptr;
    const HRESULT made =
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&draw), IID_IDirectDraw7, nullptr);
    if (FAILED(made)) {
      say("DirectDrawCreateEx failed " + hex(static_cast<unsigned long>(made)));
      return 3;
    }
    return roads<IDirectDraw7, DDSURFACEDESC2, IDirectDrawSurface7>(draw);
  }
  if (way != "com" && way != "com7") return 2;
  CoInitialize(nullptr);
  const bool seven = way == "com7";
  void* object = nullptr;
  const HRESULT made = CoCreateInstance(seven ? CLSID_DirectDraw7 : CLSID_DirectDraw, nullptr,
                                        CLSCTX_INPROC_SERVER,
                                        seven ? IID_IDirectDraw7 : IID_IDirectDraw, &object);
  if (FAILED(made)) {
    say("CoCreateInstance failed " + hex(static_cast<unsigned long>(made)));
    return 3;
  }
  int status;
  if (seven) {
    static_cast<IDirectDraw7*>(object)->Initialize(nullptr);
    status = roads<IDirectDraw7, DDSURFACEDESC2, IDirectDrawSurface7>(static_cast<IDirectDraw7*>(object));
  } else {
    static_cast<IDirectDraw*>(object)->Initialize(nullptr);
    status = roads<IDirectDraw, DDSURFACEDESC, IDirectDrawSurface>(static_cast<IDirectDraw*>(object));
  }
  CoUninitialize();
  return status;
}

BOOL WINAPI enumerated(GUID*, LPSTR, LPSTR, LPVOID) { return TRUE; }

// Several threads make their first DirectDraw call at once.
DWORD WINAPI enumerate(void* parameter) {
  WaitForSingleObject(start, INFINITE);
  const HRESULT result = DirectDrawEnumerateA(&enumerated, nullptr);
  say("racer " + std::to_string(reinterpret_cast<INT_PTR>(parameter)) + " enumerated result " +
      hex(static_cast<unsigned long>(result)));
  return 0;
}

std::string fileOf(HMODULE module) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, sizeof path);
  return path;
}

int modulesNamed(const char* wanted) {
  HMODULE modules[512];
  DWORD needed = 0;
  EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed);
  int found = 0;
  for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 512; ++i) {
    char name[MAX_PATH] = {};
    GetModuleBaseNameA(GetCurrentProcess(), modules[i], name, sizeof name);
    if (lstrcmpiA(name, wanted) == 0) ++found;
  }
  return found;
}

// Which modules of texlift and of DirectDraw the process holds, by file.
void sayModules() {
  const int texlift = modulesNamed("texlift.dll");
  say("texlift modules: " + std::to_string(texlift));
  using DropInMark = HMODULE(WINAPI*)();
  const auto mark = reinterpret_cast<DropInMark>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ddraw.dll"), "texliftDropIn")));
  const HMODULE real = mark != nullptr ? mark() : nullptr;
  say("real ddraw: " + (real != nullptr ? fileOf(real) : std::string("-")));
  // As a second drop-in, or the same one called again, would ask.
  using InstallOn = BOOL (*)(void*);
  const auto installOn = reinterpret_cast<InstallOn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(TEXLIFT_MODULE_FILE), TEXLIFT_INSTALL_EXPORT)));
  if (installOn != nullptr && real != nullptr) {
    say("texlift installs again: " + std::to_string(installOn(real)));
  }
  // What the fixed offsets of a chained ddraw.dll hold after all that.
  MODULEINFO chain{};
  if (const HMODULE chained = GetModuleHandleA("ddraw.chain.dll");
      chained != nullptr &&
      GetModuleInformation(GetCurrentProcess(), chained, &chain, sizeof chain) &&
      chain.SizeOfImage > TEXLIFT_CREATE_SURFACE_OFFSET + 5) {
    for (const unsigned offset :
         {TEXLIFT_CREATE_SURFACE_OFFSET, TEXLIFT_LOCK_OFFSET, TEXLIFT_UNLOCK_OFFSET}) {
      std::printf("code at 0x%x:", offset);
      for (int i = 0; i < 5; ++i) {
        std::printf(" %02x", reinterpret_cast<const unsigned char*>(chained)[offset + i]);
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "race")) {
    std::fputs("usage: texlift_dropin_game WAY OUTDIR [race]\n", stderr);
    return 2;
  }
  way = argv[1];
  outdir = argv[2];
  // The system has started the ddraw.dll beside the game by now, under its loader lock.
  say("at start: texlift " + std::to_string(modulesNamed("texlift.dll")) + ", ddraw " +
      std::to_string(modulesNamed("ddraw.dll")));
  if (argc == 4) {
    start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE racers[kRacers];
    for (int i = 0; i < kRacers; ++i) {
      racers[i] = CreateThread(nullptr, 0, &enumerate, reinterpret_cast<void*>(static_cast<INT_PTR>(i)), 0, nullptr);
    }
    Sleep(50);  // all of them waiting
    SetEvent(start);
    WaitForMultipleObjects(kRacers, racers, TRUE, INFINITE);
  }
  const int status = play();
  sayModules();
  say(status == 0 ? "done" : "stopped");
  return status;
}
