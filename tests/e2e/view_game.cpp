// A game that reads back what it put into its 256x256 surfaces, as real games do, on
// whatever ddraw.dll the system gives it (Wine's own under Wine): sprite sheets blitted by
// rectangles, the DirectX samples' bitmap loader, partial locks and colour fills, locks that
// read, sizes, GDI, several interface pointers of one surface, blits between textures,
// surfaces that are no 16-bit texture, a replacement file rewritten while it plays, and lost
// surfaces. Everything the game reads back is said on standard output (results, sizes,
// formats) or written to OUTDIR/NAME.raw (pixels); what the player sees of a texture, as
// Direct3D loads it, goes to OUTDIR/player_NAME.raw.
//
//   texlift_view_game MODULE_DLL|- VERSION SCENE OUTDIR [ARGUMENT]
//   VERSION: 1 (DirectDraw and surface 1) or 7
//   SCENE: sprites | loader | partial | readback | sizes | description | gdi |
//          pointers | texblits | notextures | rewrite NEW_FILE | lost | deviceload (7)
//   NEW_FILE: copied over textures\brick.bmp between two uploads of the brick wall
#include <windows.h>
#include <ddraw.h>
#include <d3d.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "pictures.h"
#include "players_texture.h"
#include "texture_format.h"

namespace {

using testing_support::Level;

std::string outdir;

// One line of what the game read, at once, so that a crash leaves every line before it.
void say(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  std::putchar('\n');
  std::fflush(stdout);
}

unsigned long hex(HRESULT result) { return static_cast<unsigned long>(result); }

struct One {
  using Draw = IDirectDraw;
  using Surface = IDirectDrawSurface;
  using Description = DDSURFACEDESC;
};
struct Seven {
  using Draw = IDirectDraw7;
  using Surface = IDirectDrawSurface7;
  using Description = DDSURFACEDESC2;
};

DDPIXELFORMAT rgbFormat(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha = 0) {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  format.dwFlags = DDPF_RGB | (alpha != 0 ? DDPF_ALPHAPIXELS : 0);
  format.dwRGBBitCount = bits;
  format.dwRBitMask = red;
  format.dwGBitMask = green;
  format.dwBBitMask = blue;
  format.dwRGBAlphaBitMask = alpha;
  return format;
}

DDPIXELFORMAT format1555() {
  DDPIXELFORMAT format;
  testing_support::describeTextureFormat(format);
  return format;
}

template <class V>
typename V::Description request(DWORD width, DWORD height, DWORD caps,
                                const DDPIXELFORMAT& format) {
  typename V::Description d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.dwWidth = width;
  d.dwHeight = height;
  d.ddsCaps.dwCaps = caps;
  d.ddpfPixelFormat = format;
  return d;
}

template <class V>
typename V::Surface* create(typename V::Draw* draw, const char* name,
                            typename V::Description asked) {
  typename V::Surface* surface = nullptr;
  const HRESULT made = draw->CreateSurface(&asked, &surface, nullptr);
  say("%s: CreateSurface 0x%08lx, asked %lux%lu after the call", name, hex(made), asked.dwWidth,
      asked.dwHeight);
  return SUCCEEDED(made) ? surface : nullptr;
}

template <class V>
typename V::Surface* texture(typename V::Draw* draw, const char* name,
                             const DDPIXELFORMAT& format = format1555()) {
  return create<V>(draw, name,
                   request<V>(256, 256, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, format));
}

// The fields of a description that a game reads: not the pixel pointer.
template <class Description>
void describe(const char* name, const char* how, HRESULT result, const Description& d) {
  const DDPIXELFORMAT& f = d.ddpfPixelFormat;
  say("%s: %s 0x%08lx, flags %08lx, %lux%lu, pitch %ld, caps %08lx, mipmaps %lu, format %08lx "
      "%lu bits %08lx %08lx %08lx %08lx",
      name, how, hex(result), d.dwFlags, d.dwWidth, d.dwHeight, d.lPitch, d.ddsCaps.dwCaps,
      d.dwMipMapCount, f.dwFlags, f.dwRGBBitCount, f.dwRBitMask, f.dwGBitMask, f.dwBBitMask,
      f.dwRGBAlphaBitMask);
}

template <class Surface>
void described(Surface* surface, const char* name) {
  typename testing_support::SurfaceKinds<Surface>::Description d{};
  d.dwSize = sizeof d;
  describe(name, "GetSurfaceDesc", surface->GetSurfaceDesc(&d), d);
}

// What the game reads back of the surface through a read-only lock.
template <class Surface>
void keep(Surface* surface, const std::string& name) {
  const Level level = testing_support::lockedLevel(surface);
  say("%s: read back %lux%lu", name.c_str(), level.width, level.height);
  testing_support::writeLevel(outdir + "\\" + name + ".raw", level);
}

// What the player sees of it.
template <class Surface>
void show(IUnknown* draw, Surface* surface, const std::string& name) {
  testing_support::writeLevel(outdir + "\\player_" + name + ".raw",
                              testing_support::playersTexture(draw, surface)[0]);
}

template <class Surface>
typename testing_support::SurfaceKinds<Surface>::Description lock(Surface* surface,
                                                                  const char* name, RECT* area,
                                                                  DWORD flags) {
  typename testing_support::SurfaceKinds<Surface>::Description locked{};
  locked.dwSize = sizeof locked;
  const HRESULT result = surface->Lock(area, &locked, DDLOCK_WAIT | flags, nullptr);
  describe(name, "Lock", result, locked);
  if (FAILED(result)) locked.lpSurface = nullptr;
  return locked;
}

// Surface 1, 2 and 3 unlock by the pointer the lock gave, 4 and 7 by the rectangle.
template <class Surface>
void unlock(Surface* surface, const char* name, RECT* area, void* pixels) {
  HRESULT result;
  if constexpr (std::is_same_v<typename testing_support::SurfaceKinds<Surface>::Description,
                               DDSURFACEDESC>) {
    result = surface->Unlock(pixels);
  } else {
    (void)pixels;
    result = surface->Unlock(area);
  }
  say("%s: Unlock 0x%08lx", name, hex(result));
}

// The game's picture drawn into the whole of a lock.
template <class Surface>
bool upload(Surface* surface, const char* name, int picture) {
  auto locked = lock(surface, name, nullptr, DDLOCK_WRITEONLY);
  if (locked.lpSurface == nullptr) return false;
  testing_support::drawPicture(picture, locked.lpSurface, locked.lPitch);
  unlock(surface, name, nullptr, locked.lpSurface);
  return true;
}

void fill(void* pixels, LONG pitch, DWORD width, DWORD height, WORD colour) {
  for (DWORD y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<WORD*>(static_cast<unsigned char*>(pixels) + y * pitch);
    for (DWORD x = 0; x < width; ++x) row[x] = colour;
  }
}

constexpr WORD kKey = 0x7C1F;  // magenta, around each sprite of the sheet

// A 256x256 sheet of 64x64 sprites; 2D games blit them by rectangles, keyed, onto a screen
// of their own. Wine makes no surface in video memory without Direct3D hardware.
template <class V>
int sprites(typename V::Draw* draw) {
  typename V::Surface* sheet = create<V>(
      draw, "sheet",
      request<V>(256, 256, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, format1555()));
  typename V::Surface* screen = create<V>(
      draw, "screen",
      request<V>(640, 480, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, format1555()));
  if (sheet == nullptr || screen == nullptr) return 3;
  described(sheet, "sheet");
  auto locked = lock(sheet, "sheet", nullptr, DDLOCK_WRITEONLY);
  if (locked.lpSurface == nullptr) return 3;
  testing_support::drawPicture(2, locked.lpSurface, locked.lPitch);
  for (DWORD y = 0; y < 256; ++y) {
    auto* row = reinterpret_cast<WORD*>(static_cast<unsigned char*>(locked.lpSurface) +
                                        y * locked.lPitch);
    for (DWORD x = 0; x < 256; ++x) {
      if (x % 64 < 4 || y % 64 < 4) row[x] = kKey;
    }
  }
  unlock(sheet, "sheet", nullptr, locked.lpSurface);
  DDCOLORKEY key{kKey, kKey};
  say("sheet: SetColorKey 0x%08lx", hex(sheet->SetColorKey(DDCKEY_SRCBLT, &key)));

  locked = lock(screen, "screen", nullptr, DDLOCK_WRITEONLY);
  if (locked.lpSurface == nullptr) return 3;
  for (DWORD y = 0; y < 480; ++y) {
    auto* row = reinterpret_cast<WORD*>(static_cast<unsigned char*>(locked.lpSurface) +
                                        y * locked.lPitch);
    for (DWORD x = 0; x < 640; ++x) row[x] = static_cast<WORD>((x * 3 + y * 5) & 0x7FFF);
  }
  unlock(screen, "screen", nullptr, locked.lpSurface);

  const struct {
    RECT to;
    RECT from;
    DWORD flags;
  } blts[] = {
      {{10, 10, 74, 74}, {0, 0, 64, 64}, DDBLT_KEYSRC},
      {{100, 10, 164, 74}, {64, 64, 128, 128}, DDBLT_KEYSRC},
      {{200, 10, 264, 74}, {192, 192, 256, 256}, 0},
      {{300, 100, 428, 228}, {128, 0, 192, 64}, DDBLT_KEYSRC},  // twice its size
      {{380, 220, 636, 476}, {0, 0, 256, 256}, DDBLT_KEYSRC},   // the whole sheet
  };
  for (const auto& blt : blts) {
    RECT to = blt.to, from = blt.from;
    say("screen: Blt from (%ld,%ld,%ld,%ld) flags %08lx: 0x%08lx", from.left, from.top,
        from.right, from.bottom, blt.flags,
        hex(screen->Blt(&to, sheet, &from, DDBLT_WAIT | blt.flags, nullptr)));
  }
  const struct {
    DWORD x, y;
    RECT from;
    DWORD flags;
  } fasts[] = {
      {10, 200, {0, 128, 64, 192}, DDBLTFAST_SRCCOLORKEY},
      {100, 200, {128, 128, 192, 192}, 0},
      {200, 200, {64, 0, 128, 64}, DDBLTFAST_SRCCOLORKEY},
  };
  for (const auto& fast : fasts) {
    RECT from = fast.from;
    say("screen: BltFast from (%ld,%ld,%ld,%ld) flags %08lx: 0x%08lx", from.left, from.top,
        from.right, from.bottom, fast.flags,
        hex(screen->BltFast(fast.x, fast.y, sheet, &from, DDBLTFAST_WAIT | fast.flags)));
  }
  keep(screen, "screen");
  keep(sheet, "sheet");
  screen->Release();
  sheet->Release();
  return 0;
}

// A top-down 24-bit DIB section of a test picture, as LoadImage gives a bitmap file.
HBITMAP bitmapOf(int picture) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 256;
  info.bmiHeader.biHeight = -256;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  const auto eight = [](int five) { return static_cast<unsigned char>(five << 3 | five >> 2); };
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const WORD p = testing_support::picturePixel(picture, x, y);
      unsigned char* bgr = static_cast<unsigned char*>(bits) + y * 768 + x * 3;
      bgr[0] = eight(p & 31);
      bgr[1] = eight(p >> 5 & 31);
      bgr[2] = eight(p >> 10 & 31);
    }
  }
  return bitmap;
}

