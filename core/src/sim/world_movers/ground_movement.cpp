/*
 * Runs one movement step for a ground object and carries out the answer to a walker's request to
 * enter a cell. process_ground_movement builds a Mover that tries the mech head step, samples the
 * slope, handles turning in place for drive and ship tracks, and otherwise goes on to the movement
 * road. apply_admission is a separate entry that turns an admission code into an ordered series of
 * host calls. Both apply pending follow-ups between host calls, so later steps see their effects,
 * and both stop at the first error.
 */
#include "sim/world_movers/ground_movement.h"

#include <optional>
#include <variant>

#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::world::ground_movement {

namespace {

using rules::locomotor_type::LocomotorKind;

// The kind arrives as a raw byte, so the enum is brought to the same type for comparing.
constexpr std::uint8_t kind_number(LocomotorKind kind) { return static_cast<std::uint8_t>(kind); }

// The turn latch of a track whose state is not installed.
constexpr std::uint8_t kLatchNotInstalled = 2;

// Lives for a single call and owns nothing: world, inputs and host are references that must
// outlast it. An early outcome ends the step, while falling through leads to road().
class Mover {
 public:
  Mover(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::uint8_t piggyback, std::uint8_t kind,
        GroundMovementHost& host)
      : world_(world), inputs_(inputs), id_(id), piggyback_(piggyback), kind_(kind), host_(host) {}

  StepResult<GroundMovementOutcome> run();

