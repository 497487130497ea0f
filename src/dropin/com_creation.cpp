// A game that makes DirectDraw through COM reaches the system's ddraw.dll through ole32,
// past the drop-in. So the game's own import of CoCreateInstance is led through here first:
// for the DirectDraw classes the real DirectDraw, with texlift installed on it, is brought in
// before ole32 makes the object, and ole32 then finds that same ddraw.dll loaded.
#include "dropin/com_creation.h"

#include <windows.h>

#include "dropin/real_directdraw.h"
#include "platform/import_table.h"

namespace dropin {
namespace {

using CoCreateInstanceFunction = HRESULT(WINAPI*)(const GUID& classId, void* outer,
                                                  DWORD context, const GUID& wanted,
                                                  void** created);
CoCreateInstanceFunction coCreateInstance = nullptr;

constexpr GUID kDirectDraw = {0xD7B70EE0, 0x4340, 0x11CF, {0xB0, 0x63, 0x00, 0x20, 0xAF, 0xC2, 0xCD, 0x35}};
constexpr GUID kDirectDraw7 = {0x3C305196, 0x50DB, 0x11D3, {0x9C, 0xFE, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};

bool same(const GUID& a, const GUID& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  for (unsigned i = 0; i < sizeof(GUID); ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

HRESULT WINAPI coCreateInstanceEntry(const GUID& classId, void* outer, DWORD context,
                                     const GUID& wanted, void** created) {
  if (same(classId, kDirectDraw) || same(classId, kDirectDraw7)) realDirectDraw();
  return coCreateInstance(classId, outer, context, wanted, created);
}

int leadThroughDropIn(void*, void** slot) {
  DWORD was = 0;
  if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was)) {
    __atomic_store_n(slot, reinterpret_cast<void*>(&coCreateInstanceEntry), __ATOMIC_RELEASE);
    VirtualProtect(slot, sizeof *slot, was, &was);
  }
  return 0;  // and on to the next
}

}  // namespace

void leadComCreationThroughDropIn() {
  const HMODULE ole32 = GetModuleHandleA("ole32.dll");
  if (ole32 == nullptr) return;  // the game does not import it
  void* const routine = reinterpret_cast<void*>(GetProcAddress(ole32, "CoCreateInstance"));
  if (routine == nullptr) return;
  coCreateInstance = reinterpret_cast<CoCreateInstanceFunction>(routine);
  // By address, whether the game imports it by name or by ordinal.
  texliftEachImport(GetModuleHandleA(nullptr), "ole32.dll", nullptr, routine, nullptr,
                    &leadThroughDropIn, nullptr);
}

}  // namespace dropin
