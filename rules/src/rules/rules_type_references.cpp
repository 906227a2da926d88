/*
 * Carries type names from keyed rule values into a rule set in two phases. read_pointer and
 * read_list first gather one layer after another into two maps, so the last layer that gives a key
 * decides its value. apply_to then walks the fixed tables and writes each row, converted by its
 * form, to the field at the same index. The lookups in TypeReferenceFields use the same tables,
 * which makes row position the link between a key and its field. The rule set's category index
 * must exist before apply_to, since some lists are filtered through it.
 */
#include "rules/rules_type_references.h"

#include <algorithm>

#include "rules/onyx_switch.h"
#include "rules/ruleset/rule_set.h"
#include "util/ascii.h"

namespace rules::rules_type_references {

namespace {

using object_type::ObjectCategory;
constexpr PointerForm kOptional = PointerForm::OptionalName;
constexpr PointerForm kPlain = PointerForm::PlainName;
constexpr PointerForm kUpper = PointerForm::UpperOptionalName;

// Compares exactly, case included, and gives the position of the first match. That position also
// indexes the field array that parallels the table: "FlameDamage" in kPointers gives 1, so its
// value sits in pointers[1].
template <class Row, std::size_t N>
std::optional<std::size_t> row_of(const std::array<Row, N>& table, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i].key == key) return i;
  }
  return std::nullopt;
}

// The Onyx keys pass only while onyx_way() holds; otherwise read_pointer drops them and they never
// enter the map.
bool kept_pointer(std::string_view key) {
  return row_of(kPointers, key) || row_of(kDefaultParticleSystems, key) || row_of(kNpatchPointers, key) ||
         (onyx_switch::onyx_way() && row_of(kOnyxPointers, key));
}

// The forms differ on an empty name: kPlain stores a present but empty string, while the other two
// store nothing. With kUpper, "Parach" becomes "PARACH".
std::optional<std::string> stored(PointerForm form, std::string_view name) {
  if (form == kPlain) return std::string(name);
  if (name.empty()) return std::nullopt;
  return form == kUpper ? util::ascii::uppercase(name) : std::string(name);
}

// The shared N makes a table and a field array of different lengths a compile error.
template <std::size_t N>
void apply_pointers(const std::map<std::string, std::string>& pointers, const std::array<PointerRow, N>& table,
                    std::array<std::optional<std::string>, N>& fields) {
  for (std::size_t i = 0; i < N; ++i) {
    const auto it = pointers.find(std::string(table[i].key));
    // A key no layer gave, or one that was cleared, counts as an empty name. Each row is therefore
    // overwritten on every call, and no value from an earlier apply survives.
    fields[i] = stored(table[i].form, it == pointers.end() ? std::string_view() : std::string_view(it->second));
  }
}

// Keeps the order, spelling and repeats of the input and only drops names the category does not
// know.
std::vector<std::string> known_types(const ruleset::RuleSet& rules, ObjectCategory category,
                                     const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    if (rules.type_handle_in_category(static_cast<std::uint32_t>(category), name)) out.push_back(name);
  }
  return out;
}

}  // namespace

