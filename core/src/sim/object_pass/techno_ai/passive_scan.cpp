/*
 * Decides when an object looks for a target of its own and records how that went in its
 * passive-scan row. passive_acquire_step checks the timer and the mission, then
 * passive_target_acquire applies the gate and runs target_scan::scan, which restarts the timer and
 * writes the target. passive_block_acts asks the same questions without the timer and changes
 * nothing. commit_empty_passive_scan stands in for the scan when its outcome was computed earlier,
 * so its random draw and timer restart have to stay in step with those of retaliate_and_scan.
 */
#include "sim/object_pass/techno_ai/passive_scan.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/game_entity/game_entity.h"
#include "sim/object_pass/techno_ai/target_scan.h"
#include "sim/world/simulation.h"

namespace sim::world::techno_ai::passive_scan {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::object_type::ObjectType;

constexpr std::int32_t kMissionMove = 2;
constexpr std::int32_t kMissionGuard = 5;
constexpr std::int32_t kMissionAreaGuard = 11;

// The mask 1060 has bits 2, 5 and 10 set: for mission 5 the shift gives 33, which is odd, so it
// scans. The range test comes first because a shift by a negative number is undefined.
bool scans_passively(std::int32_t mission) {
  return mission >= 0 && mission <= 10 && ((kPassiveMissions >> mission) & 1u) != 0;
}

}  // namespace

void passive_acquire_step(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules) {
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr) return;
  const auto row = world.substrate.store.passive_scan(id);
  if (!row || !row->timer.has_run_out(static_cast<std::int32_t>(world.session.binary_frame))) return;
  // An attack-move hands over to the mission layer's arrival handler.
  if (entity->seldom->mega_mission.attack_move) return;
  if (scans_passively(entity->mission.current)) passive_target_acquire(world, id, rules);
}

// The result tells whether the object holds a target after the scan, which may be one it already
// had; acquired is set only when the target changed.
bool passive_target_acquire(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules) {
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr) return false;
  const std::int32_t current = entity->mission.current;
  // A number outside 0 to 31 becomes 255, which is neither Move nor Guard, so the gate then passes
  // only for opportunity fire.
  const std::int32_t mission = current >= 0 && current <= 31 ? current : kNoMission;
  if (!passive_acquire_gate(world, rules, id, mission)) return false;
  // Copied before the scan, because the scan overwrites the target in place.
  const auto before = entity->attack_target.target;
  // The scan writes this frame too, but it returns early for a frozen object; the attempt is then
  // still recorded here while the timer stays as it was.
  if (auto* row = world.substrate.store.passive_scan_mut(id)) row->last_scan_frame = world.session.binary_frame;
  if (!target_scan::scan(world, id, rules, {})) return false;
  const GameEntity* after = world.substrate.store.get(id);
  if (after != nullptr && after->attack_target.target != before) {
    // WorldScan::passively_acquired reads this flag, and only a target so marked is checked again
    // and dropped by a later scan.
    if (auto* row = world.substrate.store.passive_scan_mut(id)) row->acquired = true;
  }
  return true;
}

bool passive_acquire_gate(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                          std::int32_t mission) {
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr) return false;
  // The aggressive-team exception waits for team membership in the world.
  if (!target_scan::can_acquire_target(world, rules, id)) return false;
  const ObjectType* type = combat::fire_error_world::type_of(world, rules, *entity);
  if (type == nullptr) return false;
  if (mission == kMissionMove) {
    // No planned order nodes are kept yet: a parked mover has none left.
    if (type->movement.balloon_hover) {
      // A hovering structure on Move is refused even with opportunity fire, since this return
      // comes before that test.
      if (entity->category == EntityCategory::Structure) return false;
      if (parked_on_move(world, id)) return true;
    } else if (entity->category == EntityCategory::Unit && type->movement.is_simple_deployer) {
      if (parked_on_move(world, id)) return true;
    }
    return type->combat.opportunity_fire;
  }
  if (type->combat.opportunity_fire) return true;
  // From here on only Guard is left: an object on Harvest without opportunity fire is refused
  // here.
  if (mission != kMissionGuard) return false;
  // The deploy weapon is the primary until deploy-fire types are read.
  constexpr std::uint32_t kDeployWeapon = 0;
  const auto& target = entity->attack_target.target;
  if (!target_scan::fire_subject(world, rules, id, target, kDeployWeapon)) return true;
  const auto* weapon = target_scan::weapon_at_index(world, rules, id, kDeployWeapon);
  if (weapon == nullptr || !weapon->area_fire) return true;
  // An area-fire weapon at index 0 blocks the scan only when it is also the one that would be
  // chosen: a selected index of 1 passes, 0 does not.
  return target_scan::select_weapon(world, rules, id, target) != kDeployWeapon;
}

bool passive_block_acts(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr) return false;
  if (entity->seldom->mega_mission.attack_move) return true;
  if (!scans_passively(entity->mission.current)) return false;
  return passive_acquire_gate(world, rules, id, entity->mission.current);
}

bool parked_on_move(const Simulation& world, std::uint64_t id) {
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr || !entity->navigation.nav_com) return false;
  // A destination that is not a cell never counts as parked; for a cell only rx and ry are
  // compared, not the height.
  const auto* cell = std::get_if<components::NavCell>(&entity->navigation.nav_com->value);
  return cell != nullptr && cell->rx == entity->position.rx && cell->ry == entity->position.ry;
}

void commit_empty_passive_scan(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                               combat::greatest_threat::ThreatScanOutcome outcome) {
  const GameEntity* entity = world.substrate.store.get(id);
  const std::int32_t delay = entity != nullptr && entity->mission.current == kMissionAreaGuard
                                 ? rules.general.guard_area_targeting_delay
                                 : rules.general.normal_targeting_delay;
  // Drawn even when the object or its row is missing, so the generator advances by one step either
  // way. A delay of 30 gives a timer of 30 to 32 frames.
  const std::int32_t r = world.scenario_rng.next_range_i32_inclusive(0, 2);
  const auto now = static_cast<std::int32_t>(world.session.binary_frame);
  if (auto* row = world.substrate.store.passive_scan_mut(id)) {
    row->timer = timer::CdTimer::started(now, delay + r);
    row->last_scan_frame = world.session.binary_frame;
  }
  combat::greatest_threat::commit_threat_scan(world, id, std::move(outcome));
}

}  // namespace sim::world::techno_ai::passive_scan
