/*
 * Turns a fired shot into a stored projectile. admit settles the aim point, fills one
 * ProjectileSpawn from the shot and its projectile type, and asks the launch code for a velocity.
 * Only then does it take the native unique id and the store id, so a refused shot uses up neither.
 * The stored projectile next gets its house scheme, and an inviso one is moved straight to its aim
 * point.
 */
#include "sim/projectile/shot_admission.h"

#include <algorithm>
#include <bit>
#include <variant>

#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/aim_coord.h"
#include "sim/combat/projectile_delivery.h"
#include "sim/game_entity/game_entity.h"
#include "sim/projectile/launch.h"
#include "sim/projectile/launch_record.h"
#include "sim/projectile/world_flight.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/movement_wiring/speeds.h"
#include "util/log.h"

namespace sim::projectile {

namespace {

constexpr std::string_view kLogTarget = "projectile";

// Whatever is not an entity is read as a cell, and its coordinates are narrowed to the 16 bits
// that CellTarget holds.
ProjectileTarget shot_target(const combat::attack_target::TargetKind& target) {
  if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&target)) return EntityTarget{entity->id};
  const auto& cell = std::get<combat::attack_target::CellTarget>(target);
  return CellTarget{static_cast<std::int16_t>(cell.x), static_cast<std::int16_t>(cell.y)};
}

// The shot's aim point, led when the target is a moving vehicle. A target
// the store no longer holds keeps the point the shot was aimed at.
combat::shot_sink::ShotPoint led_aim(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                     const world::movement_wiring::FootSpeedNeighbours& neighbours,
                                     const combat::shot_sink::FiredShot& shot) {
  if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&shot.target)) {
    // The firer must still be stored too: without it the shot also keeps its unled aim. Cell
    // targets skip this check and go on to aim_decision.
    if (world.entities().get(entity->id) == nullptr || world.entities().get(shot.firer) == nullptr) return shot.aim;
  }
  const world::movement_wiring::WorldFootSpeeds speeds(neighbours);
  const auto decision = combat::aim_coord::aim_decision(
      world, rules, speeds, static_cast<std::int32_t>(world.session.binary_frame), shot.firer, shot.target,
      shot.weapon.empty() ? nullptr : rules.weapon(shot.weapon));
  if (!decision.lead) return shot.aim;
  const combat::aim_coord::LeadInputs& lead = *decision.lead;
  const launch::Point3 at = launch::lead_aim({lead.target.x, lead.target.y, lead.target.z}, lead.facing, lead.distance,
                                             lead.shot_speed, lead.target_speed);
  return {at[0], at[1], at[2]};
}

// Moves the bit pattern unchanged, so no rounding can creep into the launch arithmetic here.
NativeF64Bits double_bits(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

}  // namespace

std::uint64_t next_projectile_id(world::Simulation& world) {
  // The counter is not saved yet: a restored world, or one whose objects
  // were placed by id, starts it past the highest id its stores hold (the
  // last of each, as both keep their ids in ascending order).
  std::uint64_t& next = world.substrate.next_stable_object_id;
  // An id equal to the counter raises it as well, or that id would be handed out twice. With the
  // counter at 5 and stores ending at 9 and 7, the first call raises it to 10 and the second
  // leaves it. The largest id is passed over because adding one would wrap to 0.
  const auto raise_past = [&next](std::uint64_t held) {
    if (held >= next && held != UINT64_MAX) next = held + 1;
  };
  // back() and rbegin() need a non-empty container, so an empty store leaves the counter as it is.
  if (const auto& ids = world.substrate.store.columns().ids; !ids.empty()) raise_past(ids.back());
  if (const auto& held = world.substrate.projectiles.iter(); !held.empty()) raise_past(held.rbegin()->first);
  return world.substrate.take_stable_object_id();
}

