#pragma once

// A pending dock entry.

#include <cstdint>
#include <optional>

namespace sim::docking {

struct PendingEntry {
  std::optional<std::uint64_t> id;
  friend bool operator==(const PendingEntry&, const PendingEntry&) = default;
};

}  // namespace sim::docking
