#pragma once

// The radio between objects: messages, replies and broadcasts, and the
// receiving animation of a contact. Answered by radio; until that owner lands,
// the composition root answers from sim::match::open_questions::OpenMovementRadio.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>

namespace sim::world {
class Simulation;
}  // namespace sim::world
namespace sim::world::frame_inputs {
struct FrameInputs;
}  // namespace sim::world::frame_inputs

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
