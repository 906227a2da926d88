/*
 * Holds a country's paradrop settings as plain data that can be saved, compared and copied whole
 * from a parent country.
 */
#pragma once

// A country's Onyx paradrop settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_country_paradrop {

struct OnyxCountryParadrop {
  std::optional<std::string> parachute_anim;
  std::optional<std::string> aircraft;
  std::vector<std::string> types;
  std::vector<std::int32_t> counts;

  static constexpr std::string_view kSavedName = "OnyxCountryParadrop";
  template <class V>
  void fields(V& v) {
    // The saved names are separate strings, so renaming a member need not change the name handed
    // to the visitor.
    v.field("parachute_anim", parachute_anim);
    v.field("aircraft", aircraft);
    v.field("types", types);
    v.field("counts", counts);
  }
  friend bool operator==(const OnyxCountryParadrop&, const OnyxCountryParadrop&) = default;

  // Replaces all four fields, even with unset or empty ones, so values the child held before the
  // call are lost.
  void inherit_from(const OnyxCountryParadrop& parent) { *this = parent; }
};

}  // namespace rules::onyx_country_paradrop
