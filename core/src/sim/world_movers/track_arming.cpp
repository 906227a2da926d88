// Drive-track arming on the world.

#include "rules/overlay_types.h"
#include "sim/movement/path_batch.h"
#include "sim/world/world_reads.h"

#include "sim/world_movers/track_arming.h"

#include <array>
#include <cstdlib>
#include <string>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/drive_track.h"
#include "sim/locomotion/track_head.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/foot_path_steps.h"
#include "sim/movement/track_host.h"
#include "sim/movement/track_path.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/track_requests.h"
#include "util/lepton.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::world::track_arming {

namespace {

using game_entity::GameEntity;
using locomotion::track_fresh::FreshRequest;
using locomotion::track_process::TrackFamily;
using locomotion::track_process::TrackProgress;
using ::map::resolved_terrain::native_cell::NativeCellQuery;
using movement::path_batch::Code2Ladder;
using rules::locomotor_type::LocomotorKind;
using rules::locomotor_type::MovementZone;

constexpr std::uint32_t kBridgeBit = 0x100;
// One past the last direction. It serves as the upper bound for the direction given to the arm and
// as the path word that means no direction.
constexpr std::uint8_t kNoDirection = 8;
// From this distance to the live destination the accept asks for a path
// before it picks the direction after the next cell.
constexpr std::int32_t kFarFromDestination = 513;
// Dispatch actions, first stage then second stage.
constexpr std::uint8_t kAccept = 2;
constexpr std::uint8_t kUncloak = 4;
constexpr std::uint8_t kBlocked = 5;
constexpr std::uint8_t kGate = 6;
constexpr std::uint8_t kBlocker = 7;
constexpr std::uint8_t kCloseEnough = 0;
constexpr std::uint8_t kScold = 9;
// The actions from here down belong to the second candidate. Accept, uncloak and gate are shared
// by both stages; each dispatcher treats the other stage's own actions as an error.
constexpr std::uint8_t kSecondOwnerDead = 3;
constexpr std::uint8_t kSecondCloseEnough = 1;
constexpr std::uint8_t kSecondScold = 10;
constexpr std::uint8_t kSecondBlocked = 11;
constexpr std::uint8_t kSecondBlocker = 12;

util::Error error(std::string_view text) { return util::Error(std::string(text)); }

using world_reads::frame_of;

// The neighbouring cell centre's offset in direction d (0 to 7).
DriveCoord step(const DriveCoord& from, std::uint8_t direction) {
  // The mask keeps the table index within 0 to 7. The height is carried over from the starting
  // point and not measured at the new cell.
  const auto [dx, dy] = components::FootPathQueue::kDirectionOffsets[direction & 7];
  return {util::wrapping::add(from.x, dx * util::lepton::kLeptonsPerCell),
          util::wrapping::add(from.y, dy * util::lepton::kLeptonsPerCell), from.z};
}

TrackCell cell_of(const DriveCoord& at) {
  return {static_cast<std::int16_t>(util::lepton::lepton_to_cell_packed(at.x)),
          static_cast<std::int16_t>(util::lepton::lepton_to_cell_packed(at.y))};
}

// The family of the active Drive or Ship locomotor, else of the first one
// stashed beneath it; none without one.
std::optional<TrackFamily> track_family(const GameEntity& entity) {
  // Walks from the active locomotor down through the piggyback chain, so a Drive state stashed
  // under another kind is still found. The outermost match wins.
  const movement::locomotor::LocomotorState* layer = entity.locomotor ? &*entity.locomotor : nullptr;
  while (layer != nullptr) {
    if (layer->kind == LocomotorKind::Drive) return TrackFamily::Drive;
    if (layer->kind == LocomotorKind::Ship) return TrackFamily::Ship;
    layer = layer->piggyback.get();
  }
  return std::nullopt;
}

// For callers that must name a family even when the unit has no track locomotor at all.
TrackFamily family_or_drive(const GameEntity& entity) { return track_family(entity).value_or(TrackFamily::Drive); }

const rules::overlay_types::OverlayTypeFlags* overlay_flags(const FrameInputs& inputs,
                                                            const std::optional<std::int32_t>& overlay) {
  return overlay ? overlay_type_flags(inputs.rules, *overlay) : nullptr;
}

// Codes that arming treats as a free cell: anything but 7 for a train, and
// 4 or 5 for a crusher facing overlay 0.
bool counts_as_free(std::uint8_t code, const rules::object_type::ObjectType& type,
                    const std::optional<std::int32_t>& overlay) {
  // A train passes every answer but 7, which stays blocked even for it.
  if (code != 7 && type.movement.is_train) return true;
  if (code == 0) return true;
  // An empty overlay does not compare equal to 0, so a crusher that gets code 5 on a cell without
  // an overlay is still refused, while the same code over overlay 0 counts as free.
  return (code == 4 || code == 5) && overlay == 0 && type.movement.crusher;
}

// The references one arming attempt works with, plus the steps both dispatchers share. It owns no
// world state and must not outlive the context and services it was built from. Its methods look
// the actor up by id each time, because services and follow-ups can remove it between two steps.
struct Arming {
  Simulation& world;
  const TrackMoveContext& context;
  Services& services;
  NullDestinationHost& null_destination;
  WorldTrackFreshHost host;

  Arming(Simulation& w, const TrackMoveContext& c, Services& s, NullDestinationHost& n)
      : world(w), context(c), services(s), null_destination(n), host(w, c.inputs, s, c.actor) {}