// The DirectX samples' bitmap loader: the bitmap stretched by GDI to the size the surface
// describes, then the colour key probed from the first pixel through a lock.
template <class V>
int loader(typename V::Draw* draw) {
  typename V::Surface* surface = texture<V>(draw, "loaded");
  HBITMAP bitmap = bitmapOf(2);
  if (surface == nullptr || bitmap == nullptr) return 3;
  typename V::Description d{};
  d.dwSize = sizeof d;
  describe("loaded", "GetSurfaceDesc", surface->GetSurfaceDesc(&d), d);
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(source, bitmap);
  HDC dc = nullptr;
  say("loaded: GetDC 0x%08lx", hex(surface->GetDC(&dc)));
  if (dc == nullptr) return 3;
  say("loaded: StretchBlt to %lux%lu: %d", d.dwWidth, d.dwHeight,
      StretchBlt(dc, 0, 0, static_cast<int>(d.dwWidth), static_cast<int>(d.dwHeight), source, 0,
                 0, 256, 256, SRCCOPY));
  say("loaded: ReleaseDC 0x%08lx", hex(surface->ReleaseDC(dc)));
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(bitmap);
  auto locked = lock(surface, "loaded", nullptr, 0);
  if (locked.lpSurface == nullptr) return 3;
  DWORD first = *static_cast<DWORD*>(locked.lpSurface);
  const DWORD bits = locked.ddpfPixelFormat.dwRGBBitCount;
  if (bits < 32) first &= (DWORD{1} << bits) - 1;
  unlock(surface, "loaded", nullptr, locked.lpSurface);
  DDCOLORKEY key{first, first};
  say("loaded: SetColorKey %08lx: 0x%08lx", first, hex(surface->SetColorKey(DDCKEY_SRCBLT, &key)));
  keep(surface, "loaded");
  show(draw, surface, "loaded");
  surface->Release();
  return 0;
}

