// A walker's refused and finished steps on the world.

#include "sim/world/world_reads.h"

#include "sim/movement/path_batch.h"
#include "sim/world_movers/walk_blocking.h"

#include <algorithm>
#include <string>
#include <utility>

#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/locomotion/walk_head.h"
#include "sim/movement/track_host.h"
#include "sim/movement/track_path.h"
#include "sim/world/simulation.h"

namespace sim::world::walk_blocking {
namespace {

using game_entity::GameEntity;
using locomotion::runtime_payload::WalkRuntime;
using movement::path_batch::Code2Ladder;
using rules::locomotor_type::LocomotorKind;

util::Error error(std::string_view text) { return util::Error(std::string(text)); }

using world_reads::frame_of;

// Walk and Mech are handled alike because both are expected to carry a WalkRuntime payload. An
// entity without a locomotor answers false here, so the callers below need no check of their own
// before reaching for the payload.
bool walk_family(const GameEntity& e) {
  return e.locomotor && (e.locomotor->kind == LocomotorKind::Walk || e.locomotor->kind == LocomotorKind::Mech);
}

// The walk runtime of a Walk or Mech locomotor.
WalkRuntime* walk_runtime(GameEntity& e) {
  // Null has two causes: a locomotor of another kind or none, and a walking locomotor whose
  // payload does not hold a WalkRuntime. Callers test the pointer before each use.
  return walk_family(e) ? e.locomotor->runtime_payload.get_if<WalkRuntime>() : nullptr;
}
const WalkRuntime* walk_runtime(const GameEntity& e) {
  return walk_family(e) ? e.locomotor->runtime_payload.get_if<WalkRuntime>() : nullptr;
}

// An absent result does not tell a walker without a destination from an entity that is no walker
// at all; both lead callers to their fallback point.
std::optional<DriveCoord> walk_destination(const GameEntity& e) {
  const WalkRuntime* walk = walk_runtime(e);
  return walk != nullptr ? walk->destination : std::nullopt;
}

// The point the locomotor is heading for: the selected track's head, the
// walk destination, or none.
std::optional<DriveCoord> current_point(const GameEntity& e) {
  if (!e.locomotor) return std::nullopt;
  switch (e.locomotor->kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Ship:
      // A failed head lookup is folded into the absent point, so a track error is not reported
      // from here.
      return e.locomotor->track_head(e.locomotor->kind == LocomotorKind::Ship).value_or(std::nullopt);
    case LocomotorKind::Walk:
    case LocomotorKind::Mech:
      return walk_destination(e);
    default:
      return std::nullopt;
  }
}

// Ends the path where it stands, without moving the cursor or dropping later entries. With the
// cursor at 2 of 5 directions, entry 2 becomes the end mark and entries 3 and 4 stay behind it.
// With the cursor at or past the size a mark is appended instead. In each case step_at_cursor
// answers false afterwards.
void end_path_at_cursor(components::FootPathQueue& path) {
  if (path.cursor < path.directions.size()) {
    path.directions[path.cursor] = components::FootPathQueue::kEnd;
  } else {
    path.directions.push_back(components::FootPathQueue::kEnd);
  }
}

// A path runs out in two ways, by the cursor leaving the list or by its meeting an end mark. The
// bounds test has to come first, as it guards the read.
bool step_at_cursor(const components::FootPathQueue& path) {
  return path.cursor < path.directions.size() && path.directions[path.cursor] != components::FootPathQueue::kEnd;
}

}  // namespace

// Handles one refused step. It notes when the blockage began, waits out the movement timer, then
// searches for a path with an urgency that depends on how long the block has lasted. A found path
// goes to the short-path receiver; a failed search leads either to the failed-path receiver or to
// a null destination.
util::Result<void> walk_blocked_delay(Simulation& world, FrameInputs& inputs, const WalkRequest& request,
                                      WalkBlockingServices& services) {
  const std::uint64_t walker = request.walker;
  GameEntity* e = world.substrate.store.get_mut(walker);
  if (e == nullptr) return std::unexpected(error("retired Walk code2 owner"));
  const std::int32_t frame = frame_of(world);
  const auto& general = inputs.rules.general;
  auto& runtime = e->navigation.path_runtime;
  // The blocked timer starts at the first refusal only; repeated refusals leave it running, so it
  // measures the whole blockage. run_completed_walk_step clears the flag, after which the next
  // refusal starts a new count.
  if (!runtime.path_blocked) {
    runtime.path_blocked = true;
    runtime.blocked_timer = timer::CdTimer::started(frame, general.blockage_path_delay);
  }
  // Waiting counts as success. The timer is restarted after each completed search, which keeps a
  // blocked walker from searching on every frame.
  if (runtime.movement_timer.time_left(frame) > 0) return {};

  // Urgency rises once the blockage outlasts its delay. With a delay of 60 and a block first seen
  // on frame 100, a search on frame 130 uses 1 and one on frame 200 uses 2.
  std::int8_t urgency = runtime.blocked_timer.has_run_out(frame) ? 2 : 1;
  const std::optional<DriveCoord> head = current_point(*e);
  // A deferred search returns before the movement timer is restarted, so the next call is not held
  // back by a fresh delay.
  if (services.defer_path_search(world, walker, Code2Ladder{urgency})) return {};
  // An urgency supplied by the service replaces the one just derived from the blocked timer.
  if (const auto ready = services.ready_code2_urgency(world, walker)) urgency = *ready;
  const auto found = services.foot_find_path(
      world, inputs, WalkFindPath{walker, head, Code2Ladder{urgency}, request.mover, request.extra});
  if (!found) return std::unexpected(found.error());

  // The search receives the world mutably, so the earlier pointer, and the runtime reference taken
  // through it, must not be used past this point. The entity is looked up again and may be gone.
  e = world.substrate.store.get_mut(walker);
  if (e == nullptr) return std::unexpected(error("Walk code2 owner retired during Find_Path"));
  e->navigation.path_runtime.movement_timer = timer::CdTimer::started(frame, general.path_delay_ticks());
  if (*found) return services.walk_short_path_receiver(world, inputs, walker);

  // The walk destination is preferred; the head from the request stands in when there is none.
  const DriveCoord target = walk_destination(*e).value_or(request.head);
  const auto zones = services.foot_path_zone_precheck(world, walker, target);
  if (!zones) return std::unexpected(zones.error());
  // The precheck decides whether the walker keeps its destination for the failed-path receiver to
  // deal with or loses it here. An error from the receiver returns at once, leaving the follow-ups
  // below unapplied.
  if (*zones) {
    if (auto received = services.walk_failed_path_receiver(world, inputs, walker); !received) return received;
  } else {
    movement::track_path::assign_null_destination(world.substrate.store, services.null_destination(), walker);
  }
  return world_reads::apply_follow_ups(world, inputs);
}

// Turns a refused request into a second one aimed at the walk destination. The path is ended, the
// walker is marked as not moving and its movement timer is cleared. A request that does not allow
// a retry is answered with kNoRetry and changes nothing.
util::Result<RetryAnswer> walk_retry_admission(Simulation& world, const WalkRequest& request) {
  if (!request.retry) return RetryAnswer{kNoRetry};
  if (auto cleared = clear_walk_admission_path(world.substrate, request.walker); !cleared) {
    return std::unexpected(cleared.error());
  }
  GameEntity* e = world.substrate.store.get_mut(request.walker);
  if (e == nullptr) return std::unexpected(error("retired Walk retry owner"));
  if (!e->locomotor) return std::unexpected(error("Walk retry requires locomotor"));
  // The zero coordinate remains the head of the new request when the walker has no destination or
  // no walk runtime.
  DriveCoord head{0, 0, 0};
  if (WalkRuntime* walk = walk_runtime(*e)) {
    walk->moving = false;
    if (walk->destination) head = *walk->destination;
  }
  // A timer of length zero has no time left, so walk_blocked_delay can go on to its search in this
  // same frame.
  e->navigation.path_runtime.movement_timer = timer::CdTimer::started(frame_of(world), 0);
  WalkRequest again = request;
  // Switching the flag off limits a request to one retry: passing the new request back in yields
  // kNoRetry.
  again.retry = false;
  again.head = head;
  return RetryAnswer{again};
}

util::Result<void> walk_refused_animation(substrate::ObjectSubstrate& substrate, std::uint64_t walker) {
  GameEntity* e = substrate.store.get_mut(walker);
  if (e == nullptr) return std::unexpected(error("retired Walk refusal owner"));
  if (!e->locomotor) return std::unexpected(error("Walk refusal requires locomotor"));
  // A Mech keeps its animation flag, although walk_runtime would find its payload as well.
  if (e->locomotor->kind == LocomotorKind::Walk) {
    if (WalkRuntime* walk = walk_runtime(*e)) walk->animation_moving = false;
  }
  e = substrate.store.get_mut(walker);
  if (e == nullptr) return std::unexpected(error("retired Walk owner"));
  if (auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&e->mission_leaf)) {
    namespace doing = movement::infantry_action::doing;
    // Only the three movement actions are reset. Any other action the infantry is performing
    // carries on through the refusal.
    if (leaf->doing == doing::kWalk || leaf->doing == doing::kCrawl || leaf->doing == doing::kSwim) {
      leaf->doing = doing::kNone;
    }
  }
  return {};
}