  std::uint64_t actor() const { return context.actor; }
  // Built anew for each call, so the family follows the locomotor as it is now. A missing actor
  // still gives a request, and the called step has to deal with it.
  FreshRequest request() {
    const GameEntity* e = world.substrate.store.get(actor());
    return {actor(), e != nullptr ? family_or_drive(*e) : TrackFamily::Drive};
  }

  util::Result<bool> movement(const TrackMoveContext& next) {
    return track_requests::track_process_movement(world, next, services, null_destination);
  }
  // Clears the path head and restarts movement_timer now for no frames,
  // then runs the movement step again as a re-entry.
  util::Result<bool> repath() {
    clear_path_head(world.substrate, actor());
    if (GameEntity* e = world.substrate.store.get_mut(actor())) {
      // A timer of no frames has run out at once, so a blocked answer during the re-entry can go
      // on to its path search instead of waiting.
      e->navigation.path_runtime.movement_timer = timer::CdTimer::started(frame_of(world), 0);
    }
    return movement(context.reentry());
  }
  util::Result<bool> again_second_stage() {
    TrackMoveContext next = context.reentry();
    // The re-entry context would lose the fresh-turn mark, so it is copied back. With second_stage
    // set, next_direction ignores the path words and keeps the current direction, which drops the
    // turn that was just refused.
    next.entry = context.entry;
    next.second_stage = true;
    return movement(next);
  }
  util::Result<bool> stop_or_next() {
    return track_requests::stop_or_take_next_waypoint(world, context.inputs, actor(), services, null_destination);
  }
  // Uncloaks what the cell holds; then a fresh turn runs the movement step
  // again, a re-entry stops or takes the next waypoint.
  util::Result<bool> uncloak_and_go_on(TrackCell cell) {
    if (auto uncloaked = services.uncloak_contacts_at_cell(world, context.inputs, actor(), cell); !uncloaked) {
      return std::unexpected(uncloaked.error());
    }
    if (context.entry) {
      // The old path led into the cell that was just uncloaked, so its head is ended before the
      // step runs again.
      clear_path_head(world.substrate, actor());
      return movement(context.reentry());
    }
    if (auto acted = stop_or_next(); !acted) return std::unexpected(acted.error());
    return false;
  }

  // Stop or next waypoint when close enough (and nothing more when that
  // acted); otherwise the blockers of the cell scatter. Then the tail.
  template <class Tail>
  util::Result<bool> close_enough(TrackCell cell, Tail tail) {
    const auto close = locomotion::track_fresh::track_close_enough_stop(
        host, world.resolved_terrain ? &*world.resolved_terrain : nullptr, actor(),
        context.inputs.rules.general.close_enough);
    if (!close) return std::unexpected(close.error());
    if (*close) {
      const auto acted = stop_or_next();
      if (!acted) return std::unexpected(acted.error());
      // Once the stop or the next waypoint has taken effect, the tail would undo state that now
      // belongs to the new order, so it is skipped. When nothing acted, the tail below still runs.
      if (*acted) return false;
    } else {
      // The mover is not close enough to give up, so the objects in its way are asked to move; the
      // follow-ups this queues are applied before the tail touches the mover.
      locomotion::track_fresh::scatter_blocked_track_list(host, host.grids(), actor(), cell.x, cell.y);
      if (auto applied = world_reads::apply_follow_ups(world, context.inputs); !applied)
        return std::unexpected(applied.error());
    }
    return tail();
  }

  util::Result<bool> first_rejected_tail() {
    track_first_rejected_tail(world.substrate, actor());
    return false;
  }
  util::Result<bool> second_refused() {
    // The second-stage counterpart of the rejected tail. Its follow-ups are applied before the
    // step ends with false.
    if (auto refused = locomotion::track_fresh::track_second_refused(host, request()); !refused) {
      return std::unexpected(refused.error());
    }
    if (auto applied = world_reads::apply_follow_ups(world, context.inputs); !applied)
      return std::unexpected(applied.error());
    return false;
  }

  // Finalizes with a cursor advance of one cell (straight or turning within
  // the cell) or two (a turn through a second cell); true when the track
  // started toward a live destination. A started track heads for `head`,
  // the centre of the cell it ends in, and holds that cell.
  util::Result<bool> finalize(std::uint32_t cells, std::uint32_t selector, const DriveCoord& head) {
    const GameEntity* e = world.substrate.store.get(actor());
    if (e == nullptr) return std::unexpected(error("retired Drive/Ship finalize owner"));
    // Read before finalizing, since the answer at the end is about the destination the track was
    // started for, whatever finalizing or its follow-ups do to the mover.
    const auto destination = movement::track_path::track_destination(*e);
    // Hands the head to track_apply_occupation, which stores it just before it marks the cell. A
    // planning run leaves it unset, so the stored head does not change.
    if (!context.plan) host.set_fresh_head(head);
    auto done = locomotion::track_fresh::track_fresh_finalize(host, request(), destination, cells, selector);
    // Cleared before the error check, so a finalize that failed or did not reach the occupation
    // step leaves no head behind for a later one.
    host.set_fresh_head(std::nullopt);
    if (!done) return std::unexpected(done.error());
    if (auto applied = world_reads::apply_follow_ups(world, context.inputs); !applied)
      return std::unexpected(applied.error());
    return destination.has_value();
  }

