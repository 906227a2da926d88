/*
 * Adapts the AI turn's mission calls to the authority's answers, holding no state beyond the
 * reference to them. Frames change from signed to unsigned on the way, and destinations change
 * from attack targets to navigation targets.
 */
#include "sim/mission/ai_authority.h"

#include <variant>

#include "sim/components/components.h"
#include "sim/mission/world_missions.h"
#include "util/log.h"

namespace sim::mission::world_missions {
namespace {

// A target that isn't an entity is read as a cell; std::get throws if the variant holds anything
// else.
components::NavTargetRef nav_target_of(const combat::attack_target::TargetKind& target) {
  if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&target)) {
    return components::NavTargetRef::object(entity->id);
  }
  const auto& cell = std::get<combat::attack_target::CellTarget>(target);
  return components::NavTargetRef::cell(cell.x, cell.y);
}

}  // namespace

// The frame is unused, since the answer depends on the world and the id alone.
bool AiMissionAuthority::queued_mission_commences(const Simulation& world, std::uint64_t id, std::int32_t) const {
  return answers_.queued_mission_commences(world, id);
}

void AiMissionAuthority::mission_queue_exact(Simulation& world, std::uint64_t id, std::int32_t mission,
                                             std::int32_t frame) {
  answers_.mission_queue_exact(world, id, mission, static_cast<std::uint32_t>(frame));
}

void AiMissionAuthority::clear_target_represented(Simulation& world, std::uint64_t id) {
  answers_.clear_target_represented(world, id);
}

void AiMissionAuthority::assign_target(Simulation& world, std::uint64_t id,
                                       const std::optional<combat::attack_target::TargetKind>& target) {
  answers_.assign_target(world, id, target);
}

void AiMissionAuthority::assign_destination(Simulation& world, std::uint64_t id,
                                            const combat::attack_target::TargetKind& destination) {
  answers_.assign_destination(world, id, nav_target_of(destination));
}

// The caller gets no result, so a refusal shows only as a debug log line and the turn goes on.
void AiMissionAuthority::queue_mission(Simulation& world, std::uint64_t id, std::int32_t mission) {
  if (auto queued = answers_.queue_mission_deferred(world, id, mission); !queued) {
    util::log::debug("tilmark_core::sim::mission::authority", "mission not queued: {}", queued.error().message());
  }
}

void AiMissionAuthority::mission_assign_exact(Simulation& world, std::uint64_t id, std::int32_t mission,
                                              std::int32_t frame) {
  answers_.mission_assign_exact(world, id, mission, static_cast<std::uint32_t>(frame));
}

}  // namespace sim::mission::world_missions
