#pragma once

// The smoke system of a damaged object.

#include <cstdint>
#include <optional>

namespace sim::particles::smoke {

struct DamageSmoke {
  std::optional<std::uint64_t> id;
  friend bool operator==(const DamageSmoke&, const DamageSmoke&) = default;
};

}  // namespace sim::particles::smoke
