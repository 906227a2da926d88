/*
 * Keeps a vehicle with death frames on the map until its counter reaches the limit of its art.
 * defer_unit_death starts the counter and revives the entity at 1 hit point; unit_death_count then
 * advances it once per call and finally removes the body. The counter in the entity store is the
 * state they share, with kNoDeathCounter meaning that no death runs.
 */
#include "sim/lifecycle/death_frames.h"

#include "rules/ruleset/rule_set.h"
#include "rules/shp_vehicle_sequence.h"
#include "sim/entity_store/entity_store.h"
#include "sim/entity_store/hot_value.h"
#include "sim/game_entity/game_entity.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/world/simulation.h"

namespace sim::world::death_frames {

const rules::shp_vehicle_sequence::UnitShpReadState* unit_death_art(const entity_store::EntityStore& store,
                                                                    const intern::StringInterner& interner,
                                                                    std::uint64_t id,
                                                                    const rules::ruleset::RuleSet& rules) {
  const entity_store::GameEntity* unit = store.get(id);
  if (unit == nullptr || unit->category != entity_store::EntityCategory::Unit) return nullptr;
  const auto* type = rules.object(interner.name(unit->type_ref));
  return type != nullptr ? rules.unit_shp_read_state_of(*type) : nullptr;
}

Deferral defer_unit_death(entity_store::EntityStore& store, const intern::StringInterner& interner, std::uint64_t id,
                          const rules::ruleset::RuleSet& rules) {
  const auto* art = unit_death_art(store, interner, id, rules);
  if (art == nullptr || art->death_frames < 1) return Deferral::NotDeferred;
  std::uint32_t* counter = store.unit_death_counter_mut(id);
  if (counter == nullptr) return Deferral::NotDeferred;
  Deferral answer = Deferral::DeferredRunning;
  // Only an idle counter is set to 0. A vehicle killed again at count 5 stays at 5 and answers
  // DeferredRunning, so repeated kills do not prolong its death.
  if (*counter == kNoDeathCounter) {
    *counter = 0;
    answer = Deferral::DeferredNew;
  }
  entity_store::GameEntity* unit = store.get_mut(id);
  unit->health.current = 1;
  unit->lifecycle.object_alive = true;
  return answer;
}

bool unit_death_running(const entity_store::EntityStore& store, std::uint64_t id) {
  const auto dying = entity_store::hot_value(store, id, &entity_store::HotComponents::unit_death_counter);
  return dying && *dying != kNoDeathCounter;
}

bool unit_death_count(Simulation& world, std::uint64_t id, lifecycle::UninitContext& context, UnitDeathHost& host) {
  if (!unit_death_running(world.substrate.store, id)) return false;
  const rules::shp_vehicle_sequence::UnitShpReadState fallback{};
  const auto* art =
      context.rules != nullptr ? unit_death_art(world.substrate.store, world.interner, id, *context.rules) : nullptr;
  const std::int32_t limit = (art != nullptr ? *art : fallback).max_death_counter;
  std::uint32_t* counter = world.substrate.store.unit_death_counter_mut(id);
  const auto before = static_cast<std::int32_t>(*counter);
  *counter += 1;
  // The value before the increment is compared. With a limit of 3, the calls that find 0, 1 and 2
  // return false, and the fourth, finding 3, finishes the death.
  if (limit > before) return false;
  // The explosion comes before the uninit, while the body is still in the store.
  host.unit_death_explosion(world, id);
  // The removal uses a reborrowed context with its own mode, facing and terrain settings, leaving
  // the caller's values for these as they were.
  lifecycle::UninitContext fresh = context.reborrow();
  fresh.terrain_override = nullptr;
  fresh.snap_facing = false;
  fresh.mode = 1;
  lifecycle::uninit_with_context(world, id, fresh);
  return true;
}

}  // namespace sim::world::death_frames
