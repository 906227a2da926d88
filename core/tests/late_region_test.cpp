/*
 * Runs the late part of a frame against fake hosts and compares the order of their work through
 * one shared log. The region walks the houses, issues the commands they generated, then runs the
 * late queue, the tail and the commit. An unfinished outcome or a playing movie ends the run early
 * with a stop value whose cursor or resume point says where to go on. The first tests call the
 * stages directly with RegionRig; the last goes through the world, which keeps the pending wait
 * itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "late_stages_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/late_stages.h"
#include "sim/world/simulation.h"

namespace {

using frame_test::Log;
using late_test::envelope;
using sim::scenario_session::ScenarioGameMode;
using sim::world::frame_completion::HouseOutcomeKind;
namespace fc = sim::world::frame_completion;
namespace fh = sim::world::frame_hosts;
namespace ls = sim::world::late_stages;
namespace stop = fc::stop;

const rules::ruleset::RuleSet& rules() { return frame_test::empty_rules(); }

// The fakes, the stages and the log reference all point into this object, so it must stay where it
// was built; a copy would still write to the first one's log.
struct RegionRig {
  frame_test::Rig rig;
  late_test::Houses houses;
  late_test::Commands commands;
  late_test::OutcomeWait wait;
  ls::LateStages stages{{&houses, &commands, nullptr, nullptr}};
  Log& log = rig.log;
  fc::FrameCompletion completion;
  // Set to false before inputs() is called to run without an outcome wait of the test's own.
  bool with_wait = true;

  RegionRig() {
    houses.log = commands.log = wait.log = &rig.log;
    commands.movie = &rig.triggers.movie;
    rig.world.hosts.late = &stages;
    // Tick 4 and frame 7 make a plain frame: both are nonzero, so defeat is checked, 7 is no
    // multiple of 8, so no tags are raised, and 7 to 9 are not divisible by 450, so no ore is
    // rescanned.
    rig.world.session.tick = 4;
    rig.world.session.binary_frame = 7;
    completion = fc::FrameCompletion::starting_at(4);
  }
  sim::world::frame_inputs::FrameInputs inputs() {
    auto effects = rig.effects();
    if (with_wait) effects.outcome_wait_override = &wait;
    return {rules(), effects, 22, {}};
  }
  // The completion stays in the rig after a stop, so a test can pass the same one to
  // resume_late_region.
  fh::StepResult<fc::FrameStop> run() {
    auto in = inputs();
    return stages.run_late_region(rig.world, in, completion);
  }
};

// The late queue, the tail and the commit of an offline frame.
const Log kRest{"transfer 0 false", "dispatch 1", "drain", "prune"};

// Lines for one house that has no outcome, on a frame without tags or an ore rescan. House 1 with
// the check gives before 1, after 1, defeat check 1, late 1.
Log house_lines(std::size_t h, bool defeat_check) {
  Log lines{fmt::format("before {}", h), fmt::format("after {}", h)};
  if (defeat_check) lines.push_back(fmt::format("defeat check {}", h));
  lines.push_back(fmt::format("late {}", h));
  return lines;
}

TEST(LateRegion, WalksEveryHouseThenRunsTheLateQueue) {
  RegionRig r;
  // House 1 adds this command ahead of its own late one, so the three houses' late commands and
  // this one make the 4 that are issued.
  r.houses.defeats[1] = envelope(0xDD);
  const std::uint64_t revision = r.rig.world.revision;
  auto stopped = r.run();
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(std::get<stop::Complete>(*stopped).advanced);
  EXPECT_EQ(r.log,
            frame_test::concat({house_lines(0, true), house_lines(1, true), house_lines(2, true), {"issue 4"}, kRest}));
  // The defeat's command comes in house order with the late upkeep's.
  std::vector<std::uint8_t> generated;
  for (const auto& c : r.commands.generated) generated.push_back(c.bytes[0]);
  EXPECT_EQ(generated, (std::vector<std::uint8_t>{0x10, 0xDD, 0x11, 0x12}));
  // One for the region, two for the commit.
  EXPECT_EQ(r.rig.world.revision, revision + 3);
}

TEST(LateRegion, FrameSchedules) {
  struct Case {
    std::uint64_t tick;
    std::uint32_t frame;
    bool elimination;
    bool defeat_checks;
    bool tags;
    // An empty value equals no house index, so the comparison below then expects no ore line. At
    // frame 448 house 2 matches, since 448 + 2 = 450; at 449 it is house 1. Frame 448 is also 56
    // times 8, so tags appear there too.
    std::optional<std::size_t> ore_house;
  };
  const Case cases[] = {
      {4, 7, true, true, false, std::nullopt},
      {0, 7, true, false, false, std::nullopt},  // tick 0 never checks defeat
      {4, 0, true, false, true, 0},              // nor does binary frame 0; tags on multiples of 8
      {4, 7, false, false, false, std::nullopt},
      {4, 448, true, true, true, 2},  // frame + house index divisible by 450
      {4, 449, true, true, false, 1},
  };
  for (const Case& c : cases) {
    RegionRig r;
    r.rig.world.session.tick = c.tick;
    r.rig.world.session.binary_frame = c.frame;
    r.houses.elimination = c.elimination;
    ASSERT_TRUE(r.run());
    Log wanted;
    for (std::size_t h = 0; h < 3; ++h) {
      wanted.push_back(fmt::format("before {}", h));
      wanted.push_back(fmt::format("after {}", h));
      if (c.defeat_checks) wanted.push_back(fmt::format("defeat check {}", h));
      if (c.tags) wanted.push_back(fmt::format("tags {}", h));
      if (c.ore_house == h) wanted.push_back(fmt::format("ore {}", h));
      wanted.push_back(fmt::format("late {}", h));
    }
    // No defeats are set up, so even rows with defeat checks issue just one late command per
    // house.
    wanted.push_back("issue 3");
    // The log runs on into the late queue, so only its first lines, as many as are wanted, are
    // compared.
    const Log head(r.log.begin(), r.log.begin() + static_cast<std::ptrdiff_t>(wanted.size()));
    EXPECT_EQ(head, wanted) << c.tick << " " << c.frame;
  }
}

TEST(LateRegion, UnfinishedOutcomeStopsAtItsHouseAndResumesThere) {
  RegionRig r;
  r.houses.outcomes[1] = HouseOutcomeKind::Defeat;
  r.houses.local_house = 1;
  // One answer is used per wait: the run and the first resume both stop, and the second resume
  // goes through.
  r.wait.answers = {false, false, true};
  auto stopped = r.run();
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(std::holds_alternative<stop::Outcome>(*stopped));
  const fc::HouseOutcomeCursor cursor = std::get<stop::Outcome>(*stopped).cursor;
  EXPECT_EQ(cursor.index, 1u);
  EXPECT_EQ(cursor.kind, HouseOutcomeKind::Defeat);
  // The cursor carries the command that house 0 generated before the stop. Without it that command
  // would be lost, as house 0 is not walked again.
  EXPECT_EQ(cursor.generated, (std::vector<fc::EncodedCommand>{envelope(0x10)}));
  EXPECT_EQ(r.log, frame_test::concat({house_lines(0, true), {"before 1", "wait"}}));

  // Resumed: the same house presents again without its earlier upkeep, and
  // earlier houses are not revisited.
  r.log.clear();
  auto in = r.inputs();
  auto again = r.stages.resume_late_region(r.rig.world, in, r.completion, cursor);
  ASSERT_TRUE(again);
  ASSERT_TRUE(std::holds_alternative<stop::Outcome>(*again));
  EXPECT_EQ(r.log, (Log{"wait"}));
  r.log.clear();
  // Uses the cursor from the second stop, so the chain of resumes is tested and not just the first
  // cursor twice.
  auto done = r.stages.resume_late_region(r.rig.world, in, r.completion, std::get<stop::Outcome>(*again).cursor);
  ASSERT_TRUE(done);
  EXPECT_TRUE(std::holds_alternative<stop::Complete>(*done));
  // Once the wait completes, the outcome is admitted and house 1 goes on with its remaining steps.
  // The 3 issued commands include house 0's, restored from the cursor.
  EXPECT_EQ(r.log, frame_test::concat({{"wait", "admit 1 defeat", "after 1", "defeat check 1", "late 1"},
                                       house_lines(2, true),
                                       {"issue 3"},
                                       kRest}));
}

TEST(LateRegion, OutcomesAreAdmittedAtOnceWhenNobodyPresentsThem) {
  struct Case {
    bool with_wait;
    bool watcher;
    ScenarioGameMode mode;
    // The outcome belongs to house 0. In the Lan rows it is presented only if that is the local
    // house, while the Skirmish row waits although the local house is 2.
    std::size_t local_house;
    bool waited;
  };
  const Case cases[] = {
      {false, false, ScenarioGameMode::Campaign, 0, false},  // headless
      {true, true, ScenarioGameMode::Campaign, 0, false},    // a watcher
      {true, false, ScenarioGameMode::Lan, 2, false},        // another player's house in a network game
      {true, false, ScenarioGameMode::Lan, 0, true},        {true, false, ScenarioGameMode::Skirmish, 2, true},
  };
  for (const Case& c : cases) {
    RegionRig r;
    r.with_wait = c.with_wait;
    r.houses.watcher = c.watcher;
    r.rig.world.session.game_mode = c.mode;
    r.houses.local_house = c.local_house;
    r.houses.outcomes[0] = HouseOutcomeKind::Victory;
    // If the wait were consulted it would stop the run, so a run without an outcome stop shows
    // that nobody was asked.
    r.wait.answers = {false};
    auto stopped = r.run();
    ASSERT_TRUE(stopped);
    if (c.waited) {
      EXPECT_TRUE(std::holds_alternative<stop::Outcome>(*stopped));
      continue;
    }
    EXPECT_EQ(r.log[0], "before 0");
    EXPECT_EQ(r.log[1], "admit 0 victory");
    EXPECT_FALSE(std::holds_alternative<stop::Outcome>(*stopped));
  }
}

TEST(LateRegion, MoviesTurnStopsIntoHolds) {
  // A movie playing when the outcome wait would stop holds the same house.
  RegionRig r;
  r.houses.outcomes[0] = HouseOutcomeKind::Victory;
  r.wait.answers = {false};
  r.rig.triggers.movie = true;
  auto held = r.run();
  ASSERT_TRUE(held);
  const auto* movie = std::get_if<stop::TriggerMovie>(&*held);
  ASSERT_NE(movie, nullptr);
  // The hold carries the same kind of cursor as an outcome stop, so house 0's victory is still to
  // be admitted after the movie.
  const auto* at = std::get_if<fc::LateRegionResumePoint>(&movie->resume);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->cursor.index, 0u);
  EXPECT_EQ(at->cursor.kind, HouseOutcomeKind::Victory);

  // A movie still playing after the walk holds the frame before the late queue.
  RegionRig after;
  // With no outcome ready, the playing movie does not interrupt the walk; all three houses finish
  // and their commands are issued first.
  after.rig.triggers.movie = true;
  auto queued = after.run();
  ASSERT_TRUE(queued);
  EXPECT_TRUE(std::holds_alternative<fc::LateQueueResumePoint>(std::get<stop::TriggerMovie>(*queued).resume));
  EXPECT_EQ(after.log.back(), "issue 3");
}

}  // namespace

namespace {

TEST(LateStages, DriverSuspendsAndResumesThroughTheWorld) {
  // An outcome wait is stored as a continuation and resumed at its house.
  RegionRig r;
  r.rig.world.hosts.steps = nullptr;
  r.houses.outcomes[1] = HouseOutcomeKind::Victory;
  r.houses.local_house = 1;
  // Only the first wait says no. The fake then has no answers left and reports completion, which
  // lets the resume finish the frame.
  r.wait.answers = {false};
  auto effects = r.rig.effects();
  effects.outcome_wait_override = &r.wait;
  auto held = r.rig.world.advance_app_frame({}, rules(), 22, false, effects);
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->master.outcome_wait);
  // The world keeps the outcome's kind, so resume_outcome_wait needs no cursor from the caller.
  EXPECT_EQ(r.rig.world.pending_outcome_wait(), HouseOutcomeKind::Victory);
  r.log.clear();
  auto resumed = r.rig.world.resume_outcome_wait(rules(), effects);
  ASSERT_TRUE(resumed);
  EXPECT_TRUE(resumed->master.advanced);
  EXPECT_EQ(r.log.front(), "wait");
  EXPECT_EQ(r.log[1], "admit 1 victory");
  // The rig starts at binary frame 7, and the finished frame moves it on by one.
  EXPECT_EQ(r.rig.world.session.binary_frame, 8u);

  // A network wait keeps the frame's checksum; the retry exchanges it again,
  // and the local commands moved at the wait stay handed over.
  frame_test::Rig n;
  late_test::Commands commands;
  late_test::Network network;
  commands.log = network.log = &n.log;
  ls::LateStages stages{{nullptr, &commands, nullptr, nullptr}};
  n.world.hosts.steps = nullptr;
  n.world.hosts.late = &stages;
  n.world.session.game_mode = ScenarioGameMode::Lan;
  n.world.local_commands = {envelope(3)};
  // An answer of 2 makes the frame wait here, and 0 further down lets it advance.
  network.answer = std::uint8_t{2};
  auto net_effects = n.effects();
  net_effects.network_commands_override = &network;
  auto waiting = n.world.advance_app_frame({}, rules(), 22, false, net_effects);
  ASSERT_TRUE(waiting);
  EXPECT_TRUE(waiting->master.network_wait);
  EXPECT_TRUE(n.world.pending_network_wait());
  // The exchange is the last line logged, so nothing after it ran before the wait. The line holds
  // both frame and checksum, which makes it a fingerprint for the retry.
  const std::string first_exchange = n.log.back();
  EXPECT_TRUE(first_exchange.starts_with("exchange 0 "));
  network.answer = std::uint8_t{0};
  n.log.clear();
  auto retried = n.world.resume_network_wait(rules(), net_effects);
  ASSERT_TRUE(retried);
  EXPECT_TRUE(retried->master.advanced);
  ASSERT_FALSE(n.log.empty());
  // Equal text means the same frame and checksum. Being first, it also shows that no command
  // transfer is logged again before the exchange.
  EXPECT_EQ(n.log.front(), first_exchange);
  EXPECT_EQ(retried->master.commands, (std::vector<fc::EncodedCommand>{envelope(3)}));
  EXPECT_EQ(n.world.session.binary_frame, 1u);
}

}  // namespace
