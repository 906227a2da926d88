#pragma once

// The control grants a match admitted: which network source may command
// which further house of the roster, and how far. Held by the scenario
// session; none outside a match with explicit grants.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/save_codec/forms.h"

namespace sim::session {

enum class ControlGrantLevel : std::uint8_t { FullControl, UnitsOnly };

struct ControlGrant {
  static constexpr std::string_view kSavedName = "ControlGrant";
  std::int8_t source = 0;
  // An index into the map's house roster.
  std::uint8_t house = 0;
  ControlGrantLevel level = ControlGrantLevel::FullControl;
  template <class V>
  void fields(V& v) {
    v.field("source", source);
    v.field("house", house);
    v.field("level", level);
  }
  friend bool operator==(const ControlGrant&, const ControlGrant&) = default;
};

// Grants sorted by source (signed) and then house; the level takes no part
// in the order.
struct ControlGrantTable {
  static constexpr std::string_view kSavedName = "ControlGrantTable";
  std::vector<ControlGrant> entries;
  std::uint64_t source_count = 0;
  template <class V>
  void fields(V& v) {
    v.field("entries", entries);
    v.field("source_count", source_count);
  }
  friend bool operator==(const ControlGrantTable&, const ControlGrantTable&) = default;
};

struct ControlAuthority {
  static constexpr std::string_view kSavedName = "ControlAuthority";
  std::optional<ControlGrantTable> delegated;
  template <class V>
  void fields(V& v) {
    v.field("delegated", delegated);
  }
  friend bool operator==(const ControlAuthority&, const ControlAuthority&) = default;
};

}  // namespace sim::session

template <>
struct util::save_codec::EnumForm<sim::session::ControlGrantLevel> {
  static constexpr std::string_view kName = "ControlGrantLevel";
  static constexpr std::array<std::string_view, 2> kVariants = {"FullControl", "UnitsOnly"};
};
