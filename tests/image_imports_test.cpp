// Where a loaded image's import of a routine is bound, read from images made in memory:
// the game's own import of CoCreateInstance, which a wrapper may have led elsewhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "case_name.h"
#include "directdraw/image.h"

namespace {

using testing_support::CaseName;

// Builds a small 32-bit PE image in memory, lets each case alter it, and asks importSlot for the
// slot bound to CoCreateInstance. The image is laid out as if loaded, so the addresses below are
// also plain indexes into the byte array. A case expects either the slot's address inside that
// array or null.
constexpr std::uint32_t kImageSize = 0x3000;
constexpr std::uint32_t kImports = 0x1000;
constexpr std::uint32_t kNames = 0x1100;
constexpr std::uint32_t kDllName = 0x1200;
constexpr std::uint32_t kBound = 0x1300;

// The name table at kNames and the bound table at kBound run in parallel: the second entry of
// each, four bytes in, belongs to CoCreateInstance.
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
    // An entry points at a two-byte hint that precedes the text, so entry 0x1400 has its name at
    // 0x1402.
    put32(kNames, 0x1400);
    put32(kNames + 4, 0x1420);
    text(0x1402, "CoInitialize");
    text(0x1422, "CoCreateInstance");
    put32(kBound, 0x11111111);
    put32(kBound + 4, 0x22222222);
  }
  void put16(std::uint32_t at, std::uint16_t v) { std::memcpy(bytes + at, &v, 2); }
  void put32(std::uint32_t at, std::uint32_t v) { std::memcpy(bytes + at, &v, 4); }
  void text(std::uint32_t at, const char* t) { std::memcpy(bytes + at, t, std::strlen(t) + 1); }
};

struct ImportCase {
  const char* name;
  void (*change)(Image&);
  bool found;
};
TEXLIFT_PRINTS_AS_NAME(ImportCase)

const ImportCase kImportCases[] = {
    {"by_name_in_a_dll_named_in_capitals", [](Image&) {}, true},
    {"by_ordinal_only", [](Image& i) { i.put32(kNames + 4, 0x80000005); }, false},
    {"another_routine", [](Image& i) { i.text(0x1422, "CoCreateInstanceEx"); }, false},
    {"another_dll", [](Image& i) { i.text(kDllName, "OLEAUT32.dll"); }, false},
    {"no_table_of_names", [](Image& i) { i.put32(kImports, 0); }, false},
    {"imports_beyond_the_image", [](Image& i) { i.put32(0x98 + 104, kImageSize - 8); }, false},
    {"a_name_beyond_the_image", [](Image& i) { i.put32(kNames + 4, kImageSize + 0x100); }, false},
    {"a_name_running_to_the_end", [](Image& i) {
       // The entry is 0x2FF8, so past the hint the text starts at 0x2FFA and its six letters reach
       // 0x3000 with no ending zero inside the image.
       i.put32(kNames + 4, kImageSize - 8);
       std::memcpy(i.bytes + kImageSize - 6, "CoCrea", 6);
     }, false},
    {"names_running_off_the_image", [](Image& i) { i.put32(kImports, kImageSize - 4); }, false},
    {"no_pe_headers", [](Image& i) { std::memset(i.bytes, 0, 0x100); }, false},
    {"a_pe32_plus_header", [](Image& i) { i.put16(0x98, 0x20B); }, false},
};

class ImportSlot : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportSlot, IsWhereTheImageBindsTheRoutineByName) {
  Image image;
  GetParam().change(image);
  // Asking in lower case while the image says OLE32.dll makes the unchanged case depend on a match
  // that ignores case.
  void* const* slot =
      directdraw::LoadedImage(image.bytes).importSlot("ole32.dll", "CoCreateInstance");
  if (GetParam().found) {
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(slot), image.bytes + kBound + 4);
  } else {
    EXPECT_EQ(slot, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Images, ImportSlot, ::testing::ValuesIn(kImportCases), CaseName());

}  // namespace