util::Result<void> clear_walk_admission_path(substrate::ObjectSubstrate& substrate, std::uint64_t walker) {
  GameEntity* e = substrate.store.get_mut(walker);
  if (e == nullptr) return std::unexpected(error("retired Walk path owner"));
  end_path_at_cursor(e->navigation.path_replay);
  return {};
}

// Completes a step in a fixed order: marks off, path cursor on, new location and height, next
// sub-cell, per-cell processing, marks back on. The answer is the flag from per-cell processing,
// or false if the walker vanished before that. Service errors gain the tick, walker and frame,
// while follow-up errors pass unchanged.
StepResult<bool> run_completed_walk_step(Simulation& world, FrameInputs& inputs, std::uint64_t walker,
                                         const DriveCoord& head, WalkBlockingServices& services) {
  const auto fail = [&](const util::Error& cause) {
    return std::unexpected(
        frame_error::FrameAdvanceError{cause.message(), world.session.tick, walker, world.session.binary_frame});
  };
  // The marks come off without a track-cell recalculation: a walker has no
  // track cell.
  services.foot_mark_remove_with(world, walker, false);
  GameEntity* e = world.substrate.store.get_mut(walker);
  if (e == nullptr) return false;
  DriveCoord point = head;
  if (e->locomotor) {
    // The locomotor's own step head takes precedence over the head passed in, which serves only
    // when the lookup fails or holds no point.
    if (const auto step = e->locomotor->step_head(); step && *step) point = **step;
  }
  const bool mech = e->locomotor && e->locomotor->kind == LocomotorKind::Mech;

  auto& path = e->navigation.path_replay;
  // This must be read before the cursor moves, since it asks about the step just finished.
  const bool had_step = step_at_cursor(path);
  // The cursor advances by one but stops at the list size and at 65535, the most its 16 bits hold.
  // In a list of 5, cursor 3 goes to 4 and cursor 5 stays at 5. The maximum on the next line keeps
  // a cursor already beyond the end, say 7, from being pulled back.
  const std::size_t advanced = std::min<std::size_t>({std::size_t{path.cursor} + 1, path.directions.size(), 65535});
  path.cursor = static_cast<std::uint16_t>(std::max<std::size_t>(advanced, path.cursor));
  // Stale directions can lie behind an end mark. If the cursor stood on a mark at 2 of 5, it is
  // now at 3, and without a new mark there the leftover entry would be taken as a step.
  if (!had_step) end_path_at_cursor(path);

  services.foot_set_location(world, walker, point);
  // Setting the location may change the store, so both the pointer and the path reference above
  // are stale from here on.
  e = world.substrate.store.get_mut(walker);
  if (e == nullptr) return false;
  e->position.set_height(e->on_bridge.value, 0, world.resolved_terrain_grid(), services.bridges(world));
  e->navigation.path_runtime.path_blocked = false;
  // The spot by the raw-occupation rule (centre within 60 leptons or both
  // offsets at most 128: spot 0), so an offset of (150, 100) is spot 0.
  if (!mech) e->seldom->sub_cell = {true, locomotion::walk_head::spot_of(point.x, point.y)};

  if (auto found = services.walk_find_sub_cell_dest(world, inputs, walker); !found) return fail(found.error());
  if (auto applied = frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
    return std::unexpected(applied.error());
  }
  // This check follows the follow-ups because they can alter the path or remove the walker. With
  // no step left the speed fraction drops to zero.
  if (GameEntity* w = world.substrate.store.get_mut(walker); w && !step_at_cursor(w->navigation.path_replay)) {
    w->foot_speed.set_speed_fraction(0);
  }
  // A Mech runs this before per-cell processing; other walkers run it afterwards, and only if they
  // survive that processing.
  const auto finish = [&]() -> StepResult<> {
    if (auto done = services.finish_walk_navigation(world, inputs, walker); !done) return fail(done.error());
    return frame_hosts::apply_pending_follow_ups(world, inputs);
  };
  if (mech) {
    world.substrate.store.resume_foot_occupation(walker);
    if (auto done = finish(); !done) return std::unexpected(done.error());
  }
  const auto flag = cell_arrival::per_cell_process(world, inputs, walker, true, services.cell_arrival());
  if (!flag) return flag;
  // Per-cell processing can end the walker. In that case its marks stay off and no navigation is
  // finished, yet the flag is still returned.
  if (movement::track_host::track_survives(world.substrate.store, walker)) {
    if (mech) {
      services.mech_crush_ahead(world, inputs, walker);
    } else if (auto done = finish(); !done) {
      return std::unexpected(done.error());
    }
    services.foot_mark_put(world, walker);
    // With the latch at zero, play_foot_path_scold stays silent until something sets it again.
    if (GameEntity* w = world.substrate.store.get_mut(walker)) w->navigation.path_runtime.scold_latch = 0;
  }
  return *flag;
}

