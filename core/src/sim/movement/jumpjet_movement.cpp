// The jumpjet's order host and order entry points.

#include "sim/movement/jumpjet_movement.h"

#include "map/resolved_terrain/grid.h"
#include "sim/components/timer.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/game_entity/motion/navcom.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::movement::jumpjet_movement {

namespace {

using game_entity::GameEntity;
using locomotion::jumpjet_movement::JumpjetRuntime;
using rules::locomotor_type::LocomotorKind;

// The two phases a stop order compares to notice that it turned a landing back into a take-off.
// They must match the numbers the locomotor stores in its runtime's phase.
constexpr std::uint32_t kPhaseTakingOff = 1;
constexpr std::uint32_t kPhaseLanding = 4;

// Takes world leptons, whereas native_fixed_cell_index, used elsewhere here, takes cell numbers.
std::optional<std::size_t> cell_index(const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain, std::int32_t x,
                                      std::int32_t y) {
  return ground_pose::pose_cell_index(terrain, {x, y});
}

const JumpjetRuntime* runtime_of(const GameEntity& e) {
  if (!e.locomotor || e.locomotor->kind != LocomotorKind::Jumpjet) return nullptr;
  return e.locomotor->runtime_payload.get_if<JumpjetRuntime>();
}

// The outcome byte of a move from what the order did.
std::uint8_t move_outcome(bool lifted, bool zero_destination, const WorldOrderHost& host) {
  // Lift-off is tested first, so a move that lifted off answers 1 even when an infantry spot was
  // refused on the way.
  if (lifted) return kMoveLiftOff;
  if (zero_destination || host.infantry_spot_refused()) return kMoveNotCarriedOut;
  return kMoveAccepted;
}

bool lifted_off(std::uint8_t outcome) { return outcome == kMoveLiftOff || outcome == kMoveLiftOffAlso; }

// A lift-off drops the simple-deploy latch and ends an Unload mission.
void after_lift_off(JumpjetOrderWorld& world, std::uint64_t id) {
  // Looked up anew by id because the order has run since the caller's own lookup; an owner that is
  // gone is left alone.
  GameEntity* e = world.store.get_mut(id);
  if (e == nullptr) return;
  e->seldom->deploy_attachment.landing_for_deploy = false;
  locomotion::jumpjet_movement::jumpjet_lift_ends_unload(*e, world.host);
}

}  // namespace

WorldOrderHost::WorldOrderHost(JumpjetOrderWorld& world, std::uint64_t owner) : world_(world), owner_(owner) {
  // The methods below dereference the terrain without a test of their own and rely on this one.
  // run_jumpjet_order refuses a null terrain before it builds a host, so it does not stop the
  // program here.
  if (world.terrain == nullptr) util::invariant_failed("Jumpjet order map admitted");
}

// Looks the owner up on each call instead of holding a reference, and stops the program if it has
// gone.
const GameEntity& WorldOrderHost::owner() const {
  const GameEntity* e = world_.store.get(owner_);
  if (e == nullptr) util::invariant_failed("Jumpjet order owner exists");
  return *e;
}

bool WorldOrderHost::owner_is_unit() const { return owner().category == map::entities::EntityCategory::Unit; }

bool WorldOrderHost::balloon_hover() const {
  const GameEntity& e = owner();
  return e.locomotor && e.locomotor->balloon_hover;
}

bool WorldOrderHost::mission_is_enter() const { return owner().mission.current_or_queued() == kMissionEnter; }

bool WorldOrderHost::cell_has_bridge(CellXy cell) const {
  const auto index = world_.terrain->native_fixed_cell_index(cell.x, cell.y);
  return index && world_.terrain->cells[*index].bridge_facts.has_structural_bridge();
}

std::optional<CellXy> WorldOrderHost::nearby_passable_cell(CellXy cell, std::optional<bool> bridge) const {
  return world_.host.nearby_passable_cell(owner_, cell, bridge);
}

void WorldOrderHost::set_nav_com(const DriveCoord& destination) {
  // Called only for its check: it stops the program when the owner is gone, so the lookup further
  // down can be dereferenced.
  owner();
  const CellXy cell = locomotion::jumpjet_flight::cell_of_point(destination.x, destination.y);
  auto rx = static_cast<std::uint16_t>(cell.x);
  auto ry = static_cast<std::uint16_t>(cell.y);
  // A cell on the grid takes the coordinates stored with it. One off the grid keeps the computed
  // numbers cast to 16 unsigned bits, so -1 would be published as 65535.
  if (const auto index = world_.terrain->native_fixed_cell_index(cell.x, cell.y)) {
    rx = world_.terrain->cells[*index].rx;
    ry = world_.terrain->cells[*index].ry;
  }
  GameEntity& e = *world_.store.get_mut(owner_);
  e.names_unread = true;
  e.navigation.nav_com = NavTargetRef::cell(rx, ry);
}

