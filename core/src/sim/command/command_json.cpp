#include "sim/command/command_json.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace sim::command::command_json {
namespace {

using Json = nlohmann::ordered_json;

// The member of the object, or an error naming it.
util::Result<const Json*> member(const Json& object, std::string_view key) {
  const auto at = object.find(key);
  if (at == object.end()) return util::fail("missing key \"{}\"", key);
  return &*at;
}

template <class T>
util::Result<T> field(const Json& object, std::string_view key) {
  auto value = member(object, key);
  if (!value) return std::unexpected(std::move(value.error()));
  auto read = read_unsigned(**value, key, std::numeric_limits<T>::max());
  if (!read) return std::unexpected(std::move(read.error()));
  return static_cast<T>(*read);
}

Json write_target(const std::optional<TargetKind>& target) {
  if (!target) return Json(nullptr);
  Json out = Json::object();
  if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target)) {
    out["Entity"] = entity->id;
  } else {
    const auto& cell = std::get<combat::attack_target::CellTarget>(*target);
    out["Cell"] = Json::array({cell.x, cell.y});
  }
  return out;
}

Json write_record(const CommandRecord& record) {
  Json out = Json::array();
  for (const std::uint8_t byte : record.bytes) out.push_back(byte);
  return out;
}

// A missing member or null is no target.
util::Result<std::optional<TargetKind>> read_target(const Json& object, std::string_view key) {
  const auto at = object.find(key);
  if (at == object.end() || at->is_null()) return std::optional<TargetKind>{};
  if (!at->is_object() || at->size() != 1) return util::fail("\"{}\" is not a target", key);
  const std::string& kind = at->begin().key();
  const Json& value = at->begin().value();
  if (kind == "Entity") {
    auto id = read_unsigned(value, key, std::numeric_limits<std::uint64_t>::max());
    if (!id) return std::unexpected(std::move(id.error()));
    return std::optional<TargetKind>{combat::attack_target::EntityTarget{*id}};
  }
  if (kind == "Cell") {
    if (!value.is_array() || value.size() != 2) return util::fail("\"{}\" cell is not two coordinates", key);
    auto x = read_unsigned(value[0], key, std::numeric_limits<std::uint16_t>::max());
    if (!x) return std::unexpected(std::move(x.error()));
    auto y = read_unsigned(value[1], key, std::numeric_limits<std::uint16_t>::max());
    if (!y) return std::unexpected(std::move(y.error()));
    return std::optional<TargetKind>{
        combat::attack_target::CellTarget{static_cast<std::uint16_t>(*x), static_cast<std::uint16_t>(*y)}};
  }
  return util::fail("\"{}\" has unknown target kind \"{}\"", key, kind);
}

util::Result<rules::mission_data::MissionType> read_mission(const Json& object, std::string_view key) {
  auto value = member(object, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if ((*value)->is_string()) {
    const std::string& text = (*value)->get_ref<const std::string&>();
    for (std::size_t i = 0; i < rules::mission_data::kMissionNames.size(); ++i) {
      if (rules::mission_data::kMissionNames[i] == text) {
        return static_cast<rules::mission_data::MissionType>(static_cast<int>(i) - 1);
      }
    }
  }
  return util::fail("\"{}\" is not a mission name", key);
}

util::Result<CommandRecord> read_record(const Json& object, std::string_view key) {
  auto value = member(object, key);
  if (!value) return std::unexpected(std::move(value.error()));
  CommandRecord record;
  if (!(*value)->is_array() || (*value)->size() != record.bytes.size()) {
    return util::fail("\"{}\" is not an exact 111-byte command record", key);
  }
  for (std::size_t i = 0; i < record.bytes.size(); ++i) {
    auto byte = read_unsigned((**value)[i], key, 255);
    if (!byte) return std::unexpected(std::move(byte.error()));
    record.bytes[i] = static_cast<std::uint8_t>(*byte);
  }
  return record;
}

}  // namespace

util::Result<std::uint64_t> read_unsigned(const Json& value, std::string_view what, std::uint64_t most) {
  if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    return util::fail("\"{}\" is not an unsigned integer", what);
  }
  const std::uint64_t v = value.get<std::uint64_t>();
  if (v > most) return util::fail("\"{}\" is {}, above its largest value {}", what, v, most);
  return v;
}

Json write_command(const Command& command) {
  return std::visit(
      [&](const auto& c) -> Json {
        using C = std::decay_t<decltype(c)>;
        Json fields = Json::object();
        if constexpr (std::is_same_v<C, ExitMatch>) {
          return Json(std::string(kind_name(command)));
        } else {
          if constexpr (std::is_same_v<C, Move>) {
            fields["entity_id"] = c.entity_id;
            fields["target_rx"] = c.target_rx;
            fields["target_ry"] = c.target_ry;
          } else if constexpr (std::is_same_v<C, MoveToObject>) {
            fields["entity_id"] = c.entity_id;
            fields["target_id"] = c.target_id;
          } else if constexpr (std::is_same_v<C, Stop>) {
            fields["entity_id"] = c.entity_id;
          } else if constexpr (std::is_same_v<C, Attack>) {
            fields["attacker_id"] = c.attacker_id;
            fields["target_id"] = c.target_id;
          } else if constexpr (std::is_same_v<C, ForceAttackCell>) {
            fields["attacker_id"] = c.attacker_id;
            fields["target_rx"] = c.target_rx;
            fields["target_ry"] = c.target_ry;
          } else if constexpr (std::is_same_v<C, AttackMove>) {
            fields["entity_id"] = c.entity_id;
            fields["target"] = write_target(c.target);
            fields["destination"] = write_target(c.destination);
          } else if constexpr (std::is_same_v<C, Guard>) {
            fields["entity_id"] = c.entity_id;
            fields["target"] = write_target(c.target);
          } else if constexpr (std::is_same_v<C, MegaMission>) {
            fields["entity_id"] = c.entity_id;
            fields["mission"] = std::string(rules::mission_data::name(c.mission));
            fields["target"] = write_target(c.target);
            fields["destination"] = write_target(c.destination);
          } else if constexpr (std::is_same_v<C, PlanningRecord> || std::is_same_v<C, SynchronizedRecord>) {
            fields["record"] = write_record(c.record);
          }
          Json tagged = Json::object();
          tagged[std::string(kind_name(command))] = std::move(fields);
          return tagged;
        }
      },
      command);
}

