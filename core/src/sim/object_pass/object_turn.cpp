/*
 * Runs one live object's turn in up to three stages: AI, movement and post-move. A whole turn runs
 * them in sequence, while a split turn stops after the AI stage with a movement candidate and
 * takes its post-move stage in a later visit. The stages share one result and re-read the object
 * from the store by id, because the calls between them can kill or remove it. When separate turn
 * streams are on, a whole turn also reseeds the random generator between stages and tracks which
 * of them drew. The visit function decodes the mode, handles sleepers, applies follow-ups and
 * merges the result into the pass outcome.
 */
#include "sim/object_pass/object_turn.h"

#include <array>
#include <optional>

#include "sim/object_pass/turn_helpers.h"
#include "sim/world/simulation.h"
#include "util/log.h"

namespace sim::world::object_turn {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

constexpr std::string_view kSinkingTarget = "tilmark_core::sim::world::sinking";

// Eighths 0 to 6 follow the compass; eighth 7 stays put, as the retail
// step table gives it.
constexpr std::array<DriftStep, 8> kDriftSteps{{
    {0, -1},
    {1, -1},
    {1, 0},
    {1, 1},
    {0, 1},
    {-1, 1},
    {-1, 0},
    {0, 0},
}};

// Alive and dying are separate flags, and the stages test both. A structure that is not alive can
// still pass the AI stage, but a dying one ends its turn there.
bool alive(const GameEntity& e) { return e.lifecycle.object_alive; }
bool dying(const GameEntity& e) { return e.death.dying; }

// Finishes a saved sleep check, with the owners' state hash when it asks for
// one.
void finish_sleep_check(TurnAiHost& ai, Simulation& world, const FrameInputs& inputs, std::uint64_t id,
                        const SavedSleepCheck& check) {
  // The hash is computed at finish time, so it covers whatever the turn changed after the check
  // was saved. It stays empty when the check did not ask for it.
  std::optional<std::uint64_t> hash;
  if (check.wants_owner_hash) hash = ai.owner_state_hash(world, inputs);
  ai.finish_sleep_check(world, id, check, hash);
}

// Holds the state of a single turn and is meant for one run() call: the draw marks and the result
// accumulate and are not reset. A stage that returns false has ended the turn normally; errors
// travel separately in the StepResult.
class Turn {
 public:
  Turn(Simulation& world, FrameInputs& inputs, std::uint64_t id, TurnPart part, std::uint32_t flags, TurnHosts hosts)
      : world_(world), inputs_(inputs), id_(id), part_(part), flags_(flags), hosts_(hosts) {
    result_.id = id;
  }

  StepResult<TurnResult> run();

 private:
  // Looked up afresh on each call. A pointer taken before a host call or a follow-up must not be
  // used after it, since the entity may be gone by then.
  const GameEntity* entity() const { return world_.substrate.store.get(id_); }
  bool streams() const { return world_.separate_turn_streams_on; }
  // Needs both the quiet state of this turn and the row's own flag. The row is read on each call,
  // so the answer can change between stages.
  bool quiet_row_flag() const { return quiet_ && hosts_.facts.row_bits(world_, id_).row_flag; }
  void snapshot() { snapshot_ = world_.scenario_rng; }
  // Against the seed-0 generator while no snapshot was taken.
  bool drew() const { return !world_.scenario_rng.same_state_as(snapshot_ ? *snapshot_ : rng::SimRng()); }
  // Sets the turn stream to the entity id XOR the pass seed XOR the salt,
  // when a pass seed is present.
  void seed_stream(std::uint64_t salt) {
    if (const auto seed = world_.scenario_rng.side_stream_base())
      world_.scenario_rng.set_side_stream(id_ ^ salt ^ *seed);
  }

  StepResult<> follow_ups() { return frame_hosts::apply_pending_follow_ups(world_, inputs_); }
  StepResult<> left_calls() {
    if (hosts_.duties.left_call_follow_ups_pending(world_)) {
      return hosts_.duties.apply_left_call_follow_ups(world_, inputs_);
    }
    return {};
  }
  // Merges by OR, so a flag set earlier in the turn is kept. The third flag is passed as false: a
  // commit can report a destroyed structure or a bridge change and nothing else.
  void add(const CommitFlags& c) { result_.flags |= ChangeFlags{c.destroyed_structure, c.bridge_state_changed, false}; }

