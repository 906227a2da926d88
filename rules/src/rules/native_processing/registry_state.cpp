/*
 * Builds, resets, queries and checks the state that the rules passes share. Construction seeds it
 * from default general rules, and a destructive reset turns an old state into a fresh one that
 * keeps selected values. Types are addressed by family and index, and techno_type_order lists the
 * techno types of four families in one global sequence. The validators check that order and the
 * prerequisite references of a saved state. The consume methods bring back values changed outside
 * the registry; the one for types resolves all its targets before it writes any.
 */
#include "rules/native_processing/registry_state.h"

#include <unordered_set>

#include "rules/ini_parser.h"
#include "rules/ruleset/general.h"
#include "util/panic.h"

namespace rules::native_processing::registry_state {

namespace {

using processed_type::family_count;
using processed_type::family_list;

RulesError invalid(std::string_view what) { return RulesError::invalid_saved_state(std::string(what)); }

// validate_techno_type_order counts the live types over these families and tests membership with
// is_techno_family. The two must agree, or a correct order would be refused.
constexpr std::array<RulesTypeFamily, 4> kTechnoFamilies = {RulesTypeFamily::Building, RulesTypeFamily::Vehicle,
                                                            RulesTypeFamily::Aircraft, RulesTypeFamily::Infantry};

// Spreads pairs by 17 per index: family value 3 at index 2 gives 2 * 17 + 3 = 37. As long as
// family values stay below 17, pairs collide only once the product overflows.
struct PairHash {
  std::size_t operator()(const std::pair<RulesTypeFamily, std::uint64_t>& pair) const noexcept {
    return static_cast<std::size_t>(pair.second * 17 + static_cast<std::uint64_t>(pair.first));
  }
};

}  // namespace

// Takes its starting values from a default-constructed GeneralRules, so the defaults are kept in
// one place and are not repeated here.
NativeRulesRegistryState::NativeRulesRegistryState(bool reads_onyx_way_flag) {
  const ruleset::general::GeneralRules general;
  rules_threat_coefficient_defaults = general.threat_coefficients;
  reads_onyx_way = reads_onyx_way_flag;
  // The two catalogs exist only in this mode. validate_prerequisites relies on that and refuses a
  // state whose prerequisite catalog and flag disagree.
  if (reads_onyx_way) {
    onyx_prerequisites = onyx_prerequisites::builtin_generic_prerequisites();
    onyx_armors = onyx_armor::stock_armor_catalog();
  }
  rules_shroud_grow = general.shroud_grow;
  rules_shroud_rate = general.shroud_rate;
  rules_fog_rate = general.fog_rate;
  rules_class_extra_lights = general.class_extra_lights;
  rules_difficulty_rows = general.difficulty_rows;
  rules_gravity = general.gravity;
  rules_tree_strength = general.tree_strength;
  rules_wind_direction = general.wind_direction;
  rules_missile_rot_var = general.missile_rot_var;
  rules_safety_altitude = general.missile_safety_altitude;
  rules_parachute_max_fall_rate = general.parachute_max_fall_rate;
  rules_no_parachute_max_fall_rate = general.no_parachute_max_fall_rate;
  rules_infantry_repair_step = general.infantry_repair_step;
  rules_charge_to_drain_ratio = general.charge_to_drain_ratio;
  rules_unit_repair_rate = general.unit_repair_rate;
  rules_infantry_repair_rate = general.infantry_repair_rate;
  rules_talk_bubble_time = general.talk_bubble_time;
  rules_attack_cursor_on_disguise = general.attack_cursor_on_disguise;
  rules_allow_shrouded_subterannean_moves = general.allow_shrouded_subterannean_moves;
  rules_spotlight = general.spotlight;
  rules_drain_money_frame_delay = general.drain_money_frame_delay;
  rules_drain_money_amount = general.drain_money_amount;
  rules_line_trail_override = general.line_trail_override;
  rules_chrono_beam_color = general.chrono_beam_color;
  rules_patrol_scan_minutes = general.patrol_scan_minutes;
  rules_ai_hate_delays = general.ai_hate_delays;
  rules_comp_easy_bonus = general.comp_easy_bonus;
  rules_drop_zone_radius = general.drop_zone_radius;
}

// Callable only on an rvalue, because it moves members out of the old state, which should not be
// read afterwards. What is not carried over below keeps the value the constructor gives it; this
// includes families, colors and techno_type_order. A new member that should survive a reset must
// be added to the list by hand.
NativeRulesRegistryState NativeRulesRegistryState::destructive_reset() && {
  // The tiberium records survive the reset, but without their debris and base overlay. This has to
  // come before the move further down, which empties the old list.
  for (ProcessedType& tiberium : tiberiums) {
    tiberium.tiberium_debris.clear();
    tiberium.tiberium_image.base_overlay.reset();
  }
  // Building the new state with the same flag also recreates the built-in catalogs, so additions
  // made to the old prerequisite and armor catalogs are dropped.
  NativeRulesRegistryState next(reads_onyx_way);
  next.rules_threat_coefficient_defaults = rules_threat_coefficient_defaults;
  next.onyx_global_controls = std::move(onyx_global_controls);
  next.tiberiums = std::move(tiberiums);
  next.rules_color_add = std::move(rules_color_add);
  next.rules_color_add_selectors = rules_color_add_selectors;
  next.rules_detail = rules_detail;
  next.rules_ambient_change_rate = rules_ambient_change_rate;
  next.rules_ambient_change_step = rules_ambient_change_step;
  next.rules_shroud_grow = rules_shroud_grow;
  next.rules_shroud_rate = rules_shroud_rate;
  next.rules_fog_rate = rules_fog_rate;
  next.rules_class_extra_lights = rules_class_extra_lights;
  next.rules_global_sounds = std::move(rules_global_sounds);
  next.rules_difficulty_rows = rules_difficulty_rows;
  next.rules_land = std::move(rules_land);
  next.rules_gravity = rules_gravity;
  next.rules_tree_strength = rules_tree_strength;
  next.rules_wind_direction = rules_wind_direction;
  next.rules_missile_rot_var = rules_missile_rot_var;
  next.rules_safety_altitude = rules_safety_altitude;
  next.rules_parachute_max_fall_rate = rules_parachute_max_fall_rate;
  next.rules_no_parachute_max_fall_rate = rules_no_parachute_max_fall_rate;
  next.rules_survivor_divisors = rules_survivor_divisors;
  next.rules_infantry_repair_step = rules_infantry_repair_step;
  next.rules_charge_to_drain_ratio = rules_charge_to_drain_ratio;
  next.rules_unit_repair_rate = rules_unit_repair_rate;
  next.rules_infantry_repair_rate = rules_infantry_repair_rate;
  next.rules_maximum_cheer_rate = rules_maximum_cheer_rate;
  next.rules_talk_bubble_time = rules_talk_bubble_time;
  next.rules_attack_cursor_on_disguise = rules_attack_cursor_on_disguise;
  next.rules_allow_shrouded_subterannean_moves = rules_allow_shrouded_subterannean_moves;
  next.rules_spotlight = rules_spotlight;
  next.rules_ammo_crate_damage = rules_ammo_crate_damage;
  next.rules_tiberium_explosion_damage = rules_tiberium_explosion_damage;
  next.rules_ion_cannon_damage = rules_ion_cannon_damage;
  next.rules_mind_control_attack_line_frames = rules_mind_control_attack_line_frames;
  next.rules_drain_money_frame_delay = rules_drain_money_frame_delay;
  next.rules_drain_money_amount = rules_drain_money_amount;
  next.rules_line_trail_override = rules_line_trail_override;
  next.rules_chrono_beam_color = rules_chrono_beam_color;
  next.rules_prism_support = rules_prism_support;
  next.rules_patrol_scan_minutes = rules_patrol_scan_minutes;
  next.rules_ai_hate_delays = std::move(rules_ai_hate_delays);
  next.rules_comp_easy_bonus = rules_comp_easy_bonus;
  next.rules_drop_zone_radius = rules_drop_zone_radius;
  next.rules_prerequisite_lists = std::move(rules_prerequisite_lists);
  next.rules_crate = std::move(rules_crate);
  // The crate rules are carried over whole and then lose these four references, since families is
  // not carried over with them.
  next.rules_crate.wood_crate_img.reset();
  next.rules_crate.crate_img.reset();
  next.rules_crate.water_crate_img.reset();
  next.rules_crate.unit_crate_type.reset();
  next.rules_powerups = rules_powerups;
  next.rules_missile_spawn = std::move(rules_missile_spawn);
  // The three missile records keep their other values and lose only the names of their type and
  // warheads.
  for (missile_spawn::MissileSpawnParams* params :
       {&next.rules_missile_spawn.v3, &next.rules_missile_spawn.dmisl, &next.rules_missile_spawn.cmisl}) {
    params->type_name.clear();
    params->warhead.clear();
    params->elite_warhead.clear();
  }
  return next;
}

// Compares names exactly, case included, and succeeds only on a single match. In a family holding
// A, B, A, the name B gives 1 while A gives nothing, as does a missing name or family.
std::optional<std::size_t> NativeRulesRegistryState::exact_type_index(RulesTypeFamily family,
                                                                      std::string_view name) const {
  const auto* list = family_list(families, family);
  if (list == nullptr) return std::nullopt;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i].native_stored_id != name) continue;
    // A second match makes the name ambiguous, so the search gives up instead of choosing the
    // first.
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

