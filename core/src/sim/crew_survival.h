#pragma once

// Crushing immunity kept by the crew and survivor rules.

#include <cstdint>

namespace sim::crew_survival {

struct CrushImmunity {
  std::int32_t value = 0;
  friend bool operator==(const CrushImmunity&, const CrushImmunity&) = default;
};

}  // namespace sim::crew_survival
