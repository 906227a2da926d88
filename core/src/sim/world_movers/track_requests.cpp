// Drive-track path requests and waypoints on the world.

#include "sim/world/world_reads.h"

#include "sim/movement/path_batch.h"
#include "sim/world_movers/track_requests.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/mission_data.h"
#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/track_fresh.h"
#include "sim/locomotion/track_head.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/foot_path_steps.h"
#include "sim/movement/locomotor_owner.h"
#include "sim/movement/motion_query.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/world/simulation.h"
#include "util/lepton.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::world::track_requests {

namespace {

using game_entity::EntityCategory;
using game_entity::GameEntity;
using ::map::resolved_terrain::native_cell::NativeCellQuery;
using movement::path_batch::NoQueue;
using movement::path_batch::RetryRecursion;
using movement::path_batch::StraightReentry;
using movement::path_batch::WaitingRequest;
using rules::locomotor_type::LocomotorKind;
using rules::mission_data::is_mission;
using rules::mission_data::MissionType;

// A path cut behind a moving NavCom reaches this many cells at most.
constexpr std::int32_t kTrimReachCells = 23;
// Granted whenever a found path's next cell does not end in a stop. ask_ahead_or_retry takes one
// off per failed search that reaches it, so ten of those in a row go to the path tail and the
// eleventh brings the stop and the scold.
constexpr std::uint32_t kRetriesAfterRefusal = 10;
// The cell ahead is searched on its upper layer when its ground lies more
// than this far below the unit.
constexpr std::int32_t kUpperLayerDrop = 208;
// The two entry answers that answer_track_ahead_cell acts on; with the other codes it returns
// false and leaves the decision to its caller.
constexpr std::uint8_t kAnswerGate = 3;
constexpr std::uint8_t kAnswerOccupied = 6;

util::Error error(std::string_view text) { return util::Error(std::string(text)); }

using world_reads::frame_of;

// The height counts as well, so a unit above or below its goal is further away than the flat map
// distance says.
std::int32_t distance(const DriveCoord& a, const DriveCoord& b) {
  return util::native_x87::distance_3d_leptons({a.x, a.y, a.z}, {b.x, b.y, b.z});
}

// The selected Drive or Ship runtime's destination of the active kind;
// none for other kinds, without a runtime or without a destination.
std::optional<DriveCoord> active_track_destination(const GameEntity& entity) {
  if (!entity.locomotor) return std::nullopt;
  const LocomotorKind kind = entity.locomotor->kind;
  if (kind != LocomotorKind::Drive && kind != LocomotorKind::Ship) return std::nullopt;
  // The outer layer is empty without a runtime and the inner one without a destination; value_or
  // folds both into none.
  return entity.locomotor->track_destination(kind == LocomotorKind::Ship).value_or(std::nullopt);
}

// The cells between the unit and the coordinate, when it chases a live
// Unit or Infantry NavCom.
std::optional<std::int32_t> trim_reach(const entity_store::EntityStore& store, const GameEntity& actor,
                                       const DriveCoord& coordinate) {
  if (!actor.navigation.nav_com) return std::nullopt;
  const auto* named = std::get_if<components::NavTargetRef::Object>(&actor.navigation.nav_com->value);
  if (named == nullptr) return std::nullopt;
  const GameEntity* target = store.get(named->id);
  if (target == nullptr || (target->category != EntityCategory::Unit && target->category != EntityCategory::Infantry)) {
    return std::nullopt;
  }
  // The length runs from the unit to the passed coordinate, not to the target's own position; the
  // target only decides whether a trim applies at all. The subtractions wrap on overflow.
  const DriveCoord at = movement::foot_coordinate::current_coordinate(actor);
  const std::int32_t length = util::native_x87::sqrt_approx_length(
      std::array<std::int32_t, 3>{util::wrapping::sub(at.x, coordinate.x), util::wrapping::sub(at.y, coordinate.y),
                                  util::wrapping::sub(at.z, coordinate.z)});
  // Leptons become cells, 256 to a cell: a length of 1280 gives a reach of 5.
  return util::lepton::lepton_to_cell(length);
}

// The path tail after a refusal, with its follow-ups; its answer as a code.
util::Result<std::uint8_t> finish_tail(Simulation& world, FrameInputs& inputs, std::uint64_t actor,
                                       TrackRequestServices& services) {
  WorldTrackArmHost arms(world, services);
  const auto finished = movement::track_path::finish_track_path_tail(world.substrate.store, arms, actor);
  if (!finished) return std::unexpected(finished.error());
  // The tail may leave follow-ups behind, so they are applied before its answer is passed on. A
  // true answer ends the turn; a false one becomes kArmFromPath, and track_no_queue_arm then reads
  // the first path word.
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  return *finished ? kDoneThisTurn : kArmFromPath;
}

// Step 4 of the continuation: the cell ahead in the facing octant, then a
// retry, or the stop with the scold once the retries are spent.
util::Result<std::uint8_t> ask_ahead_or_retry(Simulation& world, FrameInputs& inputs, std::uint64_t actor,
                                              TrackRequestServices& services, NullDestinationHost& null_destination) {
  const GameEntity* e = world.substrate.store.get(actor);
  if (e == nullptr) return kActorGone;
  // No path names a next cell here, so the cell is derived from the way the body faces at this
  // frame.
  const std::uint8_t octant = movement::track_path::facing_octant(*e, frame_of(world));
  const DriveCoord at = movement::foot_coordinate::current_coordinate(*e);
  const auto [dx, dy] = components::FootPathQueue::kDirectionOffsets[octant & 7];
  // The offset is added to the cell the unit stands in: at x = 1344 it is in cell 5 (1280 to
  // 1535), so a dx of 1 asks cell 6.
  const TrackCell ahead{static_cast<std::int16_t>(util::lepton::lepton_to_cell_packed(at.x) + dx),
                        static_cast<std::int16_t>(util::lepton::lepton_to_cell_packed(at.y) + dy)};
  const auto answered = answer_track_ahead_cell(world, inputs, actor, ahead, octant, services, null_destination);
  if (!answered) return std::unexpected(answered.error());
  // True means the unit has stopped or taken a waypoint, so no retry is charged for this turn.
  if (*answered) return kDoneThisTurn;
  // Looked up again, because answering the cell hands the world to services and follow-ups that
  // can change the store.
  GameEntity* w = world.substrate.store.get_mut(actor);
  if (w == nullptr) return kActorGone;
  // While retries are left the unit keeps its destination: one is spent and the tail decides what
  // happens next. The stop below is reached with the count at 0 and does not refill it; a later
  // found path does.
  if (w->navigation.path_runtime.retries_left > 0) {
    --w->navigation.path_runtime.retries_left;
    return finish_tail(world, inputs, actor, services);
  }
  const auto acted = stop_or_take_next_waypoint(world, inputs, actor, services, null_destination);
  if (!acted) return std::unexpected(acted.error());
  // The scold is for a unit that really gave up. One that moved on to its next waypoint, or did
  // not survive the stop, ends the turn without it.
  if (*acted || !movement::track_path::track_owner_alive(world.substrate.store, actor)) return kDoneThisTurn;
  services.play_foot_path_scold(world, inputs, actor);
  // The latch is cleared after the scold call, not before, and through a new lookup because that
  // call was handed the world.
  if (GameEntity* scolded = world.substrate.store.get_mut(actor)) scolded->navigation.path_runtime.scold_latch = 0;
  return finish_tail(world, inputs, actor, services);
}

}  // namespace