  // The entry question carries the unit's layer byte (1 on a bridge deck)
  // and the height level of the move as its value.
  util::Result<std::uint8_t> test_cell(TrackCell cell, std::int32_t level) {
    const GameEntity* e = world.substrate.store.get(actor());
    // A missing mover is tested on the ground layer instead of being an error here.
    const std::uint8_t layer = e != nullptr && e->on_bridge.value ? 1 : 0;
    // The level travels as an unsigned value with its bits unchanged, so level -1 is passed as
    // 4294967295.
    return locomotion::track_fresh::track_can_enter(host, world.resolved_terrain ? &*world.resolved_terrain : nullptr,
                                                    locomotion::track_fresh::LayeredCell{cell.x, cell.y, layer},
                                                    static_cast<std::uint32_t>(level));
  }
};

util::Result<bool> dispatch_first(Arming& arm, const ArmedCell& armed, std::uint8_t code) {
  Simulation& world = arm.world;
  const TrackMoveContext& context = arm.context;
  // Asked right before the dispatch because the gate, mark and entry steps that came earlier may
  // have ended the mover.
  const bool alive = movement::track_path::track_owner_alive(world.substrate.store, arm.actor());
  // The first argument selects the stage: false for the next cell, true for the cell a turn ends
  // in. Besides the code, the action depends on whether this is a fresh turn and whether the owner
  // lives.
  const auto dispatch = locomotion::track_fresh::dispatch_entry(false, code, context.entry, alive);
  switch (dispatch.action) {
    case kAccept:
      return track_fresh_accept(world, context, armed, arm.services, arm.null_destination);
    case kUncloak:
      return arm.uncloak_and_go_on(armed.cell);
    case kBlocked:
      return track_blocked_delay(world, context, arm.services, arm.null_destination);
    case kGate:
      // The answer is not used: the move is rejected for this turn in either case, and the gate
      // has its request.
      arm.services.request_gate_open_for_cell(world, context.inputs, arm.actor(), armed.cell);
      return arm.first_rejected_tail();
    case kBlocker: {
      clear_track_head_of(world.substrate, arm.actor());
      // A fresh turn first tries a new path around the blocker. A re-entry has had that chance and
      // goes on to deal with the blocker itself.
      if (context.entry) return arm.repath();
      // Packs x into the low half and y into the high half: cell (5, 3) gives 3 * 65536 + 5 =
      // 196613. The 16-bit casts keep a negative x from spreading its sign bits into y.
      const std::int32_t packed =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(std::uint16_t(armed.cell.x)) |
                                    (static_cast<std::uint32_t>(std::uint16_t(armed.cell.y)) << 16));
      locomotion::track_fresh::override_movement_blocker_at(arm.host, arm.host.grids(), packed, arm.actor());
      if (auto applied = world_reads::apply_follow_ups(world, context.inputs); !applied)
        return std::unexpected(applied.error());
      // Looked up again because the follow-ups just applied may have removed the mover.
      if (GameEntity* e = world.substrate.store.get_mut(arm.actor())) e->navigation.path_runtime.scold_latch = 0;
      track_retire_selector(world.substrate, arm.actor());
      return false;
    }
    case kCloseEnough:
      if (context.entry) return arm.repath();
      // The cleanup is passed as a tail so that close_enough can leave it out when the mover
      // stopped or took its next waypoint.
      return arm.close_enough(armed.cell, [&] { return arm.first_rejected_tail(); });
    case kScold:
      clear_track_head_of(world.substrate, arm.actor());
      // The sound is requested before the branch, so it is played for a fresh turn and for a
      // re-entry alike.
      arm.services.play_foot_path_scold(world, context.inputs, arm.actor());
      if (context.entry) return arm.repath();
      if (auto acted = arm.stop_or_next(); !acted) return std::unexpected(acted.error());
      return false;
    // These actions cannot follow from a first-stage question; meeting one means the dispatch
    // table and this switch disagree, and the step ends with an error instead of guessing.
    case kSecondCloseEnough:
    case kSecondOwnerDead:
    case kSecondScold:
    case kSecondBlocked:
    case kSecondBlocker:
      return std::unexpected(error("second-stage dispatch at the first candidate"));
    default:
      return std::unexpected(error("fresh dispatch outside 0..7"));
  }
}

util::Result<bool> dispatch_second(Arming& arm, TrackCell second, std::uint8_t code, std::uint32_t selector,
                                   const DriveCoord& head) {
  Simulation& world = arm.world;
  const TrackMoveContext& context = arm.context;
  const bool alive = movement::track_path::track_owner_alive(world.substrate.store, arm.actor());
  const auto dispatch = locomotion::track_fresh::dispatch_entry(true, code, context.entry, alive);
  switch (dispatch.action) {
    case kSecondOwnerDead:
      // Nothing is finalized or cleaned up for an owner that is no longer alive.
      return false;
    case kAccept:
      if (GameEntity* e = world.substrate.store.get_mut(arm.actor())) {
        // Set for a turn through a second cell before finalizing, without comparing the bridge
        // flags as the arm does for the first cell.
        e->seldom->runtime_bridge_transition.pending_mismatch = true;
      }
      // Two cells: the track passes the armed cell and ends in the second one, whose centre is the
      // head.
      return arm.finalize(2, selector, head);
    case kUncloak:
      return arm.uncloak_and_go_on(second);
    case kSecondBlocked:
      // Tries again without the turn: the path is left alone, but its words are ignored for that
      // run.
      return arm.again_second_stage();
    case kGate:
      arm.services.request_gate_open_for_cell(world, context.inputs, arm.actor(), second);
      return arm.second_refused();
    case kSecondBlocker:
      // Unlike the plain blocked case, the path is ended and the selector chosen for this turn is
      // retired before the second-stage run.
      clear_path_head(world.substrate, arm.actor());
      track_retire_selector(world.substrate, arm.actor());
      return arm.again_second_stage();
    case kSecondCloseEnough:
      if (context.entry) return arm.repath();
      // The same close-enough test as in the first stage, but the scatter aims at the second cell
      // and the tail is the second-stage refusal.
      return arm.close_enough(second, [&] { return arm.second_refused(); });
    case kSecondScold:
      if (context.entry) return arm.repath();
      if (auto acted = arm.stop_or_next(); !acted) return std::unexpected(acted.error());
      return false;
    case kCloseEnough:
    case kBlocked:
    case kBlocker:
    case kScold:
      return std::unexpected(error("first-stage dispatch at the second candidate"));
    default:
      return std::unexpected(error("fresh dispatch outside 0..7"));
  }
}

