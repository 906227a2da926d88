// The rule set's per-country values, the side values that fall back to the
// retail [General] ones, and the few accessors beside them.

#include <algorithm>

#include "rules/ruleset/rule_set.h"
#include "util/ascii.h"

namespace rules::ruleset {

using object_type::ObjectCategory;
using object_type::ObjectType;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using CountryRecord = ::rules::country_rules::CountryRules;

namespace {

// The returned view borrows the characters of the optional passed in, so it holds only while that
// string lives unchanged. Each caller here passes a field of a stored country record, not a
// temporary.
std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Side 1 takes the second retail value, side 2 the third, every other side
// the first.
std::size_t retail_slot(std::int32_t side) { return side == 1 ? 1 : side == 2 ? 2 : 0; }

// An extension name that inherits takes the retail name, which may be
// absent.
std::optional<std::optional<std::string_view>> name_or(const std::optional<std::optional<std::string>>& own,
                                                       const std::optional<std::string>* retail) {
  // Three answers are kept apart: an unset outer value means the extension inherits, while a set
  // outer value with an empty inner one means an explicit "no name". The latter comes back as a
  // present result holding nothing, and the retail name is not consulted.
  if (own) return *own ? std::optional<std::string_view>(**own) : std::nullopt;
  // The result is still a present outer optional with an empty inner one. Returning std::nullopt
  // would tell the callers' callers that the side has no extension at all, which is the meaning
  // the accessors below give it.
  if (retail == nullptr || !*retail) return std::optional<std::string_view>{};
  return std::optional<std::string_view>(**retail);
}

}  // namespace

// Sides.

std::optional<std::optional<std::string_view>> RuleSet::side_disguise(std::int32_t side) const {
  // An empty outer result means there is no extension to answer for this side. Otherwise the inner
  // value is the name, if there is one. Without an own name, side 2 reads infantry_disguises[2],
  // and side 7 reads slot 0.
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return std::nullopt;
  return name_or(extension->default_disguise, &general_type_lists.infantry_disguises[retail_slot(side)]);
}

std::optional<std::optional<std::string_view>> RuleSet::side_crew(std::int32_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return std::nullopt;
  // The order has to match retail_slot, which gives 1 for side 1, 2 for side 2 and 0 for the rest.
  static constexpr std::array<std::string_view, 3> kCrews = {"AlliedCrew", "SovietCrew", "ThirdCrew"};
  return name_or(extension->crew, type_references.pointer(kCrews[retail_slot(side)]));
}

std::optional<std::optional<std::string_view>> RuleSet::side_technician(std::int32_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return std::nullopt;
  return name_or(extension->technician, type_references.pointer("Technician"));
}

std::optional<std::optional<std::string_view>> RuleSet::side_engineer(std::int32_t side) const {
  // This lookup uses side_extension and not the gated one that the neighbouring side accessors
  // use, so it can give an answer for a side where they give none.
  const auto* extension = side_extension(side);
  if (extension == nullptr) return std::nullopt;
  return name_or(extension->engineer, type_references.pointer("Engineer"));
}

std::optional<std::int32_t> RuleSet::side_survivor_divisor(std::int32_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return std::nullopt;
  // Only an unset divisor falls back. An own value of 0 is returned as it stands, so a caller that
  // divides by the result must be ready for it.
  return extension->survivor_divisor.value_or(general.survivor_divisors[retail_slot(side)]);
}

std::optional<std::span<const std::int32_t>> RuleSet::side_base_defense_counts(std::int32_t side) const {
  const auto* extension = gated_side_extension(side);
  if (extension == nullptr) return std::nullopt;
  // A list that is present but empty counts as the side's own choice and gives an empty span, not
  // the retail counts. Either span points into the rule set's own storage and must not outlive it.
  if (extension->base_defense_counts) return std::span<const std::int32_t>(*extension->base_defense_counts);
  return std::span<const std::int32_t>(base_defense_counts[retail_slot(side)]);
}

// Countries.

const CountryRecord* RuleSet::country_rules(std::string_view name) const {
  // The name is first turned into a position, and the record is then found by the spelling stored
  // at that position, so the caller's spelling is never used as the record key. An unknown name, a
  // position past the list and a missing record all give null, which the accessors below turn into
  // their defaults.
  const auto index = country_index(name);
  if (!index || index->value >= registry.country_names.size()) return nullptr;
  const auto it = registry.country_records.find(std::string_view(registry.country_names[index->value]));
  return it == registry.country_records.end() ? nullptr : &it->second;
}

NativeF32Bits RuleSet::country_income_mult(std::string_view name) const {
  const auto* record = country_rules(name);
  return record != nullptr ? record->income_mult : ::rules::country_rules::kOneF32;
}

std::array<NativeF32Bits, 5> RuleSet::country_cost_mults(std::string_view name) const {
  const auto* record = country_rules(name);
  // A country without a record gets the multipliers of a default-constructed record. The array is
  // returned by value, so nothing refers to that temporary afterwards.
  return record != nullptr ? record->cost_mult : CountryRecord{}.cost_mult;
}

std::array<NativeF32Bits, 3> RuleSet::country_speed_mults(std::string_view name) const {
  const auto* record = country_rules(name);
  return record != nullptr ? record->speed_mult : CountryRecord{}.speed_mult;
}

NativeF32Bits RuleSet::country_armor_mult_for_type(std::string_view name, const ObjectType& type) const {
  const auto* record = country_rules(name);
  // The slot indexes the array without a bounds check, so factor_slot must stay below the size of
  // armor_mult, and likewise of build_time_mult in the next method.
  return record != nullptr ? record->armor_mult[type.factor_slot()] : ::rules::country_rules::kOneF32;
}

NativeF32Bits RuleSet::country_build_time_mult_for_type(std::string_view name, const ObjectType& type) const {
  const auto* record = country_rules(name);
  return record != nullptr ? record->build_time_mult[type.factor_slot()] : ::rules::country_rules::kOneF32;
}

std::array<NativeF64Bits, 7> RuleSet::country_difficulty_biases(std::string_view name) const {
  const auto* record = country_rules(name);
  // The two branches differ in value category, so the expression makes a temporary copy in either
  // case, and binding it to the reference keeps that copy alive until the method returns.
  const auto& b = record != nullptr ? record->biases : ::rules::country_rules::CountryDifficultyBiases{};
  // Callers get the seven values by position only, so changing this order changes their meaning
  // without a compile error.
  return {b.firepower, b.groundspeed, b.airspeed, b.armor, b.rof, b.cost, b.build_time};
}

bool RuleSet::country_multiplay(std::string_view name) const {
  const auto* record = country_rules(name);
  return record != nullptr && record->multiplay;
}

bool RuleSet::country_multiplay_passive(std::string_view name) const {
  const auto* record = country_rules(name);
  return record != nullptr && record->multiplay_passive;
}

bool RuleSet::country_wall_owner(std::string_view name) const {
  const auto* record = country_rules(name);
  // An unknown country counts as a wall owner, the opposite of the other yes/no accessors here,
  // which answer false without a record.
  return record == nullptr || record->wall_owner;
}

std::uint8_t RuleSet::country_degrades(std::string_view name) const {
  const auto* record = country_rules(name);
  // The result has three values: 2 when the country is unknown or leaves the setting out, 1 for an
  // explicit yes and 0 for an explicit no. It must therefore not be tested as a plain boolean.
  if (record == nullptr || !record->veterancy.onyx.degrades) return 2;
  return *record->veterancy.onyx.degrades ? 1 : 0;
}

bool RuleSet::country_can_be_driven(std::string_view name) const {
  const auto* record = country_rules(name);
  if (record == nullptr) return false;
  // Without an explicit setting the answer follows multiplay_passive, so changing that flag also
  // changes this result for countries that leave the key out.
  return record->veterancy.onyx.can_be_driven.value_or(record->multiplay_passive);
}

bool RuleSet::country_gives_bounty(std::string_view name) const {
  const auto* record = country_rules(name);
  return record != nullptr && record->veterancy.onyx.gives_bounty;
}

bool RuleSet::country_start_in_multiplayer_with_const(std::string_view name) const {
  const auto* record = country_rules(name);
  return record != nullptr && record->veterancy.onyx.start_in_multiplayer_with_const;
}

const std::vector<superweapon_type::TechnoTypeReference>* RuleSet::country_start_in_multiplayer_types(
    std::string_view name) const {
  const auto* record = country_rules(name);
  // Null means the list was not given. A list that was given but is empty comes back as a pointer
  // to an empty vector, so callers can tell the two apart. The record keeps ownership.
  if (record == nullptr || !record->veterancy.onyx.start_in_multiplayer_types) return nullptr;
  return &*record->veterancy.onyx.start_in_multiplayer_types;
}

bool RuleSet::country_starts_veteran(std::string_view name, const ObjectType& type) const {
  const auto* record = country_rules(name);
  if (record == nullptr) return false;
  const auto& veterancy = record->veterancy;
  // Each of the four categories below sets this pointer. A new category without its own case would
  // reach the search with a null list.
  const std::vector<std::string>* list = nullptr;
  switch (type.category) {
    case ObjectCategory::Infantry:
      list = &veterancy.infantry;
      break;
    case ObjectCategory::Vehicle:
      list = &veterancy.units;
      break;
    case ObjectCategory::Aircraft:
      list = &veterancy.aircraft;
      break;
    case ObjectCategory::Building:
      list = &veterancy.onyx.buildings;
      break;
  }
  // Entries are matched against the type's id without regard to letter case, and an empty list
  // gives false.
  return std::any_of(list->begin(), list->end(),
                     [&](const std::string& entry) { return util::ascii::equals_ignore_case(entry, type.id); });
}

std::optional<std::int32_t> RuleSet::country_color_scheme(std::string_view name) const {
  const auto* record = country_rules(name);
  if (record == nullptr) return std::nullopt;
  return record->color_scheme;
}

std::optional<std::string_view> RuleSet::country_parent_name(std::string_view name) const {
  const auto* record = country_rules(name);
  return record != nullptr ? view_of(record->parent) : std::nullopt;
}

std::pair<std::optional<std::string_view>, std::optional<std::string_view>> RuleSet::country_display_name_sources(
    std::string_view name) const {
  const auto* record = country_rules(name);
  if (record == nullptr) return {};
  // The first element is the ui_name text and the second the plain name. Either can be empty on
  // its own, and the choice between them is left to the caller.
  return {view_of(record->ui_name), view_of(record->name)};
}

std::int32_t RuleSet::country_list_index(std::string_view name) const {
  // When onyx_plays is off the record is not even looked up, so the country gets the default of
  // 100 whatever the record holds. The accessors below that start the same way follow this rule
  // with their own defaults.
  const auto* record = onyx_plays ? country_rules(name) : nullptr;
  return record != nullptr ? record->presentation.list_index : 100;
}

std::int32_t RuleSet::country_random_weight(std::string_view name) const {
  const auto* record = onyx_plays ? country_rules(name) : nullptr;
  return record != nullptr ? record->presentation.random_weight : 1;
}

std::int32_t RuleSet::country_ai_random_weight(std::string_view name) const {
  const auto* record = onyx_plays ? country_rules(name) : nullptr;
  if (record == nullptr) return 1;
  // The AI weight falls back to the country's general weight before the fixed 1 comes into play:
  // with random_weight 3 and no AI weight the result is 3.
  return record->presentation.ai_random_weight.value_or(record->presentation.random_weight);
}

std::optional<std::string_view> RuleSet::country_status_key(std::string_view name) const {
  const auto* record = onyx_plays ? country_rules(name) : nullptr;
  return record != nullptr ? view_of(record->presentation.status) : std::nullopt;
}

std::optional<std::string> RuleSet::country_flag_surface(std::string_view name) const {
  const auto* record = onyx_plays ? country_rules(name) : nullptr;
  if (record == nullptr) return std::nullopt;
  // value_or builds a new string, so the caller owns the result, unlike the borrowed views
  // returned by the neighbouring accessors.
  return record->presentation.flag.value_or("rani.pcx");
}

std::optional<std::string_view> RuleSet::country_parachute_anim(std::string_view name) const {
  const auto* record = onyx_plays ? country_rules(name) : nullptr;
  return record != nullptr ? view_of(record->paradrop.parachute_anim) : std::nullopt;
}

std::optional<std::string_view> RuleSet::country_paradrop_aircraft(std::string_view name) const {
  const auto* record = onyx_plays ? country_rules(name) : nullptr;
  return record != nullptr ? view_of(record->paradrop.aircraft) : std::nullopt;
}

std::optional<RuleSet::SideParadrop> RuleSet::country_paradrop_lists(std::string_view name) const {
  const auto* record = onyx_plays ? country_rules(name) : nullptr;
  // Only an empty type list means that the country has no paradrop of its own. The counts are
  // passed on as they are, without checking that their number matches the types.
  if (record == nullptr || record->paradrop.types.empty()) return std::nullopt;
  return SideParadrop{record->paradrop.types, record->paradrop.counts};
}

std::vector<std::int32_t> RuleSet::onyx_power_plants(std::string_view name, std::int32_t side) const {
  std::vector<std::int32_t> positions;
  const auto add = [&](std::string_view plant) {
    // A name without a position is dropped silently, so the result can be shorter than the
    // configured list. Order and duplicates are kept.
    if (const auto position = array_positions.get(3, plant)) positions.push_back(*position);
  };
  // A non-empty country list replaces the side's plants completely. If none of its names resolves,
  // the result is empty and the side is still not consulted.
  if (const auto* record = country_rules(name); record != nullptr && !record->veterancy.onyx.power_plants.empty()) {
    for (const std::string& plant : record->veterancy.onyx.power_plants) add(plant);
    return positions;
  }
  const auto add_set = [&](const std::optional<std::string>& plant) {
    if (plant) add(*plant);
  };
  // The raw side number is compared here, not retail_slot, so side 3 and above get no plants
  // instead of sharing those of side 0.
  if (side == 0) {
    add_set(building_types.ash_power_plant);
  } else if (side == 1) {
    add_set(building_types.elm_regular_power);
    add_set(building_types.elm_advanced_power);
  } else if (side == 2) {
    add_set(building_types.third_power_plant);
  }
  return positions;
}

std::optional<std::string_view> RuleSet::country_taunt_pattern_by_index(std::uint16_t index) const {
  // The index leads straight to the stored name without passing through country_index, and it is
  // checked against the list before use.
  if (!onyx_plays || index >= registry.country_names.size()) return std::nullopt;
  const auto it = registry.country_records.find(std::string_view(registry.country_names[index]));
  if (it == registry.country_records.end()) return std::nullopt;
  return view_of(it->second.presentation.taunt);
}

// The record of the country at the index itself, not of the first country
// whose name folds the same.
std::optional<std::string> RuleSet::country_insignia_pcx(std::uint16_t index) const {
  if (!onyx_plays || index >= registry.country_names.size()) return std::nullopt;
  const auto it = registry.country_records.find(std::string_view(registry.country_names[index]));
  if (it == registry.country_records.end()) return std::nullopt;
  return it->second.presentation.flag.value_or("rani.pcx");
}

bool RuleSet::structure_type_selectable(std::string_view name) const {
  const ObjectType* type = object(name);
  // The answer depends only on whether the object has an undeploys_into entry. An unknown name
  // gives false.
  return type != nullptr && type->undeploys_into.has_value();
}

bool RuleSet::decloak_damaged_targets_for(const warhead_type::WarheadType& warhead) const {
  // A value set on the warhead wins, even an explicit false; the general one applies only where
  // the warhead leaves it unset.
  return warhead.decloak_damaged_targets.value_or(general.decloak_damaged_targets);
}

}  // namespace rules::ruleset
