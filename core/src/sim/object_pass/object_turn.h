#pragma once

// One object's turn in the object pass: the AI stage, the movement stage
// (locomotor or tube travel) and the post-move stage, always in that order.
// The serial pass runs a whole turn in one visit; the batched pass runs the
// pre-move part before its movement batch and the post-move part after it.
//
// The services of the subsystems a turn calls are reached through the role
// interfaces below; the turn itself decides only what runs, in which order,
// under which gates, and from which random stream.

#include <cstdint>
#include <optional>
#include <string>

#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::object_turn {

using frame_hosts::LiveObjectPassOutcome;
using frame_hosts::MoveCandidate;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

enum class TurnPart : std::uint8_t { Whole = 0, PreMove = 1, PostMove = 2 };

// Visit-mode bit that becomes bit 0 of the turn flags.
inline constexpr std::uint32_t kTurnFlagBit = 0x100;
// Salts of the movement and post-move streams beside the entity id and the
// pass seed.
inline constexpr std::uint64_t kMovementStreamSalt = 0x9E3779B97F4A7C15;
inline constexpr std::uint64_t kPostMoveStreamSalt = 0xBF58476D1CE4E5B9;

// A sinker this far below the ground surface, or farther, dies.
inline constexpr std::int32_t kSinkDepthLimit = 401;
// Half the spread of the sinking animation around the sinker.
inline constexpr std::int32_t kSinkAnimSpread = 170;

// Candidate kinds of a turn result.
inline constexpr std::uint32_t kCandidateQuiet = 0;
inline constexpr std::uint32_t kCandidateCounted = 1;
inline constexpr std::uint32_t kNoCandidate = 2;

struct ChangeFlags {
  bool destroyed_structure = false;
  bool bridge_state_changed = false;
  bool ownership_changed = false;

  ChangeFlags& operator|=(const ChangeFlags& other) {
    destroyed_structure = destroyed_structure || other.destroyed_structure;
    bridge_state_changed = bridge_state_changed || other.bridge_state_changed;
    ownership_changed = ownership_changed || other.ownership_changed;
    return *this;
  }
  friend bool operator==(const ChangeFlags&, const ChangeFlags&) = default;
};

// What a commit of fire or damage reports.
struct CommitFlags {
  bool destroyed_structure = false;
  bool bridge_state_changed = false;
  friend bool operator==(const CommitFlags&, const CommitFlags&) = default;
};

struct TurnResult {
  std::uint32_t candidate_kind = kNoCandidate;
  std::uint32_t body_frame = 0;
  std::uint32_t generation = 0;
  std::uint32_t slot = 0;
  std::uint64_t id = 0;
  // Whether the object's hot row was consulted.
  bool quiet = false;
  std::optional<std::uint32_t> ground_value;
  // A tube turn ran: the pass adds the object to the frame entity set.
  bool entity_set = false;
  ChangeFlags flags;
  friend bool operator==(const TurnResult&, const TurnResult&) = default;
};

// The pass-side bits of an object's hot row.
struct RowBits {
  // Bit 0: set by the movement batch and the steady commits.
  bool row_flag = false;
  // Bit 1: the pass found the object steady.
  bool steady = false;
  // The store's wake byte.
  bool wake = false;
};

// A sleep test saved by the sleeper visit, finished after a turn that gave
// no candidate; data is the host's own.
struct SavedSleepCheck {
  bool wants_owner_hash = false;
  std::uint64_t data = 0;
};

struct SleeperAnswer {
  bool asleep = false;
  std::optional<SavedSleepCheck> saved;
};

// What the movement stage reports.
struct MovementOutcome {
  bool processed = false;
  // The object crashed or vanished.
  bool gone = false;
  bool cell_changed = false;
  std::optional<std::uint32_t> ground_value;
};

enum class SteadyCount : std::uint8_t { Visit, Recovery, Targeting };

// Facts of an object that belong to records not kept on the entity yet.
// Each answers false for an id that is not stored.
class TurnFactsHost {
 public:
  virtual ~TurnFactsHost() = default;
  // A Unit or Infantry without the dying mark whose low-bridge tube state is
  // active and whose tube position is below 128.
  virtual bool tube_traveller(const Simulation& world, std::uint64_t id) const = 0;
  // Being warped out, or a Unit or Aircraft in temporal state whose
  // locomotor teleports or chrono-warps.
  virtual bool ai_frozen(const Simulation& world, std::uint64_t id) const = 0;
  virtual bool has_locomotor(const Simulation& world, std::uint64_t id) const = 0;
  virtual bool second_sinking_flag(const Simulation& world, std::uint64_t id) const = 0;
  virtual RowBits row_bits(const Simulation& world, std::uint64_t id) const = 0;
  // The rules' Onyx switch.
  virtual bool onyx_plays(const FrameInputs& inputs) const = 0;
};

