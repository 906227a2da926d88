#pragma once

// The world's object container: the entity store with the grids and
// counters that are kept in step with it. So far the parts that air slots,
// aircraft tracking and carried bales use.

#include <cstdint>
#include <optional>
#include <set>

#include "sim/entity_store.h"
#include "sim/miner.h"
#include "sim/occupancy/air_slot_grid.h"

namespace sim::world::substrate {

using game_entity::foot_air::AirCell;

struct ObjectSubstrate {
  entity_store::EntityStore store;
  occupancy::AirSlotGrid air_slots;
  // Each tracking insertion takes the current value; saturates.
  std::uint64_t aircraft_enter_order = 0;
  std::set<std::uint64_t> miners;

  // Occupies or releases the cell's air slot for the entity; false when
  // another entity holds it.
  bool set_cell_air_slot(AirCell cell, bool occupy, std::uint64_t id);
  // Records the cell whose air slot the entity holds, releasing the one it
  // held before.
  void notify_foot_air_slot(std::uint64_t id, AirCell cell);
  void clear_foot_air_slot_at_destruction(std::uint64_t id);
  void aircraft_tracker_remove(std::uint64_t id);
  // A count of 0 counts as no bale.
  void add_storage_bales(std::uint64_t id, std::optional<miner::CargoBale> bale, std::uint32_t count);
  void update_miner(std::uint64_t id, std::optional<miner::CargoBale> bale, std::uint32_t count);

  // Takes the next enter order.
  std::uint64_t take_enter_order() {
    const std::uint64_t order = aircraft_enter_order;
    if (aircraft_enter_order != UINT64_MAX) ++aircraft_enter_order;
    return order;
  }
};

}  // namespace sim::world::substrate