// A new row also needs the size raised in the extern declaration and in
// TypeReferenceFields::pointers. Changing a form between kOptional and kPlain changes whether
// readers see an absent value or an empty string when the key is not given.
const std::array<PointerRow, 46> kPointers = {{
    {"EMPulseSparkles", kOptional},
    {"FlameDamage", kOptional},
    {"FlameDamage2", kOptional},
    {"C4Warhead", kPlain},
    {"CrushWarhead", kPlain},
    {"IvanWarhead", kOptional},
    {"DrainAnimationType", kOptional},
    {"ControlledAnimationType", kOptional},
    {"PermaControlledAnimationType", kOptional},
    {"RadSiteWarhead", kPlain},
    {"MutateWarhead", kPlain},
    {"MutateExplosionWarhead", kPlain},
    {"EMPulseWarhead", kOptional},
    {"OreTwinkle", kOptional},
    {"BarrelExplode", kOptional},
    {"BarrelParticle", kOptional},
    {"NukeTakeOff", kPlain},
    {"Wake", kPlain},
    {"DominatorWarhead", kPlain},
    {"DominatorFirstAnim", kPlain},
    {"DominatorSecondAnim", kPlain},
    {"ChronoPlacement", kPlain},
    {"ChronoBlast", kPlain},
    {"ChronoBlastDest", kPlain},
    {"Dig", kOptional},
    {"WebbedInfantry", kOptional},
    {"WarpIn", kPlain},
    {"WarpOut", kPlain},
    {"WarpAway", kPlain},
    {"ChronoSparkle1", kPlain},
    {"IronCurtainInvokeAnim", kPlain},
    {"ForceShieldInvokeAnim", kPlain},
    {"InfantryExplode", kOptional},
    {"FlamingInfantry", kOptional},
    {"InfantryHeadPop", kOptional},
    {"InfantryNuked", kOptional},
    {"InfantryVirus", kOptional},
    {"InfantryMutate", kOptional},
    {"InfantryBrute", kOptional},
    {"MoveFlash", kPlain},
    {"Parachute", kUpper},
    {"Engineer", kOptional},
    {"Technician", kOptional},
    {"AlliedCrew", kOptional},
    {"SovietCrew", kOptional},
    {"ThirdCrew", kOptional},
}};

const std::array<PointerRow, 9> kDefaultParticleSystems = {{
    {"DefaultLargeGreySmokeSystem", kOptional},
    {"DefaultSmallGreySmokeSystem", kOptional},
    {"DefaultSparkSystem", kOptional},
    {"DefaultLargeRedSmokeSystem", kOptional},
    {"DefaultSmallRedSmokeSystem", kOptional},
    {"DefaultDebrisSmokeSystem", kOptional},
    {"DefaultFireStreamSystem", kOptional},
    {"DefaultTestParticleSystem", kOptional},
    {"DefaultRepairParticleSystem", kOptional},
}};

const std::array<PointerRow, 1> kNpatchPointers = {{{"VehicleParachute", kUpper}}};

const std::array<PointerRow, 2> kOnyxPointers = {{{"LargeVisceroid", kOptional}, {"SmallVisceroid", kOptional}}};

// apply_to matches BuildTech and the three base-defense keys again by their text, so renaming one
// of them here alone would send its list to fields.lists instead.
const std::array<ListRow, 23> kLists = {{
    {"OnFire", ListForm::AsWritten, ObjectCategory::Building},
    {"BarrelDebris", ListForm::AsWritten, ObjectCategory::Building},
    {"RepairBay", ListForm::AsWritten, ObjectCategory::Building},
    {"DamageFireTypes", ListForm::Upper, ObjectCategory::Building},
    {"DeadBodies", ListForm::AsWritten, ObjectCategory::Building},
    {"Shipyard", ListForm::AsWritten, ObjectCategory::Building},
    {"BaseUnit", ListForm::Upper, ObjectCategory::Vehicle},
    {"HarvesterUnit", ListForm::KnownTypes, ObjectCategory::Vehicle},
    {"PadAircraft", ListForm::Upper, ObjectCategory::Aircraft},
    {"BuildConst", ListForm::BuildConst, ObjectCategory::Building},
    {"BuildPower", ListForm::KnownTypes, ObjectCategory::Building},
    {"BuildRefinery", ListForm::KnownTypes, ObjectCategory::Building},
    {"BuildBarracks", ListForm::KnownTypes, ObjectCategory::Building},
    {"BuildTech", ListForm::KnownTypes, ObjectCategory::Building},
    {"BuildWeapons", ListForm::KnownTypes, ObjectCategory::Building},
    {"AlliedBaseDefenses", ListForm::KnownTypes, ObjectCategory::Building},
    {"SovietBaseDefenses", ListForm::KnownTypes, ObjectCategory::Building},
    {"ThirdBaseDefenses", ListForm::KnownTypes, ObjectCategory::Building},
    {"BuildRadar", ListForm::KnownTypes, ObjectCategory::Building},
    {"ConcreteWalls", ListForm::KnownTypes, ObjectCategory::Building},
    {"NSGates", ListForm::KnownTypes, ObjectCategory::Building},
    {"EWGates", ListForm::KnownTypes, ObjectCategory::Building},
    {"NeutralTechBuildings", ListForm::Nothing, ObjectCategory::Building},
}};

