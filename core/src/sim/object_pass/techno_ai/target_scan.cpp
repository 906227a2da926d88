/*
 * Picks an object's weapon, judges whether it may fire at a target, and searches for and assigns a
 * new target. scan is the entry: it wraps the object in a WorldScan, and retaliate_and_scan
 * restarts the timer, drops a passively found target that no longer serves, and searches if none
 * is left. Searches go through take_or_scan, which prefers an answer computed ahead and commits
 * either kind the same way. The constant queries look the object up by id on each call and have a
 * fixed answer for a missing one.
 */
#include "sim/object_pass/techno_ai/target_scan.h"

#include <algorithm>

#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/damage_estimate.h"
#include "sim/combat/greatest_threat_candidate.h"
#include "sim/combat/in_range.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/object_pass/techno_ai/scan_batch.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world::techno_ai::target_scan {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;

constexpr std::int32_t kMissionAreaGuard = 11;

combat::combat_weapon::CombatKind kind_of(EntityCategory category) {
  switch (category) {
    case EntityCategory::Structure:
      return combat::combat_weapon::CombatKind::Building;
    case EntityCategory::Aircraft:
      return combat::combat_weapon::CombatKind::Aircraft;
    case EntityCategory::Infantry:
      return combat::combat_weapon::CombatKind::Infantry;
    case EntityCategory::Unit:
      return combat::combat_weapon::CombatKind::Unit;
  }
  // Reached only by a value outside the four categories, which then counts as a unit.
  return combat::combat_weapon::CombatKind::Unit;
}

// Either both pointers are set or neither is, so callers test entity alone.
struct Scanner {
  const GameEntity* entity = nullptr;
  const ObjectType* type = nullptr;
};

Scanner find(const Simulation& world, const RuleSet& rules, std::uint64_t id) {
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr) return {};
  const ObjectType* type = combat::fire_error_world::type_of(world, rules, *entity);
  if (type == nullptr) return {};
  return {entity, type};
}

// A null weapon gives a null warhead, so the result of weapon_at_index can be passed in unchecked.
const rules::warhead_type::WarheadType* warhead_of_weapon(const RuleSet& rules,
                                                          const rules::weapon_type::WeaponType* weapon) {
  return weapon != nullptr ? combat::combat_weapon::warhead_of(rules, *weapon) : nullptr;
}

}  // namespace

// Gathers facts on the scanner and the target and leaves the choice to what_weapon_should_i_use.
// The result is always a usable number: a missing scanner or type gives 0.
std::uint32_t select_weapon(const Simulation& world, const RuleSet& rules, std::uint64_t scanner,
                            const std::optional<TargetKind>& target) {
  const Scanner s = find(world, rules, scanner);
  if (s.entity == nullptr) return 0;
  combat::combat_weapon::AttackerFacts facts;
  facts.rank = combat::combat_weapon::rank_of(s.entity->veterancy.raw.bits());
  // An object without an ammo record is passed on as -1.
  facts.ammo = s.entity->ammo() ? s.entity->ammo()->current : -1;
  facts.current_weapon_number = s.entity->current_weapon_number();
  facts.kind = kind_of(s.entity->category);
  // Stays empty for no target and also for an object that is no longer stored, so the choice is
  // then made as if there were no target.
  std::optional<combat::combat_weapon::TargetFacts> target_facts;
  if (target) {
    combat::combat_weapon::TargetFacts t;
    if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target)) {
      if (const GameEntity* found = world.substrate.store.get(entity->id)) {
        t.techno = true;
        t.type = combat::fire_error_world::type_of(world, rules, *found);
        t.high_flying = combat::in_range::is_airborne(*found);
        t.on_bridge = found->on_bridge.value;
        // The same house is tested first, so own objects count as allied whatever the alliance
        // table holds.
        t.allied = found->owner == s.entity->owner ||
                   world.house_alliances.is_allied(world.interner, s.entity->owner, found->owner);
        t.kind = kind_of(found->category);
        target_facts = t;
      }
    } else {
      const auto& cell = std::get<combat::attack_target::CellTarget>(*target);
      t.cell = true;
      // Without a terrain grid, or for a cell the grid does not have, the land type keeps its
      // default.
      if (const auto* grid = world.resolved_terrain_grid()) {
        if (const auto* resolved = grid->cell(cell.x, cell.y)) t.land_type = resolved->land_type;
      }
      target_facts = t;
    }
  }
  const std::int32_t index = combat::combat_weapon::what_weapon_should_i_use(rules, *s.type, facts, target_facts);
  // A negative choice becomes 0, since a plain cast would turn -1 into 4294967295.
  return index < 0 ? 0 : static_cast<std::uint32_t>(index);
}

