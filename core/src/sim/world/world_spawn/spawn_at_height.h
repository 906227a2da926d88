#pragma once

// Constructing, storing and placing an object in one call, with buildings
// finished at once (the build-up bypass): the skirmish starting units and
// the fresh-map loading use it. An object that cannot be placed is
// discarded with everything it constructed.

#include <cstdint>
#include <optional>

#include "sim/intern/intern.h"

namespace rules::object_type {
struct ObjectType;
}
namespace sim::roles {
class Production;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
struct UninitContext;
struct UnlimboHosts;
}  // namespace sim::world::lifecycle

namespace sim::world::world_spawn::spawn_at_height {

struct SpawnedObject {
  bool spawned = false;
  std::optional<std::uint64_t> id;
  friend bool operator==(const SpawnedObject&, const SpawnedObject&) = default;
};

struct SpawnAt {
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  std::uint8_t level = 0;
  std::uint8_t facing = 0;
};

// The context carries the rules and the frame effects. A revealed building
// of a human house (or one the player controls, where the rules count that
// as human) that is not under construction holds its grand opening through
// the production role.
SpawnedObject spawn_resolved_object_at_height(Simulation& world, const rules::object_type::ObjectType& type,
                                              intern::InternedId type_id, intern::InternedId owner, const SpawnAt& at,
                                              lifecycle::UninitContext& context, const lifecycle::UnlimboHosts& hosts,
                                              roles::Production& production);

}  // namespace sim::world::world_spawn::spawn_at_height
