#include "sim/command/native_records.h"

namespace sim::command {
namespace {

constexpr std::uint8_t kObjectMark = 52;
constexpr std::uint8_t kCellMark = 11;

std::int32_t read_i32(const RecordBytes& b, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 |
                                   std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24);
}

void write_i32(RecordBytes& b, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The signed object id at the offset, when the object mark follows it.
std::optional<std::int32_t> object_at(const RecordBytes& b, std::size_t at) {
  if (b[at + 4] != kObjectMark) return std::nullopt;
  return read_i32(b, at);
}

std::optional<MegaMissionTarget> token_at(const RecordBytes& b, std::size_t at, bool lenient_null) {
  const std::int32_t value = read_i32(b, at);
  const std::uint8_t kind = b[at + 4];
  if (lenient_null && kind == 0) return TargetNull{};
  return target_from_token(value, kind);
}

}  // namespace

std::optional<MegaMissionTarget> target_from_token(std::int32_t value, std::uint8_t kind) {
  if (kind == kObjectMark) return TargetObject{value};
  if (kind == kCellMark)
    return TargetCell{static_cast<std::int16_t>(value % 1000), static_cast<std::int16_t>(value / 1000)};
  if (kind == 0 && value == 0) return TargetNull{};
  return std::nullopt;
}

std::optional<TargetToken> target_token(const MegaMissionTarget& target) {
  if (const auto* object = std::get_if<TargetObject>(&target)) return TargetToken{object->id, kObjectMark};
  if (const auto* cell = std::get_if<TargetCell>(&target)) {
    // Computed with wrapping 32-bit arithmetic, as the record does.
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int32_t{cell->y}) * 1000u +
                                             static_cast<std::uint32_t>(std::int32_t{cell->x}));
    if (static_cast<std::int16_t>(v % 1000) == cell->x && static_cast<std::int16_t>(v / 1000) == cell->y) {
      return TargetToken{v, kCellMark};
    }
    return std::nullopt;
  }
  return TargetToken{};
}

std::optional<StopRecord> StopRecord::decode(const RecordBytes& b) {
  if (b[0] != 6) return std::nullopt;
  const auto object = object_at(b, 7);
  if (!object) return std::nullopt;
  return StopRecord{read_i32(b, 3), *object, static_cast<std::int8_t>(b[2])};
}

std::optional<MegaMissionRecord> MegaMissionRecord::decode_planned(const RecordBytes& b) {
  const auto house = static_cast<std::int8_t>(b[2]);
  if (b[0] != 4 || house < 0) return std::nullopt;
  const auto actor = object_at(b, 7);
  if (!actor) return std::nullopt;
  const auto target = token_at(b, 14, false);
  const auto destination = token_at(b, 19, false);
  const auto third = token_at(b, 24, true);
  if (!target || !destination || !third) return std::nullopt;
  const bool target_null = std::holds_alternative<TargetNull>(*target);
  const bool destination_null = std::holds_alternative<TargetNull>(*destination);
  std::optional<MegaMissionOrder> order;
  switch (b[12]) {
    case 1:
      if (destination_null) order = OrderAttack{*target};
      break;
    case 2:
      if (!target_null) break;
      if (const auto* cell = std::get_if<TargetCell>(&*destination)) order = OrderMove{cell->x, cell->y};
      if (const auto* object = std::get_if<TargetObject>(&*destination)) order = OrderMoveToObject{object->id};
      break;
    default:
      // Area guard, attack-move and the other missions are not carried yet.
      break;
  }
  if (!order) return std::nullopt;
  return MegaMissionRecord{*third, *order, read_i32(b, 3), *actor, house, b[29]};
}

std::optional<MegaMissionRecord> MegaMissionRecord::decode(const RecordBytes& bytes) {
  auto record = decode_planned(bytes);
  if (record && record->planning != 0) return std::nullopt;
  return record;
}

std::optional<TargetCell> MegaMissionRecord::write_into(const MegaMissionRecord& record, RecordBytes& b) {
  write_i32(b, 3, record.frame);
  if (record.house < 0) {
    b[0] = 0;
    b[2] = 255;
    return std::nullopt;
  }
  b[0] = 4;
  b[2] = static_cast<std::uint8_t>(record.house);
  std::uint8_t mission = 0;
  MegaMissionTarget target = TargetNull{};
  MegaMissionTarget destination = TargetNull{};
  if (const auto* attack = std::get_if<OrderAttack>(&record.order)) {
    mission = 1;
    target = attack->target;
  } else if (const auto* move = std::get_if<OrderMove>(&record.order)) {
    mission = 2;
    destination = TargetCell{move->x, move->y};
  } else {
    mission = 2;
    destination = TargetObject{std::get<OrderMoveToObject>(record.order).object};
  }
  std::array<TargetToken, 3> tokens{};
  const std::array<const MegaMissionTarget*, 3> targets = {&target, &destination, &record.third_target};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto token = target_token(*targets[i]);
    if (!token) return std::get<TargetCell>(*targets[i]);
    tokens[i] = *token;
  }
  // A null third target carries the actor's id.
  if (std::holds_alternative<TargetNull>(record.third_target)) tokens[2] = {record.actor, 0};
  write_i32(b, 7, record.actor);
  b[11] = kObjectMark;
  b[12] = mission;
  const std::array<std::size_t, 3> offsets = {14, 19, 24};
  for (std::size_t i = 0; i < 3; ++i) {
    write_i32(b, offsets[i], tokens[i].value);
    b[offsets[i] + 4] = tokens[i].kind;
  }
  b[29] = 0;
  return std::nullopt;
}

}  // namespace sim::command
