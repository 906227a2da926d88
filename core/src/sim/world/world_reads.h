#pragma once

// The world's reads of what it knows from its rules, map and stores, which
// the movement modules share: an object's type, its type's flags, the rules'
// named warheads, the zone grid's reach; and the follow-up step.

#include <cstdint>
#include <optional>
#include <utility>

#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/intern/rule_set_types.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/simulation.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world::world_reads {

// The binary frame as the movement timers count it.
inline std::int32_t frame_of(const Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

// The object's type by its name in its category; null when the rules have
// none.
inline const rules::object_type::ObjectType* object_type_of(const Simulation& world,
                                                            const rules::ruleset::RuleSet& rules,
                                                            const game_entity::GameEntity& object) {
  if (!world.interner.issued(object.type_ref)) return nullptr;
  const auto category =
      rules::object_type::from_entity_category(static_cast<rules::object_type::EntityCategory>(object.category));
  return intern::rule_set_types::object_named_in_category(world.interner, rules, object.type_ref, category);
}

// The stored object's type by its name in its category; null for an id that
// names no object or a type the rules do not hold.
const rules::object_type::ObjectType* type_of(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                              std::uint64_t id);

// The object's type by its name in any category; null when the rules have
// none.
inline const rules::object_type::ObjectType* type_named(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                        const game_entity::GameEntity& object) {
  if (!world.interner.issued(object.type_ref)) return nullptr;
  return intern::rule_set_types::object_named(world.interner, rules, object.type_ref);
}

// Whether the stored object's type is an Agent; false for an id that names
// no object or a type the rules do not hold.
bool is_agent(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);
// Whether the stored building's type has UnitAbsorb; false as above.
bool absorbs_units(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building);
// The warhead the rules' C4Warhead names, as the world interned it; none
// when the rules name none, name a warhead they do not hold, or the world
// has not interned it.
std::optional<intern::InternedId> c4_warhead(const Simulation& world, const rules::ruleset::RuleSet& rules);
// Whether the world's zone grid connects the two cells for the movement zone
// of the object's type; none when the object or its type does not resolve
// or the world holds no zone grid.
std::optional<bool> zone_connected(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                   std::pair<std::uint16_t, std::uint16_t> from, bool from_bridge,
                                   std::pair<std::uint16_t, std::uint16_t> to, bool to_bridge);

// Applies the world's pending follow-ups; a failure keeps its cause.
inline util::Result<void> apply_follow_ups(Simulation& world, frame_inputs::FrameInputs& inputs) {
  auto applied = frame_hosts::apply_pending_follow_ups(world, inputs);
  if (!applied) return std::unexpected(util::Error(applied.error().cause));
  return {};
}

}  // namespace sim::world::world_reads
