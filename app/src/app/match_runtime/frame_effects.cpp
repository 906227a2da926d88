/*
 * Answers a simulation frame's requests about sound, radar, outcome waits and planning in two
 * ways. FrameClientBoundary passes them to their owners during the frame, with delivered_ keeping
 * a sound from being dispatched twice. DeferredClientEffects works on values copied by capture and
 * queues its effects, so capture must run before the frame and apply after it. Both settle outcome
 * waits through outcome_wait_complete, whose record goes back to the match and so carries a wait
 * across frames.
 */
#include "app/match_runtime/frame_effects.h"

#include "util/panic.h"

namespace app::match_runtime::frame_effects {
namespace {

using sim::scenario_session::ScenarioGameMode;
using sim::world::network_commands::NetworkCommandError;

// Drops the remainder of a 16-ms tick: 1000 ms is tick 62.
std::uint64_t ticks_of(std::uint64_t wall_ms) { return wall_ms >> 4; }

}  // namespace

bool outcome_wait_complete(state::OutcomeWaitRecord& record, bool withholds_verdict, std::uint64_t now_ticks,
                           bool voices, fe::HouseOutcomeKind kind) {
  // A withheld verdict ends the wait at once and clears the record, so a later wait starts with a
  // full allowance.
  if (withholds_verdict) {
    record.kind.reset();
    return true;
  }
  const auto code = static_cast<std::uint8_t>(kind);
  bool waiting = voices;
  // The first call only opens the wait, and it ends right there when no voice is playing.
  if (!record.kind) {
    record = {.start = now_ticks, .kind = code};
  } else {
    util::check_invariant(*record.kind == code, "suspended House outcome changed during its wait");
    // A clock reading before the start counts as no time waited; the unsigned subtraction would
    // otherwise wrap to a huge value and end the wait. A wait begun at tick 1000 still holds at
    // 1119 and ends at 1120, even with voices playing.
    const std::uint64_t waited = now_ticks > record.start ? now_ticks - record.start : 0;
    waiting = voices && waited < kOutcomeWaitTicks;
  }
  if (!waiting) record.kind.reset();
  return !waiting;
}

// The count is the length of the prefix ready so far, not the number of new events: with 3
// delivered and a count of 5, events 3 and 4 are dispatched.
void FrameClientBoundary::consume(const fe::ClientWorld& world, const rules::ruleset::RuleSet& rules,
                                  std::span<const fe::SimSoundEvent> events, std::size_t count) {
  util::check_invariant(count >= delivered_, "frame sound prefix shrank after synchronous delivery");
  util::check_invariant(count <= events.size(), "a frame's delivered sounds lie within its sound events");
  if (count == delivered_) return;
  in_.sound.dispatch(world, rules, events.subspan(delivered_, count - delivered_));
  in_.sound.play_queued_interface_sounds();
  delivered_ = count;
}

void FrameClientBoundary::set_available(const fe::ClientWorld& world, const rules::ruleset::RuleSet& rules,
                                        bool available) {
  // Earlier sounds keep their order ahead of the radar's own.
  consume(world, rules, world.sound_events, world.sound_events.size());
  // Needed even after consume, which returns before playing queued interface sounds when no new
  // event has arrived.
  in_.sound.play_queued_interface_sounds();
  in_.interface.set_tactical_radar(available);
}

bool FrameClientBoundary::wait_complete(fe::HouseOutcomeKind kind) {
  return outcome_wait_complete(in_.match.outcome_wait, in_.withholds_verdict, ticks_of(in_.wall_ms),
                               in_.sound.voices_active(), kind);
}

bool FrameClientBoundary::apply_prefix_effect(const PrefixEffect& effect) {
  const std::uint32_t now = static_cast<std::uint32_t>(in_.wall_ms >> 4);
  if (effect.kind == kHoldEffect) {
    // A count of 0 leaves a running pause timer as it is; a count of 2 sets one of 120 from the
    // current tick.
    if (effect.count != 0) in_.match.scenario_pause_timer = state::ScenarioPauseTimer{now, effect.count * 60};
    // Without the flag the hold sets only the timer: match time and sound go on.
    if (!effect.flag) return true;
    if (in_.game_mode == ScenarioGameMode::Campaign || in_.game_mode == ScenarioGameMode::Skirmish) {
      in_.match.elapsed.stop(now);
    }
    in_.sound.set_paused(true, in_.wall_ms);
    return true;
  }
  if (effect.kind == kReleaseEffect) {
    // A local pause outlasts the release: sound stays paused and match time is not restarted here.
    if (in_.match.local_paused()) {
      in_.sound.set_paused(true, in_.wall_ms);
    } else {
      in_.match.elapsed.start(now);
      in_.sound.set_paused(false, in_.wall_ms);
    }
    return true;
  }
  return false;
}

std::expected<std::uint8_t, NetworkCommandError> FrameClientBoundary::exchange_commands(std::uint32_t, std::uint32_t) {
  // No live session: the frame exchanges its commands locally.
  return fe::kNoNetworkExchange;
}

std::expected<bool, NetworkCommandError> FrameClientBoundary::compare_frame_info(std::span<const std::uint8_t>,
                                                                                 std::uint32_t) {
  return std::unexpected(NetworkCommandError(std::string("FRAMEINFO requires the host's checksum owner")));
}

DeferredClientEffects DeferredClientEffects::capture(const state::MatchState& match,
                                                     roles::match_sound::MatchSound& sound,
                                                     const roles::match_interface::MatchInterface& interface,
                                                     std::uint64_t wall_ms, bool withholds_verdict,
                                                     bool network_commands) {
  // The wait record is copied, so the frame can change it without touching the match until apply
  // writes it back.
  return DeferredClientEffects(DeferredInputs{.outcome_wait = match.outcome_wait,
                                              .planning_active = interface.planning_active(),
                                              .voices_active = sound.voices_active(),
                                              .withholds_verdict = withholds_verdict,
                                              .network_commands = network_commands,
                                              .wall_ms_at_start = wall_ms});
}

// Time and voices are fixed for the whole frame, so repeated calls within it cannot run out the
// wait; it advances through the record when a later frame is captured with a newer time.
bool DeferredClientEffects::wait_complete(fe::HouseOutcomeKind kind) {
  // The worker reads no clock of the application's: the frame's start is
  // its now.
  return outcome_wait_complete(in_.outcome_wait, in_.withholds_verdict, ticks_of(in_.wall_ms_at_start),
                               in_.voices_active, kind);
}

bool DeferredClientEffects::leave_planning() {
  if (!in_.planning_active) return false;
  // Clearing the captured flag makes planning_active answer false for the rest of the frame and a
  // second call return false, so one frame records at most one LeavePlanning.
  in_.planning_active = false;
  events_.emplace_back(LeavePlanning{});
  return true;
}

std::expected<bool, NetworkCommandError> DeferredClientEffects::compare_frame_info(std::span<const std::uint8_t>,
                                                                                   std::uint32_t) {
  return std::unexpected(NetworkCommandError(std::string("FRAMEINFO compares after the main thread's exchange")));
}

void DeferredClientEffects::apply(state::MatchState& match, roles::match_interface::MatchInterface& interface) {
  // Replaces the whole record, including a change made to the match's copy since capture.
  match.outcome_wait = in_.outcome_wait;
  for (const ClientEvent& event : events_) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          // The final else accepts whatever has no branch of its own, so a new ClientEvent
          // alternative compiles without one and does nothing here.
          if constexpr (std::is_same_v<E, RadarAvailability>) {
            interface.set_tactical_radar(e.available);
          } else if constexpr (std::is_same_v<E, LeavePlanning>) {
            // The worker already handed the commit command to the frame.
            (void)interface.leave_planning();
          } else if constexpr (std::is_same_v<E, ProductionRequestCleared>) {
            interface.clear_production_request(e.strip);
          } else if constexpr (std::is_same_v<E, BountyText>) {
            interface.admit_bounty(e.amount);
          } else {
            // No host checksum record exists without a live session.
          }
        },
        event);
  }
  // Emptied so that a second apply does not replay the same events.
  events_.clear();
}

}  // namespace app::match_runtime::frame_effects
