#include "sim/movement/walk_plan.h"

#include <algorithm>
#include <array>

#include "map/resolved_terrain/grid.h"
#include "rules/object_type.h"
#include "sim/components/timer.h"
#include "sim/game_entity/mission/leaf.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/game_entity/motion/movement_bridge.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/locomotion/walk_head.h"
#include "sim/locomotion/walk_step.h"
#include "sim/movement/bump_crush.h"
#include "sim/movement/pass_crossing.h"
#include "sim/movement/path_batch.h"
#include "sim/subsystem_records/passenger.h"
#include "sim/subsystem_records/slave_manager.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::movement::walk_plan {

namespace {

using game_entity::GameEntity;
using locomotion::runtime_payload::WalkRuntime;
using locomotor::MovementLayer;
using map::entities::EntityCategory;
using parallel_pass::MoverSlot;
using rules::locomotor_type::LocomotorKind;
namespace plan = parallel_pass::plan;

// Below this lepton distance from its head the walker arrives this frame.
constexpr std::int32_t kWalkReach = 17;
// The speed fraction of a stepping walker, in 65536ths.
constexpr std::int32_t kFullSpeed = 65536;
// How a wait takes its batched route: restarting the movement timer,
// keeping the timers the plan carries, or not at all.
constexpr std::uint8_t kRouteRestart = 0;
constexpr std::uint8_t kRouteKeepTimers = 1;
constexpr std::uint8_t kRouteNone = 2;

MoverSlot slot_of(const MovementJob& job) { return {job.generation, job.slot}; }

MovementLayer layer_of(std::uint8_t layer) { return layer != 0 ? MovementLayer::Bridge : MovementLayer::Ground; }

// Whether the serial walker can snapshot the mover: exactly when its id is
// stored, with the hot row every stored entity has.
bool snapshot_exists(const entity_store::EntityStore& store, std::uint64_t id) { return store.get(id) != nullptr; }

bool fixed_cell(const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain, std::int32_t x, std::int32_t y) {
  if (x > INT16_MAX || y > INT16_MAX) return false;
  return terrain.native_fixed_cell_index(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)).has_value();
}

// Whether the serial boundary of a crossing writes nothing the plan does not
// write: no neighbour is told, no overlay or discovery changes.
bool can_pure_cross_cell(const ParallelMoveView& view, const GameEntity& e, std::int32_t old_x, std::int32_t old_y,
                         std::int32_t new_x, std::int32_t new_y) {
  if (!e.lifecycle.cell_marked || e.lifecycle.in_limbo) return false;
  if (e.seldom->tether.partner) return false;
  // A passenger refuses, and so does either parasite link, whichever of
  // them the rules count.
  if (pass_crossing::carries_passengers(view, e)) return false;
  if (view.crossing == nullptr || view.terrain == nullptr) return false;
  if (!view.crossing->on_ground_layer(e)) return false;
  if (!fixed_cell(*view.terrain, old_x, old_y) || !fixed_cell(*view.terrain, new_x, new_y)) return false;
  return pass_crossing::cells_stay_clean(view, e, old_x, old_y, new_x, new_y);
}

// An infantry's step that leaves its cell. The serial walker puts the
// walker back at its old position and then at the reached point, at the
// height it had; the plan writes the same position.
MovePlan cross_cell(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e,
                    const locomotion::walk_step::PureWalkStep& step, bool steady) {
  if (e.category != EntityCategory::Infantry) return plan::Serial{steady};
  const auto reached = ground_pose::position_world_xy(step.position);
  if (reached.x < 0 || reached.y < 0) return plan::Serial{steady};
  const std::int32_t old_x = e.position.rx;
  const std::int32_t old_y = e.position.ry;
  const std::int32_t new_x = reached.x / 256;
  const std::int32_t new_y = reached.y / 256;
  if (!can_pure_cross_cell(view, e, old_x, old_y, new_x, new_y)) return plan::Serial{steady};
  const std::int32_t height = e.position.exact_z_leptons ? *e.position.exact_z_leptons
                                                         : std::int32_t{e.position.z} * ground_pose::kLevelLeptons;
  plan::WalkCrossCell cross;
  cross.position = e.position;
  cross.position.put_location({reached.x, reached.y, height});
  const bool on_bridge = e.on_bridge.value;
  cross.bridge_code = movement_bridge::resolve_cell_transition_bridge_state(
      cross.position, view.path_grid, view.terrain, old_x, old_y, new_x, new_y, on_bridge);
  const bool now_on_bridge = cross.bridge_code == movement_bridge::kOntoDeck    ? true
                             : cross.bridge_code == movement_bridge::kOffBridge ? false
                                                                                : on_bridge;
  cross.position.set_height(now_on_bridge, 0, view.terrain, view.path_grid);
  cross.facing = step.facing;
  cross.old_x = static_cast<std::uint16_t>(old_x);
  cross.old_y = static_cast<std::uint16_t>(old_y);
  cross.new_x = static_cast<std::uint16_t>(new_x);
  cross.new_y = static_cast<std::uint16_t>(new_y);
  cross.old_layer = on_bridge ? 1 : 0;
  cross.new_layer = now_on_bridge ? 1 : 0;
  cross.spot = locomotion::walk_head::spot_of(reached.x, reached.y);
  cross.at = slot_of(job);
  return cross;
}

