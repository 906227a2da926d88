/*
 * Turns fixed-length command record bytes into typed records and, for two kinds, typed records
 * back into bytes. Decoders share one layout: kind in byte 0, signed house in byte 2, frame in
 * bytes 3 to 6, and the kind's own data from byte 7. Each decoder tests the kind before trusting
 * an offset and gives nothing when the bytes break its rules; whether an object exists is left to
 * the caller. Targets travel as five-byte tokens, which the token helpers convert for the decoders
 * and for the mega-mission writer. No state is kept between calls.
 */
#include "sim/command/native_records.h"

#include <algorithm>

#include "rules/mission_data.h"

namespace sim::command {
namespace {

// The two non-null kinds a token can carry in its fifth byte, after the 32-bit value. These are
// token kinds, a separate numbering from the record kinds in byte 0, where 11 and 52 also occur.
constexpr std::uint8_t kObjectMark = 52;
constexpr std::uint8_t kCellMark = 11;

// Little-endian, assembled from unsigned bytes so that the result does not depend on the host's
// byte order and the top byte is never shifted into a sign bit. Bytes 255, 255, 255, 255 read as
// -1.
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

std::uint16_t read_u16(const RecordBytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

void write_u16(RecordBytes& b, std::size_t at, std::uint16_t value) {
  b[at] = static_cast<std::uint8_t>(value);
  b[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The cast makes bytes 128 to 255 negative, so 255 reads as house -1. Several decoders pass a
// negative house through, and their callers must test it.
std::int8_t house_of(const RecordBytes& b) { return static_cast<std::int8_t>(b[2]); }

// How a decoder reads a token's kind byte: strictly (null only as (0, 0)),
// with kind 0 null whatever the value, or with every unknown kind null.
enum class TokenReading : std::uint8_t { Strict, ZeroKindNull, AnyOtherNull };

// Applies the leniency first, then leaves the rest to target_from_token. Value 7 with kind 0 is
// refused under Strict but null under ZeroKindNull. Under AnyOtherNull a result is certain, since
// both marked kinds always convert; callers that dereference it unchecked rely on this.
std::optional<MegaMissionTarget> token_at(const RecordBytes& b, std::size_t at, TokenReading reading) {
  const std::int32_t value = read_i32(b, at);
  const std::uint8_t kind = b[at + 4];
  if (kind != kObjectMark && kind != kCellMark) {
    if (reading == TokenReading::AnyOtherNull || (reading == TokenReading::ZeroKindNull && kind == 0)) {
      return TargetNull{};
    }
  }
  return target_from_token(value, kind);
}

// Tests the half-open range from begin up to end, so an empty range passes. Callers must keep
// begin no greater than end and end within the record.
bool zero_from(const RecordBytes& b, std::size_t begin, std::size_t end) {
  return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(begin), b.begin() + static_cast<std::ptrdiff_t>(end),
                     [](std::uint8_t v) { return v == 0; });
}

}  // namespace

// A cell is packed as y * 1000 + x: value 45020 gives x 20 and y 45. Division truncates toward
// zero, so -1 gives x -1 and y 0. The result is not checked against any map size.
std::optional<MegaMissionTarget> target_from_token(std::int32_t value, std::uint8_t kind) {
  if (kind == kObjectMark) return TargetObject{value};
  if (kind == kCellMark)
    return TargetCell{static_cast<std::int16_t>(value % 1000), static_cast<std::int16_t>(value / 1000)};
  if (kind == 0 && value == 0) return TargetNull{};
  return std::nullopt;
}

// Inverse of target_from_token. Only a cell can fail here; objects and null always give a token,
// and write_into depends on that.
std::optional<TargetToken> target_token(const MegaMissionTarget& target) {
  if (const auto* object = std::get_if<TargetObject>(&target)) return TargetToken{object->id, kObjectMark};
  if (const auto* cell = std::get_if<TargetCell>(&target)) {
    // Computed with wrapping 32-bit arithmetic, as the record does.
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int32_t{cell->y}) * 1000u +
                                             static_cast<std::uint32_t>(std::int32_t{cell->x}));
    // Unpacks the value again and accepts only an exact round trip. Cell (1200, 3) packs to 4200,
    // which would read back as (200, 4), so it gives nothing rather than naming another cell.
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
  return StopRecord{read_i32(b, 3), *object, house_of(b)};
}

std::optional<RepairRecord> RepairRecord::decode(const RecordBytes& b) {
  if (b[0] != 21) return std::nullopt;
  const auto object = object_at(b, 7);
  if (!object) return std::nullopt;
  return RepairRecord{read_i32(b, 3), *object, house_of(b)};
}

// Three kinds share one layout and differ only in the action, so the kind byte selects it and the
// object token is read the same way for all.
std::optional<ObjectActionRecord> ObjectActionRecord::decode(const RecordBytes& b) {
  ObjectActionRecord::Action action{};
  switch (b[0]) {
    case 22:
      action = Action::Sell;
      break;
    case 17:
      action = Action::PrimaryFactory;
      break;
    case 49:
      action = Action::EjectBunker;
      break;
    default:
      return std::nullopt;
  }
  const auto object = object_at(b, 7);
  if (!object) return std::nullopt;
  return ObjectActionRecord{read_i32(b, 3), *object, house_of(b), action};
}

// Unwraps a record carried inside another: byte 7 is the target house, byte 8 the inner kind, and
// the inner data starts at 9. The result is rebuilt in the ordinary layout with the outer house
// and frame, the data moved down to offset 7 where that kind's decoder expects it. For inner kind
// 14, bytes 9 to 20 land on 7 to 18, the three values ProductionRecord reads. The inner data
// itself is not validated here.
std::optional<TargetHouseRecord> TargetHouseRecord::decode(const RecordBytes& b) {
  if (b[0] != 51 || house_of(b) < 0) return std::nullopt;
  const std::uint8_t inner = b[8];
  std::size_t length = 0;
  switch (inner) {
    case 11:
      length = 16;
      break;
    case 14:
    case 15:
    case 16:
    case 46:
      length = 12;
      break;
    case 18:
      length = 8;
      break;
    case 48:
      length = 21;
      break;
    case 50:
      length = 1;
      break;
    default:
      return std::nullopt;
  }
  // The filler after the inner data, up to offset 29, is zero; the 21 bytes
  // of a paid superweapon record fill it.
  if (!zero_from(b, 9 + length, 30)) return std::nullopt;
  TargetHouseRecord out;
  out.target = b[7];
  out.record[0] = inner;
  out.record[2] = b[2];
  std::copy_n(b.begin() + 3, 4, out.record.begin() + 3);
  std::copy_n(b.begin() + 9, length, out.record.begin() + 7);
  return out;
}

namespace {

// Shared by decode and encode, so a record that encodes also passes these checks when read back.
// The stage is tested as a number because decode casts it from a raw byte that may match no stage.
// A cancel must carry zero coordinates; other stages need both below 1024.
bool paid_super_admits(const PaidSuperRecord& r) {
  if (static_cast<std::uint8_t>(r.stage) > 2 || r.house < 0) return false;
  if (r.source < 0 || r.destination < 0 || r.source == r.destination || r.sequence == 0) return false;
  if (r.stage == PaidSuperRecord::Stage::Cancel) return r.x == 0 && r.y == 0;
  return r.x < 1024 && r.y < 1024;
}

}  // namespace

std::optional<PaidSuperRecord> PaidSuperRecord::decode(const RecordBytes& b) {
  if (b[0] != 48) return std::nullopt;
  PaidSuperRecord r;
  r.frame = read_i32(b, 3);
  r.house = house_of(b);
  r.stage = static_cast<Stage>(b[7]);
  r.source = read_i32(b, 8);
  r.destination = read_i32(b, 12);
  // The 64-bit sequence is stored low half first. Each half goes through an unsigned 32-bit type,
  // since sign extension of a low half with its top bit set would overwrite the high half.
  r.sequence = static_cast<std::uint32_t>(read_i32(b, 16)) | std::uint64_t{static_cast<std::uint32_t>(read_i32(b, 20))}
                                                                 << 32;
  r.x = read_u16(b, 24);
  r.y = read_u16(b, 26);
  if (!paid_super_admits(r)) return std::nullopt;
  return r;
}

std::optional<RecordBytes> PaidSuperRecord::encode(const PaidSuperRecord& r) {
  if (!paid_super_admits(r)) return std::nullopt;
  RecordBytes b{};
  b[0] = 48;
  b[2] = static_cast<std::uint8_t>(r.house);
  write_i32(b, 3, r.frame);
  b[7] = static_cast<std::uint8_t>(r.stage);
  write_i32(b, 8, r.source);
  write_i32(b, 12, r.destination);
  write_i32(b, 16, static_cast<std::int32_t>(static_cast<std::uint32_t>(r.sequence)));
  write_i32(b, 20, static_cast<std::int32_t>(static_cast<std::uint32_t>(r.sequence >> 32)));
  write_u16(b, 24, r.x);
  write_u16(b, 26, r.y);
  return b;
}

std::optional<ModuleMessageRecord> ModuleMessageRecord::decode(const RecordBytes& b) {
  if (b[0] != 52 || b[7] > 1) return std::nullopt;
  const std::size_t length = b[8];
  // Must come before the filler test: 9 + 96 is 105, the end of the tested range, and a longer
  // length would put its start past its end.
  if (length > 96) return std::nullopt;
  // Offsets 105 to 110 are not examined.
  if (!zero_from(b, 9 + length, 105)) return std::nullopt;
  ModuleMessageRecord r;
  r.data.assign(b.begin() + 9, b.begin() + 9 + static_cast<std::ptrdiff_t>(length));
  r.frame = read_i32(b, 3);
  r.house = house_of(b);
  r.source = b[7];
  return r;
}

std::optional<OnyxTrenchRedirectRecord> OnyxTrenchRedirectRecord::decode(const RecordBytes& b) {
  if (b[0] != 96) return std::nullopt;
  // Lenient tokens never fail.
  return OnyxTrenchRedirectRecord{*token_at(b, 7, TokenReading::AnyOtherNull),
                                  *token_at(b, 12, TokenReading::AnyOtherNull), read_i32(b, 3), house_of(b)};
}

std::optional<ArchiveRecord> ArchiveRecord::decode(const RecordBytes& b) {
  if (b[0] != 30) return std::nullopt;
  const auto object = object_at(b, 7);
  if (!object) return std::nullopt;
  return ArchiveRecord{*token_at(b, 12, TokenReading::AnyOtherNull), read_i32(b, 3), *object, house_of(b)};
}

// The four kinds share one layout, and only the event differs. The values and the house are taken
// as they stand, without range checks.
std::optional<ProductionRecord> ProductionRecord::decode(const RecordBytes& b) {
  ProductionEvent event{};
  switch (b[0]) {
    case 14:
      event = ProductionEvent::Produce;
      break;
    case 15:
      event = ProductionEvent::Suspend;
      break;
    case 16:
      event = ProductionEvent::Abandon;
      break;
    case 46:
      event = ProductionEvent::AbandonAll;
      break;
    default:
      return std::nullopt;
  }
  return ProductionRecord{read_i32(b, 3), read_i32(b, 7), read_i32(b, 11), read_i32(b, 15), house_of(b), event};
}

std::optional<PlaceRecord> PlaceRecord::decode(const RecordBytes& b) {
  if (b[0] != 11) return std::nullopt;
  return PlaceRecord{read_i32(b, 3),
                     read_i32(b, 7),
                     read_i32(b, 11),
                     read_i32(b, 15),
                     static_cast<std::int16_t>(read_u16(b, 19)),
                     static_cast<std::int16_t>(read_u16(b, 21)),
                     house_of(b)};
}

// Reads the record whatever its planning byte holds and keeps that byte in the result. The mission
// byte decides which order is built and which tokens must be null; a combination that fits none
// leaves the order empty, and the record is refused. The actor's sign is not checked.
std::optional<MegaMissionRecord> MegaMissionRecord::decode_planned(const RecordBytes& b) {
  const auto house = static_cast<std::int8_t>(b[2]);
  if (b[0] != 4 || house < 0) return std::nullopt;
  const auto actor = object_at(b, 7);
  if (!actor) return std::nullopt;
  const auto target = token_at(b, 14, TokenReading::Strict);
  const auto destination = token_at(b, 19, TokenReading::Strict);
  // Read more leniently than the other two, because write_into stores the actor's id under kind 0
  // when there is no third target. A strict reading would refuse such a record for any actor but
  // 0.
  const auto third = token_at(b, 24, TokenReading::ZeroKindNull);
  if (!target || !destination || !third) return std::nullopt;
  const bool target_null = std::holds_alternative<TargetNull>(*target);
  const bool destination_null = std::holds_alternative<TargetNull>(*destination);
  std::optional<MegaMissionOrder> order;
  switch (b[12]) {
    case 1:
      if (destination_null) order = OrderAttack{*target};
      break;
    case 2:
      // A move takes its goal from the destination token and must have no target. A null
      // destination matches neither branch below, so the record is refused.
      if (!target_null) break;
      if (const auto* cell = std::get_if<TargetCell>(&*destination)) order = OrderMove{cell->x, cell->y};
      if (const auto* object = std::get_if<TargetObject>(&*destination)) order = OrderMoveToObject{object->id};
      break;
    case 11:
      if (destination_null) order = OrderAreaGuard{*target};
      break;
    case 29:
      order = OrderAttackMove{*target, *destination};
      break;
    case 7:
    case 8:
    case 9:
    case 10:
    case 16:
    case 17:
    case 20:
    case 25:
      order = OrderMission{rules::mission_data::from_id(b[12]), *target, *destination};
      break;
    default:
      break;
  }
  if (!order) return std::nullopt;
  return MegaMissionRecord{*third, *order, read_i32(b, 3), *actor, house, b[29]};
}

// Accepts only immediate orders, those with a zero planning byte; decode_planned reads the others.
std::optional<MegaMissionRecord> MegaMissionRecord::decode(const RecordBytes& bytes) {
  auto record = decode_planned(bytes);
  if (record && record->planning != 0) return std::nullopt;
  return record;
}

// Returns the cell that cannot be packed, or nothing when no cell stood in the way. Bytes it does
// not name, such as 1, 13 and those from 30 on, keep what the caller's buffer held.
std::optional<TargetCell> MegaMissionRecord::write_into(const MegaMissionRecord& record, RecordBytes& b) {
  write_i32(b, 3, record.frame);
  // Without a valid house the record is marked with kind 0 and house 255, and only the frame is
  // written besides. The return is empty here too, so the caller must look at byte 0 to tell this
  // case from a written order.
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
  } else if (const auto* attack_move = std::get_if<OrderAttackMove>(&record.order)) {
    mission = 29;
    target = attack_move->target;
    destination = attack_move->destination;
  } else if (const auto* move = std::get_if<OrderMove>(&record.order)) {
    mission = 2;
    destination = TargetCell{move->x, move->y};
  } else if (const auto* to_object = std::get_if<OrderMoveToObject>(&record.order)) {
    mission = 2;
    destination = TargetObject{to_object->object};
  } else if (const auto* guard = std::get_if<OrderAreaGuard>(&record.order)) {
    mission = 11;
    target = guard->post;
  } else {
    const auto& other = std::get<OrderMission>(record.order);
    mission = static_cast<std::uint8_t>(other.mission);
    target = other.target;
    destination = other.destination;
  }
  // All three tokens are converted before any is written, so a cell that does not pack leaves the
  // bytes from 7 on untouched. The kind, house and frame have already been written by then.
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
  // Written as zero whatever the record's planning field holds, which marks the order as immediate
  // for decode.
  b[29] = 0;
  return std::nullopt;
}

}  // namespace sim::command
