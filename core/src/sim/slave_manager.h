#pragma once

// The slave miner manager of a master and the link each slave keeps.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/miner.h"

namespace sim::slave_manager {

struct SlaveManager {
  friend bool operator==(const SlaveManager&, const SlaveManager&) = default;
};

struct SlaveLink {
  std::optional<std::uint64_t> owner;
  std::vector<miner::CargoBale> cargo;
  friend bool operator==(const SlaveLink&, const SlaveLink&) = default;
};

}  // namespace sim::slave_manager
