/*
 * Picks and queues the mission an infantry falls back to when it runs out of work, and decides
 * whether a guarding computer infantry deploys instead of waiting its usual delay. The idle entry
 * runs the movement's base step, gathers the object's target, destination and missions, and passes
 * them to a selection that reads only its arguments. The result then goes past the extension
 * decision before it is queued through the authority. Calls through the neighbours may remove the
 * object, so its pointer is fetched again or its presence checked after them. The automatic deploy
 * is a separate path that answers a delay rather than a mission.
 */
#include "sim/unit_ai/idle_mode.h"

#include <optional>
#include <string_view>
#include <variant>

#include "rules/mission_data.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/combat/veterancy.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/house/houses.h"
#include "sim/movement/motion_query.h"
#include "sim/unit_ai/common_steps.h"
#include "sim/unit_ai/foot_dispatch.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/lepton.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::unit_ai {

namespace {

using game_entity::GameEntity;

constexpr std::int32_t kEaten = 9;
constexpr std::int32_t kUnload = 16;
constexpr std::int32_t kPatrol = 25;
constexpr std::int32_t kDeliberate = 28;
constexpr std::int32_t kQueueNone255 = 255;
// Sign, exponent and mantissa masks of a 32-bit IEEE float, for comparing raw veterancy bits
// without float arithmetic.
constexpr std::uint32_t kSignBit = 0x80000000;
constexpr std::uint32_t kExponent = 0x7F800000;
constexpr std::uint32_t kMantissa = 0x007FFFFF;

// At least the threshold, as the float compares: never for a negative
// value or a NaN.
bool at_least(std::uint32_t bits, std::uint32_t threshold) {
  // The sign must be tested first: as an unsigned number a negative float's pattern is larger than
  // that of a positive one and would pass the last compare.
  if ((bits & kSignBit) != 0) return false;
  // A full exponent with a non-zero mantissa is a NaN. Infinity has a zero mantissa and goes on to
  // the compare.
  if ((bits & kExponent) == kExponent && (bits & kMantissa) != 0) return false;
  // Bit patterns of non-negative floats sort like their values: 1.5 is 0x3FC00000 and 1.0 is
  // 0x3F800000, so 1.5 passes a threshold of 1.0.
  return bits >= threshold;
}

// The two missions an infantry keeps while it has a target or a destination, where others become
// Attack or Move.
bool special(std::int32_t mission) { return mission == kCapture || mission == kSabotage; }

constexpr std::string_view kLogTarget = "idle_mode";
constexpr std::int32_t kDoDeploy = 27;

// A target's point in leptons: an object's position, a cell's centre; none
// for an object not stored.
std::optional<movement::ground_pose::WorldXy> point_of(const Simulation& world,
                                                       const combat::attack_target::TargetKind& target) {
  if (const auto* object = std::get_if<combat::attack_target::EntityTarget>(&target)) {
    const GameEntity* e = world.substrate.store.get(object->id);
    if (e == nullptr) return std::nullopt;
    return movement::ground_pose::position_world_xy(e->position);
  }
  const auto& cell = std::get<combat::attack_target::CellTarget>(target);
  // A cell is 256 leptons wide, so cell 3 has its centre at 3 * 256 + 128 = 896.
  return movement::ground_pose::WorldXy{cell.x * 256 + 128, cell.y * 256 + 128};
}

// Compares whole cells, so where the points lie inside the cell makes no difference.
bool same_cell(const movement::ground_pose::WorldXy& a, const movement::ground_pose::WorldXy& b) {
  return util::lepton::lepton_to_cell_packed(a.x) == util::lepton::lepton_to_cell_packed(b.x) &&
         util::lepton::lepton_to_cell_packed(a.y) == util::lepton::lepton_to_cell_packed(b.y);
}

}  // namespace

