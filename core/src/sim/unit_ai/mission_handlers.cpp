/*
 * Carries out one dispatch of the Hunt, Guard and AreaGuard missions and the infantry's extra
 * steps for attacking, sabotaging and capturing. The mission evaluators answer a delay and no
 * follow-on mission; what they change goes through the neighbours, as targets, destinations and
 * queued missions. A target search builds a request, runs the scan, commits its outcome to the
 * world and only then assigns the target found. Since such steps can change or remove the object,
 * it is looked up again by id before it is read further. Random draws come from the world's
 * generator, so their number and order are part of the result.
 */
#include "sim/unit_ai/mission_handlers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <variant>
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"

#include "sim/combat/greatest_threat.h"
#include "sim/combat/threat_mask.h"
#include "sim/combat/threat_range.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/object_pass/techno_ai/target_scan.h"
#include "sim/unit_ai/common_steps.h"
#include "sim/unit_ai/foot_dispatch.h"
#include "sim/unit_ai/idle_mode.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/native_x87/masked.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::unit_ai {

namespace {

using game_entity::GameEntity;

// The kind goes into the scan request. The hunt scan is given no position, while the area scan is
// centred on the guard point.
constexpr std::uint8_t kHuntScanKind = 2;
constexpr std::uint8_t kAreaScanKind = 1;

using combat::attack_target::CellTarget;
using combat::attack_target::EntityTarget;
using combat::attack_target::TargetKind;

// A target's point in leptons: an object's position, a cell's centre.
std::optional<movement::ground_pose::WorldXy> target_xy(const Simulation& world, const TargetKind& target) {
  if (const auto* object = std::get_if<EntityTarget>(&target)) {
    // An object that has left the store has no point, so a distance to it is none as well.
    const GameEntity* e = world.substrate.store.get(object->id);
    if (e == nullptr) return std::nullopt;
    return movement::ground_pose::position_world_xy(e->position);
  }
  const auto& cell = std::get<CellTarget>(target);
  return movement::ground_pose::WorldXy{cell.x * 256 + 128, cell.y * 256 + 128};
}

// The distance in leptons between the object and a target, or none when the target has no point or
// lies too far for 32 bits. The area guard takes none as not having strayed.
std::optional<std::int32_t> distance_to(const Simulation& world, const GameEntity& e, const TargetKind& target) {
  const std::optional<movement::ground_pose::WorldXy> to = target_xy(world, target);
  if (!to) return std::nullopt;
  const movement::ground_pose::WorldXy from = movement::ground_pose::position_world_xy(e.position);
  // Widened before subtracting, because the difference of two 32-bit coordinates may not fit in 32
  // bits.
  const std::int64_t dx = std::int64_t{from.x} - to->x;
  const std::int64_t dy = std::int64_t{from.y} - to->y;
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  if (dx < kLow || dx > kHigh || dy < kLow || dy > kHigh) return std::nullopt;
  // An approximate square root of dx * dx + dy * dy: offsets of 300 and 400 give about 500.
  return util::native_x87::sqrt_approx_length(
      std::array<std::int32_t, 2>{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)});
}

// 1.1 times the threat range, in the 53-bit arithmetic, truncated.
std::int32_t stray_limit(const Simulation& world, const FrameInputs& inputs, std::uint64_t id,
                         const TargetKind& guard_point) {
  // A guard point that is a stored object other than a building, such as a vehicle being guarded,
  // uses the fixed stray distance from the rules. Cells, buildings and objects no longer stored
  // fall through to the threat range.
  if (const auto* object = std::get_if<EntityTarget>(&guard_point)) {
    const GameEntity* point = world.substrate.store.get(object->id);
    if (point != nullptr && point->category != map::entities::EntityCategory::Structure) {
      return inputs.rules.general.guard_mode_stray;
    }
  }
  const auto range = static_cast<std::int32_t>(combat::threat_range::object_threat_range(world, inputs.rules, id));
  using util::native_x87::MaskedX87Chop53;
  // The emulated x87 product chops instead of rounding, and the conversion drops the fraction: a
  // range of 1536 gives 1689.6, so the limit is 1689. Plain double arithmetic could differ in the
  // last bit.
  const auto product = MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(range),
                                            MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(1.1)));
  return MaskedX87Chop53::ftol_i32_low_masked(product);
}

