#pragma once

// The records that the projected INI reader fills beside the type tables:
// the section records, the global values, the colours, the AI tables and
// the records taken over from the registry state. Each function runs one
// group of the reader's steps; the reader calls them in its order.

#include "rules/ini_parser.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/ruleset/rule_set.h"

namespace rules::ruleset::projected_records {

// The production speeds of [General].
void read_production(RuleSet& rules, const ini_parser::IniFile& ini);

// The registry state's values laid over the general rules just read.
void lay_retained_general_values(general::GeneralRules& general,
                                 const native_processing::registry_state::NativeRulesRegistryState& state);

// The [AI], [General] and [SpecialFlags] globals, land, tiberium, bridge,
// crate, garrison, wall, elevation, radiation, Helios, radar and colour
// records, in that order.
void read_section_records(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);

// The Onyx super-weapon metadata of the processed super-weapon types by
// upper-cased name; empty unless the Onyx way is in force.
NameMap<superweapon_type::OnyxSuperWeaponMetadata> super_weapon_metadata(
    const native_processing::processed_layers::ProcessedRulesLayers& layers);

// Combat-damage defaults, mind control, missile spawn, C4 delay and mission
// control.
void read_combat_records(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);

// Terrain object, particle, particle system and voxel animation types.
void read_type_records(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);

// Personalities, target type lists, commander feedback, the built-in AI
// tuning and the end-game screens.
void read_ai_records(RuleSet& rules, const ini_parser::IniFile& ini);

// The reveal trigger radius, the Onyx records, the super-weapon cursors, the
// animation names, the model plan, the source hash and the names the
// world's rule bindings read.
void read_closing_records(RuleSet& rules, const native_processing::processed_layers::ProcessedRulesLayers& layers);

}  // namespace rules::ruleset::projected_records
