/*
 * Works out where a building is, where its middle lies and what its docks offer, and from these
 * the point to steer for at a building. WorldDocks::building gathers position, type facts, docking
 * offsets and radio contacts into one record. structure_navigation_coordinate combines that record
 * with the requester's centre and leaves the choice of point to the building coordinate module.
 */
#include "sim/match/world_docks.h"

#include <tuple>

#include "rules/art_data.h"
#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::match::world_docks {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using movement::building_coordinate::Building;
using movement::building_coordinate::DockFacts;

// The entry under the type's image name wins, and the type's own id is tried only when there is
// none. Both can miss, so callers must test for null.
const rules::art_data::ArtEntry* art_of(const rules::ruleset::RuleSet& rules,
                                        const rules::object_type::ObjectType& type) {
  if (const auto* art = rules.art().get(type.image)) return art;
  return rules.art().get(type.id);
}

DriveCoord center_of(const GameEntity& object, const rules::object_type::ObjectType* type) {
  const DriveCoord coord = movement::foot_coordinate::current_coordinate(object);
  // Only a structure is shifted to the middle of its foundation; other objects answer their
  // current coordinate.
  if (object.category != EntityCategory::Structure) return coord;
  // A structure whose type does not resolve is centred as if it covered one cell.
  std::int32_t width = 1;
  std::int32_t height = 1;
  if (type != nullptr) std::tie(width, height) = rules::foundation::dimensions(type->projected.foundation);
  return movement::building_coordinate::foundation_center(coord, width, height);
}

}  // namespace

std::optional<Building> WorldDocks::building(const GameEntity& object) {
  const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world_, rules_, object);
  if (type == nullptr) return std::nullopt;
  Building b;
  b.coord = movement::foot_coordinate::current_coordinate(object);
  b.center = center_of(object, type);
  DockFacts& facts = b.type;
  facts.weeder = type->building_services.weeder;
  facts.refinery = type->building_services.refinery;
  facts.bunker = type->behaviour.bunker;
  facts.helipad = type->behaviour.helipad;
  facts.unit_repair = type->behaviour.unit_repair;
  facts.number_of_docks = type->behaviour.number_of_docks;
  // Without an art entry the docking offsets keep their default while the other facts still stand.
  if (const auto* art = art_of(rules_, *type)) facts.docking_offsets = art->docking_offsets;
  b.radio_contacts = object.seldom->radio_contacts->slots;
  return b;
}

DriveCoord WorldDocks::center(const GameEntity& object) {
  // Still answers when the type does not resolve, where building gives none.
  return center_of(object, world::world_reads::object_type_of(world_, rules_, object));
}

util::Result<DriveCoord> structure_navigation_coordinate(const world::Simulation& world,
                                                         const rules::ruleset::RuleSet& rules,
                                                         const GameEntity& building,
                                                         std::optional<std::uint64_t> requester) {
  WorldDocks docks(world, rules);
  const std::optional<Building> facts = docks.building(building);
  if (!facts) return util::fail("Building {} navigation type disappeared", building.stable_id);
  // Asked without a requester (an availability test), a bunker answers the
  // error rather than stopping the program.
  if (!requester) return movement::building_coordinate::identity_navigation_coordinate(*facts);
  movement::building_coordinate::Requester asking{*requester, std::nullopt};
  // A requester no longer in the store is still passed on by id, with its centre left empty.
  if (const GameEntity* r = world.substrate.store.get(*requester)) asking.center = docks.center(*r);
  return movement::building_coordinate::navigation_coordinate(*facts, asking);
}

}  // namespace sim::match::world_docks
