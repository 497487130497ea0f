#pragma once

// Repeats each pixel of the 256x256 top-left corner 4x4 over the whole surface, in the
// module's own view of it: 16-bit pixels, 1024 rows of 2,048 bytes.
void enlargeCorner(void* pixels) noexcept;
