/*
 * Overlays three combat settings from one pass's [CombatDamage] section under an open Onyx marker;
 * each read takes the current value as its fallback, so a later pass changes just the keys it
 * gives.
 */
#include "rules/onyx_techno_combat.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::onyx_techno_combat {

void TechnoCombatGlobalRules::read_before_type_data(const ini_parser::IniFile& pass) {
  onyx_switch::OnyxReads onyx;
  const ini_parser::IniSection* combat = pass.section("CombatDamage");
  if (combat == nullptr) return;
  berserk_rof_multiplier = combat->read_onyx_double_bits("BerserkROFMultiplier", berserk_rof_multiplier);
  auto_repel_ai = combat->read_onyx_bool("AutoRepel", auto_repel_ai);
  auto_repel_player = combat->read_onyx_bool("PlayerAutoRepel", auto_repel_player);
}

}  // namespace rules::onyx_techno_combat
