// The module's set-up on the host: it writes at the fixed offsets only when the loaded
// ddraw.dll's own method tables say that they are its CreateSurface, Lock and Unlock, and
// otherwise intercepts the creation functions it exports. Images are made in memory here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "case_name.h"
#include "directdraw/fixed_offsets.h"
#include "module/ddraw_reload.h"
#include "module/interception_table.h"
#include "platform/com_slots.h"
#include "platform/host/host_controls.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"

namespace {

using testing_support::CaseName;

struct Installation {
  void* target;
  void* handler;
};
std::vector<Installation> installations;

// Writes nothing: every request is refused for the moment.
void* recordInstallation(void* target, void* handler) {
  installations.push_back({target, handler});
  return nullptr;
}

// Writes a jump, as the kit would; the stand-in's trampoline is the routine's next byte.
void* installForGood(void* target, void* handler) {
  recordInstallation(target, handler);
  return static_cast<std::uint8_t*>(target) + 1;
}

constexpr std::uint32_t kCreateSurface = TEXLIFT_CREATE_SURFACE_OFFSET;
constexpr std::uint32_t kLock = TEXLIFT_LOCK_OFFSET, kUnlock = TEXLIFT_UNLOCK_OFFSET;
constexpr std::uint32_t kCode = 0x1000, kCodeSize = 0x1B000;  // RVAs of the code section
constexpr std::uint32_t kData = 0x1C000, kDataSize = 0x2000;
constexpr std::uint32_t kDrawTable = kData, kSurfaceTable = kData + 0x100;

// A ddraw.dll as the loader lays it out: headers, a code section, a data section holding a
// DirectDraw method table (23 methods) and a surface method table (36).
struct Image {
  alignas(4096) std::uint8_t bytes[kData + kDataSize] = {};

  Image() {
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put(0x3C, 0x80);
    std::memcpy(bytes + 0x80, "PE\0\0", 4);
    put16(0x80 + 4, 0x14C);
    put16(0x80 + 6, 2);       // sections
    put16(0x80 + 20, 0xE0);   // optional header
    section(0, kCode, kCodeSize, 0x60000020);
    section(1, kData, kDataSize, 0xC0000040);
    for (int i = 0; i < platform::kDirectDrawMethods; ++i) method(kDrawTable, i, kCode + 16 * i);
    for (int i = 0; i < platform::kSurfaceMethods; ++i) {
      method(kSurfaceTable, i, kCode + 0x400 + 16 * i);
    }
    method(kDrawTable, platform::kCreateSurfaceSlot, kCreateSurface);
    method(kSurfaceTable, platform::kLockSlot, kLock);
    method(kSurfaceTable, platform::kUnlockSlot, kUnlock);
  }
  void put(std::uint32_t at, std::uint32_t value) { std::memcpy(bytes + at, &value, 4); }
  void put16(std::uint32_t at, std::uint16_t value) { std::memcpy(bytes + at, &value, 2); }
  void section(int i, std::uint32_t address, std::uint32_t size, std::uint32_t characteristics) {
    const std::uint32_t header = 0x80 + 24 + 0xE0 + 40 * i;
    put(header + 8, size);
    put(header + 12, address);
    put(header + 36, characteristics);
  }
  // A table's method as the loader leaves it: the routine's address.
  void method(std::uint32_t table, int slot, std::uint32_t rva) {
    put(table + 4 * slot, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(bytes)) + rva);
  }
};

struct BuildCase {
  const char* name;
  void (*change)(Image&);
  bool confirmed;
};
TEXLIFT_PRINTS_AS_NAME(BuildCase)

