/*
 * Carries a falling object through one step and settles what follows the landing: arrival in the
 * cell, display layer and bomb damage. The step lends the world to the parachute descent code
 * through WorldFallHost, which answers questions about height and position and fails on requests
 * to choose or spawn a parachute. Falling damage is a separate entry that works out an amount,
 * detonates the impact weapon and removes the object. Service calls can change the store, so
 * objects are looked up again by id after them rather than kept by pointer.
 */
#include "sim/world_movers/object_falling.h"

#include <algorithm>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/jumpjet_flight.h"
#include "util/ascii.h"
#include "util/error.h"
#include "util/wrapping.h"

namespace sim::world::object_falling {
namespace {

using game_entity::GameEntity;
using movement::parachute_descent::ParachuteType;
using util::native_x87::X87Chop53;

constexpr std::string_view kC4Warhead = "C4Warhead";

// The warhead C4Warhead names, interned upper-cased; none when the rules
// name none or name a warhead they do not hold.
std::optional<std::string> c4_warhead_name(const rules::ruleset::RuleSet& rules) {
  // Three cases give no name: no entry under the key, an entry that is empty, and a name without a
  // warhead handle. The handle is looked up with the name as written; only the returned copy is
  // upper-cased.
  const auto* name = rules.type_references.pointer(kC4Warhead);
  if (name == nullptr || !*name || !rules.warhead_handle(**name)) return std::nullopt;
  return util::ascii::uppercase(**name);
}

// Steps the fall rate of the object with the rules and its type's fall-rate
// rules.
void step_fall_rate(Simulation& world, std::uint64_t id, const FallRules& rules, ObjectFallingServices& services) {
  // The type is held in a local because the call below takes the address of its fall rate. An
  // object without a parachute type passes null there.
  const std::optional<ParachuteType> type = services.parachute_type(world, id);
  GameEntity* object = world.substrate.store.get_mut(id);
  if (object == nullptr) return;
  object->advance_fall_rate(rules.parachute_limit, rules.free_fall_limit, type ? &type->fall_rate : nullptr,
                            rules.type_fall_rates, rules.onyx_form ? 1 : 0);
}

}  // namespace

std::optional<ParachuteType> WorldFallHost::type(std::uint64_t object) {
  return services_.parachute_type(world_, object);
}

std::int32_t WorldFallHost::owner_side(std::uint64_t) {
  // The failure does not return, which is why no value follows it. The descent set up in
  // object_ai_fall must therefore never need a parachute choice.
  util::invariant_failed("the fall host does not choose parachutes");
}

std::optional<std::optional<std::string>> WorldFallHost::side_parachute_override(std::int32_t) {
  util::invariant_failed("the fall host does not choose parachutes");
}

DriveCoord WorldFallHost::coordinate(std::uint64_t object) {
  const GameEntity* found = world_.substrate.store.get(object);
  if (found == nullptr) return {};
  const auto xy = movement::ground_pose::position_world_xy(found->position);
  return {xy.x, xy.y, world_height(*found)};
}

util::Result<std::uint64_t> WorldFallHost::spawn_anim(std::string_view, const DriveCoord&, std::uint8_t) {
  util::invariant_failed("the fall host does not spawn parachutes");
}

void WorldFallHost::adopt_parachute(std::uint64_t, std::uint64_t) {
  util::invariant_failed("the fall host does not spawn parachutes");
}

void WorldFallHost::mark(std::uint64_t object, bool mark) { services_.mark(world_, object, mark); }

std::int32_t WorldFallHost::fly_height(std::uint64_t object) {
  const GameEntity* found = world_.substrate.store.get(object);
  return found == nullptr ? 0 : jumpjet_flight::height_above_ground(world_, *found);
}

void WorldFallHost::set_on_ground(std::uint64_t object) {
  GameEntity* found = world_.substrate.store.get_mut(object);
  if (found == nullptr) return;
  const std::int32_t above = jumpjet_flight::height_above_ground(world_, *found);
  // Taking the height above ground from the world height leaves the ground height: 500 with 120
  // above gives 380. The result goes into the exact height, which world_height prefers from then
  // on, while the coarse level in position.z stays as it was.
  found->position.exact_z_leptons = util::wrapping::sub(world_height(*found), above);
}

// The exact height wins when it is set; otherwise the level is widened to 32 bits and scaled to
// leptons.
std::int32_t world_height(const GameEntity& object) {
  return object.position.exact_z_leptons ? *object.position.exact_z_leptons
                                         : std::int32_t{object.position.z} * movement::ground_pose::kLevelLeptons;
}

StepResult<FallStep> object_ai_fall(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                    ObjectFallingServices& services) {
  const GameEntity* found = world.substrate.store.get(id);
  if (found == nullptr || !found->fall->falling) return FallStep{};
  // Read before the fall moves the object, so that the comparison after it can tell whether the
  // layer changed.
  const std::optional<std::uint8_t> layer_before = services.entity_display_layer(world, id);

  const FallRules rules = services.fall_rules(inputs);
  WorldFallHost host(world, services);
  // The parachute choices stay empty and the switch off, since this host fails on the calls that
  // would choose or spawn one.
  movement::parachute_descent::ParachuteWorld descent{.store = world.substrate.store,
                                                      .host = host,
                                                      .parachute = {},
                                                      .vehicle_parachute = {},
                                                      .vehicle_parachute_switch = false,
                                                      .free_fall_limit = rules.free_fall_limit,
                                                      .onyx_rules = rules.onyx_form,
                                                      .onyx_types = rules.type_fall_rates};
  FallStep step;
  step.landed = movement::parachute_descent::advance_fall(descent, id, rules.parachute_limit);
  if (step.landed) {
    // Arrival can remove the object or put it in limbo, so both blocks below fetch it again. An
    // error here ends the step before the display and bomb handling.
    auto arrival = services.per_cell_process(world, inputs, id);
    if (!arrival) return std::unexpected(std::move(arrival.error()));
    step.arrival = *arrival;
    if (const GameEntity* object = world.substrate.store.get(id)) {
      if (const auto animation = object->fall->parachute_animation) services.clear_parachute_flag(world, *animation);
    }
    if (const GameEntity* object = world.substrate.store.get(id); object && !object->lifecycle.in_limbo) {
      step_fall_rate(world, id, rules, services);
    }
  }

  const GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return step;
  // An object in limbo leaves the display and cannot go off as a bomb, because the step ends here.
  if (object->lifecycle.in_limbo) {
    services.remove_from_display(world, id);
    return step;
  }
  // Submits only on a change. An object that had no layer before and has one now counts as
  // changed; one that has none now is left alone.
  if (const auto layer = services.entity_display_layer(world, id); layer && layer != layer_before) {
    services.submit_to_display(world, id, *layer);
  }

  // A bomb goes off where it lands. Without a C4Warhead of the rules it
  // stays whole.
  object = world.substrate.store.get(id);
  // The object was falling on entry, so a cleared flag here means the fall ended during this call.
  // The health test keeps an object that is already dead from being damaged again.
  if (object == nullptr || object->lifecycle.in_limbo || object->fall->falling || !object->fall->dropped_as_bomb ||
      object->health.current <= 0) {
    return step;
  }
  if (const auto warhead = c4_warhead_name(inputs.rules)) {
    // The damage equals the current health, so a bomb with 300 left receives 300, with no source
    // named.
    services.commit_direct_damage_receiver(world, inputs.rules,
                                           DirectDamage{.receiver = id,
                                                        .source = std::nullopt,
                                                        .damage = object->health.current,
                                                        .warhead = world.interner.intern(*warhead),
                                                        .first_flag = true,
                                                        .second_flag = true});
    // Pending follow-ups are applied before the step returns, and a failure among them replaces
    // the step's result.
    if (auto applied = frame_hosts::apply_pending_follow_ups(world, inputs); !applied)
      return std::unexpected(std::move(applied.error()));
  }
  return step;
}

// The multiplier is narrowed to single precision by truncation before the product is taken, and
// the product is truncated too. With strength 100 and multiplier 0.1, the narrowed value lies just
// below 0.1, the product just below 10, and the result is 9. Doing this in plain double arithmetic
// would change such results. A value that fails to load gives 0, and a negative product is raised
// to 0.
std::int32_t falling_damage_amount(std::int32_t strength, util::native_x87::NativeF64Bits multiplier) {
  const auto loaded = X87Chop53::load_f64(multiplier.bits());
  if (!loaded) return 0;
  const auto stored = X87Chop53::load_f32(X87Chop53::store_f32_masked_chop(*loaded));
  if (!stored) return 0;
  return std::max(0, X87Chop53::ftol_i32_low_masked(X87Chop53::mul(X87Chop53::load_i32(strength), *stored)));
}

StepResult<bool> falling_damage(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::string_view warhead,
                                ObjectFallingServices& services) {
  const GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return false;
  const FallingDamageRules rules = services.falling_damage_rules(inputs);

  // The rules choose between current health and the type's full strength. An object whose type is
  // not found counts as strength 0, yet the detonations below still take place.
  std::int32_t strength = object->health.current;
  if (!rules.current_strength_damage) {
    const auto* type = world_reads::object_type_of(world, inputs.rules, *object);
    strength = type == nullptr ? 0 : type->role.strength;
  }
  const std::int32_t damage = falling_damage_amount(strength, rules.multiplier);

  auto xy = movement::ground_pose::position_world_xy(object->position);
  if (object->category == entity_store::EntityCategory::Structure) {
    const auto [width, height] = services.foundation(world, id);
    // Shifts the impact point by 128 for each foundation cell beyond the first: 3 by 2 moves it
    // 256 in x and 128 in y, and 1 by 1 not at all. The product is taken unsigned so that overflow
    // wraps.
    xy.x = util::wrapping::add(
        xy.x, static_cast<std::int32_t>(static_cast<std::uint32_t>(util::wrapping::sub(width, 1)) * 128u));
    xy.y = util::wrapping::add(
        xy.y, static_cast<std::int32_t>(static_cast<std::uint32_t>(util::wrapping::sub(height, 1)) * 128u));
  }
  // Both heights are computed before the first detonation, because the object pointer may not
  // outlive it.
  const std::int32_t own = world_height(*object);
  const std::int32_t ground = util::wrapping::sub(own, jumpjet_flight::height_above_ground(world, *object));

  bool hit = false;
  if (rules.impact_weapon) {
    // The first bullet goes off at ground height with the caller's warhead, the second at the
    // object's own height with the C4 warhead; both carry the same damage. The kill is recorded
    // between them, so a failure of the first returns before any record is made.
    auto first = services.detonate(world, inputs,
                                   FallDetonation{.weapon = *rules.impact_weapon,
                                                  .warhead = std::string(warhead),
                                                  .damage = damage,
                                                  .at = {xy.x, xy.y, ground}});
    if (!first) return std::unexpected(std::move(first.error()));
    services.record_manipulated_kill(world, inputs, id);
    // Rules that name no C4Warhead give the second bullet an empty warhead
    // name; the bullet's construction decides what that carries.
    auto second = services.detonate(world, inputs,
                                    FallDetonation{.weapon = *rules.impact_weapon,
                                                   .warhead = c4_warhead_name(inputs.rules).value_or(""),
                                                   .damage = damage,
                                                   .at = {xy.x, xy.y, own}});
    if (!second) return std::unexpected(std::move(second.error()));
    hit = *first || *second;
  } else {
    // Without an impact weapon the kill is still recorded, but the result stays false.
    services.record_manipulated_kill(world, inputs, id);
  }
  // A detonation may already have taken the object out of the store, so its presence is tested
  // before it is removed.
  if (world.substrate.store.contains(id)) services.uninit(world, inputs, id);
  return hit;
}

}  // namespace sim::world::object_falling