bool WorldTrackArmHost::steady(std::uint64_t id) const { return services_.steady(world_, id); }

// The host is asked with an entity but the services are asked by id, so the stable id is what goes
// on. The other entity questions of this host that go to the services do the same.
bool WorldTrackArmHost::class_setter_represents(const GameEntity& entity) const {
  return services_.class_setter_represents(world_, entity.stable_id);
}

bool WorldTrackArmHost::destination_available(const GameEntity& entity, const components::NavTargetRef& target) const {
  return services_.destination_available(world_, entity.stable_id, target);
}

void WorldTrackArmHost::clear_navcom(std::uint64_t id) {
  GameEntity* e = world_.substrate.store.get_mut(id);
  if (e == nullptr) return;
  // The same four writes stand in stop_or_take_next_waypoint for a unit with queued waypoints. A
  // change to what clearing a NavCom means has to be made in both places.
  e->names_unread = true;
  e->navigation.clear_nav_com_aux();
  e->navigation.nav_com.reset();
  e->navigation.pending_destination_setter = false;
}

bool WorldTrackArmHost::preflight_move(std::uint64_t id, const components::NavTargetRef& target) {
  return services_.preflight_move(world_, id, target);
}

void WorldTrackArmHost::deferred_destination_follow_up(const components::NavTargetRef& target, std::uint64_t id) {
  services_.deferred_destination_follow_up(world_, target, id);
}