 private:
  // Looked up anew at each use, because host calls may remove the object and leave an older
  // pointer dangling.
  const entity_store::GameEntity* entity() const { return world_.substrate.store.get(id_); }
  StepResult<> follow_ups() { return frame_hosts::apply_pending_follow_ups(world_, inputs_); }
  // Step 4; absent when the object goes on to the movement road.
  StepResult<std::optional<GroundMovementOutcome>> track_turn(bool ship);
  StepResult<GroundMovementOutcome> rest_tail();
  StepResult<GroundMovementOutcome> road();

  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t id_;
  std::uint8_t piggyback_;
  std::uint8_t kind_;
  GroundMovementHost& host_;
  // The flag of the per-cell step run at the end of a turn. It stays 0 unless that step ran, and
  // is kept so that the later outcome still reports it.
  std::uint8_t cell_flag_ = 0;
};

StepResult<GroundMovementOutcome> Mover::run() {
  // 1. The mech head step comes first.
  if (kind_ == kind_number(LocomotorKind::Mech) && piggyback_ != kPiggybackUnknown) {
    // There are three ways on: kMechHeadStayed ends the step, kMechNoHeadStep falls through to the
    // common steps, and any other answer runs the completed walk step and returns its flag.
    const std::uint8_t answer = host_.process_mech_head(world_, inputs_, id_);
    if (answer == kMechHeadStayed) return GroundMovementOutcome{1, 0, 0};
    if (answer != kMechNoHeadStep) {
      auto flag = host_.run_completed_walk_step(world_, inputs_, id_);
      if (!flag) return std::unexpected(flag.error());
      return GroundMovementOutcome{1, 0, *flag};
    }
  }
  // 2.
  host_.sample_ground_locomotor_slope(world_, id_);
  // 3.
  const entity_store::GameEntity* e = entity();
  // The slope is sampled before this test, so a missing, dead or deactivated object still passes
  // through that call and then gets the default outcome.
  if (e == nullptr || !e->is_object_alive() || host_.deactivated(world_, id_)) return GroundMovementOutcome{};
  // 4.
  const bool drive = kind_ == kind_number(LocomotorKind::Drive);
  const bool ship = kind_ == kind_number(LocomotorKind::Ship);
  // A payload that does not match the locomotor's kind has no track state to read, so such an
  // object skips the turn and goes straight to the road.
  if ((drive || ship) && e->locomotor && e->locomotor->runtime_payload.matches(e->locomotor->kind)) {
    auto turned = track_turn(ship);
    if (!turned) return std::unexpected(turned.error());
    if (*turned) return **turned;
  }
  return road();
}

StepResult<std::optional<GroundMovementOutcome>> Mover::track_turn(bool ship) {
  const auto looked = world_.substrate.store.get_and_quiet(id_);
  if (!looked || !looked->first->locomotor) util::invariant_failed("the track turn requires a locomotor");
  // Bit 0 of the byte stored beside the entity; when set, it skips the stop at the object's own
  // cell in 4.2.
  const bool row_flag = (looked->second & 0x01) != 0;
  const movement::locomotor::LocomotorState& loco = *looked->first->locomotor;
  // 4.1 An installed, complete and valid track moves on at once; the three
  // fields are read from one selection of the runtime.
  const auto selected = loco.selected_track_runtime(ship);
  if (selected && std::visit([](const auto* s) { return s->head_to && s->destination && s->track_valid; }, *selected)) {
    return std::nullopt;
  }
  // 4.2
  if (!row_flag && host_.navigation_at_own_cell(world_, id_)) {
    host_.track_navcom_stop(world_, inputs_, id_);
    if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
    return GroundMovementOutcome{};
  }
  // 4.3
  const std::optional<bool> latched = loco.track_turn_latched(ship);
  // Latch and validity are read before the state is installed below, so the later steps judge the
  // track as it was on entry.
  const std::uint8_t latch = latched ? static_cast<std::uint8_t>(*latched) : kLatchNotInstalled;
  // A track that is not installed counts as not valid.
  const bool valid = loco.track_valid(ship).value_or(false);
  if (latch == kLatchNotInstalled) {
    if (auto* stored = world_.substrate.store.get_mut(id_); stored && stored->locomotor) {
      stored->locomotor->ensure_installed_track_state();
    }
  }
  // 4.4
  if (!valid && host_.guarding_at_track_destination(world_, id_)) {
    host_.track_navcom_stop(world_, inputs_, id_);
    if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
    return GroundMovementOutcome{};
  }
  // 4.5
  const bool turning = host_.body_turning(world_, id_);
  // The value for a track not installed, 2, equals neither 0 nor 1, so a freshly installed track
  // stores its latch here in either case. The local latch keeps the old value, which 4.7 needs to
  // see that a turn has just ended.
  if (latch != static_cast<std::uint8_t>(turning)) {
    if (auto* stored = world_.substrate.store.get_mut(id_); stored && stored->locomotor) {
      stored->locomotor->store_track_turn_latched(ship, turning);
    }
  }
  // 4.6
  if (turning) return rest_tail();
  // 4.7 The frame the turn ends runs the per-cell step once.
  if (latch == 1) {
    auto flag = host_.per_cell_process(world_, inputs_, id_, kTrackTurnCellMode);
    if (!flag) return std::unexpected(flag.error());
    cell_flag_ = *flag;
    // The per-cell step can remove, kill or drop the object or put it in limbo. Any of these ends
    // the movement here, with the flag still reported.
    const entity_store::GameEntity* after = entity();
    if (after == nullptr || !after->is_object_alive() || after->in_limbo() || after->is_falling_down()) {
      return GroundMovementOutcome{0, 0, cell_flag_};
    }
  }
  // 4.8
  const bool may_move = host_.track_movement_gates(world_, inputs_, id_);
  // The follow-ups are applied whichever way the gates answered, before the object moves on or
  // rests.
  if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
  if (may_move) return std::nullopt;
  return rest_tail();
}

// Ends the step for an object that stays put. The follow-ups run between the two host tails, so
// the speed tail works on the updated state. The flag is nonzero only when a turn has just ended
// and the gates then held the object back.
StepResult<GroundMovementOutcome> Mover::rest_tail() {
  host_.track_process_rest_tail(world_, inputs_, id_);
  if (auto ran = follow_ups(); !ran) return std::unexpected(ran.error());
  host_.track_rest_speed_tail(world_, id_);
  return GroundMovementOutcome{0, 0, cell_flag_};
}

StepResult<GroundMovementOutcome> Mover::road() {
  auto moved = host_.movement_road(world_, inputs_, id_, kind_, piggyback_);
  if (!moved) return moved;
  // Merges both flags so that neither is lost: 1 from the turn and 2 from the road give 3.
  moved->cell_flag |= cell_flag_;
  return moved;
}

}  // namespace

StepResult<GroundMovementOutcome> process_ground_movement(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                          std::uint8_t piggyback, std::uint8_t kind,
                                                          GroundMovementHost& host) {
  return Mover(world, inputs, id, piggyback, kind, host).run();
}

