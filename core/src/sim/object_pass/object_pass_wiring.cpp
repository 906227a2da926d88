/*
 * Runs the world's side of one object pass. Its start keeps the rules and a fresh pass number,
 * then answers waiting path searches, with predicted target scans beside them when the world
 * batches its scans. A visit is routed by the store that holds the id: projectile, animation and
 * particle system are handled in place, and what remains runs an entity turn with the facts, AI,
 * movement and duty hosts. The batched phases share the held path requests, the bullet plans and a
 * cursor over the movement batch. begin_pass has to precede the planning calls, and end_pass has
 * to follow the last visit.
 */
#include "sim/object_pass/object_pass_wiring.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <map>

#include "rules/object_type.h"
#include "sim/anim_world/ai.h"
#include "sim/anim_world/parallel_anim.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/limbo_launch.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/mission/leaf_access.h"
#include "sim/movement/path_batch.h"
#include "sim/object_pass/object_pass.h"
#include "sim/object_pass/techno_ai/passive_scan.h"
#include "sim/object_pass/techno_ai/scan_batch.h"
#include "sim/particle_world/system_ai.h"
#include "sim/projectile/world_flight.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/active_locomotor.h"
#include "sim/world_movers/aircraft_destination.h"
#include "sim/world_movers/movement_wiring/air.h"
#include "sim/world_movers/path_searches.h"
#include "sim/world_movers/target_scans.h"
#include "sim/world_movers/tube_travel.h"
#include "util/panic.h"

namespace sim::world::object_pass_wiring {

namespace {

// Numbers the object passes of the process from 1.
std::atomic<std::uint64_t> g_next_pass_serial{1};

// Whether the object may launch itself: a pure function of its type and the
// pass's rules, asked of every object each pass, so each thread keeps its
// answers for the types it met in the pass (a slot per type pointer's hash,
// a newer type taking the slot).
bool may_launch_itself_this_pass(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                 const game_entity::GameEntity& entity, std::uint64_t pass_serial) {
  // An object without a type is answered here, before the slots are touched, so a null type never
  // keys an entry.
  const rules::object_type::ObjectType* type = combat::fire_error_world::type_of(world, rules, entity);
  if (type == nullptr) return false;
  struct Slot {
    // Pass numbers start at 1, so a slot still at 0 matches no running pass and is filled at its
    // first use.
    std::uint64_t pass_serial = 0;
    const rules::object_type::ObjectType* type = nullptr;
    bool launches = false;
  };
  thread_local std::array<Slot, 64> slots{};
  // Dividing by the alignment drops the low address bits that are zero for every aligned type and
  // would leave slots unused. With an alignment of 8, addresses 0x1000 and 0x1008 give 512 and
  // 513, so slots 0 and 1, while 0x1200 gives 576 and shares slot 0 with the first.
  Slot& slot = slots[(reinterpret_cast<std::uintptr_t>(type) / alignof(rules::object_type::ObjectType)) % slots.size()];
  // Both parts of the key are needed. The pass number drops answers worked out under an earlier
  // pass's rules, even if a type sits at the same address, and the pointer tells apart types that
  // share a slot. A collision costs a repeated computation, not a wrong answer.
  if (slot.pass_serial != pass_serial || slot.type != type) {
    slot = {pass_serial, type, combat::limbo_launch::type_may_launch_itself(rules, *type)};
  }
  return slot.launches;
}

using frame_error::FrameAdvanceError;
using game_entity::GameEntity;
using locomotion::teleport_movement::TeleportPhase;
using locomotion::teleport_movement::TeleportRuntime;
using map::entities::EntityCategory;

// The chrono warp's idle and done states.
constexpr std::uint8_t kChronoIdle = 0;
constexpr std::uint8_t kChronoDone = 2;

// The store's row flag and steady mark in its quiet byte.
constexpr std::uint8_t kRowFlag = 0x01;
constexpr std::uint8_t kSteadyMark = 0x02;

// Turns a helper's plain error into the frame's error by adding the object's id, the session tick
// and the binary frame to its message.
FrameAdvanceError frame_error_of(const Simulation& world, std::uint64_t id, const util::Error& error) {
  return {error.message(), world.session.tick, id, world.session.binary_frame};
}

// An id for which the lookup finds nothing reads as 0, so callers see neither flag set and need no
// check of their own.
std::uint8_t quiet_byte(const Simulation& world, std::uint64_t id) {
  const auto looked = world.substrate.store.get_and_quiet(id);
  return looked ? looked->second : 0;
}

bool unit_or_aircraft(const GameEntity& e) {
  return e.category == EntityCategory::Unit || e.category == EntityCategory::Aircraft;
}

// No scan batch is held: only the path searches run.
struct NoScan {};

// Fills the batched-work interface with empty scan answers, so the same driver serves a world that
// does not batch its scans. NoScan is there just to satisfy the template.
class PathSearchesOnly final : public target_scans::BatchedWorkHost<NoScan> {
 public:
  PathSearchesOnly(const rules::ruleset::RuleSet& rules, path_searches::PathSearchesServices& services)
      : rules_(rules), services_(services) {}
  bool has_scan_batch(const Simulation&) const override { return false; }
  bool take_shared_cell_dummy(Simulation&) override { return false; }
  void release_shared_cell_dummy(Simulation&) override {}
  std::optional<NoScan> answer_scan(const Simulation&, std::size_t) const override { return std::nullopt; }
  std::optional<target_scans::ScanAnswers<NoScan>> answer_path_searches_within(
      Simulation& world, const target_scans::PathSearchLimits& limits, const SideWork& side_work) override {
    // The limits become the search budget, and the side work is handed on to the search code,
    // which takes it along with the searches.
    return path_searches::answer_path_searches_within<NoScan>(world, rules_, path_searches::budget_of(limits),
                                                              side_work, services_);
  }
  void install_scan_answers(Simulation&, target_scans::ScanAnswers<NoScan>) override {}

