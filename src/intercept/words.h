#pragma once
// The 32-bit little-endian words of x86 code: displacements, addresses, cells. Byte by byte,
// so any address will do and the host reads what Windows writes.
#include <cstdint>

namespace intercept::detail {

inline std::uint32_t read32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

inline void write32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace intercept::detail
