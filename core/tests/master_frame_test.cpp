/*
 * Runs whole app frames of a simulation against fake hosts that write to one shared log, then
 * checks the log, the world's revision and the stored continuation. A frame goes through logic
 * steps 0 to 21, with other phases in between, and ends in the late stages. A trigger movie can
 * stop it part way: the world then keeps a resume point, and the resume call must finish that
 * frame before a new one may start. A failed step instead ends the match for good. The last tests
 * cover the edges of the step range and repeatable state hashes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "entity_store_test_support.h"
#include "frame_test_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"

namespace {

using frame_test::concat;
using frame_test::Log;
using frame_test::Rig;
using frame_test::step_lines;
using sim::world::LogicResume;
using sim::world::Simulation;
using sim::world::frame_completion::LogicResumePoint;
using sim::world::frame_completion::TriggerMovieContinuation;
using sim::world::frame_step::FrameStep;

const rules::ruleset::RuleSet& rules() { return frame_test::empty_rules(); }

// Works only while a trigger movie holds the frame: the optional is dereferenced unchecked, and
// std::get throws if the continuation or its resume point is of another kind. The reference points
// into the world, so read it before the frame is resumed.
const LogicResumePoint& held_point(const Simulation& world) {
  return std::get<LogicResumePoint>(std::get<TriggerMovieContinuation>(*world.frame_continuation).resume);
}

TEST(MasterFrame, FreshFrameRunsTheLogicStepsInOrderThenTheLateStages) {
  Rig rig;
  // Seeded so that the emptiness check at the end shows the frame cleared the visits, not that
  // there never were any.
  rig.world.unit_voice_visits[3] = {1, 2};
  const auto output = rig.world.advance_app_frame({}, rules(), 22, false, rig.effects());
  ASSERT_TRUE(output.has_value()) << output.error().message();
  // The bounds of step_lines are inclusive: 0 to 1, 2 to 2 and 3 to 21 give 2 + 1 + 19 = 22 steps.
  // The host phases sit between them, so a phase that moved by one step would change the log.
  const Log expected =
      concat({step_lines(0, 1), {"before logic"}, step_lines(2, 2), {"modules"}, step_lines(3, 21), {"late"}});
  EXPECT_EQ(rig.log, expected);
  // 22 steps and a commit that advanced.
  EXPECT_EQ(rig.world.revision, 24u);
  EXPECT_TRUE(output->master.advanced);
  EXPECT_EQ(output->master.frame, 1u);
  EXPECT_TRUE(rig.world.unit_voice_visits.empty());
  EXPECT_FALSE(rig.world.frame_continuation.has_value());
}

TEST(MasterFrame, ProfiledFramesAddToTheTotalsOnlyWhenTheyComplete) {
  Rig rig;
  ASSERT_TRUE(rig.world.advance_app_frame({}, rules(), 22, false, rig.effects()).has_value());
  // Profiling is still off here, so a completed frame leaves the total at zero.
  EXPECT_EQ(rig.world.frame_profile().frames, 0u);
  rig.world.set_frame_profiling(true);
  ASSERT_TRUE(rig.world.advance_app_frame({}, rules(), 22, false, rig.effects()).has_value());
  EXPECT_EQ(rig.world.frame_profile().frames, 1u);
  EXPECT_TRUE(rig.world.frame_profile().last_areas.has_value());
  EXPECT_FALSE(rig.world.frame_clock.has_value());
  // Held by a movie, then resumed: neither part is measured.
  rig.steps.movie_at = FrameStep::Triggers;
  ASSERT_TRUE(rig.world.advance_app_frame({}, rules(), 22, false, rig.effects()).has_value());
  rig.steps.movie_at.reset();
  rig.triggers.movie = false;
  ASSERT_TRUE(rig.world.resume_after_trigger_movie(rules(), rig.effects()).has_value());
  EXPECT_EQ(rig.world.frame_profile().frames, 1u);
}

TEST(MasterFrame, AnyStoredContinuationRefusesTheFrame) {
  Rig rig;
  rig.world.session.tick = 7;
  rig.world.session.binary_frame = 8;
  // A network wait rather than a movie, to show that the kind of continuation does not matter for
  // the refusal.
  rig.world.frame_continuation = sim::world::frame_completion::NetworkWaitContinuation{};
  rig.world.unit_voice_visits[3] = {1, 2};
  const auto output = rig.world.advance_app_frame({}, rules(), 22, false, rig.effects());
  ASSERT_FALSE(output.has_value());
  // The 7 and the 8 are the session's tick and binary frame set above, chosen to differ so that a
  // swap would show.
  EXPECT_EQ(output.error(), (sim::world::frame_error::FrameAdvanceError{
                                "pending frame must be resumed before another Logic visit", 7, 0, 8}));
  EXPECT_EQ(rig.world.revision, 0u);
  EXPECT_TRUE(rig.log.empty());
  // The voice visits are dropped even though no step ran, unlike in a frame held by a movie.
  EXPECT_TRUE(rig.world.unit_voice_visits.empty());
  // A refusal does not end the match.
  EXPECT_FALSE(rig.world.ended_by.has_value());
}

TEST(MasterFrame, MovieStartedByTheTriggerPollHoldsTheFrameBeforeTheModulePhase) {
  Rig rig;
  rig.steps.movie_at = FrameStep::Triggers;
  rig.world.unit_voice_visits[3] = {1, 2};
  const auto held = rig.world.advance_app_frame({}, rules(), 22, false, rig.effects());
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(held->master.trigger_movie_hold);
  // The resume point names the last step that ran, 2, and the flag says that the module phase
  // after it is still owed.
  EXPECT_EQ(held_point(rig.world), (LogicResumePoint{2, true}));
  EXPECT_EQ(rig.world.revision, 3u);
  // A frame held by a movie keeps its voice visits.
  EXPECT_FALSE(rig.world.unit_voice_visits.empty());

  rig.log.clear();
  rig.steps.movie_at.reset();
  rig.follow_ups.after_step = "modules";
  const auto resumed = rig.world.resume_after_trigger_movie(rules(), rig.effects());
  ASSERT_TRUE(resumed.has_value()) << resumed.error().message();
  // The trigger poll does not run again.
  EXPECT_EQ(rig.log, concat({{"replay", "modules", "follow-ups"}, step_lines(3, 21), {"late"}}));
  // Three steps before the hold, 19 after it and two for the commit make 24, the same as an
  // uninterrupted frame, so the hold itself costs no revision.
  EXPECT_EQ(rig.world.revision, 3u + 19u + 2u);
  EXPECT_TRUE(rig.world.unit_voice_visits.empty());
  EXPECT_FALSE(rig.world.frame_continuation.has_value());
}

TEST(MasterFrame, MovieStartedInTheFollowUpsOfAStepResumesAtTheNextStep) {
  Rig rig;
  rig.follow_ups.after_step = "step 5";
  rig.follow_ups.movie_when_applied = true;
  ASSERT_TRUE(rig.world.advance_app_frame({}, rules(), 22, false, rig.effects()).has_value());
  // The flag is false because the module phase already ran after step 2; the resumed log below
  // accordingly has no modules line and goes on with step 6.
  EXPECT_EQ(held_point(rig.world), (LogicResumePoint{5, false}));
  EXPECT_EQ(rig.log.back(), "follow-ups");

  rig.log.clear();
  rig.follow_ups.after_step.reset();
  // One follow-up is left over from the interrupted step. It has to be applied after the replay
  // and before step 6, which is why its line comes second in the log.
  rig.follow_ups.pending = 1;
  ASSERT_TRUE(rig.world.resume_after_trigger_movie(rules(), rig.effects()).has_value());
  EXPECT_EQ(rig.log, concat({{"replay", "follow-ups"}, step_lines(6, 21), {"late"}}));
}

TEST(MasterFrame, ResumedFrameWhoseMovieStillPlaysStopsAgainAtTheSamePoint) {
  Rig rig;
  rig.steps.movie_at = FrameStep::Triggers;
  ASSERT_TRUE(rig.world.advance_app_frame({}, rules(), 22, false, rig.effects()).has_value());
  rig.triggers.movie_again = true;
  const std::uint64_t revision = rig.world.revision;
  const auto again = rig.world.resume_after_trigger_movie(rules(), rig.effects());
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->master.trigger_movie_hold);
  EXPECT_EQ(held_point(rig.world), (LogicResumePoint{2, true}));
  // An unchanged revision shows that no step ran between the two holds, so a frame can be resumed
  // repeatedly while the movie plays without drifting.
  EXPECT_EQ(rig.world.revision, revision);
}

TEST(MasterFrame, FailedStepEndsTheFrameAndTheMatch) {
  Rig rig;
  rig.steps.fail_at = FrameStep::Radiation;
  const auto failed = rig.world.advance_app_frame({}, rules(), 22, false, rig.effects());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().cause, "boom");
  EXPECT_EQ(failed.error().entity_id, 9u);
  // Steps 0 to 13 ran and keep their changes; nothing after them ran.
  EXPECT_EQ(rig.world.revision, 14u);
  EXPECT_EQ(rig.log.back(), "step 13");
  EXPECT_FALSE(rig.world.frame_continuation.has_value());

  // The half-advanced world is never advanced or resumed again.
  rig.steps.fail_at.reset();
  rig.log.clear();
  const auto refused = rig.world.advance_app_frame({}, rules(), 22, false, rig.effects());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().cause, "the match ended when a frame failed: " + failed.error().message());
  EXPECT_FALSE(rig.world.resume_after_trigger_movie(rules(), rig.effects()).has_value());
  EXPECT_TRUE(rig.log.empty());
  EXPECT_EQ(rig.world.revision, 14u);
}

TEST(MasterFrame, SuffixFromPastTheLastStepGoesStraightToTheLateStages) {
  Rig rig;
  sim::world::frame_inputs::FrameInputs inputs{rules(), rig.effects(), 22, {}};
  // The steps are numbered from 0, so 22 is one past the last one, 21. The suffix is then empty,
  // yet the late stages still have to run.
  const auto output =
      rig.world.run_logic_suffix(inputs, {}, sim::world::FrameCompletion::starting_at(0), 22, LogicResume::Fresh);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(rig.log, (Log{"late"}));
}

TEST(MasterFrame, ExecuteTickSaturates) {
  Rig rig;
  rig.world.session.tick = UINT64_MAX;
  rig.world.hosts.late = nullptr;
  ASSERT_TRUE(rig.world.advance_app_frame({}, rules(), 22, false, rig.effects()).has_value());
  // The execute tick is one past the session tick. At the largest 64-bit value a plain increment
  // would wrap to 0 and make the frame look like the earliest of all; it stays at the maximum
  // instead.
  EXPECT_EQ(rig.steps.execute_ticks.front(), UINT64_MAX);
}

TEST(MasterFrameDeathTest, LateStageValuesAreNotLogicSteps) {
  Rig rig;
  sim::world::frame_inputs::FrameInputs inputs{rules(), rig.effects(), 22, {}};
  sim::world::FrameCompletion completion;
  // FrameCommit is a FrameStep value but belongs to the late stages, so passing it to the logic
  // step runner is a programming error that aborts the process. The statement runs in a child
  // process, which lets the test outlive it.
  EXPECT_DEATH((void)rig.world.run_logic_step(FrameStep::FrameCommit, inputs, {}, completion),
               "internal error: entered unreachable code: FrameCommit");
}

// N frames of an empty world without hosts, and of a small world whose fake
// hosts draw and commit, give the same hashes on every run.
std::vector<std::uint64_t> hashes_of_run(bool with_hosts) {
  Rig rig(1234);
  if (!with_hosts) rig.world.hosts = {};
  rig.steps.draw = true;
  if (with_hosts) {
    for (const std::uint64_t id : {1, 2, 3}) store_test::insert(rig.world.substrate.store, id);
  }
  std::vector<std::uint64_t> hashes;
  for (int frame = 0; frame < 40; ++frame) {
    const auto output = rig.world.advance_app_frame({}, rules(), 22, false, rig.effects());
    EXPECT_TRUE(output.has_value());
    // A frame without a hash is recorded as 0, which lets the caller tell from a nonzero entry
    // that hashing took place.
    hashes.push_back(output->master.state_hash.value_or(0));
  }
  return hashes;
}

TEST(MasterFrame, RunsAreDeterministic) {
  for (const bool with_hosts : {false, true}) {
    const auto first = hashes_of_run(with_hosts);
    // The second run builds a new rig, so equal lists mean that nothing carried over from the
    // first run influences the 40 hashes.
    EXPECT_EQ(first, hashes_of_run(with_hosts));
    // Every frame of both worlds hashes at interval 1; the drawing world
    // changes its hash every frame.
    EXPECT_NE(first.front(), 0u);
    if (with_hosts) {
      EXPECT_NE(first[0], first[1]);
    }
  }
}

}  // namespace
