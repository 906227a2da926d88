/*
 * Carries out one shot that has already been admitted. It checks the firer and target again, fills
 * in a FiredShot and offers it to the shot sink; only when the sink returns a projectile id does
 * the firer rearm, count the shot and pay ammunition. The launch tail runs in both cases, with the
 * id or with none, but shots turned back before the sink skip it. The muzzle point and the rearm
 * delay both depend on the burst counter, so they are worked out before complete_shot moves it.
 */
#include "sim/combat/fire_emit.h"

#include <algorithm>

#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/aim_coord.h"
#include "sim/combat/fire_coord_world.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/fire_tail.h"
#include "sim/combat/infantry_fire.h"
#include "sim/combat/occupant_rof.h"
#include "sim/game_entity/combat/rof.h"
#include "sim/game_entity/game_entity.h"
#include "sim/spawn_manager/manager_ops.h"
#include "sim/world/simulation.h"

namespace sim::combat::fire_emit {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

// The id returned with a failed shot is the firer's, so callers have to test the flag before
// reading it as a projectile.
constexpr std::pair<bool, std::uint64_t> no_shot(std::uint64_t firer) { return {false, firer}; }

}  // namespace

bool counts_burst_of_two(bool compatibility, const rules::weapon_offsets::Coordinate& flh) {
  return compatibility && flh[1] == 0;
}

std::pair<bool, std::uint64_t> emit_admitted_fire(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                  const AdmittedShot& shot, std::uint32_t frame,
                                                  world_fire::VisitEmit& emit, world_fire::FireServices services) {
  const GameEntity* firer = world.substrate.store.get(shot.firer);
  if (firer == nullptr) return no_shot(shot.firer);
  // An infantry's latched shot is spent whether or not it leaves.
  if (firer->category == EntityCategory::Infantry) {
    infantry_fire::set_foot_firing_sequence(*world.substrate.store.get_mut(shot.firer), false);
  }
  if (const auto* entity = std::get_if<attack_target::EntityTarget>(&shot.target)) {
    const GameEntity* target = world.substrate.store.get(entity->id);
    // The target may have gone since the shot was admitted. Cell targets have nothing to check
    // here.
    if (target == nullptr || target->in_limbo()) return no_shot(shot.firer);
  }
  const rules::weapon_type::WeaponType& weapon = *shot.weapon.weapon;
  // A spawner's shot sends its spawns: the target is noted with its
  // manager while a spawn is alive.
  if (weapon.spawner && firer->spawn_manager &&
      spawn_manager::manager_ops::count_alive_spawns(*firer->spawn_manager) > 0) {
    // This has to stay ahead of the return below, which every spawner weapon takes; after it the
    // target would never be noted.
    spawn_manager::manager_ops::note_fired_at(*world.substrate.store.get_mut(shot.firer)->spawn_manager, shot.target);
  }
  // Shots that leave no projectile of their own are not built here.
  if (weapon.suicide || weapon.spawner || weapon.drain_weapon || weapon.disk_laser) return no_shot(shot.firer);

  const rules::object_type::ObjectType* type = fire_error_world::type_of(world, rules, *firer);
  if (type == nullptr) return no_shot(shot.firer);
  // Uses the firer's burst counter before this shot is counted, so the muzzle side belongs to this
  // shot.
  const auto from =
      fire_coord_world::shot_coordinate(world, rules, *firer, *type, shot.weapon.flh, static_cast<std::int32_t>(frame));
  // The target's own point; the shot sink leads a moving vehicle when it
  // admits the projectile.
  const aim_coord::AimPoint aim = aim_coord::target_coordinate(world, rules, shot.firer, shot.target);
  shot_sink::FiredShot fired;
  fired.firer = shot.firer;
  fired.target = shot.target;
  fired.weapon = shot.weapon.name;
  // A weapon without a warhead or projectile name still fires, with an empty view in its place.
  fired.warhead = weapon.warhead ? std::string_view(*weapon.warhead) : std::string_view{};
  fired.projectile = weapon.projectile ? std::string_view(*weapon.projectile) : std::string_view{};
  fired.damage = weapon.fire_damage_zeroed() ? 0 : weapon.damage;
  // Keeps the speed within 16 unsigned bits: 70000 becomes 65535 and a negative speed becomes 0.
  fired.speed = std::clamp(weapon.speed, 0, 65535);
  fired.range = weapon.range_leptons;
  fired.bright = weapon.bright;
  fired.source = {from.x, from.y, from.z};
  fired.aim = {aim.x, aim.y, aim.z};
  const std::optional<std::uint64_t> admitted = services.shots.admit(world, fired);
  if (!admitted) {
    // A refused shot leaves the rearm timer, burst counter, ammunition and last fire frame as they
    // were, so the firer is not made to wait for it.
    fire_tail::fireat_tail(world, rules, shot.firer, shot.target, weapon, std::nullopt, frame, services.launch);
    return no_shot(shot.firer);
  }

  emit.fired.push_back(world_fire::FiredShotEntry{shot.firer, *admitted, shot.target, shot.weapon.index});

  // The firer is looked up again because admit was given the world to change; the earlier pointer
  // is not relied on past that call.
  GameEntity& writable = *world.substrate.store.get_mut(shot.firer);
  const occupant_rof::RofSnapshot snapshot{shot.firer, combat_weapon::rank_of(writable.veterancy.raw.bits()),
                                           std::nullopt};
  // The number of this shot within its burst, counted from 1: a counter still at 0 gives 1. The
  // sum is unsigned so that it wraps instead of overflowing.
  const auto burst_index =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(writable.seldom->weapon_burst.index) + 1u);
  // The halving below is whole-number division, so a berserk firer's delay of 45 becomes 22.
  std::int32_t delay = occupant_rof::fireat_get_rof_for_occupant(world, rules, snapshot, weapon, burst_index);
  // Berserk firers rearm in half the time.
  if (writable.berserk.active) delay /= 2;
  const auto now = static_cast<std::int32_t>(frame);
  writable.seldom->rearm_timer.timer = timer::CdTimer::started(now, delay);
  // A burst of 0 or less in the rules counts as a single shot.
  const std::int32_t burst = std::max(weapon.burst, 1);
  // With the switch on, a weapon of burst 1 and offset {200, 0, 100} counts to 2; a lateral offset
  // of 40 leaves it at 1.
  const bool two = burst == 1 && counts_burst_of_two(rules.npatch_plays, shot.weapon.flh);
  writable.seldom->weapon_burst.complete_shot(two ? 2 : burst);
  // Structures never pay ammunition here, nor do firers that hold no ammunition record.
  if (writable.category != EntityCategory::Structure && writable.seldom->ammo) {
    auto& ammo = *writable.seldom->ammo;
    // The difference is taken in 64 bits and then held between 0 and the present count: 3 rounds
    // at a cost of 5 leave 0, and a negative cost cannot add rounds.
    const std::int64_t left = static_cast<std::int64_t>(ammo.current) - weapon.ammo_cost();
    ammo.current = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, ammo.current < 0 ? 0 : ammo.current));
  }
  if (auto* last = world.substrate.store.last_fire_frame_mut(shot.firer)) last->frame = now;
  // Comes last, so that the tail finds the timer, burst counter and ammunition as this shot left
  // them.
  fire_tail::fireat_tail(world, rules, shot.firer, shot.target, weapon, admitted, frame, services.launch);
  return {true, *admitted};
}

}  // namespace sim::combat::fire_emit
