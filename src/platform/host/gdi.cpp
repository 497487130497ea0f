#include <cstring>

#include "platform/gdi.h"
#include "platform/host_gdi.h"

namespace platform {
namespace {

unsigned char* pixelAt(const HostDeviceContext& dc, int x, int y, int bytesPerPixel) {
  return static_cast<unsigned char*>(dc.pixels) + static_cast<long>(y) * dc.pitch +
         static_cast<long>(x) * bytesPerPixel;
}

bool inside(const HostDeviceContext& dc, int left, int top, int width, int height) {
  return left >= 0 && top >= 0 && width > 0 && height > 0 && left + width <= dc.width &&
         top + height <= dc.height;
}

}  // namespace

// Nearest-neighbour scaling like GDI's default stretch mode for an enlargement: a whole
// multiple repeats each source pixel. Destination pixels are written from the last to the
// first, so an enlargement from the top-left corner reads every source pixel before any
// write reaches it, as GDI's blit within one device context does.
BOOL stretchBlt(HDC destination, int destinationLeft, int destinationTop, int destinationWidth,
                int destinationHeight, HDC source, int sourceLeft, int sourceTop, int sourceWidth,
                int sourceHeight, DWORD rasterOperation) {
  if (destination == nullptr || source == nullptr || rasterOperation != SRCCOPY) return FALSE;
  // A device context without pixels stands for one on which GDI refuses to blit.
  if (destination->pixels == nullptr || source->pixels == nullptr) return FALSE;
  if (destination->bitsPerPixel != source->bitsPerPixel || destination->bitsPerPixel % 8 != 0) {
    return FALSE;
  }
  if (!inside(*destination, destinationLeft, destinationTop, destinationWidth,
              destinationHeight) ||
      !inside(*source, sourceLeft, sourceTop, sourceWidth, sourceHeight)) {
    return FALSE;
  }
  const int bytesPerPixel = destination->bitsPerPixel / 8;
  for (int y = destinationHeight - 1; y >= 0; --y) {
    const int sourceY = sourceTop + static_cast<int>(static_cast<long long>(y) * sourceHeight /
                                                     destinationHeight);
    for (int x = destinationWidth - 1; x >= 0; --x) {
      const int sourceX = sourceLeft + static_cast<int>(static_cast<long long>(x) * sourceWidth /
                                                        destinationWidth);
      std::memmove(pixelAt(*destination, destinationLeft + x, destinationTop + y, bytesPerPixel),
                   pixelAt(*source, sourceX, sourceY, bytesPerPixel),
                   static_cast<std::size_t>(bytesPerPixel));
    }
  }
  return TRUE;
}

}  // namespace platform