// The inputs of the walker's step; none without a speed host.
std::optional<locomotion::walk_step::StepInputs> step_inputs(const ParallelMoveView& view, const GameEntity& e) {
  if (view.speeds == nullptr) return std::nullopt;
  const rules::object_type::ObjectType* type = view.speeds->object_type(e);
  locomotion::walk_step::StepInputs inputs;
  inputs.speed = foot_speed::adjusted_speed(e, type, *view.speeds, view.rules_speed);
  inputs.crawl = movement_tick::crawl_flag(e, type);
  inputs.modifier = view.speeds->speed_modifier(e).value_or(foot_speed::kF64One);
  return inputs;
}

// The lepton distance from the walker's point to a head.
std::int32_t distance_to(const GameEntity& e, const components::DriveCoord& head) {
  const auto here = ground_pose::position_world_xy(e.position);
  return util::native_x87::sqrt_approx_length(
      std::array{util::wrapping::sub(here.x, head.x), util::wrapping::sub(here.y, head.y)});
}

bool webbed_now(const GameEntity& e, std::int32_t frame) {
  // The web's end frame is compared as a plain number with the frame.
  return e.infantry && e.infantry->webbed && std::int64_t{e.seldom->web} > std::int64_t{frame};
}

// Whether a step's point left the walker's cell; cells divide toward zero,
// as the serial step tests its boundary.
bool leaves_cell(const locomotion::walk_step::PureWalkStep& step) {
  const auto reached = ground_pose::position_world_xy(step.position);
  return reached.x / 256 != step.position.rx || reached.y / 256 != step.position.ry;
}

MovePlan resting(const MovementJob& job, const GameEntity& e) {
  return plan::WalkIdle{e.is_active() && movement_tick::idle_finish_changes(e), slot_of(job)};
}

// The move code of a cell the walker must wait for.
constexpr std::uint8_t kWaitCode = 2;
// The urgencies of a code-2 ladder request: its blocked timer has run out,
// or not yet.
constexpr std::uint8_t kUrgent = 2;
constexpr std::uint8_t kNotUrgent = 1;

// A ready batched route that the walker's serial search would take as it
// stands: no redirect of its goal, no mark or follower the search would
// touch. The route's first direction, or none.
std::optional<std::int32_t> peek_unredirected_batched_route(const ParallelMoveView& view, const GameEntity& e,
                                                            const components::DriveCoord& destination) {
  if (view.no_route_peek || view.path_grid == nullptr || view.path_host == nullptr || view.foot_paths == nullptr) {
    return std::nullopt;
  }
  if (!e.lifecycle.cell_marked || e.lifecycle.in_limbo) return std::nullopt;
  if (e.seldom->tether.partner || e.seldom->is_unit_follower || e.seldom->unit_follower) return std::nullopt;
  if (view.crossing == nullptr || !view.crossing->on_ground_layer(e)) return std::nullopt;
  // A unit's search lifts and puts back its raw marks; whether that writes
  // nothing is left to the serial walker.
  if (e.category == EntityCategory::Unit && view.store.foot_occupation_enabled(e.stable_id)) return std::nullopt;
  if (view.terrain == nullptr || !fixed_cell(*view.terrain, e.position.rx, e.position.ry)) return std::nullopt;
  const auto x = static_cast<std::uint16_t>(e.position.rx);
  const auto y = static_cast<std::uint16_t>(e.position.ry);
  if (!view.crossing->cell_recalc_clean(x, y) || !view.crossing->discovery_is_noop(e, x, y)) return std::nullopt;
  if (!snapshot_exists(view.store, e.stable_id)) return std::nullopt;
  const path_batch::ReadyRoute ready =
      path_batch::peek_ready_batched_route(view.path_batch, *view.path_host, e.stable_id, false);
  if (ready.kind == path_batch::kNoRequest || ready.route.empty()) return std::nullopt;
  const foot_path::Goal goal{destination.x, destination.y, destination.z};
  const auto target = foot_path::find_path_target_answer(*view.foot_paths, e.stable_id, goal);
  if (!target || !target->reachable) return std::nullopt;
  const auto redirect = foot_path::find_path_redirect(*view.foot_paths, e.stable_id, goal, target->entry_code);
  if (!redirect || *redirect) return std::nullopt;
  return ready.route.front();
}

