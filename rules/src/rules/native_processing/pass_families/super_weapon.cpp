/*
 * Walks the super weapon types once for one rules layer and folds the type's section, if there is
 * one, into the stored type. Weapon and aux building are read in either mode; the rest runs only
 * when the Onyx switch is on. This code resolves names against the registry and decides the order,
 * while an OnyxSuperWeaponReaders object fills the records from the resolved values. The targeting
 * read comes first because its result says whether kind defaults are still to be applied, and
 * defaults go in before the keys that may override them. Types are fetched again by index instead
 * of being held across calls that can construct new types.
 */
#include "rules/native_processing/pass_families/super_weapon.h"

#include <array>
#include <memory>

#include "rules/native_processing/onyx_house_state.h"
#include "rules/native_processing/pass_families.h"
#include "rules/onyx_switch.h"
#include "rules/superweapon_influence.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace rules::native_processing::pass_families {

namespace {

using ini_parser::IniFile;
using ini_parser::IniSection;
using pass_processor::RulesPassProcessor;
using pass_processor::TechnoReference;
using pass_processor::TypeKey;
using processed_type::ProcessedType;
using processed_type::RulesTypeFamily;
using superweapon_type::ResolvedReference;
using superweapon_type::TechnoTypeReference;

using Kind = std::optional<std::string>;

// An absent kind matches no name, so callers need no separate check for a missing "Type".
bool kind_is(const Kind& kind, std::string_view name) { return kind && util::ascii::equals_ignore_case(*kind, name); }

// Keeps three cases apart for the record readers: a key that was not written, a key that says
// none, and a key that names a type. Only the last carries a name.
ResolvedReference resolved(const TypeKey& key) {
  switch (key.kind) {
    case TypeKey::Kind::Absent:
      return {};
    case TypeKey::Kind::None:
      return {ResolvedReference::Kind::None, {}};
    case TypeKey::Kind::Key:
      // Only a real key is left here, so the name below is always a resolved one.
      break;
  }
  return {ResolvedReference::Kind::Name, key.key};
}

// A present key's value as the field keeps it: none clears, a name is kept.
std::optional<std::string> stored(const TypeKey& key) {
  // Absent comes out as nullopt just as none does, so callers must test for Absent first or an
  // unwritten key would clear the field.
  return key.kind == TypeKey::Kind::Key ? std::optional<std::string>(key.key) : std::nullopt;
}

// Takes the reference by value so that its key can be moved out instead of copied.
TechnoTypeReference techno_reference(TechnoReference reference) {
  return TechnoTypeReference{reference.category, std::move(reference.key)};
}

// A missing list stays nullopt, while a present but empty list becomes an empty vector. Callers
// rely on this: the first keeps the old value, the second replaces it with nothing.
std::optional<std::vector<TechnoTypeReference>> techno_references(std::optional<std::vector<TechnoReference>> list) {
  if (!list) return std::nullopt;
  std::vector<TechnoTypeReference> out;
  out.reserve(list->size());
  for (TechnoReference& reference : *list) out.push_back(techno_reference(std::move(reference)));
  return out;
}

// Designators, inhibitors and their "any" switches.
void read_influence(RulesPassProcessor& processor, superweapon_influence::SuperWeaponInfluence& influence,
                    const IniSection& section) {
  // A resolved list replaces the stored one whole and is not appended. With A and B stored, a
  // later layer that resolves to C alone leaves just C; a nullopt result leaves A and B.
  if (auto list = techno_references(processor.resolve_existing_techno_type_list_from(section, "SW.Designators"))) {
    influence.designators = std::move(*list);
  }
  // The stored value is handed in as the fallback, so the switch carries over from one layer to
  // the next.
  influence.any_designator = section.read_onyx_bool("SW.AnyDesignator", influence.any_designator);
  if (auto list = techno_references(processor.resolve_existing_techno_type_list_from(section, "SW.Inhibitors"))) {
    influence.inhibitors = std::move(*list);
  }
  influence.any_inhibitor = section.read_onyx_bool("SW.AnyInhibitor", influence.any_inhibitor);
}

void read_building_requirements(RulesPassProcessor& processor, ProcessedType& type, const IniSection& section) {
  auto auxiliary = processor.resolve_existing_list_from(section, "SW.AuxBuildings", RulesTypeFamily::Building, 2048);
  auto negative = processor.resolve_existing_list_from(section, "SW.NegBuildings", RulesTypeFamily::Building, 2048);
  // The requirements record is made only once one of the two keys yields a list, so a type that
  // uses neither stays without one.
  if (!auxiliary && !negative) return;
  auto& requirements = type.super_weapon_building_requirements;
  if (!requirements) requirements.emplace();
  // Each list is replaced on its own: a layer that gives only SW.NegBuildings keeps the auxiliary
  // buildings of an earlier layer.
  if (auxiliary) requirements->auxiliary = std::move(*auxiliary);
  if (negative) requirements->negative = std::move(*negative);
}

void read_hunter_seeker(RulesPassProcessor& processor, std::size_t index, const IniSection& section) {
  // Both references are resolved before the type is fetched, so no reference to it is held across
  // the lookups.
  const TypeKey unit = processor.resolve_existing_type_from(section, "HunterSeeker.Type", RulesTypeFamily::Vehicle);
  auto buildings =
      processor.resolve_existing_list_from(section, "HunterSeeker.Buildings", RulesTypeFamily::Building, 2048);
  ProcessedType& type = processed_type::read_member(processor.registry.families, RulesTypeFamily::SuperWeapon, index);
  auto& settings = type.hunter_seeker;
  // The first read creates the record with its starting values, which the reads below then use as
  // fallbacks: without SW.MaxCount the count is 1. Later layers find the record and fall back to
  // what it already holds.
  if (!settings) settings = hunter_seeker::HunterSeekerSettings{std::nullopt, {}, 1, false};
  settings->max_count = section.read_onyx_int("SW.MaxCount", settings->max_count);
  // None passes the test and clears the unit type through stored; only an absent key leaves it
  // alone.
  if (unit.kind != TypeKey::Kind::Absent) settings->unit_type = stored(unit);
  settings->random_only = section.read_onyx_bool("HunterSeeker.RandomOnly", settings->random_only);
  if (buildings) settings->buildings = std::move(*buildings);
}

// The paradrop table of a ParaDrop or AmerParaDrop kind.
superweapon_type::OnyxParaDropTable read_paradrop(RulesPassProcessor& processor, OnyxSuperWeaponReaders& readers,
                                                  const ProcessedType& type, const IniSection& section,
                                                  const Kind& kind, bool first) {
  // The table is a separate value, so the edits below do not touch the type. The result goes back
  // through the launch reads, and read_launch receives it.
  superweapon_type::OnyxParaDropTable table = readers.paradrop_table(type.super_weapon_launch);
  // Only AmerParaDrop is seeded from the general rules, and only on its first read. Seeding comes
  // before read_paradrop so that the section's own keys work on top of it; repeating it in a later
  // layer would overwrite what earlier layers set.
  if (first && kind_is(kind, "AmerParaDrop")) {
    std::vector<TechnoTypeReference> infantry;
    for (const std::string& name : processor.registry.rules_general_type_lists.paradrop_infantry[0]) {
      infantry.push_back(TechnoTypeReference{object_type::ObjectCategory::Infantry, name});
    }
    std::vector<std::int32_t> counts;
    // Without a merged ini or a General section the counts stay empty, and the infantry names are
    // still passed on.
    if (processor.merged_ini) {
      if (const IniSection* general = processor.merged_ini->section("General")) {
        // The caller has an Onyx read scope open, so this one read is wrapped to run outside it.
        // No result becomes an empty list.
        counts = onyx_switch::not_onyx_read([&] {
                   return general->read_onyx_int_list("AmerParaDropNum");
                 }).value_or(std::vector<std::int32_t>{});
      }
    }
    readers.initialize_american_paradrop(table, infantry, counts);
  }
  std::vector<std::string> side_names;
  // The names are gathered in the order of the family list, which read_paradrop depends on. If
  // there is no such family the list is simply empty.
  if (const auto* sides = processed_type::family_list(processor.registry.families, RulesTypeFamily::Side)) {
    for (const ProcessedType& side : *sides) side_names.push_back(side.native_stored_id);
  }
  std::vector<std::pair<std::string, std::int32_t>> countries;
  // Each country is paired with its side index, so the reader can go from a country to its side
  // without access to the registry.
  if (const auto* list = processed_type::family_list(processor.registry.families, RulesTypeFamily::Country)) {
    for (const ProcessedType& country : *list)
      countries.emplace_back(country.native_stored_id, country.country_side_index);
  }
  readers.read_paradrop(table, section, side_names, countries);
  return table;
}

// The block of the type's kind: the references its launch settings need.
void read_kind_block(RulesPassProcessor& processor, OnyxSuperWeaponReaders& readers, std::size_t index,
                     const IniSection& section, const Kind& kind, bool first, const sound_ini::SoundRegistry& sounds,
                     superweapon_type::OnyxSuperWeaponLaunchReads& reads) {
  // Without a kind there is no block to choose, and the launch reads stay as they were
  // constructed.
  if (!kind) return;
  // Looks only among types that exist, and keeps absent and none apart so that read_launch can
  // treat them differently.
  const auto existing = [&](std::string_view key, RulesTypeFamily family) {
    return resolved(processor.resolve_existing_type_from(section, key, family));
  };
  const auto buildings = [&](std::string_view key) {
    return processor.resolve_existing_list_from(section, key, RulesTypeFamily::Building, 2048);
  };
  // Fetched at the moment of use, because the MultiMissile branch can construct a weapon and
  // change the registry.
  const auto type = [&]() -> ProcessedType& {
    return processed_type::read_member(processor.registry.families, RulesTypeFamily::SuperWeapon, index);
  };
  // The kinds exclude each other, so at most one branch fills its part of the reads. The
  // comparisons ignore case.
  if (kind_is(kind, "Battery")) {
    reads.battery_keep_online = buildings("Battery.KeepOnline");
    reads.battery_overpower = buildings("Battery.Overpower");
  } else if (kind_is(kind, "ChronoSphere")) {
    reads.chrono_blast_source = existing("Chronosphere.BlastSrc", RulesTypeFamily::Animation);
    reads.chrono_blast_destination = existing("Chronosphere.BlastDest", RulesTypeFamily::Animation);
  } else if (kind_is(kind, "PsychicDominator")) {
    reads.dominator_first_anim = existing("Dominator.FirstAnim", RulesTypeFamily::Animation);
    reads.dominator_second_anim = existing("Dominator.SecondAnim", RulesTypeFamily::Animation);
    reads.dominator_control_anim = existing("Dominator.ControlAnim", RulesTypeFamily::Animation);
  } else if (kind_is(kind, "MultiMissile")) {
    if (first) {
      // The default payload is constructed if it does not exist yet, which is why the weapon
      // lookup here differs from the others in this function. It therefore always has a key to
      // store.
      const auto payload =
          processed_type::find_or_construct_type(processor.registry.families, processor.registry.techno_type_order,
                                                 processor.construction_events, RulesTypeFamily::Weapon, "NukePayload");
      // The warning animation is only looked up. When it does not exist the default holds no
      // animation, and nothing is constructed for it.
      const auto psi =
          processed_type::find_existing_type(processor.registry.families, RulesTypeFamily::Animation, "PSIWARN");
      reads.nuke_defaults.emplace(
          processor.resolved_type_key(RulesTypeFamily::Weapon, payload),
          psi ? std::optional<std::string>(processor.resolved_type_key(RulesTypeFamily::Animation, *psi))
              : std::nullopt);
    }
    // The section's keys travel beside the defaults and not over them; read_launch gets both and
    // the first flag.
    reads.nuke_payload = existing("Nuke.Payload", RulesTypeFamily::Weapon);
    reads.nuke_take_off = existing("Nuke.TakeOff", RulesTypeFamily::Animation);
    reads.nuke_psi_warning = existing("Nuke.PsiWarning", RulesTypeFamily::Animation);
  } else if (kind_is(kind, "SpyPlane")) {
    if (first) {
      // When no such aircraft exists the default is left untouched, so no name that resolves to
      // nothing is passed on.
      if (const auto plane =
              processed_type::find_existing_type(processor.registry.families, RulesTypeFamily::Aircraft, "SPYP")) {
        reads.spy_plane_default = {ResolvedReference::Kind::Name,
                                   processor.resolved_type_key(RulesTypeFamily::Aircraft, *plane)};
      }
    }
    reads.spy_plane_type = existing("SpyPlane.Type", RulesTypeFamily::Aircraft);
  } else if (kind_is(kind, "LightningStorm")) {
    superweapon_type::OnyxLightningReads lightning;
    lightning.bolt_explosion = existing("Lightning.BoltExplosion", RulesTypeFamily::Animation);
    // The four lists come in a fixed order: clouds 0, bolts 1, debris 2, sounds 3. The indexes
    // below must match it, or one list would fall back to the values of another.
    auto current = readers.lightning_lists(type().super_weapon_launch);
    // Turns a written name into the registry's key for it, or nullopt when no such animation
    // exists.
    const auto animation = [&](std::string_view name) -> std::optional<std::string> {
      const auto found = processor.find_existing(RulesTypeFamily::Animation, name);
      if (!found) return std::nullopt;
      return processor.resolved_type_key(RulesTypeFamily::Animation, *found);
    };
    lightning.clouds =
        onyx_house_state::read_nullable_type_vector<std::string>(section, "Lightning.Clouds", current[0], animation);
    lightning.bolts =
        onyx_house_state::read_nullable_type_vector<std::string>(section, "Lightning.Bolts", current[1], animation);
    lightning.debris =
        onyx_house_state::read_nullable_type_vector<std::string>(section, "Lightning.Debris", current[2], animation);
    // Sounds are looked up in the sound registry and not in a type family, and the entry's own
    // name is stored in place of the spelling in the section.
    lightning.sounds = onyx_house_state::read_nullable_type_vector<std::string>(
        section, "Lightning.Sounds", current[3], [&](std::string_view name) -> std::optional<std::string> {
          const sound_ini::SoundEntry* entry = sounds.get(name);
          if (entry == nullptr) return std::nullopt;
          return entry->name;
        });
    reads.lightning = std::move(lightning);
  } else if (kind_is(kind, "EMPulse")) {
    reads.emp_pulse_ball = existing("EMPulse.PulseBall", RulesTypeFamily::Animation);
    // Names that match no building are dropped. If the key is present but none of its names is
    // known, the result is an empty list, which differs from the unset value that an absent key
    // leaves.
    if (const auto list = onyx_switch::onyx_read([&] { return section.read_list("EMPulse.Cannons", 2048); })) {
      std::vector<std::string> cannons;
      for (std::string_view name : *list) {
        if (const auto found = processor.find_existing(RulesTypeFamily::Building, name)) {
          cannons.push_back(processor.resolved_type_key(RulesTypeFamily::Building, *found));
        }
      }
      reads.emp_cannons = std::move(cannons);
    }
  } else if (kind_is(kind, "DropPod")) {
    reads.drop_pod_types =
        techno_references(processor.resolve_existing_techno_type_list_from(section, "DropPod.Types"));
  } else if (kind_is(kind, "ParaDrop") || kind_is(kind, "AmerParaDrop")) {
    // Both kinds share this reader; the kind is passed along because only AmerParaDrop gets
    // seeded.
    reads.paradrop = read_paradrop(processor, readers, type(), section, kind, first);
  }
}

// The techno type a delivered name finds in exactly one techno family.
std::optional<TechnoTypeReference> delivered_type(RulesPassProcessor& processor, std::string_view name) {
  // The order of the families does not affect the result, since a name found in more than one is
  // rejected.
  static constexpr std::array<RulesTypeFamily, 4> kFamilies{RulesTypeFamily::Infantry, RulesTypeFamily::Vehicle,
                                                            RulesTypeFamily::Aircraft, RulesTypeFamily::Building};
  std::optional<TechnoTypeReference> found;
  std::size_t matches = 0;
  for (RulesTypeFamily family : kFamilies) {
    // Later matches overwrite found, which does no harm because the count decides at the end.
    if (const auto index = processor.find_existing(family, name)) {
      ++matches;
      found =
          TechnoTypeReference{*processed_type::object_category_of(family), processor.resolved_type_key(family, *index)};
    }
  }
  // A name that exists as both an infantry and a building gives two matches and so nullopt, the
  // same as a name found nowhere.
  return matches == 1 ? found : std::nullopt;
}

void read_unit_delivery(RulesPassProcessor& processor, std::size_t index, const IniSection& section) {
  // Takes the kind from this section alone, not from the effective kind that the rest of the pass
  // uses.
  const auto own_kind = section.read_name("Type", 40);
  const bool delivers = own_kind && util::ascii::equals_ignore_case(*own_kind, "UnitDelivery");
  // A type goes on if this section declares the kind or if an earlier layer already made the
  // record. So a later layer that gives only Deliver.Owner, with no Type, still updates a delivery
  // set up before.
  if (!delivers &&
      !processed_type::read_member(processor.registry.families, RulesTypeFamily::SuperWeapon, index).unit_delivery) {
    return;
  }
  std::optional<std::vector<TechnoTypeReference>> types;
  if (const auto list = section.read_list("Deliver.Types", 2048)) {
    types.emplace();
    for (std::string_view name : *list) {
      // Unknown and ambiguous names are left out one by one. A list with no usable name still
      // counts as present and empties the stored types below.
      if (auto found = delivered_type(processor, name)) types->push_back(std::move(*found));
    }
  }
  // Fetched only after the names are resolved, and then held for the plain section reads that
  // follow.
  ProcessedType& type = processed_type::read_member(processor.registry.families, RulesTypeFamily::SuperWeapon, index);
  auto& delivery = type.unit_delivery;
  if (!delivery) delivery.emplace();
  if (types) delivery->types = std::move(*types);
  delivery->base_normal = section.read_bool("Deliver.BaseNormal", delivery->base_normal);
  if (const auto owner = section.read_name("Deliver.Owner", 2048)) {
    using superweapon_type::DeliveryOwner;
    // The value is lowered once so that the comparisons ignore case. A word that matches none of
    // them leaves the owner as it was.
    const std::string lower = util::ascii::lowercase(*owner);
    if (lower == "invoker") delivery->owner = DeliveryOwner::Invoker;
    if (lower == "neutral") delivery->owner = DeliveryOwner::Neutral;
    if (lower == "special") delivery->owner = DeliveryOwner::Special;
    if (lower == "civilian") delivery->owner = DeliveryOwner::Civilian;
  }
}

// Steps of one type read the Onyx way, inside one Onyx read scope.
void read_onyx_keys(RulesPassProcessor& processor, OnyxSuperWeaponReaders& readers, std::size_t index,
                    const IniSection& section, Kind kind, const sound_ini::EvaRegistry& eva,
                    const sound_ini::SoundRegistry& sounds) {
  // Lives until the function returns, so the helpers called below also read inside the scope.
  onyx_switch::OnyxReads onyx;
  const auto type = [&]() -> ProcessedType& {
    return processed_type::read_member(processor.registry.families, RulesTypeFamily::SuperWeapon, index);
  };
  // The kind is a local copy, so the stored type keeps its own text. From here on a test for
  // "IronCurtain" would never match; use "Protect".
  if (kind_is(kind, "IronCurtain")) kind = "Protect";
  // Must run once per layer and before the other readers: it marks the state initialised, so a
  // second call would report false and the defaults below would be skipped.
  const bool first = readers.read_targeting(type().super_weapon_targeting, section, kind);
  if (first) {
    // Kind defaults are written before read_eva and read_presentation, so that keys in this same
    // section can still replace them.
    auto& presentation = type().super_weapon_presentation;
    readers.initialize_eva(presentation, kind, eva);
    if (kind_is(kind, "HunterSeeker")) presentation.texts.ready = "TXT_RELEASE";
    if (kind_is(kind, "Protect")) presentation.height = 5;
    readers.initialize_messages(presentation, kind);
    if (kind_is(kind, "GeneticConverter")) presentation.height = 5;
    // This kind needs two fields beyond what the initialisers are given: its height and a
    // visibility limited to the team mask.
    if (kind_is(kind, "ChronoSphere")) {
      presentation.height = 5;
      presentation.visibility = superweapon_type::kHouseMaskTeam;
    }
  }
  readers.read_eva(type().super_weapon_presentation, section, eva);
  // Cursor defaults follow the same rule: on the first read only, and before the section's cursor
  // keys.
  if (first) readers.initialize_cursors(type().onyx_super_weapon_cursors, kind);
  readers.read_cursors(type().onyx_super_weapon_cursors, section, processor.registry.onyx_mouse_cursors);
  const ResolvedReference animation =
      resolved(processor.resolve_existing_type_from(section, "SW.Animation", RulesTypeFamily::Animation));
  // The current scheme index is the fallback, so a layer without the key passes the stored colour
  // back in unchanged.
  const std::int32_t color = section.read_onyx_color_scheme_index(
      "Message.Color", type().super_weapon_presentation.messages.color_scheme, processor.registry.colors);
  readers.read_presentation(type().super_weapon_presentation, section, animation, color);

  // A working copy is used because steps below can construct types, and a reference into the
  // registry should not be held across them. Allowance, houses and shots all edit this copy, and
  // it is written back after the launch and charge reads. Anything that wrote the type's own
  // availability in between would be lost.
  superweapon_type::OnyxSuperWeaponAvailability availability = type().super_weapon_availability;
  readers.read_allowance(availability, section);
  read_influence(processor, type().super_weapon_influence, section);
  // The callback gives the reader country indexes without handing it the processor.
  readers.read_houses(availability, section,
                      [&](std::string_view name) { return processor.country_index_of_name(name); });
  read_building_requirements(processor, type(), section);
  if (kind_is(kind, "HunterSeeker")) read_hunter_seeker(processor, index, section);
  readers.read_shots(availability, section);

  // Collects what the kind block resolves, so that read_launch needs no access to the registry.
  // Fields the kind does not use keep their initial values.
  superweapon_type::OnyxSuperWeaponLaunchReads reads;
  read_kind_block(processor, readers, index, section, kind, first, sounds, reads);
  // The warhead is read for every kind, through the scalar resolver and not the lookup of existing
  // types used above.
  const TypeKey warhead = processor.resolve_scalar_from(section, "SW.Warhead", RulesTypeFamily::Warhead, 128);
  reads.warhead = resolved(warhead);
  // The reads are moved away here and must not be used afterwards; the warhead test below works on
  // the separate key.
  readers.read_launch(type().super_weapon_launch, section, kind, first, std::move(reads));
  readers.read_charge(type().super_weapon_charge, section);
  // Puts the edited copy back; without this the allowance, house and shot reads would have no
  // effect.
  type().super_weapon_availability = std::move(availability);
  // The generic warhead kind keeps the name in a second field as well. None clears that field, an
  // absent key leaves it.
  if (warhead.kind != TypeKey::Kind::Absent && kind_is(kind, "GenericWarhead")) {
    type().generic_super_weapon_warhead = stored(warhead);
  }
  read_unit_delivery(processor, index, section);
}

// The records' own readers; the paradrop keys resolve through the processor.
class OwnedOnyxSuperWeaponReaders final : public OnyxSuperWeaponReaders {
 public:
  explicit OwnedOnyxSuperWeaponReaders(RulesPassProcessor& processor) : processor_(processor) {}

