#pragma once

// Neutral answers of the mission authority's questions for tests that run a
// module without a match: nothing has a represented setter, no destination
// is available, the preflights refuse, nothing is ready to commence, and
// queueing, commencing, promoting, overriding, the setter follow-ups and
// the idle entry change nothing. A fake derives from them and overrides what it watches.

#include <cstdint>
#include <expected>
#include <optional>

#include "sim/locomotion/track_fresh.h"
#include "sim/roles/missions.h"

namespace neutral_missions {

using sim::roles::FrameInputs;
using sim::roles::Simulation;
using NavTargetRef = sim::components::NavTargetRef;
using MissionType = rules::mission_data::MissionType;

class NeutralMovementMissions : public virtual sim::roles::MovementMissions {
 public:
  void mission_override_movement_blocker(Simulation&, std::uint64_t,
                                         const sim::locomotion::track_fresh::MovementBlocker&) override {}
  bool class_setter_represents(const Simulation&, std::uint64_t) override { return false; }
  bool destination_available(const Simulation&, std::uint64_t, const NavTargetRef&) override { return false; }
  bool preflight_move(Simulation&, std::uint64_t, const NavTargetRef&) override { return false; }
  void deferred_destination_follow_up(Simulation&, const NavTargetRef&, std::uint64_t) override {}
  bool preflight_clear_target(Simulation&, std::uint64_t) override { return false; }
  void clear_target_follow_up(Simulation&, std::uint64_t) override {}
  void mission_host_promote(Simulation&, std::uint64_t, std::uint32_t) override {}
  void mission_assign_exact(std::uint64_t, std::optional<MissionType>) override {}
  void mission_queue_exact(std::uint64_t, MissionType) override {}
  std::expected<void, util::Error> queue_mission_deferred(std::uint64_t, std::int32_t) override { return {}; }
  void queue_aircraft_mission(std::uint64_t, MissionType) override {}
  bool mission_ready_to_commence(const Simulation&, std::uint64_t) const override { return false; }
  void mission_commence_exact(Simulation&, FrameInputs&, std::uint64_t) override {}
  void complete_unload_by_jumpjet_move(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  util::Result<void> infantry_pending_deploy_stop_callback(Simulation&, FrameInputs&, std::uint64_t) override {
    return {};
  }
};

}  // namespace neutral_missions
