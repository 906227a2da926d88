/*
 * Copies values from an object type into the entity that was built from it, so that later readers
 * need not go back to the type. House tracking facts come first, then the rarely used fields, then
 * the building cell profile.
 */
#include "sim/lifecycle/type_projection.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/tracking_facts.h"
#include "sim/world/world_spawn/construction.h"

namespace sim::world::lifecycle::type_projection {

namespace {

// 1.0 as stored bits.
constexpr std::uint64_t kOneBits = 0x3FF0000000000000ull;

}  // namespace

void refresh_type_projection(game_entity::GameEntity& entity, const rules::object_type::ObjectType* type,
                             const rules::ruleset::RuleSet& rules) {
  // The house counts read these facts, never the type.
  entity.seldom->tracking_facts = house::tracking_facts_of(entity.category, type, rules);
  // The tracking facts above are refreshed even without a type; the values below all need one.
  if (type == nullptr) return;
  auto& seldom = *entity.seldom;
  if (rules.onyx_form() && entity.category != map::entities::EntityCategory::Structure) {
    const auto multiplier = type->onyx_production().factory_plant_multiplier;
    // The comparison is on the stored bits, so a value a single bit away from 1.0 is still
    // written.
    if (multiplier.bits() != kOneBits) seldom.onyx.write().factory_plant_multiplier = multiplier;
  }
  // The world keeps one sight, the constructor's clamped one.
  seldom.sight.range = world_spawn::construction::constructed_sight(type->combat.sight);
  seldom.crushable_facts.crushable = type->movement.crushable;
  seldom.crushable_facts.deployed_crushable = type->movement.deployed_crushable;
  seldom.removal_facts.occupier = type->transport.occupier;
  world_spawn::construction::stamp_building_cell_profile(entity, type);
}

}  // namespace sim::world::lifecycle::type_projection