const rules::weapon_type::WeaponType* weapon_at_index(const Simulation& world, const RuleSet& rules,
                                                      std::uint64_t scanner, std::uint32_t index) {
  const Scanner s = find(world, rules, scanner);
  // An index above INT32_MAX would turn negative in the cast below, so it is refused first.
  if (s.entity == nullptr || index > static_cast<std::uint32_t>(INT32_MAX)) return nullptr;
  const auto record = combat::combat_weapon::weapon_for_index(
      *s.type, combat::combat_weapon::rank_of(s.entity->veterancy.raw.bits()), static_cast<std::int32_t>(index));
  return record ? combat::combat_weapon::resolve(rules, *record) : nullptr;
}

// None means only that the scanner or its type is missing. The target is not checked here, so a
// subject may well hold an empty or vanished target.
std::optional<combat::fire_error_world::FireSubject> fire_subject(const Simulation& world, const RuleSet& rules,
                                                                  std::uint64_t scanner,
                                                                  const std::optional<TargetKind>& target,
                                                                  std::uint32_t index) {
  const Scanner s = find(world, rules, scanner);
  if (s.entity == nullptr) return std::nullopt;
  return combat::fire_error_world::FireSubject{
      world, rules, *s.entity, *s.type, target, index, static_cast<std::int32_t>(world.session.binary_frame)};
}

// Answers for range alone; a weapon that may not fire for another reason can still give true.
bool can_fire_at(const Simulation& world, const RuleSet& rules, std::uint64_t scanner,
                 const std::optional<TargetKind>& target, std::uint32_t index) {
  const auto subject = fire_subject(world, rules, scanner, target, index);
  return subject && combat::fire_error_world::in_range(*subject);
}

FireError fire_error_at(const Simulation& world, const RuleSet& rules, std::uint64_t scanner,
                        const std::optional<TargetKind>& target, std::uint32_t index, bool check_range) {
  const auto subject = fire_subject(world, rules, scanner, target, index);
  // A missing scanner reads as Illegal, so callers that refuse on that error need no check of
  // their own.
  return subject ? combat::fire_error_world::fire_error(*subject, check_range) : FireError::Illegal;
}

FireError selected_weapon_fire_error(const Simulation& world, const RuleSet& rules, std::uint64_t scanner,
                                     const std::optional<TargetKind>& target, bool check_range) {
  return fire_error_at(world, rules, scanner, target, select_weapon(world, rules, scanner, target), check_range);
}

// Applies only with NPatch rules declared; otherwise the answer is false at once. The weapon is
// the one the scanner would choose against this very target.
bool selected_warhead_type_immune(const Simulation& world, const RuleSet& rules, std::uint64_t scanner,
                                  std::uint64_t target) {
  if (!rules.npatch_declared) return false;
  const TargetKind aim = combat::attack_target::EntityTarget{target};
  const auto* warhead =
      warhead_of_weapon(rules, weapon_at_index(world, rules, scanner, select_weapon(world, rules, scanner, aim)));
  if (warhead == nullptr) return false;
  const GameEntity* found = world.substrate.store.get(target);
  const ObjectType* type = found ? combat::fire_error_world::type_of(world, rules, *found) : nullptr;
  if (type == nullptr) return false;
  // Each immunity counts only against its own kind of warhead: a type immune to poison is still
  // open to a radiation warhead unless it is immune to that too.
  return (type->combat.immune_to_poison && warhead->poison) ||
         (type->combat.immune_to_psionic_weapons && warhead->psychic_damage) ||
         (warhead->radiation && type->combat.immune_to_radiation);
}

