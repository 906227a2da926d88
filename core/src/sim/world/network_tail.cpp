// The network command tail and the commit: local commands go through the
// network boundary, the due commands are dispatched, extension modules and
// computer players issue commands for later frames, and the frame counters
// are committed.

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "sim/lifecycle/pending_delete_drain.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/world/late_stages.h"
#include "sim/world/simulation.h"

namespace sim::world::late_stages {

namespace stop = frame_completion::stop;
using frame_hosts::apply_pending_follow_ups;
using frame_hosts::QueuedCommandFacts;

namespace {

// Every call comes before run_commit raises the binary frame, so the error carries the number of
// the frame that failed, not of the next one.
FrameAdvanceError frame_failure(const Simulation& world, std::string cause) {
  return {std::move(cause), world.session.tick, 0, world.session.binary_frame};
}

// std::exchange empties the world's list before its commands are moved to the end of
// completion.commands. A second call in the same frame therefore adds nothing, and commands
// already in the completion keep their place.
void hand_over_local_commands(Simulation& world, FrameCompletion& completion) {
  std::vector<EncodedCommand> local = std::exchange(world.local_commands, {});
  completion.commands.insert(completion.commands.end(), std::make_move_iterator(local.begin()),
                             std::make_move_iterator(local.end()));
}

// The test subtracts instead of adding, so it cannot wrap itself: with a at UINT64_MAX - 1 and b
// at 2, a exceeds UINT64_MAX - 2 and the result is UINT64_MAX.
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace

// Slot 128 is the total and the slots below it belong to houses, so house_index must stay under
// 128; a negative one counts in the total alone. Native entries never count for a house. One
// admitted native entry and two other entries of house 3 give admission[128] = 3 and admission[3]
// = 2.
CommandAdmission compute_command_admission(std::span<const QueuedCommandFacts> entries) {
  CommandAdmission admission{};
  std::uint64_t& total = admission[128];
  for (const QueuedCommandFacts& entry : entries) {
    if (entry.native) {
      // Kinds from 64 up are turned away before the shift, because shifting an integer by its full
      // width or more is undefined.
      if (entry.kind < 64 && ((kAdmittedNativeKinds >> entry.kind) & 1) != 0) ++total;
      continue;
    }
    ++total;
    if (entry.house_index >= 0) ++admission[static_cast<std::size_t>(entry.house_index)];
  }
  return admission;
}

// Writes each counter as eight bytes, lowest first, whatever the byte order of the machine. A
// count of 258 at index 1 puts 2 in byte 8 and 1 in byte 9.
void store_command_admission(Simulation& world, const CommandAdmission& admission) {
  for (std::size_t i = 0; i < admission.size(); ++i) {
    for (std::size_t b = 0; b < 8; ++b) {
      world.command_admission[i * 8 + b] = static_cast<std::uint8_t>(admission[i] >> (8 * b));
    }
  }
}

// Finds the first multiple of the send rate strictly after the given frame: with the default rate
// of 5, frame 12 gives 15 and frame 15 gives 20. A rate of 0 is raised to 1 to avoid dividing by
// zero, and the 64-bit product is capped instead of wrapping near the top of the range.
std::uint32_t publication_frame(std::uint32_t binary_frame, std::optional<std::uint32_t> send_rate) {
  const std::uint64_t rate = std::max<std::uint64_t>(send_rate.value_or(5), 1);
  const std::uint64_t frame = (binary_frame / rate + 1) * rate;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(frame, UINT32_MAX));
}

// A zero or negative delay counts as 1, so the result lies after the current frame until the cap
// at UINT32_MAX is reached.
std::uint32_t next_think_frame(std::uint32_t binary_frame, std::int32_t think_frames) {
  const std::uint64_t next = std::uint64_t{binary_frame} + static_cast<std::uint64_t>(std::max(think_frames, 1));
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(next, UINT32_MAX));
}

// A wait returns before anything is dispatched, so resuming can run the whole tail again. Passing
// back the context from the NetworkWait stop repeats the exchange with the same frame and
// checksum.
StepResult<FrameStop> LateStages::resume_network_tail(Simulation& world, FrameInputs& inputs,
                                                      FrameCompletion& completion, const NetworkQueueContext& context) {
  return run_network_command_tail(world, inputs, completion, context);
}

