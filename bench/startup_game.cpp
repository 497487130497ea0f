// The game of startup_bench: it imports ddraw.dll, as most games do, makes its DirectDraw
// object and its first texture, and writes to OUTFILE how long that took it, in
// microseconds: from SINCE (a performance-counter reading its starter took just before it
// started the first process of the road), from its own process's creation, and the first
// CreateSurface by itself.
//
//   startup_game plain|module SINCE OUTFILE
//   module: loads texlift.dll first thing, as a game that brings texlift in itself would.
#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

LONGLONG now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

LONGLONG asCount(const FILETIME& time) {
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                               time.dwLowDateTime);
}

// Microseconds from this process's creation to now, by the system clock.
double sinceCreation() {
  FILETIME created{}, exited{}, kernel{}, user{}, current{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&current);
  return static_cast<double>(asCount(current) - asCount(created)) / 10.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "module") == 0 && LoadLibraryA("texlift.dll") == nullptr) {
    return 4;
  }
  if (argc != 4) {
    std::fputs("usage: startup_game plain|module SINCE OUTFILE\n", stderr);
    return 2;
  }
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const LONGLONG since = std::strtoll(argv[2], nullptr, 10);

  IDirectDraw* draw = nullptr;
  if (FAILED(DirectDrawCreate(nullptr, &draw, nullptr))) return 3;
  draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
  DDSURFACEDESC asked{};
  asked.dwSize = sizeof asked;
  asked.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  asked.dwWidth = asked.dwHeight = 256;
  asked.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  asked.ddpfPixelFormat.dwSize = sizeof asked.ddpfPixelFormat;
  asked.ddpfPixelFormat.dwFlags = DDPF_RGB;
  asked.ddpfPixelFormat.dwRGBBitCount = 16;
  asked.ddpfPixelFormat.dwRBitMask = 0x7C00;
  asked.ddpfPixelFormat.dwGBitMask = 0x03E0;
  asked.ddpfPixelFormat.dwBBitMask = 0x001F;
  IDirectDrawSurface* surface = nullptr;
  const LONGLONG asking = now();
  const HRESULT made = draw->CreateSurface(&asked, &surface, nullptr);
  const LONGLONG answered = now();
  const double fromCreation = sinceCreation();
  if (FAILED(made)) return 3;

  const double perMicrosecond = static_cast<double>(frequency.QuadPart) / 1e6;
  std::FILE* out = std::fopen(argv[3], "w");
  if (out == nullptr) return 5;
  std::fprintf(out, "%.1f %.1f %.1f %lux%lu\n",
               static_cast<double>(answered - since) / perMicrosecond, fromCreation,
               static_cast<double>(answered - asking) / perMicrosecond, asked.dwWidth,
               asked.dwHeight);
  std::fclose(out);
  surface->Release();
  draw->Release();
  return 0;
}
