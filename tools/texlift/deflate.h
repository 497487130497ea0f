#pragma once
// The zlib streams inside PNG files, made and read by the fastest library the build has:
// libdeflate on the host; zlib on Windows, where Debian's MinGW packages have only zlib.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tool {

// data as one zlib stream, at the fastest level: the tool's pictures are looked at once, so
// speed matters more than the last bytes. False when there is no memory for it.
bool deflateFast(const unsigned char* data, std::size_t size, std::vector<unsigned char>& stream);

// The zlib stream inflated into exactly size bytes at out. False for a stream that is
// damaged, fails its checksum or holds other than size bytes.
bool inflateExactly(const unsigned char* stream, std::size_t streamSize, unsigned char* out,
                    std::size_t size);

// The CRC-32 that ends each PNG chunk, over its type and data.
std::uint32_t chunkCrc(const unsigned char* bytes, std::size_t size);

}  // namespace tool