util::Result<void> finish_failed_walk_tail(Simulation& world, std::uint64_t walker, bool stop,
                                           WalkBlockingServices& services) {
  return stop ? services.finish_failed_walk_stop(world, walker)
              : services.finish_failed_walk_after_receiver(world, walker);
}

// Emits the scold sound when the latch is set and the rules name one; otherwise it does nothing.
// The world is read-only here, so the latch stays set and a further call would emit again.
void play_foot_path_scold(const Simulation& world, frame_channel::FrameChannel<frame_effects::SimSoundEvent>& sounds,
                          std::uint64_t walker, const rules::ruleset::RuleSet& rules) {
  const GameEntity* e = world.substrate.store.get(walker);
  if (e == nullptr || e->navigation.path_runtime.scold_latch == 0 || !rules.general.scold_sound) return;
  frame_effects::SimSoundEvent event;
  event.sound = rules::sound_ini::SoundReference::by_name(*rules.general.scold_sound);
  event.kind = frame_effects::kRulesNamedSound;
  sounds.emit(std::move(event));
}

namespace {

// The admission's error: the operation's text with the walker and the frame.
frame_error::FrameAdvanceError admission_error(const Simulation& world, std::uint64_t walker,
                                               const util::Error& cause) {
  return frame_error::FrameAdvanceError{cause.message(), world.session.tick, walker, world.session.binary_frame};
}

// Gives the plain errors of the walk operations the walker and frame that the host's callers
// expect; success passes through as an empty result.
StepResult<> passed_on(const Simulation& world, std::uint64_t walker, util::Result<void> result) {
  if (!result) return std::unexpected(admission_error(world, walker, result.error()));
  return {};
}

}  // namespace