// Locks of part of a texture, written inside, and colour fills of rectangles.
template <class V>
int partial(typename V::Draw* draw) {
  typename V::Surface* surface = texture<V>(draw, "partial");
  if (surface == nullptr || !upload(surface, "partial", 0)) return 3;
  const struct {
    RECT area;
    WORD colour;
  } parts[] = {{{0, 0, 64, 64}, 0x7FFF}, {{128, 128, 256, 256}, 0x001F}};
  for (const auto& part : parts) {
    RECT area = part.area;
    auto locked = lock(surface, "partial", &area, DDLOCK_WRITEONLY);
    if (locked.lpSurface == nullptr) return 3;
    fill(locked.lpSurface, locked.lPitch, static_cast<DWORD>(area.right - area.left),
         static_cast<DWORD>(area.bottom - area.top), part.colour);
    unlock(surface, "partial", &area, locked.lpSurface);
  }
  const struct {
    RECT area;
    WORD colour;
  } fills[] = {{{64, 0, 128, 64}, 0x03E0}, {{0, 192, 256, 256}, 0x7C00}, {{250, 5, 256, 11}, 0}};
  for (const auto& colourFill : fills) {
    RECT area = colourFill.area;
    DDBLTFX effects{};
    effects.dwSize = sizeof effects;
    effects.dwFillColor = colourFill.colour;
    say("partial: colour fill (%ld,%ld,%ld,%ld): 0x%08lx", area.left, area.top, area.right,
        area.bottom,
        hex(surface->Blt(&area, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &effects)));
  }
  keep(surface, "partial");
  surface->Release();
  return 0;
}

