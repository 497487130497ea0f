#pragma once
// Locks of surfaces the module did not make larger. A 1024x1024 one the game made itself is
// handled at its unlock as the module always has: replaced by its key, or kept; stretched
// only while it holds nothing but its 256x256 corner, as a fresh surface the game drew its
// picture into does.
#include "replace/handlers.h"

HRESULT lockAtOwnSize(LockMethod original, IDirectDrawSurface* surface, RECT* rectangle,
                      DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept;
HRESULT unlockAtOwnSize(UnlockMethod original, IDirectDrawSurface* surface,
                        void* rectangle) noexcept;
