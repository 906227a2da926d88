#pragma once

// The per-type steps of building a rule set: the processed per-type states
// laid over the records that the projected INI reader made, in the order
// the engine applies them.

#include "rules/native_processing/processed_layers.h"
#include "rules/ruleset/rule_set.h"

namespace rules::ruleset::projection {

// The threat, weapon, base-defense and insignia states of the techno types.
void project_first_type_block(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);
// The global values the passes computed, over the general rules: the first
// block (difficulty to drop zone) and the second (missiles to drain ratio).
void project_global_overlay(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);
void project_second_global_overlay(RuleSet& rules,
                                   const native_processing::processed_layers::ProcessedRulesLayers& layers);
// The Onyx generic prerequisites' alternates as handles.
void project_prerequisite_alternates(RuleSet& rules,
                                     const native_processing::processed_layers::ProcessedRulesLayers& layers);
// The warheads' animation, verses and particle states.
void project_warhead_states(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);
// The Onyx techno, combat and production states, the cloning-facility and
// powered-unit clean-ups, the Onyx warhead rules and the armours.
void project_second_type_block(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);
// The weapon array: each processed weapon's name and whether it resolves.
void project_weapon_array(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);
// Speed types to infantry sequences, and the animation runtime keys.
void project_third_type_block(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);
// The building states, the projectiles', super weapons' and voxel
// animations' states, the general type references and the electrocution
// animation.
void project_building_states(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);
void project_other_families(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);
// The handle tables of the object types, weapons and warheads, each stored
// into its record by position.
void project_resolved_handles(RuleSet& rules);

}  // namespace rules::ruleset::projection
