#pragma once

// Typed views of native 111-byte command records: the five-byte target
// token and one decoder per record family. Decoders are pure functions of
// the bytes and yield nothing for a record of another form.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace rules::mission_data {
enum class MissionType : std::int8_t;
}  // namespace rules::mission_data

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
// In the order of the target's kind numbers: 0 null, 1 cell, 2 object.
using MegaMissionTarget = std::variant<TargetNull, TargetCell, TargetObject>;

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

struct RepairRecord {
  std::int32_t frame = 0;
  std::int32_t object = 0;
  std::int8_t house = 0;
  static std::optional<RepairRecord> decode(const RecordBytes& bytes);
  friend bool operator==(const RepairRecord&, const RepairRecord&) = default;
};

// Sell (kind 22), primary factory (17) and eject bunker (49).
struct ObjectActionRecord {
  enum class Action : std::uint8_t { Sell = 0, PrimaryFactory = 1, EjectBunker = 2 };
  std::int32_t frame = 0;
  std::int32_t object = 0;
  std::int8_t house = 0;
  Action action = Action::Sell;
  static std::optional<ObjectActionRecord> decode(const RecordBytes& bytes);
  friend bool operator==(const ObjectActionRecord&, const ObjectActionRecord&) = default;
};

// A record that acts for the house at `target` (a position in the houses'
// array order): the inner record rebuilt with the outer house and frame.
struct TargetHouseRecord {
  std::uint8_t target = 0;
  RecordBytes record{};
  static std::optional<TargetHouseRecord> decode(const RecordBytes& bytes);
  friend bool operator==(const TargetHouseRecord&, const TargetHouseRecord&) = default;
};

// A stage of a paid two-stage superweapon.
struct PaidSuperRecord {
  enum class Stage : std::uint8_t { Begin = 0, Complete = 1, Cancel = 2 };
  std::uint64_t sequence = 0;
  std::int32_t frame = 0;
  std::int32_t source = 0;
  std::int32_t destination = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::int8_t house = 0;
  Stage stage = Stage::Begin;
  static std::optional<PaidSuperRecord> decode(const RecordBytes& bytes);
  // None for a record its decoder would refuse.
  static std::optional<RecordBytes> encode(const PaidSuperRecord& record);
  friend bool operator==(const PaidSuperRecord&, const PaidSuperRecord&) = default;
};

struct ModuleMessageRecord {
  std::vector<std::uint8_t> data;  // at most 96 bytes
  std::int32_t frame = 0;
  std::int8_t house = 0;
  std::uint8_t source = 0;  // 0 or 1
  static std::optional<ModuleMessageRecord> decode(const RecordBytes& bytes);
  friend bool operator==(const ModuleMessageRecord&, const ModuleMessageRecord&) = default;
};

struct OnyxTrenchRedirectRecord {
  MegaMissionTarget destination;
  MegaMissionTarget subject;
  std::int32_t frame = 0;
  std::int8_t house = 0;
  static std::optional<OnyxTrenchRedirectRecord> decode(const RecordBytes& bytes);
  friend bool operator==(const OnyxTrenchRedirectRecord&, const OnyxTrenchRedirectRecord&) = default;
};

// Sets the archived target of `object`.
struct ArchiveRecord {
  MegaMissionTarget target;
  std::int32_t frame = 0;
  std::int32_t object = 0;
  std::int8_t house = 0;
  static std::optional<ArchiveRecord> decode(const RecordBytes& bytes);
  friend bool operator==(const ArchiveRecord&, const ArchiveRecord&) = default;
};

enum class ProductionEvent : std::uint8_t { Produce = 0, Suspend = 1, Abandon = 2, AbandonAll = 3 };

struct ProductionRecord {
  std::int32_t frame = 0;
  std::int32_t rtti = 0;
  std::int32_t type_index = 0;
  std::int32_t naval = 0;
  std::int8_t house = 0;
  ProductionEvent event = ProductionEvent::Produce;
  static std::optional<ProductionRecord> decode(const RecordBytes& bytes);
  friend bool operator==(const ProductionRecord&, const ProductionRecord&) = default;
};

struct PlaceRecord {
  std::int32_t frame = 0;
  std::int32_t rtti = 0;
  std::int32_t type_index = 0;
  std::int32_t naval = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int8_t house = 0;
  static std::optional<PlaceRecord> decode(const RecordBytes& bytes);
  friend bool operator==(const PlaceRecord&, const PlaceRecord&) = default;
};

// The mega-mission orders, in the order of their kind numbers.
struct OrderAttack {
  MegaMissionTarget target;
  friend bool operator==(const OrderAttack&, const OrderAttack&) = default;
};
struct OrderAttackMove {
  MegaMissionTarget target;
  MegaMissionTarget destination;
  friend bool operator==(const OrderAttackMove&, const OrderAttackMove&) = default;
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
struct OrderAreaGuard {
  MegaMissionTarget post;
  friend bool operator==(const OrderAreaGuard&, const OrderAreaGuard&) = default;
};
struct OrderMission {
  rules::mission_data::MissionType mission{};
  MegaMissionTarget target;
  MegaMissionTarget destination;
  friend bool operator==(const OrderMission&, const OrderMission&) = default;
};
using MegaMissionOrder =
    std::variant<OrderAttack, OrderAttackMove, OrderMove, OrderMoveToObject, OrderAreaGuard, OrderMission>;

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

// Appends a copy of `command` to `staged` when it holds fewer than `limit`
// entries; false, the list unchanged, otherwise.
template <class Queued>
bool stage_megamission(std::vector<Queued>& staged, const Queued& command, std::size_t limit) {
  if (staged.size() >= limit) return false;
  staged.push_back(command);
  return true;
}

}  // namespace sim::command
