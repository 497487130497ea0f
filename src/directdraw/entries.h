#pragma once
// The module's entries for routines found through DirectDraw's method tables. Each distinct
// routine gets an entry and a trampoline of its own and is intercepted once, however many
// interface versions share it.

namespace directdraw {

// How many distinct routines of each method are intercepted at most: DirectDraw has 4
// interface versions, surfaces 5; a routine past these is left alone.
constexpr int kRoutinesPerMethod = 8;

enum class Method { createSurface, lock, unlock, release, blt, bltFast };

// Intercepts the routine, unless it already is; false when it cannot be.
bool interceptCreateSurface(void* routine);
bool interceptLock(void* routine);
bool interceptUnlock(void* routine);
bool interceptRelease(void* routine);
bool interceptBlt(void* routine);
bool interceptBltFast(void* routine);

// How many distinct routines of the method are intercepted and working now.
int interceptedRoutines(Method method);

}  // namespace directdraw
