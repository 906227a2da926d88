/*
 * Keeps a world and its rules together, so that frames and presentation copies use the same rules
 * without the caller passing them.
 */
#include "sim/runtime/sim_runtime.h"

#include <utility>

#include "util/panic.h"

namespace sim::runtime {

SimRuntime::SimRuntime(world::Simulation world, std::shared_ptr<const rules::ruleset::RuleSet> rules)
    : world_(std::move(world)), rules_(std::move(rules)) {
  // Tests the member, since the parameter has been moved from. The other methods dereference the
  // rules without a check and rely on this one.
  if (!rules_) util::invariant_failed("a simulation runtime holds its rules");
}

std::expected<world::SimFrameOutput, world::FrameAdvanceError> SimRuntime::advance_frame(
    std::span<const world::EncodedCommand> commands, std::uint32_t tick_ms, bool skip_session_commands,
    world::FrameEffects effects) {
  return world_.advance_app_frame(commands, *rules_, tick_ms, skip_session_commands, std::move(effects));
}

SimRuntime SimRuntime::presentation_copy(std::optional<intern::InternedId> viewing_house,
                                         std::optional<SimRuntime> previous) {
  std::optional<world::Simulation> kept;
  // The old copy's world is handed on to the new copy, and the reset below releases the rest, its
  // rules reference included.
  if (previous) kept.emplace(std::move(previous->world_));
  previous.reset();
  return SimRuntime(world_.presentation_copy(viewing_house, std::move(kept)), rules_);
}

}  // namespace sim::runtime