std::optional<std::int32_t> WorldOrderHost::bridge_deck_z(const DriveCoord& coordinate, std::int32_t floor) const {
  const auto index = cell_index(*world_.terrain, coordinate.x, coordinate.y);
  if (!index || !world_.terrain->cells[*index].bridge_facts.has_structural_bridge()) return std::nullopt;
  // The deck level is absolute and ignores the floor: level 5 gives 520. Only the fallback builds
  // on the floor, so a floor of 208 gives 624.
  if (const auto level = world_.terrain->corrected_high_bridge_deck_at(*index))
    return static_cast<std::int32_t>(*level) * ground_pose::kLevelLeptons;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(floor) + ground_pose::kDeckRiseLeptons);
}

std::optional<DriveCoord> WorldOrderHost::infantry_destination(const DriveCoord& coordinate) const {
  const auto offset = world_.host.free_infantry_spot_offset(owner_, coordinate);
  const ground_pose::WorldXy xy{coordinate.x, coordinate.y};
  const auto ground = ground_pose::supported_ground(ground_pose::ground_at(xy, world_.terrain, nullptr), xy);
  // The refusal is noted in the host because the locomotor's answer does not carry it;
  // move_outcome reads it afterwards. Nothing resets the flag, so a host must serve a single
  // order.
  if (!offset || !ground) {
    infantry_refused_ = true;
    return std::nullopt;
  }
  // Masking the low 8 bits gives the cell's corner, to which the spot's offset is added: 700
  // becomes 512, and an offset of 64 makes 576.
  const auto corner = [](std::int32_t v, std::int32_t add) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(v) & ~0xFFu) + static_cast<std::uint32_t>(add));
  };
  DriveCoord spot{corner(coordinate.x, offset->first), corner(coordinate.y, offset->second), *ground};
  // The ground height serves as the floor for the deck lookup and stays as it is off bridges.
  spot.z = bridge_deck_z(spot, spot.z).value_or(spot.z);
  return spot;
}

void WorldOrderHost::withdraw_landing(const DriveCoord& coordinate) {
  world_.host.release_raw_receiver_at(owner_, coordinate);
}

DriveCoord WorldOrderHost::location() const {
  const auto at = ground_pose::position_world_coord(owner().position);
  return {at.x, at.y, at.z};
}

std::optional<CellXy> WorldOrderHost::stop_search(CellXy cell) const {
  auto found = world_.host.stop_search_cell(owner_, cell);
  // Cell (0, 0) counts as no cell, which makes the stop answer kStopNoLanding. The found flag
  // stays unset if the search is never asked for, and run_jumpjet_order reads that as not found
  // too.
  if (found && found->x == 0 && found->y == 0) found.reset();
  stop_found_ = found.has_value();
  return found;
}

std::int32_t WorldOrderHost::floor_height(const DriveCoord& coordinate) const {
  const ground_pose::WorldXy xy{coordinate.x, coordinate.y};
  // Where no ground is found the height is 0, while infantry_destination refuses the spot in that
  // case.
  return ground_pose::supported_ground(ground_pose::ground_at(xy, world_.terrain, nullptr), xy).value_or(0);
}

