#pragma once

// An object's EMP state.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/object_type/category.h"
#include "rules/onyx_emp.h"

namespace sim::game_entity::emp {

struct EmpState {
  // Frames of EMP left; 0 when not under EMP.
  std::int32_t remaining = 0;
  std::optional<std::uint64_t> sparkle;
  // The mission when switched off; −1 for none.
  std::int32_t last_mission = -1;
  friend bool operator==(const EmpState&, const EmpState&) = default;

  static constexpr std::string_view kSavedName = "EmpState";
  template <class V>
  void fields(V& v) {
    v.field("remaining", remaining);
    v.field("sparkle", sparkle);
    v.field("last_mission", last_mission);
  }
};

// The techno type's facts that the EMP immunity reads.
struct ImmunityFacts {
  // None for a type without EMP rules.
  const rules::onyx_emp::EmpTypeRules* rules = nullptr;
  rules::object_type::ObjectCategory category = rules::object_type::ObjectCategory::Infantry;
  bool organic = false;
  bool cyborg = false;
  bool building_emp_prone = false;
  // `emp_immune` of the type's veterancy abilities at rank 0, 100 and 200,
  // when it has them.
  std::optional<std::array<bool, 3>> promotion_emp_immune{};
};

}  // namespace sim::game_entity::emp
