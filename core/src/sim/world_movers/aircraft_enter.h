#pragma once

// The world's side of the aircraft enter mission: an aircraft flying into a
// building or onto a cell, and a carryall delivering its cargo on arrival.
// The entity store, the occupancy grid and the terrain grid are the world's
// own; destinations, missions, radio, limbo, cargo chains and the carryall
// unload are reached through AircraftEnterServices.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/movement/building_coordinate.h"
#include "sim/movement/foot_mark.h"
#include "sim/world/frame_inputs.h"
#include "util/error.h"
#include "util/native_x87.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::aircraft_enter {

using components::DriveCoord;
using components::NavTargetRef;
using frame_inputs::FrameInputs;

// The largest step of the final approach on each axis, in leptons.
inline constexpr std::int32_t kApproachStep = 5;
// The mission value that queues none.
inline constexpr std::uint8_t kNoMission = 255;
inline constexpr std::int32_t kMissionMove = 2;
// Radio messages of the delivery.
inline constexpr std::uint32_t kRadioHello = 2;
inline constexpr std::uint32_t kRadioOverAndOut = 3;
inline constexpr std::uint32_t kRadioYes = 1;

// The NavCom as the enter mission sees it.
struct NavComKind {
  // 0 none, 1 a building (id set), 2 a cell or any other object (id set for
  // an object, also a missing one).
  std::uint8_t kind = 0;
  std::optional<std::uint64_t> id;
  friend bool operator==(const NavComKind&, const NavComKind&) = default;
};

// What the enter mission asks of the world for its aircraft. Calls run on
// the simulation thread inside the aircraft's mission visit; the aircraft
// exists for every call (a vanished aircraft is a broken invariant).
class EnterHost {
 public:
  virtual ~EnterHost() = default;
  // Whether the aircraft's type is AirportBound; false when it does not
  // resolve.
  virtual bool airport_bound() = 0;
  // A carryall's delivery on arrival: whether a cargo member was taken off
  // and either delivered or kept.
  virtual util::Result<bool> deliver_cargo() = 0;
  // Gives the aircraft no destination.
  virtual util::Result<void> clear_destination() = 0;
  // Moves the aircraft at most kApproachStep leptons on each axis toward
  // its NavCom's point; nothing without a NavCom.
  virtual void step_toward_nav_com() = 0;
  // Writes the mission leaf's transition-ready latch.
  virtual void set_transition_ready(std::uint8_t value) = 0;
  // Queues the mission (kNoMission for none), with the synchronous commence
  // when `commence` is set.
  virtual void queue(std::uint8_t mission, bool commence) = 0;
  // The flight height above the surface in leptons.
  virtual std::int32_t height() = 0;
  virtual NavComKind nav_com() = 0;
  // Writes the mission handler state.
  virtual void set_state(std::uint32_t value) = 0;
};

// What the host reaches outside the world record. Calls run on the
// simulation thread with exclusive access to the world; each may change the
// world before the caller reads it again.
class AircraftEnterServices {
 public:
  virtual ~AircraftEnterServices() = default;
  // Discovery, raw bits, track cell and receiving animation of the
  // occupation marks.
  virtual movement::foot_mark::FootMarkHost& mark_host() = 0;
  // What a building's dock coordinate reads of the rules and the art.
  virtual movement::building_coordinate::DockHost& dock_host() = 0;
  // ground_pose::target_get_coords: the world coordinate of the target;
  // none when nothing answers.
  virtual std::optional<DriveCoord> target_get_coords(const Simulation& world, const NavTargetRef& target) = 0;
  // ground_pose::foot_set_location_marked with the playfield bounds and the
  // world's scenario_init value: moves the object, lifting and re-placing
  // its cell marks.
  virtual void foot_set_location_marked(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                        const DriveCoord& at) = 0;
  // Simulation::assign_aircraft_destination; may queue follow-ups.
  virtual util::Result<void> assign_aircraft_destination(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                                         const std::optional<NavTargetRef>& destination) = 0;
  // authority::mission_queue_exact at the frame: queues the mission (none
  // for none), and commences it at once with `commence`.
  virtual void mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                   std::optional<std::int32_t> mission, bool commence, std::int32_t frame) = 0;
  // radio::transmit_object_message: the receiver's reply.
  virtual std::uint32_t transmit_radio(Simulation& world, FrameInputs& inputs, std::uint64_t from, std::uint64_t to,
                                       std::uint32_t message) = 0;
  // Simulation::techno_limbo_with_context with a limbo context made from
  // the frame's effects.
  virtual util::Result<void> techno_limbo(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // passenger::add_cargo_passenger_chain: the member and the passengers
  // chained to it enter the carrier's cargo with the size value.
  virtual void add_cargo_passenger_chain(Simulation& world, std::uint64_t carrier, std::uint64_t member,
                                         util::native_x87::NativeF64Bits size) = 0;
  // Simulation::carryall_unload.
  virtual util::Result<void> carryall_unload(Simulation& world, FrameInputs& inputs, std::uint64_t carryall) = 0;
  // airfield::aircraft_nearest_friendly_airfield_cell as a destination.
  virtual std::optional<NavTargetRef> nearest_friendly_airfield_cell(const Simulation& world,
                                                                     std::uint64_t aircraft) = 0;
};

// The host over one aircraft for one mission visit; owns nothing and looks
// the aircraft up by id at every call.
class WorldEnter final : public EnterHost {
 public:
  WorldEnter(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft, AircraftEnterServices& services)
      : world_(world), inputs_(inputs), aircraft_(aircraft), services_(services) {}

  bool airport_bound() override;
  util::Result<bool> deliver_cargo() override;
  util::Result<void> clear_destination() override;
  void step_toward_nav_com() override;
  void set_transition_ready(std::uint8_t value) override;
  void queue(std::uint8_t mission, bool commence) override;
  std::int32_t height() override;
  NavComKind nav_com() override;
  void set_state(std::uint32_t value) override;

 private:
  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t aircraft_;
  AircraftEnterServices& services_;
};

}  // namespace sim::world::aircraft_enter
