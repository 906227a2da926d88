#pragma once

// The retail arc-tangent table in its packed form: entries 0..64 as full
// single bits, then one 16-bit increment per entry 65..4096 (entry k is
// entry k - 1 plus increment k - 65). Entry k is the retail arc tangent of
// k x C / 4096, C = 99.99710083007812 (0x42C7FE84).

#include <array>
#include <cstdint>

namespace util::direction_tables {

inline constexpr std::size_t kAtanTableSize = 4097;
inline constexpr std::size_t kAtanStoredEntries = 65;
inline constexpr std::size_t kAtanIncrementCount = kAtanTableSize - kAtanStoredEntries;

extern const std::array<std::uint32_t, kAtanStoredEntries> kAtanStoredBits;
extern const std::array<std::uint16_t, kAtanIncrementCount> kAtanIncrements;

}  // namespace util::direction_tables