std::uint8_t run_jumpjet_order(JumpjetOrderWorld& world, std::uint64_t owner, JumpjetOrder order,
                               const DriveCoord& destination) {
  // Must come before the host is built, whose constructor stops the program on a null terrain.
  if (world.terrain == nullptr) return kOrderRefused;
  GameEntity* e = world.store.get_mut(owner);
  if (e == nullptr || !e->locomotor) return kOrderRefused;
  WorldOrderHost host(world, owner);
  if (order == JumpjetOrder::Move) {
    const auto lifted = locomotion::jumpjet_movement::jumpjet_move_to(*e->locomotor, destination, host);
    if (!lifted) return kOrderRefused;
    return move_outcome(*lifted, destination == DriveCoord{}, host);
  }
  const JumpjetRuntime* before = runtime_of(*e);
  if (before == nullptr) return kOrderRefused;
  // Copied by value, since the stop works on the same runtime and may change its phase.
  const std::uint32_t phase_before = before->phase;
  const auto answer = locomotion::jumpjet_movement::jumpjet_stop_moving(*e->locomotor, host);
  if (!answer) return kOrderRefused;
  // The locomotor answers 4 for every stop it carried out; only a stop whose
  // search found no cell has no place to land. Otherwise the outcome is the
  // move toward the landing cell's centre, which is never the zero point.
  if (*answer == kStopNothingToStop) return kStopNothingToStop;
  if (!host.stop_search_found().value_or(false)) return kStopNoLanding;
  const JumpjetRuntime* after = runtime_of(*world.store.get(owner));
  // The stop's own answer does not tell of a lift-off, so it is read from the phases: 4 before and
  // 1 after is one, while 4 before and 4 after is not.
  const bool lifted = after != nullptr && phase_before == kPhaseLanding && after->phase == kPhaseTakingOff;
  return move_outcome(lifted, false, host);
}

std::uint8_t jumpjet_move_to(JumpjetOrderWorld& world, std::uint64_t owner, const DriveCoord& destination) {
  const std::uint8_t outcome = run_jumpjet_order(world, owner, JumpjetOrder::Move, destination);
  if (lifted_off(outcome)) {
    if (!world.store.contains(owner)) return kMoveNotCarriedOut;
    after_lift_off(world, owner);
  }
  return outcome;
}

util::Result<bool> jumpjet_stop_moving(JumpjetOrderWorld& world, std::uint64_t owner, bool skip) {
  const GameEntity* e = world.store.get(owner);
  // An owner with no jumpjet to stop counts as success, not as a refused order.
  if (skip || e == nullptr || !e->locomotor || e->locomotor->kind != LocomotorKind::Jumpjet) return true;
  const std::uint8_t outcome = run_jumpjet_order(world, owner, JumpjetOrder::Stop);
  // Must stay ahead of the tests below: 255 also satisfies the comparison with kStopNoLanding, so
  // a refused order would otherwise destroy the jumpjet.
  if (outcome == kOrderRefused) return util::fail("Jumpjet {} stop order refused", owner);
  if (lifted_off(outcome)) {
    after_lift_off(world, owner);
  } else if (outcome >= kStopNoLanding) {
    const GameEntity* stopped = world.store.get(owner);
    // A jumpjet already at zero health is not queued for destruction again.
    if (stopped != nullptr && stopped->health.current > 0) world.host.queue_destroy_jumpjet(owner);
  }
  return true;
}

// A move refused before it began (no jumpjet runtime) is not outcome 2, so
// the order counts as carried out and the path timers restart, as the
// engine does.
bool jumpjet_foot_destination(JumpjetOrderWorld& world, std::uint64_t owner, const NavTargetRef& target) {
  if (world.terrain == nullptr) return false;
  // Resolved before anything is published, so a target without a coordinate leaves the NavCom as
  // it was.
  const auto coordinate = world.host.nav_target_coordinate(owner, target);
  if (!coordinate) {
    util::log::debug(kLogTarget, "Jumpjet {} destination refused: {}", owner, coordinate.error().message());
    return false;
  }
  GameEntity* e = world.store.get_mut(owner);
  if (e == nullptr) util::invariant_failed("selected mover");
  // Published ahead of the order, so a set_nav_com made while the order runs replaces this target.
  // A move that is not carried out returns false with the NavCom already changed and the path
  // timers untouched.
  navcom::publish_nav_com(*e, target);

  const std::uint8_t outcome = run_jumpjet_order(world, owner, JumpjetOrder::Move, *coordinate);
  if (outcome == kMoveNotCarriedOut) return false;
  if (lifted_off(outcome)) after_lift_off(world, owner);

  // Fetched again because the order and the lift-off follow-up have run since the first lookup,
  // and the old pointer may no longer hold.
  e = world.store.get_mut(owner);
  if (e == nullptr) util::invariant_failed("selected mover");
  auto& runtime = e->navigation.path_runtime;
  runtime.movement_timer = timer::CdTimer::started(world.frame, 0);
  runtime.blocked_timer = timer::CdTimer::started(world.frame, world.blockage_path_delay);
  runtime.path_blocked = false;
  return true;
}

}  // namespace sim::movement::jumpjet_movement