std::int32_t frame_of(const Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

// The current mission's delay, the fallback's when the object has none or
// is gone.
std::int32_t current_mission_delay(Simulation& world, const FrameInputs& inputs, std::uint64_t id,
                                   std::int32_t fallback) {
  const GameEntity* e = world.substrate.store.get(id);
  const std::int32_t current = e != nullptr ? mission_of(e->mission.current) : kNoMission;
  // The mission is read at the time of the call, so a change made earlier in the same dispatch
  // decides which Rate is used.
  return mission_delay(world, inputs, current == kNoMission ? fallback : current);
}

}  // namespace

// Only a type marked for stupid hunting turns the scan off; a missing object or type leaves it on,
// and the later steps deal with the absence.
bool hunt_scans(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return true;
  const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, inputs.rules, *e);
  return type == nullptr || !type->behaviour.stupid_hunt;
}

bool hunt_scan(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours) {
  combat::greatest_threat::ScanRequest request;
  request.kind = kHuntScanKind;
  // The scan itself only reports an outcome; the commit below writes it to the world and yields
  // the target to assign.
  auto outcome = combat::greatest_threat::greatest_threat_for_entity(world, inputs.rules, id, request);
  const std::optional<combat::attack_target::TargetKind> target =
      combat::greatest_threat::commit_threat_scan(world, id, std::move(outcome));
  // Finding nothing does not clear a target the object already has.
  if (target) neighbours.authority.assign_target(world, id, target);
  const GameEntity* e = world.substrate.store.get(id);
  // The object is asked rather than the scan, so a hunter that kept an earlier target counts as
  // having found one, and one whose new target did not hold does not.
  return e != nullptr && e->attack_target.target.has_value();
}