EngageCheck engage_check(const Simulation& world, const RuleSet& rules, std::uint64_t scanner,
                         const std::optional<TargetKind>& target) {
  EngageCheck check;
  // One index serves the fire error, the immunity and the range below, so all three speak of the
  // same weapon.
  const std::uint32_t index = select_weapon(world, rules, scanner, target);
  const auto subject = fire_subject(world, rules, scanner, target, index);
  // Range is left out of the error because in_range reports it separately.
  check.error = subject ? combat::fire_error_world::fire_error(*subject, false) : FireError::Illegal;
  if (target) {
    if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target)) {
      const GameEntity* found = world.substrate.store.get(entity->id);
      const ObjectType* type = found ? combat::fire_error_world::type_of(world, rules, *found) : nullptr;
      const auto* warhead = warhead_of_weapon(rules, weapon_at_index(world, rules, scanner, index));
      // Set only for an object as target; for a cell or no target the default stands. A target
      // that has vanished is not immune.
      check.immune = type != nullptr && combat::combat_weapon::verses_is_zero(warhead, *type);
    }
  }
  check.in_range = subject && combat::fire_error_world::in_range(*subject);
  return check;
}

// The first value is range alone, the second whether the weapon could fire now with range
// included. A target in range that may not be fired at for another reason gives true and false.
std::pair<bool, bool> target_check(const Simulation& world, const RuleSet& rules, std::uint64_t scanner,
                                   const std::optional<TargetKind>& target) {
  const std::uint32_t index = select_weapon(world, rules, scanner, target);
  const auto subject = fire_subject(world, rules, scanner, target, index);
  if (!subject) return {false, false};
  return {combat::fire_error_world::in_range(*subject),
          combat::fire_error_world::fire_error(*subject, true) == FireError::Ok};
}

// Decides whether the object may look for targets at all, before any mission is considered. The
// tests only read, and the first that fails settles it.
bool can_acquire_target(const Simulation& world, const RuleSet& rules, std::uint64_t id) {
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr) return false;
  if (rules.onyx_form() && entity->driver_killed()) return false;
  // A slave that has an owner never acquires targets by itself.
  if (entity->seldom->slave->owner) return false;
  const ObjectType* type = combat::fire_error_world::type_of(world, rules, *entity);
  if (type == nullptr || !type->combat.can_passive_aquire) return false;
  // The world keeps no occupant lists yet: a garrisonable building holds
  // nobody.
  if (entity->category == EntityCategory::Structure && type->building_services.can_be_occupied) return false;
  // Only engineers of a human house are refused here; those of a computer house, or with no house
  // found, go on to the weapon test.
  if (entity->category == EntityCategory::Infantry && type->transport.engineer) {
    const auto* house = world.houses.get(entity->owner);
    if (house != nullptr && house->is_human) return false;
  }
  // The rank is passed along, so whether the object counts as armed may depend on its veterancy.
  return combat::greatest_threat::is_armed(rules, *type, combat::combat_weapon::rank_of(entity->veterancy.raw.bits()));
}

// Takes a constant world and commits nothing, which lets compute_scan run it on worker threads.
// Whoever uses the outcome has to commit it.
ThreatScanOutcome threat_scan(const Simulation& world, const RuleSet& rules, std::uint64_t scanner,
                              const ScanRequest& request, const std::optional<ScanPosition>& centre) {
  return combat::greatest_threat::greatest_threat_for_entity(world, rules, scanner, request, centre);
}

