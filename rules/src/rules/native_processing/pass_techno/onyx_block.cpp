/*
 * Reads the Onyx keys of one techno type from its section and stores them in the type's registry
 * record. It first builds resolvers that look up existing types through the processor, then hands
 * the parts of the record one by one to the matching reader of the host, with referenced types
 * already resolved. Simple keys are read in place, with the current value passed along as the
 * fallback. Order matters around the prerequisites, which must be back in the combat rules before
 * those rules are moved out for their own reader.
 */
#include <string>
#include <utility>

#include "rules/ini_value.h"
#include "rules/native_processing/pass_techno/name_lists.h"
#include "rules/native_processing/pass_techno/steps.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing::pass_techno {

namespace {

using processed_type::ProcessedType;

// Upper limit in bytes for a stored GroupAs name; a 40-byte name keeps its first 31 bytes.
constexpr std::size_t kGroupBytes = 31;

// Returns a reference into the optional, so the reader that receives it edits the record in place.
// An empty optional is a broken invariant, reported with the given text.
template <class T>
T& required(std::optional<T>& record, std::string_view invariant) {
  if (!record) util::invariant_failed(invariant);
  return *record;
}

// Key replaces the target and None clears it. An absent key matches neither test, so a value from
// an earlier read stays.
void apply_techno_key(std::optional<superweapon_type::TechnoTypeReference>& target, const TechnoKey& resolved) {
  if (resolved.kind == TechnoKey::Kind::Key) target = {resolved.reference.category, resolved.reference.key};
  if (resolved.kind == TechnoKey::Kind::None) target.reset();
}

OperatorSetting read_operator(const RulesPassProcessor& processor, const IniSection& section) {
  onyx_switch::OnyxReads scope;
  const auto value = section.read_name("Operator", 2048);
  if (!value) return {};
  // The whole value is compared, ignoring case: "_any_" matches, but "_ANY_" followed by a comma
  // and a name goes on to the list lookup.
  if (util::ascii::equals_ignore_case(*value, "_ANY_")) return {OperatorSetting::Kind::Any, {}};
  auto list = processor.resolve_existing_techno_type_list_from(section, "Operator");
  // The read above already found a value under this key, so the list read must find one too.
  if (!list) util::invariant_failed("same nonempty Operator read");
  // A value in which no name resolves ends up here, and counts as an explicit NoOperator, not as
  // an absent key.
  if (list->empty()) return {OperatorSetting::Kind::NoOperator, {}};
  return {OperatorSetting::Kind::List, std::move(*list)};
}

}  // namespace

