/*
 * Checks the two halves of the step that follows a move: evaluate_post_move_resolved reads the
 * store and makes a plan, and apply_post_move_batch writes plans back and returns the sounds left
 * for serial handling. The fixture supplies one walker with entity id 5 and a fake planner whose
 * answers a test sets beforehand and whose records it reads afterwards. Job and plan both carry
 * the slot and generation of the mover, by which a plan for a mover that is gone can be told
 * apart.
 */
#include "sim/movement/post_move_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "walk_test_support.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::entity_store::EntityStore;
using sim::game_entity::GameEntity;
namespace pm = sim::movement::post_move_plan;
namespace pp = sim::movement::parallel_pass;

// Gives fixed answers and records the questions, so a test can also prove that a question was
// never asked. The overrides are const, hence the mutable records.
struct FakePlanner final : pm::PostMoveHost {
  bool due = false;
  pm::SoundAnswer sound;
  // Single-threaded tests only.
  mutable std::vector<std::uint32_t> frame_values;
  mutable std::vector<std::uint32_t> next_values;
  mutable int frame_asks = 0;
  bool foot_body_frame_due(const GameEntity&, bool, std::uint32_t, std::uint32_t) const override {
    ++frame_asks;
    return due;
  }
  pm::SoundAnswer plan_move_sound(const GameEntity&, const sim::entity_store::MoveSoundState&, std::uint32_t value,
                                  std::uint32_t next, const sim::movement::ready_producer::LocomotorReadyState&,
                                  bool) const override {
    frame_values.push_back(value);
    next_values.push_back(next);
    return sound;
  }
};

struct NoSpeed final : sim::movement::ready_producer::OwnerSpeedHost {
  std::int32_t owner_current_speed(const GameEntity&) const override { return 0; }
};

// The view refers to the planner held here, so a change to the planner's answers takes effect in
// later evaluations and its records can be read from the fixture.
struct Fixture {
  EntityStore store;
  FakePlanner planner;
  NoSpeed speeds;

  // The counter starts at 10, so a frame value of 10 means the counter was used and 40 means the
  // override was.
  Fixture() {
    GameEntity e = walk_fake::walker(5, LocomotorKind::Walk, {640, 640, 0});
    walk_fake::insert(store, std::move(e));
    *store.body_frame_counter_mut(5) = 10;
  }
  pm::PostMoveView view() const { return {store, planner, speeds, {}, 77, true, false}; }
  // Reads the slot from the store at the time of the call; a test that removes the walker must
  // take its job first.
  pp::MovementJob job(std::optional<std::uint32_t> override_value = std::nullopt) const {
    const auto slot = store.focused_slot(5);
    return {5, slot.index, slot.generation, true, override_value};
  }
};

// The quiet mark is enough to skip both planner questions, even while a move sound is active.
TEST(PostMovePlan, ASteadyMoverWithoutOverrideGetsTheQuietPlanUnasked) {
  Fixture f;
  f.store.move_sound_mut(5)->active = true;
  f.store.mark_quiet(5);
  const pm::PostMovePlan plan = pm::evaluate_post_move_resolved(f.view(), f.job());
  EXPECT_EQ(plan, (pm::PostMovePlan{{}, f.job().generation, f.job().slot, false, true, 1}));
  EXPECT_EQ(f.planner.frame_asks, 0);
  EXPECT_TRUE(f.planner.frame_values.empty());
}