const BuildCase kBuilds[] = {
    {"the_build_of_the_offsets", [](Image&) {}, true},
    {"no_pe_headers", [](Image& i) { std::memset(i.bytes, 0, 0x400); }, false},
    // A PE header lies in an image's first page; anything else is no image to read on from.
    {"pe_header_said_to_lie_far_beyond", [](Image& i) { i.put(0x3C, 0x40000000); }, false},
    {"create_surface_in_another_place",
     [](Image& i) {
       i.method(kDrawTable, platform::kCreateSurfaceSlot, kCode);
       i.method(kDrawTable, platform::kCreateSurfaceSlot - 1, kCreateSurface);
     },
     false},
    {"lock_and_unlock_in_two_tables",
     [](Image& i) {
       i.method(kSurfaceTable, platform::kUnlockSlot, kCode);
       i.method(kSurfaceTable + 0x200, platform::kUnlockSlot, kUnlock);
     },
     false},
    {"a_method_outside_the_code",
     [](Image& i) { i.method(kSurfaceTable, 3, kData); }, false},
    {"the_tables_in_a_section_of_code",
     [](Image& i) { i.section(1, kData, kDataSize, 0x60000020); }, true},
    {"no_tables_at_all",
     [](Image& i) { std::memset(i.bytes + kData, 0, kDataSize); }, false},
};

class InstallInterceptions : public ::testing::TestWithParam<BuildCase> {
 protected:
  void SetUp() override {
    installations.clear();
    platform::host::setInstaller(&recordInstallation);
  }
  void TearDown() override {
    platform::host::setInstaller(nullptr);
    platform::host::setLoadedModule(nullptr, nullptr);
  }
  Image image_;
  int creationFunctions_[3] = {};
  const platform::host::Export exports_[4] = {{"DirectDrawCreate", &creationFunctions_[0]},
                                              {"DirectDrawCreateEx", &creationFunctions_[1]},
                                              {"DllGetClassObject", &creationFunctions_[2]},
                                              {nullptr, nullptr}};
};

TEST_P(InstallInterceptions, AtTheFixedOffsetsOnlyWhenTheMethodTablesConfirmThem) {
  GetParam().change(image_);
  platform::host::setLoadedModule("ddraw.dll", image_.bytes, exports_);
  // The fixed offsets written, so that the rows' slots show where each trampoline went.
  if (GetParam().confirmed) platform::host::setInstaller(&installForGood);
  installInterceptions();
  if (GetParam().confirmed) {
    ASSERT_EQ(installations.size(), 3u);
    const struct {
      void* target;
      void* handler;
      void** slot;
    } expected[3] = {
        {image_.bytes + kCreateSurface, reinterpret_cast<void*>(&onCreateSurface),
         reinterpret_cast<void**>(&createSurfaceTrampoline)},
        {image_.bytes + kLock, reinterpret_cast<void*>(&onLock),
         reinterpret_cast<void**>(&lockTrampoline)},
        {image_.bytes + kUnlock, reinterpret_cast<void*>(&onUnlock),
         reinterpret_cast<void**>(&unlockTrampoline)},
    };
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(installations[row].target, expected[row].target) << "row " << row << ": target";
      EXPECT_EQ(installations[row].handler, expected[row].handler) << "row " << row;
      EXPECT_EQ(*expected[row].slot, static_cast<std::uint8_t*>(expected[row].target) + 1)
          << "row " << row << ": the trampoline in the row's slot";
    }
    return;
  }
  ASSERT_EQ(installations.size(), 3u) << "the creation functions, and nothing else";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(installations[i].target, &creationFunctions_[i]) << exports_[i].name;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, InstallInterceptions, ::testing::ValuesIn(kBuilds), CaseName());

TEST(InstallInterceptionsWithoutDirectDraw, TouchNothing) {
  installations.clear();
  platform::host::setInstaller(&recordInstallation);
  alignas(4096) static std::uint8_t other[0x1000] = {};
  platform::host::setLoadedModule("user32.dll", other);
  installInterceptions();
  EXPECT_TRUE(installations.empty()) << "the module must not intercept another module's code";
  platform::host::setInstaller(nullptr);
  platform::host::setLoadedModule(nullptr, nullptr);
}


// A ddraw.dll that the game unloads and loads again, as the system's notifications tell it:
// everything the module knew of it is forgotten, and the next one is installed on through
// the same road as the first, at the same base or another.
struct ReloadCase {
  const char* name;
  bool confirmed;   // the build of the fixed offsets, or another, whose exports are intercepted
  bool sameBase;
};
TEXLIFT_PRINTS_AS_NAME(ReloadCase)

