/*
 * Saved state that compares member by member and hands its members to any visitor under fixed
 * names.
 */
#pragma once

// A gap generator's runtime.

#include <cstdint>
#include <map>
#include <string_view>

#include "sim/intern/intern.h"

namespace sim::world::gap_generator {

struct GapGeneratorRuntime {
  // Ordered by id, so visiting order does not depend on insertion order.
  std::map<intern::InternedId, std::uint32_t> viewers;
  bool supercharged = false;
  friend bool operator==(const GapGeneratorRuntime&, const GapGeneratorRuntime&) = default;

  static constexpr std::string_view kSavedName = "GapGeneratorRuntime";
  template <class V>
  void fields(V& v) {
    v.field("viewers", viewers);
    v.field("supercharged", supercharged);
  }
};

}  // namespace sim::world::gap_generator