  // Returns true when the turn goes on to the movement stage.
  StepResult<bool> ai_stage();
  StepResult<bool> ai_visit_choice();
  StepResult<bool> movement_stage();
  StepResult<> post_move_stage();
  // Returns true when the sinker died.
  StepResult<bool> sinking();
  // The generator rule at the end of a whole turn.
  void restore_idle_stream();

  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t id_;
  TurnPart part_;
  std::uint32_t flags_;
  TurnHosts hosts_;
  TurnResult result_;
  // Taken only when the turn streams are on: a generator's table is a
  // thousand bytes to copy.
  std::optional<rng::SimRng> snapshot_;
  bool quiet_ = false;
  // Set only for an entity that is not quiet. Such a traveller skips the foot steps of the AI
  // stage and ends its turn in the movement stage.
  bool tube_ = false;
  bool ai_drew_ = false;
  bool movement_drew_ = false;
  bool post_drew_ = false;
  // Stays false when the post-move stage returns early, which keeps run() from restoring the idle
  // stream.
  bool reached_end_ = false;
};

StepResult<TurnResult> Turn::run() {
  // Focus comes first because the AI stage later asks the store for the focused slot of this id.
  world_.substrate.store.focus_on(id_);
  const bool whole = part_ == TurnPart::Whole;
  if (whole && streams()) snapshot();

  // The first two stages ran in an earlier visit, so death and freezing are tested again here. The
  // quiet state comes from the caller's lowest flag bit instead of the store, and no draws are
  // tracked.
  if (part_ == TurnPart::PostMove) {
    const GameEntity* e = entity();
    quiet_ = (flags_ & 1) != 0;
    if (!e || !alive(*e) || dying(*e)) return result_;
    if (!quiet_row_flag() && hosts_.facts.ai_frozen(world_, id_)) return result_;
    result_.quiet = quiet_;
    if (auto ran = post_move_stage(); !ran) return std::unexpected(ran.error());
    return result_;
  }

  auto goes_on = ai_stage();
  if (!goes_on) return std::unexpected(goes_on.error());
  if (*goes_on) {
    goes_on = movement_stage();
    if (!goes_on) return std::unexpected(goes_on.error());
  }
  if (*goes_on) {
    if (auto ran = post_move_stage(); !ran) return std::unexpected(ran.error());
    // The movement stage does its own restore when the mover is gone, so this one serves only
    // turns that ran to the end of the post-move stage.
    if (whole && !tube_ && reached_end_) restore_idle_stream();
  }
  // Only a pre-move part hands a candidate to the movement batch.
  if (whole) result_.candidate_kind = kNoCandidate;
  return result_;
}

// Chooses between the full AI visit and a short one for a steady, unchanged row. The returned bool
// is true on both roads; the caller looks only at the error.
StepResult<bool> Turn::ai_visit_choice() {
  const bool serial_path = (world_.serial_path & 1) != 0;
  auto visit = [&]() -> StepResult<bool> {
    auto flags = hosts_.ai.ai_visit(world_, inputs_, id_);
    if (!flags) return std::unexpected(flags.error());
    result_.flags |= *flags;
    return true;
  };
  // With the lowest flag bit set, a pre-move part off the serial path takes the full visit without
  // asking whether the row is steady.
  if (part_ == TurnPart::PreMove && (flags_ & 1) != 0 && !serial_path) return visit();
  if (!hosts_.facts.row_bits(world_, id_).steady || !hosts_.ai.steady_unchanged(world_, id_)) return visit();
  hosts_.ai.count_steady(world_, SteadyCount::Visit);
  // The serial path still makes the full visit for a steady row. The sleep check has to be taken
  // before that visit and finished after it, so that it spans the visit's changes.
  if (serial_path) {
    const std::uint64_t steady = hosts_.ai.steady_check(world_, id_);
    const std::optional<SavedSleepCheck> check = hosts_.ai.sleep_check(world_, id_, steady);
    auto ran = visit();
    if (!ran) return ran;
    if (check) finish_sleep_check(hosts_.ai, world_, inputs_, id_, *check);
    return true;
  }
  // From here the short visit replaces the full one and does only the upkeep listed below.
  const std::uint32_t frame = world_.session.binary_frame;
  if (world_.substrate.store.recover_estimated_health(id_, frame)) {
    hosts_.ai.count_steady(world_, SteadyCount::Recovery);
  }
  // Counts a targeting step on frames divisible by 16 while a target is held: frame 32 counts,
  // frame 33 does not.
  if (frame % 16 == 0) {
    if (const GameEntity* e = entity(); e && e->attack_target.target.has_value()) {
      hosts_.ai.count_steady(world_, SteadyCount::Targeting);
    }
  }
  world_.substrate.store.count_mission_ai_visit(id_);
  hosts_.ai.stage_step(world_, id_);
  hosts_.ai.steady_gattling_sound(world_, inputs_, id_);
  return true;
}

StepResult<bool> Turn::ai_stage() {
  const auto looked = world_.substrate.store.get_and_quiet(id_);
  if (!looked) return false;
  quiet_ = looked->second != 0;
  tube_ = !quiet_ && hosts_.facts.tube_traveller(world_, id_);

  if (auto visited = ai_visit_choice(); !visited) return std::unexpected(visited.error());

  // The visit may have removed or killed the object, so it is fetched again before any test.
  const GameEntity* e = entity();
  if (!e) return false;
  const bool structure = e->category == EntityCategory::Structure;
  // A dying structure is reported as destroyed even though its turn stops here. This test precedes
  // the alive test, which lets structures through.
  if (dying(*e)) {
    result_.flags.destroyed_structure = result_.flags.destroyed_structure || structure;
    return false;
  }
  if (!structure && !tube_ && !alive(*e)) return false;
  if (!quiet_row_flag() && hosts_.facts.ai_frozen(world_, id_)) return false;

  // A structure that cannot move has no movement or post-move stage, so its sounds, pending entry
  // and no-fire commit are done here before the turn ends.
  if (structure && !hosts_.facts.has_locomotor(world_, id_)) {
    hosts_.duties.foot_edge_sounds(world_, inputs_, id_, false);
    hosts_.duties.foot_pending_entry_and_parasite(world_, inputs_, id_, false);
    add(hosts_.duties.commit_no_fire(world_, inputs_));
    return false;
  }

  if (!tube_) {
    auto ended = [&] {
      const GameEntity* now = entity();
      return !now || dying(*now) || !alive(*now);
    };
    // Follow-ups are applied between the two steps, so the heal step sees the firestorm's results.
    // The object is tested only after both.
    if (hosts_.facts.onyx_plays(inputs_) && !structure) {
      hosts_.ai.onyx_foot_firestorm(world_, inputs_, id_);
      if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
      hosts_.ai.onyx_foot_tiberium_heal(world_, inputs_, id_);
      if (ended()) return false;
    }
    if (!quiet_row_flag()) hosts_.ai.clear_foot_idle_entry_latch(world_, id_);
    add(hosts_.ai.apply_foot_radiation(world_, inputs_, id_));
    // Unlike the test above, this one lets a structure go on when it is not alive, matching the
    // rule at the start of the stage.
    if (const GameEntity* now = entity(); !now || dying(*now) || (!alive(*now) && !structure)) return false;
    hosts_.ai.promote_balloon_playfield_membership(world_, id_);
    hosts_.ai.refresh_high_flying_sight(world_, id_);
    // Lends the effects to this one call through a second FrameInputs, leaving the caller's own
    // inputs usable for the follow-ups below.
    FrameInputs reborrowed{inputs_.rules, inputs_.effects.reborrow(), inputs_.tick_ms, {}};
    if (auto ran = hosts_.ai.dispatch_airborne_cell_tag_event(world_, reborrowed, id_); !ran) {
      return std::unexpected(ran.error());
    }
    if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
  }

  // A quiet row leaves the body frame unread until after its move. Any other row needs a counter
  // now, and a missing one ends the turn without a candidate.
  if (quiet_row_flag()) {
    result_.candidate_kind = kCandidateQuiet;
  } else {
    const std::optional<std::uint32_t> counter = world_.substrate.store.body_frame_counter(id_);
    if (!counter) return false;
    result_.candidate_kind = kCandidateCounted;
    result_.body_frame = *counter;
  }

  // A split turn stops here and leaves the move to the batch, which copies the slot and generation
  // into its job. A tube traveller does not stop: it moves in the next stage even in a pre-move
  // part. A slot that names no row cancels the candidate.
  if (part_ == TurnPart::PreMove && !tube_) {
    const entity_store::EntitySlot slot = world_.substrate.store.focused_slot(id_);
    if (!slot.names_a_slot()) result_.candidate_kind = kNoCandidate;
    result_.generation = slot.generation;
    result_.slot = slot.index;
    result_.quiet = quiet_;
    return false;
  }
  return true;
}

StepResult<bool> Turn::movement_stage() {
  const bool whole = part_ == TurnPart::Whole;
  const bool tracked = whole && !tube_ && streams();
  // The order matters: the AI stage's draws are judged against the old snapshot, then the stream
  // is reseeded, and the new snapshot makes the next comparison cover movement alone.
  if (tracked) {
    ai_drew_ = drew();
    seed_stream(kMovementStreamSalt);
    snapshot();
  }
  auto moved = tube_ ? hosts_.movement.tube_object_turn(world_, inputs_, id_)
                     : hosts_.movement.process_active_locomotor(world_, inputs_, id_);
  if (!moved) return std::unexpected(moved.error());
  // Makes the visit add this id to the frame's entity set.
  if (tube_) result_.entity_set = true;
  if (tracked) movement_drew_ = drew();
  result_.ground_value = moved->ground_value;

  // A mover that is gone gets no post-move stage, so the idle stream is restored here, with the
  // post-move draw mark still false.
  if (moved->gone) {
    result_.candidate_kind = kNoCandidate;
    if (tracked) restore_idle_stream();
    return false;
  }
  if (const GameEntity* e = entity(); e && alive(*e) && !dying(*e)) {
    result_.flags.bridge_state_changed = result_.flags.bridge_state_changed || moved->cell_changed;
  }
  // Read before the increment below, so the result carries the counter as it stood before this
  // move was counted.
  if (quiet_row_flag()) {
    const std::optional<std::uint32_t> counter = world_.substrate.store.body_frame_counter(id_);
    if (!counter) return false;
    result_.body_frame = *counter;
  }
  if (moved->processed && hosts_.movement.body_frame_due(world_, inputs_, id_)) {
    if (std::uint32_t* counter = world_.substrate.store.body_frame_counter_mut(id_)) ++*counter;
  }
  if (tube_) {
    result_.candidate_kind = kNoCandidate;
    return false;
  }
  // The candidate kind doubles as a marker that the row was counted in the AI stage; it has to be
  // tested before it is cleared on the next line.
  if (result_.candidate_kind == kCandidateCounted) hosts_.movement.tick_move_sound_after_process(world_, inputs_, id_);
  result_.candidate_kind = kNoCandidate;
  // The post-move stage gets its own salt, and the snapshot follows the reseed so that its draws
  // are measured from the new state.
  if (whole && streams() && world_.scenario_rng.side_stream_base()) {
    seed_stream(kPostMoveStreamSalt);
    snapshot();
  }
  return true;
}

// Lowers the object by one step and kills it once it is deep enough. With the second flag it falls
// 9 and drifts 3 units along each axis of its facing step; otherwise it falls 5 straight down.
StepResult<bool> Turn::sinking() {
  const GameEntity* e = entity();
  const bool second = hosts_.facts.second_sinking_flag(world_, id_);
  auto [x, y, z] = movement::ground_pose::position_world_coord(e->position);
  if (second) {
    const DriftStep step =
        sinking_drift_step(e->body_facing_current(static_cast<std::int32_t>(world_.session.binary_frame)));
    x += 3 * step.x;
    y += 3 * step.y;
    z -= 9;
  } else {
    z -= 5;
  }
  hosts_.duties.foot_set_location_marked(world_, id_, x, y, z);
  const std::int32_t ground = hosts_.duties.ground_surface_z_at(world_, x, y);
  // Depth is measured at the new position after the drift: ground at 0 and z at -50 give 50. The
  // subtraction is done in 64 bits so that extreme heights cannot overflow.
  if (static_cast<std::int64_t>(ground) - z >= kSinkDepthLimit) {
    if (auto ran = hosts_.duties.sink_to_death(world_, inputs_, id_); !ran) return std::unexpected(ran.error());
    return true;
  }
  if (!second && world_.session.binary_frame % 4 == 0) {
    // The y offset is drawn before the x offset. Swapping the two would hand each axis the other's
    // number and change the outcome for the same generator state.
    const std::int32_t dy = world_.scenario_rng.next_range_i32_inclusive(-kSinkAnimSpread, kSinkAnimSpread);
    const std::int32_t dx = world_.scenario_rng.next_range_i32_inclusive(-kSinkAnimSpread, kSinkAnimSpread);
    const std::int32_t ax = x + dx;
    const std::int32_t ay = y + dy;
    const std::int32_t az = hosts_.duties.ground_surface_z_at(world_, ax, ay);
    // A failed spawn is only logged; the sinking goes on and both draws stay spent.
    if (auto failed = hosts_.duties.spawn_sinking_anim(world_, inputs_, ax, ay, az)) {
      util::log::debug(kSinkingTarget, "sinking animation not spawned: {}", *failed);
    }
  }
  return false;
}

StepResult<> Turn::post_move_stage() {
  auto& duties = hosts_.duties;
  // Read once, before the woken row is reset, so the sounds, the pending entry and the fire choice
  // below all use the same answer.
  const bool row_flag = quiet_row_flag();
  const bool whole = part_ == TurnPart::Whole;

  duties.foot_edge_sounds(world_, inputs_, id_, row_flag);
  duties.foot_idle_scatter(world_, id_);
  if (auto ran = left_calls(); !ran) return ran;
  duties.try_end_piggyback(world_, id_);
  if (hosts_.facts.row_bits(world_, id_).wake) duties.reset_woken_row(world_, id_);
  duties.foot_pending_entry_and_parasite(world_, inputs_, id_, row_flag);
  if (auto ran = duties.update_unit_disguise(world_, inputs_, id_); !ran) return ran;

  const GameEntity* e = entity();
  if (!e) return {};
  // Copied out because the entity pointer may not outlive the calls that follow.
  const EntityCategory category = e->category;
  if (category == EntityCategory::Aircraft && !alive(*e)) return {};

  if ((category == EntityCategory::Unit || category == EntityCategory::Aircraft) && e->sinking.active) {
    auto died = sinking();
    if (!died) return std::unexpected(died.error());
    if (*died) return {};
  }

  if (category == EntityCategory::Aircraft) {
    if (const GameEntity* now = entity(); now && alive(*now)) {
      if (auto ran = duties.emit_aircraft_trailer(world_, inputs_, id_); !ran) return ran;
    }
  }

  const bool infantry = category == EntityCategory::Infantry;
  if (infantry) {
    if (const GameEntity* now = entity(); now && hosts_.facts.onyx_plays(inputs_) && alive(*now) && !now->in_limbo()) {
      duties.reload_techno_ammo(world_, id_);
    }
    if (auto ran = duties.scatter_idle_infantry_from_building(world_, inputs_, id_); !ran) return ran;
    if (auto ran = left_calls(); !ran) return ran;
    auto acted = duties.infantry_action_turn(world_, inputs_, id_);
    if (!acted) return std::unexpected(acted.error());
    add(*acted);
    // The action may have killed the soldier. One with no health left also stops here, unless it
    // is crashing.
    const GameEntity* now = entity();
    if (!now || !alive(*now) || dying(*now)) return {};
    if (now->health.current < 1 && !now->crash.crashing) return {};
  }

  if (category == EntityCategory::Aircraft) {
    // An aircraft taken off the map still gets its left-call follow-ups, but none of the later
    // steps.
    if (duties.remove_aircraft_off_map(world_, inputs_, id_)) {
      if (auto ran = left_calls(); !ran) return ran;
      return {};
    }
    if (auto ran = duties.cleanup_aircraft_dummy_cells(world_, inputs_, id_); !ran) return ran;
  }

  duties.unit_ai_clear_harvesting(world_, id_);

  // Infantry had its action turn above, so only other categories commit fire here. The commit's
  // flags are held and merged after the follow-ups, and an error in between drops them.
  if (!infantry) {
    CommitFlags fired;
    if (row_flag) {
      fired = duties.commit_no_fire(world_, inputs_);
    } else {
      auto committed = duties.commit_fire_visit(world_, inputs_, id_);
      if (!committed) return std::unexpected(committed.error());
      fired = *committed;
    }
    duties.unit_update_visceroid(world_, inputs_, id_);
    if (auto ran = follow_ups(); !ran) return ran;
    duties.wrap_drone_stage(world_, id_);
    if (entity()) {
      if (auto ran = duties.reload_unit_ammo(world_, inputs_, id_); !ran) return ran;
    }
    duties.object_ai_post_movement_promote(world_, id_);
    duties.unit_ai_seek_repair(world_, inputs_, id_);
    if (auto ran = follow_ups(); !ran) return ran;
    add(fired);
    duties.unit_ai_nudge_off_refinery_pad(world_, inputs_, id_);
    if (auto ran = follow_ups(); !ran) return ran;
  }

  if (category == EntityCategory::Aircraft) {
    duties.aircraft_crash_smoke(world_, inputs_, id_);
    duties.carryall_carry_cargo(world_, id_);
  }
  if (whole && !tube_ && streams()) post_drew_ = drew();
  reached_end_ = true;
  return {};
}

// When none of the stages drew, reseeds the stream with salt 0, which gives id XOR pass seed, so
// the stage salts leave no trace. After any draw the generator stays as it is.
void Turn::restore_idle_stream() {
  if (!streams()) return;
  if (!ai_drew_ && !movement_drew_ && !post_drew_) seed_stream(0);
}

}  // namespace

