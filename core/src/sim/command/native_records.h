#pragma once

// Typed views of native 111-byte command records: the five-byte target
// token, the stop record and the mega-mission record. Decoders are pure
// functions of the bytes and yield nothing for a record of another form.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace sim::command {

using RecordBytes = std::array<std::uint8_t, 111>;

struct TargetNull {
  friend bool operator==(TargetNull, TargetNull) = default;
};
struct TargetObject {
  std::int32_t id = 0;
  friend bool operator==(TargetObject, TargetObject) = default;
};
struct TargetCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(TargetCell, TargetCell) = default;
};
using MegaMissionTarget = std::variant<TargetNull, TargetObject, TargetCell>;

struct TargetToken {
  std::int32_t value = 0;
  std::uint8_t kind = 0;
  friend bool operator==(TargetToken, TargetToken) = default;
};
// The token; none for a cell that has no token.
std::optional<TargetToken> target_token(const MegaMissionTarget& target);
std::optional<MegaMissionTarget> target_from_token(std::int32_t value, std::uint8_t kind);

struct StopRecord {
  std::int32_t frame = 0;
  std::int32_t object = 0;
  std::int8_t house = 0;
  static std::optional<StopRecord> decode(const RecordBytes& bytes);
  friend bool operator==(const StopRecord&, const StopRecord&) = default;
};

// The mega-mission orders carried so far.
struct OrderAttack {
  MegaMissionTarget target;
  friend bool operator==(const OrderAttack&, const OrderAttack&) = default;
};
struct OrderMove {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const OrderMove&, const OrderMove&) = default;
};
struct OrderMoveToObject {
  std::int32_t object = 0;
  friend bool operator==(const OrderMoveToObject&, const OrderMoveToObject&) = default;
};
using MegaMissionOrder = std::variant<OrderAttack, OrderMove, OrderMoveToObject>;

struct MegaMissionRecord {
  MegaMissionTarget third_target;
  MegaMissionOrder order;
  std::int32_t frame = 0;
  std::int32_t actor = 0;
  std::int8_t house = 0;
  // 0: an order to execute; 1 or 2: a waypoint-planning record.
  std::uint8_t planning = 0;

  static std::optional<MegaMissionRecord> decode_planned(const RecordBytes& bytes);
  // Only records with planning byte 0.
  static std::optional<MegaMissionRecord> decode(const RecordBytes& bytes);
  // Writes into a zero-filled buffer; a cell with no token ends the call
  // with that cell, the header already written.
  static std::optional<TargetCell> write_into(const MegaMissionRecord& record, RecordBytes& bytes);
  friend bool operator==(const MegaMissionRecord&, const MegaMissionRecord&) = default;
};

}  // namespace sim::command
