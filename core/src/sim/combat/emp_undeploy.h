#pragma once

// A building undeploying into a unit under Onyx passes its EMP on: the
// frames left and a sparkle, which is the building's own animation or, when
// the building wore its default, the unit's default.

#include <cstdint>
#include <optional>
#include <string>

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::combat::onyx_emp {
class EmpNeighbours;
}

namespace sim::combat::emp_undeploy {

// The animations that sparkles are held as.
class SparkleTypes {
 public:
  virtual ~SparkleTypes() = default;
  // The type name of the animation; none when it no longer exists.
  virtual std::optional<std::string> type_name(const world::Simulation& world, std::uint64_t anim) const = 0;
};

// A type's default sparkle: its own when it states one (an empty value
// naming none), else the general one.
std::optional<std::string> default_sparkle(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                           std::uint64_t id);

// When either object has EMP frames, the unit's become the building's; the
// unit's sparkle then follows the building's.
void copy_onyx_emp_to_undeployed(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building,
                                 std::uint64_t unit, onyx_emp::EmpNeighbours& neighbours, const SparkleTypes& sparkles);

}  // namespace sim::combat::emp_undeploy
