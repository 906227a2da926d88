#pragma once

// What the object turn and the owner change ask of radio, docking,
// transports, harvesters and aircraft. Calls run on the simulation thread with exclusive access to the
// world; an id is one the caller has just found stored.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/roles/forward.h"

namespace sim::roles {

class Radio {
 public:
  virtual ~Radio() = default;

  virtual void carryall_carry_cargo(Simulation& world, std::uint64_t id) = 0;
  // True when the aircraft left the map and was removed.
  virtual bool remove_aircraft_off_map(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  // The radio slot count when a walk begins and the contact in a slot.
  virtual std::size_t radio_slots(const Simulation& world, std::uint64_t id) const = 0;
  virtual std::optional<std::uint64_t> radio_contact(const Simulation& world, std::uint64_t id,
                                                     std::size_t slot) const = 0;
  virtual void transmit_to_first_contact(Simulation& world, std::uint64_t building, std::uint32_t message) = 0;
  virtual std::uint32_t transmit(Simulation& world, std::uint64_t from, std::uint64_t to, std::uint32_t message) = 0;
  virtual void transmit_object_message(Simulation& world, std::uint64_t from, std::uint64_t to,
                                       std::uint32_t message) = 0;
  virtual bool docked_at_dock_coord(const Simulation& world, std::uint64_t building, std::uint64_t contact) const = 0;
  virtual bool has_tether_partner(const Simulation& world, std::uint64_t id) const = 0;
  // Sets each one's tether partner to the other.
  virtual void link_tethers(Simulation& world, std::uint64_t a, std::uint64_t b) = 0;
};

}  // namespace sim::roles
