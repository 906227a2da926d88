#pragma once

// Radio transmission between objects of the world: the contact bookkeeping
// of Hello and OverOut on both sides, the tether messages and the shared
// object-message answers. Every transmission is synchronous and never
// fails: a missing sender or receiver gives Static (Negative for a Hello
// whose sender is gone).

#include <cstdint>

#include "sim/radio/radio_message.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_radio {

using radio::RadioArgument;
using radio::RadioMessage;

// An object-message code goes to the object-message receiver; any other
// code to the receiver's dispatcher, which answers Static for the codes
// whose handlers are not built.
RadioMessage transmit(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t from,
                      std::uint64_t to, RadioMessage message, const RadioArgument& argument = {});
// To the sender's first contact; Static without one.
RadioMessage transmit_to_contact(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t from,
                                 RadioMessage message, const RadioArgument& argument = {});
RadioMessage transmit_object_message(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t from,
                                     std::uint64_t to, RadioMessage message, const RadioArgument& argument = {});
// To every occupied slot in slot order; each slot is read just before its
// send, so a slot an earlier send emptied is skipped. Replies are ignored.
void broadcast_object_message(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t from,
                              RadioMessage message, const RadioArgument& argument = {});

// The receiver's side of an object message: the shared layers down to the
// base contact bookkeeping.
RadioMessage receive_object_message(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                    std::uint64_t receiver, bool sender_exists, std::uint64_t from,
                                    RadioMessage message, const RadioArgument& argument);

}  // namespace sim::match::world_radio
