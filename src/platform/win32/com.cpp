#include <windows.h>
#include <objbase.h>
// The interface identifiers asked for here are defined here, from MinGW's own headers, and
// not linked from a GUID library, which would bring those of every DirectX interface: COM's
// own headers come first, so that only DirectDraw's and Direct3D's identifiers are defined.
#include <initguid.h>
#include <ddraw.h>
#include <d3d.h>

#include "platform/com.h"

namespace platform {
namespace {

const GUID& identifier(Interface version) {
  switch (version) {
    case Interface::directDraw: return IID_IDirectDraw;
    case Interface::directDraw2: return IID_IDirectDraw2;
    case Interface::directDraw4: return IID_IDirectDraw4;
    case Interface::directDraw7: return IID_IDirectDraw7;
    case Interface::surface: return IID_IDirectDrawSurface;
    case Interface::surface2: return IID_IDirectDrawSurface2;
    case Interface::surface3: return IID_IDirectDrawSurface3;
    case Interface::surface4: return IID_IDirectDrawSurface4;
    case Interface::surface7: return IID_IDirectDrawSurface7;
    case Interface::texture: return IID_IDirect3DTexture;
    case Interface::texture2: return IID_IDirect3DTexture2;
    case Interface::direct3D7: return IID_IDirect3D7;
  }
  return IID_IDirectDraw;
}

}  // namespace

// A successful QueryInterface adds a reference, which the caller must give back through release; a
// refusal of any kind comes back as null.
void* queryInterface(void* object, Interface version) {
  void* answer = nullptr;
  if (FAILED(static_cast<IUnknown*>(object)->QueryInterface(identifier(version), &answer))) {
    return nullptr;
  }
  return answer;
}

void release(void* object) { static_cast<IUnknown*>(object)->Release(); }

int surfaceVersionAskedFor(const void* interfaceId) {
  if (interfaceId == nullptr) return -1;
  const auto& id = *static_cast<const GUID*>(interfaceId);
  const GUID* versions[] = {&IID_IDirectDrawSurface, &IID_IDirectDrawSurface2,
                            &IID_IDirectDrawSurface3, &IID_IDirectDrawSurface4,
                            &IID_IDirectDrawSurface7};
  for (int v = 0; v < 5; ++v) {
    if (IsEqualGUID(id, *versions[v])) return v;
  }
  return -1;
}

// classId must point to a whole GUID, since it is read by reference.
bool makesDirectDraw(const void* classId) {
  const auto& id = *static_cast<const GUID*>(classId);
  return IsEqualGUID(id, CLSID_DirectDraw) || IsEqualGUID(id, CLSID_DirectDraw7);
}

}  // namespace platform