// Two neighbouring scheme numbers share one color entry: 6 and 7 both halve to 3. The result is
// empty when the scheme is negative or its entry lies past the end of colors.
std::optional<std::array<std::uint8_t, 3>> NativeRulesRegistryState::loading_text_hsv(std::int32_t color_scheme) const {
  // Must come before the division, which rounds toward zero: -1 / 2 is 0 and would pick the first
  // color.
  if (color_scheme < 0) return std::nullopt;
  const auto index = static_cast<std::size_t>(color_scheme / 2);
  if (index >= colors.size()) return std::nullopt;
  const auto& [name, value] = colors[index];
  // The color is stored as text, so a one-entry section is built to let the INI reader split it
  // into three numbers, with 0 as the default for each.
  ini_parser::IniSection section("Colors");
  section.set(name, value);
  const std::array<std::int32_t, 3> fields = section.read_int_fields<3>(name, 64, {0, 0, 0});
  // Keeps the low byte of each field without clamping, so 300 becomes 44 and -1 becomes 255.
  return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(static_cast<std::uint32_t>(fields[0]) & 0xFF),
                                     static_cast<std::uint8_t>(static_cast<std::uint32_t>(fields[1]) & 0xFF),
                                     static_cast<std::uint8_t>(static_cast<std::uint32_t>(fields[2]) & 0xFF)};
}

