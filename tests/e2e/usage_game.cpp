// A game that uses its textures as real games do, on whatever ddraw.dll the system gives it
// (Wine's own under Wine): it locks them again, builds mipmap chains, releases a texture
// while it is locked, fills textures by blits from staging surfaces and keeps thousands of
// them alive. What each surface holds afterwards goes to OUTDIR/NAME.raw as the player
// sees it, loaded as Direct3D loads a texture, and to OUTDIR/NAME.read.raw as the game reads
// it back through a read-only lock.
//
//   texlift_usage_game MODULE_DLL|- VERSION SCENE OUTDIR [ARGUMENTS]
//   VERSION: 1 (DirectDraw and surface 1) or 7
//   SCENE: relock | mipmap FORMAT LEVELS ORDER | released SIDE | blit | many COUNT
//          | room [AFTER] | fit
//   FORMAT: 565 or 4444; LEVELS: 0 for the whole chain; ORDER: top (drawn first) or levels
//   AFTER: buffer (the buffer first, then the textures) or textures
#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pictures.h"
#include "players_texture.h"
#include "texture_format.h"

namespace {

// Gives back 3, so a scene can end with "return fail(...)" and the number becomes the exit status
// of the process. The many scene calls it just for the printed line and drops the 3.
int fail(const char* what, HRESULT result) {
  std::printf("failed: %s (0x%08lx)\n", what, static_cast<unsigned long>(result));
  return 3;
}

// The interface types of one DirectDraw generation under common names. The scenes are templates
// over such a bundle, so the same steps compile for both generations and each sizeof gives the
// description size its interface expects.
struct One {
  using Draw = IDirectDraw;
  using Surface = IDirectDrawSurface;
  using Description = DDSURFACEDESC;
  using Caps = DDSCAPS;
};
struct Seven {
  using Draw = IDirectDraw7;
  using Surface = IDirectDrawSurface7;
  using Description = DDSURFACEDESC2;
  using Caps = DDSCAPS2;
};

// Read by describeFormat for each surface asked for, so it must be set before the first create.
// The mipmap scene alone changes it; 1555 matches neither branch there and leaves the shared
// format as it is.
DWORD formatChoice = 1555;

// Starts from the format the tests share and then replaces just the masks. A choice other than 565
// or 4444, such as the 0 of a missing argument, keeps the shared format.
void describeFormat(DDPIXELFORMAT& format) {
  testing_support::describeTextureFormat(format);
  if (formatChoice == 565) {
    // Five bits of red, six of green and five of blue fill all sixteen bits, so this format has no
    // room for alpha.
    format.dwRBitMask = 0xF800;
    format.dwGBitMask = 0x07E0;
    format.dwBBitMask = 0x001F;
  } else if (formatChoice == 4444) {
    // The alpha mask counts only when this flag is set; the four masks then take four bits each,
    // from 0xF000 down to 0x000F.
    format.dwFlags |= DDPF_ALPHAPIXELS;
    format.dwRGBAlphaBitMask = 0xF000;
    format.dwRBitMask = 0x0F00;
    format.dwGBitMask = 0x00F0;
    format.dwBBitMask = 0x000F;
  }
}

// Asks for a square texture in system memory. With levels 0 the count's flag stays off, so
// DirectDraw itself chooses how long a chain is; any other number is asked for as it stands.
template <class V>
typename V::Description request(DWORD side, DWORD caps = DDSCAPS_TEXTURE, DWORD levels = 0) {
  typename V::Description d{};
  // DirectDraw tells the versions of the description apart by this size and refuses one it does
  // not know.
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  if (levels != 0) d.dwFlags |= DDSD_MIPMAPCOUNT;
  d.dwMipMapCount = levels;
  d.dwWidth = d.dwHeight = side;
  d.ddsCaps.dwCaps = caps | DDSCAPS_SYSTEMMEMORY;
  describeFormat(d.ddpfPixelFormat);
  return d;
}

// Gives back null when the surface cannot be made, with the reason in result if the caller passed
// one. The caller owns the reference and must release it.
template <class V>
typename V::Surface* create(typename V::Draw* draw, DWORD side, DWORD caps = DDSCAPS_TEXTURE,
                            DWORD levels = 0, HRESULT* result = nullptr) {
  typename V::Description asked = request<V>(side, caps, levels);
  typename V::Surface* surface = nullptr;
  const HRESULT made = draw->CreateSurface(&asked, &surface, nullptr);
  if (result != nullptr) *result = made;
  return SUCCEEDED(made) ? surface : nullptr;
}

// Locks the whole surface and returns its description, whose width, height and pitch are those of
// the surface as made, which may be larger than the game asked for.
template <class V>
typename V::Description lock(typename V::Surface* surface, DWORD flags, HRESULT* result = nullptr) {
  typename V::Description locked{};
  locked.dwSize = sizeof locked;
  const HRESULT r = surface->Lock(nullptr, &locked, DDLOCK_WAIT | flags, nullptr);
  if (result != nullptr) *result = r;
  // A null pixel pointer is how callers learn of a failed lock, so it is set here whatever the
  // failed call left in the description.
  if (FAILED(r)) locked.lpSurface = nullptr;
  return locked;
}

// The game's picture drawn into a freshly locked texture, then unlocked.
template <class V>
bool upload(typename V::Surface* surface, int picture) {
  // The pitch comes from this lock, so the picture's rows land correctly however wide the surface
  // really is.
  typename V::Description locked = lock<V>(surface, DDLOCK_WRITEONLY);
  if (locked.lpSurface == nullptr) return false;
  testing_support::drawPicture(picture, locked.lpSurface, locked.lPitch);
  return SUCCEEDED(surface->Unlock(nullptr));
}

template <class V>
bool save(typename V::Draw* draw, typename V::Surface* surface, const std::string& outdir,
          const std::string& name) {
  const std::string path = outdir + "\\" + name;
  return testing_support::writeLevel(path + ".raw",
                                     testing_support::playersTexture(draw, surface)[0]) &&
         testing_support::writeLevel(path + ".read.raw", testing_support::lockedLevel(surface));
}

// Each texture drawn once, then locked and unlocked again twice without drawing, as a game
// looks at a texture or checks it after a lost surface; then a picture drawn anew.
template <class V>
int relock(typename V::Draw* draw, const std::string& outdir) {
  std::vector<typename V::Surface*> textures;
  for (int picture = 0; picture < testing_support::kPictureCount; ++picture) {
    typename V::Surface* texture = create<V>(draw, 256);
    if (texture == nullptr || !upload<V>(texture, picture)) return fail("texture", 0);
    textures.push_back(texture);
  }
  for (int again = 0; again < 2; ++again) {
    for (typename V::Surface* texture : textures) {
      if (lock<V>(texture, 0).lpSurface == nullptr) return fail("Lock again", 0);
      if (FAILED(texture->Unlock(nullptr))) return fail("Unlock again", 0);
    }
  }
  for (int picture = 0; picture < testing_support::kPictureCount; ++picture) {
    save<V>(draw, textures[picture], outdir, "relocked_" + std::to_string(picture));
  }
  // The level reloaded: the brick wall drawn again into each surface.
  for (int picture = 0; picture < testing_support::kPictureCount; ++picture) {
    if (!upload<V>(textures[picture], 0)) return fail("upload again", 0);
    save<V>(draw, textures[picture], outdir, "redrawn_" + std::to_string(picture));
  }
  for (typename V::Surface* texture : textures) texture->Release();
  return 0;
}

// A chain for each picture: the top and every smaller level as the game draws it, a flat
// colour over the part it thinks is its own; the top first, or last.
template <class V>
int mipmap(typename V::Draw* draw, DWORD levels, bool topFirst, const std::string& outdir) {
  for (int picture = 0; picture < testing_support::kPictureCount; ++picture) {
    HRESULT made;
    typename V::Surface* top = create<V>(
        draw, 256, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX, levels, &made);
    if (top == nullptr) return fail("CreateSurface of a chain", made);
    if (topFirst && !upload<V>(top, picture)) return fail("top level", 0);
    std::vector<typename V::Surface*> chain{top};
    for (;;) {
      typename V::Caps caps{};
      caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
      typename V::Surface* next = nullptr;
      if (FAILED(chain.back()->GetAttachedSurface(&caps, &next))) break;
      chain.push_back(next);
    }
    for (std::size_t level = 1; level < chain.size(); ++level) {
      typename V::Description locked = lock<V>(chain[level], DDLOCK_WRITEONLY);
      if (locked.lpSurface == nullptr) return fail("Lock of a level", 0);
      const DWORD side = 256 >> level;
      for (DWORD y = 0; y < side && y < locked.dwHeight; ++y) {
        auto* row = reinterpret_cast<WORD*>(static_cast<unsigned char*>(locked.lpSurface) +
                                            y * locked.lPitch);
        for (DWORD x = 0; x < side && x < locked.dwWidth; ++x) row[x] = 0x1234;
      }
      chain[level]->Unlock(nullptr);
    }
    if (!topFirst && !upload<V>(top, picture)) return fail("top level", 0);
    const testing_support::Levels shown = testing_support::playersTexture(draw, top, levels);
    std::printf("chain %d has %u levels\n", picture, static_cast<unsigned>(shown.size()));
    std::printf("the game's chain %d has %u levels\n", picture,
                static_cast<unsigned>(chain.size()));
    for (std::size_t level = 0; level < shown.size(); ++level) {
      const std::string name =
          outdir + "\\mip_" + std::to_string(picture) + "_" + std::to_string(level);
      testing_support::writeLevel(name + ".raw", shown[level]);
      if (level < chain.size()) {
        testing_support::writeLevel(name + ".read.raw", testing_support::lockedLevel(chain[level]));
      }
    }
    for (std::size_t level = 1; level < chain.size(); ++level) chain[level]->Release();
    top->Release();
  }
  return 0;
}

// A texture released while it is locked; its pointer may go to the next surface made, and
// its memory to the game's own buffer.
template <class V>
int released(typename V::Draw* draw, DWORD side, const std::string& outdir) {
  typename V::Surface* first = create<V>(draw, 256);
  if (first == nullptr) return fail("first texture", 0);
  typename V::Description locked = lock<V>(first, DDLOCK_WRITEONLY);
  if (locked.lpSurface == nullptr) return fail("Lock", 0);
  testing_support::drawPicture(2, locked.lpSurface, locked.lPitch);
  auto* const oldPixels = static_cast<const unsigned char*>(locked.lpSurface);
  first->Release();
  constexpr std::size_t kWords = 1 << 20;
  auto* buffer = static_cast<DWORD*>(std::malloc(kWords * sizeof(DWORD)));
  const auto word = [](std::size_t i) { return static_cast<DWORD>(i * 2654435761u); };
  for (std::size_t i = 0; i < kWords; ++i) buffer[i] = word(i);
  typename V::Surface* second = create<V>(draw, side);
  if (second == nullptr) return fail("second surface", 0);
  std::printf("pointer %s\n", static_cast<void*>(second) == static_cast<void*>(first) ? "reused"
                                                                                      : "new");
  locked = lock<V>(second, DDLOCK_WRITEONLY);
  if (locked.lpSurface == nullptr) return fail("Lock of the second", 0);
  // What is left where the released texture's pixels were, if anything still is.
  MEMORY_BASIC_INFORMATION region{};
  const bool mapped = VirtualQuery(oldPixels, &region, sizeof region) == sizeof region &&
                      region.State == MEM_COMMIT &&
                      static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize >=
                          oldPixels + 1024 * 1024 * 2;
  std::vector<unsigned char> left;
  if (mapped) left.assign(oldPixels, oldPixels + 1024 * 1024 * 2);
  if (side == 256) {
    testing_support::drawPicture(1, locked.lpSurface, locked.lPitch);
  } else {
    for (DWORD y = 0; y < side; ++y) {
      std::memset(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch, 0x5A,
                  side * 2);
    }
  }
  second->Unlock(nullptr);
  if (mapped) {
    std::size_t moved = 0;
    for (std::size_t i = 0; i < left.size(); ++i) moved += left[i] != oldPixels[i];
    std::printf("released pixels changed %u\n", static_cast<unsigned>(moved));
  }
  std::size_t changed = 0;
  for (std::size_t i = 0; i < kWords; ++i) changed += buffer[i] != word(i);
  std::printf("buffer words changed %u\n", static_cast<unsigned>(changed));
  std::free(buffer);
  save<V>(draw, second, outdir, "released");
  second->Release();
  return 0;
}

// Each picture blitted into a texture with the game's whole rectangle, from a staging
// surface of another size (its own) and from a 256x256 one (which the module enlarges), by
// Blt and by BltFast.
template <class V>
int blit(typename V::Draw* draw, const std::string& outdir) {
  RECT whole{0, 0, 256, 256};
  for (int picture = 0; picture < testing_support::kPictureCount; ++picture) {
    typename V::Surface* own = create<V>(draw, 512, DDSCAPS_OFFSCREENPLAIN);
    typename V::Surface* enlarged = create<V>(draw, 256, DDSCAPS_OFFSCREENPLAIN);
    if (own == nullptr || enlarged == nullptr) return fail("staging", 0);
    if (!upload<V>(own, picture) || !upload<V>(enlarged, picture)) return fail("staging", 0);
    const struct {
      typename V::Surface* staging;
      const char* name;
    } sources[] = {{own, "own"}, {enlarged, "enlarged"}};
    for (const auto& source : sources) {
      for (const char* way : {"blt", "bltfast"}) {
        typename V::Surface* texture = create<V>(draw, 256);
        if (texture == nullptr) return fail("texture", 0);
        const HRESULT result =
            std::string(way) == "blt"
                ? texture->Blt(&whole, source.staging, &whole, DDBLT_WAIT, nullptr)
                : texture->BltFast(0, 0, source.staging, &whole, DDBLTFAST_WAIT);
        if (FAILED(result)) return fail(way, result);
        save<V>(draw, texture, outdir,
                std::string(way) + "_" + source.name + "_" + std::to_string(picture));
        texture->Release();
      }
    }
    own->Release();
    enlarged->Release();
  }
  return 0;
}

// Thousands of textures alive at once: all made first, then each drawn. The player's
// texture is made before them, so that it has its room.
template <class V>
int many(typename V::Draw* draw, int count) {
  DDPIXELFORMAT format;
  describeFormat(format);
  testing_support::PlayersTexture player(draw, format);
  std::vector<typename V::Surface*> textures;
  int createFailures = 0, lockFailures = 0, large = 0, handled = 0;
  for (int i = 0; i < count; ++i) {
    HRESULT made;
    typename V::Surface* texture = create<V>(draw, 256, DDSCAPS_TEXTURE, 0, &made);
    if (texture == nullptr) {
      if (createFailures++ == 0) fail("CreateSurface", made);
      continue;
    }
    textures.push_back(texture);
  }
  for (typename V::Surface* texture : textures) {
    HRESULT result;
    typename V::Description locked = lock<V>(texture, DDLOCK_WRITEONLY, &result);
    if (locked.lpSurface == nullptr) {
      if (lockFailures++ == 0) fail("Lock", result);
      continue;
    }
    testing_support::drawPicture(2, locked.lpSurface, locked.lPitch);
    texture->Unlock(nullptr);
    // Only a texture DirectDraw made at 1024x1024 loads into the player's.
    if (!player.load(texture)) continue;
    ++large;
    handled += player.pixel(1023, 1023) == testing_support::picturePixel(2, 255, 255);
  }
  std::printf("made %d, large %d, handled %d, create failures %d, lock failures %d\n",
              static_cast<int>(textures.size()), large, handled, createFailures, lockFailures);
  for (typename V::Surface* texture : textures) texture->Release();
  return createFailures == 0 && lockFailures == 0 ? 0 : 4;
}

// A game that loads its textures until the module stops enlarging them, then asks for a
// large buffer of its own, by VirtualAlloc and by new, and makes the next level's textures,
// at its own size now: the textures with the buffer held, or first.
template <class V>
int room(typename V::Draw* draw, bool texturesFirst) {
  DDPIXELFORMAT format;
  describeFormat(format);
  testing_support::PlayersTexture player(draw, format);
  std::vector<typename V::Surface*> textures;
  int enlarged = 0, ownSizeInARow = 0;
  constexpr int kOwnSizeToStop = 32;
  while (ownSizeInARow < kOwnSizeToStop && textures.size() < 20000) {
    HRESULT made;
    typename V::Surface* texture = create<V>(draw, 256, DDSCAPS_TEXTURE, 0, &made);
    if (texture == nullptr) return fail("CreateSurface while loading", made);
    textures.push_back(texture);
    if (!upload<V>(texture, 2)) return fail("upload while loading", 0);
    const bool larger = player.load(texture);
    enlarged += larger;
    ownSizeInARow = larger ? 0 : ownSizeInARow + 1;
  }
  std::printf("loaded %d, enlarged %d\n", static_cast<int>(textures.size()), enlarged);
  constexpr std::size_t kBuffer = std::size_t{256} << 20;
  const auto touch = [](unsigned char* buffer) {
    for (std::size_t at = 0; at < kBuffer; at += 4096) buffer[at] = 1;
  };
  bool mapped = false;
  unsigned char* held = nullptr;
  const auto buffers = [&] {
    auto* pages = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, kBuffer, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    mapped = pages != nullptr;
    std::printf("VirtualAlloc of 256 MiB %s\n", mapped ? "got" : "failed");
    if (mapped) {
      touch(pages);
      VirtualFree(pages, 0, MEM_RELEASE);
    }
    held = new (std::nothrow) unsigned char[kBuffer];
    std::printf("new of 256 MiB %s\n", held != nullptr ? "got" : "failed");
    if (held != nullptr) touch(held);
  };
  constexpr int kLater = 128;
  int later = 0;
  const auto laterTextures = [&] {
    int laterLarger = 0;
    for (int i = 0; i < kLater; ++i) {
      typename V::Surface* texture = create<V>(draw, 256);
      if (texture == nullptr) break;
      textures.push_back(texture);
      if (!upload<V>(texture, 2)) break;
      ++later;
      laterLarger += player.load(texture);
    }
    std::printf("later textures %d of %d, enlarged %d\n", later, kLater, laterLarger);
  };
  if (texturesFirst) {
    laterTextures();
    buffers();
  } else {
    buffers();
    laterTextures();
  }
  delete[] held;
  for (typename V::Surface* texture : textures) texture->Release();
  return mapped && held != nullptr && later == kLater ? 0 : 4;
}

// The same game without the module, to learn how many enlarged textures its address space
// holds: each a 1024x1024 texture and a 256x256 surface beside it in system memory, as the
// module makes them, locked so that their pixels are taken, until one is refused.
template <class V>
int fit(typename V::Draw* draw) {
  DDPIXELFORMAT format;
  describeFormat(format);
  testing_support::PlayersTexture player(draw, format);
  std::vector<typename V::Surface*> surfaces;
  int pairs = 0;
  for (;;) {
    typename V::Surface* texture = create<V>(draw, 1024);
    if (texture == nullptr) break;
    surfaces.push_back(texture);
    typename V::Surface* view = create<V>(draw, 256, DDSCAPS_OFFSCREENPLAIN);
    if (view == nullptr) break;
    surfaces.push_back(view);
    if (!upload<V>(texture, 2) || !upload<V>(view, 2)) break;
    ++pairs;
  }
  std::printf("fit %d\n", pairs);
  for (typename V::Surface* surface : surfaces) surface->Release();
  return 0;
}

template <class V>
int scene(typename V::Draw* draw, int argc, char** argv) {
  draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
  const std::string name = argv[3];
  const std::string outdir = argv[4];
  const int argument = argc > 5 ? std::atoi(argv[5]) : 0;
  if (name == "relock") return relock<V>(draw, outdir);
  if (name == "mipmap") {
    formatChoice = static_cast<DWORD>(argument);
    return mipmap<V>(draw, argc > 6 ? std::atoi(argv[6]) : 0,
                     argc <= 7 || std::string(argv[7]) == "top", outdir);
  }
  if (name == "released") return released<V>(draw, static_cast<DWORD>(argument), outdir);
  if (name == "blit") return blit<V>(draw, outdir);
  if (name == "many") return many<V>(draw, argument);
  if (name == "room") return room<V>(draw, argc > 5 && std::string(argv[5]) == "textures");
  if (name == "fit") return fit<V>(draw);
  return fail("no such scene", 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: texlift_usage_game MODULE_DLL|- VERSION SCENE OUTDIR [ARGUMENTS]\n",
               stderr);
    return 2;
  }
  // DirectDraw is in the process before the module loads, so the module can find it there at once.
  const HMODULE ddraw = LoadLibraryA("ddraw.dll");
  if (ddraw == nullptr) return fail("load ddraw", static_cast<HRESULT>(GetLastError()));
  // A "-" skips the load and gives a run on plain DirectDraw to compare with.
  if (std::string(argv[1]) != "-" && LoadLibraryA(argv[1]) == nullptr) {
    return fail("load module", static_cast<HRESULT>(GetLastError()));
  }
  using Create = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);
  using CreateEx = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);
  int status;
  // Any version but 7 takes the first interface.
  if (std::string(argv[2]) == "7") {
    const auto createEx = reinterpret_cast<CreateEx>(
        reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreateEx")));
    IDirectDraw7* draw = nullptr;
    const HRESULT made = createEx(nullptr, reinterpret_cast<void**>(&draw), IID_IDirectDraw7, nullptr);
    if (FAILED(made)) return fail("DirectDrawCreateEx", made);
    status = scene<Seven>(draw, argc, argv);
    draw->Release();
  } else {
    const auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
    IDirectDraw* draw = nullptr;
    const HRESULT made = create(nullptr, &draw, nullptr);
    if (FAILED(made)) return fail("DirectDrawCreate", made);
    status = scene<One>(draw, argc, argv);
    draw->Release();
  }
  std::printf(status == 0 ? "done\n" : "stopped\n");
  return status;
}
