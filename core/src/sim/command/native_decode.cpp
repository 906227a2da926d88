#include "sim/command/native_decode.h"

#include "sim/command/native_records.h"
#include "sim/entity_store/entity_store.h"
#include "sim/house/houses.h"
#include "sim/session/scenario_session.h"

namespace sim::command::native_decode {
namespace {

constexpr std::uint8_t kObjectMark = 52;
constexpr std::uint8_t kCellMark = 11;

std::int32_t read_i32(const RecordBytes& b, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 |
                                   std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24);
}

// The id of the object token at the offset, when the token is one.
std::optional<std::int32_t> object_token(const RecordBytes& b, std::size_t at) {
  if (b[at + 4] != kObjectMark) return std::nullopt;
  return read_i32(b, at);
}

// The non-negative id of an object token naming an existing object.
std::optional<std::uint64_t> existing_object(const entity_store::EntityStore& entities, const RecordBytes& b) {
  const auto id = object_token(b, 7);
  if (!id || *id < 0 || entities.get(static_cast<std::uint64_t>(*id)) == nullptr) return std::nullopt;
  return static_cast<std::uint64_t>(*id);
}

// A record token as a command target: none is absent; a cell off the
// unsigned coordinate range or a negative object id does not convert.
std::optional<std::optional<TargetKind>> command_target(const MegaMissionTarget& target) {
  if (const auto* cell = std::get_if<TargetCell>(&target)) {
    if (cell->x < 0 || cell->y < 0) return std::nullopt;
    return std::optional<TargetKind>{
        combat::attack_target::CellTarget{static_cast<std::uint16_t>(cell->x), static_cast<std::uint16_t>(cell->y)}};
  }
  if (const auto* object = std::get_if<TargetObject>(&target)) {
    if (object->id < 0) return std::nullopt;
    return std::optional<TargetKind>{combat::attack_target::EntityTarget{static_cast<std::uint64_t>(object->id)}};
  }
  return std::optional<TargetKind>{};
}

// The order of an immediate mega-mission record.
std::optional<Command> megamission_command(const MegaMissionRecord& r, std::uint64_t whom) {
  return std::visit(
      [&](const auto& order) -> std::optional<Command> {
        using O = std::decay_t<decltype(order)>;
        if constexpr (std::is_same_v<O, OrderAttack>) {
          if (const auto* cell = std::get_if<TargetCell>(&order.target)) {
            if (cell->x < 0 || cell->y < 0) return std::nullopt;
            return ForceAttackCell{whom, static_cast<std::uint16_t>(cell->x), static_cast<std::uint16_t>(cell->y)};
          }
          if (const auto* object = std::get_if<TargetObject>(&order.target)) {
            if (object->id < 0) return std::nullopt;
            return Attack{whom, static_cast<std::uint64_t>(object->id)};
          }
          return std::nullopt;
        } else if constexpr (std::is_same_v<O, OrderAttackMove>) {
          const auto target = command_target(order.target);
          const auto destination = command_target(order.destination);
          if (!target || !destination) return std::nullopt;
          return AttackMove{whom, *target, *destination};
        } else if constexpr (std::is_same_v<O, OrderMove>) {
          if (order.x < 0 || order.y < 0) return std::nullopt;
          return Move{whom, static_cast<std::uint16_t>(order.x), static_cast<std::uint16_t>(order.y)};
        } else if constexpr (std::is_same_v<O, OrderMoveToObject>) {
          if (order.object < 0) return std::nullopt;
          return MoveToObject{whom, static_cast<std::uint64_t>(order.object)};
        } else if constexpr (std::is_same_v<O, OrderAreaGuard>) {
          const auto post = command_target(order.post);
          if (!post) return std::nullopt;
          return Guard{whom, *post};
        } else {
          const auto target = command_target(order.target);
          const auto destination = command_target(order.destination);
          if (!target || !destination) return std::nullopt;
          return MegaMission{whom, order.mission, *target, *destination};
        }
      },
      r.order);
}

bool paid_super_valid(const RecordBytes& b) { return PaidSuperRecord::decode(b).has_value(); }

// Kinds 14, 15, 16, 46 (production), 11 (placement), 18 (superweapon
// launch), 51 (target house) and 96 (trench redirect) travel whole.
bool raw_kind(std::uint8_t kind) {
  switch (kind) {
    case 11:
    case 14:
    case 15:
    case 16:
    case 18:
    case 46:
    case 51:
    case 96:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::size_t> sender_house_slot(const scenario_session::ScenarioSession& session,
                                             const house::Houses& houses, std::int8_t sender) {
  if (sender < 0) return std::nullopt;
  std::size_t slot = static_cast<std::size_t>(sender);
  if (!session.shared_house_sources.empty()) {
    if (slot >= session.shared_house_sources.size()) return std::nullopt;
    slot = session.shared_house_sources[slot];
  }
  if (slot >= houses.order().size()) return std::nullopt;
  return slot;
}

std::optional<std::uint32_t> record_owner(const scenario_session::ScenarioSession& session, const house::Houses& houses,
                                          const RecordBytes& record) {
  const auto slot = sender_house_slot(session, houses, static_cast<std::int8_t>(record[2]));
  if (!slot) return std::nullopt;
  return houses.order()[*slot].value;
}

std::optional<CommandEnvelope> decode_native_command_record(const entity_store::EntityStore& entities,
                                                            const scenario_session::ScenarioSession& session,
                                                            const house::Houses& houses, const RecordBytes& record,
                                                            std::uint64_t execute_tick) {
  const auto owner = record_owner(session, houses, record);
  if (!owner) return std::nullopt;
  const auto envelope = [&](Command payload) { return CommandEnvelope{*owner, execute_tick, std::move(payload)}; };
  const auto raw = [&] { return envelope(SynchronizedRecord{CommandRecord{record}}); };
  const std::uint8_t kind = record[0];

  // The object-action kinds, the producer cycle and the archive record
  // decode by their first token; their commands (repair, primary factory,
  // sale, eject, producer focus, rally, archive target) are not carried
  // yet, except the archive record that travels whole.
  if (kind == 21 || kind == 17 || kind == 22 || kind == 49) return std::nullopt;
  if (kind == 50) return std::nullopt;
  if (kind == 30) {
    const auto object = object_token(record, 7);
    if (!object || *object < 0) return std::nullopt;
    const std::uint8_t destination = record[16];
    const std::int32_t destination_id = read_i32(record, 12);
    if (destination == kCellMark || (destination == kObjectMark && destination_id >= 0)) return std::nullopt;
    return raw();
  }
  // Records that travel whole.
  if (kind == 96 || raw_kind(kind)) return raw();
  if (kind == 10 && object_token(record, 7)) return raw();
  if (kind == 48 && paid_super_valid(record)) return raw();
  // Planning records.
  if (kind == 42 || kind == 43 || kind == 44 || (kind == 4 && (record[29] == 1 || record[29] == 2))) {
    return envelope(PlanningRecord{CommandRecord{record}});
  }
  if (kind == 6) {
    const auto object = existing_object(entities, record);
    if (!object) return std::nullopt;
    return envelope(Stop{*object});
  }
  if (kind == 4 && record[29] == 0) {
    const auto decoded = MegaMissionRecord::decode(record);
    if (!decoded || decoded->actor < 0) return std::nullopt;
    const auto whom = static_cast<std::uint64_t>(decoded->actor);
    if (entities.get(whom) == nullptr) return std::nullopt;
    // An order with a follow target travels whole to its application.
    if (!std::holds_alternative<TargetNull>(decoded->third_target)) return raw();
    auto command = megamission_command(*decoded, whom);
    if (!command) return std::nullopt;
    return envelope(std::move(*command));
  }
  if (kind == 19) return envelope(ExitMatch{});
  // Deploy, scatter, options, latency fudge, alliance, destruct, game speed,
  // player removal, cheer, module message, building power and wall sale:
  // their commands are not carried yet.
  return std::nullopt;
}

}  // namespace sim::command::native_decode