// The first part makes a choice from target, destination and reference mission, in that order; the
// checks on the current mission at the end can still override it. An infantry with a target,
// reference Capture and current Guard gets Capture; a vehicle with only a destination gets Move.
std::int32_t foot_enter_idle_mode_selection(const rules::mission_data::MissionControl& control, bool infantry,
                                            std::int32_t current, bool has_target, bool has_navigation,
                                            std::int32_t reference, std::int32_t guard_pick) {
  // Only an infantry can turn the idle entry's answer to false; a vehicle in the same case is just
  // left alone.
  const std::int32_t untouched = infantry ? kLeaveFalse : kLeaveAlone;
  if (reference == kDeliberate) return kLeaveAlone;
  std::int32_t choice = guard_pick;
  // A vehicle's target is not looked at here: without a destination it goes on to the reference
  // checks and may end with the guard pick.
  if (infantry && has_target) {
    choice = special(reference) ? reference : kAttack;
  } else if (has_navigation) {
    choice = infantry && special(reference) ? reference : kMove;
  } else if (reference != kNoMission) {
    if (reference == kAreaGuard) return untouched;
    // The current mission indexes the table, so none (-1) must be kept out. An object whose Guard
    // is only queued therefore still gets the guard pick.
    if (current != kNoMission) {
      const rules::mission_data::MissionControlEntry& entry = control.entries[static_cast<std::size_t>(current)];
      if (reference == kGuard || entry.zombie || entry.paralyzed) return untouched;
    }
  }
  // These stand after the choice so that even a target or a destination does not pull the object
  // out of the missions named here.
  if (current == kAreaGuard || current == kPatrol) return kLeaveAlone;
  if (!infantry && (current == kEaten || current == kUnload)) return kLeaveAlone;
  return choice;
}

std::int32_t infantry_idle_guard_pick(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return kGuard;
  const house::HouseState* house = world.houses.get(e->owner);
  // A house that is not found counts as human. Team membership and the
  // extension modules' claims are not known here yet: no object is in a
  // team and no owner is claimed.
  const bool human = house == nullptr || house->is_human;
  const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, inputs.rules, *e);
  if (!human) {
    // The house's IQ may equal the threshold; all three conditions must hold, and a missing type
    // fails the last one.
    const bool clever = house->current_iq >= inputs.rules.general.guard_area;
    const bool slave = e->seldom->slave->owner.has_value();
    const bool fit =
        type != nullptr && (type->primary().has_value() || type->transport.engineer || type->transport.vehicle_thief);
    return clever && !slave && fit ? kAreaGuard : kGuard;
  }
  if (type == nullptr) return kGuard;
  const std::uint32_t bits = e->veterancy.raw.bits();
  const bool elite = at_least(bits, combat::veterancy::kRawElite);
  const bool veteran = at_least(bits, combat::veterancy::kRawVeteran);
  using rules::object_type::Ability;
  // An elite object also keeps what its type grants to veterans, so both lists are tried for it,
  // while a veteran has only the veteran list.
  bool guard_area = elite && type->veteran_abilities.has(Ability::GuardArea);
  if (!guard_area) {
    if (elite) {
      guard_area = type->elite_abilities.has(Ability::GuardArea);
    } else if (veteran) {
      guard_area = type->veteran_abilities.has(Ability::GuardArea);
    }
  }
  // The type's own default gives AreaGuard at any rank, even with neither ability list granting
  // it.
  return guard_area || type->behaviour.default_to_guard_area ? kAreaGuard : kGuard;
}

bool infantry_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours) {
  const bool answer = neighbours.foot.enter_idle_mode(world, inputs, id, true);
  const GameEntity* e = world.substrate.store.get(id);
  // An object on an attack move keeps its missions: the base step's answer goes back and nothing
  // is queued.
  if (e == nullptr || e->seldom->mega_mission.attack_move) return answer;
  // The reference mission is read before the list may send the object on.
  const std::int32_t reference = mission_of(e->mission.current != kNoMission ? e->mission.current : e->mission.queued);
  if (reference != kDeliberate && !e->attack_target.target) {
    neighbours.foot.idle_navigation_list(world, inputs, id);
    if ((e = world.substrate.store.get(id)) == nullptr) return answer;
  }
  // Read after the navigation list, so a mission the list made current counts here while the
  // reference stays the earlier one.
  const std::int32_t current = mission_of(e->mission.current);
  const std::int32_t selection = foot_enter_idle_mode_selection(
      inputs.rules.mission_control, true, current, e->attack_target.target.has_value(),
      e->navigation.nav_com.has_value(), reference, infantry_idle_guard_pick(world, inputs, id));
  if (selection == kLeaveAlone) return answer;
  if (selection == kLeaveFalse) return false;
  std::int32_t mission = selection == kQueueNone255 ? kNoMission : selection;
  // The decision is given the raw selection, so it sees 255 rather than kNoMission when nothing
  // was chosen.
  if (const auto decided = neighbours.foot.idle_mission_decision(world, inputs, id, selection)) {
    // A decision naming no mission keeps the choice; one naming no such
    // mission withdraws it.
    if (*decided != kNoMission && mission_of(*decided) == kNoMission) return answer;
    if (*decided != kNoMission) mission = *decided;
  }
  // The decision may have removed the object, and a mission must not be queued for an id that is
  // no longer stored.
  if (!world.substrate.store.contains(id)) return answer;
  neighbours.authority.mission_queue_exact(world, id, mission, static_cast<std::int32_t>(world.session.binary_frame));
  return answer;
}

