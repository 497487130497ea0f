// Where a loaded image's import of a routine is bound, read from images made in memory:
// the game's own import of CoCreateInstance, which a wrapper may have led elsewhere, found
// by its name as the module finds it, or by the address bound there as the drop-in does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "case_name.h"
#include "directdraw/image.h"
#include "platform/import_table.h"

namespace {

using testing_support::CaseName;

constexpr std::uint32_t kImageSize = 0x3000;
constexpr std::uint32_t kImports = 0x1000;
constexpr std::uint32_t kNames = 0x1100;
constexpr std::uint32_t kDllName = 0x1200;
constexpr std::uint32_t kBound = 0x1300;
constexpr std::uint32_t kBoundRoutine = 0x22222222;

struct Image {
  alignas(4096) std::uint8_t bytes[kImageSize] = {};

  Image() {
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put32(0x3C, 0x80);
    std::memcpy(bytes + 0x80, "PE\0\0", 4);
    put16(0x80 + 20, 224);          // SizeOfOptionalHeader
    put16(0x98, 0x10B);             // PE32
    put32(0x98 + 56, kImageSize);   // SizeOfImage
    put32(0x98 + 104, kImports);    // the import directory
    put32(0x98 + 108, 2 * 20);
    put32(kImports + 0, kNames);    // one DLL, then the list's end
    put32(kImports + 12, kDllName);
    put32(kImports + 16, kBound);
    text(kDllName, "OLE32.dll");
    put32(kNames, 0x1400);
    put32(kNames + 4, 0x1420);
    text(0x1402, "CoInitialize");
    text(0x1422, "CoCreateInstance");
    put32(kBound, 0x11111111);
    put32(kBound + 4, kBoundRoutine);
  }
  void put16(std::uint32_t at, std::uint16_t v) { std::memcpy(bytes + at, &v, 2); }
  void put32(std::uint32_t at, std::uint32_t v) { std::memcpy(bytes + at, &v, 4); }
  void text(std::uint32_t at, const char* t) { std::memcpy(bytes + at, t, std::strlen(t) + 1); }
};

struct ImportCase {
  const char* name;
  void (*change)(Image&);
  bool found;           // by its name
  bool foundByAddress;  // by the address bound there
};
TEXLIFT_PRINTS_AS_NAME(ImportCase)

const ImportCase kImportCases[] = {
    {"by_name_in_a_dll_named_in_capitals", [](Image&) {}, true, true},
    {"by_ordinal_only", [](Image& i) { i.put32(kNames + 4, 0x80000005); }, false, true},
    {"another_routine", [](Image& i) { i.text(0x1422, "CoCreateInstanceEx"); }, false, true},
    {"another_dll", [](Image& i) { i.text(kDllName, "OLEAUT32.dll"); }, false, false},
    // Even where the image's first bytes read as a table of names.
    {"no_table_of_names", [](Image& i) {
       i.put32(kImports, 0);
       i.put32(4, 0x1420);
     }, false, true},
    // The image said to end inside the list, whose entry lies whole in memory.
    {"imports_beyond_the_image", [](Image& i) {
       i.put32(0x98 + 56, 0x2000);
       std::memcpy(i.bytes + 0x1FF8, i.bytes + kImports, 20);
       i.put32(0x98 + 104, 0x1FF8);
     }, false, false},
    {"a_name_beyond_the_image", [](Image& i) { i.put32(kNames + 4, kImageSize + 0x100); }, false,
     true},
    {"a_name_running_past_the_end", [](Image& i) {
       i.put32(0x98 + 56, 0x2000);
       i.put32(kNames + 4, 0x2000 - 8);
       i.text(0x2000 - 6, "CoCreateInstance");
     }, false, true},
    {"names_running_off_the_image", [](Image& i) { i.put32(kImports, kImageSize - 4); }, false,
     true},
    {"slots_running_off_the_image", [](Image& i) { i.put32(kImports + 16, kImageSize - 4); },
     false, false},
    {"no_pe_headers", [](Image& i) { std::memset(i.bytes, 0, 0x100); }, false, false},
    {"a_pe32_plus_header", [](Image& i) { i.put16(0x98, 0x20B); }, false, false},
};

class ImportSlot : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportSlot, IsWhereTheImageBindsTheRoutineByName) {
  Image image;
  GetParam().change(image);
  void* const* slot =
      directdraw::LoadedImage(image.bytes).importSlot("ole32.dll", "CoCreateInstance");
  if (GetParam().found) {
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(slot), image.bytes + kBound + 4);
  } else {
    EXPECT_EQ(slot, nullptr);
  }
}

// Every slot that holds the address, as the drop-in rewrites each.
std::vector<const std::uint8_t*> slotsHolding(const Image& image, std::uint32_t bound) {
  std::vector<const std::uint8_t*> slots;
  texliftEachImport(image.bytes, "ole32.dll", nullptr, reinterpret_cast<const void*>(std::uintptr_t{bound}),
                    nullptr,
                    [](void* found, void** slot) -> int {
                      static_cast<std::vector<const std::uint8_t*>*>(found)->push_back(
                          reinterpret_cast<const std::uint8_t*>(slot));
                      return 0;
                    },
                    &slots);
  return slots;
}

TEST_P(ImportSlot, IsWhereTheImageHoldsTheBoundAddress) {
  Image image;
  GetParam().change(image);
  const std::vector<const std::uint8_t*> slots = slotsHolding(image, kBoundRoutine);
  if (GetParam().foundByAddress) {
    EXPECT_EQ(slots, std::vector<const std::uint8_t*>{image.bytes + kBound + 4});
  } else {
    EXPECT_TRUE(slots.empty());
  }
}

TEST(ImportSlots, ByAddressAreEveryOneThatHoldsIt) {
  Image image;
  image.put32(kBound, kBoundRoutine);
  EXPECT_EQ(slotsHolding(image, kBoundRoutine),
            (std::vector<const std::uint8_t*>{image.bytes + kBound, image.bytes + kBound + 4}));
}

INSTANTIATE_TEST_SUITE_P(Images, ImportSlot, ::testing::ValuesIn(kImportCases), CaseName());

}  // namespace
