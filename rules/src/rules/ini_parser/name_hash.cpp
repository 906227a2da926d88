#include "rules/ini_parser/name_hash.h"

#include <cstring>

#include "rules/ini_parser/crc_slots.h"

namespace rules::ini_parser::detail {

std::uint32_t hash_name_with(std::string_view name, std::uint64_t seed) {
  // The seed is in the state before the first word, so the product of a
  // word with the state cannot be steered to a known value.
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = 0x243F6A8885A308D3ull ^ seed ^ name.size();
  const char* p = name.data();
  std::size_t rest = name.size();
  auto mix = [&](std::uint64_t word) {
    const unsigned __int128 product = static_cast<unsigned __int128>(h ^ word) * kMultiplier;
    h = static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  };
  while (rest >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    mix(word);
    p += 8;
    rest -= 8;
  }
  if (rest != 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, rest);
    mix(word);
  }
  mix(seed);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::uint32_t seeded_hash_name(std::string_view name) {
  static const std::uint64_t seed = crc_table_seed();
  return hash_name_with(name, seed);
}

}  // namespace rules::ini_parser::detail
