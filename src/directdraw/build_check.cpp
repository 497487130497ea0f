#include "directdraw/build_check.h"

#include "directdraw/image.h"
#include "directdraw/method_tables.h"
#include "platform/little_endian.h"

namespace directdraw {
namespace {

std::uint32_t address32(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

using platform::read32;

// A method table: methods pointer-sized words in one section, each a routine of the image.
bool isMethodTable(const LoadedImage& image, const ImageSection& section,
                   const std::uint8_t* table, int methods) {
  if (table < section.begin || table + methods * 4 > section.end) return false;
  for (int i = 0; i < methods; ++i) {
    if (!image.isCode(read32(table + i * 4))) return false;
  }
  return true;
}

// True when a method table of the image has each wanted routine in its place.
template <int N>
bool hasTable(const LoadedImage& image, const int (&slots)[N], const std::uint32_t (&routines)[N],
              int methods) {
  for (std::size_t s = 0; s < image.sectionCount(); ++s) {
    const ImageSection& section = image.section(s);
    // Tables are pointer-aligned in every build; so are the sections.
    for (const std::uint8_t* at = section.begin; at + 4 <= section.end; at += 4) {
      if (read32(at) != routines[0]) continue;
      const std::uint8_t* table = at - slots[0] * 4;
      bool all = true;
      for (int i = 1; i < N && all; ++i) {
        const std::uint8_t* place = table + slots[i] * 4;
        all = place >= section.begin && place + 4 <= section.end && read32(place) == routines[i];
      }
      if (all && isMethodTable(image, section, table, methods)) return true;
    }
  }
  return false;
}

}  // namespace

bool offsetsConfirmed(const void* base, const FixedOffsets& offsets) {
  const LoadedImage image(base);
  if (image.sectionCount() == 0) return false;
  const std::uint32_t at = address32(base);
  const int drawSlots[1] = {kCreateSurfaceSlot};
  const std::uint32_t drawRoutines[1] = {at + offsets.createSurface};
  const int surfaceSlots[2] = {kLockSlot, kUnlockSlot};
  const std::uint32_t surfaceRoutines[2] = {at + offsets.lock, at + offsets.unlock};
  return hasTable(image, drawSlots, drawRoutines, kDirectDrawMethods) &&
         hasTable(image, surfaceSlots, surfaceRoutines, kSurfaceMethods);
}

}  // namespace directdraw
