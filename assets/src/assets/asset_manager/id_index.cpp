#include "assets/asset_manager/id_index.h"

#include <random>

namespace assets::asset_manager {

std::uint64_t IdIndex::process_multiplier() {
  static const std::uint64_t value = [] {
    std::random_device device;
    const std::uint64_t drawn = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return drawn | 0x8000000000000001ull;  // odd, with the top bit set
  }();
  return value;
}

}  // namespace assets::asset_manager
