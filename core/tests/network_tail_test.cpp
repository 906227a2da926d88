/*
 * Drives the closing stages of a frame against fakes that append to one shared log, so comparing
 * the log proves the order of steps. Without a queue context the tail transfers local commands and
 * dispatches them; with one, the exchange's answer decides whether to dispatch, wait or stop. The
 * commit then advances the binary frame, drains pending deletes and lastly sets the tick, and a
 * movie can suspend it before or during the drain.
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
using sim::world::Simulation;
namespace fc = sim::world::frame_completion;
namespace fh = sim::world::frame_hosts;
namespace ls = sim::world::late_stages;
namespace nc = sim::world::network_commands;
namespace stop = fc::stop;

const rules::ruleset::RuleSet& rules() { return frame_test::empty_rules(); }

// The stages, the fakes and the log reference all point into this same object, so a rig has to
// stay where it was constructed.
struct TailRig {
  frame_test::Rig rig;
  late_test::Commands commands;
  late_test::Players players;
  late_test::Network network;
  ls::LateStages stages{{nullptr, &commands, &players, nullptr}};
  Log& log = rig.log;
  fc::FrameCompletion completion;

  TailRig() {
    commands.log = players.log = network.log = &rig.log;
    // The command fake shares the trigger fake's movie flag, which is how a drain can start a
    // movie that the stages then notice.
    commands.movie = &rig.triggers.movie;
    rig.world.hosts.late = &stages;
    // The two counters start at different values, so code that mixes them up fails the
    // expectations.
    rig.world.session.tick = 4;
    rig.world.session.binary_frame = 7;
    rig.world.local_commands = {envelope(1), envelope(2)};
    rig.world.local_commands_pending = true;
    completion = fc::FrameCompletion::starting_at(4);
    // An envelope already in the completion shows that handing over appends: the result is 9, 1, 2
    // rather than 1, 2.
    completion.commands = {envelope(9)};
  }

  sim::world::frame_inputs::FrameInputs inputs() {
    auto effects = rig.effects();
    effects.network_commands_override = &network;
    return {rules(), effects, 22, {}};
  }
  // An empty record takes the offline path; a filled one goes through the network exchange.
  fh::StepResult<fc::FrameStop> tail(std::optional<fc::NetworkQueueContext> record) {
    auto in = inputs();
    return stages.run_network_command_tail(rig.world, in, completion, record);
  }
  std::vector<std::uint8_t> handed_over() const {
    std::vector<std::uint8_t> bytes;
    for (const auto& c : completion.commands) bytes.push_back(c.bytes[0]);
    return bytes;
  }
};

TEST(NetworkTail, OfflineFrameTransfersDispatchesThinksAndCommits) {
  TailRig t;
  t.commands.result.dispatched = 3;
  t.commands.result.spawned = true;
  // 0xA1 and 0xA2 are logged as 161 and 162. The log expects 162 first, so publications are
  // admitted from last to first.
  t.commands.publications = {{0xA1}, {0xA2}};
  t.players.modules = true;
  t.players.thinking = {0, 2};
  // At binary frame 7 both houses think and get 7 + 30 = 37 as their next frame. House 0's second
  // number, 7, has been reached and becomes 7 + 3000 = 3007; house 2's 100 stays.
  t.players.schedules[0] = {0, 7};
  t.players.schedules[2] = {0, 100};
  // A copy taken before the run replays the expected draws. Comparing the states afterwards also
  // catches an extra draw that no house received.
  sim::rng::SimRng expected_rng = t.rig.world.scenario_rng;
  const std::uint64_t revision = t.rig.world.revision;

  auto stopped = t.tail(std::nullopt);
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(std::holds_alternative<stop::Complete>(*stopped));
  EXPECT_TRUE(std::get<stop::Complete>(*stopped).advanced);
  EXPECT_EQ(t.log, (Log{"transfer 2 true", "dispatch 1", "module orders 7", "think 0", "forgive 0", "finish think 0",
                        "think 2", "finish think 2", "profiles back", "admit 162 at 10 tick 6",
                        "admit 161 at 10 tick 6", "drain", "prune"}));
  // One draw per thinking house, in order, from the world's generator.
  const std::uint32_t first = expected_rng.next_u32();
  EXPECT_EQ(t.players.drawn, (std::vector<std::uint32_t>{first, expected_rng.next_u32()}));
  EXPECT_TRUE(t.rig.world.scenario_rng.same_state_as(expected_rng));
  // Only a base-building house forgives its failed sites.
  EXPECT_EQ(t.players.schedules[0], (fh::CommanderSchedule{37, 3007}));
  EXPECT_EQ(t.players.schedules[2], (fh::CommanderSchedule{37, 100}));
  EXPECT_EQ(t.completion.executed_commands, 3u);
  EXPECT_TRUE(t.completion.spawned_entities);
  EXPECT_EQ(t.handed_over(), (std::vector<std::uint8_t>{9, 1, 2}));
  EXPECT_TRUE(t.rig.world.local_commands.empty());
  EXPECT_FALSE(t.rig.world.local_commands_pending);
  EXPECT_EQ(t.rig.world.session.binary_frame, 8u);
  EXPECT_EQ(t.rig.world.session.tick, 5u);
  // Uses the frame number after the increment: 8000 / 15 truncates to 533.
  EXPECT_EQ(t.rig.world.simulated_ms, 8u * 1000 / 15);
  EXPECT_EQ(t.rig.world.revision, revision + 2);
}

TEST(NetworkTail, ExchangeResults) {
  struct Case {
    std::expected<std::uint8_t, nc::NetworkCommandError> answer;
    Log log;
    // Position in the stop variant: 0 for frames that commit, 2 for the interruption, 3 for the
    // answer that waits. Reordering the variant's alternatives would break these numbers.
    std::size_t stop_index;
    std::vector<std::uint8_t> handed_over;
  };
  const Log exchange{"exchange 7 0xbeef"};
  const Log committed{"drain", "prune"};
  // Answer 0 dispatches without a local transfer, while 255 transfers first and then dispatches.
  // Answer 2 and a full queue end right after the exchange, with no commit. The local commands are
  // handed over in every row, even those.
  const Case cases[] = {
      {std::uint8_t{0},
       frame_test::concat({exchange, {"dispatch 2", "think 1", "finish think 1", "profiles back"}, committed}),
       0,
       {9, 1, 2}},
      // No dispatch: neither the modules nor the players run, yet the frame commits.
      {std::uint8_t{1}, frame_test::concat({exchange, committed}), 0, {9, 1, 2}},
      {std::uint8_t{2}, exchange, 3, {9, 1, 2}},
      {std::uint8_t{255},
       frame_test::concat(
           {exchange, {"transfer 2 true", "dispatch 2", "think 1", "finish think 1", "profiles back"}, committed}),
       0,
       {9, 1, 2}},
      {std::unexpected(nc::NetworkCommandError(nc::NetworkInterruption::QueueFull)), exchange, 2, {9, 1, 2}},
  };
  for (const Case& c : cases) {
    TailRig t;
    t.rig.world.session.game_mode = ScenarioGameMode::Lan;
    t.network.answer = c.answer;
    t.players.thinking = {1};
    auto stopped = t.tail(fc::NetworkQueueContext{7, 0xBEEF});
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->index(), c.stop_index);
    EXPECT_EQ(t.log, c.log);
    EXPECT_EQ(t.handed_over(), c.handed_over);
    // The index check above has already fixed which alternative is held, so these conditional
    // blocks only compare its contents. A wait has to carry the context unchanged.
    if (const auto* waiting = std::get_if<stop::NetworkWait>(&*stopped)) {
      EXPECT_EQ(waiting->context, (fc::NetworkQueueContext{7, 0xBEEF}));
    }
    if (const auto* interrupted = std::get_if<stop::Interrupted>(&*stopped)) {
      EXPECT_EQ(interrupted->interruption, nc::NetworkInterruption::QueueFull);
    }
  }
}

TEST(NetworkTail, FailedExchangeAndDispatchFailTheFrame) {
  TailRig t;
  // The exchange's error type holds either an interruption or a text. An interruption is an
  // orderly stop, but a text fails the whole frame.
  t.network.answer = std::unexpected(nc::NetworkCommandError(std::string("peer went away")));
  auto failed = t.tail(fc::NetworkQueueContext{7, 1});
  ASSERT_FALSE(failed);
  // The 4 and 7 are the rig's starting tick and binary frame, so the error describes the frame
  // that failed, before any counter moved.
  EXPECT_EQ(failed.error(), (sim::world::frame_error::FrameAdvanceError{"network exchange: peer went away", 4, 0, 7}));

  TailRig unknown;
  // Only 0, 1, 2 and 255 have a meaning in the exchange cases; 3 is refused rather than treated as
  // one of them.
  unknown.network.answer = std::uint8_t{3};
  auto refused = unknown.tail(fc::NetworkQueueContext{7, 1});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().cause, "network exchange: unknown exchange result 3");

  TailRig dispatch;
  // A dispatch message is passed on as it is, without the "network exchange: " prefix.
  dispatch.commands.result.message = "bad command";
  auto bad = dispatch.tail(std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (sim::world::frame_error::FrameAdvanceError{"bad command", 4, 0, 7}));
}

TEST(NetworkTail, ChecksumMismatchAddsTheCountHandsOverAndCommitsNothing) {
  TailRig t;
  const nc::ChecksumMismatch mismatch{2, 40, 1, 0, 5, 6};
  t.commands.result.dispatched = 4;
  t.commands.result.mismatch = mismatch;
  // House 0 is ready to think, so its absence from the log proves that the mismatch stops the tail
  // before the players run.
  t.players.thinking = {0};
  auto stopped = t.tail(std::nullopt);
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(std::holds_alternative<stop::ChecksumFailure>(*stopped));
  EXPECT_EQ(std::get<stop::ChecksumFailure>(*stopped).mismatch, mismatch);
  EXPECT_EQ(t.log, (Log{"transfer 2 true", "dispatch 1"}));
  // Commands dispatched before the mismatch was found still count.
  EXPECT_EQ(t.completion.executed_commands, 4u);
  EXPECT_EQ(t.handed_over(), (std::vector<std::uint8_t>{9, 1, 2}));
  EXPECT_EQ(t.rig.world.session.binary_frame, 7u);
  EXPECT_EQ(t.rig.world.session.tick, 4u);
}

TEST(NetworkTail, DispatchInterruptionStopsAtOnce) {
  TailRig t;
  t.commands.result.dispatched = 1;
  // The interruption arrives after one command has run. That command is counted, but neither the
  // thinking house nor the commit is reached.
  t.commands.result.interruption = nc::NetworkInterruption::ConnectionFailed;
  t.players.thinking = {0};
  auto stopped = t.tail(std::nullopt);
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(std::holds_alternative<stop::Interrupted>(*stopped));
  EXPECT_EQ(t.completion.executed_commands, 1u);
  // The staged local commands stay in the world.
  EXPECT_EQ(t.rig.world.local_commands.size(), 2u);
  EXPECT_EQ(t.log, (Log{"transfer 2 true", "dispatch 1"}));
}

TEST(NetworkTail, MovieHoldsTheCommitAndTheDrain) {
  TailRig t;
  // With a movie already playing, the tail stops short of the commit. The resume point tells the
  // caller to start again at the commit, so the binary frame is still 7.
  t.rig.triggers.movie = true;
  auto held = t.tail(std::nullopt);
  ASSERT_TRUE(held);
  ASSERT_TRUE(std::holds_alternative<stop::TriggerMovie>(*held));
  EXPECT_TRUE(std::holds_alternative<fc::CommitResumePoint>(std::get<stop::TriggerMovie>(*held).resume));
  EXPECT_EQ(t.rig.world.session.binary_frame, 7u);

  // A drain that starts a movie stops after the counters advanced; the
  // resumption finishes the drain and sets the tick.
  TailRig d;
  d.commands.movie_on_drain = true;
  auto in = d.inputs();
  auto drained = d.stages.run_commit(d.rig.world, in, d.completion);
  ASSERT_TRUE(drained);
  ASSERT_TRUE(std::holds_alternative<stop::TriggerMovie>(*drained));
  EXPECT_TRUE(std::holds_alternative<fc::PendingDeletesResumePoint>(std::get<stop::TriggerMovie>(*drained).resume));
  EXPECT_EQ(d.rig.world.session.binary_frame, 8u);
  EXPECT_EQ(d.rig.world.session.tick, 4u);
  // The log ends up with two drains, one from the suspended commit and one from this resumption,
  // but a single prune, since pruning waits for a drain that finishes.
  auto finished = d.stages.finish_pending_deletes(d.rig.world, in, d.completion);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(std::get<stop::Complete>(*finished).advanced);
  EXPECT_EQ(d.rig.world.session.tick, 5u);
  EXPECT_EQ(d.log, (Log{"drain", "drain", "prune"}));
}

TEST(NetworkTail, HeldCountersCommitWithoutAdvancing) {
  // Each pass sets just one of the three conditions, showing that any of them is enough alone to
  // hold the counters.
  for (int which = 0; which < 3; ++which) {
    TailRig t;
    t.commands.publications = {{0xA1}};
    if (which == 0) t.commands.ended = true;
    if (which == 1) t.rig.world.quit_requested = true;
    if (which == 2) t.rig.world.hold_commit = true;
    const std::uint64_t revision = t.rig.world.revision;
    auto in = t.inputs();
    auto stopped = t.stages.run_commit(t.rig.world, in, t.completion);
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(std::get<stop::Complete>(*stopped).advanced);
    EXPECT_EQ(t.rig.world.session.binary_frame, 7u);
    EXPECT_EQ(t.rig.world.session.tick, 4u);
    EXPECT_EQ(t.rig.world.revision, revision);
    // Publications are admitted all the same.
    EXPECT_EQ(t.log, (Log{"admit 161 at 10 tick 6"}));
  }
}

TEST(NetworkTail, PublicationFrames) {
  struct Case {
    std::uint32_t frame;
    std::optional<std::uint32_t> rate;
    std::uint32_t scheduled;
  };
  // The result is the next multiple of the rate strictly after the frame, with 5 as the default
  // rate: 7 gives 10, but 10 gives 15. UINT32_MAX is itself a multiple of 5, so the sixth row is
  // an ordinary result; the last has no later frame and stays at the maximum.
  const Case cases[] = {
      {7, std::nullopt, 10},
      {10, std::nullopt, 15},
      {0, std::nullopt, 5},
      {7, 4, 8},
      {7, 0, 8},  // a rate of 0 counts as 1
      {UINT32_MAX - 1, 5, UINT32_MAX},
      {UINT32_MAX, 1, UINT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ls::publication_frame(c.frame, c.rate), c.scheduled) << c.frame;
  }
  // A delay below 1 counts as 1, so a house is never due again in the frame it just thought in.
  // Near the top the sum saturates; wrapping would turn UINT32_MAX - 3 + 30 into 26.
  EXPECT_EQ(ls::next_think_frame(10, 30), 40u);
  EXPECT_EQ(ls::next_think_frame(10, 0), 11u);
  EXPECT_EQ(ls::next_think_frame(10, -5), 11u);
  EXPECT_EQ(ls::next_think_frame(UINT32_MAX - 3, 30), UINT32_MAX);
}

TEST(NetworkTail, CommandAdmission) {
  const fh::QueuedCommandFacts entries[] = {
      {true, 0, 5},    // kind 0 is admitted; natives never count per house
      {true, 1, 5},    // kind 1 is not
      {true, 47, -1},  // the mask's top bit
      {true, 63, -1},  // beyond the mask
      {false, 0, 3},  {false, 0, 3}, {false, 9, 127}, {false, 0, -1},
  };
  // Slots 0 to 127 count per house and slot 128 holds the total. Two natives pass the mask and all
  // four other entries count, giving 6. House -1 appears only in the total, and house 5 stays at 0
  // because its entries are natives.
  const fh::CommandAdmission admission = ls::compute_command_admission(entries);
  EXPECT_EQ(admission[128], 6u);
  EXPECT_EQ(admission[3], 2u);
  EXPECT_EQ(admission[127], 1u);
  EXPECT_EQ(admission[5], 0u);

  // The world stores it little-endian; a carried block wins over the count.
  TailRig t;
  // This entry belongs to house 3 and would count 1 there if the queue were used. The carried
  // block has 0 in that slot, so reading 0 back shows which source won.
  t.commands.queued = {entries[4]};
  t.commands.carried = fh::CommandAdmission{};
  (*t.commands.carried)[128] = 0x0102;
  ASSERT_TRUE(t.tail(std::nullopt));
  // Each count takes 8 bytes, so the total starts at byte 1024. For 0x0102 the low byte 0x02 comes
  // first.
  EXPECT_EQ(t.rig.world.command_admission[128 * 8], 0x02);
  EXPECT_EQ(t.rig.world.command_admission[128 * 8 + 1], 0x01);
  EXPECT_EQ(t.rig.world.command_admission[3 * 8], 0);
}

TEST(NetworkTail, DriverFrameEndsInTheCommit) {
  TailRig t;
  t.rig.world.hosts.steps = nullptr;
  const auto output = t.rig.world.advance_app_frame({}, rules(), 22, false, t.rig.effects());
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->master.advanced);
  // The reported frame is the tick, 4 + 1, not the binary frame, which reaches 8.
  EXPECT_EQ(output->master.frame, 5u);
  EXPECT_EQ(t.rig.world.session.binary_frame, 8u);
  // 22 steps, one late region run, one commit.
  EXPECT_EQ(t.rig.world.revision, 22u + 1 + 2);
}

}  // namespace
