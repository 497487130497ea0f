// A game that plays frames while its pack is painted: on whatever ddraw.dll the system gives
// it (Wine's own under Wine), it uploads two 256x256 textures, the brick wall and the
// gradient, then plays the test's steps. At each step it waits for FOLDER\go_N, whose text
// may ask it to press the author's compare or reload key (the game presses them itself, as
// a player would), then plays 10 frames of 50 ms: in each it asks each texture's
// description, as a game's frame calls DirectDraw, and looks at what the player sees of it.
// Each frame is said on standard output as "step N frame F wall H floor H", H naming
// FOLDER\shown\H.raw, written once for each picture seen; then FOLDER\done_N is written.
// FOLDER\done_0 says that the textures are uploaded.
//
//   texlift_live_game MODULE_DLL|- FOLDER STEPS
#include <windows.h>
#include <ddraw.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "pictures.h"
#include "players_texture.h"
#include "texture_format.h"

namespace {

constexpr int kFramesAStep = 10;
constexpr DWORD kFrameMilliseconds = 50;

std::string folder;

std::uint64_t hashOf(const std::vector<unsigned char>& bytes) {
  std::uint64_t hash = 14695981039346656037u;
  for (const unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211u;
  return hash;
}

// The name of the picture the player sees, written the first time it is seen.
std::string seen(const testing_support::Level& level) {
  char name[24];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hashOf(level.bytes)));
  const std::string path = folder + "\\shown\\" + name + ".raw";
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    testing_support::writeLevel(path, level);
  }
  return name;
}

std::string waitFor(const std::string& path) {
  for (int waited = 0; waited < 120000; waited += 10) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    }
    Sleep(10);
  }
  return "(no go)";
}

// Ctrl+Shift and the function key, down or up.
void chord(BYTE functionKey, bool down) {
  const DWORD flags = down ? 0 : KEYEVENTF_KEYUP;
  const BYTE keys[] = {VK_CONTROL, VK_SHIFT, functionKey};
  for (const BYTE key : keys) keybd_event(key, 0, flags, 0);
}

IDirectDrawSurface7* texture(IDirectDraw7* draw, int picture) {
  DDSURFACEDESC2 asked{};
  asked.dwSize = sizeof asked;
  asked.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  asked.dwWidth = 256;
  asked.dwHeight = 256;
  asked.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  testing_support::describeTextureFormat(asked.ddpfPixelFormat);
  IDirectDrawSurface7* surface = nullptr;
  if (FAILED(draw->CreateSurface(&asked, &surface, nullptr))) return nullptr;
  DDSURFACEDESC2 locked{};
  locked.dwSize = sizeof locked;
  if (FAILED(surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) {
    return nullptr;
  }
  testing_support::drawPicture(picture, locked.lpSurface, locked.lPitch);
  surface->Unlock(nullptr);
  return surface;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: texlift_live_game MODULE_DLL|- FOLDER STEPS\n", stderr);
    return 2;
  }
  folder = argv[2];
  const int steps = std::atoi(argv[3]);
  const HMODULE ddraw = LoadLibraryA("ddraw.dll");
  if (ddraw == nullptr) return 3;
  if (std::string(argv[1]) != "-" && LoadLibraryA(argv[1]) == nullptr) return 3;
  using CreateEx = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);
  const auto createEx = reinterpret_cast<CreateEx>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreateEx")));
  IDirectDraw7* draw = nullptr;
  if (createEx == nullptr ||
      FAILED(createEx(nullptr, reinterpret_cast<void**>(&draw), IID_IDirectDraw7, nullptr))) {
    return 3;
  }
  draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
  CreateDirectoryA((folder + "\\shown").c_str(), nullptr);
  IDirectDrawSurface7* const textures[] = {texture(draw, 0), texture(draw, 2)};
  if (textures[0] == nullptr || textures[1] == nullptr) return 3;
  std::ofstream(folder + "\\done_0") << "uploaded\n";
  DDPIXELFORMAT format;
  testing_support::describeTextureFormat(format);
  testing_support::PlayersTexture players[] = {{draw, format}, {draw, format}};

  for (int step = 1; step <= steps; ++step) {
    const std::string go = waitFor(folder + "\\go_" + std::to_string(step));
    const bool compare = go.find("compare") != std::string::npos;
    const bool reload = go.find("reload") != std::string::npos;
    const BYTE key = compare ? VK_F11 : VK_F12;
    if (compare || reload) chord(key, true);
    for (int frame = 1; frame <= kFramesAStep; ++frame) {
      Sleep(kFrameMilliseconds);
      if ((compare || reload) && frame == 4) chord(key, false);
      std::string shown[2];
      for (int t = 0; t < 2; ++t) {
        DDSURFACEDESC2 described{};
        described.dwSize = sizeof described;
        textures[t]->GetSurfaceDesc(&described);
        // Without texlift Load refuses a 256x256 texture: the player sees it as it is.
        shown[t] = seen(players[t].load(textures[t]) ? players[t].levels()[0]
                                                     : testing_support::lockedLevel(textures[t]));
      }
      std::printf("step %d frame %d wall %s floor %s\n", step, frame, shown[0].c_str(),
                  shown[1].c_str());
      std::fflush(stdout);
    }
    std::ofstream(folder + "\\done_" + std::to_string(step)) << "done\n";
  }
  for (IDirectDrawSurface7* t : textures) t->Release();
  draw->Release();
  std::printf("done\n");
  return 0;
}