// Without a record or a boundary the exchange stays at kNoNetworkExchange, which still dispatches.
// Pauses come back as FrameStop values and failures as errors. The frame counters are left to
// run_commit, which is reached only when no earlier step has stopped the frame.
StepResult<FrameStop> LateStages::run_network_command_tail(Simulation& world, FrameInputs& inputs,
                                                           FrameCompletion& completion,
                                                           std::optional<NetworkQueueContext> record) {
  // 1. Exchange.
  std::uint8_t exchange = frame_effects::kNoNetworkExchange;
  if (record) {
    if (frame_effects::NetworkCommandBoundary* boundary = inputs.effects.network_commands()) {
      auto exchanged = boundary->exchange_commands(record->frame, record->checksum);
      if (!exchanged) {
        // An interruption is an orderly stop, so the staged commands are handed over first. A
        // mismatch or a text error fails the frame and leaves them in the world.
        if (const auto* reason = std::get_if<network_commands::NetworkInterruption>(&exchanged.error().value)) {
          hand_over_local_commands(world, completion);
          return stop::Interrupted{*reason};
        }
        return std::unexpected(frame_failure(world, "network exchange: " + exchanged.error().message()));
      }
      exchange = *exchanged;
    }
  }
  // An exchange code the boundary does not define fails the frame.
  if (exchange != frame_effects::kExchanged && exchange != frame_effects::kNoDispatchThisFrame &&
      exchange != frame_effects::kExchangeWait && exchange != frame_effects::kNoNetworkExchange) {
    return std::unexpected(frame_failure(world, fmt::format("network exchange: unknown exchange result {}", exchange)));
  }
  if (exchange == frame_effects::kExchangeWait) {
    hand_over_local_commands(world, completion);
    // The wait code can only come from the boundary, which is asked only when there is a record,
    // so the record is present here.
    return stop::NetworkWait{*record};
  }
  // A frame without dispatch skips the transfer, the dispatch and the orders for later frames, but
  // still applies follow-ups, hands over the local commands and can commit.
  const bool dispatching = exchange != frame_effects::kNoDispatchThisFrame;

  // 2. Local transfer; 3. dispatch.
  frame_hosts::DispatchResult dispatched;
  if (dispatching && roles_.commands) {
    if (exchange == frame_effects::kNoNetworkExchange) {
      roles_.commands->transfer_local_commands(world, world.local_commands_pending);
    }
    // Carried counts take precedence over a fresh count. Either way they are stored before
    // dispatch_due_commands runs, so they describe the queue as it stood before dispatch.
    const std::optional<CommandAdmission> carried = roles_.commands->carried_admission(world);
    store_command_admission(
        world, carried ? *carried : compute_command_admission(roles_.commands->queued_command_facts(world)));
    const std::uint8_t flavour = scenario_session::is_network_mode(world.session.game_mode) ? 2 : 1;
    dispatched = roles_.commands->dispatch_due_commands(world, inputs, flavour);
  }
  // 4. Follow-ups.
  if (auto ran = apply_pending_follow_ups(world, inputs); !ran) return std::unexpected(std::move(ran.error()));
  // 5. The dispatch result.
  completion.executed_commands += dispatched.dispatched;
  completion.spawned_entities = completion.spawned_entities || dispatched.spawned;
  // An interruption stops at once: the local commands stay staged.
  if (dispatched.interruption) return stop::Interrupted{*dispatched.interruption};
  if (dispatched.message) return std::unexpected(frame_failure(world, *dispatched.message));
  // 6. Orders for later frames.
  if (dispatching && !dispatched.mismatch) {
    // A mismatch skips this step, so a frame that ends in ChecksumFailure draws no random numbers
    // for computer players and issues no new orders.
    auto spawned = orders_for_later_frames(world, inputs);
    if (!spawned) return std::unexpected(std::move(spawned.error()));
    completion.spawned_entities = completion.spawned_entities || *spawned;
  }
  // 7. Hand over the local commands.
  hand_over_local_commands(world, completion);
  // The interrupted, waiting and failed paths return earlier and leave this flag as it was.
  world.local_commands_pending = false;
  // 8. Stop or commit.
  if (dispatched.mismatch) return stop::ChecksumFailure{*dispatched.mismatch};
  // The commit has not run yet, and CommitResumePoint records that it is the step to continue
  // from.
  if (world.trigger_movie_waiting()) return stop::TriggerMovie{frame_completion::CommitResumePoint{}};
  return run_commit(world, inputs, completion);
}