bool is_step_direction(std::optional<std::int32_t> direction) {
  return direction && *direction >= 0 && *direction <= 7;
}

// A walker that waits for its next cell: the blocked mark and timer, and
// once its movement timer has run out the code-2 ladder request the serial
// delay defers, or the batched route it takes instead. A wait that came
// from a batched route restarts the movement timer as the route's search
// does. A wait before a deck is planned like any other.
MovePlan wait_for_cell(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e,
                       map::cell_grid::NativeCellIdentity, bool from_route, bool steady) {
  if (!view.blockage_path_delay) return plan::Serial{steady};
  const auto frame = static_cast<std::int32_t>(view.frame);
  plan::WalkBlocked blocked;
  blocked.at = slot_of(job);
  blocked.route_mode = from_route ? kRouteRestart : kRouteNone;
  components::FootPathRuntime& runtime = blocked.runtime;
  runtime = e.navigation.path_runtime;
  if (from_route) runtime.movement_timer = timer::CdTimer::started(frame, 0);
  if (!runtime.path_blocked) runtime.blocked_timer = timer::CdTimer::started(frame, *view.blockage_path_delay);
  runtime.path_blocked = true;
  if (runtime.movement_timer.time_left(frame) > 0) return blocked;
  const std::uint8_t urgency = runtime.blocked_timer.has_run_out(frame) ? kUrgent : kNotUrgent;
  if (from_route) {
    // The route's slot is claimed by then, so the ladder request is due.
    const path_batch::DeferredRequest request = path_batch::deferred_path_request_after_claim(
        view.path_batch, view.path_host, job.id, path_batch::kCode2Ladder, urgency);
    if (request.kind == path_batch::kNoRequest) return plan::Serial{steady};
    blocked.request_kind = request.kind;
    blocked.request_payload = request.payload;
    return blocked;
  }
  const path_batch::DeferredRequest request =
      path_batch::deferred_path_request(view.path_batch, view.path_host, job.id, path_batch::kCode2Ladder, urgency);
  if (request.kind != path_batch::kNoRequest) {
    blocked.request_kind = request.kind;
    blocked.request_payload = request.payload;
    return blocked;
  }
  // No request: the serial delay takes the ready route toward the point the
  // walker heads for, and waits out the path delay.
  if (!view.path_delay) return plan::Serial{steady};
  const auto* walk = e.locomotor->runtime_payload.get_if<WalkRuntime>();
  const components::DriveCoord heading =
      walk != nullptr && walk->destination ? *walk->destination : components::DriveCoord{};
  if (!is_step_direction(peek_unredirected_batched_route(view, e, heading))) return plan::Serial{steady};
  blocked.route_mode = kRouteKeepTimers;
  runtime.movement_timer = timer::CdTimer::started(frame, *view.path_delay);
  return blocked;
}

// Missions whose navigation target may force the walker's spot.
constexpr std::array<std::int32_t, 5> kForcingMissions = {7, 8, 9, 11, 25};

