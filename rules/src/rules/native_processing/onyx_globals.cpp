/*
 * Reads the Onyx global controls of one rules pass into the registry's shared
 * onyx_global_controls, in one step before the type data and one after it. Names in the INI are
 * resolved through the pass processor to types that already exist, which is why the keys naming
 * buildings, animations and techno types wait for the second step. The results keep "key not
 * given" apart from "given as none", so that each control's own reader can treat the two
 * differently. Most lookups run inside onyx_read, which covers only the lookup it wraps.
 */
#include "rules/native_processing/onyx_globals.h"

#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/onyx_switch.h"
#include "util/panic.h"

namespace rules::native_processing::onyx_globals {

using ini_parser::IniFile;
using ini_parser::IniSection;
using pass_processor::TypeKey;
using processed_type::RulesTypeFamily;

namespace {

// Maps the three outcomes onto a nested optional: Absent is an empty outer optional, None is a
// filled outer with an empty inner, and Key fills both. Merging the first two would lose the
// difference between a missing key and an explicit none.
onyx_firestorm::TypeReference reference(const TypeKey& key) {
  switch (key.kind) {
    case TypeKey::Kind::Absent:
      return std::nullopt;
    case TypeKey::Kind::None:
      return std::optional<std::string>();
    case TypeKey::Kind::Key:
      break;
  }
  return std::optional<std::string>(key.key);
}

onyx_firestorm::FirestormInputs firestorm_inputs(RulesPassProcessor& processor, const IniFile& pass, bool root) {
  onyx_firestorm::FirestormInputs inputs;
  // The stock animations are looked up on the root pass only; on other passes the optional stays
  // unset. A stock name that is not registered leaves its slot as emplace() made it.
  if (root) {
    constexpr std::array<std::string_view, 4> kStock = {"GAFSDF_A", "FSIDLE", "FSGRND", "FSAIR"};
    auto& stock = inputs.stock.emplace();
    for (std::size_t i = 0; i < kStock.size(); ++i) {
      if (const auto index = processor.find_existing(RulesTypeFamily::Animation, kStock[i])) {
        stock[i] = processor.resolved_type_key(RulesTypeFamily::Animation, *index);
      }
    }
  }
  if (const IniSection* audio_visual = pass.section("AudioVisual")) {
    // Index i pairs these keys with the stock names above, so both arrays must keep the order
    // active, idle, ground, air.
    constexpr std::array<std::string_view, 4> kKeys = {"FirestormActiveAnim", "FirestormIdleAnim",
                                                       "FirestormGroundAnim", "FirestormAirAnim"};
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      inputs.anims[i] = reference(onyx_switch::onyx_read(
          [&] { return processor.resolve_existing_type_from(*audio_visual, kKeys[i], RulesTypeFamily::Animation); }));
    }
  }
  if (const IniSection* combat_damage = pass.section("CombatDamage")) {
    // The warhead is resolved outside the Onyx way, unlike the four animations above; moving it
    // under onyx_read would change which rules its lookup follows.
    inputs.warhead = reference(onyx_switch::not_onyx_read([&] {
      return processor.resolve_existing_type_from(*combat_damage, "FirestormWarhead", RulesTypeFamily::Warhead);
    }));
  }
  return inputs;
}

}  // namespace

void read_before_type_data(RulesPassProcessor& processor, const IniFile& pass) {
  processor.registry.onyx_global_controls.read_before_type_data(pass);
  // The resolver refers to the processor, which outlives this call.
  processor.registry.onyx_global_controls.tiberium.read_before_type_data(pass, tiberium_resolver(processor));
}

