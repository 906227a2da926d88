/*
 * Runs one event-loop turn of the match as a loop of passes, where a pass first finishes a frame
 * returned by the simulation thread and then advances the runtime. World positions read before and
 * after a pass show whether it made progress; a pass without progress, a lent match, a blocked
 * world, a spent budget or a refusal by the pacer ends the turn. If the host refuses the pass at
 * the start, the report comes back with zero passes and the pacer is not touched.
 */
#include "app/match_runtime/service_turn.h"

#include "app/match_runtime/sim_tick.h"
#include "sim/world/simulation.h"

namespace app::match_runtime::service_turn {
namespace {

struct Position {
  std::uint64_t tick = 0;
  std::uint32_t binary_frame = 0;
};

// Reads through host.sim(), which is the kept copy while the match is lent. A pass that merely
// lends a frame therefore shows no advance; the advance appears in the pass that collects it.
std::optional<Position> position(const frame_loop::FrameLoop& loop) {
  const sim::world::Simulation* world = loop.host.sim();
  if (!world) return std::nullopt;
  return Position{world->session.tick, world->session.binary_frame};
}

}  // namespace

TurnReport service_match_runtime(frame_loop::FrameLoop& loop, bool run_frames, bool extra_passes,
                                 bool may_run_while_lent) {
  TurnReport report;
  report.in_match = loop.host.installed() || loop.host.lent();
  if (!loop.host.pass_may_run(may_run_while_lent)) return report;

  const frame_pacer::Instant turn_start = loop.clocks->now();
  for (std::uint8_t pass = 0;; ++pass) {
    if (extra_passes) loop.pacer.begin_pass({.start = turn_start, .pass = pass, .catching_up = false});
    const auto before = position(loop);
    std::uint32_t result = 0;
    if (auto tick = sim_tick::take_threaded_tick(loop)) result |= sim_tick::finish_threaded_output(loop, *tick);
    if (run_frames && !loop.match.stopped) result |= sim_tick::advance_in_game_runtime(loop);
    const auto after = position(loop);
    ++report.passes;
    report.lent = report.lent || loop.host.lent();
    report.ran = report.ran || (result & frame_loop::kFrameRan) != 0;
    const bool advanced =
        before && after && (after->tick != before->tick || after->binary_frame != before->binary_frame);
    // A pass that collects one frame and runs another on the main thread moves the tick by 2, so
    // it counts as advanced but not exact.
    report.exact =
        before && after && after->tick == before->tick + 1 && after->binary_frame == before->binary_frame + 1;
    if (report.exact) ++report.exact_passes;

    if (!extra_passes || loop.host.lent() || !loop.host.installed() || loop.match.stopped || !advanced) break;
    const sim::world::Simulation* world = loop.host.sim();
    if (!world || sim_tick::frame_blocked(*world)) break;
    const auto elapsed = loop.clocks->now() - turn_start;
    if (pass + 1 >= frame_pacer::kMostPasses || elapsed >= frame_pacer::kTurnBudget) break;
    if (!loop.pacer.should_admit(loop.clocks->wall_ms(), sim_tick::local_pacing_inputs(loop), false)) break;
  }
  loop.pacer.end_turn();
  return report;
}

}  // namespace app::match_runtime::service_turn
