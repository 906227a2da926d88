#pragma once

// Being erased by a temporal weapon.

#include <cstdint>
#include <optional>

namespace sim::temporal {

struct TemporalState {
  std::optional<std::uint64_t> head;
  friend bool operator==(const TemporalState&, const TemporalState&) = default;
};

}  // namespace sim::temporal
