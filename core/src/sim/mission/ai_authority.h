#pragma once

// The mission authority as the AI turn asks for it: queue, commence, target
// and destination changes go through the authority's answers, so the AI's
// missions obey the same gates as orders do.

#include <cstdint>
#include <optional>

#include "sim/unit_ai/neighbours.h"

namespace sim::mission::world_missions {

class MissionAuthorityAnswers;

using unit_ai::Simulation;

class AiMissionAuthority final : public unit_ai::MissionAuthority {
 public:
  explicit AiMissionAuthority(MissionAuthorityAnswers& answers) : answers_(answers) {}

  bool queued_mission_commences(const Simulation& world, std::uint64_t id, std::int32_t frame) const override;
  void mission_queue_exact(Simulation& world, std::uint64_t id, std::int32_t mission, std::int32_t frame) override;
  void clear_target_represented(Simulation& world, std::uint64_t id) override;
  void assign_target(Simulation& world, std::uint64_t id,
                     const std::optional<combat::attack_target::TargetKind>& target) override;
  void assign_destination(Simulation& world, std::uint64_t id,
                          const combat::attack_target::TargetKind& destination) override;
  void queue_mission(Simulation& world, std::uint64_t id, std::int32_t mission) override;
  void mission_assign_exact(Simulation& world, std::uint64_t id, std::int32_t mission, std::int32_t frame) override;

 private:
  MissionAuthorityAnswers& answers_;
};

}  // namespace sim::mission::world_missions