// The direction after the next cell, R, from the path or a fresh search.
util::Result<std::optional<std::uint8_t>> next_direction(Arming& arm, std::uint8_t current) {
  Simulation& world = arm.world;
  const TrackMoveContext& context = arm.context;
  const GameEntity* e = world.substrate.store.get(arm.actor());
  // A reference into the stored mover, used before the search alone; the search may change or
  // remove the mover, so the path is read through a new lookup afterwards.
  const auto& path = e->navigation.path_replay;
  std::uint8_t next = current;
  // Takes a word when there is one, it names a direction, and this is not a second-stage run;
  // otherwise the current direction stands.
  const auto usable = [&](std::optional<std::uint8_t> word) {
    if (word && *word != kNoDirection && !context.second_stage) next = *word;
  };
  if (sim::movement::foot_path_steps::steps_remaining(path) >= 2) {
    // The word at the cursor is the step being armed, so the one after it is the look-ahead. With
    // directions 2, 3 and the cursor at 0 the answer is 3. Two remaining steps guarantee that the
    // index exists.
    usable(path.directions[path.cursor + 1]);
    return next;
  }
  const DriveCoord at = movement::foot_coordinate::current_coordinate(*e);
  const DriveCoord destination = locomotion::track_fresh::live_track_destination(*e);
  // Height counts toward the distance as well as x and y, and the differences wrap instead of
  // overflowing.
  const std::int32_t distance = util::native_x87::sqrt_approx_length(
      std::array<std::int32_t, 3>{util::wrapping::sub(at.z, destination.z), util::wrapping::sub(at.y, destination.y),
                                  util::wrapping::sub(at.x, destination.x)});
  // So near the goal a search is not worth asking for: at 512 leptons the current direction is
  // kept, at 513 the search starts.
  if (distance < kFarFromDestination) return next;
  // The accept's path request is a NoQueue search toward the live
  // destination; a retired mover ends the accept with false.
  const auto request =
      locomotion::track_fresh::track_path_request(world.substrate.store, arm.actor(), destination, false);
  // An empty direction is not an error; it tells track_fresh_accept to end with false.
  if (!request) return std::optional<std::uint8_t>{};
  // The type itself is not used here. A mover whose type cannot be resolved ends the accept before
  // a search is spent on it.
  if (auto type = locomotion::track_fresh::track_object(arm.host, arm.actor()); !type) {
    return std::unexpected(type.error());
  }
  const auto found = arm.services.foot_find_path(world, context.inputs,
                                                 TrackFindPath{*request, destination, movement::path_batch::NoQueue{}});
  if (!found) return std::unexpected(found.error());
  if (*found) {
    // The direction no longer matters once the mover is gone; the accept checks the store itself
    // and ends there.
    if (world.substrate.store.get(arm.actor()) == nullptr) return std::optional<std::uint8_t>{next};
    const auto zones = arm.services.foot_path_zone_precheck(world, arm.actor(), destination);
    if (!zones) return std::unexpected(zones.error());
    // A path was found but the zones rule the destination out, so it is dropped. The step goes on,
    // and the new path may still supply the look-ahead.
    if (!*zones) {
      movement::track_path::assign_null_destination(world.substrate.store, arm.null_destination, arm.actor());
      if (auto applied = world_reads::apply_follow_ups(world, context.inputs); !applied)
        return std::unexpected(applied.error());
    }
    if (const GameEntity* now = world.substrate.store.get(arm.actor())) {
      usable(locomotion::track_fresh::path_word(now->navigation.path_replay, 0));
    }
  }
  return next;
}

}  // namespace

const rules::overlay_types::OverlayTypeFlags* overlay_type_flags(const rules::ruleset::RuleSet& rules,
                                                                 std::int32_t overlay) {
  // The range check must come before the cast: overlay 256 would narrow to 0 and read the flags of
  // another type.
  if (overlay < 0 || overlay > 0xFF || !rules.overlays) return nullptr;
  return rules.overlays->flags(static_cast<std::uint8_t>(overlay));
}

game_entity::GameEntity* WorldTrackFreshHost::entity(std::uint64_t id) { return world_.substrate.store.get_mut(id); }

const rules::object_type::ObjectType* WorldTrackFreshHost::object_type(const GameEntity& entity) {
  return world_reads::type_named(world_, inputs_.rules, entity);
}

std::uint8_t WorldTrackFreshHost::foot_can_enter_with_facts(::map::cell_grid::NativeCellIdentity cell,
                                                            const locomotion::track_fresh::EntryMoverFacts& mover) {
  // The question is put for the host's own actor, while the mover facts come from the caller.
  return services_.foot_can_enter_with_facts(world_, actor_, cell, mover);
}