namespace {

// Where a computer hunter in a campaign marches when it found nothing: the
// player's base (its alternate centre, else its centre), in the map's
// native cell form; none for a human owner, outside a campaign or when the
// player's house has no base.
std::optional<CellTarget> campaign_march_goal(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  // Outside a campaign there is no march, whoever owns the hunter.
  if (e == nullptr || world.session.game_mode != scenario_session::ScenarioGameMode::Campaign) return std::nullopt;
  // An owner that is not found is not treated as human, so its hunter may still march.
  if (const auto* owner = world.houses.get(e->owner)) {
    const bool human =
        owner->is_human || (world.session.rule_policy.counts_player_control_as_human() && owner->player_control);
    if (human) return std::nullopt;
  }
  if (!world.session.view.current_house) return std::nullopt;
  const auto* view = world.houses.get(intern::InternedId{*world.session.view.current_house});
  if (view == nullptr) return std::nullopt;
  // Cell 0, 0 stands for no base: an alternate centre there falls back to the base centre, and if
  // that is unset or also 0, 0 there is no goal.
  const house::Cell goal = view->alternate_base_center != house::Cell{0, 0}
                               ? view->alternate_base_center
                               : view->base_center.value_or(house::Cell{0, 0});
  if (goal == house::Cell{0, 0}) return std::nullopt;
  CellTarget cell{goal.first, goal.second};
  // The stored centre goes through the grid's cell identity and back to get the native form.
  // Without a resolved grid it is used as it stands.
  if (const auto* grid = world.resolved_terrain_grid()) {
    const auto native = grid->native_cell_coord(
        grid->native_cell_identity(static_cast<std::int16_t>(goal.first), static_cast<std::int16_t>(goal.second)));
    cell = CellTarget{static_cast<std::uint16_t>(native.first), static_cast<std::uint16_t>(native.second)};
  }
  return cell;
}

// Whether a hunting infantryman turns to its special mission against its
// target: an engineer captures, or sabotages a building with C4; a C4
// holder sabotages a building; a thief captures.
bool takes_special_mission(const Simulation& world, const GameEntity& e, const rules::object_type::ObjectType& type) {
  // The rank is part of the C4 test, so the answer can change as the infantry gains veterancy. The
  // caller must have checked that there is a target, as it is dereferenced below without a test.
  const bool c4 = combat::threat_mask::carries_c4(type, combat::combat_weapon::rank_of(e.veterancy.raw.bits()));
  const bool engineer = type.transport.engineer;
  if (const auto* object = std::get_if<EntityTarget>(&*e.attack_target.target)) {
    const GameEntity* target = world.substrate.store.get(object->id);
    const bool building = target != nullptr && target->category == map::entities::EntityCategory::Structure;
    // An engineer without C4 qualifies against any object target, and one with C4 only against a
    // building. Anyone else needs both C4 and a building.
    if (engineer ? !c4 || building : c4 && building) return true;
  } else if (engineer && !c4) {
    return true;
  }
  // A thief qualifies whatever the target is, once the tests above have not settled it.
  return type.transport.vehicle_thief;
}

// An infantry hunter with a target closes in when it is deployed or the
// foot approach runs for it, its destination dropped first. Its special
// missions wait on their handlers and on infantry destinations at
// buildings: such a hunter does nothing yet.
void infantry_hunt_approach(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->attack_target.target) return;
  const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, inputs.rules, *e);
  if (type == nullptr || takes_special_mission(world, *e, *type)) return;
  // A deployed infantry goes on without asking; any other needs the foot approach to claim it.
  if (!e->infantry_deploy_doing() && !neighbours.foot.owns_foot_approach(world, inputs, id)) return;
  // The old destination goes first, so that the approach starts without it.
  neighbours.foot.assign_null_destination(world, inputs, id);
  neighbours.foot.approach_target(world, inputs, id);
}

}  // namespace

HandlerAnswer evaluate_foot_hunt(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours) {
  // The scan is skipped for a type that does not scan, which then counts as having found nothing
  // even if it already has a target.
  const bool found = hunt_scans(world, inputs, id) && hunt_scan(world, inputs, id, neighbours);
  // Looked up after the scan. If the object is gone, found is false and the march below has no
  // goal, so only the delay is left to answer.
  const GameEntity* e = world.substrate.store.get(id);
  const bool infantry = e != nullptr && e->category == map::entities::EntityCategory::Infantry;
  // A vehicle approaches what it found, an infantry unless its special
  // mission waits. A hunter that found nothing outside a campaign plays its
  // idle action, which waits on the infantry idle actions. A computer
  // hunter in a campaign that found nothing marches on the player's base
  // (no extension module claims its owner; its slave manager's reset waits
  // on the slave managers).
  if (found && !infantry) {
    neighbours.foot.approach_target(world, inputs, id);
  } else if (found) {
    infantry_hunt_approach(world, inputs, id, neighbours);
  } else {
    if (const std::optional<CellTarget> goal = campaign_march_goal(world, id)) {
      // The destination is given before Move is queued, so the mission has somewhere to go when it
      // starts.
      neighbours.authority.assign_destination(world, id, *goal);
      neighbours.authority.mission_queue_exact(world, id, kMove, frame_of(world));
    }
  }
  // Hunt's Rate is used only when the object has no current mission or is gone.
  return {current_mission_delay(world, inputs, id, kHunt), kNoMission};
}

