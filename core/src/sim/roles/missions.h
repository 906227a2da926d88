#pragma once

// What the object turn asks of unit AI and missions: the sleep gate, the AI
// visit, the steady shortcut, the mission duties after the move, and the
// mind control, missions and targets the owner change resets. Calls
// run on the simulation thread with exclusive access to the world, except
// the const questions, which may also be asked while plans are computed.
// Each takes an id the caller has just found stored and answers its
// neutral value for one that is gone. Calls marked "queues follow-ups" may
// leave follow-ups, which the caller applies next.

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "sim/roles/forward.h"
#include "util/error.h"

namespace sim::roles {

class Missions {
 public:
  virtual ~Missions() = default;

  // The sleep gate and the AI visit of the AI stage.
  virtual world::object_turn::SleeperAnswer visit_sleeper(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void finish_sleep_check(Simulation& world, std::uint64_t id, const world::object_turn::SavedSleepCheck& check,
                                  std::optional<std::uint64_t> owner_hash) = 0;
  virtual std::uint64_t owner_state_hash(const Simulation& world, const FrameInputs& inputs) const = 0;
  virtual void sleep_after_turn(Simulation& world, std::uint64_t id) = 0;
  virtual StepResult<world::object_turn::ChangeFlags> ai_visit(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t id) = 0;
  // The steady shortcut.
  virtual bool steady_unchanged(const Simulation& world, std::uint64_t id) const = 0;
  virtual void count_steady(Simulation& world, world::object_turn::SteadyCount count) = 0;
  virtual std::uint64_t steady_check(Simulation& world, std::uint64_t id) = 0;
  virtual std::optional<world::object_turn::SavedSleepCheck> sleep_check(Simulation& world, std::uint64_t id,
                                                                         std::uint64_t steady) = 0;
  virtual void stage_step(Simulation& world, std::uint64_t id) = 0;

  // The mission duties after the move.
  virtual void foot_idle_scatter(Simulation& world, std::uint64_t id) = 0;
  virtual void unit_ai_clear_harvesting(Simulation& world, std::uint64_t id) = 0;
  // Queues follow-ups.
  virtual void unit_update_visceroid(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The spawn manager's stage of a drone.
  virtual void wrap_drone_stage(Simulation& world, std::uint64_t id) = 0;
  virtual void object_ai_post_movement_promote(Simulation& world, std::uint64_t id) = 0;
  // Both queue follow-ups.
  virtual void unit_ai_seek_repair(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void unit_ai_nudge_off_refinery_pad(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  virtual std::optional<std::uint64_t> mind_controller(const Simulation& world, std::uint64_t id) const = 0;
  virtual void free_unit(Simulation& world, FrameInputs& inputs, std::uint64_t controller, std::uint64_t id) = 0;
  virtual void clear_original_owner(Simulation& world, std::uint64_t id) = 0;
  virtual void clear_house_controller(Simulation& world, std::uint64_t id) = 0;
  virtual bool unit_deploying(const Simulation& world, std::uint64_t id) const = 0;
  // Clears the attack target through the mission authority when its
  // preflight admits it.
  virtual void clear_target_through_authority(Simulation& world, std::uint64_t id) = 0;
  virtual void assign_null_destination(Simulation& world, std::uint64_t id) = 0;
  // Sets the target-changed mark and clears the base-defence archive target.
  virtual void mark_target_changed(Simulation& world, std::uint64_t id) = 0;
  virtual bool weapons_factory_unloading(const Simulation& world, std::uint64_t id) const = 0;
  virtual void mission_queue_exact(Simulation& world, std::uint64_t id, std::uint32_t mission,
                                   std::uint32_t binary_frame) = 0;
  virtual void mission_assign_exact(Simulation& world, std::uint64_t id, std::uint32_t mission) = 0;
  virtual bool has_weapons_factory_contact(const Simulation& world, std::uint64_t id) const = 0;
  virtual void enter_idle_mode(Simulation& world, std::uint64_t id) = 0;
  virtual bool has_spawn_manager(const Simulation& world, std::uint64_t id) const = 0;
  virtual void kill_all_spawns(Simulation& world, std::uint64_t id) = 0;
  // The object's spawn manager gives up its targets; nothing without one.
  virtual void clear_all_spawn_targets(Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles

// The movement pass's questions to the same owner.
namespace sim::locomotion::track_fresh::blocker {
struct Cell;
struct Object;
}  // namespace sim::locomotion::track_fresh::blocker
namespace sim::movement::walk_admission {
struct RepresentedRequest;
}  // namespace sim::movement::walk_admission
namespace sim::movement::walk_admission::blocker {
struct Code;
struct Object;
struct WallCell;
}  // namespace sim::movement::walk_admission::blocker
namespace rules::mission_data {
enum class MissionType : std::int8_t;
}  // namespace rules::mission_data
namespace sim::world::aircraft_destination {
struct ExitAnswer;
struct ExitInputs;
struct HuntInputs;
struct PatrolAnswer;
}  // namespace sim::world::aircraft_destination

namespace sim::roles {

class MovementMissions {
 public:
  virtual ~MovementMissions() = default;

  // The mission authority's override of what blocks a fresh track, as
  // TrackFreshHost states it.
  virtual void mission_override_movement_blocker(
      world::Simulation& world, std::uint64_t mover,
      const std::variant<locomotion::track_fresh::blocker::Object, locomotion::track_fresh::blocker::Cell>&
          blocker) = 0;
  // mission_handlers::enter_idle_mode: puts the unit into its idle mission,
  // which takes its next queued waypoint; answers what the mission answers.
  virtual bool enter_idle_mode(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                               std::uint64_t actor) = 0;
  // The path tail's questions; each has the contract of the
  // track_path::TrackArmHost method of the same name.
  virtual bool steady(const world::Simulation& world, std::uint64_t id) = 0;
  virtual bool class_setter_represents(const world::Simulation& world, std::uint64_t id) = 0;
  virtual bool destination_available(const world::Simulation& world, std::uint64_t id,
                                     const components::NavTargetRef& target) = 0;
  virtual bool preflight_move(world::Simulation& world, std::uint64_t id, const components::NavTargetRef& target) = 0;
  virtual void deferred_destination_follow_up(world::Simulation& world, const components::NavTargetRef& target,
                                              std::uint64_t id) = 0;
  virtual void team_scan_limit(world::Simulation& world, std::uint64_t id) = 0;
  virtual bool preflight_clear_target(world::Simulation& world, std::uint64_t id) = 0;
  virtual void clear_target_follow_up(world::Simulation& world, std::uint64_t id) = 0;
  // Whether the aircraft may leave the map (as the cell arrival and the fly
  // orders ask it).
  virtual bool aircraft_may_leave_map(const world::Simulation& world, std::uint64_t id) const = 0;
  // Scatters the infantryman in place with a null destination; the scatter's
  // answer or its error.
  virtual std::expected<bool, util::Error> infantry_scatter_null(world::Simulation& world,
                                                                 world::frame_inputs::FrameInputs& inputs,
                                                                 std::uint64_t id) = 0;
  // Queues the deployment follow-up of a unit marked for deployment that
  // is not dying.
  virtual void mcv_deploy_per_cell(world::Simulation& world, std::uint64_t id) = 0;
  // A queued mission that may commence becomes current from the frame.
  virtual void mission_host_promote(world::Simulation& world, std::uint64_t id, std::uint32_t frame) = 0;
  // The mission authority: assign exactly (none for no mission), queue
  // exactly.
  virtual void mission_assign_exact(std::uint64_t id, std::optional<rules::mission_data::MissionType> mission) = 0;
  virtual void mission_queue_exact(std::uint64_t id, rules::mission_data::MissionType mission) = 0;
  // Sets the record's assigned-navigation flag: the unit was given its
  // NavCom here, of its own accord.
  virtual void set_assigned_navigation(world::Simulation& world, std::uint64_t id) = 0;
  // Missions: queues the mission with the mission layer's exact queue call
  // in the mode (0 or 1); starts a slave's hunt. Both queue follow-ups.
  virtual void mission_queue_exact(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                                   std::int32_t mission, std::uint8_t mode) = 0;
  virtual void begin_slave_hunt(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                std::uint64_t id) = 0;
  // Queues the mission for the existing object, deferred.
  virtual std::expected<void, util::Error> queue_mission_deferred(std::uint64_t id, std::int32_t mission) = 0;
  // Trims the path toward the navigation target; whether it trimmed.
  virtual bool trim_path_for_object_navcom(world::Simulation& world, std::uint64_t id,
                                           const components::DriveCoord& toward) = 0;
  // Whether the walker has the right of way into a slave deposit.
  virtual bool walk_priority(const world::Simulation& world, std::uint64_t id) = 0;
  // The stop callback of an infantryman with a deployment pending; may
  // queue follow-ups; its error text is passed on.
  virtual util::Result<void> infantry_pending_deploy_stop_callback(world::Simulation& world,
                                                                   world::frame_inputs::FrameInputs& inputs,
                                                                   std::uint64_t id) = 0;
  // The infantry action sequencer's Do action request: true when the action
  // changed; may queue follow-ups; its error text is passed on.
  virtual util::Result<bool> infantry_do_action(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                std::uint64_t id, std::int32_t action, bool force,
                                                bool random_start) = 0;
  // Leaves the walker's represented target.
  virtual util::Result<void> leave_target_represented(world::Simulation& world, std::uint64_t id) = 0;
  // The jumpjet infantry's destination, as
  // infantry_destination::InfantryDestinationServices states it.
  virtual util::Result<std::optional<components::NavTargetRef>> prepare_jumpjet_destination(
      world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
      const components::NavTargetRef& target, bool hover_attack) = 0;
  // The walk answers' mission questions: the override of what blocks a walker,
  // the preflight of a represented request (the request to carry, or its
  // refusal text) and the represented-request follow-up (kind 64).
  virtual void override_walk_blocker(
      world::Simulation& world, std::uint64_t id,
      const std::variant<movement::walk_admission::blocker::Object, movement::walk_admission::blocker::WallCell,
                         movement::walk_admission::blocker::Code>& blocker) = 0;
  virtual util::Result<movement::walk_admission::RepresentedRequest> preflight_represented(
      world::Simulation& world, std::uint64_t id, const movement::walk_admission::RepresentedRequest& request) = 0;
  virtual void append_represented_request(std::uint64_t id,
                                          const movement::walk_admission::RepresentedRequest& request) = 0;
  // Commences the object's mission when it is ready; may queue follow-ups.
  virtual void commence_mission_if_ready(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                         std::uint64_t id) = 0;
  virtual bool aircraft_may_leave_map(const world::Simulation& world, const world::frame_inputs::FrameInputs& inputs,
                                      std::uint64_t id) const = 0;
  // Whether the object's next planned order was started.
  virtual bool planning_start_actor(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                    std::uint64_t id) = 0;
  // Whether the aircraft's team moves outside the playfield.
  virtual bool team_moving_outside_playfield(const world::Simulation& world, std::uint64_t id) const = 0;
  // A deferred mission queue, whether a queued mission may commence, its
  // commencement, and the aircraft's idle mode with the flag.
  virtual void queue_aircraft_mission(std::uint64_t id, rules::mission_data::MissionType mission) = 0;
  virtual bool mission_ready_to_commence(const world::Simulation& world, std::uint64_t id) const = 0;
  virtual void mission_commence_exact(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                      std::uint64_t id) = 0;
  virtual void aircraft_enter_idle_mode(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                        std::uint64_t id, bool flag) = 0;
  // The aircraft mission visits; each answers its result.
  virtual StepResult<std::int32_t> move_visit(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                              std::uint64_t id) = 0;
  virtual StepResult<std::int32_t> carryall_move_visit(world::Simulation& world,
                                                       world::frame_inputs::FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<std::int32_t> enter_visit(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                               std::uint64_t id) = 0;
  virtual StepResult<world::aircraft_destination::ExitAnswer> exit_visit(
      world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
      const world::aircraft_destination::ExitInputs& exit) = 0;
  virtual StepResult<std::int32_t> hunt_visit(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                              std::uint64_t id,
                                              const world::aircraft_destination::HuntInputs& hunt) = 0;
  virtual StepResult<world::aircraft_destination::PatrolAnswer> patrol_visit(world::Simulation& world,
                                                                             world::frame_inputs::FrameInputs& inputs,
                                                                             std::uint64_t id, std::uint32_t step) = 0;
  // Whether the object is a member of a team.
  virtual bool in_team(const world::Simulation& world, std::uint64_t id) const = 0;
  // The mission authority's preflights of the owner's mission effects and
  // destination, and the destination applied; the last queues follow-ups.
  virtual bool preflight_represented(world::Simulation& world, std::uint64_t owner) = 0;
  virtual bool preflight_destination(world::Simulation& world, std::uint64_t owner) = 0;
  virtual void apply_destination(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                 std::uint64_t owner, const components::NavTargetRef& target) = 0;
  // infantry_action::infantry_do_action_from with the action; its error.
  // Queues follow-ups.
  virtual util::Result<void> infantry_do_action(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                std::uint64_t owner, std::int32_t action) = 0;
  // The chrono warp's destination cell given through the mission authority,
  // and the walker's immediate destination.
  virtual util::Result<void> chrono_destination_cell(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                     std::uint64_t id, std::int16_t cell_x, std::int16_t cell_y) = 0;
  virtual util::Result<void> chrono_immediate_destination(world::Simulation& world,
                                                          world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                                                          const components::DriveCoord& point) = 0;
  // Completes an Unload mission by a jumpjet move; queues follow-ups.
  virtual void complete_unload_by_jumpjet_move(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                               std::uint64_t id) = 0;
};

}  // namespace sim::roles
