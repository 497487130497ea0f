#pragma once
// A PNG's pixel stream inflated by zlib, for the builds that have no faster inflate: the
// module on every system, and the pack tool on Windows.
#include <cstddef>

namespace png {

// As png::Inflate asks: the stream into exactly size bytes at out, or false.
bool inflateWithZlib(const unsigned char* stream, std::size_t streamSize, unsigned char* out,
                     std::size_t size) noexcept;

}  // namespace png
