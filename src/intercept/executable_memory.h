#pragma once
// Executable memory for trampolines, carved from blocks that are never freed, and the
// writing of code: writable only while it is written, executable throughout, the
// instruction cache flushed after.
#include <cstddef>
#include <cstdint>

namespace intercept::detail {

// The address the next trampoline will have, or null when no memory can be had.
std::uint8_t* nextTrampoline();
// Takes the trampoline nextTrampoline() gave and writes its bytes there.
bool commitTrampoline(std::uint8_t* at, const std::uint8_t* bytes, std::size_t size);

// How many of `wanted` bytes from at are committed and readable.
std::size_t readableBytes(const void* at, std::size_t wanted);

}  // namespace intercept::detail
