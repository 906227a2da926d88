#pragma once

// The object an object is tethered to.

#include <cstdint>
#include <optional>

namespace sim::radio::tether {

struct Tether {
  std::optional<std::uint64_t> partner;
  friend bool operator==(const Tether&, const Tether&) = default;
};

}  // namespace sim::radio::tether