StepResult<> apply_admission(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::uint8_t code,
                             const AdmissionFacts& facts, WalkAdmissionHost& host) {
  // Rejected before any host call, so a bad code changes nothing. It also means that the default
  // case below handles only code 7.
  if (code > 7) {
    return std::unexpected(frame_error::FrameAdvanceError{"Walk Foot+1AC answered outside0..7", world.session.tick, 0,
                                                          world.session.binary_frame});
  }
  auto follow_ups = [&] { return frame_hosts::apply_pending_follow_ups(world, inputs); };
  bool crushing = false;
  // A mech crushes on code 0, and codes 4 and 5 become 0 when its type crushes and the overlay can
  // be crushed. Code 5 with both facts true thus takes the free-cell case and never reaches the
  // blocker handling; with either fact false it stays 5.
  if (facts.mech) {
    if (code == 0) crushing = true;
    if ((code == 4 || code == 5) && facts.type_crushes && facts.crushable_overlay) {
      code = 0;
      crushing = true;
    }
  }
  switch (code) {
    case 0: {
      const auto found = host.walk_find_sub_cell_dest(world, inputs, id);
      if (!found) return std::unexpected(found.error());
      // Runs before the found flag is used, so follow-ups of the sub-cell search are applied even
      // when no place was found.
      if (auto ran = follow_ups(); !ran) return ran;
      if (*found) {
        // Crushing comes before the new head is finished, and only once a sub-cell has been found.
        if (crushing) host.mech_crush_ahead(world, inputs, id);
        host.finish_fresh_head(world, inputs, id);
      } else {
        host.clear_walk_speed(world, id);
        host.clear_pending_head(world, id);
      }
      return {};
    }
    case 1:
      // The refused animation comes first for each code other than 0, and its failure ends the
      // case before anything else is done.
      if (auto refused = host.walk_refused_animation(world, id); !refused) return refused;
      host.walk_lookup_cell(world, id);
      if (auto uncloaked = host.uncloak_cell_contacts(world, inputs, id); !uncloaked) return uncloaked;
      return host.walk_retry_admission(world, id);
    case 2:
      if (auto refused = host.walk_refused_animation(world, id); !refused) return refused;
      return host.walk_blocked_delay(world, id);
    case 3:
      if (auto refused = host.walk_refused_animation(world, id); !refused) return refused;
      // The gate is asked to open before the wait is set, so the walker waits on a request already
      // made.
      host.request_gate_open_for_cell(world, inputs, id);
      host.set_admission_wait(world, id, kAdmissionWait);
      return {};
    case 4:
    case 5:
      if (auto refused = host.walk_refused_animation(world, id); !refused) return refused;
      host.walk_lookup_cell(world, id);
      host.find_blocking_object(world, id);
      // While a retry is allowed, the blocker is looked up but not overridden, and the walker
      // keeps its path and speed.
      if (facts.retry_allowed) return host.walk_retry_admission(world, id);
      if (auto overridden = host.walk_override_blocker(world, inputs, id); !overridden) return overridden;
      // The override's follow-ups are applied before the path and speed are cleared, and those of
      // the stop before the pending head goes.
      if (auto ran = follow_ups(); !ran) return ran;
      if (auto cleared = host.clear_walk_admission_path(world, id); !cleared) return cleared;
      host.clear_walk_speed(world, id);
      if (auto stopped = host.walk_stop_moving(world, inputs, id); !stopped) return stopped;
      if (auto ran = follow_ups(); !ran) return ran;
      host.clear_pending_head(world, id);
      return {};
    case 6:
      if (auto refused = host.walk_refused_animation(world, id); !refused) return refused;
      host.walk_lookup_cell(world, id);
      // Takes the same retry exit as codes 4 and 5, but without looking up a blocking object; when
      // no retry is allowed, it scatters or stops instead of overriding.
      if (facts.retry_allowed) return host.walk_retry_admission(world, id);
      if (auto scattered = host.walk_scatter_or_stop(world, inputs, id); !scattered) return scattered;
      return follow_ups();
    default:
      if (auto refused = host.walk_refused_animation(world, id); !refused) return refused;
      return host.walk_retry_admission(world, id);
  }
}

}  // namespace sim::world::ground_movement