// Answers how long a guarding object waits until its next dispatch. The first case that applies
// wins, and only the last one draws from the generator.
HandlerAnswer evaluate_foot_guard_cadence(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                          std::int32_t mission) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e != nullptr) {
    // While the weapon is rearming the wait is exactly the time left: with 12 frames to go the
    // answer is 12, so the next dispatch comes as the weapon is ready.
    const std::uint32_t left = e->seldom->rearm_timer.remaining(frame_of(world));
    if (left > 0) return {static_cast<std::int32_t>(left), kNoMission};
    // A distributed-fire type with candidates waiting gets no delay, so it is handled again
    // without a pause. Candidates on a type without that ability do not count.
    if (!e->seldom->distributed_fire->candidates.empty()) {
      const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, inputs.rules, *e);
      if (type != nullptr && type->combat.distributed_fire) return {0, kNoMission};
    }
  }
  return {mission_delay(world, inputs, mission), kNoMission};
}

HandlerAnswer evaluate_foot_area_guard(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       AiNeighbours& neighbours) {
  // The bunker, building-entry, navigation-list, building guard point,
  // harvester, slave and sabotage steps wait on their owners.
  if (const GameEntity* e = world.substrate.store.get(id);
      e != nullptr && !e->seldom->base_defense_response.archive_target && e->mission.queued == kNoMission) {
    // With no guard point yet, the cell the object stands in becomes its post. A queued mission
    // prevents this, as the object is about to do something else.
    world.substrate.store.get_mut(id)->seldom->base_defense_response.archive_target =
        CellTarget{e->position.rx, e->position.ry};
  }
  const GameEntity* e = world.substrate.store.get(id);
  // A copy, so the steps below keep working with the same guard point even if the object changes
  // or goes away.
  const std::optional<TargetKind> guard_point =
      e != nullptr ? e->seldom->base_defense_response.archive_target : std::nullopt;
  // An object that already has a destination is not called back, which also keeps a return under
  // way from being ordered again.
  if (e != nullptr && guard_point && !e->navigation.nav_com) {
    const auto* leaf = std::get_if<mission::leaf::UnitMissionLeaf>(&e->mission_leaf);
    // The latch exists only on the vehicle leaf, so other categories count as not firing. A
    // vehicle in its firing sequence is not pulled away.
    const bool firing = leaf != nullptr && leaf->firing_sequence_latch != 0;
    const std::optional<std::int32_t> distance = distance_to(world, *e, *guard_point);
    // Standing exactly at the limit is allowed; only a greater distance sends the object back.
    if (!firing && distance && *distance > stray_limit(world, inputs, id, *guard_point)) {
      // The target is dropped along with the return order, so the object does not go on chasing
      // what led it away.
      neighbours.authority.assign_target(world, id, std::nullopt);
      neighbours.authority.assign_destination(world, id, *guard_point);
    }
  }
  e = world.substrate.store.get(id);
  // The object is looked up again, as the return order above may have changed its target. One
  // without a target searches; one that has a target and a guard point approaches it.
  if (e != nullptr && !e->attack_target.target) {
    const std::optional<entity_store::PassiveScan> scan = world.substrate.store.passive_scan(id);
    const std::optional<movement::ground_pose::WorldXy> centre =
        guard_point ? target_xy(world, *guard_point) : std::nullopt;
    // A scan needs a passive scan record, a timer that has run out and a guard point that still
    // has a position. Failing any of them, the object just waits its delay.
    if (scan && scan->timer.has_run_out(frame_of(world)) && centre) {
      combat::greatest_threat::ScanRequest request;
      request.kind = kAreaScanKind;
      // The search is centred on the guard point and not on the object, so an object that wandered
      // off still defends its post.
      auto outcome = combat::greatest_threat::greatest_threat_for_entity(
          world, inputs.rules, id, request, combat::greatest_threat::ScanPosition{centre->x, centre->y, 0});
      const std::optional<TargetKind> target =
          combat::greatest_threat::commit_threat_scan(world, id, std::move(outcome));
      if (target) neighbours.authority.assign_target(world, id, target);
      const GameEntity* now = world.substrate.store.get(id);
      // With a target in hand the next dispatch comes after 1 frame. This leaves before the random
      // draw below, so it consumes none.
      if (now != nullptr && now->attack_target.target) return {1, kNoMission};
    }
  } else if (guard_point) {
    neighbours.foot.approach_target(world, inputs, id);
  }
  e = world.substrate.store.get(id);
  const std::int32_t current = e != nullptr ? mission_of(e->mission.current) : kNoMission;
  // AreaGuard's Rate stands in when the object is gone or has no current mission, which also keeps
  // -1 out of the table index.
  const std::int32_t m = current == kNoMission ? kAreaGuard : current;
  std::int32_t rate = inputs.rules.mission_control.entries[static_cast<std::size_t>(m)].rate;
  if (e != nullptr && e->category == map::entities::EntityCategory::Aircraft) rate *= 2;
  // The draw here is 1 to 5, unlike the 0 to 2 of mission_delay, so the two cannot be swapped
  // without changing the timing.
  const auto draw = static_cast<std::int64_t>(world.scenario_rng.next_range_u32_inclusive(1, 5));
  // Added in 64 bits and capped at the 32-bit maximum, so a very large Rate does not wrap to a
  // negative delay.
  const std::int64_t sum = std::min<std::int64_t>(std::int64_t{rate} + draw, std::numeric_limits<std::int32_t>::max());
  const auto delay = static_cast<std::int32_t>(sum);
  // In the close-range band the delay is cut to a sixth, rounded down: a Rate of 40 and a draw of
  // 3 make 43, and 43 / 6 is 7.
  return {foot_dispatch_in_cadence_band(world, inputs, id) ? delay / 6 : delay, kNoMission};
}

