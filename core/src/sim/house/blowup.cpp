#include "sim/house/blowup.h"

#include <cstdint>
#include <optional>
#include <string>

#include "rules/object_type.h"
#include "rules/onyx_building_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/house_state.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/ascii.h"

namespace sim::house {

using map::entities::EntityCategory;

bool blown_up_with(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                   const game_entity::GameEntity& object, intern::InternedId house, BlowupScope scope) {
  if (object.owner != house) return false;
  if (scope == BlowupScope::All) return true;
  if (object.in_limbo()) return false;
  if (object.category == EntityCategory::Structure) return scope == BlowupScope::Buildings;
  if (scope == BlowupScope::Buildings) return false;
  const auto* type = world::world_reads::object_type_of(world, rules, object);
  if (type == nullptr) return false;
  return type->behaviour.naval == (scope == BlowupScope::NavalUnits);
}

namespace {

// With the Onyx rules and eliminations, a whole house's blow-up hands a
// returnable tech building that a passive house owned first back to it
// instead of destroying it. Handing over is not built yet, so such a
// building is left to its house; every other candidate is destroyed.
bool handed_back(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                 const game_entity::GameEntity& object, intern::InternedId house, BlowupScope scope) {
  if (scope != BlowupScope::All || !rules.onyx_form() || !world.session.rule_policy.uses_elimination_results()) {
    return false;
  }
  if (object.category != EntityCategory::Structure || object.seldom->initial_owner == house) return false;
  const HouseState* first = world.houses.get(object.seldom->initial_owner);
  if (first == nullptr || !first->multiplay_passive) return false;
  const auto* type = world::world_reads::object_type_of(world, rules, object);
  return type != nullptr && type->building_type_ext().returnable(rules.onyx_globals.building.return_structures);
}

}  // namespace

void house_blowup(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, intern::InternedId house,
                  BlowupScope scope, ObjectKill& kill) {
  const auto* name = inputs.rules.type_references.pointer("C4Warhead");
  if (name == nullptr || !*name || (*name)->empty()) return;
  const intern::InternedId warhead = world.interner.intern(util::ascii::uppercase(**name));
  // Each object once: a kill leaves its body stored until the frame's
  // deletions, and what the kills make gets higher ids.
  std::uint64_t next = 0;
  for (;;) {
    std::optional<std::uint64_t> found;
    std::int32_t health = 0;
    for (const auto& item : world.substrate.store.iter_sorted_from(next)) {
      if (!blown_up_with(world, inputs.rules, item.entity, house, scope) ||
          handed_back(world, inputs.rules, item.entity, house, scope)) {
        continue;
      }
      found = item.id;
      health = item.entity.health.current;
      break;
    }
    if (!found) return;
    kill.kill(world, inputs, *found, health, warhead);
    if (*found == UINT64_MAX) return;
    next = *found + 1;
  }
}

}  // namespace sim::house