  // The returned flag is what the pass uses as its first-read test, so it has to be passed through
  // unchanged.
  bool read_targeting(superweapon_targeting::OnyxSuperWeaponTargetingState& state, const IniSection& section,
                      const Kind& kind) override {
    return superweapon_targeting::OnyxSuperWeaponTargetingState::read_pass(state, section, kind);
  }
  void initialize_eva(superweapon_type::OnyxSuperWeaponPresentation& presentation, const Kind& kind,
                      const sound_ini::EvaRegistry& eva) override {
    superweapon_type::OnyxSuperWeaponEva::initialize_for_kind(presentation.eva, kind, eva);
  }
  void initialize_messages(superweapon_type::OnyxSuperWeaponPresentation& presentation, const Kind& kind) override {
    superweapon_type::OnyxSuperWeaponMessages::initialize_for_kind(presentation.messages, kind);
  }
  void read_eva(superweapon_type::OnyxSuperWeaponPresentation& presentation, const IniSection& section,
                const sound_ini::EvaRegistry& eva) override {
    superweapon_type::OnyxSuperWeaponEva::read_pass(presentation.eva, section, eva);
  }
  void initialize_cursors(onyx_mouse_cursor::SuperWeaponCursors& cursors, const Kind& kind) override {
    cursors.initialize_for_kind(kind);
  }
  void read_cursors(onyx_mouse_cursor::SuperWeaponCursors& cursors, const IniSection& section,
                    const onyx_mouse_cursor::MouseCursors& table) override {
    cursors.read_pass(section, table);
  }
  void read_presentation(superweapon_type::OnyxSuperWeaponPresentation& presentation, const IniSection& section,
                         const ResolvedReference& animation, std::int32_t color_scheme) override {
    superweapon_type::OnyxSuperWeaponPresentation::read_pass(presentation, section, animation, color_scheme);
  }
  void read_allowance(superweapon_type::OnyxSuperWeaponAvailability& availability, const IniSection& section) override {
    superweapon_type::OnyxSuperWeaponAvailability::read_allowance_pass(availability, section);
  }
  void read_houses(superweapon_type::OnyxSuperWeaponAvailability& availability, const IniSection& section,
                   const std::function<std::int32_t(std::string_view)>& country) override {
    superweapon_type::OnyxSuperWeaponAvailability::read_house_pass(availability, section, country);
  }
  void read_shots(superweapon_type::OnyxSuperWeaponAvailability& availability, const IniSection& section) override {
    superweapon_type::OnyxSuperWeaponAvailability::read_shots_pass(availability, section);
  }
  // Returned by value, so the pass can seed and edit the table before read_launch gets it.
  superweapon_type::OnyxParaDropTable paradrop_table(const superweapon_type::OnyxSuperWeaponLaunch& launch) override {
    return launch.paradrop.lists;
  }
  std::array<std::optional<std::vector<std::string>>, 4> lightning_lists(
      const superweapon_type::OnyxSuperWeaponLaunch& launch) override {
    return launch.lightning_lists();
  }
  void initialize_american_paradrop(superweapon_type::OnyxParaDropTable& table,
                                    const std::vector<TechnoTypeReference>& infantry,
                                    const std::vector<std::int32_t>& counts) override {
    superweapon_type::OnyxParaDropRules::initialize_american(table, infantry, counts);
  }
  void read_paradrop(superweapon_type::OnyxParaDropTable& table, const IniSection& section,
                     const std::vector<std::string>& side_names,
                     const std::vector<std::pair<std::string, std::int32_t>>& countries) override {
    superweapon_type::ParaDropResolvers resolvers;
    // The resolvers capture this object and are local to the call, so they must not be kept after
    // read_pass returns.
    resolvers.aircraft = [this](const IniSection& from, std::string_view key) {
      return resolved(processor_.resolve_existing_type_from(from, key, RulesTypeFamily::Aircraft));
    };
    // Keeps nullopt for an absent list, so the paradrop rules can tell it from an empty one.
    resolvers.techno_list = [this](const IniSection& from, std::string_view key) {
      return techno_references(processor_.resolve_existing_techno_type_list_from(from, key));
    };
    superweapon_type::OnyxParaDropRules::read_pass(table, section, side_names, countries, resolvers);
  }
  void read_launch(superweapon_type::OnyxSuperWeaponLaunch& launch, const IniSection& section, const Kind& kind,
                   bool first, superweapon_type::OnyxSuperWeaponLaunchReads reads) override {
    superweapon_type::OnyxSuperWeaponLaunch::read_pass(launch, section, kind, first, std::move(reads));
  }
  void read_charge(superweapon_type::OnyxSuperWeaponCharge& charge, const IniSection& section) override {
    superweapon_type::OnyxSuperWeaponCharge::read_pass(charge, section);
  }