std::optional<std::uint64_t> WorldShots::admit(world::Simulation& world, const combat::shot_sink::FiredShot& shot) {
  if (!world.native_unique_ids) {
    util::log::warn(kLogTarget, "shot of {} not admitted: no admitted native-id cursor", shot.firer);
    return std::nullopt;
  }
  const rules::projectile_type::ProjectileType* type = rules_.projectile(shot.projectile);
  // A type the rules do not know is delivered instantly.
  static const rules::projectile_type::ProjectileType kMissing = [] {
    // Built once, on the first call, and shared by every later shot of an unknown type.
    rules::projectile_type::ProjectileType missing;
    missing.name = "MissingBulletType";
    missing.inviso = true;
    return missing;
  }();
  const bool fallback = type == nullptr;
  // The led point serves both as launch_target and as the end of the launch delta, so the stored
  // target and the velocity agree.
  const combat::shot_sink::ShotPoint aim = speeds_ != nullptr ? led_aim(world, rules_, *speeds_, shot) : shot.aim;
  const rules::projectile_type::ProjectileType& t = fallback ? kMissing : *type;
  const bool homing = t.rot > 0;

  ProjectileSpawn spawn;
  spawn.payload.base_damage = shot.damage;
  spawn.payload.warhead = world.interner.intern(shot.warhead);
  // An unknown type leaves payload.projectile_type empty, and init_scalable then passes the
  // projectile over.
  if (!fallback) spawn.payload.projectile_type = world.interner.intern(shot.projectile);
  if (!shot.weapon.empty()) spawn.payload.installed_weapon = world.interner.intern(shot.weapon);
  spawn.payload.bright = shot.bright;
  spawn.payload.damage_multiplier = shot.damage_scale;
  // A firer that has left the store gives no source house, though source_id still names it.
  if (const game_entity::GameEntity* firer = world.entities().get(shot.firer))
    spawn.payload.source_house = firer->owner;
  spawn.target = shot_target(shot.target);
  spawn.source_id = shot.firer;

  combat::projectile_delivery::apply_type(world, rules_, t, fallback, shot.speed, spawn);
  spawn.launch_origin = {shot.source.x, shot.source.y, shot.source.z};
  spawn.launch_target = {aim.x, aim.y, aim.z};

  launch::FireAtLaunch request;
  request.gravity = double_bits(static_cast<double>(rules_.general.gravity));
  // The delta runs from muzzle to aim: a source at (100, 200, 0) and an aim at (612, 200, 0) give
  // (512, 0, 0).
  request.delta = {aim.x - shot.source.x, aim.y - shot.source.y, aim.z - shot.source.z};
  request.speed = shot.speed;
  request.vertical = t.vertical;
  request.homing = homing;
  request.arcing = t.arcing;
  const std::optional<launch::LaunchVelocity> velocity = launch::fireat_launch(request);
  // This is the last refusal and must stay above take_next, or a shot with no launch solution
  // would burn a native id.
  if (!velocity) return std::nullopt;
  spawn.velocity = velocity->velocity;
  // The field holds 16 bits. Without the clamp a speed of 70000 would wrap to 4464; with it the
  // speed becomes 65535, and a negative one becomes 0.
  spawn.speed_leptons_per_frame = static_cast<std::uint16_t>(std::clamp(velocity->speed, 0, 65535));
  spawn.native_unique_id = static_cast<std::uint32_t>(world.native_unique_ids->take_next());

  const std::uint64_t id = admit_projectile(world, next_projectile_id(world), spawn, spawn.launch_origin);
  // Every admitted shot takes its firer's houses from the construction
  // scheme, before an instant one detonates.
  construct_bullet_scheme(world, rules_, id);
  // Needs the stored record, so it follows admit_projectile. Unknown types come here too, since
  // kMissing is inviso.
  if (t.inviso) world.substrate.projectiles.fire_inviso(id, spawn.launch_target, false);
  return id;
}

}  // namespace sim::projectile
