/*
 * Checks which objects get a turn, in what order and with which random values, when the pass runs
 * batched in phases, on several workers or serially down the list. A typical case joins a few ids
 * to the logic list, sets turns in FakeObjects that create, remove or fail, runs the pass and
 * compares the host's record with a list worked out by hand. With turn streams the pass is batched
 * unless serial_path is set or an actor is planned for the serial pass; without them it walks the
 * list. The last two cases check the self-heal arithmetic and the logic list by themselves.
 */
#include "sim/object_pass/object_pass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame_test_support.h"
#include "object_pass_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/parallel/worker_pool.h"
#include "sim/world/simulation.h"

namespace {

using object_pass_test::FakeObjects;
using sim::world::Simulation;
namespace fh = sim::world::frame_hosts;
namespace op = sim::world::object_pass;

const rules::ruleset::RuleSet& rules() { return frame_test::empty_rules(); }

// Joining in id order puts id n at position n - 1, and a count of 0 leaves the list empty. Frame
// 40 comes back in the pass seed test as the high half of the seed.
Simulation world_of(std::uint64_t count, bool streams) {
  Simulation world = Simulation::construct({.seed = 11});
  world.session.binary_frame = 40;
  world.separate_turn_streams(streams);
  for (std::uint64_t id = 1; id <= count; ++id) world.logic.join(id);
  return world;
}

// A default-constructed std::expected already holds a value, so the result means nothing until run
// has assigned it.
struct Ran {
  std::expected<fh::LiveObjectPassOutcome, sim::world::frame_error::FrameAdvanceError> result;
  FakeObjects objects;
};

void run(Simulation& world, FakeObjects& objects, Ran& into) {
  sim::world::frame_inputs::FrameInputs inputs{rules(), {}, 22, {}};
  into.result = op::advance_live_object_pass(world, inputs, objects);
}

TEST(ObjectPass, SameWorldWithOneTwoAndFourWorkers) {
  std::vector<std::vector<std::string>> logs;
  std::vector<std::uint64_t> states;
  for (const std::size_t threads : {1u, 2u, 4u}) {
    auto pool = sim::parallel::WorkerPool::build({.threads = threads});
    ASSERT_TRUE(pool);
    // Declared after the pool, so the override is destroyed before the pool it uses, at the end of
    // each round.
    sim::parallel::PoolOverride use(**pool, threads, sim::parallel::Dispatch::Always);
    Simulation world = world_of(300, true);
    FakeObjects objects;
    // 17 is a steady foot, so its pre-move turn is a commit and it creates 1000 only in its
    // post-move visit. 18 is refused, and its visit removes 250, a non-entity, before the effects
    // are run.
    objects.creates[17] = 1000;
    objects.removes[18] = 250;
    Ran ran;
    run(world, objects, ran);
    ASSERT_TRUE(ran.result);
    logs.push_back(objects.log);
    states.push_back(world.scenario_rng.state());
  }
  // Log lines carry the drawn values, so equal logs mean the same work in the same order with the
  // same draws.
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_EQ(logs[0], logs[2]);
  EXPECT_EQ(states[0], states[1]);
  EXPECT_EQ(states[0], states[2]);
}

TEST(ObjectPass, BatchedPhasesRunInTheirOrder) {
  Simulation world = world_of(10, true);
  FakeObjects objects;
  Ran ran;
  run(world, objects, ran);
  ASSERT_TRUE(ran.result);
  std::vector<std::string> shape;
  // Drops the drawn value.
  for (const std::string& line : objects.log) {
    // For a line without a space, such as "begin", rfind gives npos and npos + 1 wraps to 0, so
    // the line's own start is compared and it is kept whole.
    const std::size_t last = line.rfind(' ');
    shape.push_back(line.compare(last + 1, 2, "0x") == 0 ? line.substr(0, last) : line);
  }
  // Ids 1..10 by kind: 5 and 10 are not entities (10 an animation, 5 other),
  // 1 and 6 sleepers, 2 and 7 steady feet, 3 and 8 refused, 4 and 9 refused
  // with the handler due; odd refused turns give candidates.
  EXPECT_EQ(shape, (std::vector<std::string>{"begin", "mark 2", "mark 7", "approaches 4", "commit 1", "commit 2",
                                             "visit 0x3 3", "visit 0x103 4", "commit 6", "commit 7", "visit 0x3 8",
                                             "visit 0x103 9",
                                             // movement: candidates 2, 3, 7, 9; 3 and 7 are refused movers
                                             "move 2", "move 9", "step 3", "step 7",
                                             // post-move visits in candidate order
                                             "visit 0x101 2", "visit 0x101 3", "visit 0x101 7", "visit 0x101 9",
                                             // the animation 10, then the other 5
                                             "effect 10", "visit 0x2 5", "end"}));
  // Visits alone fill this set: 1 and 6 were only committed and 10 only had its effect, while 2
  // and 7 got in through their post-move visits.
  EXPECT_EQ(ran.result->frame_entities, (std::set<std::uint64_t>{2, 3, 4, 5, 7, 8, 9}));
  EXPECT_EQ(objects.rested, 1);
  // The pass must leave no side stream set behind it.
  EXPECT_FALSE(world.scenario_rng.side_stream_base());
  EXPECT_FALSE(world.scenario_rng.side_stream());
}

TEST(ObjectPass, TurnStreamsMakeAnObjectsDrawsIndependentOfTheOthers) {
  // The same object, with and without other objects before it, in both ways.
  for (const bool serial : {false, true}) {
    std::vector<std::uint32_t> alone;
    std::vector<std::uint32_t> crowded;
    for (const bool crowd : {false, true}) {
      Simulation world = Simulation::construct({.seed = 11});
      world.separate_turn_streams(true);
      world.serial_path = serial ? 1 : 0;
      if (crowd) {
        for (std::uint64_t id : {3u, 8u, 13u}) world.logic.join(id);
      }
      // 23 is refused, odd and 3 modulo 4, so batched it draws three times: pre-move visit,
      // locomotor step and post-move visit. The serial walk visits it once, so the two ways are
      // not compared with each other.
      world.logic.join(23);
      FakeObjects objects;
      Ran ran;
      run(world, objects, ran);
      ASSERT_TRUE(ran.result);
      (crowd ? crowded : alone) = objects.draws[23];
    }
    EXPECT_EQ(alone, crowded) << serial;
    // draws[23] makes an empty entry when nothing was drawn, and two empty lists would compare
    // equal above.
    EXPECT_FALSE(alone.empty());
  }
}

TEST(ObjectPass, WithoutStreamsTurnsDrawFromTheSharedTableInOrder) {
  Simulation world = world_of(6, false);
  // Copied before the pass, so that replaying it gives the values the turns should log.
  sim::rng::SimRng expected = world.scenario_rng;
  FakeObjects objects;
  Ran ran;
  run(world, objects, ran);
  ASSERT_TRUE(ran.result);
  std::vector<std::string> wanted{"begin"};
  for (std::uint64_t id = 1; id <= 6; ++id)
    wanted.push_back(fmt::format("visit 0x2 {} {:#x}", id, expected.next_u32()));
  wanted.push_back("end");
  EXPECT_EQ(objects.log, wanted);
  // Six draws and no more: an extra one for a pass seed would set the two states apart.
  EXPECT_TRUE(world.scenario_rng.same_state_as(expected));
}

TEST(ObjectPass, CreatedObjectsTurnAtTheEndAndRemovedOnesNever) {
  for (const bool streams : {true, false}) {
    Simulation world = world_of(6, streams);
    FakeObjects objects;
    // Otherwise 1 would be a pure sleeper in the batched pass, whose commit does not look at
    // creates, and 40 would never join.
    objects.refuse_all = true;
    objects.creates[1] = 40;  // joins, and its own turn creates another
    // 40 is an animation by its id, but 40 % 4 == 0 makes its effect plan not pure, so it is
    // visited and can create 41.
    objects.creates[40] = 41;
    objects.removes[2] = 4;  // removed before its turn
    Ran ran;
    run(world, objects, ran);
    ASSERT_TRUE(ran.result);
    std::vector<std::uint64_t> visited;
    for (const std::string& line : objects.log) {
      // Post-move visits (0x101) are left out, or odd movers would be listed twice. Both prefixes
      // are 10 characters long: in "visit 0x2 40 0x1f" the last space is at 12, which leaves 2
      // characters for the id.
      if (line.starts_with("visit 0x2 ") || line.starts_with("visit 0x3 ")) {
        visited.push_back(std::stoull(line.substr(10, line.rfind(' ') - 10)));
      }
    }
    // The batched pass visits the other (non-entity) 5 after the entities.
    const std::vector<std::uint64_t> wanted =
        streams ? std::vector<std::uint64_t>{1, 2, 3, 6, 5, 40, 41} : std::vector<std::uint64_t>{1, 2, 3, 5, 6, 40, 41};
    EXPECT_EQ(visited, wanted) << streams;
    EXPECT_FALSE(objects.draws.contains(4));
  }
}

// A turn that removes an entry at or before its own place makes the entries
// behind it move up one place under the serial cursor, and the next one
// takes no turn; the batched pass passes over the same entries in every
// phase, late joiners included.
TEST(ObjectPass, BothWaysPassOverTheEntryThatMovesUpBehindARemoval) {
  // without_turn names the ids that must not draw. A removed object that had its turn earlier,
  // such as 2 in the first case, still counts as turned.
  struct Case {
    const char* what;
    std::map<std::uint64_t, std::uint64_t> creates;
    std::map<std::uint64_t, std::uint64_t> removes;
    std::set<std::uint64_t> without_turn;
  };
  // In the last case 40 is at position 12 and 41 joins at 13. Removing 1 moves them to 11 and 12,
  // the serial cursor goes on to 13, and 41 is never reached.
  const Case cases[] = {
      {"an earlier entry, the next one not an entity", {}, {{4, 2}}, {5}},
      {"itself, the next one a mover", {}, {{6, 6}}, {7}},
      {"the first entry, the next one an animation", {}, {{9, 1}}, {10}},
      {"a later entry: nothing is passed over", {}, {{3, 11}}, {11}},
      {"by a late joiner, the next late joiner", {{12, 40}, {40, 41}}, {{40, 1}}, {41}},
  };
  for (const Case& c : cases) {
    // Index 0 is the serial run and 1 the batched one.
    std::vector<std::set<std::uint64_t>> turned;
    for (const bool serial : {true, false}) {
      Simulation world = world_of(12, true);
      world.serial_path = serial ? 1 : 0;
      FakeObjects objects;
      objects.refuse_all = true;
      objects.creates = c.creates;
      objects.removes = c.removes;
      Ran ran;
      run(world, objects, ran);
      ASSERT_TRUE(ran.result) << c.what;
      std::set<std::uint64_t> ids;
      for (const auto& [id, drawn] : objects.draws) ids.insert(id);
      turned.push_back(ids);
    }
    std::set<std::uint64_t> wanted;
    for (std::uint64_t id = 1; id <= 12; ++id) wanted.insert(id);
    for (const auto& [by, id] : c.creates) wanted.insert(id);
    for (const std::uint64_t id : c.without_turn) wanted.erase(id);
    EXPECT_EQ(turned[0], wanted) << c.what << ": serial";
    EXPECT_EQ(turned[1], wanted) << c.what << ": batched";
  }
}

// A turn that takes its actor off the list only when it fires: an actor
// planned for the serial pass makes the batched pass take the serial walk,
// so the entry behind it takes no turn at all, as on the serial pass,
// instead of its pre-move turn alone, and every visit is the serial one.
TEST(ObjectPass, AFirerThatMayLeaveTheListMakesTheBatchedPassWalkSerially) {
  std::vector<std::set<std::uint64_t>> turned;
  std::vector<std::vector<std::string>> logs;
  for (const bool serial : {true, false}) {
    Simulation world = world_of(12, true);
    world.serial_path = serial ? 1 : 0;
    FakeObjects objects;
    objects.refuse_all = true;
    // 7 is at position 6. When its whole turn removes it, 8 moves into that place and the cursor
    // goes on to 9.
    objects.fire_removes[7] = 7;
    objects.serial_pass = {7};
    Ran ran;
    run(world, objects, ran);
    ASSERT_TRUE(ran.result);
    std::set<std::uint64_t> ids;
    for (const auto& [id, drawn] : objects.draws) ids.insert(id);
    turned.push_back(ids);
    logs.push_back(objects.log);
  }
  std::set<std::uint64_t> wanted;
  for (std::uint64_t id = 1; id <= 12; ++id) wanted.insert(id);
  wanted.erase(8);
  EXPECT_EQ(turned[0], wanted) << "serial";
  EXPECT_EQ(turned[1], wanted) << "batched";
  // Stricter than the sets above: the visit modes, their order and the drawn values must match
  // too.
  EXPECT_EQ(logs[1], logs[0]);
}

TEST(ObjectPass, FailedTurnEndsThePassAndLeavesTheRestWithoutATurn) {
  for (const bool streams : {true, false}) {
    Simulation world = world_of(9, streams);
    FakeObjects objects;
    // In the batched pass 4 is a refused kind, so it fails during the pre-move turns, before 8 and
    // 9 come up.
    objects.fail_at = 4;
    Ran ran;
    run(world, objects, ran);
    ASSERT_FALSE(ran.result);
    EXPECT_EQ(ran.result.error().cause, "turn failed");
    EXPECT_EQ(ran.result.error().entity_id, 4u);
    EXPECT_FALSE(objects.draws.contains(8));
    EXPECT_FALSE(objects.draws.contains(9));
    // end_pass runs on failure too, while mark_resting_after_pass is kept for a pass that
    // succeeded.
    EXPECT_EQ(objects.ended, 1);
    EXPECT_EQ(objects.rested, 0);
    EXPECT_FALSE(world.scenario_rng.side_stream_base());
  }
}

TEST(ObjectPass, EmptyListStillEndsThePass) {
  Simulation world = world_of(0, true);
  FakeObjects objects;
  Ran ran;
  run(world, objects, ran);
  ASSERT_TRUE(ran.result);
  EXPECT_EQ(*ran.result, fh::LiveObjectPassOutcome{});
  // The host is still asked to answer approaches, with no refused objects.
  EXPECT_EQ(objects.log, (std::vector<std::string>{"begin", "approaches 0", "end"}));
}

TEST(ObjectPass, PassSeedIsTheDrawAndTheBinaryFrame) {
  struct SeedProbe : FakeObjects {
    std::optional<std::uint64_t> seen;
    fh::StepResult<> begin_pass(Simulation& world, sim::world::frame_inputs::FrameInputs&) override {
      // Read here because the base must already be set when the pass begins and is cleared by its
      // end.
      seen = world.scenario_rng.side_stream_base();
      return {};
    }
  };
  Simulation world = world_of(0, true);
  sim::rng::SimRng expected = world.scenario_rng;
  SeedProbe probe;
  sim::world::frame_inputs::FrameInputs inputs{rules(), {}, 22, {}};
  ASSERT_TRUE(op::advance_live_object_pass(world, inputs, probe));
  // Frame 40 fills the high 32 bits and the draw the low 32. The shift needs the 64-bit type,
  // since shifting a 32-bit value by 32 is undefined. If begin_pass were not called, seen would
  // stay empty and the check would fail.
  EXPECT_EQ(probe.seen, (std::uint64_t{40} << 32) | expected.next_u32());
}

TEST(ObjectPass, SelfHealIntervals) {
  struct Case {
    std::uint32_t frame;
    std::int32_t interval;
    bool due;
  };
  constexpr auto kMostNegative = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::min());
  // The frame counts as signed: 0xFFFFFFF6 is -10, a multiple of 5, while the unsigned 4294967286
  // would leave 1. Interval 0 is never due, as there is no remainder by zero, and the lowest value
  // with -1 is not due either, because that division overflows.
  const Case cases[] = {
      {90, 0, false},
      {90, 45, true},
      {91, 45, false},
      {0, 7, true},
      {90, -45, true},
      {7, -1, true},
      {kMostNegative, -1, false},
      {0xFFFFFFF6u, 5, true},  // -10
  };
  for (const Case& c : cases) EXPECT_EQ(op::self_heal_due(c.frame, c.interval), c.due) << c.frame << " " << c.interval;
}

