// Building a rule set from processed rule layers: the projected INI read
// into a new rule set, the processed states laid over it, and the
// extension decisions made from the keys the projection read.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rules/helios_switch.h"
#include "rules/npatch_switch.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset/loading.h"
#include "rules/ruleset/lookup.h"
#include "rules/ruleset/projected_records.h"
#include "rules/ruleset/projection.h"
#include "rules/ruleset/rule_set.h"
#include "rules/zavido_switch.h"
#include "util/ascii.h"
#include "util/du2_launch.h"
#include "util/log.h"
#include "util/panic.h"

namespace rules::ruleset {

using native_processing::processed_layers::ProcessedRulesLayers;
using object_type::ObjectCategory;
using object_type::ObjectType;

namespace {

constexpr std::string_view kTarget = "rules::ruleset";

// Name of the warhead that from_processed_rules adds when Helios plays and the rules define none
// under it.
constexpr std::string_view kRadiationDefault = "<RadiationDefault>";

// Ties an INI section to the category of the objects it lists. The numeric value of the category
// also serves as the row in the per-category tables.
struct Registry {
  std::string_view section;
  ObjectCategory category;
};

// The object registries in reading order.
constexpr std::array<Registry, 4> kObjectRegistries = {{{"InfantryTypes", ObjectCategory::Infantry},
                                                        {"VehicleTypes", ObjectCategory::Vehicle},
                                                        {"AircraftTypes", ObjectCategory::Aircraft},
                                                        {"BuildingTypes", ObjectCategory::Building}}};

// Turns a list size or position into a 32-bit index and stops with an invariant failure at
// UINT32_MAX, so the largest index given out is 4294967294. Tag does not affect the result; it
// only shows at the call what the index is for.
template <class Tag>
std::uint32_t next_index(std::size_t size) {
  if (size >= UINT32_MAX) util::invariant_failed("a rule-set list holds fewer than 2^32 entries");
  return static_cast<std::uint32_t>(size);
}

// Copies the viewed name so that the record no longer depends on the processed layers it was read
// from.
std::optional<std::string> owned(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  return std::string(*name);
}

// Reads the four registries in turn into one flat object list. An object is found by position in
// its registry, by category and name, or by upper-case name alone, and each of these tables is
// filled here.
void read_objects(RuleSet& rules, const ini_parser::IniFile& ini) {
  for (const Registry& registry : kObjectRegistries) {
    std::vector<std::string> names = parse_registry(ini, registry.section);
    util::log::info(kTarget, "Registry [{}]: {} entries", registry.section, names.size());
    const auto row = static_cast<std::uint32_t>(registry.category);
    for (std::size_t p = 0; p < names.size(); ++p) {
      const std::string& name = names[p];
      // The position is recorded before the section is looked up, so a name without a section
      // keeps its place. With A, B and C listed and B lacking a section, C has position 2 but is
      // only the second object added.
      rules.array_positions.insert(row, name, static_cast<std::int32_t>(p));
      const ini_parser::IniSection* section = ini.section(name);
      if (section == nullptr) {
        util::log::trace(kTarget, "Object '{}' listed in [{}] but has no section", name, registry.section);
        continue;
      }
      ObjectType type = ObjectType::from_ini_section(name, *section, registry.category);
      // Buildings carry their registry position, which is not the same as their index in the
      // object list.
      if (registry.category == ObjectCategory::Building) type.projected.type_array_index = static_cast<std::int32_t>(p);
      // The spacing is copied here, so rules.ai_base_spacing must have been read before the
      // objects are.
      if (type.base_reservation_writer_eligible()) type.projected.ai_base_spacing = rules.ai_base_spacing;
      rules.objects.push_back(std::move(type));
      const auto handle = rules.issue<TypeHandle>(next_index<TypeHandle>(rules.objects.size() - 1));
      rules.category_index.insert(row, name, handle);
      std::string upper = util::ascii::uppercase(name);
      // The same name in two registries is only warned about. The later one then takes over the
      // entry: a name listed for infantry and for buildings leads to the building here, while
      // category_index still holds both under their own rows.
      if (const auto it = rules.type_handles.find(upper); it != rules.type_handles.end() && !(it->second == handle)) {
        util::log::warn(kTarget, "Object '{}' is registered in multiple native type categories", name);
      }
      rules.type_handles.insert_or_assign(std::move(upper), handle);
    }
    // The move must wait until the loop is done, since name refers into this vector.
    rules.type_arrays[row] = std::move(names);
  }
}

// Builds one weapon for each allocated weapon state that has an INI section. The section supplies
// the base record, and the processed state then replaces the fields it has settled.
void read_weapons(RuleSet& rules, const ProcessedRulesLayers& layers) {
  const ini_parser::IniFile& ini = layers.ini();
  // Reads the mode that from_processed_rules sets for the thread before it projects, once for all
  // weapons.
  const bool onyx = onyx_switch::onyx_way();
  for (const auto& state : layers.weapon_states()) {
    const ini_parser::IniSection* section = ini.section(state.name);
    if (section == nullptr) {
      util::log::trace(kTarget, "Weapon '{}' allocated but has no section", state.name);
      continue;
    }
    weapon_type::WeaponType weapon = weapon_type::WeaponType::from_ini_section(state.name, *section);
    // These assignments have to follow from_ini_section, as they override what it read from the
    // section.
    weapon.speed = state.speed;
    weapon.range_leptons = state.range_leptons;
    weapon.projectile = owned(state.projectile);
    weapon.damage = state.damage;
    weapon.warhead = owned(state.warhead);
    weapon.anim = state.anim;
    weapon.assault_anim = owned(state.assault_anim);
    weapon.occupant_anim = owned(state.occupant_anim);
    weapon.open_topped_anim = owned(state.open_topped_anim);
    weapon.attached_particle_system = owned(state.attached_particle_system);
    if (onyx) weapon.onyx_cursors = state.onyx_cursors;
    rules.weapons.push_back(std::move(weapon));
    // A repeated name would lead to the last weapon read under it. Warheads and projectiles keep
    // the first instead.
    rules.weapon_names.insert_or_assign(std::string(state.name),
                                        rules.issue<WeaponHandle>(next_index<WeaponHandle>(rules.weapons.size() - 1)));
  }
}

void read_warheads(RuleSet& rules, const ini_parser::IniFile& ini) {
  for (const std::string& name : parse_registry(ini, "Warheads")) {
    const ini_parser::IniSection* section = ini.section(name);
    if (section == nullptr) {
      util::log::trace(kTarget, "Warhead '{}' referenced but has no section", name);
      continue;
    }
    // The check uses the name of the section found and not the listed one, so two listed names
    // that reach the same section yield a single warhead.
    if (rules.warhead_names.contains(section->name())) continue;
    rules.warheads.push_back(warhead_type::WarheadType::from_ini_section(section->name(), *section));
    rules.warhead_names.try_emplace(section->name(),
                                    rules.issue<WarheadHandle>(next_index<WarheadHandle>(rules.warheads.size() - 1)));
  }
}

void read_projectiles(RuleSet& rules, const ini_parser::IniFile& ini) {
  // The set filters out repeats while the vector keeps the order of first reference; iterating the
  // set would give alphabetical order. The views point into the weapons, so read_weapons must have
  // run and the weapon list must not change meanwhile.
  std::set<std::string_view> seen;
  std::vector<std::string_view> names;
  for (const weapon_type::WeaponType& weapon : rules.weapons) {
    if (weapon.projectile && seen.insert(*weapon.projectile).second) names.push_back(*weapon.projectile);
  }
  for (const std::string_view name : names) {
    const ini_parser::IniSection* section = ini.section(name);
    if (section == nullptr) {
      util::log::trace(kTarget, "Projectile '{}' referenced but has no section", name);
      continue;
    }
    if (rules.projectile_names.contains(section->name())) continue;
    rules.projectiles.push_back(projectile_type::ProjectileType::from_ini_section(section->name(), *section, nullptr));
    rules.projectile_names.try_emplace(
        section->name(), rules.issue<ProjectileHandle>(next_index<ProjectileHandle>(rules.projectiles.size() - 1)));
  }
}

void read_super_weapons(RuleSet& rules, const ini_parser::IniFile& ini) {
  // All listed names are kept, also those that turn out to have no section and so get no entry in
  // super_weapons.
  rules.super_weapon_names = parse_registry(ini, "SuperWeaponTypes");
  for (const std::string& name : rules.super_weapon_names) {
    const ini_parser::IniSection* section = ini.section(name);
    if (section == nullptr) {
      util::log::trace(kTarget, "SuperWeapon '{}' listed in [SuperWeaponTypes] but has no section", name);
      continue;
    }
    std::optional<superweapon_type::SuperWeaponRange> range;
    // The metadata is keyed by upper-case name and must already be in place. Without an entry the
    // range stays empty and is passed on that way.
    if (const auto it = rules.super_weapon_metadata.find(util::ascii::uppercase(name));
        it != rules.super_weapon_metadata.end()) {
      range = it->second.launch().range();
    }
    rules.super_weapons.insert_or_assign(name, superweapon_type::SuperWeaponType::from_ini_section_with_range(
                                                   name, *section, range, rules.general.psychic_reveal_radius));
  }
  util::log::info(kTarget, "SuperWeaponTypes: {} loaded", rules.super_weapons.size());
}

// The retail techno order: one entry per allocation, with a handle where
// the category index holds a record of exactly that name and the pair
// (category, upper-cased name) is allocated once.
void project_techno_order(RuleSet& rules, const ProcessedRulesLayers& layers) {
  using native_processing::processed_type::family_list;
  using native_processing::processed_type::object_category_of;
  const auto& state = layers.registry();
  struct Entry {
    ObjectCategory category;
    std::string_view name;
    std::int32_t tech_level;
  };
  std::vector<Entry> entries;
  entries.reserve(state.techno_type_order.size());
  // Counts each pair of category and upper-case name. The count must be complete before the second
  // loop, because a later duplicate takes the handle away from the earlier entry too.
  std::map<std::pair<ObjectCategory, std::string>, std::size_t> counts;
  for (const auto& [family, index] : state.techno_type_order) {
    const std::optional<ObjectCategory> category = object_category_of(family);
    if (!category) util::invariant_failed("global member is a TechnoType");
    const auto* list = family_list(state.families, family);
    // Checks the index before it is used below; an order entry outside its family list is an
    // invariant failure, not a skipped entry.
    if (list == nullptr || index >= list->size()) {
      util::invariant_failed("a techno order entry names an allocated type of its family");
    }
    const std::string_view name = (*list)[index].native_stored_id;
    entries.push_back({*category, name, (*list)[index].tech_level});
    ++counts[{*category, util::ascii::uppercase(name)}];
  }
  for (const Entry& entry : entries) {
    NativeTechnoEntry out{entry.category, std::string(entry.name), std::nullopt};
    const auto handle = rules.category_index.get(static_cast<std::uint32_t>(entry.category), entry.name);
    // The lookup alone is not enough: the record found must carry exactly this spelling, or the
    // entry keeps neither a handle nor passes on its tech level.
    if (handle && rules.objects[handle->index].id == entry.name) {
      // The tech level is written even if the name is allocated more than once. For a name
      // allocated twice with levels 3 and 7, the record ends with 7 and both entries stay without
      // a handle.
      rules.objects[handle->index].projected.tech_level = entry.tech_level;
      if (counts[{entry.category, util::ascii::uppercase(entry.name)}] == 1) out.handle = handle;
    }
    const auto position = next_index<NativeTechnoEntry>(rules.native_techno_order.size());
    // The position is the size before the append and so the index of this entry. The key leaves
    // out the category, and the first entry under a name keeps it.
    rules.native_techno_names.try_emplace(util::ascii::uppercase(entry.name), position);
    rules.native_techno_order.push_back(std::move(out));
  }
}

// Recognises, in any letter case, the three actions that from_processed_rules removes from super
// weapons when NPatch does not play.
bool is_npatch_action(std::string_view action) {
  return util::ascii::equals_ignore_case(action, "NewChronoWarp") ||
         util::ascii::equals_ignore_case(action, "NewChronoSphere") ||
         util::ascii::equals_ignore_case(action, "NewIronCurtain");
}

}  // namespace

// Builds the base rule set that project lays the processed states over. The order matters: objects
// copy the base spacing, projectiles are found through the weapons, and super weapons use the
// general rules and the metadata.
RuleSet RuleSet::from_projected_ini(const ProcessedRulesLayers& layers, CountrySideRegistry registry) {
  RuleSet rules;
  const ini_parser::IniFile& ini = layers.ini();
  projected_records::read_production(rules, ini);
  rules.general = general::GeneralRules::from_ini(ini);
  projected_records::lay_retained_general_values(rules.general, layers.registry());
  projected_records::read_section_records(rules, layers);
  read_objects(rules, ini);
  read_weapons(rules, layers);
  read_warheads(rules, ini);
  read_projectiles(rules, ini);
  // Must come before the next call, which takes each super weapon's range from this table.
  rules.super_weapon_metadata = projected_records::super_weapon_metadata(layers);
  read_super_weapons(rules, ini);
  projected_records::read_combat_records(rules, layers);
  projected_records::read_type_records(rules, layers);
  util::log::info(kTarget,
                  "RuleSet loaded: {} objects ({} inf, {} veh, {} air, {} bld), {} weapons, {} warheads, {} "
                  "projectiles, {} particle types, {} particle system types",
                  rules.objects.size(), rules.type_arrays[0].size(), rules.type_arrays[1].size(),
                  rules.type_arrays[2].size(), rules.type_arrays[3].size(), rules.weapon_names.size(),
                  rules.warhead_names.size(), rules.projectile_names.size(), rules.particle_types.size(),
                  rules.particle_systems.size());
  projected_records::read_ai_records(rules, ini);
  rules.registry = std::move(registry);
  projected_records::read_closing_records(rules, layers);
  // No art is installed yet, so no vehicle reaches its SHP read state.
  util::check_invariant(rules.build_animation_sequences().has_value(),
                        "a rule set without art builds its animation sequences");
  return rules;
}

std::expected<RuleSet, RulesError> RuleSet::project(const ProcessedRulesLayers& layers,
                                                    const native_processing::processed_layers::ArtStateChecks& checks) {
  // Saved state that does not validate ends the projection before anything is built.
  if (auto valid = layers.validate_saved_state(checks); !valid) return std::unexpected(std::move(valid.error()));
  const auto& state = layers.registry();
  CountrySideRegistry registry =
      project_country_side_registry(native_processing::type_projections::country_projection(state),
                                    native_processing::type_projections::side_projection(state));
  RuleSet rules = from_projected_ini(layers, std::move(registry));
  // Needs the finished object list and category index, since it looks up handles there and writes
  // tech levels into the objects.
  project_techno_order(rules, layers);
  projection::project_first_type_block(rules, layers);
  projection::project_global_overlay(rules, layers);
  projection::project_prerequisite_alternates(rules, layers);
  projection::project_warhead_states(rules, layers);
  projection::project_second_type_block(rules, layers);
  projection::project_second_global_overlay(rules, layers);
  projection::project_weapon_array(rules, layers);
  projection::project_third_type_block(rules, layers);
  projection::project_building_states(rules, layers);
  projection::project_other_families(rules, layers);
  rules.project_house_masks();
  // The sequences were already built once for the bare rule set; this builds them again over the
  // objects as the projections above have left them.
  util::check_invariant(rules.build_animation_sequences().has_value(),
                        "a rule set without art builds its animation sequences");
  projection::project_resolved_handles(rules);
  // The lookups by handle rely on these tables: a rule set whose tables do
  // not fit its lists is refused rather than carried into a match.
  if (auto valid = rules.validate_resolved_handles(); !valid) return std::unexpected(std::move(valid.error()));
  // The warhead the radiation sites use, as the type references name it.
  if (const auto* name = rules.type_references.pointer("RadSiteWarhead"); name != nullptr && *name) {
    // Reached only if the reference exists and holds a name; otherwise radiation_warhead is left
    // as it was.
    rules.radiation_warhead = lookup_ci(rules.warhead_names, **name);
  }
  const general::GeneralRules& general = rules.general;
  rules.ai_lists = {general.team_delays,
                    general.total_ai_team_cap,
                    general.minimum_ai_defensive_teams,
                    general.maximum_ai_defensive_teams,
                    general.ai_auto_deploy_frame_delay,
                    general.disabled_disguise_detection_percent,
                    general.ai_super_defense_probability,
                    false};
  rules.rebuild_sound_names();
  return rules;
}

// Derives all masks first and stores them in a second pass, so no object changes while house names
// are still being resolved. The masks match the objects by index, so the list must not be
// reordered in between.
void RuleSet::project_house_masks() {
  std::vector<object_type::HouseMasks> masks;
  masks.reserve(objects.size());
  for (const ObjectType& type : objects) {
    masks.push_back(object_type::HouseMasks::derive(
        type.ownership, [this](std::string_view name) { return house_type_index_of_name(name); }));
  }
  for (std::size_t i = 0; i < objects.size(); ++i) objects[i].ownership.house_masks = masks[i];
}

std::expected<RuleSet, RulesError> RuleSet::from_processed_rules(
    const ProcessedRulesLayers& layers, const native_processing::processed_layers::ArtStateChecks& checks) {
  // The guard puts the thread's mode back on every path.
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(layers.registry().reads_onyx_way));
  // Runs the projection and also returns which keys it read; the decisions below take both the
  // switches and these reads. The mode guard must already stand, since the weapons are read
  // according to it.
  auto [projected, reads] = onyx_switch::record([&] { return project(layers, checks); });
  if (!projected) return std::unexpected(std::move(projected.error()));
  RuleSet rules = std::move(*projected);