bool WorldTrackArmHost::is_moving(const GameEntity& entity) const {
  // The query answers with a code rather than a bool, so it is compared with kTrue and any other
  // code counts as not moving.
  return movement::motion_query::is_moving(entity) == movement::motion_query::kTrue;
}

std::uint8_t WorldTrackArmHost::can_fire_at_target(const GameEntity& entity) const {
  return services_.can_fire_at_target(world_, entity.stable_id);
}

void WorldTrackArmHost::retarget_after_stop(std::uint64_t id) {
  if (GameEntity* e = world_.substrate.store.get_mut(id)) e->seldom->foot_retarget_after_stop = true;
}

void WorldTrackArmHost::team_scan_limit(std::uint64_t id) { services_.team_scan_limit(world_, id); }

bool WorldTrackArmHost::preflight_clear_target(std::uint64_t id) {
  return services_.preflight_clear_target(world_, id);
}

void WorldTrackArmHost::clear_target_follow_up(std::uint64_t id) { services_.clear_target_follow_up(world_, id); }

util::Result<bool> track_process_movement(Simulation& world, const TrackMoveContext& context,
                                          TrackRequestServices& services, NullDestinationHost& null_destination) {
  const std::uint64_t actor = context.actor;
  const GameEntity* e = world.substrate.store.get(actor);
  if (e == nullptr) return std::unexpected(error("retired Drive/Ship Process_Movement owner"));
  // An unfinished track counts as much as a remaining path: the unit has arrived only with no
  // steps left and no motion. A unit that still moves with an empty path goes on to the checks
  // below and may ask for a new path.
  const std::size_t steps = sim::movement::foot_path_steps::steps_remaining(e->navigation.path_replay);
  const bool ship = e->locomotor && e->locomotor->kind == LocomotorKind::Ship;
  const bool moving = locomotion::track_head::motion_state(*e, ship).moving;
  if (steps == 0 && !moving) {
    // The head is cleared for any mission, but only a Move mission, current or queued, goes on to
    // idle mode, where a queued waypoint can be taken. Units on other missions just stand.
    track_arming::clear_track_head_of(world.substrate, actor);
    if (is_mission(e->mission.current_or_queued(), MissionType::Move)) {
      return services.enter_idle_mode(world, context.inputs, actor);
    }
    return false;
  }
  // Without a destination, while warping, with a launched missile out or while paralysed, the unit
  // waits. This comes before the trim and the path request, so path, timer and retries stay as
  // they are for a later turn.
  const auto destination = active_track_destination(*e);
  if (!destination || movement::locomotor_owner::owner_is_warping(*e) ||
      services.spawn_manager_has_launched(world, actor) || !e->parasite.paralysis.has_run_out(frame_of(world))) {
    return false;
  }
  if (steps > 0) {
    // The trim has to come before the first word is read, since a reach of 0 puts the end mark at
    // the cursor itself. If no word is left, control falls through to the path request.
    trim_path_for_object_navcom(world.substrate, actor, *destination);
    e = world.substrate.store.get(actor);
    if (const auto word = locomotion::track_fresh::path_word(e->navigation.path_replay, 0)) {
      return track_arming::track_fresh_arm(world, context, *word, services, null_destination);
    }
  }
  return track_no_queue_arm(world, context, services, null_destination);
}

