#pragma once

// Ground-unit destinations: the one operation through which a vehicle is
// given a new destination or has it taken away, the null destination, and
// the world coordinates of navigation targets for the route overlay and the
// tactical observer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/components/components.h"
#include "sim/movement/burrowing.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/world_null_destination.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::unit_destination {

using components::DriveCoord;
using components::NavTargetRef;

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::world::unit_destination";

// The operations of subsystems the world does not hold yet, beyond those of
// the null destination and of navigation coordinates. Each is called
// synchronously; radio messages in particular may change the actor, the
// object it heads for and the pending follow-ups before the caller reads
// them again.
class UnitDestinationServices : public world_null_destination::NullDestinationServices,
                                public movement::foot_coordinate::NavCoordinateHost {
 public:
  // Radio message to the sender's first radio contact; the reply (1 yes),
  // 0 when it has none.
  virtual std::uint8_t transmit_to_contact(std::uint64_t from, std::uint8_t message) = 0;
  // Whether the object is a carryall.
  virtual bool is_carryall(std::uint64_t id) const = 0;
  // The aircraft destination setter; its error ends the unit's destination.
  virtual frame_hosts::StepResult<> assign_aircraft_destination(std::uint64_t aircraft,
                                                                const std::optional<NavTargetRef>& destination) = 0;
  // Clears a refinery unload animation bound to the unit's old destination.
  virtual void clear_unload_anim_for_destination(std::uint64_t unit) = 0;
  // Whether the object's bunker links are not empty.
  virtual bool in_bunker(std::uint64_t id) const = 0;
  // Follow-up 63: releases the locomotor of the object the holder holds.
  virtual void queue_lift_release(std::uint64_t holder) = 0;
  // The burrowing adjustment of a destination with the queue-reset flag:
  // the destination to go on with and whether the NavQueue is to be
  // emptied; an error text when the unit cannot be adjusted.
  virtual util::Result<movement::burrowing::SetterAnswer> burrowing_setter_destination(
      std::uint64_t unit, const std::optional<NavTargetRef>& destination, bool reset_queue) = 0;
  // The tunnel locomotor's arm for a move target, and its move-to.
  virtual void unit_tunnel_arm(std::uint64_t unit, const NavTargetRef& target) = 0;
  virtual void tunnel_move_to(std::uint64_t unit, const DriveCoord& destination) = 0;
  // Queues the target in the unit's navigation list.
  virtual void queue_navigation_list(std::uint64_t unit, const NavTargetRef& target) = 0;
  // The hover move-to: 0 not a hover, 1 stored, 2 stored and restarted.
  virtual std::uint8_t hover_move_to(std::uint64_t unit, const DriveCoord& destination) = 0;
  // The hover path step that follows a restarted hover; its error text.
  virtual std::optional<std::string> hover_move_to_path_step(std::uint64_t unit) = 0;
  // The jumpjet move-to's outcome byte: 0, 1 or 2, or 255 when refused.
  virtual std::uint8_t jumpjet_move_to(std::uint64_t unit, const DriveCoord& destination) = 0;
  // The teleport move-to with the unit type's Harvester flag.
  virtual util::Result<bool> teleport_move_to(std::uint64_t unit, const DriveCoord& destination, bool harvester) = 0;
};

// Gives a Unit a new destination (absent to take it away). True when the
// destination was taken, was already in force, or was turned into a null
// destination on the way; false when the unit cannot take one (missing,
// dying, deployed, not a mover, or a kind without a move-to) and for an
// off-map cell, which leaves the unit as it was. An error of
// the world's follow-ups travels up unchanged.
frame_hosts::StepResult<bool> set_unit_destination(Simulation& world, std::uint64_t actor,
                                                   const std::optional<NavTargetRef>& destination,
                                                   frame_inputs::FrameInputs& inputs, bool reset_queue,
                                                   UnitDestinationServices& services);

// The null destination by category over the world's stores.
void assign_null_destination(Simulation& world, std::uint64_t actor, const rules::ruleset::RuleSet& rules,
                             world_null_destination::NullDestinationServices& services);

// The world coordinate a navigation target stands for, asked on behalf of
// the actor (none for nobody).
util::Result<DriveCoord> navigation_target_coordinate(const Simulation& world, const NavTargetRef& target,
                                                      std::optional<std::uint64_t> actor,
                                                      movement::foot_coordinate::NavCoordinateHost& host);

// The actor's bridge-aware navigation coordinate.
util::Result<DriveCoord> foot_navigation_coordinate(const Simulation& world, std::uint64_t actor);

}  // namespace sim::world::unit_destination
