/*
 * Resolves stored ids to rule types and answers questions from them. The id lookups go through
 * type_of, which finds the stored object and passes it to object_type_of, so a missing object and
 * an unresolved type both arrive as one null that each caller turns into its own false or none.
 * Nothing here changes the world.
 */
#include "sim/world/world_reads.h"

#include "util/ascii.h"

namespace sim::world::world_reads {

const rules::object_type::ObjectType* type_of(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                              std::uint64_t id) {
  const game_entity::GameEntity* object = world.substrate.store.get(id);
  return object != nullptr ? object_type_of(world, rules, *object) : nullptr;
}

bool is_agent(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  const auto* type = type_of(world, rules, id);
  return type != nullptr && type->infantry_infiltration.agent;
}

bool absorbs_units(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building) {
  const auto* type = type_of(world, rules, building);
  return type != nullptr && type->transport.unit_absorb;
}

std::optional<intern::InternedId> c4_warhead(const Simulation& world, const rules::ruleset::RuleSet& rules) {
  const auto* name = rules.type_references.pointer("C4Warhead");
  // The entry may be absent or hold no name, so both are tested before the double dereference.
  if (name == nullptr || !*name || !rules.warhead_handle(**name)) return std::nullopt;
  // Looked up by its upper-case spelling and not added when absent, since the world is const here.
  return world.interner.get(util::ascii::uppercase(**name));
}

std::optional<bool> zone_connected(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                   std::pair<std::uint16_t, std::uint16_t> from, bool from_bridge,
                                   std::pair<std::uint16_t, std::uint16_t> to, bool to_bridge) {
  const auto* type = type_of(world, rules, id);
  if (type == nullptr || !world.zone_grid) return std::nullopt;
  return world.zone_grid->can_reach(type->movement.movement_zone, from.first, from.second, from_bridge, to.first,
                                    to.second, to_bridge);
}

}  // namespace sim::world::world_reads