StepResult<bool> WorldWalkAdmissionHost::walk_find_sub_cell_dest(Simulation& world, FrameInputs& inputs,
                                                                 std::uint64_t id) {
  auto found = services_.walk_find_sub_cell_dest(world, inputs, id);
  if (!found) return std::unexpected(admission_error(world, id, found.error()));
  return *found;
}
void WorldWalkAdmissionHost::mech_crush_ahead(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  services_.mech_crush_ahead(world, inputs, id);
}
void WorldWalkAdmissionHost::finish_fresh_head(Simulation& world, FrameInputs&, std::uint64_t id) {
  if (GameEntity* e = world.substrate.store.get_mut(id)) locomotion::walk_head::finish_fresh_head(*e, frame_of(world));
}
void WorldWalkAdmissionHost::clear_walk_speed(Simulation& world, std::uint64_t id) {
  services_.clear_walk_speed(world, id);
}
void WorldWalkAdmissionHost::clear_pending_head(Simulation& world, std::uint64_t id) {
  services_.clear_pending_head(world, id);
}
void WorldWalkAdmissionHost::set_admission_wait(Simulation& world, std::uint64_t id, std::uint32_t frames) {
  services_.set_admission_wait(world, id, frames);
}
StepResult<> WorldWalkAdmissionHost::walk_refused_animation(Simulation& world, std::uint64_t id) {
  // The namespace qualifier is required: inside the class the bare name would find this member
  // instead of the free function.
  return passed_on(world, id, walk_blocking::walk_refused_animation(world.substrate, id));
}
void WorldWalkAdmissionHost::walk_lookup_cell(Simulation& world, std::uint64_t id) {
  services_.walk_lookup_cell(world, id);
}
StepResult<> WorldWalkAdmissionHost::uncloak_cell_contacts(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  return passed_on(world, id, services_.uncloak_cell_contacts(world, inputs, id));
}
StepResult<> WorldWalkAdmissionHost::walk_retry_admission(Simulation& world, std::uint64_t id) {
  // The stored request is copied and only its walker replaced, so request_ stays intact for later
  // calls. The answer is kept in retry_, which a failed attempt leaves untouched.
  WalkRequest request = request_;
  request.walker = id;
  auto answer = walk_blocking::walk_retry_admission(world, request);
  if (!answer) return std::unexpected(admission_error(world, id, answer.error()));
  retry_ = std::move(*answer);
  return {};
}
StepResult<> WorldWalkAdmissionHost::walk_blocked_delay(Simulation& world, std::uint64_t id) {
  WalkRequest request = request_;
  request.walker = id;
  // This operation receives no frame inputs from its caller, so it uses the ones the host holds.
  return passed_on(world, id, walk_blocking::walk_blocked_delay(world, inputs_, request, services_));
}
void WorldWalkAdmissionHost::request_gate_open_for_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  services_.request_gate_open_for_cell(world, inputs, id);
}
void WorldWalkAdmissionHost::find_blocking_object(Simulation& world, std::uint64_t id) {
  services_.find_blocking_object(world, id);
}
StepResult<> WorldWalkAdmissionHost::walk_override_blocker(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  return passed_on(world, id, services_.walk_override_blocker(world, inputs, id));
}
StepResult<> WorldWalkAdmissionHost::clear_walk_admission_path(Simulation& world, std::uint64_t id) {
  return passed_on(world, id, walk_blocking::clear_walk_admission_path(world.substrate, id));
}
StepResult<> WorldWalkAdmissionHost::walk_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  return passed_on(world, id, services_.walk_stop_moving(world, inputs, id));
}
StepResult<> WorldWalkAdmissionHost::walk_scatter_or_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  return passed_on(world, id, services_.walk_scatter_or_stop(world, inputs, id));
}

}  // namespace sim::world::walk_blocking