void read_onyx_block(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index,
                     const IniSection& section, TechnoReaderHost& readers) {
  // Every read of the block counts as an Onyx read, "HasSpotlight" excepted.
  const onyx_switch::OnyxReads block;
  // Nothing below constructs a type, so the reference stays valid.
  ProcessedType& type = processed_type::read_member(processor.registry.families, family, index);
  // The resolvers capture processor and section by reference, so they are valid only during this
  // call and no reader may keep them.
  ExistingResolvers resolvers;
  resolvers.type = [&](std::string_view key, RulesTypeFamily of) {
    return processor.resolve_existing_type_from(section, key, of);
  };
  resolvers.techno = [&](std::string_view key) { return processor.resolve_existing_techno_type_from(section, key); };
  resolvers.list = [&](std::string_view key, RulesTypeFamily of) {
    return processor.resolve_existing_list_from(section, key, of, 2048);
  };
  resolvers.techno_list = [&](std::string_view key) {
    return processor.resolve_existing_techno_type_list_from(section, key);
  };
  // Takes a type name where the other resolvers take a section key. The string handed back is made
  // from the entry that was found, not from the name passed in.
  resolvers.existing = [&](RulesTypeFamily of, std::string_view name) -> std::optional<std::string> {
    const auto found = processor.find_existing(of, name);
    if (!found) return std::nullopt;
    return processor.resolved_type_key(of, *found);
  };

  readers.crew(type.crew, section, survivor_list(processor, section));

  // Both prerequisite lists leave the record while the reader edits them. Until they are put back
  // below, the record holds moved-from values, so nothing called in between may rely on them.
  std::vector<prerequisite::Prerequisite> base = std::move(type.prerequisite);
  onyx_techno_type::OnyxPrerequisiteRules lists = std::move(type.techno_combat.prerequisites);
  readers.onyx_prerequisites(lists, section, base,
                             [&](std::string_view token) { return parse_prerequisite_token(processor, token); });
  type.prerequisite = std::move(base);
  type.techno_combat.prerequisites = std::move(lists);

  // A none name clears the group to an empty string; other text is cut to kGroupBytes.
  type.selection_group =
      section.read_string_with("GroupAs", 2048, type.selection_group, [](const std::string&, std::string_view text) {
        if (pass_processor::is_none_name(text)) return std::string();
        return std::string(text.substr(0, std::min(text.size(), kGroupBytes)));
      });
  type.aircraft_crashable = section.read_onyx_nullable_bool("Crashable", type.aircraft_crashable);

  // This moves the whole combat record, including the prerequisites restored above. Doing it
  // earlier would hand the reader moved-from lists.
  onyx_techno_type::OnyxTechnoTypeRules combat = std::move(type.techno_combat);
  readers.onyx_techno_rules(combat, section, type.native_stored_id, family == RulesTypeFamily::Aircraft, resolvers);
  type.techno_combat = std::move(combat);

  readers.techno_cursors(type.onyx_cursors, section, processor.registry.onyx_mouse_cursors);

  {
    onyx_switch::OnyxReads scope;
    processed_type::OnyxFactoryOwners& owners = required(type.factory_owners, "TechnoType owns its Onyx extension");
    processed_type::OnyxFactoryOwners::read_pass(
        owners, section, [&](std::string_view name) { return country_index(processor, name); },
        [&](std::string_view key) -> std::optional<std::vector<std::int32_t>> {
          // An absent key stays nullopt, so it remains distinct from a present list without a
          // single known building. Otherwise the positions are narrowed to 32 bits.
          auto buildings = processor.resolve_existing_list_indices_from(section, key, RulesTypeFamily::Building, 2048);
          if (!buildings) return std::nullopt;
          return built_at_indices(*buildings);
        });
  }

  readers.driver(type.driver, section, read_operator(processor, section));
  readers.bounty(type.bounty, section);
  readers.promotion_abilities(required(type.promotion_abilities, "TechnoType promotion abilities"), section);
  readers.emp(required(type.emp_type, "TechnoType EMP extension"), section,
              processor.resolve_existing_type_from(section, "EMP.Sparkles", RulesTypeFamily::Animation));
  readers.attach_effect(
      required(type.self_attach_effect, "TechnoType attachment descriptor"), section,
      processor.resolve_existing_type_from(section, "AttachEffect.Animation", RulesTypeFamily::Animation));

  type.cloak_allowed = section.read_onyx_bool("Cloakable.Allowed", type.cloak_allowed);
  readers.cloak_power(type.cloak_power, section, resolvers.list("PoweredBy", RulesTypeFamily::Building));

  type.turret_rot_override = section.read_onyx_nullable_int("TurretROT", type.turret_rot_override);
  // Slot 0 belongs to IronCurtain.Modifier and slot 1 to ForceShield.Modifier; code that indexes
  // the array has to keep to this order.
  type.curtain_modifiers[0] = section.read_onyx_double_bits("IronCurtain.Modifier", type.curtain_modifiers[0]);
  type.curtain_modifiers[1] = section.read_onyx_double_bits("ForceShield.Modifier", type.curtain_modifiers[1]);

  // The block guard is still alive here, so this one read has to be wrapped to escape it. Without
  // the wrapper it would count as an Onyx read.
  type.building_has_spotlight =
      onyx_switch::not_onyx_read([&] { return section.read_onyx_bool("HasSpotlight", type.building_has_spotlight); });
  readers.spotlight(type.spotlight, section);

  superweapon_influence::TechnoSuperWeaponRules& influence = type.super_weapon_techno;
  influence.hunter_seeker_ignore = section.read_onyx_bool("HunterSeeker.Ignore", influence.hunter_seeker_ignore);
  influence.designator_range = section.read_onyx_nullable_int("DesignatorRange", influence.designator_range);
  influence.inhibitor_range = section.read_onyx_nullable_int("InhibitorRange", influence.inhibitor_range);
  superweapon_influence::ChronoshiftRules& chrono = influence.chronoshift;
  chrono.allow = section.read_onyx_bool("Chronoshift.Allow", chrono.allow);
  chrono.is_vehicle = section.read_onyx_bool("Chronoshift.IsVehicle", chrono.is_vehicle);
  chrono.crushable = section.read_onyx_bool("Chronoshift.Crushable", chrono.crushable);

  const TechnoKey veteran = resolvers.techno("Promote.VeteranType");
  const TechnoKey elite = resolvers.techno("Promote.EliteType");
  readers.veterancy(type.veterancy, section, veteran, elite);

  const auto cloned_at = resolvers.list("ClonedAt", RulesTypeFamily::Building);
  const TechnoKey cloned_as = resolvers.techno("ClonedAs");
  readers.production(type.production, section, cloned_at, cloned_as);

  processed_type::TechnoTypeReferences& references = type.techno_references;
  // These three go through apply_techno_key, so a section that omits a key keeps the earlier
  // target, while a none value removes it.
  apply_techno_key(references.convert_water, resolvers.techno("Convert.Water"));
  apply_techno_key(references.convert_land, resolvers.techno("Convert.Land"));
  apply_techno_key(references.convert_script, resolvers.techno("Convert.Script"));
}

}  // namespace rules::native_processing::pass_techno