 private:
  // Borrowed, not owned: the processor has to outlive this object.
  RulesPassProcessor& processor_;
};

}  // namespace

// The caller owns the readers, but they refer to the processor and must be dropped before it.
std::unique_ptr<OnyxSuperWeaponReaders> owned_onyx_super_weapon_readers(RulesPassProcessor& processor) {
  return std::make_unique<OwnedOnyxSuperWeaponReaders>(processor);
}

void process_super_weapon_family(RulesPassProcessor& processor, const IniFile& pass, const sound_ini::EvaRegistry& eva,
                                 const sound_ini::SoundRegistry& sounds) {
  // The temporary readers live until the end of this full expression, and so for the whole inner
  // call.
  process_super_weapon_family(processor, pass, eva, sounds, *owned_onyx_super_weapon_readers(processor));
}

void process_super_weapon_family(RulesPassProcessor& processor, const IniFile& pass, const sound_ini::EvaRegistry& eva,
                                 const sound_ini::SoundRegistry& sounds, OnyxSuperWeaponReaders& readers) {
  // Taken once, so every type in the pass is handled in the same mode.
  const bool onyx = onyx_switch::onyx_way();
  if (processor.registry.families.empty()) return;
  const auto type = [&](std::size_t index) -> ProcessedType& {
    return processed_type::read_member(processor.registry.families, RulesTypeFamily::SuperWeapon, index);
  };
  // The count is asked again on each turn, so a type added to the family during the pass would be
  // reached too.
  for (std::size_t index = 0;
       index < processed_type::family_count(processor.registry.families, RulesTypeFamily::SuperWeapon); ++index) {
    const IniSection* section = processor.begin_rules_member_read(RulesTypeFamily::SuperWeapon, index, pass);
    // A type without a section in this layer is still marked initialised in Onyx mode. If its
    // section first appears in the next layer, read_targeting reports false there and no kind
    // defaults are applied.
    if (section == nullptr) {
      // The kind defaults come only with a type's first layer.
      if (onyx) type(index).super_weapon_targeting.initialized = true;
      continue;
    }
    // The kind comes from the type's body and not from this layer's section, so it does not depend
    // on this layer repeating Type. It is copied into a string of its own.
    Kind kind;
    if (onyx) {
      if (const auto name = onyx_switch::onyx_read([&] { return type(index).body.read_name("Type", 40); })) {
        kind = std::string(*name);
      }
    }
    // Resolved into a local before the type is fetched for the store. An absent key keeps the
    // earlier weapon, none clears it.
    const TypeKey weapon = processor.resolve_scalar_from(*section, "WeaponType", RulesTypeFamily::Weapon, 128);
    if (weapon.kind != TypeKey::Kind::Absent) type(index).super_weapon_weapon = stored(weapon);
    const TypeKey aux = processor.resolve_scalar_from(*section, "AuxBuilding", RulesTypeFamily::Building, 128);
    if (aux.kind != TypeKey::Kind::Absent) type(index).super_weapon_aux_building = stored(aux);
    // Outside Onyx mode a type is finished here, and the readers are not used.
    if (!onyx) continue;
    read_onyx_keys(processor, readers, index, *section, std::move(kind), eva, sounds);
  }
}

}  // namespace rules::native_processing::pass_families
