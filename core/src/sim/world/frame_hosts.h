#pragma once

// The work a frame reaches outside the driver, one role interface per
// neighbour: the logic steps' own work, the trigger runtime's movie hold and
// deferred work, the extension-module phase, the world's follow-ups, the
// late stages with the commit, and the world parts finalized at
// completion. The world implements them; an absent host does no work.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sim/diagnostics/frame_error.h"
#include "sim/world/frame_completion.h"
#include "sim/world/frame_step.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::frame_inputs {
struct FrameInputs;
struct SessionCommandArgs;
}  // namespace sim::world::frame_inputs

namespace sim::world::frame_hosts {

using frame_completion::FrameCompletion;
using frame_completion::FrameStop;
using frame_error::FrameAdvanceError;
using frame_inputs::FrameInputs;
using frame_inputs::SessionCommandArgs;

template <class T = void>
using StepResult = std::expected<T, FrameAdvanceError>;

// Runs the work of one logic step (0 to 21). An error ends the frame with
// no rollback.
class LogicStepHost {
 public:
  virtual ~LogicStepHost() = default;
  virtual StepResult<> run_logic_step(Simulation& world, frame_step::FrameStep step, FrameInputs& inputs,
                                      const SessionCommandArgs& session, FrameCompletion& completion) = 0;
};

// The trigger runtime's movie hold. While it is set a frame stops at the end
// of the step it is in.
class TriggerMovieHost {
 public:
  virtual ~TriggerMovieHost() = default;
  virtual bool trigger_movie_waiting(const Simulation& world) const = 0;
  virtual void clear_movie_hold(Simulation& world) = 0;
  // Replays the trigger work deferred while the movie held the frame, in
  // recorded order; the records left when a movie starts again stay queued.
  virtual StepResult<> replay_deferred_trigger_work(Simulation& world, FrameInputs& inputs) = 0;
};

class ModulePhaseHost {
 public:
  virtual ~ModulePhaseHost() = default;
  virtual StepResult<> run_module_phase(Simulation& world, FrameInputs& inputs) = 0;
};

// The object substrate's two follow-up lists.
class FollowUpHost {
 public:
  virtual ~FollowUpHost() = default;
  virtual bool follow_ups_pending(const Simulation& world) const = 0;
  virtual StepResult<> apply_world_follow_ups(Simulation& world, FrameInputs& inputs) = 0;
};

// Applies the world's follow-ups when its host is installed and some are
// pending.
StepResult<> apply_pending_follow_ups(Simulation& world, FrameInputs& inputs);

// The late region, the late queue, the network tail and the commit. Each
// entry runs from its point to the end of the late stages and returns how
// the frame stops.
class LateStageHost {
 public:
  virtual ~LateStageHost() = default;
  virtual StepResult<FrameStop> run_late_region(Simulation& world, FrameInputs& inputs,
                                                FrameCompletion& completion) = 0;
  virtual StepResult<FrameStop> resume_late_region(Simulation& world, FrameInputs& inputs, FrameCompletion& completion,
                                                   const frame_completion::HouseOutcomeCursor& cursor) = 0;
  virtual StepResult<FrameStop> run_late_queue(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) = 0;
  virtual StepResult<FrameStop> resume_network_tail(Simulation& world, FrameInputs& inputs, FrameCompletion& completion,
                                                    const frame_completion::NetworkQueueContext& context) = 0;
  virtual StepResult<FrameStop> run_commit(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) = 0;
  // The pending-delete drain inside the commit, after the counters
  // advanced: prunes the planning nodes and sets the session tick to the
  // execute tick.
  virtual StepResult<FrameStop> finish_pending_deletes(Simulation& world, FrameInputs& inputs,
                                                       FrameCompletion& completion) = 0;
};

// World parts finalized when a frame completes.
class CompletionHost {
 public:
  virtual ~CompletionHost() = default;
  // Overlays and navigation; also merges the world's pending change flags
  // into the completion.
  virtual void finalize_overlays_and_navigation(Simulation& world, FrameCompletion& completion) = 0;
  virtual void tick_entity_animations(Simulation& world, const rules::ruleset::RuleSet& rules) = 0;
  // Takes the end-of-match score when it is due; true when it took it.
  virtual bool take_terminal_score(Simulation& world, const rules::ruleset::RuleSet& rules) = 0;
};

// What a restored outcome continuation is checked against.
class RestoredHouses {
 public:
  virtual ~RestoredHouses() = default;
  virtual std::size_t house_count() const = 0;
  // The outcome the house at the index waits to present: Victory when it
  // has won, else Defeat when it has lost; none when it holds neither, when
  // its allow-win timer has time left, or for a victory whose allow-win tags
  // the rule policy requires cleared and which are above 0.
  virtual std::optional<frame_completion::HouseOutcomeKind> waiting_outcome(std::size_t index) const = 0;
};

// One entry of the do-list of due commands, as far as the admission block
// counts it.
struct QueuedCommandFacts {
  // A native record, counted by its kind; otherwise counted by its house.
  bool native = false;
  std::uint8_t kind = 0;
  // Negative: no house.
  std::int8_t house_index = -1;
};

// 128 per-house counters, then the total.
using CommandAdmission = std::array<std::uint64_t, 129>;

// What dispatching the due commands reported. At most one of mismatch,
// interruption and message is set.
struct DispatchResult {
  std::uint64_t dispatched = 0;
  bool spawned = false;
  std::optional<network_commands::ChecksumMismatch> mismatch;
  std::optional<network_commands::NetworkInterruption> interruption;
  std::optional<std::string> message;
};

// The command schedule, its do-list and the planning state's publications.
// Commands stay in the order they were queued; nothing here stops a frame.
class CommandScheduleHost {
 public:
  virtual ~CommandScheduleHost() = default;
  // Moves the world's local commands into the do-list for their frames.
  virtual void transfer_local_commands(Simulation& world, bool local_commands_pending) = 0;
  // The do-list's entries in queue order, and the admission block it already
  // carries, if any.
  virtual std::vector<QueuedCommandFacts> queued_command_facts(const Simulation& world) const = 0;
  virtual std::optional<CommandAdmission> carried_admission(const Simulation& world) const = 0;
  // Takes the do-list, dispatches its due commands into the world when the
  // world has houses (flavour 2 in network games, else 1), puts the commands
  // not yet due back.
  virtual DispatchResult dispatch_due_commands(Simulation& world, FrameInputs& inputs, std::uint8_t flavour) = 0;
  // The planning state's pending native records, in queue order, leaving
  // none.
  virtual std::vector<std::vector<std::uint8_t>> take_pending_publications(Simulation& world) = 0;
  // The network timing's frame send rate; none without network timing.
  virtual std::optional<std::uint32_t> frame_send_rate(const Simulation& world) const = 0;
  virtual void admit_queued_command(Simulation& world, std::span<const std::uint8_t> record, std::uint32_t frame,
                                    std::uint64_t execute_tick) = 0;
  virtual void issue_generated_frame_commands(Simulation& world,
                                              std::vector<frame_completion::EncodedCommand> commands) = 0;
  virtual void prune_invalid_planning_nodes(Simulation& world) = 0;
  // Either of the session's two match-end flags.
  virtual bool match_ended(const Simulation& world) const = 0;
  // Drains (or goes on draining) the pending deletions; true when the drain
  // started a trigger movie.
  virtual StepResult<bool> drain_pending_deletes(Simulation& world, FrameInputs& inputs) = 0;
};

// When a computer player thinks next.
struct CommanderSchedule {
  std::uint32_t next_think = 0;
  std::uint32_t next_forgiveness = 0;
  friend bool operator==(const CommanderSchedule&, const CommanderSchedule&) = default;
};

// The extension modules' due orders and the computer players. Houses are
// positions in the world's house list.
class ComputerPlayerHost {
 public:
  virtual ~ComputerPlayerHost() = default;
  virtual bool has_extension_modules(const Simulation& world) const = 0;
  // Takes the modules' due orders and applies them as house order groups;
  // true when that spawned entities.
  virtual StepResult<bool> apply_due_module_orders(Simulation& world, FrameInputs& inputs, std::uint32_t binary_frame,
                                                   std::uint64_t session_tick) = 0;
  // The houses the commander filter admits this frame, in house-list order.
  virtual std::vector<std::size_t> thinking_houses(const Simulation& world) const = 0;
  // Takes the house's AI rules and tuning, prepares naval building, and
  // thinks with the drawn value. Returns the tuning's think interval.
  virtual StepResult<std::int32_t> think(Simulation& world, FrameInputs& inputs, std::size_t house,
                                         std::uint32_t drawn) = 0;
  virtual CommanderSchedule schedule(const Simulation& world, std::size_t house) const = 0;
  virtual void set_schedule(Simulation& world, std::size_t house, CommanderSchedule schedule) = 0;
  virtual bool base_building(const Simulation& world, std::size_t house) const = 0;
  virtual void forgive_failed_sites(Simulation& world, std::size_t house) = 0;
  // Puts the state back, moves the asked building type ahead in the base
  // plan and applies the think's order groups; true when that spawned
  // entities.
  virtual StepResult<bool> finish_think(Simulation& world, FrameInputs& inputs, std::size_t house) = 0;
  // Returns the commander profiles to their cache.
  virtual void return_profiles(Simulation& world) = 0;
};

// The house pass of the late region: the work each house of the house list
// gets, in the list's order. Houses are positions in the list. Grouped by
// where the walk can stop between them.
class HousePassHost {
 public:
  virtual ~HousePassHost() = default;
  virtual std::size_t house_count(const Simulation& world) const = 0;
  // The rule policy uses elimination results.
  virtual bool uses_elimination_results(const Simulation& world) const = 0;
  // Power toggling, power, radar with the spy satellite, anger and
  // activation.
  virtual StepResult<> upkeep_before_outcome(Simulation& world, FrameInputs& inputs, std::size_t house) = 0;
  // Victory when the house has won, else Defeat when it has lost, once its
  // allow-win timer has run out (and, for a victory the rule policy wants
  // cleared, its allow-win tags are).
  virtual std::optional<frame_completion::HouseOutcomeKind> ready_outcome(const Simulation& world,
                                                                          std::size_t house) const = 0;
  virtual bool local_client_watches(const Simulation& world) const = 0;
  virtual bool is_local_player_house(const Simulation& world, std::size_t house) const = 0;
  // Clears the won flag of a victory and admits the outcome.
  virtual StepResult<> admit_outcome(Simulation& world, FrameInputs& inputs, std::size_t house,
                                     frame_completion::HouseOutcomeKind kind) = 0;
  // Blow-up, power totals, team creation, degradation, EVA and superweapon
  // charge.
  virtual StepResult<> upkeep_after_outcome(Simulation& world, FrameInputs& inputs, std::size_t house) = 0;
  // The defeat check of an armed frame: the command of the multiplayer
  // defeat, when the house was defeated and it gave one.
  virtual StepResult<std::optional<frame_completion::EncodedCommand>> defeat_check(Simulation& world,
                                                                                   FrameInputs& inputs,
                                                                                   std::size_t house) = 0;
  // Dispatches the house's tags, last to first, as live tag events.
  virtual StepResult<> raise_house_tags(Simulation& world, FrameInputs& inputs, std::size_t house) = 0;
  virtual StepResult<> update_strategy(Simulation& world, FrameInputs& inputs, std::size_t house) = 0;
  // Clears the no-ore flag of a commander house whose refineries reach ore
  // again.
  virtual void rescan_ore(Simulation& world, std::size_t house) = 0;
  // Production choices, tech recheck, commander orders, owned superweapons,
  // repair latch and initial sight; returns the commands they generated.
  virtual StepResult<std::vector<frame_completion::EncodedCommand>> upkeep_late(Simulation& world, FrameInputs& inputs,
                                                                                std::size_t house) = 0;
};

// What the object pass returns to step 14.
struct LiveObjectPassOutcome {
  // The entity ids that turns reported.
  std::set<std::uint64_t> frame_entities;
  bool destroyed_structure = false;
  bool bridge_state_changed = false;
  bool ownership_changed = false;
  friend bool operator==(const LiveObjectPassOutcome&, const LiveObjectPassOutcome&) = default;
};

enum class PreMoveKind : std::uint8_t {
  // On the logic list but not in the entity store.
  NotEntity,
  // An Infantry or Structure asleep and undisturbed.
  PureSleeper,
  // A standing Unit or Infantry whose whole pre-move turn was computed.
  SteadyFoot,
  Refused,
  // Refused because its mission handler is due: its turn takes the AI visit
  // directly.
  RefusedHandlerDue,
  // Its turn may take it off the list while it fires (a firer that launches
  // itself), after the entries behind it would have had their pre-move
  // turns: the pass takes the serial walk this frame, so the entry that moves
  // up behind it takes no turn, as on the serial pass.
  SerialPass,
};

// A plan computed from read-only state; data is the host's own.
struct PreMovePlan {
  PreMoveKind kind = PreMoveKind::Refused;
  // Set bit 1 of the row's flags byte (steady foot only).
  bool mark_row = false;
  std::uint64_t data = 0;
};

// An object that moves this frame.
struct MoveCandidate {
  std::uint32_t generation = 0;
  std::uint32_t slot = 0;
  std::uint64_t id = 0;
  // Bit 0 of its later visit mode.
  std::uint8_t flags = 0;
  std::uint64_t data = 0;
  friend bool operator==(const MoveCandidate&, const MoveCandidate&) = default;
};

// The counters of the membership snapshot.
struct PassCounters {
  std::uint64_t deferred_deletes = 0;
  std::uint64_t substrate = 0;
  std::uint64_t radiation = 0;
  bool map_layer = false;
  std::uint64_t map_revision_a = 0;
  std::uint64_t map_revision_b = 0;
  friend bool operator==(const PassCounters&, const PassCounters&) = default;
};

// What changed since the plans were computed, as a pre-move commit reads it.
struct PreMoveChanges {
  bool self_heal = false;
  bool map_layer_changed = false;
  bool substrate_changed = false;
  bool radiation_changed = false;
  bool deletes_or_ownership_changed = false;
  bool destroyed_structure = false;
  bool bridge_state_changed = false;
};

// A commit that was not refused, with the candidate it gave.
struct PreMoveCommit {
  std::optional<MoveCandidate> candidate;
};

// A plan of the movement, post-move or projectile and animation phases;
// data is the host's own.
struct PhasePlan {
  bool pure = false;
  std::uint64_t data = 0;
};

struct MovementApplied {
  // Candidate indices, ascending.
  std::vector<std::size_t> refused;
  // Per candidate.
  std::vector<std::uint8_t> processed;
  std::vector<std::uint8_t> gone;
};

struct LocomotorStepOutcome {
  std::uint8_t processed = 0;
  std::uint8_t gone = 0;
  bool cell_changed = false;
};

struct PostMoveVisit {
  std::uint64_t id = 0;
  std::uint16_t mode = 0;
  bool answered = false;
};

enum class NonEntityKind : std::uint8_t { Projectile, Animation, Other };

// The turns of the object pass and the work of the phases around them. The
// compute_ functions read the world only: they run on worker threads at the
// same time, and their results are applied in logic-list order.
class ObjectPassHost {
 public:
  virtual ~ObjectPassHost() = default;
  // Batched path searches and scans, fog viewers, the pass markers and the
  // kill witnesses' collecting.
  virtual StepResult<> begin_pass(Simulation& world, FrameInputs& inputs) = 0;
  // One visit; a pre-move turn may give a candidate.
  virtual StepResult<std::optional<MoveCandidate>> visit_live_object(Simulation& world, FrameInputs& inputs,
                                                                     std::uint64_t id, std::uint16_t mode,
                                                                     LiveObjectPassOutcome& outcome) = 0;
  virtual PreMovePlan compute_pre_move(const Simulation& world, std::uint64_t id) const = 0;
  virtual PassCounters pass_counters(const Simulation& world) const = 0;
  // The infantry and unit self-heal intervals of the rules.
  virtual std::pair<std::int32_t, std::int32_t> self_heal_intervals(const FrameInputs& inputs) const = 0;
  // Answers the batched foot approaches of the refused objects.
  virtual void answer_batched_approaches(Simulation& world, std::span<const std::uint64_t> refused) = 0;
  // Sets bit 1 of the store row's flags byte.
  virtual void mark_row(Simulation& world, std::uint64_t id) = 0;
  // A sleeper's or steady foot's commit; none when refused.
  virtual std::optional<PreMoveCommit> commit_pre_move(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                       const PreMovePlan& plan, const PreMoveChanges& changes,
                                                       LiveObjectPassOutcome& outcome) = 0;
  // After the pre-move commits: pending terrain-navigation changes and
  // death-debris admissions.
  virtual void commit_pending_consequences(Simulation& world, FrameInputs& inputs, LiveObjectPassOutcome& outcome) = 0;
  // The movement pass's compute and apply stages over the candidates
  // (sim::movement::parallel_pass): plans computed on the worker pool from
  // the world as it stands, applied in candidate order; the refused
  // candidates come back ascending and run serially after it.
  virtual MovementApplied run_movement_batch(Simulation& world, FrameInputs& inputs,
                                             std::span<const MoveCandidate> candidates) = 0;
  // Whether a refused mover takes the serial locomotor step, and the step.
  virtual bool takes_locomotor_step(const Simulation& world, const MoveCandidate& candidate) const = 0;
  virtual StepResult<LocomotorStepOutcome> serial_locomotor_step(Simulation& world, FrameInputs& inputs,
                                                                 const MoveCandidate& candidate) = 0;
  virtual PhasePlan compute_post_move(const Simulation& world, const MoveCandidate& candidate) const = 0;
  // Applies the post-move and post-turn plans with the gattling updates;
  // returns the post-move visits in order.
  virtual std::vector<PostMoveVisit> apply_post_move(Simulation& world, FrameInputs& inputs,
                                                     std::span<const MoveCandidate> candidates,
                                                     std::span<const PhasePlan> plans,
                                                     const MovementApplied& movement) = 0;
  // Installs a precomputed fire answer before a post-move visit; kept false
  // drops its weapon.
  virtual void install_fire_answer(Simulation& world, const PostMoveVisit& visit, bool kept) = 0;
  virtual bool answer_target_unwritten(const Simulation& world, const PostMoveVisit& visit) const = 0;
  virtual NonEntityKind non_entity_kind(const Simulation& world, std::uint64_t id) const = 0;
  // The bullets phase. Plans every projectile of the list from the world as
  // it stands (on the worker pool) and keeps the plans for the calls below.
  virtual void plan_bullets(Simulation& world, FrameInputs& inputs, std::span<const std::uint64_t> ids) = 0;
  // At most once per index of the planned list, in increasing order: writes
  // the plan of the projectile there and answers true, or answers false when
  // the projectile takes its serial visit at once, before the next index.
  virtual bool apply_bullet_plan(Simulation& world, std::size_t index) = 0;
  // The animations' phase.
  virtual PhasePlan compute_effect(const Simulation& world, NonEntityKind kind, std::uint64_t id) const = 0;
  // Applies the pure plans; returns the indices of the refused ones,
  // ascending.
  virtual std::vector<std::size_t> apply_pure_effects(Simulation& world, FrameInputs& inputs, NonEntityKind kind,
                                                      std::span<const std::uint64_t> ids,
                                                      std::span<const PhasePlan> plans) = 0;
  // Fog planes, module seats, kill witnesses, unclaimed path results and
  // scans; runs after a failed pass too.
  virtual void end_pass(Simulation& world, FrameInputs& inputs) = 0;
  virtual void mark_resting_after_pass(Simulation& world) = 0;
};

struct FrameHosts {
  LogicStepHost* steps = nullptr;
  TriggerMovieHost* triggers = nullptr;
  ModulePhaseHost* modules = nullptr;
  FollowUpHost* follow_ups = nullptr;
  LateStageHost* late = nullptr;
  CompletionHost* completion = nullptr;
};

}  // namespace sim::world::frame_hosts
