#pragma once
// Where the module learns DirectDraw's method tables on a ddraw.dll whose build it does not
// know: every object the game has made for it, through DirectDrawCreate, DirectDrawCreateEx
// or COM (DllGetClassObject, then the class factory's CreateInstance, or the game's own
// CoCreateInstance import), is asked for its interface versions, and their CreateSurface
// routines are intercepted; each surface created then shows the surface tables.

namespace directdraw {

// Intercepts ddraw.dll's creation exports and the game's CoCreateInstance import. Only code
// is patched: nothing is created or loaded, so it is safe while the loader lock is held.
void interceptCreation(void* ddraw);

struct ImageRange;
// Forgets the creation functions intercepted in the image, once it is unloaded, so that the
// next image's, its class factory's among them, are intercepted afresh.
void forgetCreation(const ImageRange& image);

}  // namespace directdraw