bool WorldTrackFreshHost::is_crusher(locomotion::track_fresh::VeterancyLevel level, const GameEntity& entity) {
  using locomotion::track_fresh::VeterancyLevel;
  using rules::object_type::Ability;
  const auto* type = object_type(entity);
  // Without a type nothing is known about crushing, so the answer is no.
  if (type == nullptr) return false;
  if (type->movement.crusher) return true;
  // A veteran has its veteran abilities, an elite both sets.
  if (level == VeterancyLevel::Rookie) return false;
  return type->veteran_abilities.has(Ability::Crusher) ||
         (level == VeterancyLevel::Elite && type->elite_abilities.has(Ability::Crusher));
}

void WorldTrackFreshHost::scatter_cell_objects(std::int32_t x, std::int32_t y, movement::locomotor::MovementLayer layer,
                                               std::optional<DriveCoord> source, bool first, bool second) {
  services_.scatter_cell_objects(world_, inputs_, {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}, layer,
                                 source, first, second);
}

std::optional<occupancy::SpotCandidate> WorldTrackFreshHost::nearest_candidate(std::uint64_t id) {
  return services_.nearest_candidate(world_, id);
}

bool WorldTrackFreshHost::cell_overlay_is_wall(std::int16_t x, std::int16_t y) {
  // Reads through the host's own overlay state, the same that arming uses for its overlay
  // questions. A cell without an overlay is no wall.
  const auto overlay = locomotion::track_fresh::track_overlay(
      world_.resolved_terrain ? &*world_.resolved_terrain : nullptr, &overlays_, x, y);
  const auto* flags = overlay_flags(inputs_, overlay);
  return flags != nullptr && flags->wall;
}

bool WorldTrackFreshHost::allied(intern::InternedId a, intern::InternedId b) { return services_.allied(world_, a, b); }

void WorldTrackFreshHost::mission_override_movement_blocker(std::uint64_t mover,
                                                            const locomotion::track_fresh::MovementBlocker& blocker) {
  services_.mission_override_movement_blocker(world_, mover, blocker);
}

void WorldTrackFreshHost::publish_fresh_track_target(GameEntity& entity, std::int32_t type_speed, std::int16_t x,
                                                     std::int16_t y) {
  services_.publish_fresh_track_target(world_, entity.stable_id, type_speed, {x, y});
}

void WorldTrackFreshHost::clear_ion_blast_lift(GameEntity& entity) {
  services_.clear_ion_blast_lift(world_, entity.stable_id);
}

void WorldTrackFreshHost::clear_track_head(GameEntity& entity) { movement::track_path::clear_track_head(entity); }

void WorldTrackFreshHost::track_finalize_stop(GameEntity& entity) {
  // The namespace is spelled out because the bare name would find this member and not the free
  // function. The entity is passed on by id and looked up again there.
  track_arming::track_finalize_stop(world_.substrate, entity.stable_id);
}

void WorldTrackFreshHost::track_retire_selector(GameEntity& entity) {
  track_arming::track_retire_selector(world_.substrate, entity.stable_id);
}

bool WorldTrackFreshHost::crate_mark_at(std::int16_t x, std::int16_t y) {
  return services_.crate_mark_at(world_, {x, y});
}

void WorldTrackFreshHost::append_trigger_trace(std::uint8_t kind, std::uint64_t id, std::int16_t x, std::int16_t y) {
  services_.append_trigger_trace(world_, kind, id, {x, y});
}

void WorldTrackFreshHost::track_apply_occupation(GameEntity& entity, TrackFamily family) {
  if (fresh_head_) {
    // The head has to be stored before the occupation is applied, so that the marks are made for
    // the cell the new track ends in. The reset makes it serve a single call.
    movement::track_host::set_head(world_.substrate.store, entity.stable_id, family == TrackFamily::Ship, *fresh_head_);
    fresh_head_.reset();
  }
  services_.track_apply_occupation(world_, entity.stable_id, family);
}

locomotion::track_fresh::FreshGrids WorldTrackFreshHost::grids() {
  // Pointers into the world as it is now, gathered anew on each call; the terrain pointer is null
  // for a world without map cells.
  return {world_.resolved_terrain ? &*world_.resolved_terrain : nullptr, &world_.substrate.occupancy,
          &world_.substrate.raw_occupation, services_.terrain_objects(world_)};
}

