#include "sim/house/object_tracking.h"

#include "sim/game_entity.h"
#include "sim/house/power_world.h"
#include "sim/world/simulation.h"

namespace sim::house {

namespace {

void track(world::Simulation& world, std::uint64_t id, intern::InternedId house, std::int32_t delta) {
  HouseState* state = world.houses.get_mut(house);
  if (state == nullptr || !world.substrate.store.contains(id)) return;
  state->tracking.track(*world.substrate.store.get_mut(id), delta);
}

}  // namespace

void register_object(world::Simulation& world, std::uint64_t id) {
  if (const auto* entity = world.substrate.store.get(id)) track(world, id, entity->owner, 1);
}

void unregister_object(world::Simulation& world, std::uint64_t id) {
  if (const auto* entity = world.substrate.store.get(id)) track(world, id, entity->owner, -1);
}

void transfer_registration(world::Simulation& world, std::uint64_t id, intern::InternedId old_owner,
                           intern::InternedId new_owner) {
  track(world, id, old_owner, -1);
  track(world, id, new_owner, 1);
}

void object_added_to_game(world::Simulation& world, std::uint64_t id, intern::InternedId house) {
  HouseState* state = world.houses.get_mut(house);
  const auto* entity = world.substrate.store.get(id);
  if (state != nullptr && entity != nullptr) state->tracking.added_to_game(*entity);
}

void object_removed_from_game(world::Simulation& world, std::uint64_t id, intern::InternedId house) {
  HouseState* state = world.houses.get_mut(house);
  const auto* entity = world.substrate.store.get(id);
  if (state != nullptr && entity != nullptr) state->tracking.removed_from_game(*entity);
}

void object_enters_game(world::Simulation& world, const rules::ruleset::RuleSet* rules, std::uint64_t id,
                        intern::InternedId house) {
  object_added_to_game(world, id, house);
  if (rules != nullptr) power_world::structure_added_to_game(world, *rules, id, house);
}

void object_leaves_game(world::Simulation& world, std::uint64_t id, intern::InternedId house) {
  object_removed_from_game(world, id, house);
  const auto* entity = world.substrate.store.get(id);
  if (entity != nullptr && entity->category == map::entities::EntityCategory::Structure) {
    power_world::invalidate_house_power(world, house, false);
  }
}

}  // namespace sim::house
