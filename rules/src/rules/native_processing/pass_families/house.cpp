// The countries of one rules pass: their retail keys, their side
// memberships and, read the Onyx way, their extension state.

#include <cstdint>

#include "rules/native_processing/onyx_house_state.h"
#include "rules/native_processing/pass_families.h"
#include "util/ascii.h"
#include "util/lookup_hasher.h"
#include "util/panic.h"

namespace rules::native_processing::pass_families {

namespace {

using ini_parser::IniFile;
using ini_parser::IniSection;
using onyx_house_state::OnyxCountryState;
using processed_type::ProcessedType;
using processed_type::RulesTypeFamily;

// The reference points into the family's records, which may move when that family grows. The code
// below therefore carries the index and looks the record up again after calls that may construct.
ProcessedType& member(RulesPassProcessor& processor, RulesTypeFamily family, std::size_t index) {
  return processed_type::read_member(processor.registry.families, family, index);
}

// Serves the three veteran lists through a pointer to the list member. The Onyx way resolves only
// names that already exist; the retail way may construct the types it names. The names are
// resolved before the country is looked up, so no record reference is held meanwhile.
void read_veteran_list(RulesPassProcessor& processor, std::size_t index, const IniSection& section,
                       std::string_view key, RulesTypeFamily family, bool onyx,
                       std::vector<std::string> onyx_house_state::CountryVeterancyState::*list) {
  auto names = onyx ? processor.resolve_existing_list_from(section, key, family, 2048)
                    : processor.resolve_list_from(section, key, family);
  // A resolved list replaces the old one whole, with no merging; no result keeps the old list.
  if (names) member(processor, RulesTypeFamily::Country, index).country_veterancy.*list = std::move(*names);
}

// Step A: the retail keys and the side membership.
void read_retail_keys(RulesPassProcessor& processor, std::size_t index, const IniSection& section, bool onyx) {
  {
    ProcessedType& country = member(processor, RulesTypeFamily::Country, index);
    // The fallback is the country's own name, not the earlier parent, so a section without
    // "ParentCountry" makes the country its own parent again. Step B takes that as having no
    // parent. The color below does fall back to its earlier value.
    country.country_parent = section.read_string("ParentCountry", country.native_stored_id, 25);
    country.country_color_scheme =
        section.read_color_scheme("Color", country.country_color_scheme, processor.registry.colors);
  }
  using State = onyx_house_state::CountryVeterancyState;
  read_veteran_list(processor, index, section, "VeteranInfantry", RulesTypeFamily::Infantry, onyx, &State::infantry);
  read_veteran_list(processor, index, section, "VeteranUnits", RulesTypeFamily::Vehicle, onyx, &State::units);
  read_veteran_list(processor, index, section, "VeteranAircraft", RulesTypeFamily::Aircraft, onyx, &State::aircraft);

  // Kept as a value because the old side is still needed, after the field is overwritten, to find
  // the list the country leaves. -1 means the country has no side yet.
  const std::int32_t old_side = member(processor, RulesTypeFamily::Country, index).country_side_index;
  std::int32_t new_side = old_side;
  const std::string side_name = section.read_string("Side", "", 128);
  // An empty name, or a lookup that gives no index, leaves new_side equal to old_side, and the
  // guard below then ends the step without touching any membership.
  if (!side_name.empty()) {
    if (const auto side = processor.find_or_construct_within_bound(RulesTypeFamily::Side, side_name)) {
      // The field is a signed 32-bit integer, so the range is checked before the narrowing cast.
      if (*side > static_cast<std::size_t>(INT32_MAX)) util::invariant_failed("native Side index exceeds i32");
      new_side = static_cast<std::int32_t>(*side);
    }
  }
  // Naming the same side again must stop here: otherwise each pass that repeats the key would
  // append the country to the side's list once more.
  if (new_side < 0 || new_side == old_side) return;
  member(processor, RulesTypeFamily::Country, index).country_side_index = new_side;
  if (old_side != -1) {
    if (old_side < -1) util::invariant_failed("a bound Country Side is nonnegative");
    // The retail engine removes the entry at the country's own position, not
    // the entry that holds the country's index.
    auto& members = member(processor, RulesTypeFamily::Side, static_cast<std::size_t>(old_side)).side_country_members;
    // For example, country 1 leaving a side that holds [4, 7, 1] removes the 7 at position 1 and
    // leaves [4, 1]. Country 3 leaving a side with three entries removes nothing, as there is no
    // position 3.
    if (members.size() > index) members.erase(members.begin() + static_cast<std::ptrdiff_t>(index));
  }
  if (index > static_cast<std::size_t>(INT32_MAX)) util::invariant_failed("native Country index exceeds i32");
  member(processor, RulesTypeFamily::Side, static_cast<std::size_t>(new_side))
      .side_country_members.push_back(static_cast<std::int32_t>(index));
}

// What step B looks up, made on first use. Read the Onyx way the loop
// constructs no country, no techno type and no animation, so each holds for
// the whole call.
struct OnyxLookups {
  // Keys are uppercased names, which is how the lookups ignore ASCII case. An empty optional means
  // not built yet, as opposed to built and found empty.
  std::optional<util::lookup_hasher::LookupMap<std::string, std::size_t>> countries;
  std::optional<onyx_house_state::SideRegisteredTypes> types;
  std::optional<util::lookup_hasher::LookupMap<std::string, superweapon_type::TechnoTypeReference>> technos;

