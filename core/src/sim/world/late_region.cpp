// The late region's house pass and the late queue with the multiplayer
// checksum.

#include <fmt/format.h>

#include "sim/world/late_stages.h"
#include "sim/world/simulation.h"

namespace sim::world::late_stages {

namespace stop = frame_completion::stop;
using frame_hosts::apply_pending_follow_ups;

// The revision goes up here and not in resume_late_region, so a region that stops and is resumed
// counts once.
StepResult<FrameStop> LateStages::run_late_region(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) {
  ++world.revision;
  return walk_houses(world, inputs, completion, HouseOutcomeCursor{}, false);
}

// The cursor is copied into walk_houses, which may then move the generated commands out without
// changing the caller's cursor.
StepResult<FrameStop> LateStages::resume_late_region(Simulation& world, FrameInputs& inputs,
                                                     FrameCompletion& completion, const HouseOutcomeCursor& cursor) {
  return walk_houses(world, inputs, completion, cursor, true);
}

// Visits the houses in index order from the cursor, then issues the generated commands and runs
// the late queue. A house whose outcome wait is not complete ends the walk with a cursor; resuming
// from it skips that house's first half, so upkeep_before_outcome does not run twice. Without a
// house role the loop is skipped but the rest still runs.
StepResult<FrameStop> LateStages::walk_houses(Simulation& world, FrameInputs& inputs, FrameCompletion& completion,
                                              HouseOutcomeCursor cursor, bool resumed) {
// Returns the error from walk_houses itself. The do/while makes it one statement, so it can follow
// an unbraced if.
#define TRY(expr)                                                                   \
  do {                                                                              \
    if (auto ran_ = (expr); !ran_) return std::unexpected(std::move(ran_.error())); \
  } while (false)

  frame_hosts::HousePassHost* houses = roles_.houses;
  const std::uint32_t frame = world.session.binary_frame;
  if (houses) {
    // Worked out once before the loop, so every house of this walk gets the same answer; on tick 0
    // or binary frame 0 no house is checked.
    const bool defeat_armed = world.session.tick != 0 && houses->uses_elimination_results(world) && frame > 0;
    const std::size_t count = houses->house_count(world);
    for (std::size_t h = static_cast<std::size_t>(cursor.index); h < count; ++h) {
      const bool resumed_house = resumed && h == cursor.index;
      std::optional<frame_completion::HouseOutcomeKind> outcome;
      if (resumed_house) {
        outcome = cursor.kind;
      } else {
        TRY(houses->upkeep_before_outcome(world, inputs, h));
        outcome = houses->ready_outcome(world, h);
        TRY(apply_pending_follow_ups(world, inputs));
      }
      if (outcome) {
        // In a network mode only the local player's house is waited for, in other modes any house.
        // A watching client does not wait, and its outcomes are admitted at once.
        const bool presented =
            !houses->local_client_watches(world) &&
            (!scenario_session::is_network_mode(world.session.game_mode) || houses->is_local_player_house(world, h));
        frame_effects::OutcomeWaitBoundary* boundary = inputs.effects.outcome_wait();
        if (presented && boundary) {
          inputs.effects.flush_sound(world.client_world(), inputs.rules);
          if (!boundary->wait_complete(*outcome)) {
            // Moving the commands out of the cursor is sound because both paths below return; the
            // resumed walk starts with them.
            HouseOutcomeCursor here{h, *outcome, std::move(cursor.generated)};
            if (world.trigger_movie_waiting()) {
              return stop::TriggerMovie{frame_completion::LateRegionResumePoint{std::move(here)}};
            }
            return stop::Outcome{std::move(here)};
          }
        }
        TRY(houses->admit_outcome(world, inputs, h, *outcome));
      }
      TRY(houses->upkeep_after_outcome(world, inputs, h));
      if (defeat_armed) {
        auto defeated = houses->defeat_check(world, inputs, h);
        if (!defeated) return std::unexpected(std::move(defeated.error()));
        // The outer layer is the error, the inner one an optional command; it goes in ahead of
        // those upkeep_late generates for the same house.
        if (*defeated) cursor.generated.push_back(std::move(**defeated));
        TRY(apply_pending_follow_ups(world, inputs));
      }
      if (frame % 8 == 0) TRY(houses->raise_house_tags(world, inputs, h));
      TRY(houses->update_strategy(world, inputs, h));
      // The house index staggers the rescans: house 0 is due on frame 450, house 1 on 449, house 2
      // on 448. The 64-bit sum keeps a frame near the u32 limit from wrapping.
      if ((std::uint64_t{frame} + h) % 450 == 0) houses->rescan_ore(world, h);
      auto generated = houses->upkeep_late(world, inputs, h);
      if (!generated) return std::unexpected(std::move(generated.error()));
      cursor.generated.insert(cursor.generated.end(), std::make_move_iterator(generated->begin()),
                              std::make_move_iterator(generated->end()));
      TRY(apply_pending_follow_ups(world, inputs));
    }
  }
#undef TRY
  // Reached only once the last house is done, so a stopped walk issues nothing and the resumed one
  // issues the whole list in house order.
  if (roles_.commands) roles_.commands->issue_generated_frame_commands(world, std::move(cursor.generated));
  if (world.trigger_movie_waiting()) return stop::TriggerMovie{frame_completion::LateQueueResumePoint{}};
  return run_late_queue(world, inputs, completion);
}

StepResult<FrameStop> LateStages::run_late_queue(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) {
  publish_planning_records(world);
  // Cleared first, so a frame outside the network modes does not keep the previous frame's record.
  world.checksum_record.reset();
  std::optional<NetworkQueueContext> record;
  if (scenario_session::is_network_mode(world.session.game_mode)) {
    const std::uint32_t frame = world.session.binary_frame;
    const frame_checksum::ChecksumWorld& view =
        roles_.checksum_world ? *roles_.checksum_world : frame_checksum::empty_checksum_world();
    auto computed = frame_checksum::compute_multiplayer_frame_checksum(view, world.scenario_rng, frame);
    if (!computed) {
      // A failed checksum still leaves a record, with value 0 and the error text, before the frame
      // ends in an error.
      world.checksum_record = frame_completion::ChecksumRecord{frame, 0, computed.error().message()};
      return std::unexpected(
          FrameAdvanceError{"multiplayer checksum: " + computed.error().message(), world.session.tick, 0, frame});
    }
    world.checksum_record = frame_completion::ChecksumRecord{frame, computed->checksum, std::nullopt};
    if (frame_effects::NetworkCommandBoundary* boundary = inputs.effects.network_commands()) {
      boundary->record_frame_checksum(frame, computed->checksum);
    }
    record = NetworkQueueContext{frame, computed->checksum};
  }
  return run_network_command_tail(world, inputs, completion, record);
}

}  // namespace sim::world::late_stages
