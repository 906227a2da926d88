#pragma once

// Crushing immunity kept by the crew and survivor rules.

#include <cstdint>
#include <string_view>

namespace sim::crew_survival {

struct CrushImmunity {
  std::int32_t value = 0;
  friend bool operator==(const CrushImmunity&, const CrushImmunity&) = default;

  static constexpr std::string_view kSavedName = "CrushImmunity";
  template <class V>
  void fields(V& v) {
    v.field("value", value);
  }
};

}  // namespace sim::crew_survival