// After the upload the game reads the texture back, by a read-only lock and by a plain one,
// and fades it over three frames by reading and writing each pixel.
template <class V>
int readback(typename V::Draw* draw) {
  typename V::Surface* surface = texture<V>(draw, "readback");
  if (surface == nullptr || !upload(surface, "readback", 1)) return 3;
  const Level readOnly = testing_support::lockedLevel(surface);
  auto locked = lock(surface, "readback", nullptr, 0);
  if (locked.lpSurface == nullptr) return 3;
  const std::size_t row = locked.dwWidth * 2;
  bool same = readOnly.width == locked.dwWidth && readOnly.height == locked.dwHeight;
  for (DWORD y = 0; same && y < locked.dwHeight; ++y) {
    same = std::memcmp(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                       &readOnly.bytes[y * row], row) == 0;
  }
  unlock(surface, "readback", nullptr, locked.lpSurface);
  say("readback: the plain lock reads what the read-only one read: %s", same ? "yes" : "no");
  testing_support::writeLevel(outdir + "\\readback.raw", readOnly);
  show(draw, surface, "readback");
  for (int frame = 1; frame <= 3; ++frame) {
    locked = lock(surface, "fade", nullptr, 0);
    if (locked.lpSurface == nullptr) return 3;
    for (DWORD y = 0; y < locked.dwHeight; ++y) {
      auto* pixels = reinterpret_cast<WORD*>(static_cast<unsigned char*>(locked.lpSurface) +
                                             y * locked.lPitch);
      for (DWORD x = 0; x < locked.dwWidth; ++x) {
        pixels[x] = static_cast<WORD>((pixels[x] >> 1) & 0x3DEF);
      }
    }
    unlock(surface, "fade", nullptr, locked.lpSurface);
    keep(surface, "fade_" + std::to_string(frame));
  }
  show(draw, surface, "fade_3");
  surface->Release();
  return 0;
}

// The sizes a game reads, and a game that copies its picture by the size its lock reports,
// from a buffer that holds just the picture.
template <class V>
int sizes(typename V::Draw* draw) {
  typename V::Surface* surface = texture<V>(draw, "sizes");
  if (surface == nullptr) return 3;
  described(surface, "sizes");
  constexpr SIZE_T kPicture = 256 * 256 * 2;
  // Nothing is committed behind the picture: reading past it faults.
  auto* buffer = static_cast<unsigned char*>(
      VirtualAlloc(nullptr, kPicture + 65536, MEM_RESERVE, PAGE_NOACCESS));
  if (buffer == nullptr || VirtualAlloc(buffer, kPicture, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    return 3;
  }
  testing_support::drawPicture(0, buffer, 512);
  auto locked = lock(surface, "sizes", nullptr, DDLOCK_WRITEONLY);
  if (locked.lpSurface == nullptr) return 3;
  const std::size_t row = locked.dwWidth * 2;
  for (DWORD y = 0; y < locked.dwHeight; ++y) {
    std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                buffer + y * row, row);
  }
  say("sizes: copied %lu rows of %lu pixels", locked.dwHeight, locked.dwWidth);
  unlock(surface, "sizes", nullptr, locked.lpSurface);
  described(surface, "sizes");
  keep(surface, "sizes");
  VirtualFree(buffer, 0, MEM_RELEASE);
  surface->Release();
  return 0;
}