util::Result<bool> track_fresh_arm(Simulation& world, const TrackMoveContext& context, std::uint8_t direction,
                                   Services& services, NullDestinationHost& null_destination) {
  // Covers the word 8 and anything above it, so the facing and the table rows below see directions
  // 0 to 7.
  if (direction >= kNoDirection) return false;
  if (!world.resolved_terrain) return std::unexpected(error("Drive/Ship fresh arm requires map cells"));
  GameEntity* e = world.substrate.store.get_mut(context.actor);
  if (e == nullptr) return std::unexpected(error("retired Drive/Ship fresh owner"));
  const auto& terrain = *world.resolved_terrain;
  const DriveCoord at = movement::foot_coordinate::current_coordinate(*e);
  const DriveCoord next = step(at, direction);
  const TrackCell cell = cell_of(next);
  const NativeCellQuery query = NativeCellQuery::canonical(terrain);
  // Measured at the next cell's centre for the surface the mover is on now, deck or ground. This
  // level goes into the entry test and is compared with the cell's own levels in the accept.
  const std::int32_t level =
      movement::ground_pose::query_object_cell_height(query, {next.x, next.y}, e->on_bridge.value);

  const auto identity = query.lookup(cell.x, cell.y);
  // A cell outside the real map has no entry of its own and answers with the flags of the shared
  // dummy cell.
  const std::uint32_t flags = identity.real_index()
                                  ? terrain.cells.hot_cell(static_cast<std::size_t>(*identity.real_index())).raw_flags
                                  : terrain.shared_cell_dummy.snapshot().bridge_flags;
  // Marks a step between a bridge cell and a cell without one. It happens ahead of the door, gate
  // and facing checks, so the mark stays even when the arm ends early at one of them.
  if (((flags & kBridgeBit) != 0) != e->on_bridge.value) e->seldom->runtime_bridge_transition.pending_mismatch = true;
  if (!e->door.is_closed()) return false;
  // A gate that is not ready ends this attempt without an error, before any turn or mark is made.
  if (!services.request_gate_open_for_cell(world, context.inputs, context.actor, cell)) return false;

  const std::int32_t frame = frame_of(world);
  // Fetched again because the gate request is a service call that may have changed the store.
  e = world.substrate.store.get_mut(context.actor);
  if (e == nullptr) return std::unexpected(error("retired Drive/Ship fresh owner"));
  // The full circle is 65536, so each of the eight directions spans 8192: direction 2 gives 16384
  // and direction 7 gives 57344, which still fits 16 bits.
  const auto facing = static_cast<std::uint16_t>(direction * 8192);
  // A track starts from the exact facing of its direction. Otherwise the body is set turning and
  // the arm ends with false; a later attempt passes once the facing matches.
  if (e->body_facing_current(frame) != facing) {
    track_requests::track_do_turn(frame, world.substrate, context.actor, facing);
    return false;
  }

  Arming arm(world, context, services, null_destination);
  const bool own_cell = cell_of(at) == cell;
  // The mover's own mark is lifted so that the entry test does not find the mover itself in the
  // way.
  services.foot_mark_remove_with(world, context.actor, own_cell);
  const auto tested = arm.test_cell(cell, level);
  // The marks go back before the test's result is looked at, so a failed test does not leave the
  // mover unmarked. Which call puts them back depends on how they were lifted.
  if (own_cell) {
    services.foot_mark_put(world, context.actor);
  } else {
    services.foot_mark_query_restore(world, context.actor);
  }
  if (!tested) return std::unexpected(tested.error());

  const auto type = locomotion::track_fresh::track_object(arm.host, context.actor);
  if (!type) return std::unexpected(type.error());
  const auto overlay = locomotion::track_fresh::track_overlay(&terrain, &arm.host.overlays(), cell.x, cell.y);
  std::uint8_t code = *tested;
  if (code > 7) return std::unexpected(error("Unit+1AC answered outside 0..7"));
  bool crush = false;
  if (counts_as_free(code, **type, overlay)) {
    code = 0;
    const auto* overlay_type = overlay_flags(context.inputs, overlay);
    // Derived for cells already counted as free. A crushable overlay, or a wall before a
    // CrusherAll type, makes the accept keep the track straight through the cell.
    crush = overlay_type != nullptr &&
            (overlay_type->crushable ||
             (overlay_type->wall && (*type)->movement.movement_zone == MovementZone::CrusherAll));
  }
  return dispatch_first(arm, ArmedCell{direction, next, cell, level, crush}, code);
}

