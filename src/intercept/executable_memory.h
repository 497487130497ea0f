#pragma once
// The system's memory, as the kit needs it: blocks of executable memory that are never
// freed, and code written into them (writable only while it is written, executable
// throughout, the instruction cache flushed after); which bytes can be read is the kit's
// readableBytes. Windows' in win32/; the host's stand-in in host/ gives plain memory below
// 4 GiB and writes nothing but its own.
#include <cstddef>
#include <cstdint>

namespace intercept::detail {

// A block of `bytes` of executable memory, or null.
std::uint8_t* newExecutableBlock(std::size_t bytes);
bool writeCode(std::uint8_t* at, const std::uint8_t* bytes, std::size_t size);

}  // namespace intercept::detail
