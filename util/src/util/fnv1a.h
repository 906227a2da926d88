#pragma once

// The 64-bit FNV-1a hash, one byte at a time: start from kOffsetBasis and
// mix each byte in.

#include <cstdint>

namespace util::fnv1a {

inline constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kPrime = 0x100000001b3ULL;

constexpr void mix(std::uint64_t& hash, std::uint8_t byte) {
  hash ^= byte;
  hash *= kPrime;
}

}  // namespace util::fnv1a