bool deploy_shim_desolator(const rules::object_type::ObjectType& type, bool onyx) {
  return onyx ? type.techno_combat().roles.is_desolator : type.combat.immune_to_radiation;
}

std::int32_t infantry_automatic_guard_delay(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                            std::int32_t mission, AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || world.houses.empty()) return kNoAutomaticDeploy;
  const house::HouseState* house = world.houses.get(e->owner);
  if (house == nullptr) return kNoAutomaticDeploy;
  const bool human =
      house->is_human || (world.session.rule_policy.counts_player_control_as_human() && house->player_control);
  if (human || neighbours.foot.automatic_deploy_claimed(world, id)) return kNoAutomaticDeploy;
  // The handle is kept, not just the type, because the animation sequence further down is looked
  // up by it.
  const auto handle = inputs.rules.type_handle_in_category(
      static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Infantry), world.interner.name(e->type_ref));
  if (!handle) return kNoAutomaticDeploy;
  const rules::object_type::ObjectType& type = inputs.rules.object(*handle);
  // Only a negative undeploy delay passes; a type with a delay of 0 or more is left to its normal
  // cadence.
  if (!type.building_services.deployer || !type.transport.deploy_fire || type.transport.undeploy_delay >= 0 ||
      e->navigation.nav_com) {
    return kNoAutomaticDeploy;
  }
  const auto delays = inputs.rules.ai_rules(false).ai_auto_deploy_frame_delay();
  const auto difficulty = static_cast<std::size_t>(house->difficulty);
  // A difficulty outside the table waits 0 frames instead of reading past its end.
  const std::int64_t wait = difficulty < delays.size() ? delays[difficulty] : 0;
  // The wait must be exceeded, not just reached: started at frame 1000 with a wait of 300, frame
  // 1300 still fails and 1301 passes. The sum is 64-bit so it cannot wrap.
  if (std::int64_t{e->mission.mission_start_frame} + wait >= std::int64_t{world.session.binary_frame}) {
    return kNoAutomaticDeploy;
  }
  // An object without a guard point passes; one whose guard point is an object no longer stored
  // does not.
  if (const auto& archive = e->archive_target()) {
    const auto guard_point = point_of(world, *archive);
    if (!guard_point || !same_cell(movement::ground_pose::position_world_xy(e->position), *guard_point)) {
      return kNoAutomaticDeploy;
    }
  }
  if (deploy_shim_desolator(type, inputs.rules.onyx_plays)) return kNoAutomaticDeploy;
  const std::uint8_t moving = movement::motion_query::is_moving(*e);
  if (moving == movement::motion_query::kNoAnswer) return kNoAutomaticDeploy;
  if (moving == movement::motion_query::kFalse) {
    // A refused request is only logged; the delay below is answered all the same.
    if (auto requested = neighbours.foot.infantry_request_deploy(world, inputs, id); !requested) {
      util::log::debug(kLogTarget, "{} automatic deploy: {}", id, requested.error().message());
    }
    const auto* set = inputs.rules.animation_sequence_by_handle(*handle);
    const auto* deploy = set != nullptr ? set->infantry_action(kDoDeploy) : nullptr;
    // Without a sequence or a Deploy action the delay is 0, which differs from kNoAutomaticDeploy:
    // the caller still takes it as an answer.
    return deploy != nullptr ? deploy->frames_per_facing : 0;
  }
  if (auto stopped = neighbours.foot.walk_stop_moving(world, inputs, id); !stopped) return kNoAutomaticDeploy;
  // Fetched afresh for writing, since the stop ran with the whole world in hand. It must leave the
  // infantry stored, or the invariant fails.
  GameEntity* walker = world.substrate.store.get_mut(id);
  if (walker == nullptr) util::invariant_failed("Guard Stop retains its Infantry receiver");
  auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&walker->mission_leaf);
  if (leaf == nullptr) util::invariant_failed("Infantry Mission leaf writer used for another category");
  // Set only once the stop has succeeded, so a failed stop leaves no deploy pending from here.
  leaf->pending_deploy = 1;
  return mission_delay(world, inputs, mission);
}

}  // namespace sim::unit_ai
