#pragma once

// The orders the Fly locomotor obeys on the world: power-off, stop, the
// start of a landing and of a take-off, an air destination coordinate, the
// move-to by locomotor kind, the pad departure that goes with a new aircraft
// destination, the building under a coordinate and the waypoint edge of an
// object's house. The world's own stores are read and written directly;
// the follow-up queues, missions, radio, houses, airfields, planning and the
// jumpjet orders are reached through FlyOrderServices.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/intern/intern.h"
#include "sim/locomotion/fly_height.h"
#include "sim/world/frame_inputs.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::fly_orders {

using components::DriveCoord;
using components::NavTargetRef;
using frame_inputs::FrameInputs;
using locomotion::fly_height::FlyRuntime;

inline constexpr std::uint8_t kRadioOverAndOut = 3;

// What the fly orders reach outside the world's stores. Calls run on the
// simulation thread with exclusive access to the world and may change it
// before the caller reads it again; an id that names no stored object gets
// the neutral answer (false, none, 0).
class FlyOrderServices {
 public:
  virtual ~FlyOrderServices() = default;

  // Follow-ups: the length of the world's call follow-up list, and the four
  // kinds these orders queue, appended in call order. Applying the stop
  // clears the Fly destination of a flying object; the destination calls
  // the aircraft destination setter with the carried target (none clears);
  // the power-off completion zeroes fall_counter and clears powered; the
  // idle puts the object into its idle mode.
  virtual std::size_t follow_up_count(const Simulation& world) const = 0;
  virtual void queue_stop(Simulation& world, std::uint64_t id) = 0;
  virtual void queue_destination(Simulation& world, std::uint64_t id, const std::optional<NavTargetRef>& target) = 0;
  virtual void queue_power_off_completion(Simulation& world, std::uint64_t id) = 0;
  virtual void queue_idle(Simulation& world, std::uint64_t id) = 0;

  // Aircraft: whether the aircraft may leave the map (in the playfield with
  // an overfly target, or without a target outside the paradrop missions;
  // then its team's outside-playfield state, else its mission_only flag).
  virtual bool aircraft_may_leave_map(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const = 0;
  // Airfields: the nearest friendly airfield cell as a destination; none
  // when there is none.
  virtual std::optional<NavTargetRef> nearest_friendly_airfield_cell(Simulation& world, FrameInputs& inputs,
                                                                     std::uint64_t id) = 0;
  // Attack cells: the cell near the given one from which the aircraft is to
  // attack, as a navigation target (a cell or an object).
  virtual std::optional<NavTargetRef> find_attack_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                       const NavTargetRef& near) = 0;
  // Landing base: the landing-base height of an aircraft in leptons.
  virtual std::int32_t landing_base(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const = 0;

  // Planning: whether the object's next planned order was started.
  virtual bool planning_start_actor(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Jumpjets: the jumpjet move-to order and its answer (1: lift-off); the
  // end of the Unload mission that a lift-off completes.
  virtual std::int32_t run_jumpjet_order(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                         const DriveCoord& coordinate) = 0;
  virtual void jumpjet_lift_ends_unload(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Radio: a numbered message to the sender's first contact; the reply.
  virtual std::uint8_t transmit_object_message_to_contact(Simulation& world, FrameInputs& inputs, std::uint64_t from,
                                                          std::uint8_t message) = 0;

  // Houses: the waypoint edge byte of the owner's house; none when the
  // house does not exist.
  virtual std::optional<std::uint8_t> house_waypoint_edge(const Simulation& world, intern::InternedId owner) const = 0;
};

// The Fly runtime of an object whose locomotor kind and runtime both say
// Fly; null otherwise.
const FlyRuntime* fly_runtime(const game_entity::GameEntity& object);
FlyRuntime* fly_runtime_mut(game_entity::GameEntity& object);

// The power-off of a Fly object. A moving one starts a crash spin of 20 to
// 30 steps (the rate drawn first, then its side: left below 50 of 0..99,
// both from the scenario generator) and is stopped; true when the stop
// queued a follow-up, after which the power-off completion is queued too.
// False when the caller is to clear powered itself, and for an object that
// is not moving (no draws) or not Fly.
bool fly_power_off(Simulation& world, FrameInputs& inputs, std::uint64_t id, FlyOrderServices& services);

// Stops a moving aircraft: queues the stop at cell (0, 0), otherwise the
// destination of the nearest friendly airfield (Attack mission) or of the
// attack cell near its cell, brought onto the playfield edge when it may
// not leave the map. An empty answer is queued as the destination none,
// which clears it. Always true.
bool fly_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t id, FlyOrderServices& services);

// Starts the landing of a Fly object, unless the planning layer starts its
// next order (outside the Enter mission). True when an AirportBound
// aircraft away from the building it is in radio contact with was sent to
// idle instead.
bool begin_fly_landing(Simulation& world, FrameInputs& inputs, std::uint64_t id, FlyOrderServices& services);

// Starts the take-off of a Fly object that is not warping: the flight level
// as target height, the air tracking, the secondary facing, the AuxSound1.
bool begin_fly_takeoff(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

// The movement and blocked timers an air coordinate starts.
struct PathTimers {
  std::int32_t start_frame = 0;
  std::int32_t blocked_duration = 0;
};

// Takes the coordinate as the object's air destination; false when it is
// zero, the locomotor is not powered, the object is warping, or a landing
// Fly object is given its destination cell again.
bool move_air_coordinate(Simulation& world, FrameInputs& inputs, std::uint64_t id, const DriveCoord& coordinate,
                         const std::optional<PathTimers>& timers, FlyOrderServices& services);

// The move-to of any aircraft-like object by its locomotor kind: the
// jumpjet order, the rocket move-to, else the air coordinate. True for a
// jumpjet or rocket, which take the order themselves; false for an object
// not in the store.
bool aircraft_locomotor_move_to(Simulation& world, FrameInputs& inputs, std::uint64_t id, const DriveCoord& coordinate,
                                FlyOrderServices& services);

// The departure from a repair or reload pad that goes with every new
// aircraft destination: the aircraft on such a pad is powered, and says
// over-and-out to the pad when it is its contact and not the new target.
void aircraft_pad_departure(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                            const std::optional<NavTargetRef>& target, FlyOrderServices& services);

// The first building on the ground layer of the coordinate's cell (the
// terrain grid's canonical cell when there is one).
std::optional<std::uint64_t> fly_building_at(const Simulation& world, const DriveCoord& coordinate);

// The waypoint edge of the object's house; 0 when the object or its house
// does not exist.
std::uint8_t aircraft_house_waypoint_edge(const Simulation& world, std::uint64_t id, const FlyOrderServices& services);

}  // namespace sim::world::fly_orders
