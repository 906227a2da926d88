#pragma once

// The JSON form of commands and envelopes: a kind without fields is its
// name as a string, any other kind an object of one member named for the
// kind whose value holds the fields in declared order. Integers are exact;
// members a record does not declare are skipped on reading. An envelope
// may also be the array [owner, execute_tick, payload], and the payload of
// an envelope an array of the kind's field values in declared order; a bare
// command's payload is always an object. A value outside its field's range
// is refused.

#include <nlohmann/json_fwd.hpp>

#include "sim/command/command.h"
#include "util/error.h"

namespace sim::command::command_json {

nlohmann::ordered_json write_command(const Command& command);
nlohmann::ordered_json write_envelope(const CommandEnvelope& envelope);

util::Result<Command> read_command(const nlohmann::ordered_json& value);
util::Result<CommandEnvelope> read_envelope(const nlohmann::ordered_json& value);

// An unsigned integer of the JSON value within [0, most]; `what` names the
// key in the error.
util::Result<std::uint64_t> read_unsigned(const nlohmann::ordered_json& value, std::string_view what,
                                          std::uint64_t most);

}  // namespace sim::command::command_json