// Keeps the current target if the infantry can fire at it, and otherwise searches for another. If
// none turns up, every mission but Guard sends the infantry into idle mode, unless its type is a
// jump jet.
void infantry_deployed_attack_reacquire(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission,
                                        bool had_target, AiNeighbours& neighbours) {
  namespace target_scan = world::techno_ai::target_scan;
  const GameEntity* e = world.substrate.store.get(id);
  const std::optional<TargetKind> current = e != nullptr ? e->attack_target.target : std::nullopt;
  // The weapon is picked for the current target, since whether that target can be fired at depends
  // on it.
  const std::uint32_t weapon = target_scan::select_weapon(world, inputs.rules, id, current);
  if (current && target_scan::can_fire_at(world, inputs.rules, id, current, weapon)) return;
  auto outcome =
      target_scan::threat_scan(world, inputs.rules, id, combat::greatest_threat::ScanRequest{}, std::nullopt);
  const std::optional<TargetKind> found = combat::greatest_threat::commit_threat_scan(world, id, std::move(outcome));
  // Finding nothing still assigns when there was a target before, which clears it. With neither an
  // old nor a new target the assignment is skipped.
  if (found || had_target) neighbours.authority.assign_target(world, id, found);
  // On Guard the infantry simply stays, as idle mode would only choose a guard mission again or
  // one it does not need.
  if (found || mission == kGuard) return;
  if (const GameEntity* after = world.substrate.store.get(id)) {
    const auto handle = inputs.rules.type_handle_in_category(
        static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Infantry), world.interner.name(after->type_ref));
    if (handle && inputs.rules.object(*handle).movement.jump_jet) return;
  }
  // The idle entry does its own check for an object that is gone, and its answer is not needed
  // here.
  infantry_enter_idle_mode(world, inputs, id, neighbours);
}