util::Result<bool> track_fresh_accept(Simulation& world, const TrackMoveContext& context, const ArmedCell& armed,
                                      Services& services, NullDestinationHost& null_destination) {
  Arming arm(world, context, services, null_destination);
  const auto* terrain = world.resolved_terrain ? &*world.resolved_terrain : nullptr;
  const auto levels = locomotion::track_fresh::track_cell_levels(terrain, armed.cell.x, armed.cell.y);
  if (!levels) return std::unexpected(levels.error());
  // Chooses the level for the second cell's test. An armed level of 4 on a cell with its deck at 4
  // is kept. Without a deck, an armed level of 1 over ground 0 is a normal slope and becomes 0,
  // while 3 over 0 differs by more than 1 and is kept.
  const bool at_arm_level =
      (levels->has_deck != 0 && levels->deck_level == armed.level) || std::abs(armed.level - levels->level) > 1;
  const std::int32_t move_level = at_arm_level ? armed.level : levels->level;
  locomotion::track_fresh::publish_fresh_speed(arm.host, terrain, context.actor, armed.cell.x, armed.cell.y);
  // Runs before the look-ahead so that what the scatter queues is applied first; the mover may not
  // survive that, hence the check that follows.
  locomotion::track_fresh::track_crusher_pre_scatter(arm.host, arm.host.grids(), arm.request(), armed.cell.x,
                                                     armed.cell.y);
  if (auto applied = world_reads::apply_follow_ups(world, context.inputs); !applied)
    return std::unexpected(applied.error());
  if (world.substrate.store.get(context.actor) == nullptr) {
    return std::unexpected(error("retired Drive/Ship accept owner"));
  }

  const std::uint8_t current = armed.direction;
  const auto chosen = next_direction(arm, current);
  if (!chosen) return std::unexpected(chosen.error());
  if (!*chosen) return false;
  // The search or its follow-ups removed the mover, so there is no track to start and the step
  // ends with true.
  if (world.substrate.store.get(context.actor) == nullptr) return true;
  std::uint8_t next = **chosen;

  const auto type = locomotion::track_fresh::track_object(arm.host, context.actor);
  if (!type) return std::unexpected(type.error());
  const bool crusher_all = (*type)->movement.movement_zone == MovementZone::CrusherAll;
  const GameEntity* mover = world.substrate.store.get(context.actor);
  const bool drive = mover != nullptr && track_family(*mover) == TrackFamily::Drive;
  bool straight = armed.crush;
  if (!straight) {
    // The cell after the armed one in the look-ahead direction, where a turn would end.
    const DriveCoord beyond_at = step(armed.next, next);
    const TrackCell beyond = cell_of(beyond_at);
    const auto overlay = locomotion::track_fresh::track_overlay(terrain, &arm.host.overlays(), beyond.x, beyond.y);
    // Only a cell with an overlay can turn the track straight: a crushable
    // one, a wall before a CrusherAll type, or, for a drive mover of any
    // movement zone, any object on the cell's ground layer.
    if (overlay) {
      const auto* flags = overlay_flags(context.inputs, overlay);
      if (flags != nullptr && flags->crushable) {
        straight = true;
      } else if (crusher_all && flags != nullptr && flags->wall) {
        straight = true;
      } else if (drive && !context.plan && beyond.x >= 0 && beyond.y >= 0) {
        const auto* occupants =
            world.substrate.occupancy.get(static_cast<std::uint16_t>(beyond.x), static_cast<std::uint16_t>(beyond.y));
        if (occupants != nullptr) {
          for (const auto& occupant : occupants->occupants()) {
            if (occupant.layer == movement::locomotor::MovementLayer::Ground) straight = true;
          }
        }
      }
    }
  }
  // A straight track overrides the look-ahead, whatever the path says; the path itself is not
  // changed.
  if (straight) next = current;

  // Both directions index the 64 from/to rows: the arm takes only
  // directions 0 to 7, the look-ahead skips the word 8, and a loaded path
  // holds no word above 8 other than the end marker.
  if (current > 7 || next > 7) util::invariant_failed("a fresh track starts between directions 0 to 7");
  // One row for each from/to pair: going from direction 2 to 3 selects 2 * 8 + 3 = 19.
  std::uint32_t selector = std::uint32_t{current} * 8 + next;
  // A pair without a track of its own, such as a turn too sharp to drive, falls back to the
  // straight row, where from equals to: direction 2 gives 2 * 8 + 2 = 18, the same as 2 * 9.
  if (locomotion::drive_track::kTrackControl[selector].track == 0) selector = std::uint32_t{current} * 9;
  const auto& row = locomotion::drive_track::kTrackControl[selector];
  // A planning run must leave the mover's progress alone, so the selector is stored for real runs
  // only. The track state is ensured first because the progress is written into it.
  if (!context.plan) {
    GameEntity* e = world.substrate.store.get_mut(context.actor);
    if (e->locomotor) {
      e->locomotor->ensure_installed_track_state();
      if (e->locomotor->kind == LocomotorKind::Drive) e->locomotor->store_drive_straight(straight);
      locomotion::track_head::select_fresh_progress(*e->locomotor, selector);
    }
  }
  // A row without a turn ends in the armed cell, so no second cell is tested and the cursor moves
  // by one.
  if ((row.flags & locomotion::drive_track::kTurns) == 0) return arm.finalize(1, selector, armed.next);

  // Asked for turning tracks before the second cell is tested. The pickup can end the mover, so
  // its life is checked right after.
  const bool no_pickup = services.pickup_crate(world, context.inputs, context.actor, armed.cell);
  if (!movement::track_path::track_owner_alive(world.substrate.store, context.actor)) return false;
  const DriveCoord second_at = step(armed.next, next);
  const TrackCell second = cell_of(second_at);
  // The value used when the test is skipped: after a pickup_crate answer of false, a mover outside
  // limbo goes to the second dispatch with code 7.
  std::uint8_t code = 7;
  bool test = no_pickup;
  if (!no_pickup) {
    const GameEntity* e = world.substrate.store.get(context.actor);
    if (e == nullptr || (!e->lifecycle.object_alive && !e->lifecycle.in_limbo)) return false;
    test = e->lifecycle.in_limbo;
  }
  if (test) {
    const auto tested = arm.test_cell(second, move_level);
    if (!tested) return std::unexpected(tested.error());
    const auto overlay = locomotion::track_fresh::track_overlay(terrain, &arm.host.overlays(), second.x, second.y);
    code = *tested;
    if (code > 7) return std::unexpected(error("Unit+1AC answered outside 0..7"));
    // The same answers become 0 as in counts_as_free, but no crush flag is derived, because the
    // track's shape is already fixed by now.
    const bool train = code != 7 && (*type)->movement.is_train;
    if (train || ((code == 4 || code == 5) && overlay == 0 && (*type)->movement.crusher)) code = 0;
  }
  return dispatch_second(arm, second, code, selector, second_at);
}