// The two values are independent: an absent one leaves the current setting as it is.
void NativeRulesRegistryState::consume_outgoing_ambient_change_inputs(
    std::pair<std::optional<util::native_x87::NativeF64Bits>, std::optional<util::native_x87::NativeF64Bits>> inputs) {
  if (inputs.first) rules_ambient_change_rate = *inputs.first;
  if (inputs.second) rules_ambient_change_step = *inputs.second;
}

// Proves that the order is a permutation of the live types without searching for each one. Its
// length equals the live count, and every entry is valid and distinct, so none can be left out:
// with two buildings and one vehicle, three different valid pairs must cover all three.
std::expected<void, RulesError> NativeRulesRegistryState::validate_techno_type_order() const {
  const RulesError error = invalid("global TechnoType order does not identify each live type exactly once");
  std::size_t live = 0;
  for (RulesTypeFamily family : kTechnoFamilies) live += family_count(families, family);
  if (techno_type_order.size() != live) return std::unexpected(error);
  std::unordered_set<std::pair<RulesTypeFamily, std::uint64_t>, PairHash> seen;
  seen.reserve(live);
  for (const auto& pair : techno_type_order) {
    const auto* list = family_list(families, pair.first);
    // The family test is needed besides the index test, since a valid entry of a non-techno family
    // would otherwise take the place of a missing techno type. insert reports false for a pair
    // already seen, which catches duplicates.
    if (!processed_type::is_techno_family(pair.first) || list == nullptr || pair.second >= list->size() ||
        !seen.insert(pair).second) {
      return std::unexpected(error);
    }
  }
  return {};
}