 private:
  const rules::ruleset::RuleSet& rules_;
  path_searches::PathSearchesServices& services_;
};

using techno_ai::scan_batch::ScanEntry;

// The scan an object will make this turn, predicted: a passive scan once its
// timer ran out, on a move, guard or harvest without a target, when it may
// acquire. A wrong prediction costs a direct scan, never a changed answer.
std::optional<techno_ai::scan_batch::ScanAsk> predicted_scan(const Simulation& world,
                                                             const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  // An object that already has a target or is on an attack move is ruled out first, before the
  // timer and the acquire gate are consulted.
  if (e == nullptr || e->attack_target.target || e->seldom->mega_mission.attack_move) return std::nullopt;
  const auto row = world.substrate.store.passive_scan(id);
  // The timer takes a signed 32-bit frame, hence the cast. An object without a passive scan row is
  // predicted to make no scan.
  if (!row || !row->timer.has_run_out(static_cast<std::int32_t>(world.session.binary_frame))) return std::nullopt;
  const std::int32_t mission = e->mission.current;
  // The range is tested before the shift because shifting by a negative count, or by the mask's
  // full width or more, is undefined. Mission 5, for example, passes when bit 5 of the mask is
  // set.
  if (mission < 0 || mission > 10 || ((techno_ai::passive_scan::kPassiveMissions >> mission) & 1u) == 0) {
    return std::nullopt;
  }
  if (!techno_ai::passive_scan::passive_acquire_gate(world, rules, id, mission)) return std::nullopt;
  return techno_ai::scan_batch::ScanAsk{id, {}, std::nullopt};
}

// The path searches and, while the world batches its scans, the predicted
// scans of every logic entry beside them.
class PathSearchesAndScans final : public target_scans::BatchedWorkHost<ScanEntry> {
 public:
  // Holds references alone. begin_pass builds this on its stack for one call of
  // answer_batched_work, while the batch belongs to the pass and stays in use during the visits
  // that follow.
  PathSearchesAndScans(const rules::ruleset::RuleSet& rules, path_searches::PathSearchesServices& services,
                       techno_ai::scan_batch::ScanBatch& batch)
      : rules_(rules), services_(services), batch_(batch) {}
  bool has_scan_batch(const Simulation&) const override { return true; }
  // The shared cell dummy is taken only when the world has resolved terrain. Nothing is changed by
  // taking it, so the release below has nothing to undo.
  bool take_shared_cell_dummy(Simulation& world) override { return world.resolved_terrain.has_value(); }
  void release_shared_cell_dummy(Simulation&) override {}
  std::optional<ScanEntry> answer_scan(const Simulation& world, std::size_t index) const override {
    const auto& ids = world.logic.ids();
    // The index counts logic-list entries. Past the end of the list, or when no scan is predicted
    // or computed, the entry stays without an answer and the object is left to scan directly in
    // its turn.
    if (index >= ids.size()) return std::nullopt;
    const auto ask = predicted_scan(world, rules_, ids[index]);
    if (!ask) return std::nullopt;
    auto answer = techno_ai::scan_batch::compute_scan(world, rules_, *ask, false);
    if (!answer) return std::nullopt;
    // The answer is filed under the scanner's id rather than its list index, so it does not depend
    // on the object keeping its place in the list.
    return ScanEntry{ask->scanner, std::move(answer)};
  }
  std::optional<target_scans::ScanAnswers<ScanEntry>> answer_path_searches_within(
      Simulation& world, const target_scans::PathSearchLimits& limits, const SideWork& side_work) override {
    return path_searches::answer_path_searches_within<ScanEntry>(world, rules_, path_searches::budget_of(limits),
                                                                 side_work, services_);
  }
  void install_scan_answers(Simulation& world, target_scans::ScanAnswers<ScanEntry> answers) override {
    // The batch is filled before it is lent, so the world does not see it without its answers. The
    // world then works with a batch owned by this pass, which is why both end_pass and the
    // destructor end the loan.
    techno_ai::scan_batch::install_scan_answers(batch_, std::move(answers));
    techno_ai::scan_batch::lend_pass_batch(world, batch_);
  }

