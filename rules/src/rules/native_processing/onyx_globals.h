#pragma once

// The pass steps around the type data that read the Onyx global controls,
// and the base defence values of the first game's launch.

#include "rules/ini_parser.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/onyx_tiberium.h"

namespace rules::native_processing::onyx_globals {

using pass_processor::RulesPassProcessor;

// Read the Onyx way, after the general references: the global controls'
// own keys and those of the tiberium rules.
void read_before_type_data(RulesPassProcessor& processor, const ini_parser::IniFile& pass);
// Read the Onyx way, after the type families: the general rules with the
// electrocution animation, then the building, hunter-seeker, drop pod,
// firestorm, bounty and cloak power reads.
void read_after_type_data(RulesPassProcessor& processor, const ini_parser::IniFile& pass, bool root);
// The tiberium rules' type references, resolved over the existing types.
onyx_tiberium::TypeResolver tiberium_resolver(RulesPassProcessor& processor);
// "DropPodWeapon" read the Onyx way: also the drop pod's weapon; none
// clears it.
void store_drop_pod_weapon(RulesPassProcessor& processor, const pass_processor::TypeKey& weapon);

// After a pass of the first game's launch: each base defence building's
// anti-air, anti-armour and anti-infantry values from its primary weapon,
// capped by [AI] "MaximumBaseDefenseValue" of the merged INI (60 by default).
void derive_du2_base_defense_values(RulesPassProcessor& processor);

}  // namespace rules::native_processing::onyx_globals
