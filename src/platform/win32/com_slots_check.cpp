// The slots of com_slots.h, held at compile time against the C method tables of MinGW's own
// headers, interface version by interface version. Nothing of it reaches the binaries.
#define CINTERFACE
#include <ddraw.h>
#include <d3d.h>
#include <objbase.h>
#include <windows.h>

#include <cstddef>

#include "platform/com_slots.h"

namespace platform {

#define TEXLIFT_SLOT_OF(table, method) (offsetof(table, method) / sizeof(void*))
#define TEXLIFT_METHODS_OF(table) (sizeof(table) / sizeof(void*))

#define TEXLIFT_CHECK_UNKNOWN(table)                                            \
  static_assert(TEXLIFT_SLOT_OF(table, QueryInterface) == kQueryInterfaceSlot); \
  static_assert(TEXLIFT_SLOT_OF(table, AddRef) == kAddRefSlot);                 \
  static_assert(TEXLIFT_SLOT_OF(table, Release) == kReleaseSlot)

#define TEXLIFT_CHECK_DIRECTDRAW(table)                                                   \
  TEXLIFT_CHECK_UNKNOWN(table);                                                           \
  static_assert(TEXLIFT_SLOT_OF(table, CreateSurface) == kCreateSurfaceSlot);             \
  static_assert(TEXLIFT_SLOT_OF(table, Initialize) == kDirectDrawInitializeSlot);         \
  static_assert(TEXLIFT_SLOT_OF(table, SetCooperativeLevel) == kSetCooperativeLevelSlot); \
  static_assert(TEXLIFT_METHODS_OF(table) >= kDirectDrawMethods);                         \
  static_assert(TEXLIFT_METHODS_OF(table) <= kDirectDraw7Methods)

#define TEXLIFT_CHECK_SURFACE(table)                                                    \
  TEXLIFT_CHECK_UNKNOWN(table);                                                         \
  static_assert(TEXLIFT_SLOT_OF(table, Blt) == kBltSlot);                               \
  static_assert(TEXLIFT_SLOT_OF(table, BltFast) == kBltFastSlot);                       \
  static_assert(TEXLIFT_SLOT_OF(table, GetAttachedSurface) == kGetAttachedSurfaceSlot); \
  static_assert(TEXLIFT_SLOT_OF(table, GetColorKey) == kGetColorKeySlot);               \
  static_assert(TEXLIFT_SLOT_OF(table, GetDC) == kGetDCSlot);                           \
  static_assert(TEXLIFT_SLOT_OF(table, GetSurfaceDesc) == kGetSurfaceDescSlot);         \
  static_assert(TEXLIFT_SLOT_OF(table, IsLost) == kIsLostSlot);                         \
  static_assert(TEXLIFT_SLOT_OF(table, Lock) == kLockSlot);                             \
  static_assert(TEXLIFT_SLOT_OF(table, ReleaseDC) == kReleaseDCSlot);                   \
  static_assert(TEXLIFT_SLOT_OF(table, Restore) == kRestoreSlot);                       \
  static_assert(TEXLIFT_SLOT_OF(table, SetColorKey) == kSetColorKeySlot);               \
  static_assert(TEXLIFT_SLOT_OF(table, Unlock) == kUnlockSlot);                         \
  static_assert(TEXLIFT_METHODS_OF(table) >= kSurfaceMethods);                          \
  static_assert(TEXLIFT_METHODS_OF(table) <= kSurface7Methods)

TEXLIFT_CHECK_DIRECTDRAW(IDirectDrawVtbl);
TEXLIFT_CHECK_DIRECTDRAW(IDirectDraw2Vtbl);
TEXLIFT_CHECK_DIRECTDRAW(IDirectDraw4Vtbl);
TEXLIFT_CHECK_DIRECTDRAW(IDirectDraw7Vtbl);
// The macro only bounds the counts; these two pin the bounds themselves, the first version having
// exactly the fewest methods and version 7 exactly the most.
static_assert(TEXLIFT_METHODS_OF(IDirectDrawVtbl) == kDirectDrawMethods);
static_assert(TEXLIFT_METHODS_OF(IDirectDraw7Vtbl) == kDirectDraw7Methods);

TEXLIFT_CHECK_SURFACE(IDirectDrawSurfaceVtbl);
TEXLIFT_CHECK_SURFACE(IDirectDrawSurface2Vtbl);
TEXLIFT_CHECK_SURFACE(IDirectDrawSurface3Vtbl);
TEXLIFT_CHECK_SURFACE(IDirectDrawSurface4Vtbl);
TEXLIFT_CHECK_SURFACE(IDirectDrawSurface7Vtbl);
static_assert(TEXLIFT_METHODS_OF(IDirectDrawSurfaceVtbl) == kSurfaceMethods);
static_assert(TEXLIFT_METHODS_OF(IDirectDrawSurface7Vtbl) == kSurface7Methods);
static_assert(TEXLIFT_SLOT_OF(IDirectDrawSurface3Vtbl, SetSurfaceDesc) == kSetSurfaceDescSlot);
static_assert(TEXLIFT_SLOT_OF(IDirectDrawSurface4Vtbl, SetSurfaceDesc) == kSetSurfaceDescSlot);
static_assert(TEXLIFT_SLOT_OF(IDirectDrawSurface7Vtbl, SetSurfaceDesc) == kSetSurfaceDescSlot);
static_assert(TEXLIFT_SLOT_OF(IDirectDrawSurface4Vtbl, SetPrivateData) == kSetPrivateDataSlot);
static_assert(TEXLIFT_SLOT_OF(IDirectDrawSurface7Vtbl, SetPrivateData) == kSetPrivateDataSlot);

TEXLIFT_CHECK_UNKNOWN(IDirect3DTextureVtbl);
TEXLIFT_CHECK_UNKNOWN(IDirect3DTexture2Vtbl);
static_assert(TEXLIFT_SLOT_OF(IDirect3DTextureVtbl, Load) == kTextureLoadSlot);
static_assert(TEXLIFT_SLOT_OF(IDirect3DTexture2Vtbl, Load) == kTexture2LoadSlot);
TEXLIFT_CHECK_UNKNOWN(IDirect3D7Vtbl);
TEXLIFT_CHECK_UNKNOWN(IDirect3DDevice7Vtbl);
static_assert(TEXLIFT_SLOT_OF(IDirect3D7Vtbl, CreateDevice) == kCreateDeviceSlot);
static_assert(TEXLIFT_SLOT_OF(IDirect3DDevice7Vtbl, Load) == kDevice7LoadSlot);

// The class factory has a table of its own kind, so only the IUnknown slots and CreateInstance are
// held to the constants.
TEXLIFT_CHECK_UNKNOWN(IClassFactoryVtbl);
static_assert(TEXLIFT_SLOT_OF(IClassFactoryVtbl, CreateInstance) == kCreateInstanceSlot);

}  // namespace platform