util::Result<bool> track_blocked_delay(Simulation& world, const TrackMoveContext& context, Services& services,
                                       NullDestinationHost& null_destination) {
  const std::uint64_t actor = context.actor;
  GameEntity* e = world.substrate.store.get_mut(actor);
  if (e == nullptr) return std::unexpected(error("retired Drive/Ship code-2 owner"));
  const std::int32_t frame = frame_of(world);
  const auto& general = context.inputs.rules.general;
  clear_track_head_of(world.substrate, actor);
  auto& runtime = e->navigation.path_runtime;
  // The blocked timer starts with the first blocked turn and is not restarted by later ones, so it
  // measures how long the mover has been stuck in all.
  if (!runtime.path_blocked) {
    runtime.path_blocked = true;
    runtime.blocked_timer = timer::CdTimer::started(frame, general.blockage_path_delay);
  }
  const auto wait = [&]() -> util::Result<bool> {
    track_first_rejected_tail(world.substrate, actor);
    return false;
  };
  // While the delay from the last search is still running, the mover cleans up and waits instead
  // of searching again each turn.
  if (runtime.movement_timer.time_left(frame) > 0) return wait();

  // Urgency 1 while the blockage is recent, 2 once the blocked timer has run out.
  std::int8_t urgency = runtime.blocked_timer.has_run_out(frame) ? 2 : 1;
  std::optional<DriveCoord> goal;
  if (!e->locomotor) return std::unexpected(error("Drive/Ship code-2 ladder without a track locomotor"));
  switch (e->locomotor->kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Ship:
      // Flattens two layers: a missing track state and a state without a destination both leave
      // the goal empty.
      goal = e->locomotor->track_destination(e->locomotor->kind == LocomotorKind::Ship).value_or(std::nullopt);
      break;
    case LocomotorKind::Walk:
    case LocomotorKind::Mech:
      goal = e->locomotor->walk_destination().value_or(std::nullopt);
      break;
    default:
      return std::unexpected(error("Drive/Ship code-2 ladder without a track locomotor"));
  }
  // A deferred search is treated like a running delay: the mover cleans up and waits, with the
  // urgency handed over for later.
  if (services.defer_path_search(world, actor, Code2Ladder{urgency})) return wait();

  // An urgency remembered for this mover replaces the one computed this turn, so an answer that
  // was searched for earlier is matched with its own value.
  if (const auto remembered = services.remembered_code2_urgency(world, actor)) urgency = *remembered;
  // The request needs a coordinate, so an empty goal becomes the default one there, while the
  // search call still receives the goal as empty.
  const auto request =
      locomotion::track_fresh::track_path_request(world.substrate.store, actor, goal.value_or(DriveCoord{}), false);
  if (!request) return std::unexpected(request.error());
  const auto found =
      services.foot_find_path(world, context.inputs, TrackFindPath{*request, goal, Code2Ladder{urgency}});
  if (!found) return std::unexpected(found.error());
  // The pointer and the runtime reference from before the search may be stale, so the mover is
  // looked up again. A removed mover ends the step with true.
  e = world.substrate.store.get_mut(actor);
  if (e == nullptr) return true;
  if (*found) {
    const auto zones =
        services.foot_path_zone_precheck(world, actor, locomotion::track_fresh::live_track_destination(*e));
    if (!zones) return std::unexpected(zones.error());
    if (!*zones) {
      movement::track_path::assign_null_destination(world.substrate.store, null_destination, actor);
      if (auto applied = world_reads::apply_follow_ups(world, context.inputs); !applied)
        return std::unexpected(applied.error());
      // With its destination dropped the mover has nothing to retry, so the movement timer is not
      // restarted.
      return false;
    }
  }
  e = world.substrate.store.get_mut(actor);
  if (e != nullptr) {
    // Reached whether or not a path was found. The delay counts from the frame read at the start
    // and spaces the next search out.
    e->navigation.path_runtime.movement_timer = timer::CdTimer::started(frame, general.path_delay_ticks());
  }
  return false;
}

void clear_path_head(substrate::ObjectSubstrate& substrate, std::uint64_t actor) {
  GameEntity* e = substrate.store.get_mut(actor);
  if (e == nullptr) return;
  auto& path = e->navigation.path_replay;
  // Ends the path at the cursor without moving the cursor or erasing what follows: with words 2,
  // 2, 3 and the cursor at 1 the path becomes 2, end, 3. A cursor past the last word gets an end
  // marker appended instead.
  if (path.cursor < path.directions.size()) {
    path.directions[path.cursor] = components::FootPathQueue::kEnd;
  } else {
    path.directions.push_back(components::FootPathQueue::kEnd);
  }
}

void clear_track_head_of(substrate::ObjectSubstrate& substrate, std::uint64_t actor) {
  if (GameEntity* e = substrate.store.get_mut(actor)) movement::track_path::clear_track_head(*e);
}

void track_retire_selector(substrate::ObjectSubstrate& substrate, std::uint64_t actor) {
  GameEntity* e = substrate.store.get_mut(actor);
  if (e == nullptr) return;
  const auto family = track_family(*e);
  if (!family) return;
  const bool ship = *family == TrackFamily::Ship;
  const auto progress = e->locomotor->track_progress(ship);
  if (!progress) return;
  // Changes a copy and stores it whole, so the other progress fields survive; the turn index alone
  // is set to none.
  TrackProgress retired = *progress;
  retired.turn_index = TrackProgress::kNone;
  // The store reaches a state stashed under a piggyback as well.
  e->locomotor->store_track_progress(ship, retired);
}

void track_first_rejected_tail(substrate::ObjectSubstrate& substrate, std::uint64_t actor) {
  clear_track_head_of(substrate, actor);
  // Resets the latch so that a later scold is not held back by this rejected move.
  if (GameEntity* e = substrate.store.get_mut(actor)) e->navigation.path_runtime.scold_latch = 0;
  track_retire_selector(substrate, actor);
}

bool track_finalize_stop(substrate::ObjectSubstrate& substrate, std::uint64_t actor) {
  track_retire_selector(substrate, actor);
  clear_path_head(substrate, actor);
  // Besides dropping the track and the rest of the path, the stop takes the speed fraction to 0.
  // The answer is false in every case, even for a missing mover.
  if (GameEntity* e = substrate.store.get_mut(actor)) e->foot_speed.set_speed_fraction(0);
  return false;
}

}  // namespace sim::world::track_arming