// A description that the game keeps in read-only memory, as a constant of its own.
template <class V>
int description(typename V::Draw* draw) {
  using Description = typename V::Description;
  auto* page = static_cast<Description*>(
      VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (page == nullptr) return 3;
  *page = request<V>(256, 256, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, format1555());
  const Description before = *page;
  DWORD previous = 0;
  if (!VirtualProtect(page, 4096, PAGE_READONLY, &previous)) return 3;
  typename V::Surface* surface = nullptr;
  say("description: CreateSurface 0x%08lx", hex(draw->CreateSurface(page, &surface, nullptr)));
  say("description: unchanged after the call: %s",
      std::memcmp(&before, page, sizeof before) == 0 ? "yes" : "no");
  if (surface != nullptr) {
    described(surface, "description");
    surface->Release();
  }
  VirtualFree(page, 0, MEM_RELEASE);
  return 0;
}

// A bitmap and a line of text drawn into the texture by GDI, through its device context.
template <class V>
int gdi(typename V::Draw* draw) {
  typename V::Surface* surface = texture<V>(draw, "gdi");
  HBITMAP bitmap = bitmapOf(0);
  if (surface == nullptr || bitmap == nullptr) return 3;
  HDC dc = nullptr;
  say("gdi: GetDC 0x%08lx", hex(surface->GetDC(&dc)));
  if (dc == nullptr) return 3;
  BITMAP held{};
  GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof held, &held);
  say("gdi: the device context's bitmap %ldx%ld, %d bits; the device %dx%d", held.bmWidth,
      held.bmHeight, held.bmBitsPixel, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(source, bitmap);
  say("gdi: BitBlt %d", BitBlt(dc, 0, 0, 256, 256, source, 0, 0, SRCCOPY));
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(bitmap);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 0));
  say("gdi: TextOut %d", TextOutA(dc, 20, 100, "texlift", 7));
  say("gdi: ReleaseDC 0x%08lx", hex(surface->ReleaseDC(dc)));
  keep(surface, "gdi");
  show(draw, surface, "gdi");
  surface->Release();
  return 0;
}

template <class Surface>
Surface* queried(IUnknown* from, const IID& version, const char* name) {
  Surface* surface = nullptr;
  const HRESULT result = from->QueryInterface(version, reinterpret_cast<void**>(&surface));
  say("pointers: QueryInterface for %s 0x%08lx", name, hex(result));
  return SUCCEEDED(result) ? surface : nullptr;
}

// Several interface pointers of one texture: locked through one, unlocked through another,
// read through a third; one released to 0 while the one the game made still holds it.
template <class V>
int pointers(typename V::Draw* draw) {
  typename V::Surface* made = texture<V>(draw, "pointers");
  if (made == nullptr) return 3;
  auto* three = queried<IDirectDrawSurface3>(made, IID_IDirectDrawSurface3, "surface 3");
  auto* four = queried<IDirectDrawSurface4>(made, IID_IDirectDrawSurface4, "surface 4");
  // The third: surface 7 of a surface 1, surface 1 of a surface 7.
  IUnknown* third = nullptr;
  IDirectDrawSurface* one = nullptr;
  IDirectDrawSurface7* seven = nullptr;
  if constexpr (std::is_same_v<V, One>) {
    seven = queried<IDirectDrawSurface7>(made, IID_IDirectDrawSurface7, "surface 7");
    third = seven;
  } else {
    one = queried<IDirectDrawSurface>(made, IID_IDirectDrawSurface, "surface 1");
    third = one;
  }
  if (three == nullptr || four == nullptr || third == nullptr) return 3;

  auto locked = lock(three, "pointers: surface 3", nullptr, DDLOCK_WRITEONLY);
  if (locked.lpSurface == nullptr) return 3;
  testing_support::drawPicture(0, locked.lpSurface, locked.lPitch);
  unlock(four, "pointers: surface 4", nullptr, locked.lpSurface);
  const auto readThird = [&](const std::string& name) {
    if (seven != nullptr) {
      keep(seven, name);
      show(draw, seven, name);
    } else {
      keep(one, name);
      show(draw, one, name);
    }
  };
  readThird("unlocked_through_another");

  // The third draws the gradient and lets go of the surface; the game's own pointer goes on.
  const auto drawThird = [&](auto* surface) {
    if (upload(surface, "pointers: the third", 2)) keep(surface, "drawn_through_the_third");
    say("pointers: the third released: %lu", surface->Release());
  };
  if (seven != nullptr) {
    drawThird(seven);
  } else {
    drawThird(one);
  }
  described(made, "pointers");
  if (!upload(made, "pointers: the game's own", 0)) return 3;
  keep(made, "drawn_after_the_release");
  show(draw, made, "drawn_after_the_release");
  say("pointers: surface 3 released: %lu", three->Release());
  say("pointers: surface 4 released: %lu", four->Release());
  say("pointers: the game's own released: %lu", made->Release());
  return 0;
}