Json write_envelope(const CommandEnvelope& envelope) {
  Json out = Json::object();
  out["owner"] = envelope.owner;
  out["execute_tick"] = envelope.execute_tick;
  out["payload"] = write_command(envelope.payload);
  return out;
}

util::Result<Command> read_command(const Json& value) {
  if (value.is_string()) {
    if (value.get_ref<const std::string&>() == "ExitMatch") return Command{ExitMatch{}};
    return util::fail("unknown command kind \"{}\"", value.get_ref<const std::string&>());
  }
  if (!value.is_object() || value.size() != 1) return util::fail("a command is a kind name or an object of one kind");
  const std::string& kind = value.begin().key();
  const Json& f = value.begin().value();
  if (!f.is_object()) return util::fail("the fields of {} are not an object", kind);
  auto fail_in = [&](util::Error e) -> util::Result<Command> { return std::unexpected(std::move(e).context(kind)); };
#define TILMARK_FIELD(var, type, key) \
  auto var = field<type>(f, key);     \
  if (!var) return fail_in(std::move(var.error()));
  if (kind == "Move") {
    TILMARK_FIELD(id, std::uint64_t, "entity_id")
    TILMARK_FIELD(rx, std::uint16_t, "target_rx")
    TILMARK_FIELD(ry, std::uint16_t, "target_ry")
    return Command{Move{*id, *rx, *ry}};
  }
  if (kind == "MoveToObject") {
    TILMARK_FIELD(id, std::uint64_t, "entity_id")
    TILMARK_FIELD(target, std::uint64_t, "target_id")
    return Command{MoveToObject{*id, *target}};
  }
  if (kind == "Stop") {
    TILMARK_FIELD(id, std::uint64_t, "entity_id")
    return Command{Stop{*id}};
  }
  if (kind == "Attack") {
    TILMARK_FIELD(id, std::uint64_t, "attacker_id")
    TILMARK_FIELD(target, std::uint64_t, "target_id")
    return Command{Attack{*id, *target}};
  }
  if (kind == "ForceAttackCell") {
    TILMARK_FIELD(id, std::uint64_t, "attacker_id")
    TILMARK_FIELD(rx, std::uint16_t, "target_rx")
    TILMARK_FIELD(ry, std::uint16_t, "target_ry")
    return Command{ForceAttackCell{*id, *rx, *ry}};
  }
#define TILMARK_READ(var, reader, key) \
  auto var = reader(f, key);           \
  if (!var) return fail_in(std::move(var.error()));
  if (kind == "AttackMove") {
    TILMARK_FIELD(id, std::uint64_t, "entity_id")
    TILMARK_READ(target, read_target, "target")
    TILMARK_READ(destination, read_target, "destination")
    return Command{AttackMove{*id, *target, *destination}};
  }
  if (kind == "Guard") {
    TILMARK_FIELD(id, std::uint64_t, "entity_id")
    TILMARK_READ(target, read_target, "target")
    return Command{Guard{*id, *target}};
  }
  if (kind == "MegaMission") {
    TILMARK_FIELD(id, std::uint64_t, "entity_id")
    TILMARK_READ(mission, read_mission, "mission")
    TILMARK_READ(target, read_target, "target")
    TILMARK_READ(destination, read_target, "destination")
    return Command{MegaMission{*id, *mission, *target, *destination}};
  }
  if (kind == "PlanningRecord") {
    TILMARK_READ(record, read_record, "record")
    return Command{PlanningRecord{*record}};
  }
  if (kind == "SynchronizedRecord") {
    TILMARK_READ(record, read_record, "record")
    return Command{SynchronizedRecord{*record}};
  }
#undef TILMARK_READ
#undef TILMARK_FIELD
  return util::fail("unknown command kind \"{}\"", kind);
}

util::Result<CommandEnvelope> read_envelope(const Json& value) {
  if (!value.is_object()) return util::fail("a command envelope is an object");
  CommandEnvelope e;
  auto owner = field<std::uint32_t>(value, "owner");
  if (!owner) return std::unexpected(std::move(owner.error()));
  auto tick = field<std::uint64_t>(value, "execute_tick");
  if (!tick) return std::unexpected(std::move(tick.error()));
  auto payload = member(value, "payload");
  if (!payload) return std::unexpected(std::move(payload.error()));
  auto command = read_command(**payload);
  if (!command) return std::unexpected(std::move(command.error()));
  e.owner = *owner;
  e.execute_tick = *tick;
  e.payload = std::move(*command);
  return e;
}

}  // namespace sim::command::command_json