namespace {

// A prerequisite lies inside its registry: a type index below the building
// count; a generic index from 6 and below the catalog's group count.
bool prerequisite_in_range(const prerequisite::Prerequisite& entry, std::size_t building_count,
                           const std::optional<onyx_prerequisites::GenericPrerequisites>& catalog) {
  switch (entry.index()) {
    case prerequisite::kTypePrerequisite: {
      const std::int32_t index = std::get<prerequisite::kTypePrerequisite>(entry);
      return index >= 0 && static_cast<std::size_t>(index) < building_count;
    }
    case prerequisite::kGenericPrerequisite: {
      const std::uint32_t index = std::get<prerequisite::kGenericPrerequisite>(entry);
      // Without a catalog every generic index is refused. With a catalog of eight groups, 6 and 7
      // pass while 5 and 8 do not.
      return catalog && index >= prerequisite::kGroupNames.size() && index < catalog->groups.size();
    }
    default:
      // The remaining alternatives are accepted without a range check.
      return true;
  }
}

}  // namespace

// Checks the references of every type first and the catalog itself afterwards, stopping at the
// first failure. It reads techno_type_order through techno_type_states, so
// validate_techno_type_order should have passed before this runs.
std::expected<void, RulesError> NativeRulesRegistryState::validate_prerequisites() const {
  if (onyx_prerequisites.has_value() != reads_onyx_way) {
    return std::unexpected(invalid("saved prerequisite catalog does not match the saved Onyx mode"));
  }
  const std::size_t buildings = family_count(families, RulesTypeFamily::Building);
  auto in_range = [&](const std::vector<prerequisite::Prerequisite>& list) {
    for (const auto& entry : list) {
      if (!prerequisite_in_range(entry, buildings, onyx_prerequisites)) return false;
    }
    return true;
  };
  // All families are walked, not just the techno ones, because every ProcessedType carries these
  // lists.
  for (const auto& [family, list] : families) {
    for (const ProcessedType& type : list) {
      bool ok = in_range(type.prerequisite) && in_range(type.prerequisite_override);
      for (const auto& extra : type.techno_combat.prerequisites.extra_lists) ok = ok && in_range(extra);
      ok = ok && in_range(type.techno_combat.prerequisites.negatives);
      if (!ok) return std::unexpected(invalid("prerequisite reference is outside its registry"));
      if (!type.techno_combat.valid_saved_state()) {
        return std::unexpected(invalid("invalid retained techno-type extension record"));
      }
    }
  }
  // Past the mode check above, a missing catalog means the state does not use one, so nothing is
  // left to test.
  if (!onyx_prerequisites) return {};
  const RulesError catalog_error = invalid("invalid retained generic prerequisite catalog");
  const auto& groups = onyx_prerequisites->groups;
  // The size is tested first because the loop below indexes the leading groups directly. Those
  // must carry the built-in names in their fixed order; groups after them may have any name.
  if (groups.size() < prerequisite::kGroupNames.size()) return std::unexpected(catalog_error);
  for (std::size_t i = 0; i < prerequisite::kGroupNames.size(); ++i) {
    if (groups[i].name != prerequisite::kGroupNames[i]) return std::unexpected(catalog_error);
  }
  for (const auto& group : groups) {
    if (!in_range(group.members)) return std::unexpected(catalog_error);
    for (const auto& alternate : group.alternates) {
      // An alternate must match a live techno type in both category and name. The same name in
      // another category is not enough.
      bool live = false;
      for (const TechnoTypeState state : techno_type_states()) {
        if (state.category == alternate.category && state.name == alternate.id) {
          live = true;
          break;
        }
      }
      if (!live) return std::unexpected(catalog_error);
    }
  }
  return {};
}