// Rectangles blitted from one texture into another: a quadrant, a 64x64 piece, the whole.
template <class V>
int texblits(typename V::Draw* draw) {
  typename V::Surface* from = texture<V>(draw, "from");
  typename V::Surface* into = texture<V>(draw, "into");
  typename V::Surface* whole = texture<V>(draw, "whole");
  if (from == nullptr || into == nullptr || whole == nullptr) return 3;
  if (!upload(from, "from", 0) || !upload(into, "into", 2) || !upload(whole, "whole", 1)) return 3;
  RECT quadrantTo{128, 0, 256, 128}, quadrant{0, 0, 128, 128};
  say("into: Blt of a quadrant 0x%08lx",
      hex(into->Blt(&quadrantTo, from, &quadrant, DDBLT_WAIT, nullptr)));
  RECT piece{64, 64, 128, 128};
  say("into: BltFast of a 64x64 piece 0x%08lx",
      hex(into->BltFast(16, 160, from, &piece, DDBLTFAST_WAIT)));
  RECT all{0, 0, 256, 256};
  RECT allFrom = all;
  say("whole: Blt of the whole 0x%08lx",
      hex(whole->Blt(&all, from, &allFrom, DDBLT_WAIT, nullptr)));
  keep(from, "from");
  keep(into, "into");
  keep(whole, "whole");
  whole->Release();
  into->Release();
  from->Release();
  return 0;
}