  // The first country whose name equals `name` ignoring ASCII case; none
  // for "none" and "<none>".
  std::optional<std::size_t> country(const RulesPassProcessor& processor, std::string_view name) {
    if (pass_processor::is_none_name(name)) return std::nullopt;
    if (!countries) {
      countries.emplace();
      const auto& list = processor.registry.families.at(RulesTypeFamily::Country);
      for (std::size_t i = 0; i < list.size(); ++i) {
        // try_emplace keeps an entry that is already there, so the lowest index wins: with "Alpha"
        // at 2 and "ALPHA" at 5, both spellings give 2.
        countries->try_emplace(util::ascii::uppercase(list[i].native_stored_id), i);
      }
    }
    const auto it = countries->find(util::ascii::uppercase(name));
    if (it == countries->end()) return std::nullopt;
    if (it->second > UINT16_MAX) util::invariant_failed("COUNTRY_LIMIT keeps the Country registry within u16");
    return it->second;
  }
  // The first techno type in the global techno order whose name equals
  // `name` ignoring ASCII case.
  std::optional<superweapon_type::TechnoTypeReference> techno(const RulesPassProcessor& processor,
                                                              std::string_view name) {
    if (pass_processor::is_none_name(name)) return std::nullopt;
    if (!technos) {
      technos.emplace();
      // One map covers all techno families, so a name used in two of them goes to whichever comes
      // first in this order. The stored reference keeps the type's own spelling; only the map key
      // is uppercased.
      for (const auto& [family, index] : processor.registry.techno_type_order) {
        const auto category = processed_type::object_category_of(family);
        if (!category) util::invariant_failed("TechnoType array category");
        const ProcessedType& type = processed_type::read_member(processor.registry.families, family, index);
        technos->try_emplace(util::ascii::uppercase(type.native_stored_id),
                             superweapon_type::TechnoTypeReference{*category, type.native_stored_id});
      }
    }
    const auto it = technos->find(util::ascii::uppercase(name));
    if (it == technos->end()) return std::nullopt;
    return it->second;
  }
  // The returned reference points into this object and lives as long as it does.
  const onyx_house_state::SideRegisteredTypes& registered(const RulesPassProcessor& processor) {
    if (!types) types = onyx_house_state::SideRegisteredTypes::collect(processor.registry.families);
    return *types;
  }
};

// Step B: the country's Onyx state.
void process_onyx_country(RulesPassProcessor& processor, std::size_t index, const IniFile& pass, bool root,
                          OnyxLookups& lookups) {
  onyx_switch::OnyxReads reads;
  const auto& colors = processor.registry.colors;
  {
    ProcessedType& country = member(processor, RulesTypeFamily::Country, index);
    OnyxCountryState& onyx = country.country_veterancy.onyx;
    // Phase 0 is a country not yet touched here, 1 one whose color is initialized, 2 one that has
    // been through this step. Phase 2 does not stop later passes from reading the country again;
    // only values outside this range do.
    if (onyx.phase < 0 || onyx.phase > 2) return;
    if (onyx.phase == 0) {
      // Happens once per country and depends on its side, so the side read in step A has to come
      // first.
      onyx.loading.initialize_color(country.country_side_index, colors);
      onyx.phase = 1;
    }
  }
  const std::string name = member(processor, RulesTypeFamily::Country, index).native_stored_id;
  const auto position = pass.section_position(name);
  // A null section does not end the step: inheritance and the phase change below still apply to
  // the country.
  const IniSection* section = position ? &pass.section_at(*position) : nullptr;
  if (root && section != nullptr) {
    OnyxCountryState& onyx = member(processor, RulesTypeFamily::Country, index).country_veterancy.onyx;
    // The primary keys are read in the root pass alone, and before the parent copy below, which
    // replaces loading as a whole.
    onyx.loading.read_primary(*section);
    onyx.presentation.read_primary(*section);
  }

  {
    const ProcessedType& country = member(processor, RulesTypeFamily::Country, index);
    const OnyxCountryState& onyx = country.country_veterancy.onyx;
    // Inheritance happens at most once. A country without a parent, or naming itself, does not use
    // up that chance, so a later pass may still give it one.
    const bool needs_parent = !onyx.parent_initialized && !country.country_parent.empty() &&
                              !util::ascii::equals_ignore_case(country.country_parent, country.native_stored_id);
    if (needs_parent) {
      const auto& countries = processor.registry.families.at(RulesTypeFamily::Country);
      const auto parent = lookups.country(processor, country.country_parent);
      if (parent && *parent != index) {
        // Copies the parent as it stands at this moment. Countries are visited in index order, so
        // when country 2 inherits from country 5, the parent has not yet been through this step in
        // the current pass and gives the state it had before.
        const OnyxCountryState inherited = countries[*parent].country_veterancy.onyx;
        OnyxCountryState& child = member(processor, RulesTypeFamily::Country, index).country_veterancy.onyx;
        child.buildings = inherited.buildings;
        child.loading = inherited.loading;
        child.power_plants = inherited.power_plants;
        child.degrades = inherited.degrades;
        child.presentation.inherit_from(inherited.presentation);
        child.paradrop.inherit_from(inherited.paradrop);
      }
      // Set even when the name matched no country, so an unknown parent is not looked up again in
      // a later pass.
      member(processor, RulesTypeFamily::Country, index).country_veterancy.onyx.parent_initialized = true;
    }
  }

  // Comes after the parent copy so that the country's own keys override inherited values. Most
  // reads below pass the current value as the fallback, which makes the inherited value the
  // default.
  if (section != nullptr) {
    // Finds the record anew on each use, so no reference is kept across the calls that are given
    // the processor.
    auto onyx = [&]() -> OnyxCountryState& {
      return member(processor, RulesTypeFamily::Country, index).country_veterancy.onyx;
    };
    if (auto plants = processor.resolve_existing_list_from(*section, "AI.PowerPlants", RulesTypeFamily::Building, 2048))
      onyx().power_plants = std::move(*plants);
    const auto& types = lookups.registered(processor);
    // This reference can be kept for the next four reads because their helpers get the section and
    // the collected types, but not the processor.
    auto& paradrop = onyx().paradrop;
    paradrop.parachute_anim =
        onyx_house_state::read_valueable_type(*section, "Parachute.Anim", paradrop.parachute_anim, types.animation);
    paradrop.aircraft =
        onyx_house_state::read_valueable_type(*section, "ParaDrop.Aircraft", paradrop.aircraft, types.aircraft);
    paradrop.types = onyx_house_state::read_valueable_type_vector(*section, "ParaDrop.Types", paradrop.types, types);
    paradrop.counts = onyx_house_state::read_valueable_int_vector(*section, "ParaDrop.Num", paradrop.counts);
    onyx().loading.read_color(*section, colors);
    onyx().degrades = section->read_onyx_nullable_bool("Degrades", onyx().degrades);
    onyx().can_be_driven = section->read_onyx_nullable_bool("CanBeDriven", onyx().can_be_driven);
    onyx().presentation.read_common(*section);
    if (auto buildings =
            processor.resolve_existing_list_from(*section, "VeteranBuildings", RulesTypeFamily::Building, 2048))
      onyx().buildings = std::move(*buildings);
    // The callback turns each listed name into a techno reference through the cached map, so the
    // registry is scanned once per call at most.
    onyx().start_in_multiplayer_types =
        onyx_house_state::read_nullable_type_vector<superweapon_type::TechnoTypeReference>(
            *section, "StartInMultiplayer.Types", onyx().start_in_multiplayer_types,
            [&](std::string_view techno) { return lookups.techno(processor, techno); });
    onyx().start_in_multiplayer_with_const =
        section->read_onyx_bool("StartInMultiplayer.WithConst", onyx().start_in_multiplayer_with_const);
    onyx().gives_bounty = section->read_onyx_bool("GivesBounty", onyx().gives_bounty);
  }
  // Reached with or without a section, so phase 2 does not prove that any key was read.
  member(processor, RulesTypeFamily::Country, index).country_veterancy.onyx.phase = 2;
}

}  // namespace

// Step A needs a section from this pass; step B, read the Onyx way, runs for every country,
// because color setup and inheritance do not depend on one. The order within a visit matters, as
// step B uses the side and parent that step A stored. The lookups live for one call, so a later
// pass builds them from the registry as it is then.
void process_house_family(RulesPassProcessor& processor, const IniFile& pass, bool root) {
  const bool onyx = onyx_switch::onyx_way();
  OnyxLookups lookups;
  for (std::size_t i = 0; i < processed_type::family_count(processor.registry.families, RulesTypeFamily::Country);
       ++i) {
    if (const IniSection* section = processor.begin_rules_member_read(RulesTypeFamily::Country, i, pass)) {
      read_retail_keys(processor, i, *section, onyx);
    }
    if (onyx) process_onyx_country(processor, i, pass, root, lookups);
  }
}

}  // namespace rules::native_processing::pass_families
