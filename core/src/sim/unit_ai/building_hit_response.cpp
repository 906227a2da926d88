/*
 * Answers hits on buildings in two stages. At the hit, the owner's house is notified and a
 * retaliation is queued as a pair of ids; later, apply works through the queue and lets each
 * building take the attacker as its target or turn to a random direction. Because of the delay,
 * both objects are looked up again and may be gone by then. The C4 alarm uses the same notice but
 * queues nothing.
 */
#include "sim/unit_ai/building_hit_response.h"

#include <utility>

#include "rules/object_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/house/alliances.h"
#include "sim/house/houses.h"
#include "sim/object_pass/techno_ai/target_scan.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::unit_ai {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::object_type::ObjectType;
namespace scan = world::techno_ai::target_scan;

constexpr std::int32_t kSelling = 19;

const ObjectType* building_type(const Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& e) {
  if (e.category != EntityCategory::Structure) return nullptr;
  return world::world_reads::object_type_of(world, rules, e);
}

// This silences the notice alone; a hit on such a building still queues a retaliation.
bool raises_no_notice(const ObjectType& type) {
  return type.building_services.insignificant || type.is_1x1_with_undeploy();
}

// The notice for the building's owner, located at the cell of its
// foundation's centre.
UnderAttackNotice notice_of(const Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& e,
                            std::uint8_t second) {
  // A cell is 256 units wide and the division drops the remainder: x = 2700 lies in cell 10.
  const auto at = combat::fire_error_world::entity_point(rules, world, e);
  return UnderAttackNotice{.owner = e.owner,
                           .type = e.type_ref,
                           .cell_x = static_cast<std::uint16_t>(at.x / 256),
                           .cell_y = static_cast<std::uint16_t>(at.y / 256),
                           .first = 1,
                           .second = second};
}

// An owner with no stored house counts as not human.
bool owner_is_human(const Simulation& world, intern::InternedId owner) {
  const house::HouseState* house = world.houses.get(owner);
  return house != nullptr && house->is_human;
}

}  // namespace

void building_c4_alarm(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building,
                       AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(building);
  if (e == nullptr) return;
  const ObjectType* type = building_type(world, rules, *e);
  if (type == nullptr || raises_no_notice(*type)) return;
  neighbours.buildings.notify_house_under_attack(world, notice_of(world, rules, *e, 1));
}

std::optional<UnderAttackNotice> building_hit_response(Simulation& world, const rules::ruleset::RuleSet& rules,
                                                       std::uint64_t building, std::optional<std::uint64_t> attacker,
                                                       std::uint16_t flags, AiNeighbours& neighbours,
                                                       std::vector<RetaliationFollowUp>& follow_ups) {
  // The low byte of the flags must not be zero: 0x0300 is ignored, while 0x0301 passes and puts 3
  // in the notice's second value.
  if (!attacker || !world.substrate.store.contains(*attacker) || (flags & 0xFF) == 0) return std::nullopt;
  const GameEntity* e = world.substrate.store.get(building);
  if (e == nullptr) return std::nullopt;
  const ObjectType* type = building_type(world, rules, *e);
  if (type == nullptr) return std::nullopt;
  std::optional<UnderAttackNotice> sent;
  if (!raises_no_notice(*type)) {
    sent = notice_of(world, rules, *e, static_cast<std::uint8_t>(flags >> 8));
    neighbours.buildings.notify_house_under_attack(world, *sent);
  }
  // Queued rather than run here, so the building's target and facing do not change in the middle
  // of the hit.
  follow_ups.push_back(RetaliationFollowUp{building, *attacker});
  // An empty result can still mean that a retaliation was queued, when the type raises no notice.
  return sent;
}

void building_hit_retaliation(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building,
                              std::uint64_t attacker, AiNeighbours& neighbours) {
  const GameEntity* a = world.substrate.store.get(attacker);
  if (a == nullptr) return;
  const intern::InternedId attacker_owner = a->owner;
  const bool aircraft = a->category == EntityCategory::Aircraft;
  // Recorded before the checks below, so an allied attacker or a building being sold updates it
  // too. An owner without a house index leaves the old value.
  if (const auto index = world.houses.index_of(attacker_owner)) {
    if (GameEntity* w = world.substrate.store.get_mut(building)) {
      w->building.write().building_loss_index = static_cast<std::int32_t>(*index);
    }
  }

  const GameEntity* e = world.substrate.store.get(building);
  if (e == nullptr || e->mission.current == kSelling) return;
  if (e->owner == attacker_owner || world.house_alliances.is_allied(world.interner, e->owner, attacker_owner)) return;
  // A building without a primary weapon neither targets nor turns.
  const rules::weapon_type::WeaponType* primary = scan::weapon_at_index(world, rules, building, 0);
  if (primary == nullptr) return;
  if (const auto* projectile = rules.weapon_projectile(*primary); projectile != nullptr && projectile->aa) return;
  // A current target the building can still fire at is kept, so a new attacker does not distract
  // it.
  if (const auto& target = e->attack_target.target) {
    if (scan::can_fire_at(world, rules, building, target, scan::select_weapon(world, rules, building, target))) return;
  }
  // A human owner's building takes the target only under player_return_fire; other owners'
  // buildings do so regardless. Aircraft are not targeted here and lead to the turn below.
  if (!aircraft && (!owner_is_human(world, e->owner) || rules.general.player_return_fire)) {
    neighbours.authority.assign_target(world, building, combat::attack_target::EntityTarget{attacker});
    return;
  }
  const std::int32_t frame = static_cast<std::int32_t>(world.session.binary_frame);
  const auto& facing = e->body_facing;
  // A turn still under way is left to finish, and no random number is drawn for it.
  if (static_cast<std::int16_t>(facing.rot_per_frame) > 0 && facing.time_left(frame) > 0) return;
  // The building's operational state for its mission is not held by the
  // world yet: a standing building counts as operational.
  const std::uint32_t draw = world.scenario_rng.next_u32();
  // The shift moves the draw's low byte into the high byte of the facing, which gives 256 possible
  // directions: 0x12345678 becomes 0x7800.
  world.substrate.store.get_mut(building)->body_facing.set(static_cast<std::uint16_t>(draw << 8), frame);
}

void BuildingRetaliations::building_hit_response(Simulation& world, const rules::ruleset::RuleSet& rules,
                                                 std::uint64_t building, std::uint64_t attacker, std::uint16_t flags) {
  // The qualified name reaches the free function instead of this method. The returned notice is
  // dropped, as it has already been sent.
  unit_ai::building_hit_response(world, rules, building, attacker, flags, neighbours_, pending_);
}

void BuildingRetaliations::apply(Simulation& world, const rules::ruleset::RuleSet& rules) {
  // Retaliations run in the order they were queued; one that queues more
  // (a hit it causes at once) runs them after it.
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    // Copied, because a retaliation that queues another may reallocate the list and leave a
    // reference dangling.
    const RetaliationFollowUp next = pending_[i];
    building_hit_retaliation(world, rules, next.building, next.attacker, neighbours_);
  }
  // Cleared after the loop, so entries added during it have run as well and none runs again at the
  // next call.
  pending_.clear();
}

}  // namespace sim::unit_ai
