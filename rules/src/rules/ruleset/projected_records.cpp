// The projected INI reader's records beside the type tables.

#include "rules/ruleset/projected_records.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/onyx_switch.h"
#include "rules/ruleset/loading.h"
#include "rules/ruleset/sections.h"
#include "util/ascii.h"
#include "util/du2_launch.h"
#include "util/log.h"

namespace rules::ruleset::projected_records {

using native_processing::processed_layers::ProcessedRulesLayers;
using native_processing::registry_state::NativeRulesRegistryState;

namespace {

constexpr std::string_view kTarget = "rules::ruleset";

// Kept as raw bits because read_double_bits takes its default in that form.
constexpr auto kDefaultC4Delay = util::native_x87::NativeF64Bits::from_bits(0x3F9EB851EB851EB8);  // 0.03 minutes

// Bounds AIBaseSpacing on both sides: a value of 40 becomes 16 and -40 becomes -16.
constexpr std::int32_t kBaseSpacingLimit = 16;

// An absent key and a value without a number both give an empty list.
std::vector<std::int32_t> int_list(const ini_parser::IniSection& section, std::string_view key) {
  return section.read_int_list(key).value_or(std::vector<std::int32_t>{});
}

// The base game's defaults for an empty list.
void default_when_empty(std::vector<std::int32_t>& list, std::vector<std::int32_t> fallback) {
  // Since int_list gives an empty list for a missing key and for one without numbers alike, both
  // receive the fallback. A list with even one number is left as it is, not padded.
  if (list.empty()) list = std::move(fallback);
}

// Builds the joined names only when the line is written.
template <class Names>
void log_type_names(std::string_view format_label, const Names& names) {
  if (!util::log::passes(util::log::Level::Info, util::log::max_level())) return;
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  util::log::info(kTarget, "{}: [{}]", format_label, joined);
}

// The pieces between commas, trimmed, empty ones dropped.
std::vector<std::string> trimmed_names(std::string_view value) {
  std::vector<std::string> names;
  while (true) {
    const std::size_t comma = value.find(',');
    // Without a further comma the search gives npos, and substr then takes all that remains, so
    // the last piece goes through the same trimming before the return. The value "A, ,B," yields A
    // and B.
    const std::string_view piece = util::ascii::trim(value.substr(0, comma));
    if (!piece.empty()) names.emplace_back(piece);
    if (comma == std::string_view::npos) return names;
    value.remove_prefix(comma + 1);
  }
}

// The names of a catalog's types, in catalog order.
template <class Catalog>
std::vector<std::string_view> type_names(const Catalog& catalog) {
  // The views point into the catalog's own names, so the catalog must outlive the result and keep
  // its types unchanged meanwhile.
  std::vector<std::string_view> names;
  names.reserve(catalog.types.size());
  for (const auto& type : catalog.types) names.push_back(type.name);
  return names;
}

}  // namespace

void read_production(RuleSet& rules, const ini_parser::IniFile& ini) {
  rules.production = sections::ProductionRules::from_ini(ini);
}

// Overwrites these fields without looking at what they held, so a general record read from the INI
// has to be filled before this call, or the retained values would be lost again. The mind control
// sounds from the same registry go to rules.mind_control in read_combat_records.
void lay_retained_general_values(general::GeneralRules& general, const NativeRulesRegistryState& state) {
  general.drain_money_frame_delay = state.rules_drain_money_frame_delay;
  general.drain_money_amount = state.rules_drain_money_amount;
  general.attack_cursor_on_disguise = state.rules_attack_cursor_on_disguise;
  general.allow_shrouded_subterannean_moves = state.rules_allow_shrouded_subterannean_moves;
  general.tree_strength = state.rules_tree_strength;
  general.threat_coefficients = state.rules_threat_coefficient_defaults;
  const sound_ini::GlobalSoundReferences& sounds = state.rules_global_sounds;
  general.gui_build_sound = sounds.gui_build;
  general.gui_tab_sound = sounds.gui_tab;
  general.bomb_ticking_sound = sounds.bomb_ticking;
  general.bomb_attach_sound = sounds.bomb_attach;
  general.psychic_reveal_activate_sound = sounds.psychic_reveal;
  general.building_slam = sounds.building_slam;
  general.building_drop = sounds.building_drop;
}

// Fills the records that rest on single INI sections or on the retained registry state. The steps
// are not freely movable: the colour records build on one another, and rules.land is needed again
// by read_closing_records for the overlays.
void read_section_records(RuleSet& rules, const ProcessedRulesLayers& layers) {
  const ini_parser::IniFile& ini = layers.ini();
  const NativeRulesRegistryState& state = layers.registry();
  const bool base_game = util::du2_launch::enabled();
  const ini_parser::IniSection& ai = ini.section_or_empty("AI");
  const ini_parser::IniSection& general = ini.section_or_empty("General");

  rules.ai_base_spacing = std::clamp(ai.read_int("AIBaseSpacing", 1), -kBaseSpacingLimit, kBaseSpacingLimit);
  rules.tiberium_near_scan = ai.read_range("TiberiumNearScan", 1536);
  rules.tiberium_far_scan = ai.read_range("TiberiumFarScan", 8192);
  // The key is read only in base-game mode; otherwise the count is 2 whatever the INI says.
  rules.harvesters_per_refinery = base_game ? general.read_int("HarvestersPerRefinery", 2) : 2;

  rules.ai_slave_miner_number = int_list(general, "AISlaveMinerNumber");
  rules.ai_extra_refineries = int_list(general, "AIExtraRefineries");
  rules.base_defense_counts[0] = int_list(general, "AlliedBaseDefenseCounts");
  rules.base_defense_counts[1] = int_list(general, "SovietBaseDefenseCounts");
  rules.base_defense_counts[2] = int_list(general, "ThirdBaseDefenseCounts");
  // The fallbacks apply only in base-game mode. Even there, the first two base defense lists have
  // none and stay empty when the INI gives no numbers, so readers of these lists must cope with
  // empty ones.
  if (base_game) {
    default_when_empty(rules.ai_slave_miner_number, {4, 3, 2});
    default_when_empty(rules.ai_extra_refineries, {2, 1, 0});
    default_when_empty(rules.base_defense_counts[2], {25, 22, 6});
  }
  rules.ai_naval_yard_adjacency = general.read_int("AINavalYardAdjacency", 20);
  rules.initial_veteran = ini.section_or_empty("SpecialFlags").read_bool("InitialVeteran", false);

  // Must be set before read_closing_records runs, since that hands rules.land to the overlay
  // registry.
  rules.land = state.rules_land;
  rules.tiberiums = tiberium_type_registry::TiberiumTypeRegistry::from_processed_rules(layers);
  rules.bridge = sections::BridgeRules::from_ini(ini);
  // The rule projection replaces both with the processed ones.
  rules.crates = crate_rules::CrateRules{};
  rules.powerups = powerups::PowerupTable{};
  rules.garrison = sections::GarrisonRules::from_ini(ini);
  rules.allied_wall_transparency = ini.section_or_empty("WallModel").read_bool("AlliedWallTransparency", false);
  rules.elevation = sections::ElevationModel::from_ini(ini);
  rules.radiation = sections::RadiationRules::from_ini(ini);

  // The registry holds each of these catalogs as an optional. Shield and digital display types
  // fall back to an empty catalog, but radiation types fall back to with_default.
  rules.shield_types = state.helios_shield_types.value_or(helios_shields::ShieldTypeCatalog{});
  log_type_names("Helios shield types", type_names(rules.shield_types));
  rules.shield_globals = helios_shields::ShieldGlobals::from_ini(ini);
  rules.digital_display_types =
      state.helios_digital_display_types.value_or(digital_display::DigitalDisplayTypeCatalog{});
  log_type_names("Helios digital display types", type_names(rules.digital_display_types));
  rules.digital_display_globals = digital_display::DigitalDisplayGlobals::from_ini(ini);
  rules.radiation_types = state.helios_radiation_types.value_or(helios_radiation::RadiationTypeCatalog::with_default());
  log_type_names("Helios radiation types", type_names(rules.radiation_types));

  rules.radar_events = radar_event_config::RadarEventConfig::from_ini(ini);

  // The schemes come first because the next three records are derived from them. The enemy team
  // palette also needs the skirmish colours, so it comes last.
  rules.color_schemes = color_scheme::parse_color_schemes(ini);
  rules.skirmish_colors = skirmish_colors::SkirmishColorMode::from_ini(ini, rules.color_schemes);
  rules.house_color_ramps = house_colors::HouseColorRamps::from_schemes(rules.color_schemes);
  rules.enemy_team_palette = team_colors::EnemyTeamPalette::from_rules(rules.skirmish_colors, rules.color_schemes);
  util::log::info(kTarget, "TILM team colours: {} warm colour(s) for enemy teams",
                  rules.enemy_team_palette.entries().size());
  rules.color_add = state.rules_color_add;
}

NameMap<superweapon_type::OnyxSuperWeaponMetadata> super_weapon_metadata(const ProcessedRulesLayers& layers) {
  NameMap<superweapon_type::OnyxSuperWeaponMetadata> metadata;
  // Outside the Onyx way the map stays empty, and lookups that need an entry then give their
  // neutral answer.
  if (!onyx_switch::onyx_way()) return metadata;
  for (auto&& [name, entry] : layers.super_weapon_availability_states()) {
    // Keys are upper-cased to suit folded lookups. If two names differ only in case, as Nuke and
    // NUKE would, try_emplace keeps the first entry.
    metadata.try_emplace(util::ascii::uppercase(name), std::move(entry));
  }
  return metadata;
}

void read_combat_records(RuleSet& rules, const ProcessedRulesLayers& layers) {
  const ini_parser::IniFile& ini = layers.ini();
  const NativeRulesRegistryState& state = layers.registry();
  const ini_parser::IniSection* combat = ini.section("CombatDamage");
  // A missing section gives the default record rather than one parsed from an empty section.
  rules.combat_damage = combat != nullptr ? combat_damage::CombatDamageDefaults::from_ini_section(*combat)
                                          : combat_damage::CombatDamageDefaults{};
  rules.mind_control = mind_control_rules::MindControlRules::from_ini(
      ini, static_cast<std::uint32_t>(state.rules_mind_control_attack_line_frames));
  const sound_ini::GlobalSoundReferences& sounds = state.rules_global_sounds;
  // Has to follow the from_ini assignment above, which replaces the whole mind control record and
  // would wipe the sounds.
  rules.mind_control.sounds = {sounds.mind_control, sounds.mind_cleared, sounds.mastermind_overload};
  rules.missile_spawn = state.rules_missile_spawn;
  rules.c4_delay = ini.section_or_empty("CombatDamage").read_double_bits("C4Delay", kDefaultC4Delay);
  rules.mission_control = mission_data::MissionControl::from_ini(ini);
}

// Positions matter here: particle types and particle systems are looked up by index elsewhere, so
// their lists must keep the order in which the layers deliver them.
void read_type_records(RuleSet& rules, const ProcessedRulesLayers& layers) {
  rules.terrain_object_types = terrain_object_map(layers);
  // The terrain record carries no SpawnsTiberium flag yet.
  util::log::info(kTarget, "TerrainTypes: {} loaded ({} with SpawnsTiberium=yes)", rules.terrain_object_types.size(),
                  0);
  // Appends, where the other lists in this function are replaced, so the rule set must come in
  // with no particle types; a second call would add them all again.
  for (auto&& type : layers.particle_type_projections()) rules.particle_types.push_back(std::move(type));
  ParticleSystemTypes systems = parse_particle_system_types(layers);
  // The ids are positions in the types list that was built with them, so the two are moved over as
  // a pair. Replacing only one would leave names pointing at the wrong records. The same holds for
  // the voxel animations below.
  rules.particle_systems = std::move(systems.types);
  rules.particle_system_names = std::move(systems.ids);
  VoxelAnimTypes voxel_anims = parse_voxel_anim_types(layers);
  rules.voxel_anim_types = std::move(voxel_anims.types);
  rules.voxel_anim_names = std::move(voxel_anims.ids);
}

void read_ai_records(RuleSet& rules, const ini_parser::IniFile& ini) {
  const std::vector<std::string> personalities = parse_registry(ini, "AIPersonalities");
  rules.personalities = personality::parse_personalities(ini, personalities);
  if (const ini_parser::IniSection* targets = ini.section("AITargetTypes")) {
    // Each entry's value becomes one list, and its place follows the order of the entries, not the
    // number in the key. An entry with no usable names still adds an empty list, so the entries
    // after it keep their positions.
    for (const auto& [key, value] : targets->raw_entries()) rules.ai_target_types.push_back(trimmed_names(value));
  }
  rules.commander_feedback = personality::parse_commander_feedback(ini);
  // These rules come from the built-in document, so the INI passed in has no influence on them.
  rules.tilm_ai = tilm_ai::TilmAiRules::from_text(tilm_ai::builtin_document());
  const std::vector<std::string> screens = parse_registry(ini, "EndGameScreens");
  rules.end_game_screens = end_game::parse_end_game_screens(ini, screens);
}

void read_closing_records(RuleSet& rules, const ProcessedRulesLayers& layers) {
  const ini_parser::IniFile& ini = layers.ini();
  const NativeRulesRegistryState& state = layers.registry();
  rules.reveal_trigger_radius = ini.section_or_empty("General").read_int("RevealTriggerRadius", 5);
  rules.onyx_armors = state.onyx_armors;
  rules.onyx_globals = state.onyx_global_controls;
  rules.onyx_mouse_cursors = state.onyx_mouse_cursors;
  for (auto&& [name, cursors] : layers.onyx_super_weapon_cursor_states()) {
    // A later entry of the same name replaces an earlier one, the reverse of
    // super_weapon_metadata, where the first is kept.
    rules.super_weapon_cursors.insert_or_assign(std::move(name), cursors);
  }
  rules.parallel_ai_queues = helios_parallel_ai_queues::ParallelAiQueueRules::from_ini(ini);
  // Reads rules.land, so read_section_records must have run before. The registry is shared as
  // const: holders of the pointer can keep it alive but not change it.
  rules.overlays = std::make_shared<const overlay_types::OverlayTypeRegistry>(
      overlay_types::OverlayTypeRegistry::from_processed_rules(layers, rules.land));
  rules.smudges = smudge_type::SmudgeTypeRegistry::from_rules_ini(ini);
  rules.art_registry = art_data::ArtRegistry::empty();
  if (const ini_parser::IniSection* animations = ini.section("Animations")) {
    for (std::string_view id : animations->registry_ids()) {
      // Ids are stored in upper case, so those differing only in case become a single name, and a
      // search has to use the upper-cased form.
      if (!id.empty()) rules.animation_names.insert(util::ascii::uppercase(id));
    }
  }
  rules.model_plan = state.model_plan;
  rules.source_ini_hash = layers.content_hash;
  rules.drop_zone_anim_name = state.rules_drop_zone_anim;
  rules.bridge_explosions = state.rules_general_type_lists.bridge_explosions;
}

}  // namespace rules::ruleset::projected_records
