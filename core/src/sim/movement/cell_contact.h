#pragma once

// Uncloaking cell contacts: a ground mover entering a cell makes every
// cloaked object listed there start to uncloak, with its decloak sound.

#include <cstdint>
#include <optional>

#include "map/cell_grid.h"
#include "sim/intern/intern.h"
#include "util/error.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::occupancy {
class OccupancyGrid;
}

namespace sim::movement::cell_contact {

// The cloak values of an object's type.
struct CloakType {
  std::int32_t cloaking_speed = 0;
  // None falls back to the general CloakingStages.
  std::optional<std::int32_t> cloaking_stages;
};

// The request handed to the start-uncloaking transition.
struct UncloakRequest {
  std::int32_t frame = 0;
  std::int32_t cloaking_speed = 0;
  std::int32_t cloaking_stages = 0;
  friend bool operator==(const UncloakRequest&, const UncloakRequest&) = default;
};

// What the cloak update reports.
struct CloakUpdate {
  std::uint64_t receiver = 0;
  bool changed = false;
};

// The cloak services a contact reaches. Every call runs on the simulation
// thread with exclusive access to the world.
class CellContactHost {
 public:
  virtual ~CellContactHost() = default;
  // The cloak values of the object's type; none when it does not resolve.
  virtual std::optional<CloakType> cloak_type(std::uint64_t object) const = 0;
  // The cloak update with the start-uncloaking transition.
  virtual CloakUpdate start_uncloaking(std::uint64_t object, const UncloakRequest& request) = 0;
  // The object's configured cloak sound with its type (none when it no
  // longer resolves) and final argument 1.
  virtual void emit_configured_cloak_sound(std::uint64_t object, const std::optional<CloakType>& type) = 0;
};

struct CellContactWorld {
  const entity_store::EntityStore& store;
  const occupancy::OccupancyGrid& occupancy;
  // Null without map cells.
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain = nullptr;
  CellContactHost& host;
  // The general CloakingStages.
  std::int32_t cloaking_stages = 9;
};

// Starts uncloaking every cloaked object listed in the cell, in the cell's
// list order. The first failure ends the walk; objects already handled
// stay uncloaking. Errors "cell contact requires map cells", "cell contact
// has retired receiver" and "cell contact lacks TechnoType".
util::Result<void> uncloak_cell_contacts(const CellContactWorld& world, std::int32_t frame,
                                         map::cell_grid::NativeCellIdentity cell);
util::Result<void> uncloak_contacts_at_cell(const CellContactWorld& world, std::int32_t frame, std::uint16_t x,
                                            std::uint16_t y);

}  // namespace sim::movement::cell_contact