// Surfaces of the game's size that are no 16-bit texture: a palettized one, 32-bit textures,
// a render target and a Z-buffer.
template <class V>
int notextures(typename V::Draw* draw) {
  DDPIXELFORMAT indexed{};
  indexed.dwSize = sizeof indexed;
  indexed.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  indexed.dwRGBBitCount = 8;
  typename V::Surface* palettized = texture<V>(draw, "palettized", indexed);
  if (palettized == nullptr) return 3;
  PALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i) {
    entries[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
  }
  IDirectDrawPalette* palette = nullptr;
  say("palettized: CreatePalette 0x%08lx",
      hex(draw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr)));
  if (palette == nullptr) return 3;
  say("palettized: SetPalette 0x%08lx", hex(palettized->SetPalette(palette)));
  auto locked = lock(palettized, "palettized", nullptr, DDLOCK_WRITEONLY);
  if (locked.lpSurface == nullptr) return 3;
  for (DWORD y = 0; y < 256; ++y) {
    for (DWORD x = 0; x < 256; ++x) {
      static_cast<unsigned char*>(locked.lpSurface)[y * locked.lPitch + x] =
          static_cast<unsigned char>(x + 2 * y);
    }
  }
  unlock(palettized, "palettized", nullptr, locked.lpSurface);
  described(palettized, "palettized");
  keep(palettized, "palettized");

  // 32-bit textures: the brick wall, catalogued by its key, and the gradient, which is not.
  const DDPIXELFORMAT argb = rgbFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  for (const int picture : {0, 2}) {
    const std::string name = picture == 0 ? "argb_brick" : "argb_gradient";
    typename V::Surface* wide = texture<V>(draw, name.c_str(), argb);
    if (wide == nullptr) return 3;
    locked = lock(wide, name.c_str(), nullptr, DDLOCK_WRITEONLY);
    if (locked.lpSurface == nullptr) return 3;
    const std::vector<unsigned char> pixels = testing_support::converted(
        testing_support::pictureBytes(picture), testing_support::kLayout1555,
        testing_support::kLayout8888);
    for (DWORD y = 0; y < 256; ++y) {
      std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                  &pixels[y * 1024], 1024);
    }
    unlock(wide, name.c_str(), nullptr, locked.lpSurface);
    described(wide, name.c_str());
    keep(wide, name);
    show(draw, wide, name);
    wide->Release();
  }

  typename V::Surface* target = create<V>(
      draw, "target",
      request<V>(256, 256, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY,
                 rgbFormat(16, 0xF800, 0x07E0, 0x001F)));
  if (target == nullptr || !upload(target, "target", 2)) return 3;
  described(target, "target");
  keep(target, "target");

  DDPIXELFORMAT depth{};
  depth.dwSize = sizeof depth;
  depth.dwFlags = DDPF_ZBUFFER;
  depth.dwZBufferBitDepth = 16;
  depth.dwZBitMask = 0xFFFF;
  typename V::Surface* zbuffer = create<V>(
      draw, "zbuffer", request<V>(256, 256, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, depth));
  if (zbuffer == nullptr) return 3;
  locked = lock(zbuffer, "zbuffer", nullptr, DDLOCK_WRITEONLY);
  if (locked.lpSurface == nullptr) return 3;
  for (DWORD y = 0; y < 256; ++y) {
    auto* row = reinterpret_cast<WORD*>(static_cast<unsigned char*>(locked.lpSurface) +
                                        y * locked.lPitch);
    for (DWORD x = 0; x < 256; ++x) row[x] = static_cast<WORD>(x * y + x);
  }
  unlock(zbuffer, "zbuffer", nullptr, locked.lpSurface);
  described(zbuffer, "zbuffer");
  keep(zbuffer, "zbuffer");

  zbuffer->Release();
  target->Release();
  palettized->Release();
  palette->Release();
  return 0;
}

// The brick wall uploaded; its replacement file rewritten; the brick wall uploaded again,
// into the same texture and into a fresh one.
template <class V>
int rewrite(typename V::Draw* draw, const char* newFile) {
  typename V::Surface* first = texture<V>(draw, "first");
  if (first == nullptr || !upload(first, "first", 0)) return 3;
  keep(first, "first");
  show(draw, first, "first");
  say("rewrite: CopyFile %d", CopyFileA(newFile, "textures\\brick.bmp", FALSE));
  if (!upload(first, "again", 0)) return 3;
  keep(first, "again");
  show(draw, first, "again");
  typename V::Surface* fresh = texture<V>(draw, "fresh");
  if (fresh == nullptr || !upload(fresh, "fresh", 0)) return 3;
  keep(fresh, "fresh");
  show(draw, fresh, "fresh");
  fresh->Release();
  first->Release();
  return 0;
}

// A texture lost while the game is away from the screen, restored, and uploaded again. It
// asks for no memory, as textures that DirectDraw may lose do.
template <class V>
int lost(typename V::Draw* draw) {
  WNDCLASSA kind{};
  kind.lpfnWndProc = DefWindowProcA;
  kind.hInstance = GetModuleHandleA(nullptr);
  kind.lpszClassName = "texlift view game";
  RegisterClassA(&kind);
  HWND window = CreateWindowExA(0, kind.lpszClassName, "texlift view game", WS_POPUP, 0, 0, 640,
                                480, nullptr, nullptr, kind.hInstance, nullptr);
  if (window == nullptr) return 3;
  say("lost: exclusive 0x%08lx",
      hex(draw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)));
  typename V::Surface* surface = create<V>(
      draw, "lost", request<V>(256, 256, DDSCAPS_TEXTURE, format1555()));
  if (surface == nullptr || !upload(surface, "lost", 2)) return 3;
  keep(surface, "before");
  show(draw, surface, "before");
  // The player switches away from the game and back.
  SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
  say("lost: IsLost 0x%08lx", hex(surface->IsLost()));
  lock(surface, "lost", nullptr, DDLOCK_READONLY);
  SendMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
  say("lost: normal 0x%08lx", hex(draw->SetCooperativeLevel(window, DDSCL_NORMAL)));
  say("lost: IsLost 0x%08lx", hex(surface->IsLost()));
  say("lost: Restore 0x%08lx", hex(surface->Restore()));
  say("lost: IsLost 0x%08lx", hex(surface->IsLost()));
  described(surface, "lost");
  keep(surface, "restored");
  if (!upload(surface, "lost", 0)) return 3;
  keep(surface, "uploaded");
  show(draw, surface, "uploaded");
  surface->Release();
  DestroyWindow(window);
  return 0;
}