DriftStep sinking_drift_step(std::uint16_t body_facing) {
  // Rounds the facing to the nearest eighth: 0x2000 gives 2, then 3 / 2 = 1, the step {1, -1}.
  // 0xF000 gives 15, then 16 / 2 = 8, which the modulo wraps to 0. Facings 0xD000 to 0xEFFF give
  // 7, so they sink without drifting.
  const unsigned eighth = (((static_cast<unsigned>(body_facing) >> 12) + 1) / 2) % 8;
  return kDriftSteps[eighth];
}

StepResult<TurnResult> run_live_object_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id, TurnPart part,
                                            std::uint32_t flags, TurnHosts hosts) {
  return Turn(world, inputs, id, part, flags, hosts).run();
}

StepResult<std::optional<MoveCandidate>> visit_live_object(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                           std::uint32_t mode, LiveObjectPassOutcome& outcome,
                                                           TurnHosts hosts) {
  // The low byte picks the stage: 2 is a whole turn, 3 a pre-move part. For those two the higher
  // bits become the turn's flags, so mode 0x103 is a pre-move part with flag 1.
  const std::uint32_t stage = mode & 0xFF;
  auto& store = world.substrate.store;
  // A whole turn wakes sleeping infantry first, before the sleeper check below can end the visit.
  if (stage == 2) {
    const GameEntity* e = store.get(id);
    if (e && e->category == EntityCategory::Infantry) {
      const entity_store::EntitySlot slot = store.focused_slot(id);
      if (slot.names_a_slot() && store.sleep_cell(slot.index).sleeping()) store.wake(id);
    }
  }

  std::optional<TurnResult> turn;
  std::optional<SavedSleepCheck> saved;
  if (stage != 2 && stage != 3) {
    if ((mode & kTurnFlagBit) != 0) {
      // The mode is passed unshifted here, so its lowest bit is the quiet bit that the post-move
      // part reads. Without the turn flag bit no turn runs, but the follow-ups below still do.
      auto ran = run_live_object_turn(world, inputs, id, TurnPart::PostMove, mode, hosts);
      if (!ran) return std::unexpected(ran.error());
      turn = *ran;
    }
  } else {
    const SleeperAnswer sleeper = hosts.ai.visit_sleeper(world, inputs, id);
    // A sleeper ends the visit at once, with no turn, follow-ups or outcome change.
    if (sleeper.asleep) return std::optional<MoveCandidate>{};
    saved = sleeper.saved;
    auto ran =
        run_live_object_turn(world, inputs, id, stage == 3 ? TurnPart::PreMove : TurnPart::Whole, mode >> 8, hosts);
    if (!ran) return std::unexpected(ran.error());
    turn = *ran;
  }

  if (auto ran = frame_hosts::apply_pending_follow_ups(world, inputs); !ran) return std::unexpected(ran.error());
  if (turn) {
    if (turn->entity_set) outcome.frame_entities.insert(id);
    outcome.destroyed_structure = outcome.destroyed_structure || turn->flags.destroyed_structure;
    outcome.bridge_state_changed = outcome.bridge_state_changed || turn->flags.bridge_state_changed;
    outcome.ownership_changed = outcome.ownership_changed || turn->flags.ownership_changed;
  }
  // The sleep step waits until no move is pending. A saved check is finished before it, after the
  // follow-ups have been applied.
  if (!turn || turn->candidate_kind == kNoCandidate) {
    if (saved) finish_sleep_check(hosts.ai, world, inputs, id, *saved);
    hosts.ai.sleep_after_turn(world, id);
    return std::optional<MoveCandidate>{};
  }
  return MoveCandidate{turn->generation, turn->slot, id,
                       static_cast<std::uint8_t>(turn->candidate_kind == kCandidateQuiet ? 1 : 0), turn->body_frame};
}

}  // namespace sim::world::object_turn
