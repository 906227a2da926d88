#pragma once

// The mission authority's answers to the roles the object turn and the
// movement pass ask of it, over the match's movement wiring. Setter
// follow-ups wait in a list of their own until the world applies its
// follow-ups (`follow_ups_pending`, `apply_follow_ups`).

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "sim/mission/override.h"

namespace sim::world::movement_wiring {
class MovementNeighbours;
}
namespace sim::world::frame_inputs {
struct FrameInputs;
}
namespace sim::world::frame_error {
struct FrameAdvanceError;
}

namespace sim::mission::world_missions {

// The per-kind destination setters over the movement wiring. Without the
// frame's inputs the setters run with inputs of their own, whose effects
// are dropped. A failure of the world's movement is kept for the caller.
class WorldDestinationSetters final : public effects::DestinationSetters {
 public:
  WorldDestinationSetters(const rules::ruleset::RuleSet& rules, world::movement_wiring::MovementNeighbours& neighbours,
                          world::frame_inputs::FrameInputs* inputs);
  ~WorldDestinationSetters() override;

  void assign_null_destination(world::Simulation& world, std::uint64_t id) override;
  void set_unit_destination(world::Simulation& world, std::uint64_t id, const components::NavTargetRef& destination,
                            bool reset_queue) override;
  bool assign_infantry_destination(world::Simulation& world, std::uint64_t id,
                                   const components::NavTargetRef& destination) override;
  void assign_aircraft_destination(world::Simulation& world, std::uint64_t id,
                                   const components::NavTargetRef& destination) override;
  bool unit_setter_receiver(const world::Simulation& world, std::uint64_t id) const override;
  bool infantry_setter_receiver(const world::Simulation& world, std::uint64_t id) const override;
  bool infantry_destination_inputs_available(const world::Simulation& world, std::uint64_t id,
                                             const components::NavTargetRef& destination) const override;
  bool object_coordinate_available(const world::Simulation& world, std::uint64_t object) const override;

  // The first failure of a setter, taken.
  std::optional<world::frame_error::FrameAdvanceError> take_failure();
  // Whether the last unit setter took the destination.
  bool unit_destination_taken() const { return unit_taken_; }

 private:
  world::frame_inputs::FrameInputs& inputs();

  const rules::ruleset::RuleSet& rules_;
  world::movement_wiring::MovementNeighbours& neighbours_;
  world::frame_inputs::FrameInputs* inputs_;
  std::unique_ptr<world::frame_inputs::FrameInputs> own_inputs_;
  std::unique_ptr<world::frame_error::FrameAdvanceError> failure_;
  bool unit_taken_ = false;
};

class MissionAuthorityAnswers {
 public:
  // The movement wiring whose setters the answers use is read through the
  // pointer at each call, so a match that swaps its movement keeps them in
  // step; while it is null nothing is given a destination.
  MissionAuthorityAnswers(const rules::ruleset::RuleSet& rules,
                          world::movement_wiring::MovementNeighbours* const& neighbours)
      : rules_(rules), neighbours_(neighbours) {}

  // The object turn's questions.
  void clear_target_through_authority(world::Simulation& world, std::uint64_t id);
  void assign_null_destination(world::Simulation& world, std::uint64_t id);
  void mark_target_changed(world::Simulation& world, std::uint64_t id);
  void mission_queue_exact(world::Simulation& world, std::uint64_t id, std::int32_t mission, std::uint32_t frame);
  void mission_assign_exact(world::Simulation& world, std::uint64_t id, std::int32_t mission, std::uint32_t frame);

  // Commences a queued mission when the receiver is ready.
  void mission_host_promote(world::Simulation& world, std::uint64_t id, std::uint32_t frame);
  bool mission_ready_to_commence(const world::Simulation& world, std::uint64_t id) const;
  void mission_commence_exact(world::Simulation& world, std::uint64_t id, std::uint32_t frame);
  // The queue step on the stored receiver; a missing one is the error.
  std::expected<void, authority::MissionAuthorityError> queue_mission_deferred(world::Simulation& world,
                                                                               std::uint64_t id, std::int32_t mission);
  // Guard after a jumpjet's unload by lift, with the second readiness gate.
  void complete_unload_by_jumpjet_move(world::Simulation& world, std::uint64_t id);
  // The attack override on what blocks the way; its setters follow.
  void mission_override_movement_blocker(world::Simulation& world, std::uint64_t id, const effects::Target& target);

  // The AI turn's questions. The readiness of a queued mission; the
  // target assigned through the represented mission at once; the change of
  // the target to none, and a destination, as setter follow-ups once the
  // represented mission's preflight admits them.
  bool queued_mission_commences(const world::Simulation& world, std::uint64_t id) const;
  void assign_target(world::Simulation& world, std::uint64_t id, const effects::Target& target);
  void clear_target_represented(world::Simulation& world, std::uint64_t id);
  void assign_destination(world::Simulation& world, std::uint64_t id, const components::NavTargetRef& destination);

  // The movement pass's questions.
  bool class_setter_represents(const world::Simulation& world, std::uint64_t id) const;
  bool destination_available(const world::Simulation& world, std::uint64_t id,
                             const components::NavTargetRef& target) const;
  bool preflight_move(const world::Simulation& world, std::uint64_t id, const components::NavTargetRef& target) const;
  bool preflight_clear_target(const world::Simulation& world, std::uint64_t id) const;
  void deferred_destination_follow_up(const world::Simulation& world, const components::NavTargetRef& target,
                                      std::uint64_t id);
  void clear_target_follow_up(const world::Simulation& world, std::uint64_t id);

  // The setter follow-ups left by the calls above.
  bool follow_ups_pending() const { return !pending_.empty(); }
  std::expected<void, world::frame_error::FrameAdvanceError> apply_follow_ups(world::Simulation& world,
                                                                              world::frame_inputs::FrameInputs& inputs);

 private:
  const rules::ruleset::RuleSet& rules_;
  world::movement_wiring::MovementNeighbours* const& neighbours_;
  override_restore::SetterFollowUps pending_;
};

}  // namespace sim::mission::world_missions
