/*
 * Forwards to GDI's StretchBlt with the arguments in the same order and returns its result; the
 * leading :: picks the global function.
 */
#include "platform/gdi.h"

namespace platform {

BOOL stretchBlt(HDC destination, int destinationLeft, int destinationTop, int destinationWidth,
                int destinationHeight, HDC source, int sourceLeft, int sourceTop, int sourceWidth,
                int sourceHeight, DWORD rasterOperation) {
  return ::StretchBlt(destination, destinationLeft, destinationTop, destinationWidth,
                      destinationHeight, source, sourceLeft, sourceTop, sourceWidth, sourceHeight,
                      rasterOperation);
}

}  // namespace platform
