#pragma once
// DirectDraw's method tables, every interface version a game may use: which versions are
// asked for, and how the module learns the tables from live objects (slots: com_slots.h).
#include "platform/com.h"
#include "platform/com_slots.h"

namespace directdraw {

// The places of the methods learned, from the one list of them.
using platform::kCreateSurfaceSlot;
using platform::kDirectDrawMethods;
using platform::kLockSlot;
using platform::kSurfaceMethods;
using platform::kUnlockSlot;

constexpr platform::Interface kDirectDrawVersions[] = {
    platform::Interface::directDraw, platform::Interface::directDraw2,
    platform::Interface::directDraw4, platform::Interface::directDraw7};
constexpr platform::Interface kSurfaceVersions[] = {
    platform::Interface::surface, platform::Interface::surface2, platform::Interface::surface3,
    platform::Interface::surface4, platform::Interface::surface7};


// Intercepts CreateSurface of every DirectDraw interface version the object answers to, and
// of the object's own table when it is a DirectDraw interface itself (as DirectDrawCreate
// and DirectDrawCreateEx give; COM may give another), and its Direct3D 7's CreateDevice.
void learnDirectDraw(void* object, bool isDirectDraw);
// Intercepts kSurfaceMethodsIntercepted, SetSurfaceDesc (3 to 7) and textures' Load, of the
// surface's own table and of every surface interface version it answers to; on the build of
// the fixed offsets, where Lock and Unlock are patched there, all but those two.
enum class SurfaceMethods { all, besidesLocks };
// Intercepts Load of a Direct3D 7 device's table.
void learnDevice(void* device);
void learnSurface(void* surface, SurfaceMethods methods = SurfaceMethods::all);

struct ImageRange;
// Forgets the tables learned that lie in the image, once it is unloaded.
void forgetTables(const ImageRange& image);

}  // namespace directdraw