util::Result<bool> track_no_queue_arm(Simulation& world, const TrackMoveContext& context,
                                      TrackRequestServices& services, NullDestinationHost& null_destination) {
  const std::uint64_t actor = context.actor;
  GameEntity* e = world.substrate.store.get_mut(actor);
  if (e == nullptr) return std::unexpected(error("retired Drive/Ship no-queue owner"));
  const std::int32_t frame = frame_of(world);
  // The timer is started further down just before a search, so it spaces out the searches of one
  // unit. While it runs the unit neither searches nor offers a request to the batch.
  if (e->navigation.path_runtime.movement_timer.time_left(frame) > 0) return false;
  const auto destination = active_track_destination(*e);
  if (!destination) return std::unexpected(error("no-queue arm without destination"));

  // The kind records which stage of arming asked. The second stage takes precedence and carries
  // entry along as its permission to retry; otherwise entry = false is the retry, and entry = true
  // stays a plain NoQueue.
  WaitingRequest kind = NoQueue{};
  if (context.second_stage) {
    kind = StraightReentry{context.entry};
  } else if (!context.entry) {
    kind = RetryRecursion{};
  }
  // A deferred request returns before the movement timer is touched. Starting the timer earlier
  // would charge the unit a delay for a search that has not run.
  if (services.defer_path_search(world, actor, kind)) return false;

  // This turns a request kind back into context flags, the inverse of the mapping above:
  // RetryRecursion gives entry = false without second stage, and StraightReentry gives second
  // stage with entry = allow_retry. Only the final arm uses the adjusted context; the search
  // itself keeps the original kind.
  TrackMoveContext adjusted = context;
  if (const auto left = services.left_out_recursion(world, actor)) {
    if (std::holds_alternative<RetryRecursion>(*left)) {
      adjusted.entry = false;
      adjusted.second_stage = false;
    } else if (const auto* straight = std::get_if<StraightReentry>(&*left)) {
      adjusted.second_stage = true;
      adjusted.entry = straight->allow_retry;
    }
  }
  // The request is built before the timer starts, so an error here leaves the timer alone.
  const auto request = locomotion::track_fresh::track_path_request(world.substrate.store, actor, *destination, false);
  if (!request) return std::unexpected(request.error());
  e = world.substrate.store.get_mut(actor);
  if (e == nullptr) return std::unexpected(error("retired Drive/Ship path requester"));
  // Started whether or not the search succeeds. After a search at frame 100 with a delay of 15
  // ticks, later calls are turned away at the top until the time left is down to 0.
  e->navigation.path_runtime.movement_timer =
      timer::CdTimer::started(frame, context.inputs.rules.general.path_delay_ticks());
  const auto found =
      services.foot_find_path(world, context.inputs, track_arming::TrackFindPath{*request, destination, kind});
  if (!found) return std::unexpected(found.error());

  const auto code = continue_track_path_request(world, context.inputs, actor, *found, services, null_destination);
  if (!code) return std::unexpected(code.error());
  // A vanished unit answers true and a finished turn false, so the two codes must not be merged.
  // kArmFromPath goes on to the path, and an empty path also answers false.
  if (*code == kActorGone) return true;
  if (*code == kDoneThisTurn) return false;
  const GameEntity* now = world.substrate.store.get(actor);
  if (now == nullptr) return false;
  if (const auto word = locomotion::track_fresh::path_word(now->navigation.path_replay, 0)) {
    return track_arming::track_fresh_arm(world, adjusted, *word, services, null_destination);
  }
  return false;
}

