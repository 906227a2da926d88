#pragma once

// Native command records read back as commands when their frame comes, and
// the house a record speaks for. Readers keep no state: they read the
// entities, the session and the houses as they are at the moment of reading,
// and give nothing for a record that breaks a rule.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/command/command.h"

namespace sim::entity_store {
class EntityStore;
}
namespace sim::scenario_session {
struct ScenarioSession;
}
namespace sim::house {
class Houses;
}

namespace sim::command::native_decode {

using RecordBytes = std::array<std::uint8_t, 111>;

// The house slot (an index of the houses' array order) that a sender byte
// names: the byte itself, or, when the session lists shared house sources,
// the slot that list gives for it. Nothing for a negative byte, a source past
// the list, or a slot past the houses.
std::optional<std::size_t> sender_house_slot(const scenario_session::ScenarioSession& session,
                                             const house::Houses& houses, std::int8_t sender);

// The interned id of the house that sent the record (its sender byte, as
// above).
std::optional<std::uint32_t> record_owner(const scenario_session::ScenarioSession& session, const house::Houses& houses,
                                          const RecordBytes& record);

// The record as the envelope it executes as at `execute_tick`: owner the
// sender's house, the payload the command of the record's kind. Kinds that
// carry a house-level or synchronised effect come back whole as a
// `SynchronizedRecord`, planning kinds as a `PlanningRecord`. A record of a
// kind whose command this build does not carry gives nothing.
std::optional<CommandEnvelope> decode_native_command_record(const entity_store::EntityStore& entities,
                                                            const scenario_session::ScenarioSession& session,
                                                            const house::Houses& houses, const RecordBytes& record,
                                                            std::uint64_t execute_tick);

}  // namespace sim::command::native_decode