// The admission of a walker into the neighbour cell in the direction: the
// move code of the cell, then the sub-cell spot and the head there. An
// infantry admitted at once (code 0) and a wait (code 2) are planned; every
// other answer runs serially.
MovePlan compute_walk_admission(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e,
                                std::uint8_t direction, bool from_route, bool steady) {
  if (direction >= components::FootPathQueue::kDirectionOffsets.size() || view.terrain == nullptr) {
    return plan::Serial{steady};
  }
  if (view.entry == nullptr || view.raw == nullptr) return plan::Serial{steady};
  const auto [dx, dy] = components::FootPathQueue::kDirectionOffsets[direction];
  const std::int32_t nx = std::int32_t{e.position.rx} + dx;
  const std::int32_t ny = std::int32_t{e.position.ry} + dy;
  // A neighbour off the fixed cell array has no spot to take.
  if (nx < 0 || ny < 0 || !fixed_cell(*view.terrain, nx, ny)) return plan::Serial{steady};
  const auto cell = view.terrain->native_cell_identity(static_cast<std::int16_t>(nx), static_cast<std::int16_t>(ny));
  const auto code = view.entry->foot_entry_code(e, cell, direction);
  if (code == std::optional<std::uint8_t>(kWaitCode)) return wait_for_cell(view, job, e, cell, from_route, steady);
  if (!code || *code != 0 || e.category != EntityCategory::Infantry) return plan::Serial{steady};
  if (std::ranges::find(kForcingMissions, e.mission.current) != kForcingMissions.end()) return plan::Serial{steady};
  if (e.seldom->slave->owner) return plan::Serial{steady};
  // The head is chosen at the walker's point one cell on, keeping its
  // offsets inside the cell.
  const components::DriveCoord here = locomotion::walk_head::current_point(e);
  const components::DriveCoord target{here.x + dx * 256, here.y + dy * 256, here.z};
  const auto height = locomotion::walk_head::head_height(e, target, view.terrain, view.path_grid);
  const occupancy::RawCell key = locomotion::walk_head::raw_cell_of(view.terrain, target.x, target.y);
  const occupancy::RawOccupant ground = view.raw->occupant_at(key, MovementLayer::Ground);
  const occupancy::RawOccupant layer = height.upper ? view.raw->occupant_at(key, MovementLayer::Bridge) : ground;
  if ((ground.bits & bump_crush::kStructureBit) != 0 || (layer.bits & bump_crush::kVehicleBit) != 0) {
    return plan::Serial{steady};
  }
  // A preferred centre would draw its spot order: serial.
  const auto spot = bump_crush::select_infantry_subcell(bump_crush::preferred_spot(target.x, target.y), layer.bits);
  if (!spot) return plan::Serial{steady};
  const components::DriveCoord head = locomotion::walk_head::spot_point(target.x, target.y, *spot, height.z);
  if (head.x < 0 || head.y < 0) return plan::Serial{steady};
  if (view.entry->crate_pickup_due(e, static_cast<std::uint16_t>(head.x / 256),
                                   static_cast<std::uint16_t>(head.y / 256))) {
    return plan::Serial{steady};
  }
  // An admission onto or off a deck is planned like any other: the serial
  // walker sets no bridge-transition mark for it, and neither does the plan.
  // The serial walker steps toward its new head at once; an arrival, a web
  // or a step into the next cell is left to it.
  const auto frame = static_cast<std::int32_t>(view.frame);
  if (distance_to(e, head) < kWalkReach || webbed_now(e, frame)) return plan::Serial{steady};
  const auto inputs = step_inputs(view, e);
  if (!inputs) return plan::Serial{steady};
  const auto step = locomotion::walk_step::advance_pure_toward(e, head, *inputs, frame, view.terrain, view.path_grid);
  if (leaves_cell(step)) return plan::Serial{steady};
  plan::WalkFreshHead fresh;
  fresh.current = here;
  fresh.head = head;
  fresh.step_position = step.position;
  fresh.step_facing = step.facing;
  const occupancy::RawCell head_cell = locomotion::walk_head::raw_cell_of(view.terrain, head.x, head.y);
  fresh.target_x = head_cell.x;
  fresh.target_y = head_cell.y;
  fresh.target_off_map = head_cell.dummy;
  fresh.on_deck = height.upper;
  fresh.owner = e.owner;
  fresh.mask = occupancy::infantry_raw_occupation_mask(head.x, head.y);
  fresh.from_route = from_route;
  fresh.clear_mark = locomotion::walk_head::raw_spot_mark(here, false, view.terrain, view.path_grid);
  fresh.head_mark = locomotion::walk_head::raw_spot_mark(head, true, view.terrain, view.path_grid);
  fresh.at = slot_of(job);
  return fresh;
}