util::Result<std::uint8_t> continue_track_path_request(Simulation& world, FrameInputs& inputs, std::uint64_t actor,
                                                       bool found, TrackRequestServices& services,
                                                       NullDestinationHost& null_destination) {
  const GameEntity* e = world.substrate.store.get(actor);
  if (e == nullptr) return kActorGone;
  // A found path still has to pass the cell check: its next cell is asked with the direction of
  // that step, not with the body facing. If the unit did not stop there, its retries are refilled
  // and the path may be armed.
  if (found) {
    const auto next = movement::track_path::found_track_path_next_cell(world.substrate.store, actor);
    if (!next) return std::unexpected(next.error());
    if (!*next) return kDoneThisTurn;
    const TrackCell cell{static_cast<std::int16_t>((*next)->x), static_cast<std::int16_t>((*next)->y)};
    const auto answered =
        answer_track_ahead_cell(world, inputs, actor, cell, (*next)->direction, services, null_destination);
    if (!answered) return std::unexpected(answered.error());
    if (*answered) return kDoneThisTurn;
    if (GameEntity* w = world.substrate.store.get_mut(actor))
      w->navigation.path_runtime.retries_left = kRetriesAfterRefusal;
    return kArmFromPath;
  }

  const auto goal = movement::track_path::track_destination(*e);
  if (!goal) return kDoneThisTurn;
  const auto zones = services.foot_path_zone_precheck(world, actor, *goal);
  if (!zones) return std::unexpected(zones.error());
  // When the zone check rules the goal out, retrying cannot help. The destination is dropped at
  // once, without spending a retry or playing the scold.
  if (!*zones) {
    movement::track_path::assign_null_destination(world.substrate.store, null_destination, actor);
    if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
    return kDoneThisTurn;
  }

  // Read again because the zone check had the world in between.
  e = world.substrate.store.get(actor);
  if (e == nullptr) return kActorGone;
  const std::int32_t mission = e->mission.current_or_queued();
  const bool enter = is_mission(mission, MissionType::Enter);
  // Giving up early is for units that are nearly there. With close_enough at 640, a Move unit 700
  // leptons away asks the cell ahead and spends retries, while one at 500 stops on the first
  // failed search. Enter and a mission of -1 take the first way at any distance.
  if (enter || mission == -1 ||
      distance(movement::foot_coordinate::current_coordinate(*e), *goal) >= inputs.rules.general.close_enough) {
    return ask_ahead_or_retry(world, inputs, actor, services, null_destination);
  }
  // Of the units close to the goal, those on Move or AreaGuard accept where they are; other
  // missions keep trying.
  if (!is_mission(mission, MissionType::Move) && !is_mission(mission, MissionType::AreaGuard)) {
    return ask_ahead_or_retry(world, inputs, actor, services, null_destination);
  }
  const auto acted = stop_or_take_next_waypoint(world, inputs, actor, services, null_destination);
  if (!acted) return std::unexpected(acted.error());
  // A false answer here means the destination was set to null rather than a waypoint taken, and
  // the path tail still has to run for a unit that lives on.
  if (*acted || !movement::track_path::track_owner_alive(world.substrate.store, actor)) return kDoneThisTurn;
  return finish_tail(world, inputs, actor, services);
}

