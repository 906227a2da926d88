#pragma once

// The bridge records the zones read: one per bridge, its two endpoints,
// whether it stands and whether it is a high or a low bridge. Only high
// records cover cells.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "util/save_codec/forms.h"

namespace sim::pathfinding::bridge_records {

enum class BridgeRecordKind : std::uint8_t { High = 0, Low = 1 };

struct BridgeEndpointRecord {
  std::pair<std::uint16_t, std::uint16_t> endpoint_a;
  std::pair<std::uint16_t, std::uint16_t> endpoint_b;
  bool active = false;
  BridgeRecordKind bridge_kind = BridgeRecordKind::High;

  friend bool operator==(const BridgeEndpointRecord&, const BridgeEndpointRecord&) = default;

  static constexpr std::string_view kSavedName = "BridgeEndpointRecord";
  template <class V>
  void fields(V& v) {
    v.field("endpoint_a", endpoint_a);
    v.field("endpoint_b", endpoint_b);
    v.field("active", active);
    v.field("bridge_kind", bridge_kind);
  }
};

// A high record covers (x, y) with tolerance t: along y (equal endpoint x)
// a.y <= y <= b.y and |x - a.x| <= t; along x |y - a.y| <= t and
// a.x <= x <= b.x; every coordinate read as signed 16-bit.
constexpr bool covers(const BridgeEndpointRecord& record, std::int16_t x, std::int16_t y, std::uint16_t tolerance) {
  if (record.bridge_kind != BridgeRecordKind::High) return false;
  const std::int32_t ax = static_cast<std::int16_t>(record.endpoint_a.first);
  const std::int32_t ay = static_cast<std::int16_t>(record.endpoint_a.second);
  const std::int32_t bx = static_cast<std::int16_t>(record.endpoint_b.first);
  const std::int32_t by = static_cast<std::int16_t>(record.endpoint_b.second);
  const std::int32_t t = tolerance;
  const auto within = [t](std::int32_t d) { return d <= t && -d <= t; };
  if (ax == bx) return ay <= y && y <= by && within(x - ax);
  return within(y - ay) && ax <= x && x <= bx;
}

}  // namespace sim::pathfinding::bridge_records

template <>
struct util::save_codec::EnumForm<sim::pathfinding::bridge_records::BridgeRecordKind> {
  static constexpr std::string_view kName = "BridgeRecordKind";
  static constexpr std::array<std::string_view, 2> kVariants = {"High", "Low"};
};