namespace {

// The batch's answer when it holds one that still stands, else a direct
// scan; the outcome is committed.
std::optional<TargetKind> take_or_scan(Simulation& world, const RuleSet& rules, std::uint64_t scanner,
                                       const ScanRequest& request, const std::optional<ScanPosition>& centre,
                                       bool direct) {
  if (scan_batch::ScanBatch* batch = scan_batch::current_batch(world)) {
    // Taking can consume the batch's entry even when it is refused; the search below then runs
    // directly, so the caller sees no difference.
    if (auto taken = scan_batch::take_batched_scan(world, *batch, rules, scanner, direct, request, centre)) {
      // A taken outcome passes through the same commit as a fresh one, so what follows does not
      // depend on where it came from.
      return combat::greatest_threat::commit_threat_scan(world, scanner, std::move(*taken));
    }
  }
  return combat::greatest_threat::commit_threat_scan(world, scanner,
                                                     threat_scan(world, rules, scanner, request, centre));
}

}  // namespace

// Marks the ask as a pass scan, so it can only match answers computed with direct false. The
// centre must equal the recorded one as well, and none matches only none.
std::optional<TargetKind> batched_greatest_threat(Simulation& world, const RuleSet& rules, std::uint64_t scanner,
                                                  const ScanRequest& request,
                                                  const std::optional<ScanPosition>& centre) {
  return take_or_scan(world, rules, scanner, request, centre, false);
}

std::optional<TargetKind> direct_greatest_threat(Simulation& world, const RuleSet& rules, std::uint64_t scanner,
                                                 const ScanRequest& request) {
  const GameEntity* entity = world.substrate.store.get(scanner);
  if (entity == nullptr) return std::nullopt;
  // Built as in scanner_centre, so that an unmoved scanner gets exactly the centre recorded with
  // its answer. A change to one of the two would make the batch's direct answers miss.
  const auto xy = movement::ground_pose::position_world_xy(entity->position);
  const ScanPosition centre{xy.x, xy.y,
                            movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(*entity),
                                                                          world.resolved_terrain_grid())};
  // The true flag keeps this ask from using up an answer meant for the object's pass scan.
  return take_or_scan(world, rules, scanner, request, centre, true);
}

void WorldScan::assign_target(const std::optional<TargetKind>& target) {
  // Does nothing if the object is gone; passing none clears the target.
  if (GameEntity* entity = world_.substrate.store.get_mut(scanner_)) entity->attack_target.target = target;
}

void WorldScan::distribute_fire() {
  GameEntity* entity = world_.substrate.store.get_mut(scanner_);
  if (entity == nullptr) return;
  auto& state = entity->seldom->distributed_fire.write();
  const auto chosen = state.select();
  // The choice may be something other than a target, or an empty one; in both cases the present
  // target stays.
  if (const auto* target = std::get_if<game_entity::distributed_fire::Target>(&chosen); target && *target) {
    assign_target(*target);
  }
}

bool WorldScan::distributed_fire() const {
  const ObjectType* type = combat::fire_error_world::type_of(world_, rules_, entity());
  return type != nullptr && type->combat.distributed_fire;
}

bool WorldScan::passively_acquired() const {
  const auto row = world_.substrate.store.passive_scan(scanner_);
  // An object without a row counts as not passively acquired, so its target is left alone.
  return row && row->acquired;
}

void WorldScan::debit(const TargetKind& target, std::int32_t amount) {
  const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&target);
  // A cell has no health, and an object that is gone takes no debit.
  if (entity == nullptr || !world_.substrate.store.contains(entity->id)) return;
  world_.substrate.store.debit_estimated_health(entity->id, amount);
}

// The scanner must be present for the whole scan; its absence is a broken invariant and not a case
// to handle. Callers fetch the entity anew after changes instead of holding on to it.
const GameEntity& WorldScan::entity() const {
  const GameEntity* entity = world_.substrate.store.get(scanner_);
  if (entity == nullptr) util::invariant_failed("the scanning object stays present");
  return *entity;
}