 private:
  const rules::ruleset::RuleSet& rules_;
  path_searches::PathSearchesServices& services_;
  techno_ai::scan_batch::ScanBatch& batch_;
};

}  // namespace

// ---- WorldTurnFacts ----

bool WorldTurnFacts::tube_traveller(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  // A missing or dying object is no traveller, even if a tube is still recorded for it.
  if (e == nullptr || e->death.dying) return false;
  if (e->category != EntityCategory::Unit && e->category != EntityCategory::Infantry) return false;
  return tube_travel::active_tube(*e) != nullptr;
}

bool WorldTurnFacts::ai_frozen(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return false;
  // Being warped out freezes an object of any category, and an unset value counts as not warped.
  // The temporal test below is limited to units and aircraft.
  if (e->being_warped_out.value_or(false)) return true;
  // The gate is made for the current frame because it measures the remaining warp delay against
  // that frame.
  const WorldMoveGate gate(world_reads::frame_of(world));
  return unit_or_aircraft(*e) && e->temporal.is_present() && gate.temporal_warp_holds(*e);
}

bool WorldTurnFacts::has_locomotor(const Simulation& world, std::uint64_t id) const {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->locomotor.has_value();
}

object_turn::RowBits WorldTurnFacts::row_bits(const Simulation& world, std::uint64_t id) const {
  const std::uint8_t quiet = quiet_byte(world, id);
  // A quiet byte of 0x03 gives both the row flag and the steady mark, 0x02 gives the steady mark
  // alone, and 0 gives neither.
  return {(quiet & kRowFlag) != 0, (quiet & kSteadyMark) != 0, false};
}

bool WorldTurnFacts::onyx_plays(const FrameInputs& inputs) const { return inputs.rules.onyx_plays; }

// ---- WorldTurnAi ----

void WorldTurnAi::clear_foot_idle_entry_latch(Simulation& world, std::uint64_t id) {
  // Written only when set: a building's leaf reads 0 and is never written.
  const GameEntity* e = world.substrate.store.get(id);
  // The latch is read through the const lookup first, since a write to the row wakes it. Writing a
  // 0 over a 0 each turn would keep quiet rows awake for nothing.
  if (e == nullptr || mission::leaf::foot_idle_entry_latch(e->mission_leaf) == 0) return;
  mission::leaf::set_foot_idle_entry_latch(world.substrate.store.get_mut(id)->mission_leaf, 0);
}

// ---- WorldTurnDuties ----

void WorldTurnDuties::foot_edge_sounds(Simulation& world, FrameInputs&, std::uint64_t id, bool row_flag) {
  turn_helpers::foot_edge_sounds(world, id, row_flag, *roles_.turn_helpers);
}

bool WorldTurnDuties::left_call_follow_ups_pending(const Simulation& world) const {
  // Without a follow-up host nothing is pending, so the host is tested for null before it is
  // asked.
  return world.hosts.follow_ups != nullptr && world.hosts.follow_ups->follow_ups_pending(world);
}

StepResult<> WorldTurnDuties::apply_left_call_follow_ups(Simulation& world, FrameInputs& inputs) {
  return frame_hosts::apply_pending_follow_ups(world, inputs);
}

void WorldTurnDuties::try_end_piggyback(Simulation&, std::uint64_t id) { movement_.try_end_piggyback(id); }

void WorldTurnDuties::reset_woken_row(Simulation& world, std::uint64_t id) { world.substrate.store.wake(id); }

StepResult<> WorldTurnDuties::scatter_idle_infantry_from_building(Simulation& world, FrameInputs&, std::uint64_t id) {
  auto scattered = turn_helpers::scatter_idle_infantry_from_building(world, id, *roles_.turn_helpers);
  // The helper knows nothing of frames, so its error gets the tick, frame and object id here
  // before it leaves the turn.
  if (!scattered) return std::unexpected(frame_error_of(world, id, scattered.error()));
  return {};
}

StepResult<CommitFlags> WorldTurnDuties::infantry_action_turn(Simulation& world, FrameInputs& inputs,
                                                              std::uint64_t id) {
  auto acted = infantry_turn::infantry_action_turn(world, inputs, id, *roles_.infantry_turn);
  if (!acted) return std::unexpected(frame_error_of(world, id, acted.error()));
  // Of the action turn's result just the commit flags go back to the object's turn.
  return acted->commit;
}

StepResult<> WorldTurnDuties::cleanup_aircraft_dummy_cells(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  // The air services are built over these module services, so these are declared first and
  // destroyed last. Both are bound to this frame's inputs and live for this one call.
  movement_wiring::WorldModuleServices services(world, inputs, movement_);
  movement_wiring::WorldAirServices air(services);
  return aircraft_destination::cleanup_aircraft_dummy_cells(world, id, inputs, air);
}

// ---- WorldMoveGate ----

bool WorldMoveGate::temporal_warp_holds(const GameEntity& entity) const {
  // This looks at the locomotor alone. The category and the temporal part are for the caller to
  // check, as ai_frozen does before asking. A locomotor of another kind, or one without a teleport
  // payload, holds nothing.
  if (!entity.locomotor || entity.locomotor->kind != rules::locomotor_type::LocomotorKind::Teleport) return false;
  const TeleportRuntime* teleport = entity.locomotor->runtime_payload.get_if<TeleportRuntime>();
  if (teleport == nullptr) return false;
  // The delay holds the object while frames remain on its timer. With 1 frame left the answer is
  // true; with 0 left the chrono state below decides.
  if (teleport->warp && teleport->warp->phase == TeleportPhase::ChronoDelay &&
      teleport->warp->delay_timer.time_left(frame_) > 0) {
    return true;
  }
  // Any state other than idle (0) and done (2) counts as a warp under way, so state 1 holds the
  // object.
  return teleport->chrono && teleport->chrono->state != kChronoIdle && teleport->chrono->state != kChronoDone;
}

bool WorldMoveGate::zavido_frozen(const GameEntity&) const {
  util::invariant_failed("the world's movement gate is asked for Zavido freezes only while Zavido plays");
}

// ---- WorldObjectPass ----

WorldObjectPass::~WorldObjectPass() { techno_ai::scan_batch::end_pass_batch(scan_batch_); }

StepResult<> WorldObjectPass::begin_pass(Simulation& world, FrameInputs& inputs) {
  // Borrowed from the frame's inputs, not copied. compute_pre_move and compute_effect receive no
  // inputs and read the rules through this pointer, so they may run only while these inputs live.
  pass_rules_ = &inputs.rules;
  // The number just has to be unique, and the atomic add ensures that without ordering other
  // memory, so relaxed order is enough. A new number makes the answers kept by every thread for
  // earlier passes miss.
  pass_serial_ = g_next_pass_serial.fetch_add(1, std::memory_order_relaxed);
  movement_wiring::WorldModuleServices services(world, inputs, movement_);
  // Scans are predicted only when the world batches them. Otherwise the same driver runs with path
  // searches alone, and no batch is marked or lent.
  if (techno_ai::scan_batch::scans_batched(world)) {
    techno_ai::scan_batch::mark_batch(scan_batch_);
    PathSearchesAndScans work(inputs.rules, services, scan_batch_);
    target_scans::answer_batched_work(world, work);
  } else {
    PathSearchesOnly work(inputs.rules, services);
    target_scans::answer_batched_work(world, work);
  }
  // The lifecycle starts after the batched work, and an error from it becomes the result of the
  // whole start.
  return roles_.lifecycle->begin_pass(world, inputs);
}

StepResult<std::optional<frame_hosts::MoveCandidate>> WorldObjectPass::visit_live_object(
    Simulation& world, FrameInputs& inputs, std::uint64_t id, std::uint16_t mode,
    frame_hosts::LiveObjectPassOutcome& outcome) {
  // The stores are tried in turn, and the first that holds the id handles the visit. Projectiles,
  // animations and particle systems return success with an empty candidate, since they take no
  // part in the movement phase, and they ignore the mode and the outcome.
  if (world.substrate.projectiles.contains(id)) {
    auto flown = projectile::visit_projectile(world, inputs, id, *roles_.animations, *roles_.impacts);
    if (!flown) return std::unexpected(std::move(flown.error()));
    // An ended flight is only noted here. end_pass retires the projectile after the visits, so it
    // is not retired while the pass is still walking its objects.
    if (*flown) ended_flights_.push_back(id);
    return std::optional<frame_hosts::MoveCandidate>{};
  }
  if (world.substrate.anims.contains(id)) {
    anim_world::ai::VisitContext context{inputs, *roles_.weapons};
    anim_world::ai::visit_anim(world, context, id);
    return std::optional<frame_hosts::MoveCandidate>{};
  }
  if (world.substrate.particle_systems.get(id) != nullptr) {
    particle_world::system_ai::tick_particle_system(world, inputs.rules, id);
    return std::optional<frame_hosts::MoveCandidate>{};
  }
  // The movement wiring is built for each visit, because it is bound to this frame's inputs and
  // must not outlive them. The other three hosts are members and are reused.
  movement_wiring::WorldMovement movement(world, inputs, movement_);
  return object_turn::visit_live_object(world, inputs, id, mode, outcome, {facts_, ai_, movement.turn, duties_});
}

frame_hosts::NonEntityKind WorldObjectPass::non_entity_kind(const Simulation& world, std::uint64_t id) const {
  // Projectiles are settled here, and any other id is passed to the animations role for its kind.
  if (world.substrate.projectiles.contains(id)) return frame_hosts::NonEntityKind::Projectile;
  return roles_.animations->non_entity_kind(world, id);
}

frame_hosts::PreMovePlan WorldObjectPass::compute_pre_move(const Simulation& world, std::uint64_t id) const {
  const game_entity::GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return {frame_hosts::PreMoveKind::NotEntity, false, 0};
  // Before the first begin_pass there are no rules, and the object is simply refused. The launch
  // answer is cached per thread, so workers computing plans side by side share no mutable state.
  if (pass_rules_ != nullptr && may_launch_itself_this_pass(world, *pass_rules_, *e, pass_serial_)) {
    return {frame_hosts::PreMoveKind::SerialPass, false, 0};
  }
  return {frame_hosts::PreMoveKind::Refused, false, 0};
}

std::pair<std::int32_t, std::int32_t> WorldObjectPass::self_heal_intervals(const FrameInputs& inputs) const {
  return {inputs.rules.general.self_heal_infantry_frames, inputs.rules.general.self_heal_unit_frames};
}

void WorldObjectPass::mark_row(Simulation&, std::uint64_t) {
  util::invariant_failed("the world's object pass marks no row: it makes no steady-foot plan");
}

std::optional<frame_hosts::PreMoveCommit> WorldObjectPass::commit_pre_move(Simulation&, FrameInputs&, std::uint64_t,
                                                                           const frame_hosts::PreMovePlan&,
                                                                           const frame_hosts::PreMoveChanges&,
                                                                           frame_hosts::LiveObjectPassOutcome&) {
  return std::nullopt;
}

bool WorldObjectPass::takes_locomotor_step(const Simulation& world, const frame_hosts::MoveCandidate& candidate) const {
  const WorldMoveGate gate(world_reads::frame_of(world));
  const bool steady = (quiet_byte(world, candidate.id) & kRowFlag) != 0;
  return active_locomotor::serial_step_due(world, gate, candidate, steady);
}

StepResult<frame_hosts::LocomotorStepOutcome> WorldObjectPass::serial_locomotor_step(
    Simulation& world, FrameInputs& inputs, const frame_hosts::MoveCandidate& candidate) {
  // The refused movers come ascending: the cursor finds this one's index.
  while (batch_cursor_ < batch_ids_.size() && batch_ids_[batch_cursor_] != candidate.id) ++batch_cursor_;
  // The requests of earlier candidates are filed before this mover's step can add its own. With
  // batch ids 4, 7, 9 and 12 and mover 9, the cursor stops at 2, so requests of 4 and 7 go first.
  // The cursor does not move back: a mover out of ascending order would run it to the end and file
  // every held request too early.
  file_held_requests(world, batch_cursor_);
  movement_wiring::WorldMovement movement(world, inputs, movement_);
  return active_locomotor::serial_locomotor_step(world, inputs, candidate, movement.hosts());
}

void WorldObjectPass::file_held_requests(Simulation& world, std::size_t index) {
  if (held_requests_.empty()) return;
  // A world without a path batch passes a null pointer. commit_pending_consequences calls with
  // SIZE_MAX, an index beyond any candidate, to file whatever is still held once the serial movers
  // are done.
  held_requests_.file_before(world.path_batch ? &*world.path_batch : nullptr, index);
}

frame_hosts::PhasePlan WorldObjectPass::compute_post_move(const Simulation&, const frame_hosts::MoveCandidate&) const {
  // The empty plan carries no work. apply_post_move ignores the plans it is given and does the
  // serial work for the candidates itself.
  return {};
}

std::vector<frame_hosts::PostMoveVisit> WorldObjectPass::apply_post_move(
    Simulation& world, FrameInputs& inputs, std::span<const frame_hosts::MoveCandidate> candidates,
    std::span<const frame_hosts::PhasePlan>, const frame_hosts::MovementApplied& movement) {
  movement_wiring::WorldMovement wiring(world, inputs, movement_);
  std::vector<frame_hosts::PostMoveVisit> visits;
  visits.reserve(candidates.size());
  // The movement results are matched to the candidates by index. Where a result list is shorter
  // than the candidates, the entry counts as neither gone nor processed.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const frame_hosts::MoveCandidate& candidate = candidates[i];
    // A mover that crashed or vanished takes no post-move turn.
    if (i < movement.gone.size() && movement.gone[i] != 0) {
      // A gone mover still gets a visit, so visits and candidates stay aligned by index. Its flags
      // lack the extra-turn bit, which is what withholds the turn.
      visits.push_back({candidate.id, candidate.flags, false});
      continue;
    }
    const bool processed = i < movement.processed.size() && movement.processed[i] != 0;
    // The counter advances only for a mover that was processed and whose body frame is due. An
    // object without such a counter yields null and is passed over.
    if (processed && wiring.turn.body_frame_due(world, inputs, candidate.id)) {
      if (std::uint32_t* counter = world.substrate.store.body_frame_counter_mut(candidate.id)) ++*counter;
    }
    // A candidate that read its body frame counter is not quiet.
    if ((candidate.flags & 1) == 0) wiring.turn.tick_move_sound_after_process(world, inputs, candidate.id);
    // The extra-turn bit is added and the candidate's other flags are kept: 0x0003 becomes 0x0103.
    // The cast is needed because the bitwise or widens 16-bit values to int.
    visits.push_back({candidate.id, static_cast<std::uint16_t>(candidate.flags | object_pass::kExtraTurnFlag), false});
  }
  return visits;
}

