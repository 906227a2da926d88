// One logic frame of an empty 200 × 200 world: the driver's 22 steps, the
// completion and the state hash folded on every frame (interval 1), with no
// step work behind the driver.

#include <cstdint>
#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

#include "rules/ruleset/rule_set.h"
#include "sim/parallel/worker_pool.h"
#include "sim/world/object_pass.h"
#include "sim/world/simulation.h"

namespace {

using sim::world::Simulation;
namespace fh = sim::world::frame_hosts;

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
  std::uint64_t visits = 0;
  fh::StepResult<> begin_pass(Simulation&, sim::world::frame_inputs::FrameInputs&) override { return {}; }
  fh::StepResult<std::optional<fh::MoveCandidate>> visit_live_object(Simulation&,
                                                                     sim::world::frame_inputs::FrameInputs&,
                                                                     std::uint64_t, std::uint16_t,
                                                                     fh::LiveObjectPassOutcome&) override {
    ++visits;
    return std::optional<fh::MoveCandidate>{};
  }
  fh::PreMovePlan compute_pre_move(const Simulation&, std::uint64_t id) const override {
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
  bool modules_steer_projectiles(const Simulation&) const override { return false; }
  fh::PhasePlan compute_effect(const Simulation&, fh::NonEntityKind, std::uint64_t) const override { return {}; }
  std::vector<std::size_t> apply_pure_effects(Simulation&, sim::world::frame_inputs::FrameInputs&, fh::NonEntityKind,
                                              std::span<const std::uint64_t>, std::span<const fh::PhasePlan>) override {
    return {};
  }
  void end_pass(Simulation&, sim::world::frame_inputs::FrameInputs&) override {}
  void mark_resting_after_pass(Simulation&) override {}
};

// The object pass over 2,000 objects with trivial turns; argument 0 the
// serial pass, 1 the batched pass on the default pool, 2 the batched pass on
// a pool of the process's size (3 workers).
void BM_ObjectPassTrivialTurns(benchmark::State& state) {
  const rules::ruleset::RuleSet rules;
  std::unique_ptr<sim::parallel::WorkerPool> pool;
  std::optional<sim::parallel::PoolOverride> use;
  if (state.range(0) == 2) {
    auto built = sim::parallel::WorkerPool::build(sim::parallel::worker_pool());
    if (!built) {
      state.SkipWithError("no worker pool");
      return;
    }
    pool = std::move(*built);
    use.emplace(*pool, pool->thread_count());
  }
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  world.separate_turn_streams(state.range(0) != 0);
  for (std::uint64_t id = 1; id <= 2000; ++id) world.logic.join(id);
  TrivialTurns turns;
  for (auto _ : state) {
    sim::world::frame_inputs::FrameInputs inputs{rules, {}, 22, {}};
    auto outcome = sim::world::object_pass::advance_live_object_pass(world, inputs, turns);
    benchmark::DoNotOptimize(outcome);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2000);
}
BENCHMARK(BM_ObjectPassTrivialTurns)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

}  // namespace
