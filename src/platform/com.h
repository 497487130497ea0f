#pragma once
// COM's part in finding DirectDraw's methods: asking an object for another interface
// version of itself, and giving it back.

namespace platform {

enum class Interface {
  directDraw, directDraw2, directDraw4, directDraw7,
  surface, surface2, surface3, surface4, surface7,
  texture, texture2,  // Direct3D's view of a texture surface, with its Load
  direct3D7,          // a DirectDraw 7 object's Direct3D, which makes devices
};

// Which surface version (0 to 4: surface 1, 2, 3, 4, 7) an interface identifier asks for;
// -1 for any other.
int surfaceVersionAskedFor(const void* interfaceId);

// The object's interface of that version, with a reference taken, or null.
void* queryInterface(void* object, Interface version);
void release(void* object);

// True for the class identifiers of DirectDraw objects (CLSID_DirectDraw, CLSID_DirectDraw7).
bool makesDirectDraw(const void* classId);

}  // namespace platform
