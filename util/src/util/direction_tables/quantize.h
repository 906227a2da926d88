#pragma once

// 16-bit facings rounded, halves up, to the coarser steps art and cells use.

#include <cstdint>

namespace util::direction_tables::quantize {

// The nearest of 8 directions (0 north, clockwise).
constexpr std::uint8_t dir_from_facing16(std::uint16_t f) {
  return static_cast<std::uint8_t>((((f >> 12) + 1) >> 1) & 7);
}
// The nearest 8-bit facing; the top half-step wraps to 0.
constexpr std::uint8_t round_facing16_to_8(std::uint16_t f) {
  return static_cast<std::uint8_t>((((f >> 7) & 511) + 1) >> 1);
}
constexpr std::uint8_t step32_from_facing16(std::uint16_t f) {
  return static_cast<std::uint8_t>((((f >> 10) + 1) >> 1) & 31);
}
// The direction plus one, modulo 8.
constexpr std::uint8_t muzzle_anim_index_8way(std::uint16_t f) {
  return static_cast<std::uint8_t>(((((f >> 12) + 1) >> 1) + 1) & 7);
}
// The Onyx extension's facing bucket for art with count facings (a count
// that is not a power of two counts as the power of two below it).
std::int32_t onyx_facing_bucket(std::int32_t count, std::uint16_t f);

}  // namespace util::direction_tables::quantize