// The AI stage and the sleep gate around it.
class TurnAiHost {
 public:
  virtual ~TurnAiHost() = default;
  virtual SleeperAnswer visit_sleeper(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void finish_sleep_check(Simulation& world, std::uint64_t id, const SavedSleepCheck& check,
                                  std::optional<std::uint64_t> owner_hash) = 0;
  // The state hash of the owners, for a saved check that asks for it.
  virtual std::uint64_t owner_state_hash(const Simulation& world, const FrameInputs& inputs) const = 0;
  virtual void sleep_after_turn(Simulation& world, std::uint64_t id) = 0;
  virtual StepResult<ChangeFlags> ai_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // True when nothing the steady state depends on changed (the shared cell
  // stamps).
  virtual bool steady_unchanged(const Simulation& world, std::uint64_t id) const = 0;
  virtual void count_steady(Simulation& world, SteadyCount count) = 0;
  // The serial-path steady check and the sleep check it feeds.
  virtual std::uint64_t steady_check(Simulation& world, std::uint64_t id) = 0;
  virtual std::optional<SavedSleepCheck> sleep_check(Simulation& world, std::uint64_t id, std::uint64_t steady) = 0;
  virtual void stage_step(Simulation& world, std::uint64_t id) = 0;
  virtual void steady_gattling_sound(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Foot duties before the movement stage.
  virtual void onyx_foot_firestorm(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void onyx_foot_tiberium_heal(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void clear_foot_idle_entry_latch(Simulation& world, std::uint64_t id) = 0;
  virtual CommitFlags apply_foot_radiation(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void promote_balloon_playfield_membership(Simulation& world, std::uint64_t id) = 0;
  virtual void refresh_high_flying_sight(Simulation& world, std::uint64_t id) = 0;
  virtual StepResult<> dispatch_airborne_cell_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

// The movement stage.
class TurnMovementHost {
 public:
  virtual ~TurnMovementHost() = default;
  virtual StepResult<MovementOutcome> tube_object_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The world's locomotor step: active_locomotor::turn_movement_step.
  virtual StepResult<MovementOutcome> process_active_locomotor(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t id) = 0;
  // A foot object whose type's body animation frame is due this frame.
  virtual bool body_frame_due(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const = 0;
  virtual void tick_move_sound_after_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

// The post-move stage's duties, and the structure tail.
class TurnDutyHost {
 public:
  virtual ~TurnDutyHost() = default;
  virtual void foot_edge_sounds(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool row_flag) = 0;
  virtual void foot_idle_scatter(Simulation& world, std::uint64_t id) = 0;
  virtual bool left_call_follow_ups_pending(const Simulation& world) const = 0;
  virtual StepResult<> apply_left_call_follow_ups(Simulation& world, FrameInputs& inputs) = 0;
  virtual void try_end_piggyback(Simulation& world, std::uint64_t id) = 0;
  // Clears the sleep words, stamps the row with the pass stamp, clears its
  // flags, moves its deferred count to the object and clears the wake byte.
  virtual void reset_woken_row(Simulation& world, std::uint64_t id) = 0;
  virtual void foot_pending_entry_and_parasite(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                               bool row_flag) = 0;
  virtual StepResult<> update_unit_disguise(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Sinking: the ground surface under a place, placing the object, and the
  // death of a sunk object (modules told of a fatal without damage, the kill
  // recorded by warhead with no killer, the object removed, sound event 16).
  virtual std::int32_t ground_surface_z_at(const Simulation& world, std::int32_t x, std::int32_t y) const = 0;
  virtual void foot_set_location_marked(Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                        std::int32_t z) = 0;
  virtual StepResult<> sink_to_death(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The rules' sinking animation at a place; an error message when the spawn
  // fails.
  virtual std::optional<std::string> spawn_sinking_anim(Simulation& world, FrameInputs& inputs, std::int32_t x,
                                                        std::int32_t y, std::int32_t z) = 0;
  virtual StepResult<> emit_aircraft_trailer(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void reload_techno_ammo(Simulation& world, std::uint64_t id) = 0;
  virtual StepResult<> scatter_idle_infantry_from_building(Simulation& world, FrameInputs& inputs,
                                                           std::uint64_t id) = 0;
  virtual StepResult<CommitFlags> infantry_action_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // True when the aircraft left the map.
  virtual bool remove_aircraft_off_map(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<> cleanup_aircraft_dummy_cells(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void unit_ai_clear_harvesting(Simulation& world, std::uint64_t id) = 0;
  virtual CommitFlags commit_no_fire(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<CommitFlags> commit_fire_visit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void unit_update_visceroid(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void wrap_drone_stage(Simulation& world, std::uint64_t id) = 0;
  virtual StepResult<> reload_unit_ammo(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void object_ai_post_movement_promote(Simulation& world, std::uint64_t id) = 0;
  virtual void unit_ai_seek_repair(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void unit_ai_nudge_off_refinery_pad(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void aircraft_crash_smoke(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void carryall_carry_cargo(Simulation& world, std::uint64_t id) = 0;
};

struct TurnHosts {
  TurnFactsHost& facts;
  TurnAiHost& ai;
  TurnMovementHost& movement;
  TurnDutyHost& duties;
};

// One visit of the pass. The low byte of the mode is 2 for a whole turn, 3
// for a pre-move part and anything else for a post-move visit, which takes
// its turn only with kTurnFlagBit set. A pre-move part may give a candidate.
StepResult<std::optional<MoveCandidate>> visit_live_object(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                           std::uint32_t mode, LiveObjectPassOutcome& outcome,
                                                           TurnHosts hosts);

// The turn itself. A stop from any service ends it at once.
StepResult<TurnResult> run_live_object_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id, TurnPart part,
                                            std::uint32_t flags, TurnHosts hosts);

// The step of a sinker's drift by the eighth of its 16-bit body facing.
struct DriftStep {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const DriftStep&, const DriftStep&) = default;
};
DriftStep sinking_drift_step(std::uint16_t body_facing);

}  // namespace sim::world::object_turn
