#pragma once
#include "platform/directdraw.h"

namespace platform {

// GDI's StretchBlt: the real one on Windows, a software one over host device contexts.
BOOL stretchBlt(HDC destination, int destinationLeft, int destinationTop, int destinationWidth,
                int destinationHeight, HDC source, int sourceLeft, int sourceTop, int sourceWidth,
                int sourceHeight, DWORD rasterOperation);

}  // namespace platform
