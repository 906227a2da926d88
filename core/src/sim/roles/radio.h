#pragma once

// What the object turn and the owner change ask of radio, docking,
// transports, harvesters and aircraft. Calls run on the simulation thread with exclusive access to the
// world; an id is one the caller has just found stored.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/roles/forward.h"
#include "util/error.h"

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

// The movement pass's questions to the same owner.

namespace sim::roles {

class MovementRadio {
 public:
  virtual ~MovementRadio() = default;

  // Stops the receiving animation of a radio contact.
  virtual void stop_receiving_animation(std::uint64_t contact) = 0;
  // Delivers a radio message from one object to another; the reply (1 yes,
  // 10 no).
  virtual std::uint8_t transmit(std::uint64_t from, std::uint64_t to, std::uint8_t message) = 0;
  // Hands the radio message from the sender to the receiver; the reply.
  virtual std::uint32_t receive_radio(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                      std::uint64_t receiver, std::uint64_t from, std::uint32_t message) = 0;
  // Radio: a message to every occupied broadcast slot, in slot order.
  virtual void broadcast_radio_message(std::uint64_t from, std::uint8_t message) = 0;
};

}  // namespace sim::roles
