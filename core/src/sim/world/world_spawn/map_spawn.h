#pragma once

// Spawning a map's objects at match start: each unit, infantry, aircraft and
// structure line is constructed in map order with one constructor word and
// one native id (drawn from the world, or recorded in a generated
// construction trace), owned, placed, given its map health and mission, and
// the units linked to the units they follow. The whole pass runs at a
// set-up depth of at least 1, so placements are map placements.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "sim/intern/intern.h"
#include "sim/world/world_spawn/generated_init.h"

namespace rules::ruleset {
class RuleSet;
}
namespace map::entities {
struct MapEntity;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
struct UninitContext;
struct UnlimboHosts;
}  // namespace sim::world::lifecycle

namespace sim::world::world_spawn::map_spawn {

// Who owns a map object: a registered house, a house taken by its name (a
// world without houses), or nobody (the object is skipped).
struct OwnerResolved {
  intern::InternedId house;
  friend bool operator==(const OwnerResolved&, const OwnerResolved&) = default;
};
struct OwnerByName {
  friend bool operator==(const OwnerByName&, const OwnerByName&) = default;
};
struct OwnerSkip {
  friend bool operator==(const OwnerSkip&, const OwnerSkip&) = default;
};
using OwnerResolution = std::variant<OwnerResolved, OwnerByName, OwnerSkip>;

// Whether owners are read by the houses' scenario names: only without a
// table, when a house of the world carries a scenario name.
bool scenario_named_owners(const Simulation& world, bool table_present);

// The owner of a map object before it is constructed. In scenario-named
// mode a house without a scenario name met on the way is an error.
generated_init::InitResult<OwnerResolution> map_entity_owner_before_constructor(const Simulation& world,
                                                                                const map::entities::MapEntity& entity,
                                                                                const rules::ruleset::RuleSet& rules,
                                                                                bool table_present,
                                                                                bool scenario_named);

// Links the store's units, in registry order, to the units the follows
// list names (an index outside the units links none).
void link_authored_unit_followers(entity_store::EntityStore& store, std::span<const std::int32_t> follows);

// Queues the map's mission exactly (none for a structure or a missing
// object) and, when it may commence, makes it the current mission.
void commit_map_placement_mission(Simulation& world, std::uint64_t id, std::optional<std::int32_t> mission);

struct MapSpawnRequest {
  std::span<const map::entities::MapEntity> entities;
  const rules::ruleset::RuleSet* rules = nullptr;
  // Used instead of the world's terrain when present.
  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain_override = nullptr;
  // The recorded constructor words and native ids, when the match staged a
  // generated construction trace.
  const generated_init::GeneratedTechnoInitTable* table = nullptr;
};

// Constructs and places the map's objects; the number placed. An error
// leaves what was built before it in the world.
generated_init::InitResult<std::uint32_t> spawn_from_map_with_constructor_inits(Simulation& world,
                                                                                const MapSpawnRequest& request,
                                                                                lifecycle::UninitContext& context,
                                                                                const lifecycle::UnlimboHosts& hosts);

}  // namespace sim::world::world_spawn::map_spawn