// No head, a destination: the path runtime decides.
MovePlan path_branch(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady) {
  // A direction left goes through the walk admission; a run-out timer asks
  // for a path.
  const auto& path = e.navigation.path_replay;
  if (!movement_tick::path_used_up(path)) {
    return compute_walk_admission(view, job, e, path.directions[path.cursor], false, steady);
  }
  if (e.navigation.path_runtime.movement_timer.time_left(static_cast<std::int32_t>(view.frame)) > 0) {
    return plan::WalkWaitTimer{movement_tick::walking_doing(e), slot_of(job)};
  }
  // The serial walker's path request defers an ordinary search.
  const path_batch::DeferredRequest request =
      path_batch::deferred_path_request(view.path_batch, view.path_host, job.id, path_batch::kNoQueue, 0);
  if (request.kind != path_batch::kNoRequest) {
    return plan::WalkDeferPath{movement_tick::walking_doing(e), request.kind, request.payload, slot_of(job)};
  }
  // Not deferred: a ready route is taken and its first direction admitted.
  const auto* walk = e.locomotor->runtime_payload.get_if<WalkRuntime>();
  const auto first = peek_unredirected_batched_route(view, e, *walk->destination);
  if (!is_step_direction(first)) return plan::Serial{steady};
  return compute_walk_admission(view, job, e, static_cast<std::uint8_t>(*first), true, steady);
}

MovePlan stepping_branch(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e,
                         const WalkRuntime& walk, bool steady) {
  const auto frame = static_cast<std::int32_t>(view.frame);
  if (e.category != EntityCategory::Infantry && movement_tick::body_turning(e.body_facing, frame))
    return plan::NoOp{slot_of(job)};
  if (distance_to(e, *walk.head) < kWalkReach) return plan::Serial{steady};
  if (webbed_now(e, frame)) return plan::WalkWebbed{slot_of(job)};
  // The serial step keeps a set scold latch while the step's own scold flag
  // is not known here, so a step with the latch set runs serially.
  const auto inputs = step_inputs(view, e);
  if (!inputs || e.navigation.path_runtime.scold_latch != 0) return plan::Serial{steady};
  const auto step = locomotion::walk_step::advance_pure(e, *inputs, frame, view.terrain, view.path_grid);
  if (leaves_cell(step)) return cross_cell(view, job, e, step, steady);
  return plan::WalkStep{step.position, step.facing, slot_of(job)};
}

// What a step writes into its walker, within its cell or across.
void write_step(GameEntity& e, const ground_pose::Position& position, const facing_class::FacingClass& facing) {
  if (e.locomotor && e.locomotor->kind == LocomotorKind::Walk) {
    auto* walk = e.locomotor->runtime_payload.get_if<WalkRuntime>();
    if (walk != nullptr && walk->head) walk->animation_moving = true;
  }
  e.foot_speed.set_speed_fraction(kFullSpeed);
  e.navigation.path_runtime.path_blocked = false;
  e.body_facing = facing;
  e.position = position;
}

// Takes the walker's ready batched route as its serial search installs it:
// the search lifts the walker's marks and puts them back, which lists it
// last in its cell; the route's first directions replace the path from
// its own cell. Pinned: the retries are left as they are, as the serial
// search leaves them.
void install_batched_route(MoveWorld& world, GameEntity& e, std::uint64_t id, bool keep_timers) {
  const auto route = path_batch::claim_and_take_ready_batched_route(world.path_batch, id);
  if (!route) return;
  if (world.occupancy != nullptr) {
    const auto x = static_cast<std::uint16_t>(e.position.rx);
    const auto y = static_cast<std::uint16_t>(e.position.ry);
    const MovementLayer layer = layer_of(e.on_bridge.value ? 1 : 0);
    const occupancy::CellOccupancy* cell = world.occupancy->get(x, y);
    const bool listed = cell != nullptr && std::ranges::any_of(cell->occupants(), [&](const auto& occupant) {
                          return occupant.entity_id == id && occupant.layer == layer;
                        });
    if (listed) {
      const auto& spot = e.seldom->sub_cell;
      world.occupancy->remove_on_layer(x, y, id, layer);
      world.occupancy->add_with_slot(x, y, id, world.store.focused_slot(id), layer,
                                     spot.held ? std::optional<std::uint8_t>(spot.spot) : std::nullopt, false);
    }
  }
  auto& path = e.navigation.path_replay;
  path.install_directions(*route, false);
  const auto xy = ground_pose::position_world_xy(e.position);
  path.reference_cell =
      components::FootPathQueue::CellXY{static_cast<std::int16_t>(xy.x / 256), static_cast<std::int16_t>(xy.y / 256)};
  if (!keep_timers) {
    e.navigation.path_runtime.movement_timer = timer::CdTimer::started(static_cast<std::int32_t>(world.frame), 0);
  }
}

}  // namespace