util::Result<bool> answer_track_ahead_cell(Simulation& world, FrameInputs& inputs, std::uint64_t actor, TrackCell cell,
                                           std::uint8_t octant, TrackRequestServices& services,
                                           NullDestinationHost& null_destination) {
  const auto* terrain = world.resolved_terrain ? &*world.resolved_terrain : nullptr;
  // A cell outside the playfield is no reason to stop, so the caller simply continues. The test
  // runs before the terrain check, so missing terrain is an error only for a cell that passes it.
  if (!occupancy::cell_is_in_playfield_height_aware(cell.x, cell.y, world.playfield_bounds, terrain)) return false;
  if (terrain == nullptr) return std::unexpected(error("Drive/Ship cell answer requires map cells"));
  const GameEntity* e = world.substrate.store.get(actor);
  if (e == nullptr) return std::unexpected(error(movement::track_path::kRetiredOwner));
  const NativeCellQuery query = NativeCellQuery::canonical(*terrain);
  // The height is taken at the middle of the cell: cell 5 gives 5 * 256 + 128 = 1408. The unit's
  // bridge flag goes along, so the level fits the layer it travels on.
  const std::int32_t level = movement::ground_pose::query_object_cell_height(
      query, {std::int32_t{cell.x} * 256 + 128, std::int32_t{cell.y} * 256 + 128}, e->on_bridge.value);
  const auto answer = services.foot_can_enter_ahead(world, actor, cell, octant, level);
  if (!answer) return std::unexpected(answer.error());
  if (*answer == kAnswerGate) {
    // Opening the gate is only requested. The false answer lets the caller go on, so a unit
    // without a path spends a retry while it waits.
    services.request_gate_open_for_cell(world, inputs, actor, cell);
    return false;
  }
  if (*answer == kAnswerOccupied) return answer_track_ally_cell(world, inputs, actor, cell, services, null_destination);
  return false;
}

util::Result<bool> answer_track_ally_cell(Simulation& world, FrameInputs& inputs, std::uint64_t actor, TrackCell cell,
                                          TrackRequestServices& services, NullDestinationHost& null_destination) {
  if (!world.resolved_terrain) return std::unexpected(error("Drive/Ship ally arm requires map cells"));
  const GameEntity* e = world.substrate.store.get(actor);
  if (e == nullptr) return std::unexpected(error(movement::track_path::kRetiredOwner));
  const auto& terrain = *world.resolved_terrain;
  const NativeCellQuery query = NativeCellQuery::canonical(terrain);
  const auto ground = movement::ground_pose::query_ground_height(
      query, {std::int32_t{cell.x} * 256 + 128, std::int32_t{cell.y} * 256 + 128});
  if (!ground) return std::unexpected(util::Error(ground.error().message()));
  const DriveCoord at = movement::foot_coordinate::current_coordinate(*e);
  // Compares the unit's own height with the ground of the cell ahead. Over ground at 0, a unit at
  // 416 looks among the occupants of the bridge layer, while one at 208 or lower looks at the
  // ground layer.
  const bool upper = util::wrapping::sub(at.z, *ground) > kUpperLayerDrop;
  const auto layer = upper ? movement::locomotor::MovementLayer::Bridge : movement::locomotor::MovementLayer::Ground;

  track_arming::WorldTrackFreshHost host(world, inputs, services, actor);
  std::vector<occupancy::SpotCandidate> candidates;
  // The occupancy grid takes unsigned coordinates, and a cell of -1 would turn into 65535 in the
  // cast.
  if (cell.x >= 0 && cell.y >= 0) {
    if (const auto* occupants =
            world.substrate.occupancy.get(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y))) {
      // Candidates are collected in the order of the occupant list, which the ordered pick below
      // depends on. Occupants of the other layer are left out, so a unit on a bridge does not
      // react to one beneath it.
      for (const auto& occupant : occupants->occupants()) {
        if (occupant.layer != layer) continue;
        if (auto candidate = host.nearest_candidate(occupant.entity_id)) candidates.push_back(*candidate);
      }
    }
  }
  const auto nearest = occupancy::nearest_eligible_in_order(0, 0, candidates);
  if (!nearest) return false;
  const GameEntity* occupant = world.substrate.store.get(*nearest);
  if (occupant == nullptr) return false;
  // Own units pass without asking the alliance service. Anyone who is neither own nor allied is
  // left alone: no stop and no scatter.
  if (occupant->owner != e->owner && !services.allied(world, e->owner, occupant->owner)) return false;
  if (occupant->category == EntityCategory::Unit) {
    // Trains are not asked to give way. A unit whose type is not found is treated as no train.
    const auto* type = world_reads::type_named(world, inputs.rules, *occupant);
    if (type != nullptr && type->movement.is_train) return false;
  }

  const DriveCoord destination = movement::track_path::track_destination_or_null(*e);
  // An ally on the spot close to the goal means the unit has come near enough, so it stops instead
  // of pushing. All three conditions must hold; a live radio contact keeps it trying, as does a
  // position outside the stop band.
  if (distance(at, destination) < inputs.rules.general.close_enough && !services.has_live_radio_contact(world, actor) &&
      locomotion::track_fresh::track_stop_band(&terrain, at, destination)) {
    const auto acted = stop_or_take_next_waypoint(world, inputs, actor, services, null_destination);
    if (!acted) return std::unexpected(acted.error());
    // True whichever way the stop went: the callers only need to know that this turn is over, not
    // whether a waypoint was taken.
    return true;
  }
  // Otherwise the blockers are told to scatter and their follow-ups are applied. The answer is
  // false because this unit has not stopped, so its caller carries on with the path or a retry.
  locomotion::track_fresh::scatter_blocked_track_list(host, host.grids(), actor, cell.x, cell.y);
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  return false;
}