// A Direct3D 7 device's Load of one texture into another, whole and of a rectangle at a point,
// as games that keep their textures in system memory do; DirectDraw 7 only.
template <class V>
int deviceload(typename V::Draw* draw) {
  if constexpr (!std::is_same_v<V, Seven>) {
    (void)draw;
    return 3;
  } else {
    IDirect3D7* direct3D = nullptr;
    say("Direct3D 0x%08lx", hex(draw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D))));
    if (direct3D == nullptr) return 3;
    IDirectDrawSurface7* target = create<V>(
        draw, "target",
        request<V>(512, 512, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY,
                   rgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF)));
    if (target == nullptr) return 3;
    IDirect3DDevice7* device = nullptr;
    say("CreateDevice 0x%08lx", hex(direct3D->CreateDevice(IID_IDirect3DHALDevice, target, &device)));
    if (device == nullptr) return 3;
    IDirectDrawSurface7* from = texture<V>(draw, "from");
    IDirectDrawSurface7* whole = texture<V>(draw, "whole");
    IDirectDrawSurface7* area = texture<V>(draw, "area");
    if (from == nullptr || whole == nullptr || area == nullptr) return 3;
    if (!upload(from, "from", 2) || !upload(whole, "whole", 1) || !upload(area, "area", 0)) {
      return 3;
    }
    say("whole: Load 0x%08lx", hex(device->Load(whole, nullptr, from, nullptr, 0)));
    POINT at{128, 128};
    RECT piece{0, 0, 64, 64};
    say("area: Load of a rectangle 0x%08lx", hex(device->Load(area, &at, from, &piece, 0)));
    keep(from, "from");
    keep(whole, "whole");
    keep(area, "area");
    show(draw, whole, "whole");
    show(draw, area, "area");
    area->Release();
    whole->Release();
    from->Release();
    device->Release();
    target->Release();
    direct3D->Release();
    return 0;
  }
}

template <class V>
int scene(typename V::Draw* draw, const std::string& name, const char* argument) {
  if (name != "lost") draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
  if (name == "sprites") return sprites<V>(draw);
  if (name == "loader") return loader<V>(draw);
  if (name == "partial") return partial<V>(draw);
  if (name == "readback") return readback<V>(draw);
  if (name == "sizes") return sizes<V>(draw);
  if (name == "description") return description<V>(draw);
  if (name == "gdi") return gdi<V>(draw);
  if (name == "pointers") return pointers<V>(draw);
  if (name == "texblits") return texblits<V>(draw);
  if (name == "notextures") return notextures<V>(draw);
  if (name == "rewrite") return rewrite<V>(draw, argument);
  if (name == "lost") return lost<V>(draw);
  if (name == "deviceload") return deviceload<V>(draw);
  say("no such scene");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: texlift_view_game MODULE_DLL|- VERSION SCENE OUTDIR [ARGUMENT]\n", stderr);
    return 2;
  }
  outdir = argv[4];
  const char* argument = argc > 5 ? argv[5] : "";
  const HMODULE ddraw = LoadLibraryA("ddraw.dll");
  if (ddraw == nullptr) return 3;
  if (std::string(argv[1]) != "-" && LoadLibraryA(argv[1]) == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 3;
  }
  using Create = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);
  using CreateEx = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);
  int status;
  if (std::string(argv[2]) == "7") {
    const auto createEx = reinterpret_cast<CreateEx>(
        reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreateEx")));
    IDirectDraw7* draw = nullptr;
    if (FAILED(createEx(nullptr, reinterpret_cast<void**>(&draw), IID_IDirectDraw7, nullptr))) {
      return 3;
    }
    status = scene<Seven>(draw, argv[3], argument);
    draw->Release();
  } else {
    const auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
    IDirectDraw* draw = nullptr;
    if (FAILED(create(nullptr, &draw, nullptr))) return 3;
    status = scene<One>(draw, argv[3], argument);
    draw->Release();
  }
  say(status == 0 ? "done" : "stopped");
  return status;
}
