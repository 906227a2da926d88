#include "rules/ini_parser/crc_slots.h"

#include <chrono>
#include <random>

namespace rules::ini_parser::detail {

std::uint64_t crc_table_seed() {
  static const std::uint64_t seed = []() -> std::uint64_t {
    try {
      std::random_device device;
      return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {
      // No entropy source: the clock and an address still differ per run.
      const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      return mix_crc(static_cast<std::int32_t>(ticks), ticks ^ reinterpret_cast<std::uintptr_t>(&ticks));
    }
  }();
  return seed;
}

}  // namespace rules::ini_parser::detail