util::Result<bool> stop_or_take_next_waypoint(Simulation& world, FrameInputs& inputs, std::uint64_t actor,
                                              TrackRequestServices& services, NullDestinationHost& null_destination) {
  GameEntity* e = world.substrate.store.get_mut(actor);
  if (e == nullptr) return false;
  track_arming::clear_track_head_of(world.substrate, actor);
  // The old NavCom is cleared before idle mode runs, as that is where the next waypoint is taken.
  // Without a queue the null destination is assigned, and the false answer lets ask_ahead_or_retry
  // go on to the scold.
  if (!e->navigation.nav_queue().empty()) {
    e->names_unread = true;
    e->navigation.clear_nav_com_aux();
    e->navigation.nav_com.reset();
    e->navigation.pending_destination_setter = false;
    return services.enter_idle_mode(world, inputs, actor);
  }
  movement::track_path::assign_null_destination(world.substrate.store, null_destination, actor);
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return std::unexpected(applied.error());
  return false;
}

void track_do_turn(std::int32_t frame, substrate::ObjectSubstrate& substrate, std::uint64_t actor,
                   std::uint16_t facing) {
  GameEntity* e = substrate.store.get_mut(actor);
  if (e == nullptr) return;
  auto& body = e->body_facing;
  // A turn already heading for this facing is left running; restarting it on each call would keep
  // resetting its start frame.
  if (facing == body.current) return;
  const std::int32_t rate = static_cast<std::int16_t>(body.rot_per_frame);
  // The rate is a divisor further down, so it must be at least 1. Below that the body snaps to the
  // new facing at once.
  if (rate < 1) {
    body.prev = body.current;
    body.current = facing;
    return;
  }
  // Frames left of the turn in progress: 0 if none was started, the full duration if its clock is
  // stopped, else the duration less the elapsed frames, with 0 as the floor.
  std::int32_t left = 0;
  if (body.start_frame) {
    if (*body.start_frame == movement::facing_class::kStoppedStart) {
      left = body.duration_frames;
    } else {
      const std::int32_t elapsed = util::wrapping::sub(frame, static_cast<std::int32_t>(*body.start_frame));
      left = std::max(0, static_cast<std::int32_t>(body.duration_frames) - elapsed);
    }
  }
  // The signed 16-bit difference gives the shorter way round the circle: from 65000 to 1000 it is
  // +1536, not -64000.
  const std::int32_t difference = static_cast<std::int16_t>(static_cast<std::uint16_t>(body.current - body.prev));
  std::uint16_t reached = body.current;
  // The second test makes sure there is at least one step, which keeps the division by steps from
  // dividing by 0.
  if (left != 0 && rate <= std::abs(difference)) {
    const std::int32_t steps = std::abs(difference) / rate;
    // Goes back from the old target by the frames not yet turned. From 0 to 1000 at rate 100 there
    // are 10 steps of 100; with 4 frames left the body has reached 600. The product is unsigned so
    // that a negative difference wraps and still comes out right in the low 16 bits.
    const auto back = static_cast<std::uint32_t>(difference / steps) * static_cast<std::uint32_t>(left);
    reached = static_cast<std::uint16_t>(body.current - back);
  }
  // The new turn starts at the facing reached, so the body does not jump when its target changes
  // midway.
  body.prev = reached;
  body.current = facing;
  const std::int32_t turn = static_cast<std::int16_t>(static_cast<std::uint16_t>(facing - reached));
  // Whole frames, rounded down: from 600 to 0 at rate 100 takes 6 frames, and so would a turn of
  // 650. A turn smaller than the rate gets a duration of 0.
  body.duration_frames = static_cast<std::uint16_t>(std::abs(turn) / rate);
  body.start_frame = static_cast<std::uint32_t>(frame);
}