TEST(PostMovePlan, FrameValueAndQuietMark) {
  struct Case {
    std::string name;
    bool steady;
    std::optional<std::uint32_t> override_value;
    bool due;
    pm::MoveSoundPlan sound;
    std::uint32_t frame_value;
    std::uint32_t next_value;
    bool quiet;
  };
  // The frame value is the override if there is one, otherwise the counter, and a due frame makes
  // the next value one higher: 40 becomes 41. The plan is quiet only for a steady mover with
  // neither a due frame nor a sound; the first case has nothing to do either, but its mover was
  // not steady.
  const std::vector<Case> cases = {
      {"counter, not due", false, std::nullopt, false, {}, 10, 10, false},
      {"counter, due", false, std::nullopt, true, {}, 10, 11, false},
      {"steady with override, nothing to do", true, 40, false, {}, 40, 40, true},
      {"steady with override, due", true, 40, true, {}, 40, 41, false},
      {"steady with override, sound", true, 40, false, {pm::kSoundCountdown, 3}, 40, 40, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    if (c.steady) f.store.mark_quiet(5);
    f.planner.due = c.due;
    f.planner.sound.plan = c.sound;
    const pm::PostMovePlan plan = pm::evaluate_post_move_resolved(f.view(), f.job(c.override_value));
    EXPECT_EQ(plan.frame_due, c.due) << c.name;
    EXPECT_EQ(plan.quiet, c.quiet) << c.name;
    // Comparing whole lists also proves that the sound was planned exactly once.
    EXPECT_EQ(f.planner.frame_values, std::vector<std::uint32_t>{c.frame_value}) << c.name;
    EXPECT_EQ(f.planner.next_values, std::vector<std::uint32_t>{c.next_value}) << c.name;
  }
}

TEST(PostMovePlan, StructuresAndASwitchedOffBodyFrameAreNeverDue) {
  Fixture f;
  // The planner would say yes, so a false answer can only come from the checks made before it is
  // asked.
  f.planner.due = true;
  pm::PostMoveView off = f.view();
  off.body_frames_on = false;
  EXPECT_FALSE(pm::evaluate_post_move_resolved(off, f.job()).frame_due);
  // This view has body frames switched on, so the category alone must prevent the question.
  f.store.get_mut(5)->category = map::entities::EntityCategory::Structure;
  EXPECT_FALSE(pm::evaluate_post_move_resolved(f.view(), f.job()).frame_due);
  EXPECT_EQ(f.planner.frame_asks, 0);
}

TEST(PostMovePlan, ApplyAdvancesFirstThenHandsBackSerialSounds) {
  struct Case {
    std::string name;
    std::optional<std::uint32_t> override_value;
    bool due;
    std::uint32_t counter_after;
    std::uint32_t follow_up_value;
  };
  // Applying a due plan moves the counter from 10 to 11, yet the follow-up carries the value from
  // before the step, 10, or the override 40. An override never reaches the counter.
  const std::vector<Case> cases = {
      {"due", std::nullopt, true, 11, 10},
      {"due with override", 40, true, 11, 40},
      {"not due", std::nullopt, false, 10, 10},
      {"not due with override", 40, false, 10, 40},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Puts the walker to sleep until frame 500, to show that a due plan clears the wake frame and
    // any other leaves it alone.
    f.store.sleep_until(5, 500, 0);
    const pp::MovementJob job = f.job(c.override_value);
    const pm::PostMovePlan plan{{pm::kSoundSerial, 0}, job.generation, job.slot, c.due};
    const auto follow_ups = pm::apply_post_move_batch(f.store, std::span(&job, 1), std::span(&plan, 1));
    EXPECT_EQ(follow_ups, (std::vector<pm::SoundFollowUp>{{0, c.follow_up_value}})) << c.name;
    EXPECT_EQ(f.store.body_frame_counter(5), c.counter_after) << c.name;
    EXPECT_EQ(f.store.sleep_cell(job.slot).wake_frame, c.due ? 0u : 500u) << c.name;
  }
}

TEST(PostMovePlan, ApplySetsCountdownsAndSkipsPlansWithoutMover) {
  Fixture f;
  const pp::MovementJob job = f.job();
  const std::vector<pp::MovementJob> jobs = {job, job};
  // Both plans name the same slot, but the second has generation 0, which is not the mover's. It
  // is skipped whole: no follow-up, and the counter stays at 10 although the plan is due. The
  // first is applied in place and needs no follow-up.
  const std::vector<pm::PostMovePlan> plans = {{{pm::kSoundCountdown, 9}, job.generation, job.slot},
                                               {{pm::kSoundSerial, 0}, 0, job.slot, true}};
  EXPECT_TRUE(pm::apply_post_move_batch(f.store, jobs, plans).empty());
  EXPECT_EQ(f.store.move_sound_mut(5)->countdown, 9);
  EXPECT_EQ(f.store.body_frame_counter(5), 10u);

  // The job still names the slot and generation of the removed walker. Evaluating it yields the
  // default plan, and applying a plan made for it yields nothing.
  f.store.remove(5);
  EXPECT_EQ(pm::evaluate_post_move_resolved(f.view(), job), pm::PostMovePlan{});
  const pm::PostMovePlan gone{{pm::kSoundSerial, 0}, job.generation, job.slot, true};
  EXPECT_TRUE(pm::apply_post_move_batch(f.store, std::span(&job, 1), std::span(&gone, 1)).empty());
}

}  // namespace
