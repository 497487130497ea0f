// A game that makes DirectDraw through COM reaches the system's ddraw.dll through ole32,
// past the drop-in. So the game's own import of CoCreateInstance is led through here first:
// for the DirectDraw classes the real DirectDraw, with texlift installed on it, is brought in
// before ole32 makes the object, and ole32 then finds that same ddraw.dll loaded.
#include "dropin/com_creation.h"

#include <windows.h>

#include "dropin/real_directdraw.h"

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

template <class T>
T* at(HMODULE image, DWORD offset) {
  return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(image) + offset);
}

}  // namespace

void leadComCreationThroughDropIn() {
  const HMODULE ole32 = GetModuleHandleA("ole32.dll");
  if (ole32 == nullptr) return;  // the game does not import it
  void* const routine = reinterpret_cast<void*>(GetProcAddress(ole32, "CoCreateInstance"));
  const HMODULE game = GetModuleHandleA(nullptr);
  const auto* dos = at<IMAGE_DOS_HEADER>(game, 0);
  if (routine == nullptr || dos->e_magic != IMAGE_DOS_SIGNATURE) return;
  const auto* nt = at<IMAGE_NT_HEADERS32>(game, static_cast<DWORD>(dos->e_lfanew));
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (nt->Signature != IMAGE_NT_SIGNATURE || imports.VirtualAddress == 0) return;
  coCreateInstance = reinterpret_cast<CoCreateInstanceFunction>(routine);
  for (auto* dll = at<IMAGE_IMPORT_DESCRIPTOR>(game, imports.VirtualAddress); dll->Name != 0;
       ++dll) {
    if (lstrcmpiA(at<const char>(game, dll->Name), "ole32.dll") != 0) continue;
    // By address, whether the game imports it by name or by ordinal.
    for (auto* slot = at<void*>(game, dll->FirstThunk); *slot != nullptr; ++slot) {
      if (*slot != routine) continue;
      DWORD was = 0;
      if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was)) continue;
      __atomic_store_n(slot, reinterpret_cast<void*>(&coCreateInstanceEntry), __ATOMIC_RELEASE);
      VirtualProtect(slot, sizeof *slot, was, &was);
    }
  }
}

}  // namespace dropin
