#pragma once
// Where the COM methods texlift calls, intercepts or stands in for sit in their method
// tables, counted from 0: the same place in every interface version that has the method.
// win32/com_slots_check.cpp holds each against MinGW's own tables. C reads it too, for the
// DirectDraw fixtures.

#if defined(__cplusplus)
namespace platform {
#endif

enum {
  kQueryInterfaceSlot = 0,        // IUnknown, first in every interface
  kAddRefSlot = 1,                // IUnknown
  kReleaseSlot = 2,               // IUnknown
  kCreateInstanceSlot = 3,        // IClassFactory
  kCreateSurfaceSlot = 6,         // IDirectDraw, 2, 4, 7
  kDirectDrawInitializeSlot = 18, // IDirectDraw, 2, 4, 7
  kSetCooperativeLevelSlot = 20,  // IDirectDraw, 2, 4, 7
  kBltSlot = 5,                   // IDirectDrawSurface, 2, 3, 4, 7
  kBltFastSlot = 7,               // IDirectDrawSurface, 2, 3, 4, 7
  kGetAttachedSurfaceSlot = 12,   // IDirectDrawSurface, 2, 3, 4, 7
  kGetColorKeySlot = 16,          // IDirectDrawSurface, 2, 3, 4, 7
  kGetDCSlot = 17,                // IDirectDrawSurface, 2, 3, 4, 7
  kGetSurfaceDescSlot = 22,       // IDirectDrawSurface, 2, 3, 4, 7
  kIsLostSlot = 24,               // IDirectDrawSurface, 2, 3, 4, 7
  kLockSlot = 25,                 // IDirectDrawSurface, 2, 3, 4, 7
  kReleaseDCSlot = 26,            // IDirectDrawSurface, 2, 3, 4, 7
  kRestoreSlot = 27,              // IDirectDrawSurface, 2, 3, 4, 7
  kSetColorKeySlot = 29,          // IDirectDrawSurface, 2, 3, 4, 7
  kUnlockSlot = 32,               // IDirectDrawSurface, 2, 3, 4, 7
  kSetSurfaceDescSlot = 39,       // IDirectDrawSurface3, 4, 7
  kSetPrivateDataSlot = 40,       // IDirectDrawSurface4, 7
  kTextureLoadSlot = 6,           // IDirect3DTexture
  kTexture2LoadSlot = 5,          // IDirect3DTexture2
  kCreateDeviceSlot = 4,          // IDirect3D7
  kDevice7LoadSlot = 43,          // IDirect3DDevice7
  kDirectDrawMethods = 23,        // IDirectDraw: every later version has at least these
  kDirectDraw7Methods = 30,       // IDirectDraw7, the most of any version
  kSurfaceMethods = 36,           // IDirectDrawSurface: every later version has at least these
  kSurface7Methods = 49,          // IDirectDrawSurface7, the most of any version
};

#if defined(__cplusplus)
}  // namespace platform
#endif