std::optional<TrackState> track_state(const substrate::ObjectSubstrate& substrate, std::uint64_t actor, bool ship) {
  const GameEntity* e = substrate.store.get(actor);
  // The runtime must match the requested kind, so asking for a Ship track on a Drive unit gives
  // none instead of an empty state.
  if (e == nullptr || !e->locomotor || !e->locomotor->selected_track_runtime(ship)) return std::nullopt;
  const auto progress = e->locomotor->track_progress(ship);
  if (!progress) return std::nullopt;
  return TrackState{*progress, e->locomotor->track_destination(ship).value_or(std::nullopt).value_or(DriveCoord{}),
                    movement::foot_coordinate::current_coordinate(*e)};
}

bool trim_path_for_object_navcom(substrate::ObjectSubstrate& substrate, std::uint64_t actor,
                                 const DriveCoord& coordinate) {
  const GameEntity* e = substrate.store.get(actor);
  if (e == nullptr) return false;
  const auto reach = trim_reach(substrate.store, *e, coordinate);
  // No reach at all and a reach above 23 cells both leave the path whole; exactly 23 is still
  // trimmed.
  if (!reach || *reach > kTrimReachCells) return false;
  GameEntity* w = substrate.store.get_mut(actor);
  // The same id was found a few lines above and nothing in between removes units, so a miss here
  // is a broken invariant and not a case to answer.
  if (w == nullptr) util::invariant_failed("same NavCom trim owner");
  auto& path = w->navigation.path_replay;
  // Counted from the cursor, so steps already taken do not matter: with the cursor at 2 and a
  // reach of 5, the end mark goes to index 7 and steps 2 to 6 remain.
  const std::size_t index = std::size_t{path.cursor} + static_cast<std::size_t>(std::max(*reach, 0));
  // A path that has no such index is not changed, yet the answer is still true because it reports
  // the reach, not the write.
  if (index < path.directions.size()) path.directions[index] = components::FootPathQueue::kEnd;
  return true;
}

bool trim_path_for_object_navcom_needed(const entity_store::EntityStore& store, std::uint64_t actor,
                                        const DriveCoord& coordinate) {
  const GameEntity* e = store.get(actor);
  if (e == nullptr) return false;
  const auto reach = trim_reach(store, *e, coordinate);
  // Must use the same reach and limit as trim_path_for_object_navcom, or the two would disagree.
  // It can be true for a path that the trim would leave unchanged.
  return reach && *reach <= kTrimReachCells;
}

}  // namespace sim::world::track_requests
