#include "rules/native_processing/onyx_globals.h"

#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/onyx_switch.h"
#include "util/panic.h"

namespace rules::native_processing::onyx_globals {

using ini_parser::IniFile;
using ini_parser::IniSection;
using pass_processor::TypeKey;
using processed_type::RulesTypeFamily;

void read_before_type_data(RulesPassProcessor& processor, const IniFile& pass) {
  processor.registry.onyx_global_controls.read_before_type_data(pass);
  util::invariant_failed("TiberiumGlobalRules::read_before_type_data is not built yet");
}

void read_after_type_data(RulesPassProcessor& processor, const IniFile& pass, bool) {
  onyx_rules_ext::OnyxGlobalControls& controls = processor.registry.onyx_global_controls;
  onyx_rules_ext::ElectrocutionAnim electrocuted;
  if (const IniSection* audio_visual = pass.section("AudioVisual")) {
    const TypeKey anim =
        processor.resolve_existing_type_from(*audio_visual, "InfantryElectrocuted", RulesTypeFamily::Animation);
    if (anim.kind == TypeKey::Kind::None) electrocuted.kind = onyx_rules_ext::ElectrocutionAnim::Kind::None;
    if (anim.kind == TypeKey::Kind::Key) electrocuted = {onyx_rules_ext::ElectrocutionAnim::Kind::Name, anim.key};
  }
  controls.bounty.read_after_type_data(pass, onyx_switch::onyx_read([&] {
                                         return processor.resolve_existing_list_from(pass.section_or_empty("General"),
                                                                                     "BountyEnablers",
                                                                                     RulesTypeFamily::Building, 2048);
                                       }));
  controls.cloak_power.read_after_type_data(pass);
  controls.general.read_after_type_data(pass, electrocuted);
  controls.building.read_after_type_data(pass);
}

void store_drop_pod_weapon(RulesPassProcessor& processor, const TypeKey& weapon) {
  auto& stored = processor.registry.onyx_global_controls.drop_pod.locomotor.weapon;
  if (weapon.kind == TypeKey::Kind::Key) stored = weapon.key;
  if (weapon.kind == TypeKey::Kind::None) stored.reset();
}

}  // namespace rules::native_processing::onyx_globals
