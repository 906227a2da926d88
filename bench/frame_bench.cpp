// One logic frame of an empty 200 × 200 world: the driver's 22 steps, the
// completion and the state hash folded on every frame (interval 1), with no
// step work behind the driver; and the object pass over 2,000 objects.

#include <cstdint>
#include <optional>

#include <benchmark/benchmark.h>

#include "rules/ruleset/rule_set.h"
#include "sim/object_pass/object_pass.h"
#include "sim/parallel/worker_pool.h"
#include "sim/world/simulation.h"

namespace {

using sim::world::Simulation;
namespace fh = sim::world::frame_hosts;

// The first benchmark advances one world frame after frame, so its state carries over between
// iterations. The second runs advance_live_object_pass with TrivialTurns as the host: the pass
// turns to it for the work on the objects, and it answers with empty or refusing results and
// writes nothing to the world. What remains to be timed is the pass's own walk over the list, its
// batching and its use of the worker pool.
void BM_EmptyWorldFrame(benchmark::State& state) {
  const rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  for (auto _ : state) {
    auto output = world.advance_app_frame({}, rules, 22, false, {});
    benchmark::DoNotOptimize(output);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyWorldFrame);

// Turns that do nothing: every object is refused and visited once, the
// pure phases apply nothing.
struct TrivialTurns final : fh::ObjectPassHost {
  // The only state the host changes; it goes on counting across iterations.
  std::uint64_t visits = 0;
  fh::StepResult<> begin_pass(Simulation&, sim::world::frame_inputs::FrameInputs&) override { return {}; }
  fh::StepResult<std::optional<fh::MoveCandidate>> visit_live_object(Simulation&,
                                                                     sim::world::frame_inputs::FrameInputs&,
                                                                     std::uint64_t, std::uint16_t,
                                                                     fh::LiveObjectPassOutcome&) override {
    ++visits;
    // An empty optional inside a step result: the visit succeeds but yields no candidate to move.
    return std::optional<fh::MoveCandidate>{};
  }
  fh::PreMovePlan compute_pre_move(const Simulation&, std::uint64_t id) const override {
    // Refused for any id, without a look at the world or the visit counter, so the plan is the
    // same whichever thread computes it.
    return {fh::PreMoveKind::Refused, false, id};
  }
  fh::PassCounters pass_counters(const Simulation&) const override { return {}; }
  std::pair<std::int32_t, std::int32_t> self_heal_intervals(
      const sim::world::frame_inputs::FrameInputs&) const override {
    return {0, 0};
  }
  void answer_batched_approaches(Simulation&, std::span<const std::uint64_t>) override {}
  void mark_row(Simulation&, std::uint64_t) override {}
  std::optional<fh::PreMoveCommit> commit_pre_move(Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t,
                                                   const fh::PreMovePlan&, const fh::PreMoveChanges&,
                                                   fh::LiveObjectPassOutcome&) override {
    return std::nullopt;
  }
  void commit_pending_consequences(Simulation&, sim::world::frame_inputs::FrameInputs&,
                                   fh::LiveObjectPassOutcome&) override {}
  fh::MovementApplied run_movement_batch(Simulation&, sim::world::frame_inputs::FrameInputs&,
                                         std::span<const fh::MoveCandidate>) override {
    return {};
  }
  // No candidate takes a locomotor step, so the serial step below needs only a default outcome.
  bool takes_locomotor_step(const Simulation&, const fh::MoveCandidate&) const override { return false; }
  fh::StepResult<fh::LocomotorStepOutcome> serial_locomotor_step(Simulation&, sim::world::frame_inputs::FrameInputs&,
                                                                 const fh::MoveCandidate&) override {
    return fh::LocomotorStepOutcome{};
  }
  fh::PhasePlan compute_post_move(const Simulation&, const fh::MoveCandidate&) const override { return {}; }
  std::vector<fh::PostMoveVisit> apply_post_move(Simulation&, sim::world::frame_inputs::FrameInputs&,
                                                 std::span<const fh::MoveCandidate>, std::span<const fh::PhasePlan>,
                                                 const fh::MovementApplied&) override {
    return {};
  }
  void install_fire_answer(Simulation&, const fh::PostMoveVisit&, bool) override {}
  bool answer_target_unwritten(const Simulation&, const fh::PostMoveVisit&) const override { return true; }
  fh::NonEntityKind non_entity_kind(const Simulation&, std::uint64_t) const override {
    return fh::NonEntityKind::Other;
  }
  void plan_bullets(Simulation&, sim::world::frame_inputs::FrameInputs&, std::span<const std::uint64_t>) override {}
  // False says that no plan was applied, in keeping with plan_bullets above, which stores none.
  bool apply_bullet_plan(Simulation&, std::size_t) override { return false; }
  fh::PhasePlan compute_effect(const Simulation&, fh::NonEntityKind, std::uint64_t) const override { return {}; }
  std::vector<std::size_t> apply_pure_effects(Simulation&, sim::world::frame_inputs::FrameInputs&, fh::NonEntityKind,
                                              std::span<const std::uint64_t>, std::span<const fh::PhasePlan>) override {
    return {};
  }
  void end_pass(Simulation&, sim::world::frame_inputs::FrameInputs&) override {}
  void mark_resting_after_pass(Simulation&) override {}
};

// The object pass over 2,000 objects with trivial turns: the serial pass,
// and the batched pass with 0, 1 and 3 helpers on a pool of the process's
// shape (3 workers).
void BM_ObjectPassTrivialTurns(benchmark::State& state) {
  const rules::ruleset::RuleSet rules;
  const bool batched = state.range(0) != 0;
  // Built on the first call and shared by all four argument sets; release gives up ownership, so
  // the pool lives until the process ends.
  static auto* pool = sim::parallel::WorkerPool::build(sim::parallel::worker_pool()).value().release();
  sim::parallel::PoolOverride use(*pool, static_cast<std::size_t>(state.range(1)));
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  world.separate_turn_streams(batched);
  // The ids join the logic list without any entity being put in the store; the host reads no
  // entity, so the ids are enough.
  for (std::uint64_t id = 1; id <= 2000; ++id) world.logic.join(id);
  TrivialTurns turns;
  for (auto _ : state) {
    // Built anew for each pass, inside the timed loop, so no pass starts from inputs that an
    // earlier one has changed.
    sim::world::frame_inputs::FrameInputs inputs{rules, {}, 22, {}};
    auto outcome = sim::world::object_pass::advance_live_object_pass(world, inputs, turns);
    benchmark::DoNotOptimize(outcome);
  }
  // The factor must match the number of ids joined above, or the rate per object would be off.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2000);
}
// Comparing {0, 0} with {1, 0} shows what batching alone costs or saves; {1, 1} and {1, 3} then
// add helpers. Wall time is used because the calling thread's CPU time leaves out work done on
// other threads.
BENCHMARK(BM_ObjectPassTrivialTurns)
    ->ArgNames({"batched", "helpers"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 3})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