namespace {

// The object's target when it is a stored, live structure that is not
// dying.
const GameEntity* live_building_target(const Simulation& world, const GameEntity& e) {
  if (!e.attack_target.target) return nullptr;
  const auto* object = std::get_if<EntityTarget>(&*e.attack_target.target);
  if (object == nullptr) return nullptr;
  const GameEntity* target = world.substrate.store.get(object->id);
  if (target == nullptr || target->category != map::entities::EntityCategory::Structure || target->death.dying ||
      target->health.current <= 0) {
    return nullptr;
  }
  return target;
}

// An owner that is not found does not count as human here, the opposite of
// infantry_idle_guard_pick, so such an object may still take the computer's capture step.
bool owner_counts_as_human(const Simulation& world, const GameEntity& e) {
  const house::HouseState* owner = world.houses.get(e.owner);
  return owner != nullptr &&
         (owner->is_human || (world.session.rule_policy.counts_player_control_as_human() && owner->player_control));
}

}  // namespace

// Both sides must qualify: the infantry carries C4 at its present rank, and its target is a live
// building whose type allows C4 and is not invisible in the game.
std::optional<std::uint64_t> c4_sabotage_building(const Simulation& world, const FrameInputs& inputs,
                                                  std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return std::nullopt;
  const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, inputs.rules, *e);
  if (type == nullptr ||
      !combat::threat_mask::carries_c4(*type, combat::combat_weapon::rank_of(e->veterancy.raw.bits()))) {
    return std::nullopt;
  }
  const GameEntity* target = live_building_target(world, *e);
  if (target == nullptr) return std::nullopt;
  const rules::object_type::ObjectType* target_type = world::world_reads::object_type_of(world, inputs.rules, *target);
  if (target_type == nullptr || !target_type->behaviour.can_c4 || target_type->behaviour.invisible_in_game) {
    return std::nullopt;
  }
  // The id is handed out instead of the pointer, so the caller can keep it while the store
  // changes.
  return target->stable_id;
}

// Only the destination is set, to the building itself; the mission is left as it is.
void infantry_attack_c4(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours) {
  if (const std::optional<std::uint64_t> building = c4_sabotage_building(world, inputs, id)) {
    neighbours.authority.assign_destination(world, id, EntityTarget{*building});
  }
}

std::optional<std::uint64_t> computer_capture_building(const Simulation& world, const FrameInputs& inputs,
                                                       std::uint64_t id, const AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(id);
  // Human-owned infantry and objects claimed by an extension module are left out before the target
  // is looked at.
  if (e == nullptr || owner_counts_as_human(world, *e) || neighbours.foot.automatic_deploy_claimed(world, id)) {
    return std::nullopt;
  }
  const GameEntity* target = live_building_target(world, *e);
  if (target == nullptr) return std::nullopt;
  const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, inputs.rules, *e);
  if (type == nullptr) return std::nullopt;
  // An infiltrator may go into any live building target; the garrison question below is not put to
  // it.
  if (type->infantry_infiltration.infiltrate) return target->stable_id;
  if (!type->transport.occupier && !type->transport.assaulter) return std::nullopt;
  // Occupiers and assaulters also need their owner to garrison this particular building, which is
  // asked last, once the cheaper type tests have passed.
  if (!neighbours.foot.owner_garrisons_into(world, id, target->stable_id)) return std::nullopt;
  return target->stable_id;
}

StepResult<> infantry_computer_capture(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       AiNeighbours& neighbours) {
  const std::optional<std::uint64_t> building = computer_capture_building(world, inputs, id, neighbours);
  // No building to capture is a success that changes nothing, not an error.
  if (!building) return {};
  neighbours.authority.assign_destination(world, id, EntityTarget{*building});
  // The destination is applied before Capture becomes current, in the
  // order the two follow-ups were left.
  if (auto applied = apply_follow_ups(world, inputs); !applied) return std::unexpected(std::move(applied.error()));
  // An error in the follow-ups returns before this point, so Capture is not assigned without its
  // destination having been applied.
  neighbours.authority.mission_assign_exact(world, id, kCapture, frame_of(world));
  return {};
}

}  // namespace sim::unit_ai
