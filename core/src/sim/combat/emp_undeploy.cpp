/*
 * Hands a building's EMP over to the unit it became: the remaining frames first, then a sparkle
 * matched to the unit's type. The sparkle name is read from the animation the building holds and
 * is exchanged for the unit's default when it equals the building's.
 */
#include "sim/combat/emp_undeploy.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/onyx_emp.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"

namespace sim::combat::emp_undeploy {

std::optional<std::string> default_sparkle(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                           std::uint64_t id) {
  const entity_store::GameEntity* e = world.substrate.store.get(id);
  const auto* type = e != nullptr ? rules.object(world.interner.name(e->type_ref)) : nullptr;
  // A stated empty value is returned as it is and keeps the general entry from being used.
  if (type != nullptr && type->emp_rules() && type->emp_rules()->sparkles) return *type->emp_rules()->sparkles;
  if (const auto* general = rules.type_references.pointer("EMPulseSparkles")) return *general;
  return std::nullopt;
}

void copy_onyx_emp_to_undeployed(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t building,
                                 std::uint64_t unit, onyx_emp::EmpNeighbours& neighbours,
                                 const SparkleTypes& sparkles) {
  entity_store::EntityStore& store = world.substrate.store;
  const entity_store::GameEntity* from = store.get(building);
  const entity_store::GameEntity* to = store.get(unit);
  if (from == nullptr || to == nullptr) return;
  const std::int32_t remaining = from->emp->remaining;
  const std::optional<std::uint64_t> held = from->emp->sparkle;
  // The building's count wins even when it is lower: building 0 and unit 40 leaves the unit at 0.
  // With both at 0 nothing is written.
  if (remaining != 0 || to->emp->remaining != 0) store.get_mut(unit)->emp.write().remaining = remaining;
  std::optional<std::string> name;
  if (held) name = sparkles.type_name(world, *held);
  if (name) {
    const auto worn = default_sparkle(world, rules, building);
    // Without a default for the unit, the name becomes none here.
    if (worn && util::ascii::equals_ignore_case(*name, *worn)) name = default_sparkle(world, rules, unit);
  }
  onyx_emp::WorldEmpSwitch host(world, rules, neighbours);
  // Called in every case, also with no name or no frames left.
  onyx_emp::onyx_emp_sparkle(world, unit, name, neighbours, host);
}

}  // namespace sim::combat::emp_undeploy