// Works in a fixed order: draw and timer, check of the old target, search, then the debit. Keep
// the draw ahead of the search, which may use random numbers itself. The result is true for any
// target held at the end, including an old one that was kept.
bool retaliate_and_scan(WorldScan& host, const ScanRequest& request) {
  Simulation& world = host.world();
  const RuleSet& rules = host.rules();
  const std::uint64_t id = host.scanner();
  const auto now = static_cast<std::int32_t>(world.session.binary_frame);

  // The passive-scan timer restarts with one draw, also when nothing is found.
  const std::int32_t r = world.scenario_rng.next_range_i32_inclusive(0, 2);
  // Area Guard has its own delay. With a delay of 40 and a draw of 2 the timer runs 42 frames.
  const std::int32_t delay = host.entity().mission.current == kMissionAreaGuard
                                 ? rules.general.guard_area_targeting_delay
                                 : rules.general.normal_targeting_delay;
  if (auto* row = world.substrate.store.passive_scan_mut(id)) {
    row->last_scan_frame = static_cast<std::uint32_t>(now);
    row->timer = timer::CdTimer::started(now, delay + r);
  }

  // Only a target the object found by itself is checked again; one given in another way stays, and
  // the search below is then skipped.
  if (host.entity().attack_target.target && host.passively_acquired()) {
    const auto target = host.entity().attack_target.target;
    const auto subject = fire_subject(world, rules, id, target, select_weapon(world, rules, id, target));
    if (!subject) {
      host.assign_target(std::nullopt);
    } else {
      const FireError e = combat::fire_error_world::fire_error(*subject, true);
      // Range is part of this check, so a passive target that has left weapon range is dropped.
      // Errors other than these two and Cannot keep the target.
      if (e == FireError::Illegal || e == FireError::OutOfRange) {
        host.assign_target(std::nullopt);
      } else if (e == FireError::Cannot && !host.entity().spawn_manager.has_value()) {
        host.assign_target(std::nullopt);
      }
      // A carrier keeps its target; clearing its spawns' targets waits for
      // the spawn manager's turn.
    }
  }

  // Tested again after the check above, so an object that has just dropped its target looks for a
  // new one in the same call.
  if (!host.entity().attack_target.target) {
    const auto found = batched_greatest_threat(world, rules, id, request, host.centre());
    // For distributed fire the found target is not assigned directly; the object's own
    // distributed-fire state picks one, and no damage is debited.
    if (host.distributed_fire()) {
      host.distribute_fire();
    } else {
      if (found) host.assign_target(found);
      const auto& now_target = host.entity().attack_target.target;
      // Chosen after the assignment, because the weapon depends on the target now held.
      const std::uint32_t index = select_weapon(world, rules, id, now_target);
      // Only a stored object goes on to the debit; a found cell is assigned but has no health to
      // estimate.
      if (const auto* entity = found ? std::get_if<combat::attack_target::EntityTarget>(&*found) : nullptr;
          entity != nullptr && world.substrate.store.contains(entity->id)) {
        if (const auto* weapon = weapon_at_index(world, rules, id, index)) {
          const auto* projectile = combat::combat_weapon::projectile_of(rules, *weapon);
          // A weapon whose projectile does not resolve counts as accurate. An inaccurate
          // projectile debits nothing.
          if (projectile == nullptr || !projectile->inaccurate) {
            // The estimate is taken off as soon as the target is assigned, before a shot is fired.
            // A target that was merely kept is not debited again, as this lies inside the search
            // branch.
            host.debit(*found, combat::damage_estimate::estimated_damage_on(world, rules, id, entity->id, *weapon));
          }
        }
      }
    }
  }
  return host.entity().attack_target.target.has_value();
}

bool scan(Simulation& world, std::uint64_t scanner, const RuleSet& rules, const ScanRequest& request,
          std::optional<ScanPosition> centre) {
  const GameEntity* entity = world.substrate.store.get(scanner);
  if (entity == nullptr) return false;
  // Under these rules a frozen object leaves before the draw, so its timer, its target and the
  // random generator all stay as they were.
  if (rules.zavido_plays) {
    const ObjectType* type = combat::fire_error_world::type_of(world, rules, *entity);
    if (type != nullptr && type->transport.freeze.frozen) return false;
  }
  // The host lives for this one scan and carries the centre to the search, where it must match the
  // batch's for an answer to be taken.
  WorldScan host(world, rules, scanner, centre);
  return retaliate_and_scan(host, request);
}

}  // namespace sim::world::techno_ai::target_scan
