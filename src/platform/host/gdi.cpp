#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "platform/host_gdi.h"

namespace platform {
namespace {

unsigned char* pixelAt(const HostDeviceContext& dc, int x, int y, std::size_t bytesPerPixel) {
  return static_cast<unsigned char*>(dc.pixels) + static_cast<long>(y) * dc.pitch +
         static_cast<long>(static_cast<std::size_t>(x) * bytesPerPixel);
}

// One destination row, from its last pixel to its first; kBytes 0 reads the size from bytes.
template <std::size_t kBytes>
void copyRow(unsigned char* row, const unsigned char* sourceRow, const std::vector<int>& columns,
             std::size_t bytes = kBytes) {
  const std::size_t size = kBytes != 0 ? kBytes : bytes;
  for (std::size_t x = columns.size(); x-- > 0;) {
    std::memmove(row + x * size, sourceRow + static_cast<std::size_t>(columns[x]) * size, size);
  }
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
  const auto bytesPerPixel = static_cast<std::size_t>(destination->bitsPerPixel / 8);
  std::vector<int> sourceColumn(static_cast<std::size_t>(destinationWidth));
  for (int x = 0; x < destinationWidth; ++x) {
    sourceColumn[static_cast<std::size_t>(x)] =
        sourceLeft + static_cast<int>(static_cast<long long>(x) * sourceWidth / destinationWidth);
  }
  for (int y = destinationHeight - 1; y >= 0; --y) {
    const int sourceY = sourceTop + static_cast<int>(static_cast<long long>(y) * sourceHeight /
                                                     destinationHeight);
    const unsigned char* sourceRow = pixelAt(*source, 0, sourceY, 0);
    unsigned char* row = pixelAt(*destination, destinationLeft, destinationTop + y, bytesPerPixel);
    switch (bytesPerPixel) {
      case 2: copyRow<2>(row, sourceRow, sourceColumn); break;
      case 4: copyRow<4>(row, sourceRow, sourceColumn); break;
      default: copyRow<0>(row, sourceRow, sourceColumn, bytesPerPixel); break;
    }
  }
  return TRUE;
}

}  // namespace platform