// Null means the key is in no table; a pointer to an empty optional means the key is known but has
// no name. The Onyx table is searched whatever the switch says.
const std::optional<std::string>* TypeReferenceFields::pointer(std::string_view key) const {
  if (const auto row = row_of(kPointers, key)) return &pointers[*row];
  if (const auto row = row_of(kDefaultParticleSystems, key)) return &default_particle_systems[*row];
  if (const auto row = row_of(kNpatchPointers, key)) return &npatch_pointers[*row];
  if (const auto row = row_of(kOnyxPointers, key)) return &onyx_pointers[*row];
  return nullptr;
}

// Rows whose lists are kept elsewhere, such as BuildTech, still give a non-null pointer, but to an
// empty list.
const std::vector<std::string>* TypeReferenceFields::list(std::string_view key) const {
  const auto row = row_of(kLists, key);
  return row ? &lists[*row] : nullptr;
}

// No value leaves the earlier layer's name standing, a value with a name replaces it, and a value
// without a name clears it.
void RulesTypeReferences::read_pointer(std::string_view key, const std::optional<PointerValue>& value) {
  if (!value || !kept_pointer(key)) return;
  if (value->name) {
    pointers.insert_or_assign(std::string(key), *value->name);
  } else if (const auto it = pointers.find(std::string(key)); it != pointers.end()) {
    pointers.erase(it);
  }
}

// The new list replaces the old one whole, without merging, so a present but empty list clears
// what earlier layers gave.
void RulesTypeReferences::read_list(std::string_view key, const std::optional<std::vector<std::string>>& value) {
  if (!value || !row_of(kLists, key)) return;
  lists.insert_or_assign(std::string(key), *value);
}

// The view points into the map and goes stale once that key is reassigned or erased. A key given
// with an empty name yields an empty view, not none.
std::optional<std::string_view> RulesTypeReferences::pointer(std::string_view key) const {
  const auto it = pointers.find(std::string(key));
  if (it == pointers.end()) return std::nullopt;
  return it->second;
}

void RulesTypeReferences::apply_to(ruleset::RuleSet& rules) const {
  auto& fields = rules.type_references;
  apply_pointers(pointers, kPointers, fields.pointers);
  apply_pointers(pointers, kDefaultParticleSystems, fields.default_particle_systems);
  // When the switch is off, the Onyx fields keep whatever they held before.
  if (onyx_switch::onyx_way()) apply_pointers(pointers, kOnyxPointers, fields.onyx_pointers);
  apply_pointers(pointers, kNpatchPointers, fields.npatch_pointers);

  // Gives keys that no layer named an empty list to bind to, so such rows are written as empty
  // rather than skipped.
  static const std::vector<std::string> kEmpty;
  for (std::size_t i = 0; i < kLists.size(); ++i) {
    const ListRow& row = kLists[i];
    const auto it = lists.find(std::string(row.key));
    const std::vector<std::string>& names = it == lists.end() ? kEmpty : it->second;
    std::vector<std::string> value;
    switch (row.form) {
      case ListForm::AsWritten:
        value = names;
        break;
      case ListForm::Upper:
        for (const std::string& name : names) value.push_back(util::ascii::uppercase(name));
        break;
      case ListForm::KnownTypes:
        value = known_types(rules, row.category, names);
        break;
      case ListForm::BuildConst:
        // The rule set takes this list through its own setter, so the row skips the routing below;
        // continue moves on to the next row.
        rules.set_build_const_types(known_types(rules, row.category, names));
        continue;
      case ListForm::Nothing:
        continue;
    }
    // These four lists have their own places in the rule set, with base defenses at 0 for Allied,
    // 1 for Soviet and 2 for Third. The remaining rows go to the field at their table index.
    if (row.key == "BuildTech") {
      rules.build_tech = std::move(value);
    } else if (row.key == "AlliedBaseDefenses") {
      rules.base_defenses[0] = std::move(value);
    } else if (row.key == "SovietBaseDefenses") {
      rules.base_defenses[1] = std::move(value);
    } else if (row.key == "ThirdBaseDefenses") {
      rules.base_defenses[2] = std::move(value);
    } else {
      fields.lists[i] = std::move(value);
    }
  }
}

}  // namespace rules::rules_type_references
