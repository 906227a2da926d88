#pragma once

// A house paying for the repair of its buildings one step at a time: who
// may be repaired, the step's cost, the repair switch and the periodic
// step that the building's turn runs.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/intern/intern.h"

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

// For the interface: the frames until a repairing building is whole and
// the credits it still needs; none unless it repairs, is damaged and the
// rules step it.
std::optional<std::pair<std::int32_t, std::int32_t>> repair_remaining(const world::Simulation& world,
                                                                      const rules::ruleset::RuleSet& rules,
                                                                      std::uint64_t building);

// The house's damaged buildings it could start repairing now, in store
// order, each taking its step cost from what the money left after the
// repairs under way covers.
std::vector<std::uint64_t> buildings_wanting_repair(const world::Simulation& world,
                                                    const rules::ruleset::RuleSet& rules, intern::InternedId house);

}  // namespace sim::unit_ai::building_repair
