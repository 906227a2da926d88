/*
 * Runs the AdmitCommands step alone on a fresh rig holding one encoded command, once normally and
 * once with the skip flag, and checks the queue and the logged hooks.
 */
#include <gtest/gtest.h>

#include "frame_test_support.h"
#include "rules/ruleset/rule_set.h"

namespace {

using frame_test::FrameStep;
using frame_test::Rig;
using sim::world::frame_completion::EncodedCommand;

TEST(LogicSteps, AdmissionEmptiesTheCommandsUnlessSkippedAndAlwaysRunsTheHook) {
  const rules::ruleset::RuleSet rules;
  for (const bool skip : {false, true}) {
    Rig rig;
    sim::world::frame_inputs::FrameInputs inputs{rules, rig.effects(), 22, {}};
    sim::world::FrameCompletion completion;
    completion.commands = {EncodedCommand{{1, 2}}};
    ASSERT_TRUE(rig.world.run_logic_step(FrameStep::AdmitCommands, inputs, {{}, skip}, completion).has_value());
    // The skip flag leaves the command queued, yet the log is the same.
    EXPECT_EQ(completion.commands.empty(), !skip) << skip;
    EXPECT_EQ(rig.log, (frame_test::Log{"step 1", "before logic"})) << skip;
  }
}

}  // namespace