// Module orders come first and their follow-ups are applied before any house thinks, so the houses
// see the results. The frame is read once, which gives all houses the same base for their
// schedules. The result tells whether anything spawned.
StepResult<bool> LateStages::orders_for_later_frames(Simulation& world, FrameInputs& inputs) {
  frame_hosts::ComputerPlayerHost* players = roles_.players;
  if (!players) return false;
  bool spawned = false;
  const std::uint32_t frame = world.session.binary_frame;
  if (players->has_extension_modules(world)) {
    auto applied = players->apply_due_module_orders(world, inputs, frame, world.session.tick);
    if (!applied) return std::unexpected(std::move(applied.error()));
    spawned = spawned || *applied;
    if (auto ran = apply_pending_follow_ups(world, inputs); !ran) return std::unexpected(std::move(ran.error()));
  }
  for (const std::size_t house : players->thinking_houses(world)) {
    // One draw per thinking house, in house-list order.
    const std::uint32_t drawn = world.scenario_rng.next_u32();
    auto think_frames = players->think(world, inputs, house, drawn);
    if (!think_frames) return std::unexpected(std::move(think_frames.error()));
    // Read after think, so that changes think makes to the schedule are not overwritten by
    // set_schedule below.
    frame_hosts::CommanderSchedule schedule = players->schedule(world, house);
    schedule.next_think = next_think_frame(frame, *think_frames);
    // The timer restarts even for a house that is not building a base. A check due at frame 9000
    // sets the next one to 12000.
    if (frame >= schedule.next_forgiveness) {
      schedule.next_forgiveness = next_think_frame(frame, 3000);
      if (players->base_building(world, house)) players->forgive_failed_sites(world, house);
    }
    players->set_schedule(world, house, schedule);
    // Runs after set_schedule, so it finds the new think frame already stored.
    auto finished = players->finish_think(world, inputs, house);
    if (!finished) return std::unexpected(std::move(finished.error()));
    spawned = spawned || *finished;
  }
  players->return_profiles(world);
  if (auto ran = apply_pending_follow_ups(world, inputs); !ran) return std::unexpected(std::move(ran.error()));
  return spawned;
}

// All records of one call share a frame and an execute tick, and the last one taken is admitted
// first. At binary frame 12, rate 5 and tick 40 they get frame 15 and tick 42.
void LateStages::publish_planning_records(Simulation& world) {
  if (!roles_.commands) return;
  std::vector<std::vector<std::uint8_t>> records = roles_.commands->take_pending_publications(world);
  if (records.empty()) return;
  const std::uint32_t frame = publication_frame(world.session.binary_frame, roles_.commands->frame_send_rate(world));
  const std::uint64_t execute_tick = saturating_add(world.session.tick, 2);
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    roles_.commands->admit_queued_command(world, *it, frame, execute_tick);
  }
}

// Planning records are published even when the commit is then held back. Complete{false} means
// that the counters did not move and no pending deletes were drained.
StepResult<FrameStop> LateStages::run_commit(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) {
  publish_planning_records(world);
  const bool match_ended = roles_.commands && roles_.commands->match_ended(world);
  if (world.quit_requested || world.hold_commit || match_ended) return stop::Complete{false};
  ++world.session.binary_frame;
  // Computed from the frame count at 15 frames per second, so rounding does not build up: frame 31
  // gives 2066 ms, while adding 66 ms per frame would give 2046.
  world.simulated_ms = std::uint64_t{world.session.binary_frame} * 1000 / 15;
  world.session.total_sim_ms = world.simulated_ms;
  world.revision += 2;
  return finish_pending_deletes(world, inputs, completion);
}

// The binary frame has already advanced here while the tick has not, so an error from the first
// drain pairs the new frame with the old tick.
StepResult<FrameStop> LateStages::finish_pending_deletes(Simulation& world, FrameInputs& inputs,
                                                         FrameCompletion& completion) {
  // The world's own tickets first (objects and disk lasers); the command
  // schedule's drain follows with what its owners finish.
  lifecycle::UninitContext context{.rules = &inputs.rules, .effects = &inputs.effects, .idle = roles_.idle, .mode = 1};
  if (auto drained = lifecycle::drain_pending_deletes(world, context); !drained) {
    return std::unexpected(
        frame_error::FrameAdvanceError(drained.error().message(), world.session.tick, 0, world.session.binary_frame));
  }
  if (roles_.commands) {
    auto movie = roles_.commands->drain_pending_deletes(world, inputs);
    if (!movie) return std::unexpected(std::move(movie.error()));
    // The tick is not yet written, so the frame must be resumed in this function; going through
    // run_commit again would raise the binary frame twice.
    if (*movie) return stop::TriggerMovie{frame_completion::PendingDeletesResumePoint{}};
    roles_.commands->prune_invalid_planning_nodes(world);
  }
  // Set last, once both drains have succeeded, and taken from the completion instead of being
  // counted up here.
  world.session.tick = completion.execute_tick;
  return stop::Complete{true};
}

}  // namespace sim::world::late_stages
