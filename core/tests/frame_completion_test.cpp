/*
 * Checks how a frame ends: it either completes, perhaps with a state hash, or stops and leaves a
 * continuation in the world. complete_or_suspend_frame turns each stop into output flags and a
 * stored continuation, and the resume functions later pick that up, run the remaining work and
 * clear it. The rig's log shows which stage was entered. Further tests cover refused and failed
 * resumptions, interrupting a network wait, the output's sounds and commands, and the check on a
 * restored outcome wait.
 */
#include "sim/world/frame_completion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "frame_test_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"

namespace {

using frame_test::Log;
using frame_test::Rig;
using sim::world::Simulation;
using sim::world::network_commands::ChecksumMismatch;
using sim::world::network_commands::NetworkInterruption;
namespace fc = sim::world::frame_completion;
namespace stop = fc::stop;

const rules::ruleset::RuleSet& rules() { return frame_test::empty_rules(); }

// The command count and the spawn flag differ from an empty completion, so a value lost on the way
// to the output is noticed.
fc::FrameCompletion completion_at(std::uint64_t tick) {
  fc::FrameCompletion completion = fc::FrameCompletion::starting_at(tick);
  completion.executed_commands = 3;
  completion.spawned_entities = true;
  return completion;
}

TEST(FrameCompletion, HashPolicy) {
  struct Case {
    bool advanced;
    std::uint64_t interval;
    std::uint64_t tick;
    bool hashed;
  };
  // An advancing frame is hashed only on a multiple of the interval, so 15 is and 14 is not;
  // interval 0 turns that off.
  const Case cases[] = {
      {false, 0, 7, true},  // a frame that does not advance always folds
      {false, 15, 7, true}, {true, 0, 15, false}, {true, 15, 15, true}, {true, 15, 14, false}, {true, 1, 3, true},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.world.session.tick = c.tick;
    rig.world.hash_state_every(c.interval);
    sim::world::frame_inputs::FrameInputs inputs{rules(), rig.effects(), 22, {}};
    const auto output = rig.world.complete_or_suspend_frame(stop::Complete{c.advanced}, completion_at(c.tick), inputs);
    EXPECT_EQ(output.state_hash.has_value(), c.hashed) << c.advanced << " " << c.interval << " " << c.tick;
    if (c.hashed) {
      // The reported hash must equal one computed afresh from the world as the call left it.
      EXPECT_EQ(*output.state_hash, rig.world.state_hash());
    }
    EXPECT_EQ(output.advanced, c.advanced);
    EXPECT_EQ(output.executed_commands, 3u);
    EXPECT_TRUE(output.spawned_entities);
  }
}

TEST(FrameCompletion, NextFrameHashesState) {
  struct Case {
    std::uint64_t interval;
    std::uint64_t tick;
    bool hashes;
  };
  // The question is about the coming tick: at 14 the next is 15 and hashes, while at 15 the next
  // is 16 and does not. Wrapping the largest tick to 0 would make it a multiple of 2, which the
  // last case rules out.
  const Case cases[] = {
      {0, 14, false},
      {15, 14, true},
      {15, 29, true},
      {15, 15, false},
      {15, 0, false},
      // The saturated tick plus one is the largest u64, a multiple of 15 but
      // not of 2.
      {15, UINT64_MAX, true},
      {2, UINT64_MAX, false},
  };
  for (const Case& c : cases) {
    Simulation world = Simulation::construct({});
    world.session.tick = c.tick;
    world.hash_state_every(c.interval);
    EXPECT_EQ(world.next_frame_hashes_state(), c.hashes) << c.interval << " " << c.tick;
  }
}

TEST(FrameCompletion, EachStopStoresItsContinuationAndAnswersItsQuery) {
  const ChecksumMismatch mismatch{2, 40, 1, 3, 0xAB, 0xCD};
  struct Expected {
    bool network_wait, outcome_wait, movie, failure, interruption, waiting;
    std::optional<fc::HouseOutcomeKind> outcome;
  };
  // At most one query answers for each stop. An interruption sets none of the output flags and
  // shows only through pending_network_interruption.
  const std::pair<fc::FrameStop, Expected> cases[] = {
      {stop::ChecksumFailure{mismatch}, {false, false, false, true, false, false, std::nullopt}},
      {stop::Interrupted{NetworkInterruption::QueueFull}, {false, false, false, false, true, false, std::nullopt}},
      {stop::NetworkWait{{5, 6}}, {true, false, false, false, false, true, std::nullopt}},
      {stop::Outcome{{1, fc::HouseOutcomeKind::Defeat, {}}},
       {false, true, false, false, false, false, fc::HouseOutcomeKind::Defeat}},
      {stop::TriggerMovie{fc::LateQueueResumePoint{}}, {false, false, true, false, false, false, std::nullopt}},
  };
  for (const auto& [frame_stop, e] : cases) {
    Rig rig;
    rig.world.session.tick = 4;
    // The tick length 31 and the entities 8 and 9 are values the movie continuation must carry
    // over.
    sim::world::frame_inputs::FrameInputs inputs{rules(), rig.effects(), 31, {8, 9}};
    const auto output = rig.world.complete_or_suspend_frame(frame_stop, completion_at(4), inputs);
    EXPECT_FALSE(output.state_hash.has_value());
    EXPECT_FALSE(output.advanced);
    EXPECT_EQ(output.frame, 4u);
    EXPECT_EQ(output.network_wait, e.network_wait);
    EXPECT_EQ(output.outcome_wait, e.outcome_wait);
    EXPECT_EQ(output.trigger_movie_hold, e.movie);
    EXPECT_EQ(output.checksum_failure.has_value(), e.failure);
    EXPECT_EQ(rig.world.pending_network_failure().has_value(), e.failure);
    EXPECT_EQ(rig.world.pending_network_interruption().has_value(), e.interruption);
    EXPECT_EQ(rig.world.pending_network_wait(), e.waiting);
    EXPECT_EQ(rig.world.pending_outcome_wait(), e.outcome);
    // Whatever the stop, the world must hold something to resume from, or the frame could not be
    // finished.
    ASSERT_TRUE(rig.world.frame_continuation.has_value());
    if (const auto* movie = std::get_if<fc::TriggerMovieContinuation>(&*rig.world.frame_continuation)) {
      // The frame entity set moves into the continuation.
      EXPECT_EQ(movie->frame_entities, (std::set<std::uint64_t>{8, 9}));
      EXPECT_TRUE(inputs.frame_entities.empty());
      EXPECT_EQ(movie->tick_ms, 31u);
    }
  }
}

TEST(FrameCompletion, ResumingTheWrongKindChangesNothing) {
  using Resume =
      Simulation::FrameResult (Simulation::*)(const rules::ruleset::RuleSet&, sim::world::frame_effects::FrameEffects);
  // Nothing is held in the world here, so each function must refuse with its own message. Resuming
  // and leaving a network wait share one, as both need the same continuation.
  const std::pair<Resume, std::string> cases[] = {
      {&Simulation::resume_network_wait, "no network wait frame is pending"},
      {&Simulation::leave_network_wait, "no network wait frame is pending"},
      {&Simulation::resume_after_network_failure, "no checksum modal frame is pending"},
      {&Simulation::resume_outcome_wait, "no House outcome wait is pending"},
      {&Simulation::resume_after_trigger_movie, "no trigger movie frame is pending"},
  };
  for (const auto& [resume, message] : cases) {
    Rig rig;
    rig.world.session.tick = 6;
    rig.world.session.binary_frame = 60;
    const auto result = (rig.world.*resume)(rules(), rig.effects());
    ASSERT_FALSE(result.has_value());
    // The error names the current position, tick 6 and binary frame 60, because a refusal must not
    // advance either.
    EXPECT_EQ(result.error(), (sim::world::frame_error::FrameAdvanceError{message, 6, 0, 60}));
    EXPECT_TRUE(rig.log.empty());
    // A refused resume is no failure of the match, so it must remain playable.
    EXPECT_FALSE(rig.world.ended_by.has_value());
  }
}

TEST(FrameCompletion, ResumptionsContinueWhereTheFrameWaited) {
  struct Case {
    fc::FrameContinuation held;
    Simulation::FrameResult (Simulation::*resume)(const rules::ruleset::RuleSet&,
                                                  sim::world::frame_effects::FrameEffects);
    std::string work;
    bool always_hashes;
  };
  // Resuming a network wait goes on with the tail, whereas leaving it skips to the commit. One
  // function serves both network failures and interruptions. A movie can hold the frame at
  // different places, and its resume point selects the stage to enter.
  const Case cases[] = {
      {fc::NetworkWaitContinuation{{1, 2}, 22, completion_at(0)}, &Simulation::resume_network_wait, "tail", false},
      {fc::NetworkWaitContinuation{{1, 2}, 22, completion_at(0)}, &Simulation::leave_network_wait, "commit", true},
      {fc::NetworkFailureContinuation{{}, 22, completion_at(0)}, &Simulation::resume_after_network_failure, "commit",
       true},
      {fc::NetworkInterruptionContinuation{NetworkInterruption::FederationLost, 22, completion_at(0)},
       &Simulation::resume_after_network_failure, "commit", true},
      {fc::HouseOutcomeContinuation{{}, 22, completion_at(0)}, &Simulation::resume_outcome_wait, "late resumed", false},
      {fc::TriggerMovieContinuation{fc::CommitResumePoint{}, completion_at(0), 22, {}},
       &Simulation::resume_after_trigger_movie, "commit", false},
      {fc::TriggerMovieContinuation{fc::PendingDeletesResumePoint{}, completion_at(0), 22, {}},
       &Simulation::resume_after_trigger_movie, "pending deletes", false},
  };
  for (const Case& c : cases) {
    Rig rig;
    // Tick 1 is off the interval: only an abandoned exchange reports a hash.
    rig.world.hash_state_every(300);
    rig.world.frame_continuation = c.held;
    const auto output = (rig.world.*c.resume)(rules(), rig.effects());
    ASSERT_TRUE(output.has_value()) << c.work << ": " << output.error().message();
    // Other stages may log as well, so the expected one is searched for rather than compared with
    // the whole log.
    EXPECT_NE(std::find(rig.log.begin(), rig.log.end(), c.work), rig.log.end()) << c.work;
    EXPECT_EQ(rig.world.session.tick, 1u);
    EXPECT_EQ(output->master.state_hash.has_value(), c.always_hashes) << c.work;
    // The count of 3 comes from the stored completion: commands run before the wait still belong
    // to this frame's output.
    EXPECT_EQ(output->master.executed_commands, 3u);
    // A finished continuation has to be removed, or the same frame could be resumed twice.
    EXPECT_FALSE(rig.world.frame_continuation.has_value());
  }
}

TEST(FrameCompletion, FailedNetworkTailKeepsItsWaitButEndsTheMatch) {
  Rig rig;
  rig.late.fail_tail = true;
  const fc::NetworkWaitContinuation waiting{{1, 2}, 22, completion_at(0)};
  rig.world.frame_continuation = waiting;
  ASSERT_FALSE(rig.world.resume_network_wait(rules(), rig.effects()).has_value());
  // The wait is kept whole, with its entries and completion, although the tail failed.
  EXPECT_EQ(rig.world.frame_continuation, fc::FrameContinuation(waiting));
  EXPECT_TRUE(rig.world.ended_by.has_value());
  // The ended match blocks a second attempt even though the wait is still held; the single log
  // entry proves that the tail did not run again.
  EXPECT_FALSE(rig.world.resume_network_wait(rules(), rig.effects()).has_value());
  EXPECT_EQ(rig.log, (Log{"tail"}));
}

TEST(FrameCompletion, InterruptNetworkWait) {
  Simulation world = Simulation::construct({});
  EXPECT_FALSE(world.interrupt_network_wait(NetworkInterruption::ConnectionFailed));
  EXPECT_FALSE(world.frame_continuation.has_value());

  // A different kind of wait must be left in place, not replaced by an interruption.
  world.frame_continuation = fc::HouseOutcomeContinuation{};
  EXPECT_FALSE(world.interrupt_network_wait(NetworkInterruption::ConnectionFailed));
  EXPECT_TRUE(world.pending_outcome_wait().has_value());

  // The tick length 22 and the completion move into the interruption, so the frame can still be
  // closed later; the awaited entries are dropped.
  world.frame_continuation = fc::NetworkWaitContinuation{{1, 2}, 22, completion_at(9)};
  EXPECT_TRUE(world.interrupt_network_wait(NetworkInterruption::ConnectionFailed));
  EXPECT_EQ(world.frame_continuation, fc::FrameContinuation(fc::NetworkInterruptionContinuation{
                                          NetworkInterruption::ConnectionFailed, 22, completion_at(9)}));
}

// Remembers how many events it was given, standing in for a player that accepts all of them.
struct Sounds : sim::world::frame_effects::SoundBoundary {
  std::size_t delivered_count = 0;
  void consume(const sim::world::frame_effects::ClientWorld&, const rules::ruleset::RuleSet&,
               std::span<const sim::world::frame_effects::SimSoundEvent>, std::size_t count) override {
    delivered_count = count;
  }
  std::size_t delivered() const override { return delivered_count; }
};

TEST(FrameCompletion, OutputTakesTheSoundsAndTheDeliveredPrefix) {
  Rig rig;
  Sounds sounds;
  rig.client.sound_boundary = &sounds;
  const auto sound = [](std::int32_t index) {
    sim::world::frame_effects::SimSoundEvent event;
    event.sound = rules::sound_ini::SoundReference::by_index(index);
    return event;
  };
  rig.world.sound_events.emit(sound(1));
  // Delivery does not remove the event. It only raises the delivered count, and the second sound
  // is emitted too late to be part of it.
  rig.effects().flush_sound(rig.world.client_world(), rules());
  rig.world.sound_events.emit(sound(2));
  // The output takes both sounds with a count of 1: the first has been delivered, and the rest is
  // still to be played. The world's own list is emptied so that no sound is reported again.
  auto output = rig.world.collect_frame_output({}, rig.effects());
  EXPECT_EQ(output.sound_events, (std::vector{sound(1), sound(2)}));
  EXPECT_EQ(output.sound_events_delivered, 1u);
  EXPECT_TRUE(rig.world.sound_events.empty());

  output.master.commands = {fc::EncodedCommand{{1, 2}}};
  // Taking the commands moves them out, which is why the second call finds none.
  EXPECT_EQ(output.take_admitted_commands().size(), 1u);
  EXPECT_TRUE(output.take_admitted_commands().empty());
}

struct Houses : sim::world::frame_hosts::RestoredHouses {
  std::vector<std::optional<fc::HouseOutcomeKind>> outcomes;
  std::size_t house_count() const override { return outcomes.size(); }
  // The index is not checked here, so a caller must compare it with house_count first.
  std::optional<fc::HouseOutcomeKind> waiting_outcome(std::size_t index) const override { return outcomes[index]; }
};

TEST(FrameCompletion, RestoredOutcomeContinuationIsChecked) {
  using Kind = fc::HouseOutcomeKind;
  Houses houses;
  // House 0 waits for nothing, and indices from 3 up do not exist.
  houses.outcomes = {std::nullopt, Kind::Victory, Kind::Defeat};
  struct Case {
    std::uint64_t index;
    Kind kind;
    std::uint64_t session_tick;
    std::uint64_t execute_tick;
    std::optional<std::string> refusal;
  };
  // A valid cursor names an existing house whose waiting result has the same kind, and the held
  // frame must execute one tick after the session's: 10 for 9. At the largest tick the sum
  // saturates, so equal values are accepted there.
  const Case cases[] = {
      {1, Kind::Victory, 9, 10, std::nullopt},
      {2, Kind::Defeat, UINT64_MAX, UINT64_MAX, std::nullopt},
      {3, Kind::Defeat, 9, 10, "outcome cursor has no House"},
      {0, Kind::Victory, 9, 10, "outcome cursor disagrees with the waiting House result"},
      {2, Kind::Victory, 9, 10, "outcome cursor disagrees with the waiting House result"},
      {1, Kind::Victory, 9, 9, "outcome cursor disagrees with the suspended frame"},
  };
  for (const Case& c : cases) {
    const sim::scenario_session::ScenarioSession session{.tick = c.session_tick};
    fc::HouseOutcomeContinuation held{{c.index, c.kind, {}}, 22, {}};
    held.frame.execute_tick = c.execute_tick;
    EXPECT_EQ(sim::world::validate_frame_continuation_for_restore(session, houses, held), c.refusal) << c.index;
  }
  // Every other kind passes.
  EXPECT_EQ(sim::world::validate_frame_continuation_for_restore({}, houses, fc::NetworkWaitContinuation{}),
            std::nullopt);
}

}  // namespace