  // Without the saved marker the [General] switches of the rules are not
  // trusted, except NPatch's.
  const bool with_switches = layers.helios_inputs.saved_with_switches();
  // A switch that is not trusted is passed on as not given, whatever value it holds, so the
  // decision then rests on the extension's inputs and the keys read.
  const std::uint8_t onyx = with_switches ? rules.general.onyx : onyx_switch::kGeneralNotGiven;
  const std::uint8_t zavido = with_switches ? rules.general.zavido : onyx_switch::kGeneralNotGiven;
  const std::uint8_t helios = with_switches ? rules.general.helios : onyx_switch::kGeneralNotGiven;
  const std::uint8_t npatch = rules.general.npatch;

  rules.onyx_plays = layers.onyx_inputs.decide(onyx, reads);
  rules.onyx_kept_off = layers.onyx_inputs.onyx_kept_off(onyx, reads);
  rules.helios_plays = layers.helios_inputs.decide(helios, reads);
  // A warhead of this name that the rules define themselves is kept. Otherwise one is built from
  // an empty section, so it holds what the reader gives when no key is present.
  if (rules.helios_plays && !rules.warhead_names.contains(std::string(kRadiationDefault))) {
    rules.warheads.push_back(
        warhead_type::WarheadType::from_ini_section(kRadiationDefault, ini_parser::IniSection::empty()));
    // Added after the handle tables were resolved: it takes its own.
    rules.warheads.back().resolved_debris = {rules.resolve_debris(rules.warheads.back().debris_types), rules.serial()};
    rules.warhead_names.insert_or_assign(
        std::string(kRadiationDefault),
        rules.issue<WarheadHandle>(next_index<WarheadHandle>(rules.warheads.size() - 1)));
  }
  rules.zavido_plays = layers.zavido_inputs.decide(zavido, reads);
  rules.npatch_plays = layers.npatch_inputs.decide(npatch, reads);
  using util::extension_setting::ExtensionSetting;
  // Being declared is separate from playing. Under Auto only an explicit yes in the rules counts,
  // so a switch that is not given leaves it false; On declares it regardless, and any other
  // setting does not.
  switch (layers.npatch_inputs.setting) {
    case ExtensionSetting::Auto:
      rules.npatch_declared = npatch == onyx_switch::kGeneralYes;
      break;
    case ExtensionSetting::On:
      rules.npatch_declared = true;
      break;
    default:
      rules.npatch_declared = false;
      break;
  }
  if (!rules.npatch_plays) {
    for (auto& [name, super_weapon] : rules.super_weapons) {
      // Only the action is cleared. The super weapon stays in the table with its other fields.
      if (super_weapon.action && is_npatch_action(*super_weapon.action)) super_weapon.action.reset();
    }
  }
  rules.reads_onyx_way = layers.registry().reads_onyx_way;
  // The launch mode is read once and copied to each object and to the AI lists. This comes last,
  // so that objects added by the projection all receive the same value.
  rules.du2_mode = util::du2_launch::enabled();
  for (ObjectType& type : rules.objects) type.du2_mode = rules.du2_mode;
  rules.ai_lists.du2_mode = rules.du2_mode;
  return rules;
}

}  // namespace rules::ruleset
