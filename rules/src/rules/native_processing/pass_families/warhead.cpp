/*
 * Walks the warhead types once for one rules layer and stores what each section gives. Both modes
 * share the particle, the animation lists and the web keys, then part ways: without the Onyx
 * switch the plain verses are read, with it the Onyx extension and its armour-sized verses.
 * References to other types are resolved first and handed to the record readers as names. A
 * warhead is fetched again by index after resolving steps, since those may add types to the
 * registry.
 */
#include "rules/native_processing/pass_families.h"
#include "rules/native_processing/pass_techno/resolved_inputs.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing::pass_families {

using ini_parser::IniSection;
using pass_processor::TechnoReference;
using pass_processor::TypeKey;
using processed_type::ProcessedType;
using processed_type::RulesTypeFamily;

namespace {

// The index is not checked here, so it must come from the family count. Fetch anew after a call
// that may construct types instead of keeping the reference.
ProcessedType& warhead(RulesPassProcessor& processor, std::size_t index) {
  auto it = processor.registry.families.find(RulesTypeFamily::Warhead);
  if (it == processor.registry.families.end()) util::invariant_failed("Warhead family exists during its reader");
  return it->second[index];
}

// The existing-type values the Onyx warhead readers are given.
struct OnyxWarheadReferences {
  TypeKey emp_sparkles;
  TypeKey attach_effect_animation;
  TypeKey temporal_warp_away;
  TypeKey inf_death_anim;
  // Unset when the key gives no list, which is not the same as an empty list.
  std::optional<std::vector<TechnoReference>> death_weapon_suppress;
  TypeKey ion_cannon_blast;
  TypeKey ion_cannon_beam;
  TypeKey ion_cannon_warhead;
  // Comes from a fixed lookup and not from a section key, so it has no none case: it is unset when
  // the animation does not exist.
  std::optional<std::string> nukeball;
  TypeKey pre_impact_anim;
};

void onyx_initialize_nuke(ProcessedType& type, const std::optional<std::string>& nukeball) {
  // The extension is used without a test; read_onyx_block checks for it before this call.
  type.onyx_warhead->combat.initialize_nuke(nukeball);
}
void onyx_attach_effect_read(onyx_warhead::AttachEffectRules& rules, const IniSection& section, const TypeKey& anim) {
  rules.read_pass(section, pass_techno::resolved_inputs::name(anim));
}
void onyx_ion_cannon_read(onyx_warhead::WarheadCombatRules& rules, const IniSection& section,
                          const OnyxWarheadReferences& refs) {
  namespace resolved = pass_techno::resolved_inputs;
  rules.ion_cannon.read_pass(section, resolved::name(refs.ion_cannon_blast), resolved::name(refs.ion_cannon_beam),
                             resolved::name(refs.ion_cannon_warhead));
}
// The nuclear keys, the record's own keys with its attach effect, the
// combat keys, then the ion cannon.
void onyx_warhead_reads(ProcessedType& type, const IniSection& section, const OnyxWarheadReferences& refs) {
  namespace resolved = pass_techno::resolved_inputs;
  // Also relies on the check in read_onyx_block. All the readers below work on this one record.
  onyx_warhead::OnyxWarheadRules& rules = *type.onyx_warhead;
  rules.combat.read_nuke_pass(section, resolved::type(refs.pre_impact_anim));
  rules.read_pass(section, resolved::type(refs.emp_sparkles));
  onyx_attach_effect_read(rules.attach_effect, section, refs.attach_effect_animation);
  rules.combat.read_pass(section, resolved::type(refs.temporal_warp_away), resolved::type(refs.inf_death_anim),
                         resolved::techno_list(refs.death_weapon_suppress));
  onyx_ion_cannon_read(rules.combat, section, refs);
}
// Without a section the list still grows to the armour catalog.
void onyx_verses_read(RulesPassProcessor& processor, std::size_t index, const IniSection* section) {
  ProcessedType& type = warhead(processor, index);
  // Both pointers are checked before use, so a missing extension or catalog stops with a message
  // instead of being dereferenced.
  if (!type.onyx_verses) util::invariant_failed("Onyx Warhead constructor installs its extension");
  if (!processor.registry.onyx_armors) util::invariant_failed("Onyx reader requires its armor catalog");
  type.onyx_verses->read_pass(section, *processor.registry.onyx_armors);
}

void read_onyx_block(RulesPassProcessor& processor, std::size_t index, const IniSection& section) {
  // Finds only types that already exist; these keys do not construct new ones.
  auto existing = [&](std::string_view key, RulesTypeFamily family) {
    return processor.resolve_existing_type_from(section, key, family);
  };
  // All references are gathered before the warhead is fetched. One of them searches the Warhead
  // family itself.
  OnyxWarheadReferences refs;
  refs.emp_sparkles = existing("EMP.Sparkles", RulesTypeFamily::Animation);
  refs.attach_effect_animation = existing("AttachEffect.Animation", RulesTypeFamily::Animation);
  refs.temporal_warp_away = existing("Temporal.WarpAway", RulesTypeFamily::Animation);
  refs.inf_death_anim = existing("InfDeathAnim", RulesTypeFamily::Animation);
  refs.death_weapon_suppress = processor.resolve_existing_techno_type_list_from(section, "DeathWeapon.Suppress");
  refs.ion_cannon_blast = existing("IonCannon.Blast", RulesTypeFamily::Animation);
  refs.ion_cannon_beam = existing("IonCannon.Beam", RulesTypeFamily::Animation);
  refs.ion_cannon_warhead = existing("IonCannon.Warhead", RulesTypeFamily::Warhead);
  // Looked up for each warhead but used only when NUKE is seeded below.
  if (auto nukeball = processor.find_existing(RulesTypeFamily::Animation, "NUKEBALL")) {
    refs.nukeball = processor.resolved_type_key(RulesTypeFamily::Animation, *nukeball);
  }
  refs.pre_impact_anim = existing("PreImpactAnim", RulesTypeFamily::Animation);

  ProcessedType& type = warhead(processor, index);
  if (!type.onyx_warhead) util::invariant_failed("WH Onyx extension");
  // The flag is set at the first section read of any warhead, not just NUKE. The nuke defaults
  // therefore go in once and before the section's keys; seeding again in a second layer would undo
  // what the first one set.
  if (!type.onyx_warhead_loaded) {
    type.onyx_warhead_loaded = true;
    if (util::ascii::equals_ignore_case(type.native_stored_id, "NUKE")) {
      onyx_initialize_nuke(type, refs.nukeball);
    }
  }
  onyx_warhead_reads(type, section, refs);
  // Runs by index and fetches the warhead itself, with the same reader that handles missing
  // sections.
  onyx_verses_read(processor, index, &section);
}

}  // namespace