void WorldObjectPass::install_fire_answer(Simulation&, const frame_hosts::PostMoveVisit&, bool) {
  util::invariant_failed("the world's post-move visits carry no fire answer to install");
}

bool WorldObjectPass::answer_target_unwritten(const Simulation&, const frame_hosts::PostMoveVisit&) const {
  util::invariant_failed("the world's post-move visits carry no fire answer whose target to check");
}

void WorldObjectPass::plan_bullets(Simulation& world, FrameInputs& inputs, std::span<const std::uint64_t> ids) {
  const bool serial = (world.serial_path & projectile::bullet_plans::kSerialBulletsBit) != 0 ||
                      roles_.modules->modules_steer_projectiles(world);
  // The plans are kept in bullets_, from where apply_bullet_plan takes them by index, and end_pass
  // clears them. The ids must therefore keep their order between planning and applying.
  bullets_.plan(world, inputs.rules, ids, serial);
}

frame_hosts::PhasePlan WorldObjectPass::compute_effect(const Simulation& world, frame_hosts::NonEntityKind kind,
                                                       std::uint64_t id) const {
  // Only animations are planned, and only once a pass has set its rules. Other kinds get an empty
  // plan.
  if (kind != frame_hosts::NonEntityKind::Animation || pass_rules_ == nullptr) return {};
  const anim_world::parallel_anim::AnimPlan plan = anim_world::parallel_anim::compute_anim_one(world, *pass_rules_, id);
  // A full visit is marked as not pure, which sends the animation to its serial visit. Other plans
  // are packed into the plan's data, to be unpacked in apply_pure_effects.
  return {!std::holds_alternative<anim_world::parallel_anim::FullVisit>(plan), anim_world::parallel_anim::pack(plan)};
}