const ReloadCase kReloads[] = {
    {"fixed_offsets_at_the_same_base", true, true},
    {"fixed_offsets_at_another_base", true, false},
    {"another_build_at_the_same_base", false, true},
    {"another_build_at_another_base", false, false},
};

// The creation functions another build exports, inside its code.
struct Exports {
  explicit Exports(Image& image) {
    const char* names[3] = {"DirectDrawCreate", "DirectDrawCreateEx", "DllGetClassObject"};
    for (int i = 0; i < 3; ++i) list[i] = {names[i], image.bytes + kCode + 0x800 + 16 * i};
  }
  platform::host::Export list[4] = {};
};

class ReloadedDirectDraw : public ::testing::TestWithParam<ReloadCase> {
 protected:
  void SetUp() override {
    installations.clear();
    platform::host::setInstaller(&installForGood);
    for (Image* image : {&first_, &second_}) {
      if (!GetParam().confirmed) std::memset(image->bytes + kData, 0, kDataSize);
    }
  }
  void TearDown() override {
    platform::host::setInstaller(nullptr);
    platform::host::setLoadedModule(nullptr, nullptr);
  }
  // What the system tells: the image loaded, or unloaded.
  void load(Image& image) {
    platform::host::setLoadedModule("ddraw.dll", image.bytes, exportsOf(image).list);
    ASSERT_TRUE(platform::host::tellModule({true, image.bytes, sizeof image.bytes, "ddraw.dll"}));
  }
  void unload(Image& image) {
    ASSERT_TRUE(platform::host::tellModule({false, image.bytes, sizeof image.bytes, "ddraw.dll"}));
    platform::host::setLoadedModule(nullptr, nullptr);
  }
  Exports& exportsOf(Image& image) { return &image == &first_ ? exports_[0] : exports_[1]; }
  void expectInstalledOn(Image& image) {
    ASSERT_EQ(installations.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const void* expected = GetParam().confirmed
                                 ? static_cast<void*>(image.bytes + kInterceptionTable[i].offset)
                                 : exportsOf(image).list[i].routine;
      EXPECT_EQ(installations[i].target, expected) << "row " << i;
    }
    EXPECT_EQ(installedImage(), image.bytes);
  }

  Image first_, second_;
  Exports exports_[2] = {Exports(first_), Exports(second_)};
};

TEST_P(ReloadedDirectDraw, IsInstalledOnAfreshThroughTheSameRoad) {
  Image& first = first_;
  Image& next = GetParam().sameBase ? first_ : second_;
  platform::host::setLoadedModule("ddraw.dll", first.bytes, exportsOf(first).list);
  ASSERT_TRUE(installInterceptionsOnce(first.bytes));
  watchDirectDrawReloads();
  expectInstalledOn(first);

  // Other modules come and go meanwhile.
  installations.clear();
  alignas(4096) static std::uint8_t other[0x1000] = {};
  ASSERT_TRUE(platform::host::tellModule({false, other, sizeof other, "d3dim.dll"}));
  ASSERT_TRUE(platform::host::tellModule({true, other, sizeof other, "d3dim.dll"}));
  EXPECT_EQ(installedImage(), first.bytes);

  unload(first);
  EXPECT_EQ(installedImage(), nullptr);
  EXPECT_EQ(createSurfaceTrampoline, nullptr) << "no way back into the code that is gone";
  ASSERT_TRUE(platform::host::tellModule({true, other, sizeof other, "d3dim.dll"}));
  EXPECT_TRUE(installations.empty()) << "only a ddraw.dll is installed on";
  load(next);
  expectInstalledOn(next);

  // And once more, as a game that switches renderers again and again.
  installations.clear();
  unload(next);
  load(first);
  expectInstalledOn(first);
  unload(first);
}

INSTANTIATE_TEST_SUITE_P(Reloads, ReloadedDirectDraw, ::testing::ValuesIn(kReloads), CaseName());

}  // namespace
