#pragma once
// The module's entries for routines found through DirectDraw's method tables. Each distinct
// routine gets an entry and a trampoline of its own and is intercepted once, however many
// interface versions share it.

#include <span>

namespace directdraw {

// How many distinct routines of each method are intercepted at once at most: DirectDraw has
// 4 interface versions, surfaces 5; a routine past these is left alone. The entries of a
// refused routine, and of an unloaded image's, serve others.
constexpr int kRoutinesPerMethod = 8;

enum class Method {
  createSurface, lock, unlock, release, blt, bltFast, getSurfaceDesc, getDC, releaseDC,
  setColorKey, restore, textureLoad, texture2Load, queryInterface, setSurfaceDesc,
  createDevice, deviceLoad,
};

// The surface methods the module intercepts, each with its place in the method table.
struct SurfaceMethod {
  Method method;
  int slot;
};
extern const SurfaceMethod kSurfaceMethodsIntercepted[11];

struct Wanted {
  Method method;
  void* routine;
};

// Intercepts each routine as its method, with the game's other threads held once for all of
// them; a routine intercepted already, for any method, or refused for good, is left as it
// is. False when one was refused for a passing reason (intercept::retryable), so that the
// caller tries again later.
bool interceptAll(std::span<const Wanted> wanted);

struct ImageRange;
// Gives back the entries of the image's routines, once it is unloaded.
void forgetRoutines(const ImageRange& image);

}  // namespace directdraw