std::vector<std::size_t> WorldObjectPass::apply_pure_effects(Simulation& world, FrameInputs&,
                                                             frame_hosts::NonEntityKind kind,
                                                             std::span<const std::uint64_t> ids,
                                                             std::span<const frame_hosts::PhasePlan> plans) {
  if (kind != frame_hosts::NonEntityKind::Animation) {
    // The result lists positions in ids, not the ids themselves. Three particle systems give 0, 1
    // and 2, so each of them takes its serial visit.
    std::vector<std::size_t> refused(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) refused[i] = i;
    return refused;
  }
  // The plan words unpacked against the records as they stand: a step's
  // timer restarts at this frame with the record's rate.
  const auto frame = static_cast<std::int32_t>(world.session.binary_frame);
  std::vector<anim_world::parallel_anim::AnimPlan> unpacked;
  unpacked.reserve(plans.size());
  // Each step adds exactly one entry, so unpacked[i] belongs to ids[i]. The loop stops at the
  // shorter of the two lists.
  for (std::size_t i = 0; i < plans.size() && i < ids.size(); ++i) {
    const auto* anim = world.substrate.anims.get(ids[i]);
    // The record is looked up again at applying time. A refused plan is turned back into a full
    // visit without reading its data.
    if (!plans[i].pure) {
      unpacked.emplace_back(anim_world::parallel_anim::FullVisit{});
    } else {
      // An animation that has left the store since planning becomes Idle, because unpacking needs
      // its runtime record and would otherwise read through null.
      unpacked.push_back(anim == nullptr ? anim_world::parallel_anim::AnimPlan{anim_world::parallel_anim::Idle{}}
                                         : anim_world::parallel_anim::unpack(plans[i].data, anim->runtime, frame));
    }
  }
  return anim_world::parallel_anim::apply_pure_anim_batch(world, ids, unpacked);
}

void WorldObjectPass::end_pass(Simulation& world, FrameInputs& inputs) {
  // Retiring comes before the lifecycle's end of the pass, so the lifecycle finds the ended
  // projectiles already retired. The list is then emptied, or the next pass would retire the same
  // ids again.
  for (const std::uint64_t id : ended_flights_) projectile::retire_projectile(world, id);
  ended_flights_.clear();
  bullets_.clear();
  roles_.lifecycle->end_pass(world, inputs);
  // The loan to the world ends first, and the batch is finished after that, when no turn can still
  // ask it for an answer.
  techno_ai::scan_batch::end_pass_batch(scan_batch_);
  techno_ai::scan_batch::finish_batched_scans(scan_batch_);
  // Claimed results stay for their claimants. Unclaimed ones are dropped so that a later pass
  // cannot pick up a path worked out for an older state of the world.
  if (world.path_batch) std::erase_if(world.path_batch->ready, [](const auto& slot) { return !slot.second.claimed; });
}

}  // namespace sim::world::object_pass_wiring
