/*
 * Carries out one lifecycle stage for one object, chosen by thresholds: a stage below 6 only
 * refreshes smoke, 6 matters only to structures, and 7 or more removes the object. Removal is
 * checked first for units and structures, which may still be crashing or sinking; when it is put
 * off, the call changes nothing, so the removal happens only if the stage is applied again later.
 * A structure's removal goes on to rubble and the crate after its uninit.
 */
#include "sim/lifecycle/fatal_lifecycle_stage.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"

namespace sim::world::fatal_lifecycle_stage {

namespace {

const rules::object_type::ObjectType* resolved_type(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                    intern::InternedId type) {
  // By name, as the interner's cached handles would answer.
  if (!world.interner.issued(type)) return nullptr;
  return rules.object(world.interner.name(type));
}

void building_death(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                    LifecycleStageHost& host) {
  // Without a stored entity the occupants' step is skipped, yet the light is still switched off.
  if (const auto* entity = world.entities().get(id)) {
    const auto* type = resolved_type(world, rules, entity->type_ref);
    if (type && type->building_services.can_be_occupied) host.sell_building_occupants(world, id, true);
  }
  host.switch_off_light(world, id);
}

// Falling and sinking objects stay until they have landed or sunk.
bool removal_deferred(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  const auto* entity = world.entities().get(id);
  if (!entity) return false;
  const auto* type = resolved_type(world, rules, entity->type_ref);
  // For a crashable type the crash flag alone decides and sinking is not looked at; an unresolved
  // type falls through to the sinking flag.
  if (type && type->movement.crashable) return entity->crash.crashing;
  return entity->sinking.active;
}

void remove_structure(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                      const RemovalContext& context, const frame_effects::FrameEffects& effects,
                      LifecycleStageHost& host) {
  const auto* entity = world.entities().get(id);
  if (!entity) {
    host.uninit_with_context(world, id, context, effects.reborrow());
    return;
  }
  // Type and cell are copied before the uninit, since the entity pointer may not be used after it.
  const intern::InternedId type_name = entity->type_ref;
  const CellRef at{entity->position.rx, entity->position.ry};
  host.uninit_with_context(world, id, context, effects.reborrow());
  const auto* type = resolved_type(world, rules, type_name);
  if (!type) return;
  if (const auto* art = rules.building_rubble_art(world.interner.name(type_name))) {
    host.begin_rubble(world, *art, *type, at);
    // Steps the placement until a result other than 1 or 2. Results 1, 2, 0, for example, clear
    // the targeting of the second step's cell and then leave the loop; the building type is
    // recorded after that in any case.
    for (;;) {
      const RubbleStep step = host.rubble_cell(world);
      if (step.result == kRubbleStopTargetingCell) {
        host.stop_all_targeting_cell(world, step.cell);
      } else if (step.result != kRubbleContinue) {
        break;
      }
    }
    host.set_rubble_building_type(world, type_name, at);
  }
  host.place_crate_beneath(world, at);
}

}  // namespace

void apply_fatal_lifecycle_stage(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint8_t stage,
                                 std::uint64_t id, EntityCategory category, const RemovalContext& context,
                                 const frame_effects::FrameEffects& effects, LifecycleStageHost& host) {
  if (stage < kBuildingDeath) {
    host.maintain_damage_smoke_after_receive(world, id, stage);
    return;
  }
  if (stage == kBuildingDeath) {
    if (category == EntityCategory::Structure) building_death(world, rules, id, host);
    return;
  }
  // Other categories skip the check and are removed at once.
  const bool deferrable = category == EntityCategory::Unit || category == EntityCategory::Structure;
  if (deferrable && removal_deferred(world, rules, id)) return;
  if (category == EntityCategory::Structure) {
    remove_structure(world, rules, id, context, effects, host);
    return;
  }
  host.uninit_with_context(world, id, context, effects.reborrow());
}

}  // namespace sim::world::fatal_lifecycle_stage
