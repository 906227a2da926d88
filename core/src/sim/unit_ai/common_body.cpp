/*
 * Runs the healing that follows an object's mission and acquisition, then the spawn manager's turn
 * and the queued follow-ups. On a crate-heal frame the passengers are healed first and then the
 * object itself; the house heal comes after and sees the health the crate heal left. Each gain is
 * capped at the missing health, and objects at zero health or below are skipped. house_heals
 * repeats the conditions of house_heal_arm without changing anything, so the two must be changed
 * together.
 */
#include "sim/unit_ai/common_body.h"

#include <algorithm>
#include <limits>
#include <span>
#include <variant>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/houses.h"
#include "sim/unit_ai/common_steps.h"
#include "sim/unit_ai/visit_report.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::unit_ai {

namespace {

namespace world_reads = world::world_reads;

using game_entity::GameEntity;
using map::entities::EntityCategory;

constexpr std::int32_t kCrateHealFrames = 45;

// The product of two int32 values always fits in 64 bits, so it is formed there and only then
// clamped.
std::int32_t saturating_mul(std::int32_t a, std::int32_t b) {
  const std::int64_t p = std::int64_t{a} * std::int64_t{b};
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(p, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The frame is a multiple of the frames value; 0 switches the heal off.
// In 64 bits, so the minimum frame over -1 does not overflow.
bool every(std::int32_t frame, std::int32_t frames) { return frames != 0 && std::int64_t{frame} % frames == 0; }

// Slot 3 of the extra levels is the one the crate heal reads; level 0 means no crate heal.
std::uint16_t crate_heal_level(const GameEntity& e) { return e.seldom->crate_multipliers->extra_levels[3]; }

// The lower bound keeps a heal from reviving a dead object, and the upper bound makes strength
// minus health positive wherever a gain is capped by it.
bool damaged(std::int32_t health, std::int32_t strength) { return health > 0 && health < strength; }

struct ArmRules {
  std::int32_t frames;
  std::int32_t amount;
};

ArmRules arm_rules(const rules::ruleset::RuleSet& rules, HealArm arm) {
  return arm == HealArm::Units
             ? ArmRules{rules.general.self_heal_unit_frames, rules.general.self_heal_unit_amount}
             : ArmRules{rules.general.self_heal_infantry_frames, rules.general.self_heal_infantry_amount};
}

std::int32_t house_counter(const house::HouseState& house, HealArm arm) {
  return arm == HealArm::Units ? house.self_heal_units : house.self_heal_infantry;
}

// The crate heal of each passenger of a transport, in its hold's order.
void crate_heal_passengers(Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& carrier) {
  const auto* transport = std::get_if<passenger::Transport>(&carrier.passenger_role->role);
  if (transport == nullptr) return;
  // The hold's list is copied, so the loop does not depend on the carrier while it changes other
  // entities in the store. Only the carrier's own passengers are visited, not those inside a
  // passenger.
  const std::vector<std::uint64_t> passengers = transport->cargo.passengers;
  for (const std::uint64_t id : passengers) {
    const GameEntity* p = world.substrate.store.get(id);
    if (p == nullptr) continue;
    const rules::object_type::ObjectType* type = world_reads::object_type_of(world, rules, *p);
    if (type == nullptr) continue;
    const std::uint16_t level = crate_heal_level(*p);
    const std::int32_t strength = type->role.strength;
    if (level == 0 || !damaged(p->health.current, strength)) continue;
    const std::int32_t gain = std::min(crate_heal_amount(strength, level), strength - p->health.current);
    world.substrate.store.get_mut(id)->health.current += gain;
  }
}

}  // namespace

std::optional<HealArm> heal_arm_of(const GameEntity& object, const rules::object_type::ObjectType& type) {
  if (object.category == EntityCategory::Infantry) return HealArm::Infantry;
  if (object.category == EntityCategory::Unit) return type.role.organic ? HealArm::Infantry : HealArm::Units;
  return std::nullopt;
}

// Strength 300 at level 2 gives 2 x 300 x 2 / 100 = 12, while strength 20 at level 1 gives 40 /
// 100 = 0, raised to 1. Because of that floor even level 0 would yield 1, so callers must rule it
// out first.
std::int32_t crate_heal_amount(std::int32_t strength, std::uint16_t level) {
  return std::max(saturating_mul(saturating_mul(2, strength), level) / 100, 1);
}

bool crate_heal_frame(const Simulation& world, std::int32_t frame) {
  return world.session.rule_policy.uses_room_options() && world.session.game_options.extra_upgrade_crates &&
         every(frame, kCrateHealFrames);
}

void house_heal_arm(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id, HealArm arm,
                    std::int32_t frame) {
  const ArmRules arm_rule = arm_rules(rules, arm);
  // The frame test comes first, so on most frames with a longer interval no entity or house is
  // looked up.
  if (!every(frame, arm_rule.frames)) return;
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return;
  const rules::object_type::ObjectType* type = world_reads::object_type_of(world, rules, *e);
  // The caller runs both arms for every object; this comparison lets at most one of them act, and
  // neither for a structure or aircraft.
  if (type == nullptr || heal_arm_of(*e, *type) != arm) return;
  const std::int32_t strength = type->role.strength;
  if (!damaged(e->health.current, strength)) return;
  const house::HouseState* owner = world.houses.get(e->owner);
  if (owner == nullptr) return;
  const std::int32_t counter = house_counter(*owner, arm);
  if (counter <= 0) return;
  // A counter of 3 and an amount of 5 offer 15, but an object at 92 of 100 gains only 8. The
  // product saturates, so large rule values cannot wrap into a loss.
  const std::int32_t gain = std::min(saturating_mul(counter, arm_rule.amount), strength - e->health.current);
  world.substrate.store.get_mut(id)->health.current += gain;
}

bool house_heals(const Simulation& world, const GameEntity& object, const rules::object_type::ObjectType& type,
                 std::int32_t frame, const rules::ruleset::RuleSet& rules) {
  if (!damaged(object.health.current, type.role.strength)) return false;
  const std::optional<HealArm> arm = heal_arm_of(object, type);
  // The arm must be known before the frame can be tested, because each arm has its own interval.
  if (!arm || !every(frame, arm_rules(rules, *arm).frames)) return false;
  const house::HouseState* owner = world.houses.get(object.owner);
  return owner != nullptr && house_counter(*owner, *arm) >= 1;
}

StepResult<bool> techno_after_acquisition(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool resting,
                                          VisitReport&, SpawnTurns* spawns) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return false;
  // A resting object passes even when it is not alive; only one that is not resting ends its turn
  // here.
  if (!resting && !e->lifecycle.object_alive) return false;
  const rules::ruleset::RuleSet& rules = inputs.rules;
  // Without Onyx a resting object skips the heals; with it a crashing or
  // sinking object does.
  const bool heals = rules.onyx_plays ? !e->crash.crashing && !e->sinking.active : !resting;
  if (heals) {
    const std::int32_t frame = world_reads::frame_of(world);
    const rules::object_type::ObjectType* type = world_reads::object_type_of(world, rules, *e);
    if (crate_heal_frame(world, frame)) {
      crate_heal_passengers(world, rules, *e);
      // The entity is fetched again because healing the passengers goes through the store's
      // mutable access.
      e = world.substrate.store.get(id);
      if (e == nullptr) return false;
      const std::uint16_t level = crate_heal_level(*e);
      if (type != nullptr && level != 0 && damaged(e->health.current, type->role.strength)) {
        const std::int32_t strength = type->role.strength;
        // At 90 of 100 with level 3 the crate heal adds 6, giving 96, so a house heal on the same
        // frame can add at most 4.
        const std::int32_t gain = std::min(crate_heal_amount(strength, level), strength - e->health.current);
        world.substrate.store.get_mut(id)->health.current += gain;
      }
    }
    // The Helios variant of the house heal counts its contributors itself;
    // until it lands a Helios match heals no object from its house.
    if (!rules.helios_plays) {
      // Both calls are made without asking which arm fits, as each checks that itself and leaves
      // the object alone if it belongs to the other.
      house_heal_arm(world, rules, id, HealArm::Units, frame);
      house_heal_arm(world, rules, id, HealArm::Infantry, frame);
    }
  }
  // A resting object gets neither a spawn turn nor follow-ups from this call. The spawn manager
  // goes first, so follow-ups it queues can be applied in the same turn, and a failure while
  // applying them is handed to the caller as an error, not as false.
  if (!resting) {
    if (spawns != nullptr) spawns->spawn_manager_turn(world, inputs, id);
    if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  }
  return true;
}

}  // namespace sim::unit_ai
