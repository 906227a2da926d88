#pragma once

// Role answers the world already holds: the houses as triggers look them
// up and recheck their tech trees, the scenario's waypoints on the ground,
// a run-time placement's foot entry, the houses a restored outcome is
// checked against and the registries a restored disk-laser shot is checked
// against. Each borrows the world (and the rules) for as long as it lives.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/lifecycle/unlimbo.h"
#include "sim/object_pass/house_ownership.h"
#include "sim/strikes/disk_laser.h"
#include "sim/strikes/ion_blast.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/type_tech_levels.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_lookups {

// The rules' countries and the world's houses.
class WorldHouseLookup final : public world::house_ownership::HouseLookupHost {
 public:
  WorldHouseLookup(const world::Simulation& world, const rules::ruleset::RuleSet& rules)
      : world_(world), rules_(rules) {}
  // None past the rules' countries (and for an index above 65,535).
  std::optional<std::string> country_name(std::uint32_t index) const override;
  // By the name in any ASCII case.
  std::optional<std::int32_t> country_index(std::string_view name) const override;
  std::vector<std::pair<intern::InternedId, std::optional<std::string>>> houses_in_array_order() const override;

 private:
  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

class WorldTechRecheck final : public world::type_tech_levels::TechRecheckHost {
 public:
  explicit WorldTechRecheck(world::Simulation& world) : world_(world) {}
  void recheck_every_house() override;

 private:
  world::Simulation& world_;
};

// The scenario's waypoints (0 to 18277) and the ground under a cell's
// centre; no ground without a terrain grid.
class WorldWaypointGround final : public world::ion_blast::WaypointGroundHost {
 public:
  explicit WorldWaypointGround(const world::Simulation& world) : world_(world) {}
  std::optional<std::size_t> waypoint_slot(std::int32_t waypoint) const override;
  // None for a slot the scenario leaves undefined or at (0, 0).
  std::optional<std::pair<std::uint16_t, std::uint16_t>> waypoint_cell(std::size_t slot) const override;
  std::optional<world::ion_blast::Coord> cell_ground_coord(std::uint16_t x, std::uint16_t y) const override;

 private:
  const world::Simulation& world_;
};

// The foot entry is the world's move code; the aircraft cell entry is not
// built yet, so an aircraft's run-time placement is refused (code 7).
class WorldUnlimboEntry final : public world::lifecycle::UnlimboEntryChecks {
 public:
  explicit WorldUnlimboEntry(const rules::ruleset::RuleSet& rules) : rules_(rules) {}
  std::uint8_t aircraft_can_enter_cell(const world::Simulation&, std::uint64_t, std::uint16_t,
                                       std::uint16_t) const override {
    return 7;
  }
  util::Result<std::uint8_t> foot_can_enter(const world::Simulation& world, std::uint64_t id, std::uint16_t x,
                                            std::uint16_t y) const override;

 private:
  const rules::ruleset::RuleSet& rules_;
};

// The houses in their array order, with their outcomes as they stand at
// the world's frame.
class WorldRestoredHouses final : public world::frame_hosts::RestoredHouses {
 public:
  explicit WorldRestoredHouses(const world::Simulation& world) : world_(world) {}
  std::size_t house_count() const override;
  // None for an index past the houses.
  std::optional<world::frame_completion::HouseOutcomeKind> waiting_outcome(std::size_t index) const override;

 private:
  const world::Simulation& world_;
};

// The logic list and the terrain-object store. The display layers are not
// kept yet, so nothing is registered there.
class WorldRestoreChecks final : public world::disk_laser::RestoreCheckHost {
 public:
  explicit WorldRestoreChecks(const world::Simulation& world) : world_(world) {}
  bool registered_in_logic_or_display(std::uint64_t id) const override;
  bool terrain_object_exists(std::uint64_t id) const override;

 private:
  const world::Simulation& world_;
};

}  // namespace sim::match::world_lookups