TEST(LogicList, JoinSequencesAndMembership) {
  sim::world::logic_list::LogicList list;
  EXPECT_TRUE(list.join(5));
  EXPECT_TRUE(list.join(6));
  EXPECT_FALSE(list.join(5));
  EXPECT_TRUE(list.join(7));
  EXPECT_TRUE(list.leave(6));
  EXPECT_FALSE(list.leave(6));
  EXPECT_TRUE(list.join(6));  // joins again at the end with a new sequence
  EXPECT_EQ(list.ids(), (std::vector<std::uint64_t>{5, 7, 6}));
  // Sequence 1 went with the first membership of 6 and is not given out again.
  EXPECT_EQ(list.join_sequences(), (std::vector<std::uint64_t>{0, 2, 3}));
  EXPECT_EQ(list.membership(6), 3u);
  // Four joins and one leave took effect; the refused join and leave do not count.
  EXPECT_EQ(list.change_counter(), 5u);
  // The answer is a position, not a sequence: the first sequence at or after 1 is 2, at position
  // 1. Nothing joined at or after 4, so the next check gets the list's size, 3.
  EXPECT_EQ(list.first_joined_at_or_after(1), 1u);
  EXPECT_EQ(list.first_joined_at_or_after(4), 3u);
}

}  // namespace
