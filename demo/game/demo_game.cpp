// texlift-demo: a small DirectDraw game. It loads ddraw.dll, and texlift.dll from beside
// it only when asked, as a game made for texlift would; uploads its textures through
// DirectDraw surfaces; and writes pictures of each texture as it drew it and as the player
// sees it (as Direct3D loads it to draw), with a contact sheet of them all.
//
//   texlift-demo [--out DIR] [--load-texlift] [--until FILE]
//                                play, and write the pictures to DIR (default: pictures);
//                                --load-texlift: the game loads texlift.dll itself;
//                                --until: play frames until FILE is there and a second
//                                more, then say what each texture shows (DIR\live.txt too)
//   texlift-demo --export DIR    write the textures as BMP files, for making the pack
#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "players_texture.h"
#include "png.h"
#include "textures.h"

namespace {

using namespace demo;
using DirectDrawCreateFunction = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);

struct Result {
  Pixels16 drawn;    // 256 x 256
  Pixels16 shown;    // the texture as the player sees it
  // The width reported by the lock that reads back; the height is taken to be the same.
  int side = 0;      // of the surface
  std::string outcome;
};

// The folder keeps its trailing separator, so a file name can be joined straight on:
// C:\games\demo.exe gives C:\games\. With no separator at all, npos + 1 wraps to 0 and the result
// is empty.
std::string folderOfThisProgram() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// What the module did, seen by the player: the texture shown against the drawing.
std::string outcomeOf(const Result& result) {
  // The size alone decides this case; no pixels are compared.
  if (result.side == 256) return "untouched";
  // Both start true and each pixel can only strike them out; the outer loop ends early once both
  // have fallen.
  bool kept = true, stretched = true;
  for (int y = 0; y < result.side && (kept || stretched); ++y) {
    for (int x = 0; x < result.side; ++x) {
      const std::uint16_t shown = result.shown[static_cast<std::size_t>(y) * result.side + x];
      // "kept" means the drawing sits unscaled in the top left 256 x 256 and everything outside it
      // is zero.
      const std::uint16_t corner = x < 256 && y < 256 ? result.drawn[y * 256 + x] : 0;
      if (shown != corner) kept = false;
      // Each drawn pixel must fill a 4 x 4 block: shown (1023, 5) is compared with drawn (255, 1).
      // The index stays inside the drawing for sides up to 1024.
      if (shown != result.drawn[(y / 4) * 256 + x / 4]) stretched = false;
    }
  }
  // A drawing that is zero throughout could pass both tests; "kept" then wins.
  return kept ? "kept" : stretched ? "stretched" : "replaced";
}

