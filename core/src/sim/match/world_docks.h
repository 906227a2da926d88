#pragma once

// Where a building receives the objects that head for it, answered from
// the world: its object coordinate and foundation centre, its type's dock
// facts from the rules and its art's docking offsets, and its radio
// contacts.

#include <cstdint>
#include <optional>

#include "sim/movement/building_coordinate.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_docks {

using movement::building_coordinate::DriveCoord;

class WorldDocks final : public movement::building_coordinate::DockHost {
 public:
  WorldDocks(const world::Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}

  // None when the object's type does not resolve. A non-structure's centre
  // is its coordinate.
  std::optional<movement::building_coordinate::Building> building(const game_entity::GameEntity& object) override;
  // The object's coordinate, plus the foundation offset for a structure (a
  // 1 × 1 foundation when its type does not resolve).
  DriveCoord center(const game_entity::GameEntity& object) override;

 private:
  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

// A structure's navigation coordinate asked on behalf of the requester: its
// centre, or for a helipad, repair depot or bunker its dock. Without a
// requester a bunker answers the error "a null requester has no
// coordinate"; a type that does not resolve answers "Building <id>
// navigation type disappeared".
util::Result<DriveCoord> structure_navigation_coordinate(const world::Simulation& world,
                                                         const rules::ruleset::RuleSet& rules,
                                                         const game_entity::GameEntity& building,
                                                         std::optional<std::uint64_t> requester);

}  // namespace sim::match::world_docks