MovePlan compute_walk(const ParallelMoveView& view, const MovementJob& job, const GameEntity& e, bool steady) {
  if (!e.locomotor) util::invariant_failed("Walk locomotor");
  const auto* walk = e.locomotor->runtime_payload.get_if<WalkRuntime>();
  if (walk == nullptr || (!walk->head && !walk->destination)) return resting(job, e);
  // A walking mover the serial walker cannot snapshot is left alone by it.
  if (!snapshot_exists(view.store, job.id)) return plan::Serial{steady};
  if (walk->head) return stepping_branch(view, job, e, *walk, steady);
  return path_branch(view, job, e, steady);
}

bool is_walk_plan(const MovePlan& p) {
  return std::holds_alternative<plan::WalkIdle>(p) || std::holds_alternative<plan::WalkWaitTimer>(p) ||
         std::holds_alternative<plan::WalkWebbed>(p) || std::holds_alternative<plan::WalkStep>(p) ||
         std::holds_alternative<plan::WalkCrossCell>(p) || std::holds_alternative<plan::WalkFreshHead>(p) ||
         std::holds_alternative<plan::WalkDeferPath>(p) || std::holds_alternative<plan::WalkBlocked>(p);
}

bool writes_entity(const MovePlan& p) {
  if (const auto* idle = std::get_if<plan::WalkIdle>(&p)) return idle->finish;
  if (const auto* wait = std::get_if<plan::WalkWaitTimer>(&p)) return wait->clear_action;
  if (const auto* defer = std::get_if<plan::WalkDeferPath>(&p)) return defer->clear_action;
  return std::holds_alternative<plan::WalkWebbed>(p) || std::holds_alternative<plan::WalkStep>(p) ||
         std::holds_alternative<plan::WalkCrossCell>(p) || std::holds_alternative<plan::WalkFreshHead>(p) ||
         std::holds_alternative<plan::WalkBlocked>(p);
}