// Builds the state anew from the registry at each dereference, so it shows the tech level held at
// that moment. The position runs through techno_type_order, not through a single family.
TechnoTypeState TechnoTypeStates::iterator::operator*() const {
  const auto& [family, index] = registry_->techno_type_order[at_];
  const auto category = processed_type::object_category_of(family);
  // Only families with an object category may appear in the order. Any other is treated as a
  // broken invariant and not as a recoverable error.
  if (!category) util::invariant_failed("global member is a TechnoType");
  const ProcessedType& type = processed_type::read_member(registry_->families, family, static_cast<std::size_t>(index));
  return TechnoTypeState{type.native_stored_id, *category, type.tech_level};
}

TechnoTypeStates::iterator TechnoTypeStates::end() const {
  return iterator(registry_, registry_->techno_type_order.size());
}

// Works in two phases so that a failure changes nothing: first every name is resolved to an index,
// then all values are written. If two entries name the same target, the later one wins.
std::expected<void, RulesError> NativeRulesRegistryState::consume_outgoing_type_runtime_fields(
    std::vector<OutgoingTechLevel> tech_levels, std::vector<OutgoingPowerUpAnimation> power_ups,
    std::vector<OutgoingVoxelAnimDamage> voxel_damages) {
  // Runs parallel to power_ups: entry i holds the building index for power-up i. The indexes stay
  // good until the writes because no family list is resized in between.
  std::vector<std::size_t> power_up_targets;
  power_up_targets.reserve(power_ups.size());
  for (const auto& power_up : power_ups) {
    const auto index =
        power_up.slot <= 2 ? exact_type_index(RulesTypeFamily::Building, power_up.building) : std::nullopt;
    if (!index) {
      return std::unexpected(invalid("outgoing PowerUp animation does not identify one exact live BuildingType slot"));
    }
    power_up_targets.push_back(*index);
  }
  std::vector<std::size_t> damage_targets;
  damage_targets.reserve(voxel_damages.size());
  for (const auto& damage : voxel_damages) {
    const auto index = exact_type_index(RulesTypeFamily::VoxelAnimation, damage.name);
    if (!index)
      return std::unexpected(invalid("outgoing VoxelAnim Damage does not identify one exact live VoxelAnimType"));
    damage_targets.push_back(*index);
  }
  std::vector<std::size_t> level_targets;
  level_targets.reserve(tech_levels.size());
  for (const auto& level : tech_levels) {
    // The category selects the family to search, so equal names in different families do not make
    // a tech level ambiguous.
    const auto index = exact_type_index(processed_type::from_object_category(level.category), level.name);
    if (!index) return std::unexpected(invalid("outgoing TechLevel does not identify one exact live TechnoType"));
    level_targets.push_back(*index);
  }
  // A resolved index implies that its family exists, so a missing one here is a broken invariant
  // and no longer an input error.
  auto list_of = [&](RulesTypeFamily family, std::string_view sentence) -> std::vector<ProcessedType>& {
    const auto it = families.find(family);
    if (it == families.end()) util::invariant_failed(sentence);
    return it->second;
  };
  for (std::size_t i = 0; i < tech_levels.size(); ++i) {
    auto& list = list_of(processed_type::from_object_category(tech_levels[i].category), "validated family");
    list[level_targets[i]].tech_level = tech_levels[i].level;
  }
  // The test for an empty list matters: with nothing to write, the Building family may be absent,
  // and list_of would then fail its invariant.
  if (!power_ups.empty()) {
    auto& buildings = list_of(RulesTypeFamily::Building, "validated BuildingType family");
    for (std::size_t i = 0; i < power_ups.size(); ++i) {
      building_upgrade::BuildingUpgradeRules::set_normal_art_name(buildings[power_up_targets[i]].building_upgrade,
                                                                  power_ups[i].slot, std::move(power_ups[i].animation));
    }
  }
  // Guarded for the same reason, as a registry may hold no voxel animations. The tech level loop
  // needs no guard because it looks up a family only when it has an entry.
  if (!voxel_damages.empty()) {
    auto& voxels = list_of(RulesTypeFamily::VoxelAnimation, "validated VoxelAnimType family");
    for (std::size_t i = 0; i < voxel_damages.size(); ++i)
      voxels[damage_targets[i]].voxel_anim_damage = voxel_damages[i].damage;
  }
  return {};
}

}  // namespace rules::native_processing::registry_state
