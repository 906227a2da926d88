#pragma once

// The movement step of Drive and Ship units: whether the unit arms its next
// track, trims its path behind a moving NavCom, asks for a path (batched or
// at once) and what it does when none is found (ask the cell ahead, give
// way, spend a retry, stop or take the next waypoint); the body turn, the
// stop with the next waypoint, and the track-state read-out of the point
// runner and the track marks.

#include <cstdint>
#include <optional>

#include "sim/locomotion/track_process.h"
#include "sim/movement/track_path.h"
#include "sim/world_movers/track_arming.h"

namespace sim::entity_store {
class EntityStore;
}

namespace sim::world::track_requests {

using components::DriveCoord;
using frame_inputs::FrameInputs;
using track_arming::NullDestinationHost;
using track_arming::TrackCell;
using track_context::TrackMoveContext;

// What the movement step and arming reach in subsystems the world does not
// hold yet, beyond the arming services. Every call names the actor the
// caller has just found stored.
class TrackRequestServices : public track_arming::TrackArmingServices {
 public:
  // mission_handlers::enter_idle_mode: puts the unit into its idle mission,
  // which takes its next queued waypoint; answers what the mission answers.
  virtual bool enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t actor) = 0;
  // Whether the unit's spawn manager has a launched missile out.
  virtual bool spawn_manager_has_launched(const Simulation& world, std::uint64_t actor) = 0;
  // object_entry::foot_can_enter_with_facts: the entry answer (0 to 7) for
  // the cell with the facing octant and the unit's height level at the
  // cell; its error text is passed on.
  virtual util::Result<std::uint8_t> foot_can_enter_ahead(Simulation& world, std::uint64_t actor, TrackCell cell,
                                                          std::uint8_t octant, std::int32_t level) = 0;
  // Whether the unit holds a live radio contact.
  virtual bool has_live_radio_contact(const Simulation& world, std::uint64_t actor) = 0;

  // The path tail's questions; each has the contract of the
  // track_path::TrackArmHost method of the same name.
  virtual bool steady(const Simulation& world, std::uint64_t id) = 0;
  virtual bool class_setter_represents(const Simulation& world, std::uint64_t id) = 0;
  virtual bool destination_available(const Simulation& world, std::uint64_t id,
                                     const components::NavTargetRef& target) = 0;
  virtual bool preflight_move(Simulation& world, std::uint64_t id, const components::NavTargetRef& target) = 0;
  virtual void deferred_destination_follow_up(Simulation& world, const components::NavTargetRef& target,
                                              std::uint64_t id) = 0;
  virtual std::uint8_t can_fire_at_target(const Simulation& world, std::uint64_t id) = 0;
  virtual void team_scan_limit(Simulation& world, std::uint64_t id) = 0;
  virtual bool preflight_clear_target(Simulation& world, std::uint64_t id) = 0;
  virtual void clear_target_follow_up(Simulation& world, std::uint64_t id) = 0;
};

// The path tail's world: NavCom, retarget mark and motion from the world's
// own stores, missions, teams and follow-ups through the services.
class WorldTrackArmHost final : public movement::track_path::TrackArmHost {
 public:
  WorldTrackArmHost(Simulation& world, TrackRequestServices& services) : world_(world), services_(services) {}

  bool steady(std::uint64_t id) const override;
  bool class_setter_represents(const game_entity::GameEntity& entity) const override;
  bool destination_available(const game_entity::GameEntity& entity,
                             const components::NavTargetRef& target) const override;
  void clear_navcom(std::uint64_t id) override;
  bool preflight_move(std::uint64_t id, const components::NavTargetRef& target) override;
  void deferred_destination_follow_up(const components::NavTargetRef& target, std::uint64_t id) override;
  bool is_moving(const game_entity::GameEntity& entity) const override;
  std::uint8_t can_fire_at_target(const game_entity::GameEntity& entity) const override;
  void retarget_after_stop(std::uint64_t id) override;
  void team_scan_limit(std::uint64_t id) override;
  bool preflight_clear_target(std::uint64_t id) override;
  void clear_target_follow_up(std::uint64_t id) override;

 private:
  Simulation& world_;
  TrackRequestServices& services_;
};

// The movement step of one object turn; errors are broken invariants.
util::Result<bool> track_process_movement(Simulation& world, const TrackMoveContext& context,
                                          TrackRequestServices& services, NullDestinationHost& null_destination);

// The unit needs a path: offers the request to the batch or searches now.
util::Result<bool> track_no_queue_arm(Simulation& world, const TrackMoveContext& context,
                                      TrackRequestServices& services, NullDestinationHost& null_destination);

// The answers of continue_track_path_request.
inline constexpr std::uint8_t kArmFromPath = 0;
inline constexpr std::uint8_t kDoneThisTurn = 1;
inline constexpr std::uint8_t kActorGone = 2;

util::Result<std::uint8_t> continue_track_path_request(Simulation& world, FrameInputs& inputs, std::uint64_t actor,
                                                       bool found, TrackRequestServices& services,
                                                       NullDestinationHost& null_destination);

// Asks the cell ahead; true when the unit stopped or took its next
// waypoint instead.
util::Result<bool> answer_track_ahead_cell(Simulation& world, FrameInputs& inputs, std::uint64_t actor, TrackCell cell,
                                           std::uint8_t octant, TrackRequestServices& services,
                                           NullDestinationHost& null_destination);
util::Result<bool> answer_track_ally_cell(Simulation& world, FrameInputs& inputs, std::uint64_t actor, TrackCell cell,
                                          TrackRequestServices& services, NullDestinationHost& null_destination);

// Clears the track head; with a queued waypoint the unit takes it through
// its idle mission (that answer), otherwise it gets a null destination
// (false). An error of the follow-ups it applies travels up.
util::Result<bool> stop_or_take_next_waypoint(Simulation& world, FrameInputs& inputs, std::uint64_t actor,
                                              TrackRequestServices& services, NullDestinationHost& null_destination);

// Turns the body toward `facing` from the facing reached at `frame`.
void track_do_turn(std::int32_t frame, substrate::ObjectSubstrate& substrate, std::uint64_t actor,
                   std::uint16_t facing);

struct TrackState {
  locomotion::track_process::TrackProgress progress;
  // (0, 0, 0) when the runtime has none.
  DriveCoord destination;
  DriveCoord position;
  friend bool operator==(const TrackState&, const TrackState&) = default;
};
// None without the selected Drive (Ship with `ship`) runtime or its
// progress.
std::optional<TrackState> track_state(const substrate::ObjectSubstrate& substrate, std::uint64_t actor, bool ship);

// A unit chasing a live Unit or Infantry NavCom within 23 cells has its
// path end after as many steps as the distance in cells; answers whether it
// was in reach.
bool trim_path_for_object_navcom(substrate::ObjectSubstrate& substrate, std::uint64_t actor,
                                 const DriveCoord& coordinate);
// The same test without the change, for the parallel movement pass.
bool trim_path_for_object_navcom_needed(const entity_store::EntityStore& store, std::uint64_t actor,
                                        const DriveCoord& coordinate);

}  // namespace sim::world::track_requests
