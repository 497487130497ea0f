// Creation: which surfaces the module makes larger, and what the game sees of either kind.
// The game's description is never written: every request lies in read-only memory.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "allocation_failure.h"
#include "case_name.h"
#include "handler_game.h"
#include "read_only_copy.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"
#include "replace/texture_state.h"

#if !defined(_WIN32)
#include "platform/host/host_controls.h"
#endif

namespace {

using namespace testing_support;

constexpr DWORD kDescription2Size = 124;
IDirectDraw* const kDirectDraw = reinterpret_cast<IDirectDraw*>(0xD1D0);
IUnknown* const kOuter = reinterpret_cast<IUnknown*>(0x0E0E);

// A request as the game makes it, with room for a DDSURFACEDESC2's last fields.
struct Request {
  DDSURFACEDESC description;
  unsigned char beyond[kDescription2Size];
};

struct CreationCase {
  const char* name;
  void (*change)(DDSURFACEDESC&);
  bool enlarged;
  HRESULT result = DD_OK;  // DirectDraw's own answer
};
TEXLIFT_PRINTS_AS_NAME(CreationCase)

void asIs(DDSURFACEDESC&) {}
template <DWORD Caps>
void withCaps(DDSURFACEDESC& d) {
  d.ddsCaps.dwCaps |= Caps;
}
template <DWORD PixelFlags, DWORD Bits>
void withPixels(DDSURFACEDESC& d) {
  d.ddpfPixelFormat.dwFlags = PixelFlags;
  d.ddpfPixelFormat.dwRGBBitCount = Bits;
  d.ddpfPixelFormat.dwRBitMask = d.ddpfPixelFormat.dwGBitMask = 0;
  d.ddpfPixelFormat.dwBBitMask = d.ddpfPixelFormat.dwRGBAlphaBitMask = 0;
}
template <DWORD Width, DWORD Height>
void sized(DDSURFACEDESC& d) {
  d.dwWidth = Width;
  d.dwHeight = Height;
}

const CreationCase kCreations[] = {
    {"texture", asIs, true},
    {"texture_of_32_bits",
     [](DDSURFACEDESC& d) { d = surfaceRequest(256, kFormatX8R8G8B8); }, true},
    {"plain_surface_for_sprites",
     [](DDSURFACEDESC& d) { d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY; },
     true},
    {"neither_caps_nor_format_given",
     [](DDSURFACEDESC& d) { d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT; }, true},
    {"description_of_version_2",
     [](DDSURFACEDESC& d) { d.dwSize = kDescription2Size; }, true},
    {"primary_surface", withCaps<DDSCAPS_PRIMARYSURFACE>, false},
    {"front_buffer", withCaps<DDSCAPS_FRONTBUFFER>, false},
    {"back_buffer", withCaps<DDSCAPS_BACKBUFFER>, false},
    {"flipping_chain", withCaps<DDSCAPS_FLIP>, false},
    {"z_buffer", withCaps<DDSCAPS_ZBUFFER>, false},
    {"pixels_of_depth", withPixels<kPixelsOfZ, 16>, false},
    {"render_target", withCaps<DDSCAPS_3DDEVICE>, false},
    {"overlay", withCaps<DDSCAPS_OVERLAY>, false},
    {"palettized_8", withPixels<DDPF_PALETTEINDEXED8 | DDPF_RGB, 8>, false},
    {"palettized_4", withPixels<DDPF_PALETTEINDEXED4 | DDPF_RGB, 4>, false},
    {"palettized_2", withPixels<DDPF_PALETTEINDEXED2 | DDPF_RGB, 2>, false},
    {"palettized_1", withPixels<DDPF_PALETTEINDEXED1 | DDPF_RGB, 1>, false},
    {"palettized_to_8", withPixels<DDPF_PALETTEINDEXEDTO8 | DDPF_RGB, 8>, false},
    {"palettized_8_without_rgb", withPixels<DDPF_PALETTEINDEXED8, 8>, false},
    {"rgb_of_8_bits", withPixels<DDPF_RGB, 8>, false},
    {"side_128", sized<128, 128>, false},
    {"256_by_512", sized<256, 512>, false},
    {"512_by_256", sized<512, 256>, false},
    {"side_1024", sized<1024, 1024>, false},
    {"description_of_no_version",
     [](DDSURFACEDESC& d) { d.dwSize = sizeof(DDSURFACEDESC) - 4; }, false, DDERR_INVALIDPARAMS},
    {"description_larger_than_any_version",
     [](DDSURFACEDESC& d) { d.dwSize = 200; }, false, DDERR_INVALIDPARAMS},
    // Fields whose flag is absent say nothing.
    {"caps_without_their_flag",
     [](DDSURFACEDESC& d) {
       d.dwFlags &= ~DWORD{DDSD_CAPS};
       d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
     },
     true},
    {"mipmap_caps_without_their_flag",
     [](DDSURFACEDESC& d) {
       d.dwFlags &= ~DWORD{DDSD_CAPS};
       d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
     },
     true},
    {"format_without_its_flag",
     [](DDSURFACEDESC& d) {
       withPixels<DDPF_PALETTEINDEXED8, 8>(d);
       d.dwFlags &= ~DWORD{DDSD_PIXELFORMAT};
     },
     true},
};

class Creation : public HandlerGame, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(Creation, TheGameSeesItsOwnSurfaceAndItsDescriptionStaysAsItWrote) {
  const CreationCase& c = GetParam();
  startModule("");
  Request asked{};
  asked.description = surfaceRequest(256, kFormat565);
  c.change(asked.description);
  const ReadOnlyCopy game(&asked, sizeof asked);
  auto* description = static_cast<DDSURFACEDESC*>(game.get());
  const DWORD width = description->dwWidth;
  const DWORD height = description->dwHeight;

