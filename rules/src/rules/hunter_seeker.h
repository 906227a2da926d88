/*
 * Plain record of one weapon's hunter-seeker values, with a member visitor for saving and a
 * comparison by value.
 */
#pragma once

// A super weapon's hunter-seeker settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules::hunter_seeker {

struct HunterSeekerSettings {
  std::optional<std::string> unit_type;
  std::vector<std::string> buildings;
  std::int32_t max_count = 0;
  bool random_only = false;

  static constexpr std::string_view kSavedName = "HunterSeekerSettings";
  template <class V>
  void fields(V& v) {
    v.field("unit_type", unit_type);
    v.field("buildings", buildings);
    v.field("max_count", max_count);
    v.field("random_only", random_only);
  }
  // The defaulted comparison takes in a new member by itself, but fields() has to be extended by
  // hand.
  friend bool operator==(const HunterSeekerSettings&, const HunterSeekerSettings&) = default;
};

}  // namespace rules::hunter_seeker