void read_after_type_data(RulesPassProcessor& processor, const IniFile& pass, bool root) {
  onyx_rules_ext::OnyxGlobalControls& controls = processor.registry.onyx_global_controls;
  // Keeps its default kind when the section or the key is missing; only an explicit none or a
  // resolved animation changes it.
  onyx_rules_ext::ElectrocutionAnim electrocuted;
  if (const IniSection* audio_visual = pass.section("AudioVisual")) {
    const TypeKey anim =
        processor.resolve_existing_type_from(*audio_visual, "InfantryElectrocuted", RulesTypeFamily::Animation);
    if (anim.kind == TypeKey::Kind::None) electrocuted.kind = onyx_rules_ext::ElectrocutionAnim::Kind::None;
    if (anim.kind == TypeKey::Kind::Key) electrocuted = {onyx_rules_ext::ElectrocutionAnim::Kind::Name, anim.key};
  }
  // The list is resolved here, under the Onyx way, and handed over as a finished value. A pass
  // without [General] resolves against an empty section.
  controls.bounty.read_after_type_data(pass, onyx_switch::onyx_read([&] {
                                         return processor.resolve_existing_list_from(pass.section_or_empty("General"),
                                                                                     "BountyEnablers",
                                                                                     RulesTypeFamily::Building, 2048);
                                       }));
  controls.cloak_power.read_after_type_data(pass);
  controls.general.read_after_type_data(pass, electrocuted);
  controls.building.read_after_type_data(pass);
  // A given list, even one that names no building, replaces the earlier one.
  if (auto buildings = onyx_switch::onyx_read([&] {
        return processor.resolve_existing_list_from(pass.section_or_empty("SpecialWeapons"), "HSBuilding",
                                                    RulesTypeFamily::Building, 2048);
      })) {
    controls.hunter_seeker_buildings = std::move(*buildings);
  }
  controls.firestorm.read_after_type_data(pass, firestorm_inputs(processor, pass, root));
  // Both stay unset when [General] or the key is missing. A trailer given as none has its outer
  // optional filled and its inner one empty.
  std::optional<std::optional<std::string>> trailer;
  std::optional<std::vector<superweapon_type::TechnoTypeReference>> pod_types;
  const IniSection* general = pass.section("General");
  if (general) {
    trailer = reference(onyx_switch::onyx_read(
        [&] { return processor.resolve_existing_type_from(*general, "DropPodTrailer", RulesTypeFamily::Animation); }));
    if (auto listed = onyx_switch::onyx_read(
            [&] { return processor.resolve_existing_techno_type_list_from(*general, "DropPodTypes"); })) {
      // Filled before the loop, so a given list with no entries arrives as an empty list and not
      // as a missing one.
      auto& out = pod_types.emplace();
      out.reserve(listed->size());
      for (const pass_processor::TechnoReference& type : *listed) out.push_back({type.category, type.key});
    }
  }
  // Called even without [General]; the pointer is then null and both optionals are unset.
  controls.drop_pod.read_pass(general, trailer, pod_types);
}

// The returned function holds a reference to the processor and must not outlive it. A family other
// than Warhead is looked up among the animations.
onyx_tiberium::TypeResolver tiberium_resolver(RulesPassProcessor& processor) {
  return [&processor](const IniSection& section, std::string_view key, onyx_tiberium::ReferenceFamily family) {
    const TypeKey resolved = processor.resolve_existing_type_from(
        section, key,
        family == onyx_tiberium::ReferenceFamily::Warhead ? RulesTypeFamily::Warhead : RulesTypeFamily::Animation);
    // The same three-way mapping as reference(), built on the tiberium rules' own reference type.
    switch (resolved.kind) {
      case TypeKey::Kind::Absent:
        return onyx_tiberium::TypeReference();
      case TypeKey::Kind::None:
        return onyx_tiberium::TypeReference(std::optional<std::string>());
      case TypeKey::Kind::Key:
        break;
    }
    return onyx_tiberium::TypeReference(resolved.key);
  };
}

void store_drop_pod_weapon(RulesPassProcessor& processor, const TypeKey& weapon) {
  auto& stored = processor.registry.onyx_global_controls.drop_pod.locomotor.weapon;
  // An absent weapon matches neither test, so the weapon stored by an earlier pass stays.
  if (weapon.kind == TypeKey::Kind::Key) stored = weapon.key;
  if (weapon.kind == TypeKey::Kind::None) stored.reset();
}

}  // namespace rules::native_processing::onyx_globals
