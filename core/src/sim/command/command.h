#pragma once

// The currency of every change to a match: a command of one kind with its
// fields, and the envelope that binds it to the issuing house and the frame
// it executes on. The kinds keep their declared numbers in every form;
// the ones carried here are the unit orders of the match so far and the
// two kinds that carry a native command record whole.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "rules/mission_data.h"
#include "sim/combat/attack_target.h"
#include "util/error.h"

namespace sim::command {

using combat::attack_target::TargetKind;

// One native command record, its 111 bytes inline.
struct CommandRecord {
  std::array<std::uint8_t, 111> bytes{};
  friend bool operator==(const CommandRecord&, const CommandRecord&) = default;
};

struct Move {
  std::uint64_t entity_id = 0;
  std::uint16_t target_rx = 0;
  std::uint16_t target_ry = 0;
  friend bool operator==(const Move&, const Move&) = default;
};
struct MoveToObject {
  std::uint64_t entity_id = 0;
  std::uint64_t target_id = 0;
  friend bool operator==(const MoveToObject&, const MoveToObject&) = default;
};
struct Stop {
  std::uint64_t entity_id = 0;
  friend bool operator==(const Stop&, const Stop&) = default;
};
struct Attack {
  std::uint64_t attacker_id = 0;
  std::uint64_t target_id = 0;
  friend bool operator==(const Attack&, const Attack&) = default;
};
struct ForceAttackCell {
  std::uint64_t attacker_id = 0;
  std::uint16_t target_rx = 0;
  std::uint16_t target_ry = 0;
  friend bool operator==(const ForceAttackCell&, const ForceAttackCell&) = default;
};
struct ExitMatch {
  friend bool operator==(const ExitMatch&, const ExitMatch&) = default;
};
struct AttackMove {
  std::uint64_t entity_id = 0;
  std::optional<TargetKind> target;
  std::optional<TargetKind> destination;
  friend bool operator==(const AttackMove&, const AttackMove&) = default;
};
struct Guard {
  std::uint64_t entity_id = 0;
  std::optional<TargetKind> target;
  friend bool operator==(const Guard&, const Guard&) = default;
};
struct MegaMission {
  std::uint64_t entity_id = 0;
  rules::mission_data::MissionType mission = rules::mission_data::MissionType::None;
  std::optional<TargetKind> target;
  std::optional<TargetKind> destination;
  friend bool operator==(const MegaMission&, const MegaMission&) = default;
};
// A native planning record (waypoint planning or a planned mega-mission).
struct PlanningRecord {
  CommandRecord record;
  friend bool operator==(const PlanningRecord&, const PlanningRecord&) = default;
};
// A native record synchronised across peers; the house it concerns is the
// record's own sender byte.
struct SynchronizedRecord {
  CommandRecord record;
  friend bool operator==(const SynchronizedRecord&, const SynchronizedRecord&) = default;
};

using Command = std::variant<Move, MoveToObject, Stop, Attack, ForceAttackCell, ExitMatch, AttackMove, Guard,
                             MegaMission, PlanningRecord, SynchronizedRecord>;

// The native record a command carries whole, when it is one of the two
// record kinds.
const CommandRecord* carried_record(const Command& command);

// The kind's number in the saved form (its place among the 48 kinds).
std::uint32_t kind_index(const Command& command);
// The kind's name, as every serialized form spells it.
std::string_view kind_name(const Command& command);

// The object that acts in the command, when the kind names one.
std::optional<std::uint64_t> megamission_actor(const Command& command);

struct CommandEnvelope {
  // The interned name of the issuing house.
  std::uint32_t owner = 0;
  std::uint64_t execute_tick = 0;
  Command payload;
  friend bool operator==(const CommandEnvelope&, const CommandEnvelope&) = default;
};

// True when the list begins with every envelope of the prefix.
bool starts_with(std::span<const CommandEnvelope> list, std::span<const CommandEnvelope> prefix);

// The saved form: owner (u32), execute tick (u64), then the kind index
// (u32) and the kind's fields in declared order, little-endian. An optional
// target is a presence byte (0 or 1) and, when present, its variant index
// (u32: 0 entity, 1 cell) and fields; a mission is its signed 16-bit number;
// a record is its 111 bytes.
std::vector<std::uint8_t> encode(const CommandEnvelope& envelope);
// Reads exactly one saved envelope; an unknown kind, missing or extra bytes
// are errors.
util::Result<CommandEnvelope> decode(std::span<const std::uint8_t> bytes);

}  // namespace sim::command
