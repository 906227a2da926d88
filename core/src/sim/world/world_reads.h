#pragma once

// Small reads and steps the world's movement modules share.

#include <cstdint>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/simulation.h"
#include "util/error.h"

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
  return rules.object_in_category(static_cast<std::uint32_t>(category), world.interner.name(object.type_ref));
}

// Applies the world's pending follow-ups; a failure keeps its cause.
inline util::Result<void> apply_follow_ups(Simulation& world, frame_inputs::FrameInputs& inputs) {
  auto applied = frame_hosts::apply_pending_follow_ups(world, inputs);
  if (!applied) return std::unexpected(util::Error(applied.error().cause));
  return {};
}

}  // namespace sim::world::world_reads