void process_warhead_family(RulesPassProcessor& processor, const ini_parser::IniFile& pass) {
  // Taken once so that one pass does not mix the two modes.
  const bool onyx = onyx_switch::onyx_way();
  if (processor.registry.families.find(RulesTypeFamily::Warhead) == processor.registry.families.end()) {
    util::invariant_failed("Warhead family exists during its reader");
  }
  for (std::size_t i = 0; i < processed_type::family_count(processor.registry.families, RulesTypeFamily::Warhead);
       ++i) {
    const IniSection* found = processor.begin_rules_member_read(RulesTypeFamily::Warhead, i, pass);
    if (found == nullptr) {
      // The null section is passed on purpose: the verses must cover newly known armours even when
      // this layer does not mention the warhead.
      if (onyx) onyx_verses_read(processor, i, nullptr);
      continue;
    }
    const IniSection& section = *found;
    const TypeKey particle = processor.resolve_scalar_from(section, "Particle", RulesTypeFamily::ParticleSystem, 128);
    {
      // The inner block ends the reference before the lists are resolved, as that may construct
      // types.
      ProcessedType& type = warhead(processor, i);
      // A name is stored and none clears it; an absent key meets neither test and the old particle
      // stays.
      if (particle.kind == TypeKey::Kind::Key) type.warhead_particle = particle.key;
      if (particle.kind == TypeKey::Kind::None) type.warhead_particle.reset();
      type.warhead_anim.conventional = section.read_bool("Conventional", type.warhead_anim.conventional);
      type.warhead_anim.sparky = section.read_bool("Sparky", type.warhead_anim.sparky);
    }
    std::optional<std::vector<std::string>> anims;
    std::optional<std::vector<std::string>> debris;
    if (onyx) {
      // In Onyx mode both lists accept only existing types and are resolved together, before the
      // effect and web keys.
      anims = processor.resolve_existing_list_from(section, "AnimList", RulesTypeFamily::Animation, 2048);
      debris = processor.resolve_existing_list_from(section, "DebrisTypes", RulesTypeFamily::VoxelAnimation, 2048);
    } else {
      anims = processor.resolve_list_from(section, "AnimList", RulesTypeFamily::Animation);
    }
    {
      ProcessedType& type = warhead(processor, i);
      // A list replaces the old one whole; without one the earlier layer's list stays.
      if (anims) type.warhead_anim.anim_list = std::move(*anims);
      type.warhead_anim.em_effect = section.read_bool("EMEffect", type.warhead_anim.em_effect);
      type.warhead_anim.web = warhead_type::WarheadWeb::read_pass(type.warhead_anim.web, section);
    }
    // In the other mode the debris is resolved only now, after the web keys. Onyx mode already has
    // its list, so it must not be read again.
    if (!onyx) debris = processor.resolve_list_from(section, "DebrisTypes", RulesTypeFamily::VoxelAnimation);
    ProcessedType& type = warhead(processor, i);
    if (debris) type.warhead_anim.debris_types = std::move(*debris);
    // The plain verses take the stored values as their starting point, and the loop then skips the
    // Onyx block.
    if (!onyx) {
      type.warhead_verses = warhead_type::read_verses(section, type.warhead_verses);
      continue;
    }
    read_onyx_block(processor, i, section);
  }
}

}  // namespace rules::native_processing::pass_families