bool apply_walk(MoveWorld& world, const ClaimedCells& claimed, const MovementJob& job, const MovePlan& p) {
  if (const auto* idle = std::get_if<plan::WalkIdle>(&p)) {
    if (!idle->finish) return true;
    if (GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, idle->at)) {
      locomotion::walk_step::finish_idle(*e);
    }
    return true;
  }
  if (const auto* wait = std::get_if<plan::WalkWaitTimer>(&p)) {
    if (!wait->clear_action) return true;
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, wait->at);
    if (e != nullptr && movement_tick::walking_doing(*e))
      std::get<mission::leaf::InfantryMissionLeaf>(e->mission_leaf).doing = -1;
    return true;
  }
  if (const auto* defer = std::get_if<plan::WalkDeferPath>(&p)) {
    path_batch::register_deferred_path_search(world.path_batch, job.id, defer->request_kind, defer->request_payload);
    if (!defer->clear_action) return true;
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, defer->at);
    if (e != nullptr && movement_tick::walking_doing(*e))
      std::get<mission::leaf::InfantryMissionLeaf>(e->mission_leaf).doing = -1;
    return true;
  }
  if (const auto* webbed = std::get_if<plan::WalkWebbed>(&p)) {
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, webbed->at);
    if (e == nullptr) return true;
    if (e->locomotor && e->locomotor->kind == LocomotorKind::Walk) {
      if (auto* walk = e->locomotor->runtime_payload.get_if<WalkRuntime>()) walk->animation_moving = false;
    }
    e->navigation.path_runtime.scold_latch = 0;
    return true;
  }
  if (const auto* step = std::get_if<plan::WalkStep>(&p)) {
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, step->at);
    if (e == nullptr) return true;
    write_step(*e, step->position, step->facing);
    return true;
  }
  if (const auto* cross = std::get_if<plan::WalkCrossCell>(&p)) {
    if (world.occupancy == nullptr) return false;
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, cross->at);
    if (e == nullptr) return true;
    world.occupancy->remove_on_layer(cross->old_x, cross->old_y, job.id, layer_of(cross->old_layer));
    write_step(*e, cross->position, cross->facing);
    if (cross->bridge_code == movement_bridge::kOntoDeck) e->on_bridge.value = true;
    if (cross->bridge_code == movement_bridge::kOffBridge) e->on_bridge.value = false;
    if (e->locomotor) e->locomotor->layer = layer_of(e->on_bridge.value ? 1 : 0);
    e->seldom->sub_cell = {true, cross->spot};
    // Listed in the new cell last, as the serial boundary marks it once
    // moved.
    world.occupancy->add_with_slot(cross->new_x, cross->new_y, job.id, world.store.focused_slot(job.id),
                                   layer_of(cross->new_layer), cross->spot, false);
    return true;
  }
  if (const auto* fresh = std::get_if<plan::WalkFreshHead>(&p)) {
    if (world.raw == nullptr) return false;
    const occupancy::RawCell target = fresh->target_off_map ? occupancy::RawCell::off_map()
                                                            : occupancy::RawCell::at(fresh->target_x, fresh->target_y);
    if (!target.dummy && claimed.claimed(target.x, target.y)) return false;
    // An earlier plan of the batch may have taken the spot, or a vehicle,
    // structure or another house the cell.
    const occupancy::RawOccupant occupant =
        world.raw->occupant_at(target, fresh->on_deck ? MovementLayer::Bridge : MovementLayer::Ground);
    const std::uint8_t forbidden = fresh->mask | bump_crush::kVehicleBit | bump_crush::kStructureBit;
    if ((occupant.bits & forbidden) != 0 || (occupant.owner && occupant.owner != fresh->owner)) return false;
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, fresh->at);
    if (e == nullptr) return true;
    auto* walk = e->locomotor ? e->locomotor->runtime_payload.get_if<WalkRuntime>() : nullptr;
    if (walk == nullptr) return true;
    locomotion::walk_head::write_raw_spot_mark(*world.raw, fresh->owner, fresh->clear_mark, false);
    locomotion::walk_head::write_raw_spot_mark(*world.raw, fresh->owner, fresh->head_mark, true);
    if (fresh->from_route) install_batched_route(world, *e, job.id, false);
    walk->head = fresh->head;
    locomotion::walk_head::finish_fresh_head(*e, static_cast<std::int32_t>(world.frame));
    write_step(*e, fresh->step_position, fresh->step_facing);
    return true;
  }
  if (const auto* blocked = std::get_if<plan::WalkBlocked>(&p)) {
    GameEntity* e = parallel_pass::find_and_wake(world.store, job.id, blocked->at);
    if (e == nullptr) return true;
    if (blocked->route_mode != kRouteNone)
      install_batched_route(world, *e, job.id, blocked->route_mode == kRouteKeepTimers);
    if (e->locomotor && e->locomotor->kind == LocomotorKind::Walk) {
      if (auto* walk = e->locomotor->runtime_payload.get_if<WalkRuntime>()) walk->animation_moving = false;
    }
    // The refused step's walking Doing ends, whatever the category.
    if (auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&e->mission_leaf)) {
      namespace doing = infantry_action::doing;
      if (leaf->doing == doing::kWalk || leaf->doing == doing::kCrawl || leaf->doing == doing::kSwim) {
        leaf->doing = doing::kNone;
      }
    }
    e->navigation.path_runtime = blocked->runtime;
    if (blocked->request_kind != path_batch::kNoRequest) {
      path_batch::register_deferred_path_search(world.path_batch, job.id, blocked->request_kind,
                                                blocked->request_payload);
    }
    return true;
  }
  util::invariant_failed("apply_walk takes a walk movement plan");
}

}  // namespace sim::movement::walk_plan