  IDirectDrawSurface* made = nullptr;
  EXPECT_EQ(onCreateSurface(kDirectDraw, description, &made, kOuter), c.result);
  EXPECT_EQ(std::memcmp(description, &asked, sizeof asked), 0);
  ASSERT_FALSE(record_->creates.empty());
  const CreateSurfaceCall& first = record_->creates[0];
  EXPECT_EQ(first.directDraw, kDirectDraw);
  EXPECT_EQ(first.outer, kOuter);
  EXPECT_EQ(first.surface, &made) << "the game's own out pointer";
  if (!c.enlarged) {
    EXPECT_EQ(record_->creates.size(), 1u);
    EXPECT_EQ(first.description, description) << "the game's own description goes on";
  }
  if (!SUCCEEDED(c.result)) return;
  ASSERT_NE(made, nullptr);

  DDSURFACEDESC seen{};
  seen.dwSize = sizeof seen;
  ASSERT_EQ(platform::surfaceGetDesc(made, &seen), DD_OK);
  EXPECT_EQ(seen.dwWidth, width) << "GetSurfaceDesc tells the game its own size";
  EXPECT_EQ(seen.dwHeight, height);
  if (!c.enlarged) {
    EXPECT_EQ(real(made).shape().width, width);
    EXPECT_EQ(textureState().views.size(), 0u);
    return;
  }
  EXPECT_NE(first.description, description) << "a copy is asked for";
  EXPECT_EQ(first.asked.dwFlags & DDSD_MIPMAPCOUNT, 0u) << "no chain, no count of levels";
  EXPECT_EQ(first.width, 1024u);
  EXPECT_EQ(first.height, 1024u);
  EXPECT_EQ(real(made).shape().width, 1024u);
  EXPECT_EQ(real(made).madeAs(), description->dwSize == kDescription2Size ? kSurface7 : kSurface1);
  ASSERT_EQ(record_->creates.size(), 2u) << "the larger surface, then the game's view of it";
  const DDSURFACEDESC& view = record_->creates[1].asked;
  EXPECT_EQ(view.dwWidth, width);
  EXPECT_EQ(view.dwHeight, height);
  // The kind of surface the game asked for, so that DirectDraw draws into the view as into
  // the game's own, in system memory, one surface.
  const DWORD kind = (description->dwFlags & DDSD_CAPS) != 0
                         ? description->ddsCaps.dwCaps & (DDSCAPS_TEXTURE | DDSCAPS_OFFSCREENPLAIN)
                         : 0;
  EXPECT_EQ(view.ddsCaps.dwCaps,
            (kind != 0 ? kind : DWORD{DDSCAPS_OFFSCREENPLAIN}) | DWORD{DDSCAPS_SYSTEMMEMORY});
  ASSERT_NE(viewOf(made), nullptr);
  const SurfaceShape& realShape = real(made).shape();
  const SurfaceShape& viewShape = viewOf(made)->shape();
  EXPECT_EQ(viewShape.bitsPerPixel, realShape.bitsPerPixel) << "the view has the larger's format";
  EXPECT_EQ(viewShape.red, realShape.red);
  EXPECT_EQ(viewShape.green, realShape.green);
  EXPECT_EQ(viewShape.blue, realShape.blue);
  EXPECT_EQ(viewShape.alpha, realShape.alpha);
  EXPECT_EQ(seen.lPitch, viewOf(made)->pitch()) << "and the view's rows";
}

INSTANTIATE_TEST_SUITE_P(Handlers, Creation, ::testing::ValuesIn(kCreations), CaseName());

TEST_F(HandlerGame, CreationWithoutDescriptionOrOutPointerGetsDirectDrawsAnswer) {
  startModule("");
  IDirectDrawSurface* made = nullptr;
  EXPECT_EQ(onCreateSurface(kDirectDraw, nullptr, &made, nullptr), DDERR_INVALIDPARAMS);
  DDSURFACEDESC request = surfaceRequest(256, kFormat565);
  EXPECT_EQ(onCreateSurface(kDirectDraw, &request, nullptr, nullptr), DDERR_INVALIDPARAMS);
  ASSERT_EQ(record_->creates.size(), 2u);
  EXPECT_EQ(record_->creates[1].description, &request);
  EXPECT_EQ(record_->creates[1].width, 256u);
}

TEST_F(HandlerGame, AFailedCreationGivesTheGameDirectDrawsAnswerAndNothingIsKept) {
  startModule("");
  constexpr HRESULT kNoHardware = static_cast<HRESULT>(0x88760233u);  // DDERR_NODIRECTDRAWHW
  record_->createResult = kNoHardware;
  DDSURFACEDESC request = surfaceRequest(256, kFormat565);
  IDirectDrawSurface* made = nullptr;
  EXPECT_EQ(onCreateSurface(kDirectDraw, &request, &made, nullptr), kNoHardware);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(record_->creates.size(), 1u);
  EXPECT_EQ(textureState().views.size(), 0u);
}

// A chain asks for the levels of the larger side down to the game's smallest, 4x4.
TEST_F(HandlerGame, AMipmapChainIsAskedForWithTheGamesNumberOfLevels) {
  startModule("");
  DDSURFACEDESC request =
      surfaceRequest(256, kFormat565, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
  IDirectDrawSurface* made = create(request);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(real(made).levelCount() + 1, 9u);
  EXPECT_EQ(real(made).level(7).shape().width, 4u);
  EXPECT_EQ(request.dwFlags & DDSD_MIPMAPCOUNT, 0u) << "the game's description is not written";

  request.dwFlags |= DDSD_MIPMAPCOUNT;
  request.dwMipMapCount = 3;
  made = create(request);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(real(made).levelCount() + 1, 3u) << "a count the game gives is DirectDraw's";
}

// The view cannot be had: the game gets its surface at its own size, and the larger one goes.
struct ViewFailureCase {
  const char* name;
  bool chain;          // three levels
  int refused;         // the creation DirectDraw refuses, counted from the larger surface's
  int noMemoryAfter;   // or memory runs out once this many surfaces are made
};
TEXLIFT_PRINTS_AS_NAME(ViewFailureCase)

// Memory comes back as the larger surface goes.
void memoryBackWithTheLast(DoubleSurface& surface, std::optional<AllocationFailure>& noMemory) {
  surface.beforeRelease = [&surface, &noMemory] {
    ULONG held = 0;
    for (int v = 0; v < kVersions; ++v) held += surface.references(v);
    if (held == 1) noMemory.reset();
  };
}

class WithoutView : public HandlerGame, public ::testing::WithParamInterface<ViewFailureCase> {};

TEST_P(WithoutView, TheGameGetsItsOwnSize) {
  const ViewFailureCase& c = GetParam();
  startModule("");
  std::optional<AllocationFailure> noMemory;
  int made = 0;
  record_->createAnswer = [&](const DDSURFACEDESC&) {
    return ++made == c.refused ? DDERR_OUTOFMEMORY : DD_OK;
  };
  record_->afterMade = [&](DoubleSurface& surface) {
    if (made == 1) memoryBackWithTheLast(surface, noMemory);
    if (made == c.noMemoryAfter) noMemory.emplace();
  };
  DDSURFACEDESC request = surfaceRequest(
      256, kFormat565, c.chain ? DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : DDSCAPS_TEXTURE);
  if (c.chain) {
    request.dwFlags |= DDSD_MIPMAPCOUNT;
    request.dwMipMapCount = 3;
  }
  IDirectDrawSurface* surface = create(request);
  noMemory.reset();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(real(surface).shape().width, 256u);
  EXPECT_EQ(textureState().views.size(), 0u);
  EXPECT_EQ(surfacesAlive(), 1u) << "the larger surface, and any view, went back";
}

const ViewFailureCase kViewFailures[] = {
    {"directdraw_refuses_the_view", false, 2, 0},
    {"no_memory_for_the_view", false, 0, 1},
    {"no_memory_to_know_its_pointers", false, 0, 2},
    {"directdraw_refuses_a_chains_top_view", true, 2, 0},
    {"directdraw_refuses_a_levels_view", true, 4, 0},
};
INSTANTIATE_TEST_SUITE_P(Handlers, WithoutView, ::testing::ValuesIn(kViewFailures), CaseName());

// Memory may run out at any allocation once the last view of a chain is made: the game gets
// a surface either way, and nothing of it is left half known.
TEST_F(HandlerGame, MemoryRunningOutAnywhereLeavesNothingHalfKnown) {
  startModule("");
  bool whole = false;
  for (int allowed = 0; !whole && allowed < 200; ++allowed) {
    SCOPED_TRACE(allowed);
    std::optional<AllocationFailure> noMemory;
    int made = 0;
    record_->createAnswer = [&](const DDSURFACEDESC&) {
      ++made;
      return DD_OK;
    };
    record_->afterMade = [&](DoubleSurface& surface) {
      if (made == 1) memoryBackWithTheLast(surface, noMemory);
      if (made == 4) noMemory.emplace(allowed);  // the larger chain and its three views
    };
    DDSURFACEDESC request =
        surfaceRequest(256, kFormat565, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
    request.dwFlags |= DDSD_MIPMAPCOUNT;
    request.dwMipMapCount = 3;
    IDirectDrawSurface* surface = create(request);
    const bool struck = noMemory.has_value() && noMemory->struck();
    noMemory.reset();
    record_->createAnswer = nullptr;
    record_->afterMade = nullptr;
    ASSERT_NE(surface, nullptr);
    const bool larger = real(surface).shape().width == 1024;
    if (larger) {
      DDSURFACEDESC locked;
      ASSERT_EQ(lock(surface, locked), DD_OK);
      EXPECT_EQ(locked.dwWidth, 256u);
      ASSERT_EQ(unlock(surface), DD_OK);
    }
    whole = larger && !struck && real(surface).privateDataHeld() == 1;
    real(surface).beforeRelease = nullptr;
    EXPECT_EQ(release(surface), 0u);
    EXPECT_EQ(textureState().views.size(), 0u) << "nothing known of it";
    EXPECT_EQ(surfacesAlive(), 0u) << "nothing of it left made";
  }
  EXPECT_TRUE(whole) << "with memory enough, the chain is made larger at last";
}

// Pixels that are not RGB ones, of a FourCC format: the game gets its own size.
TEST_F(HandlerGame, ASurfaceOfFourCCPixelsIsLeftAtItsOwnSize) {
  startModule("");
  DDSURFACEDESC request = surfaceRequest(256, kFormat565);
  request.ddpfPixelFormat.dwFlags = kPixelsOfFourCC;
  request.ddpfPixelFormat.dwFourCC = 0x32595559;  // YUY2
  request.ddpfPixelFormat.dwRGBBitCount = 16;
  IDirectDrawSurface* made = create(request);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(real(made).shape().width, 256u);
  EXPECT_EQ(textureState().views.size(), 0u);
  EXPECT_EQ(surfacesAlive(), 1u);
}

// An older DirectDraw has no surface 4 or 7: every version it has is the one surface, and
// without private data to tell of the surface's end, its last Release does.
struct VersionsCase {
  const char* name;
  unsigned answers;
  bool told;  // DirectDraw tells the module of the surface's destruction
};
TEXLIFT_PRINTS_AS_NAME(VersionsCase)

class Versions : public HandlerGame, public ::testing::WithParamInterface<VersionsCase> {};

TEST_P(Versions, EveryVersionTheSurfaceHasIsTheGamesView) {
  const VersionsCase& c = GetParam();
  record_->surfacesAnswer = c.answers;
  startModule("");
  IDirectDrawSurface* made = createTexture(kFormat565);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(real(made).privateDataHeld(), c.told ? 1u : 0u);
  // Untold, a pointer's last Release stands for the surface's: the game keeps each it asked
  // for until it is done.
  std::vector<IDirectDrawSurface*> asked;
  for (int v = 0; v < kVersions; ++v) {
    IDirectDrawSurface* pointer = queryVersion(made, v);
    EXPECT_EQ(pointer != nullptr, (c.answers & (1u << v)) != 0) << "version " << v;
    if (pointer == nullptr) continue;
    asked.push_back(pointer);
    struct {
      DDSURFACEDESC d;
      unsigned char more[16];
    } locked{};
    locked.d.dwSize = v >= kSurface4 ? 124 : sizeof(DDSURFACEDESC);
    EXPECT_EQ(platform::surfaceLock(pointer, &locked.d, DDLOCK_WAIT), DD_OK);
    EXPECT_EQ(locked.d.dwWidth, 256u) << "version " << v;
    EXPECT_EQ(platform::surfaceUnlock(pointer), DD_OK);
  }
  for (IDirectDrawSurface* pointer : asked) release(pointer);
  EXPECT_EQ(release(made), 0u);
  EXPECT_EQ(textureState().views.size(), 0u);
  EXPECT_EQ(surfacesAlive(), 0u);
}

const VersionsCase kVersionSets[] = {
    {"every_version", 0x1F, true},
    {"no_surface_7", 0x0F, true},
    {"surfaces_1_to_3", 0x07, false},
    {"surface_1_alone", 0x01, false},
};
INSTANTIATE_TEST_SUITE_P(Handlers, Versions, ::testing::ValuesIn(kVersionSets), CaseName());

// The build of the fixed offsets learns a surface's other methods from each surface made.
std::vector<IDirectDrawSurface*> shown;

TEST_F(HandlerGame, EverySurfaceMadeAndOnlySuchIsShownToWhatLearnsItsMethods) {
  startModule("");
  shown.clear();
  learnSurfaceMethods = [](IDirectDrawSurface* surface) { shown.push_back(surface); };
  IDirectDrawSurface* made = createTexture(kFormat565);
  DDSURFACEDESC small = surfaceRequest(128, kFormat565);
  IDirectDrawSurface* other = create(small);
  EXPECT_EQ(onCreateSurface(kDirectDraw, &small, nullptr, nullptr), DDERR_INVALIDPARAMS);
  record_->createResult = DDERR_OUTOFVIDEOMEMORY;
  EXPECT_EQ(create(small), nullptr);
  learnSurfaceMethods = nullptr;
  EXPECT_EQ(shown, (std::vector<IDirectDrawSurface*>{made, other}));
}

// One version's CreateSurface may make the surface through another's, which the module has
// intercepted too: only the game's call is handled, and the view is made as asked.
TEST_F(HandlerGame, ACreationInsideDirectDrawIsNotHandledAgain) {
  startModule("");
  record_->through = onCreateSurface;
  IDirectDrawSurface* made = createTexture(kFormat565);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(real(made).shape().width, 1024u);
  ASSERT_NE(viewOf(made), nullptr);
  EXPECT_EQ(viewOf(made)->shape().width, 256u) << "the view is not made larger";
  EXPECT_EQ(surfacesAlive(), 2u);
}

// --- Memory: the address space ---------------------------------------------------------------

#if !defined(_WIN32)  // the host stand-in says how much address space there is

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kKiB = std::uint64_t{1} << 10;

struct MemoryCase {
  const char* name;
  std::uint64_t free;
  std::uint64_t largestFree;
  HRESULT largerResult;  // what DirectDraw answers a 1024x1024 request
  DWORD side;            // what the game gets
  std::size_t creations;
};
TEXLIFT_PRINTS_AS_NAME(MemoryCase)

class CreationForMemory : public HandlerGame, public ::testing::WithParamInterface<MemoryCase> {
 protected:
  void TearDown() override {
    platform::host::setAddressSpace({1800 * kMiB, 1024 * kMiB});
    HandlerGame::TearDown();
  }
};

TEST_P(CreationForMemory, TheGamesOwnSizeWhereTheLargerDoesNotFit) {
  const MemoryCase& c = GetParam();
  platform::host::setAddressSpace({c.free, c.largestFree});
  startModule("");
  record_->createResultAt1024 = c.largerResult;
  IDirectDrawSurface* made = createTexture(kFormat565);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(real(made).shape().width, c.side);
  EXPECT_EQ(record_->creates.size(), c.creations);
}

// The larger surface takes 2 MiB and a block for the system's header, its view 128 KiB and
// one, beside the reserve.
constexpr std::uint64_t kReserve = kAddressReserve;
constexpr std::uint64_t kOneLarger = 2 * kMiB + 256 * kKiB;
const MemoryCase kMemory[] = {
    {"room_enough", 1800 * kMiB, 1024 * kMiB, DD_OK, 1024, 2},
    {"room_for_the_texture_and_its_view", kReserve + kOneLarger, 1024 * kMiB, DD_OK, 1024, 2},
    {"no_room_for_the_view", kReserve + kOneLarger - kKiB, 1024 * kMiB, DD_OK, 256, 1},
    {"largest_block_kept", 1800 * kMiB, kLargestBlockKept + kOneLarger, DD_OK, 1024, 2},
    {"largest_block_too_small", 1800 * kMiB, kLargestBlockKept + kOneLarger - kKiB, DD_OK, 256, 1},
    {"larger_out_of_memory", 1800 * kMiB, 1024 * kMiB, DDERR_OUTOFMEMORY, 256, 2},
    {"larger_out_of_video_memory", 1800 * kMiB, 1024 * kMiB, DDERR_OUTOFVIDEOMEMORY, 256, 2},
};
INSTANTIATE_TEST_SUITE_P(Handlers, CreationForMemory, ::testing::ValuesIn(kMemory), CaseName());

// A surface DirectDraw does not make takes no room: the next one still fits.
TEST_F(HandlerGame, ACreationThatFailsTakesNoRoom) {
  platform::host::setAddressSpace({kReserve + kOneLarger + 64 * kKiB, 1024 * kMiB});
  startModule("");
  record_->createAnswer = [](const DDSURFACEDESC&) { return DDERR_OUTOFMEMORY; };
  EXPECT_EQ(createTexture(kFormat565), nullptr);
  record_->createAnswer = nullptr;
  IDirectDrawSurface* made = createTexture(kFormat565);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(real(made).shape().width, 1024u);
  platform::host::setAddressSpace({1800 * kMiB, 1024 * kMiB});
}

// Textures made and not locked yet have no pixels yet, but will: they count against the
// reserve from their creation on, the view beside each too.
TEST_F(HandlerGame, TexturesNotLockedYetCountAgainstTheReserve) {
  platform::host::setAddressSpace({kReserve + 8 * kMiB + 256 * kKiB, 1024 * kMiB});
  startModule("");
  int larger = 0;
  for (int texture = 0; texture < 10; ++texture) {
    IDirectDrawSurface* made = createTexture(kFormat565);
    ASSERT_NE(made, nullptr);
    larger += real(made).shape().width == 1024;
  }
  EXPECT_EQ(larger, 3) << "three of 2 MiB and 256 KiB fit beside the reserve";
  platform::host::setAddressSpace({1800 * kMiB, 1024 * kMiB});
}

// So do those left at the game's own size: once the address space is walked again, the
// pixels they are still to take are not taken to be free.
TEST_F(HandlerGame, TexturesLeftAtTheGamesSizeNotLockedYetCountAgainstTheReserve) {
  platform::host::setAddressSpace({kReserve + kMiB, 1024 * kMiB});
  startModule("");
  const auto makeTextures = [&](int count) {
    int larger = 0;
    for (int texture = 0; texture < count; ++texture) {
      IDirectDrawSurface* made = createTexture(kFormat565);
      if (made != nullptr) larger += real(made).shape().width == 1024;
    }
    return larger;
  };
  ASSERT_EQ(makeTextures(128), 0) << "no room for a larger one";
  // Room for three more once walked again, were the 128 textures of 192 KiB already in it.
  platform::host::setAddressSpace({kReserve + 8 * kMiB + 256 * kKiB, 1024 * kMiB});
  EXPECT_EQ(makeTextures(8), 0) << "their 24 MiB still to come leave no room";
  platform::host::setAddressSpace({1800 * kMiB, 1024 * kMiB});
}

// Near the reserve the address space is walked again sooner, so that what the game took
// meanwhile is seen before the reserve is spent.
TEST_F(HandlerGame, WhatTheGameTakesNearTheReserveIsSeenSoon) {
  platform::host::setAddressSpace({kReserve + 20 * kMiB, 1024 * kMiB});
  startModule("");
  int larger = 0;
  for (int texture = 0; texture < 10; ++texture) {
    // The game takes most of what is left once two textures are made.
    if (texture == 2) platform::host::setAddressSpace({kReserve + 2 * kMiB, 1024 * kMiB});
    IDirectDrawSurface* made = createTexture(kFormat565);
    ASSERT_NE(made, nullptr);
    larger += real(made).shape().width == 1024;
  }
  EXPECT_EQ(larger, 5) << "walked again once half of the 20 MiB above the reserve is granted";
  platform::host::setAddressSpace({1800 * kMiB, 1024 * kMiB});
}

#endif

}  // namespace
