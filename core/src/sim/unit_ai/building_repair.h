#pragma once

// A house paying for the repair of its buildings one step at a time: who
// may be repaired, the step's cost, the repair switch and the periodic
// step that the building's turn runs.

#include <cstdint>

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::unit_ai::building_repair {

// A live building of a ClickRepairable, Repairable type that does not
// undeploy from one cell; with need_damage also below its Strength.
bool wrench_admits(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building,
                   bool need_damage);

// The money one step costs: the type's cost shared over Strength /
// RepairStep steps, times RepairPercent; at least 1.
std::int32_t repair_step_cost(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type);

// RepairRate in frames.
std::int32_t repair_period(const rules::ruleset::RuleSet& rules);

// Switches repair: mode 0 toggles, 1 off, 2 on. False for an object that
// is not a building.
bool toggle_repair(world::Simulation& world, std::uint64_t building, std::uint8_t mode);

// On every repair period's frame, a repairing building pays one step and
// gains RepairStep health, switching off at full strength or, unless the
// Onyx rules keep a human's repair waiting, when money runs short.
void repair_step(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building);

}  // namespace sim::unit_ai::building_repair
