// The parachute's choice and spawn and the fall step.

#include "sim/movement/parachute_descent.h"

#include <algorithm>

#include "sim/entity_store/entity_store.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/wrapping.h"

namespace sim::movement::parachute_descent {
namespace {

constexpr std::string_view kLogTarget = "sim::movement::parachute_descent";
constexpr std::string_view kFallback = "PARACH";

bool is_foot(const game_entity::GameEntity& e) {
  return e.category == map::entities::EntityCategory::Unit || e.category == map::entities::EntityCategory::Infantry;
}

}  // namespace

// Only sets the height and the falling flag. The parachute comes separately from
// attach_parachute_anim, and repeated advance_fall calls bring the object down.
bool begin_parachute_descent(entity_store::EntityStore& store, std::uint64_t id, std::int32_t height) {
  game_entity::GameEntity* e = store.get_mut(id);
  if (e == nullptr) return false;
  e->position.exact_z_leptons = height;
  e->fall.write().falling = true;
  return true;
}

std::optional<std::uint64_t> attach_parachute_anim(ParachuteWorld& world, std::uint64_t id) {
  const game_entity::GameEntity* found = world.store.get(id);
  if (found == nullptr) return std::nullopt;
  const bool foot = is_foot(*found);
  const bool infantry = found->category == map::entities::EntityCategory::Infantry;
  const auto type = world.host.type(id);
  // Set before a name is chosen, so the mark stays even when no animation is spawned.
  if (world.onyx_rules && foot && type && type->bomb) world.store.get_mut(id)->fall.write().dropped_as_bomb = true;
  const std::int32_t side = world.host.owner_side(id);

  std::string name;
  if (world.onyx_types && foot && type && type->parachute_anim) {
    name = *type->parachute_anim;
  } else if (const auto override_name = world.host.side_parachute_override(side)) {
    // A side override without a name of its own gives PARACH; it does not fall through to the
    // general names below.
    name = override_name->value_or(std::string(kFallback));
  } else {
    name = std::string(!infantry && world.vehicle_parachute_switch && !world.vehicle_parachute.empty()
                           ? world.vehicle_parachute
                           : world.parachute);
    // With onyx_types a side below 0 takes PARACH even when a name was configured. Without it an
    // empty name stays empty, and the object ends up with no parachute.
    if (world.onyx_types && (side < 0 || name.empty())) name = kFallback;
  }
  if (name.empty()) {
    world.store.get_mut(id)->fall.write().parachute_animation.reset();
    return std::nullopt;
  }

  DriveCoord at = world.host.coordinate(id);
  // The level below comes from the raised height: an object at 300 spawns its parachute at 375,
  // and 375 / 104 gives level 3.
  at.z = util::wrapping::add(at.z, 75);
  // Floor division: a negative height gives level 0.
  const std::int64_t level = at.z >= 0 ? at.z / 104 : -((-std::int64_t{at.z} + 103) / 104);
  // The clamp comes before the narrowing to a byte; without it a height of 26624, level 256, would
  // wrap to 0.
  const auto spawned = world.host.spawn_anim(util::ascii::uppercase(name), at,
                                             static_cast<std::uint8_t>(std::clamp<std::int64_t>(level, 0, 255)));
  if (!spawned) {
    if (game_entity::GameEntity* e = world.store.get_mut(id)) e->fall.write().parachute_animation.reset();
    util::log::debug(kLogTarget, "parachute anim did not construct: {}", spawned.error().message());
    return std::nullopt;
  }
  world.store.hold_parachute_animation(id, *spawned);
  world.host.adopt_parachute(id, *spawned);
  return *spawned;
}

// The saved lifecycle's cell mark is the flag word's bit 16 (placed in the
// map) and its limbo flag bit 8 (the rate stays).
bool advance_fall(ParachuteWorld& world, std::uint64_t id, std::int32_t parachute_limit) {
  const game_entity::GameEntity* found = world.store.get(id);
  if (found == nullptr || !found->fall->falling) return false;
  // The rate is a signed change per step, so a height of 500 with a rate of -3 becomes 497.
  const std::int32_t height = util::wrapping::add(world.host.coordinate(id).z, found->fall->rate);
  if (found->lifecycle.cell_marked) {
    // The mark is taken off at the old height and put back at the new one, so each call sees the
    // height that belongs to it. The object is looked up again because the host has run in
    // between.
    world.host.mark(id, false);
    if (game_entity::GameEntity* e = world.store.get_mut(id)) e->position.exact_z_leptons = height;
    world.host.mark(id, true);
  } else {
    world.store.get_mut(id)->position.exact_z_leptons = height;
  }
  // The only way to return true is the step that reaches the ground. Clearing the flag makes later
  // calls return false at the top, and the rate is not advanced on this step.
  if (world.host.fly_height(id) <= 0) {
    world.host.set_on_ground(id);
    if (game_entity::GameEntity* e = world.store.get_mut(id)) e->fall.write().falling = false;
    return true;
  }
  game_entity::GameEntity* e = world.store.get_mut(id);
  if (e == nullptr || e->lifecycle.in_limbo) return false;
  const auto type = world.host.type(id);
  // The rate changes after the move, so the new value first acts on the next step. An object
  // without a type passes no fall rate of its own.
  e->advance_fall_rate(parachute_limit, world.free_fall_limit, type ? &type->fall_rate : nullptr, world.onyx_types,
                       world.onyx_rules ? 1 : 0);
  return false;
}

}  // namespace sim::movement::parachute_descent
