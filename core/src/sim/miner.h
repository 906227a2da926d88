/*
 * Plain value types for a harvester's state, with its load kept as a list of separate bales.
 */
#pragma once

// A harvester's hold and its bales.

#include <cstdint>
#include <optional>
#include <vector>

namespace sim::miner {

enum class MinerKind : std::uint8_t { War, Chrono, Slave, Inactive };
enum class ResourceType : std::uint8_t { Ore, Gem };

struct CargoBale {
  std::uint8_t tiberium_type = 0;
  ResourceType resource_type = ResourceType::Ore;
  std::uint16_t value = 0;
  friend bool operator==(const CargoBale&, const CargoBale&) = default;
};

// Equality covers every field and compares the cargo in order, so the same bales in another order
// make two miners unequal.
struct Miner {
  MinerKind kind = MinerKind::War;
  std::optional<std::uint64_t> reserved_refinery;
  std::vector<CargoBale> cargo;
  std::uint16_t capacity_bales = 0;
  bool unload_active = false;
  bool harvesting = false;
  friend bool operator==(const Miner&, const Miner&) = default;
};

}  // namespace sim::miner
