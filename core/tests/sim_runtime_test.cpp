/*
 * Checks that a world driven through SimRuntime behaves exactly like one driven directly, and that
 * a presentation copy shares the runtime's rules but not its entities. The first test steps two
 * identically built rigs side by side, one with its world moved into a runtime, and compares their
 * results each frame and their hashes and logs at the end. SeenSteps sits in the world's step hook
 * and records what is passed down before handing on to the ordinary steps.
 */
#include "sim/runtime/sim_runtime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "entity_store_test_support.h"
#include "frame_test_support.h"

namespace {

using frame_test::Rig;
using rules::ruleset::RuleSet;
using sim::runtime::SimRuntime;
using sim::world::Simulation;
using sim::world::frame_step::FrameStep;

// Remembers the rules and tick length every step was given.
struct SeenSteps : frame_test::Steps {
  std::vector<const RuleSet*> rules;
  std::vector<std::uint32_t> tick_ms;
  sim::world::frame_hosts::StepResult<> run_logic_step(Simulation& world, FrameStep step,
                                                       sim::world::frame_inputs::FrameInputs& inputs,
                                                       const sim::world::frame_inputs::SessionCommandArgs& args,
                                                       sim::world::FrameCompletion& completion) override {
    // Only the address is kept, so the later check is on identity: the runtime must pass its own
    // rule set, not an equal copy.
    rules.push_back(&inputs.rules);
    tick_ms.push_back(inputs.tick_ms);
    return Steps::run_logic_step(world, step, inputs, args, completion);
  }
};

// A rig whose object pass draws from the scenario generator, with three
// objects, and whose steps are watched.
struct WatchedRig : Rig {
  SeenSteps seen;
  // The world holds a raw pointer to seen, so the rig has to stay in place while its world runs,
  // even after that world is moved elsewhere.
  explicit WatchedRig(std::optional<FrameStep> fail_at) : Rig(1234) {
    seen.log = &log;
    seen.movie = &triggers.movie;
    seen.draw = true;
    seen.fail_at = fail_at;
    world.hosts.steps = &seen;
    for (const std::uint64_t id : {1, 2, 3}) store_test::insert(world.substrate.store, id);
  }
};

TEST(SimRuntime, AdvancingThroughTheRuntimeEqualsAdvancingTheWorld) {
  const auto rules = std::make_shared<const RuleSet>();
  for (const std::optional<FrameStep> fail_at : {std::optional<FrameStep>{}, std::optional{FrameStep::LogicVector}}) {
    WatchedRig direct(fail_at);
    WatchedRig through(fail_at);
    // Only the world leaves the rig; through still supplies the log, the watched steps and
    // effects() below.
    SimRuntime runtime(std::move(through.world), rules);
    for (int frame = 0; frame < 3; ++frame) {
      const auto expected = direct.world.advance_app_frame({}, *rules, 22, false, direct.effects());
      const auto got = runtime.advance_frame({}, 22, false, through.effects());
      ASSERT_EQ(got.has_value(), expected.has_value()) << frame;
      if (expected) {
        EXPECT_EQ(got->master, expected->master) << frame;
        EXPECT_TRUE(got->master.state_hash.has_value());
      } else {
        EXPECT_EQ(got.error(), expected.error()) << frame;
      }
    }
    EXPECT_EQ(runtime.world().state_hash(), direct.world.state_hash());
    EXPECT_EQ(runtime.world().revision, direct.world.revision);
    EXPECT_EQ(through.log, direct.log);
    // Without this check the two loops below would pass on empty lists.
    ASSERT_FALSE(through.seen.rules.empty());
    for (const RuleSet* seen : through.seen.rules) EXPECT_EQ(seen, rules.get());
    for (const std::uint32_t tick_ms : through.seen.tick_ms) EXPECT_EQ(tick_ms, 22u);
  }
}

TEST(SimRuntime, PresentationCopySharesTheRulesAndConsumesThePreviousCopy) {
  const auto rules = std::make_shared<const RuleSet>();
  Simulation world = Simulation::construct(sim::scenario_session::ScenarioSession{.seed = 7, .tick = 3});
  store_test::insert(world.substrate.store, 4);
  SimRuntime runtime(std::move(world), rules);
  const std::uint64_t hash = runtime.world().state_hash();

  SimRuntime first = runtime.presentation_copy(std::nullopt, std::nullopt);
  EXPECT_EQ(first.shared_rules(), rules);
  // The test, runtime and first hold one reference each, which makes 3.
  EXPECT_EQ(rules.use_count(), 3);
  EXPECT_EQ(first.world().session, runtime.world().session);
  EXPECT_EQ(first.world().entities().len(), 0u);
  EXPECT_EQ(runtime.world().entities().len(), 1u);
  EXPECT_EQ(runtime.world().state_hash(), hash);

  // Changing the tick between the copies shows that the second copy reads the current world, 4,
  // and not the consumed copy, which held 3.
  runtime.world().session.tick = 4;
  const SimRuntime second = runtime.presentation_copy(std::nullopt, std::move(first));
  EXPECT_EQ(second.world().session.tick, 4u);
  EXPECT_EQ(&second.rules(), rules.get());
  // The previous copy's reference went with it.
  EXPECT_EQ(rules.use_count(), 3);
}

}  // namespace