// The texture made and drawn, as the game uploads it; kept in surfaces.
bool upload(LPDIRECTDRAW directDraw, int index, Result& result,
            std::vector<LPDIRECTDRAWSURFACE>& surfaces) {
  DDSURFACEDESC request{};
  request.dwSize = sizeof request;
  request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  request.dwWidth = request.dwHeight = 256;
  request.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  // The game's textures are 16-bit 1-5-5-5, whatever the display's own format.
  request.ddpfPixelFormat.dwSize = sizeof request.ddpfPixelFormat;
  request.ddpfPixelFormat.dwFlags = DDPF_RGB;
  request.ddpfPixelFormat.dwRGBBitCount = 16;
  request.ddpfPixelFormat.dwRBitMask = 0x7C00;
  request.ddpfPixelFormat.dwGBitMask = 0x03E0;
  request.ddpfPixelFormat.dwBBitMask = 0x001F;
  LPDIRECTDRAWSURFACE surface = nullptr;
  if (FAILED(directDraw->CreateSurface(&request, &surface, nullptr))) return false;
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  if (FAILED(surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) {
    surface->Release();
    return false;
  }
  result.drawn = drawTexture(index);
  auto* pixels = static_cast<unsigned char*>(locked.lpSurface);
  for (int y = 0; y < 256; ++y) std::memcpy(pixels + y * locked.lPitch, &result.drawn[y * 256], 512);
  surface->Unlock(nullptr);
  surfaces.push_back(surface);
  return true;
}

// What the player sees of it now.
bool look(LPDIRECTDRAW directDraw, LPDIRECTDRAWSURFACE surface, Result& result) {
  // What the player sees: the texture as Direct3D loads it, which is what it draws.
  const testing_support::Level shown = testing_support::playersTexture(directDraw, surface)[0];
  result.side = static_cast<int>(shown.width);
  result.shown.resize(static_cast<std::size_t>(result.side) * result.side);
  if (shown.bytes.size() != result.shown.size() * 2) return false;
  std::memcpy(result.shown.data(), shown.bytes.data(), shown.bytes.size());
  result.outcome = outcomeOf(result);
  return true;
}

bool play(LPDIRECTDRAW directDraw, int index, Result& result) {
  std::vector<LPDIRECTDRAWSURFACE> surfaces;
  if (!upload(directDraw, index, result, surfaces)) return false;
  const bool seen = look(directDraw, surfaces[0], result);
  surfaces[0]->Release();
  return seen;
}

// Plays frames until the file at `until` is there, its three textures up and looked at in
// each frame, as a pack's author paints: out\playing.txt says the textures are up, and
// out\live.txt what each one showed at the end, and whether it changed while the game ran.
int playUntil(LPDIRECTDRAW directDraw, const std::string& until, const std::string& out) {
  std::vector<LPDIRECTDRAWSURFACE> surfaces;
  std::vector<Result> first(3), now(3);
  for (int i = 0; i < 3; ++i) {
    if (!upload(directDraw, i, first[i], surfaces) || !look(directDraw, surfaces[i], first[i])) {
      return 3;
    }
  }
  std::FILE* playing = std::fopen((out + "\\playing.txt").c_str(), "w");
  if (playing != nullptr) std::fclose(playing);
  // Told to stop, it plays a second more: what was painted just before has time to show.
  int framesLeft = 20;
  for (int waited = 0; framesLeft > 0 && waited < 300000; waited += 50) {
    if (GetFileAttributesA(until.c_str()) != INVALID_FILE_ATTRIBUTES) --framesLeft;
    Sleep(50);
    for (int i = 0; i < 3; ++i) {
      now[i].drawn = first[i].drawn;
      look(directDraw, surfaces[i], now[i]);
    }
  }
  std::FILE* said = std::fopen((out + "\\live.txt").c_str(), "w");
  for (int i = 0; i < 3; ++i) {
    look(directDraw, surfaces[i], now[i]);
    const bool changed = now[i].shown != first[i].shown;
    std::printf("%s: %s%s\n", kTextures[i].title, now[i].outcome.c_str(),
                changed ? ", shown anew while the game ran" : "");
    if (said != nullptr) {
      std::fprintf(said, "%s: %s%s\n", kTextures[i].title, now[i].outcome.c_str(),
                   changed ? ", shown anew while the game ran" : "");
    }
    surfaces[i]->Release();
  }
  if (said != nullptr) std::fclose(said);
  return 0;
}

// The strings must match those outcomeOf returns; whatever is not listed, "untouched" included,
// gets the last text.
const char* explanation(const std::string& outcome) {
  if (outcome == "replaced") return ": the pack's 1024x1024 bitmap";
  if (outcome == "stretched") return ": not in the pack, enlarged";
  if (outcome == "kept") return ": its file is missing";
  return ": no module in the game";
}

// One column per texture: as drawn above, as shown below, each 512 x 512, labelled.
bool writeContactSheet(const std::string& path, const std::vector<Result>& results) {
  constexpr int cell = 512, margin = 16, label = 36;
  // Three textures give 16 + 3 * 528 = 1600 pixels across, and the two rows 16 + 2 * 548 + 16 =
  // 1128 down.
  const int width = margin + static_cast<int>(results.size()) * (cell + margin);
  const int height = margin + 2 * (cell + label) + margin;
  const BITMAPINFO info = topDownBitmap(width, height, 24);
  void* bits = nullptr;
  // The section owns the memory behind bits, which is gone once sheet is deleted.
  HBITMAP sheet = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (sheet == nullptr) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  // The DC's first bitmap is kept to be put back later: a GDI object should not be deleted while
  // selected.
  HGDIOBJ previous = SelectObject(dc, sheet);
  RECT all = {0, 0, width, height};
  HBRUSH background = CreateSolidBrush(RGB(40, 40, 44));
  FillRect(dc, &all, background);
  DeleteObject(background);
  HFONT font = boldFont(26, ANTIALIASED_QUALITY);
  HGDIOBJ previousFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(235, 235, 235));
  // HALFTONE averages pixels when a 1024 picture shrinks to a 512 cell, where the default mode
  // would drop some.
  SetStretchBltMode(dc, HALFTONE);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Result& r = results[i];
    const int left = margin + static_cast<int>(i) * (cell + margin);
    // Turns 16-bit pixels into the blue-first bytes a 24-bit DIB holds, scales them into a cell
    // and centres the text beneath. DIB rows must be multiples of four bytes, which sides of 256
    // (768 bytes) and 1024 (3072 bytes) meet without padding.
    const auto draw = [&](const Pixels16& pixels, int side, int top, const std::string& text) {
      const std::vector<unsigned char> rgbBytes = toRgb(pixels.data(), side, side, side);
      std::vector<unsigned char> bgr(rgbBytes.size());
      for (std::size_t p = 0; p < rgbBytes.size(); p += 3) {
        bgr[p] = rgbBytes[p + 2];
        bgr[p + 1] = rgbBytes[p + 1];
        bgr[p + 2] = rgbBytes[p];
      }
      const BITMAPINFO source = topDownBitmap(side, side, 24);
      StretchDIBits(dc, left, top, cell, cell, 0, 0, side, side, bgr.data(), &source,
                    DIB_RGB_COLORS, SRCCOPY);
      RECT under = {left, top + cell, left + cell, top + cell + label};
      DrawTextA(dc, text.c_str(), -1, &under, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    draw(r.drawn, 256, margin, std::string(kTextures[i].title) + ": as drawn");
    draw(r.shown, r.side, margin + cell + label, r.outcome + explanation(r.outcome));
  }
  // GDI may still be holding drawing calls back; they must be finished before bits is read
  // directly.
  GdiFlush();
  std::vector<unsigned char> rgbBytes(static_cast<std::size_t>(width) * height * 3);
  // Rows of a 24-bit DIB are padded up to a multiple of four bytes, while rgbBytes has no padding.
  const int stride = (width * 3 + 3) & ~3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* q = static_cast<unsigned char*>(bits) + y * stride + x * 3;
      unsigned char* p = &rgbBytes[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = q[2];
      p[1] = q[1];
      p[2] = q[0];
    }
  }
  // The first font and bitmap go back in before ours are deleted.
  SelectObject(dc, previousFont);
  DeleteObject(font);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(sheet);
  return writePng(path, width, height, rgbBytes);
}

