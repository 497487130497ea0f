#pragma once
// Room for trampolines, kTrampolineCapacity bytes each, carved from blocks of executable
// memory that are never freed. Unguarded on its own: the kit's guard is held around every
// use, from nextTrampoline to its commitTrampoline.
#include <cstddef>
#include <cstdint>

namespace intercept::detail {

// The address the next trampoline will have, or null when no memory can be had.
std::uint8_t* nextTrampoline();
// Takes the trampoline nextTrampoline() gave and writes its bytes there.
bool commitTrampoline(std::uint8_t* at, const std::uint8_t* bytes, std::size_t size);

}  // namespace intercept::detail