// Returns the program's exit code. The folder may exist already, so the result of creating it is
// not looked at; a folder that cannot be used shows up at the first writeBmp.
int exportTextures(const std::string& folder) {
  CreateDirectoryA(folder.c_str(), nullptr);
  for (int i = 0; i < 3; ++i) {
    const std::string path = folder + "\\" + kTextures[i].file + ".bmp";
    if (!writeBmp(path, drawTexture(i), 256)) {
      std::fprintf(stderr, "texlift-demo: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  const std::string sharp = folder + "\\brick_wall_1024.bmp";
  if (!writeBmp(sharp, drawSharpBrickWall(), 1024)) {
    std::fprintf(stderr, "texlift-demo: cannot write %s\n", sharp.c_str());
    return 1;
  }
  return 0;
}

// The texlift module in the game, either build, or null.
const char* texliftInGame() {
  for (const char* module : {"texlift.dll", "texlift-dump.dll"}) {
    if (GetModuleHandleA(module) != nullptr) return module;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "pictures";
  bool loadTexlift = false;
  std::string until;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--export" && i + 1 < argc) return exportTextures(argv[i + 1]);
    if (argument == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (argument == "--until" && i + 1 < argc) {
      until = argv[++i];
    } else if (argument == "--load-texlift") {
      loadTexlift = true;
    } else {
      std::fputs("usage: texlift-demo [--out DIR] [--load-texlift] [--until FILE] | --export DIR\n",
                 stderr);
      return 2;
    }
  }
  char directory[MAX_PATH];
  GetCurrentDirectoryA(sizeof directory, directory);
  std::printf("texlift demo, working in %s\n", directory);

  const HMODULE ddraw = LoadLibraryA("ddraw.dll");
  if (ddraw == nullptr) {
    std::fprintf(stderr, "texlift-demo: cannot load ddraw.dll\n");
    return 3;
  }
  // Which road brought texlift in, so that each one is seen for what it is.
  const char* const alreadyIn = texliftInGame();
  if (alreadyIn != nullptr) {
    std::printf("%s: already in the game (a launcher put it there)\n", alreadyIn);
  } else if (loadTexlift) {
    const std::string module = folderOfThisProgram() + "texlift.dll";
    if (GetFileAttributesA(module.c_str()) == INVALID_FILE_ATTRIBUTES) {
      std::printf("texlift.dll: not beside the game, so the game runs on its own\n");
    } else if (LoadLibraryA(module.c_str()) != nullptr) {
      std::printf("texlift.dll: loaded by the game\n");
    } else {
      std::fprintf(stderr, "texlift-demo: cannot load %s (%lu)\n", module.c_str(), GetLastError());
      return 3;
    }
  }
  std::fflush(stdout);

  const auto create = reinterpret_cast<DirectDrawCreateFunction>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
  LPDIRECTDRAW directDraw = nullptr;
  if (create == nullptr || FAILED(create(nullptr, &directDraw, nullptr))) {
    std::fprintf(stderr, "texlift-demo: DirectDrawCreate failed\n");
    return 3;
  }
  if (alreadyIn == nullptr && !loadTexlift) {
    // A drop-in ddraw.dll brings texlift in at the game's first DirectDraw call.
    if (const char* const broughtIn = texliftInGame()) {
      std::printf("%s: brought in by the drop-in ddraw.dll\n", broughtIn);
    } else {
      std::printf("texlift.dll: not in the game, so the game runs on its own\n");
    }
    std::fflush(stdout);
  }
  directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
  CreateDirectoryA(out.c_str(), nullptr);
  if (!until.empty()) {
    const int status = playUntil(directDraw, until, out);
    directDraw->Release();
    return status;
  }
  std::vector<Result> results(3);
  for (int i = 0; i < 3; ++i) {
    if (!play(directDraw, i, results[i])) {
      std::fprintf(stderr, "texlift-demo: DirectDraw refused texture %d\n", i);
      return 3;
    }
    const Result& r = results[i];
    const std::string base = out + "\\" + kTextures[i].file;
    writePng(base + "_drawn.png", 256, 256, toRgb(r.drawn.data(), 256, 256, 256));
    writePng(base + "_shown.png", r.side, r.side, toRgb(r.shown.data(), r.side, r.side, r.side));
    std::printf("%s: %s (surface %dx%d)\n", kTextures[i].title, r.outcome.c_str(), r.side, r.side);
  }
  directDraw->Release();
  if (!writeContactSheet(out + "\\contact_sheet.png", results)) {
    std::fprintf(stderr, "texlift-demo: cannot write the contact sheet\n");
    return 3;
  }
  std::printf("pictures in %s\\%s\n", directory, out.c_str());
  return 0;
}
