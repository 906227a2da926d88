#pragma once

// The immutable rules of a match, built from processed rules. Its records
// come with the rule-set model; the owner of the processed rules reaches it
// only through the operations declared here.
//
// The type belongs to the module rules::ruleset; it has a header of its own
// because the processed rules, which it is built from, embed the small
// records of rules/ruleset.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/animation_sequence.h"
#include "rules/art_data.h"
#include "rules/color_add.h"
#include "rules/color_scheme.h"
#include "rules/combat_damage.h"
#include "rules/country_rules.h"
#include "rules/crate_rules.h"
#include "rules/digital_display.h"
#include "rules/end_game.h"
#include "rules/error.h"
#include "rules/helios_parallel_ai_queues.h"
#include "rules/helios_radiation.h"
#include "rules/helios_shields.h"
#include "rules/house_colors.h"
#include "rules/ini_parser.h"
#include "rules/mind_control_rules.h"
#include "rules/missile_spawn.h"
#include "rules/mission_data.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/type_projections.h"
#include "rules/object_type.h"
#include "rules/object_type/category.h"
#include "rules/onyx_armor.h"
#include "rules/onyx_mouse_cursor.h"
#include "rules/onyx_prerequisites.h"
#include "rules/onyx_side_extension.h"
#include "rules/overlay_types.h"
#include "rules/particle_system_type.h"
#include "rules/particle_type.h"
#include "rules/personality.h"
#include "rules/powerups.h"
#include "rules/prerequisite.h"
#include "rules/projectile_type.h"
#include "rules/radar_event_config.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset.h"
#include "rules/ruleset/assets.h"
#include "rules/ruleset/general.h"
#include "rules/ruleset/handles.h"
#include "rules/ruleset/sections.h"
#include "rules/ruleset/sound_names.h"
#include "rules/skirmish_colors.h"
#include "rules/smudge_type.h"
#include "rules/sound_ini.h"
#include "rules/superweapon_targeting.h"
#include "rules/superweapon_type.h"
#include "rules/team_colors.h"
#include "rules/terrain_object_type.h"
#include "rules/terrain_rules.h"
#include "rules/tiberium_type_registry.h"
#include "rules/tilm_ai.h"
#include "rules/type_sound_references.h"
#include "rules/voxel_anim_type.h"
#include "rules/voxel_model_plan.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "util/lookup_hasher.h"

namespace rules::voxel_asset_catalog {
struct LoadedVoxelModel;
struct VoxelAssetCatalog;
struct VoxelPart;
using TiltHalfSizes = std::pair<util::native_x87::NativeF32Bits, util::native_x87::NativeF32Bits>;
}  // namespace rules::voxel_asset_catalog
namespace rules::declared_voxel_models {
struct DeclaredModel;
struct DebrisModel;
}  // namespace rules::declared_voxel_models
namespace rules::effect_asset_catalog {
struct EffectAssetCatalog;
}
namespace rules::rubble_catalogs {
struct BuildupAssetCatalog;
struct RubbleAssetCatalog;
struct RubbleArt;
struct TheaterArt;
}  // namespace rules::rubble_catalogs
namespace rules::terrain_asset_catalog {
struct TerrainAssetCatalog;
}
namespace rules::alpha_image_assets {
struct AlphaImage;
struct AlphaImageCatalog;
}  // namespace rules::alpha_image_assets
namespace rules::overlay_types {
class OverlayTypeRegistry;
}
namespace rules::anim_binding {
struct AnimAssetContext;
}

namespace rules::ruleset {

class AlphaImageNameSources;

// A side's position in the side list (at most 256 sides).
struct SideIdx {
  std::uint8_t value = 0;
  friend constexpr auto operator<=>(const SideIdx&, const SideIdx&) = default;
};

template <class V>
using NameMap = util::lookup_hasher::LookupMap<std::string, V>;

// A name ASCII upper-cased for a probe: the name itself when it has no byte
// a to z, else a copy, kept in place up to 64 bytes.
class FoldedName {
 public:
  explicit FoldedName(std::string_view name);
  FoldedName(const FoldedName&) = delete;
  FoldedName& operator=(const FoldedName&) = delete;
  std::string_view view() const { return view_; }

 private:
  std::array<char, 64> buffer_{};
  std::string heap_;
  std::string_view view_;
};

// One name map per object category row (Infantry 0, Vehicle 1, Aircraft 2,
// Building 3), keyed by upper-cased names.
template <class V>
struct CategoryIndex {
  std::array<NameMap<V>, 4> rows;

  // A row outside the four categories is a broken invariant of the caller.
  std::optional<V> get(std::uint32_t row, std::string_view name) const;
  // Keeps the first value of a name.
  void insert(std::uint32_t row, std::string_view name, V value);
};

// An entry of the retail techno allocation order.
struct NativeTechnoEntry {
  object_type::ObjectCategory category = object_type::ObjectCategory::Infantry;
  std::string name;
  std::optional<TypeHandle> handle;
};

// The per-country values the house search reads: the `Name` value and the
// parent country of each country, in country order.
struct CountryHouseNames {
  std::optional<std::string> name;
  std::optional<std::string> parent;
};

// The country and side registry of a rule set.
struct CountrySideRegistry {
  std::vector<std::string> country_names;
  NameMap<CountryIdx> country_index_map;
  NameMap<CountryIdx> house_name_map;
  std::vector<std::optional<SideIdx>> country_sides;
  std::vector<CountryHouseNames> country_house_names;
  // By the country name as written; the first country of a name makes it.
  NameMap<country_rules::CountryRules> country_records;
  std::vector<std::string> side_names;
  NameMap<SideIdx> side_index_map;
  std::vector<onyx_side_extension::OnyxSideExtension> side_extensions;
};

// Minutes as logic frames (900 a minute), in the x87 emulation, truncated
// to the low 32 bits.
std::int32_t native_minutes_to_frames(util::native_x87::NativeF64Bits minutes);

class RuleSet {
 public:
  // Takes the next serial of the process (the first rule set gets 1).
  RuleSet();
  RuleSet(RuleSet&&) noexcept = default;
  RuleSet& operator=(RuleSet&&) noexcept = default;
  RuleSet(const RuleSet&) = delete;
  RuleSet& operator=(const RuleSet&) = delete;

  // Projects the layers under a fresh key record in the layers' reading
  // mode, then decides from the keys read which extensions play. The
  // thread's reading mode is back as it was when this returns. `checks`
  // validate the art state of the layers.
  static std::expected<RuleSet, RulesError> from_processed_rules(
      const native_processing::processed_layers::ProcessedRulesLayers& layers,
      const native_processing::processed_layers::ArtStateChecks& checks =
          native_processing::processed_layers::owned_art_state_checks());
  // The rule set of the layers: the projected INI read, then the processed
  // states laid over it. Decides nothing about the extensions.
  static std::expected<RuleSet, RulesError> project(
      const native_processing::processed_layers::ProcessedRulesLayers& layers,
      const native_processing::processed_layers::ArtStateChecks& checks =
          native_processing::processed_layers::owned_art_state_checks());
  // Reads the projected INI of the layers into a new rule set that holds
  // the given country and side registry.
  static RuleSet from_projected_ini(const native_processing::processed_layers::ProcessedRulesLayers& layers,
                                    CountrySideRegistry registry);
  // Derives the house masks of every object type from the current
  // countries, all before any is stored.
  void project_house_masks();

  // Binds the sound keys of the types, and the terrain types' ambient
  // sounds, to the sound registry; the EVA references to the EVA registry.
  void bind_type_sound_references(const native_processing::processed_layers::ProcessedRulesLayers& layers,
                                  const sound_ini::SoundRegistry& sounds);
  void bind_terrain_type_sound_references(const native_processing::processed_layers::ProcessedRulesLayers& layers,
                                          const sound_ini::SoundRegistry& sounds);
  void bind_type_eva_references(const ini_parser::IniFile& rules, const sound_ini::EvaRegistry& eva);

  // Installs a terrain type a map allocated, before the rule set is shared;
  // it replaces a type stored under the same upper-cased name.
  void install_map_terrain_type(terrain_object_type::TerrainObjectType type);

  // Rebuilds the country and side registry (and the house masks that
  // follow the country list) from the registry's rows.
  void refresh_country_side_projection(const std::vector<native_processing::type_projections::CountryRow>& countries,
                                       const std::vector<native_processing::type_projections::SideRow>& sides);

  // Handles of this rule set for a list position.
  template <class Handle>
  Handle issue(std::uint32_t index) const {
    Handle handle;
    handle.index = index;
#ifndef NDEBUG
    handle.serial = serial_;
#endif
    return handle;
  }

  // Types.
  std::optional<TypeHandle> type_handle(std::string_view name) const;
  const object_type::ObjectType* object(std::string_view name) const;
  // A handle outside `objects`, or one another rule set issued, is a broken
  // invariant.
  const object_type::ObjectType& object(TypeHandle handle) const;
  std::optional<TypeHandle> type_handle_in_category(std::uint32_t row, std::string_view name) const;
  const object_type::ObjectType* object_in_category(std::uint32_t row, std::string_view name) const;
  const std::vector<std::string>& type_array_ids(object_type::ObjectCategory category) const;
  const object_type::ObjectType* type_array_at(object_type::ObjectCategory category, std::int32_t position) const;
  std::optional<std::int32_t> type_array_index(std::uint32_t row, std::string_view name) const;
  const object_type::ObjectType* building_type_at(std::int32_t position) const;
  std::optional<std::int32_t> building_type_index(std::string_view name) const;
  const std::vector<object_type::ObjectType>& all_objects() const { return objects; }
  const object_type::ObjectType* native_techno_type_exact(std::string_view name) const;
  const object_type::ObjectType* onyx_find_techno_type(std::string_view name) const;
  std::optional<std::int32_t> onyx_find_building(std::string_view name) const;
  const object_type::ObjectType* ai_trigger_object(std::string_view name) const;
  const object_type::ObjectType* task_force_member_object(std::string_view name) const;
  std::vector<std::string> ids_with_objects(object_type::ObjectCategory category,
                                            const std::vector<std::string>& names) const;
  bool harvester_can_dock_at(std::string_view harvester, std::string_view building) const;
  bool is_build_tech(std::string_view name) const;
  // A kind outside the six prerequisite groups is a broken invariant.
  const std::vector<std::string>& prerequisite_list(std::uint8_t kind) const;
  const std::vector<std::string>& base_defense_types(std::int32_t side) const;
  const terrain_object_type::TerrainObjectType* terrain_object_type_case_insensitive(std::string_view name) const;

  // Weapons, warheads and projectiles: the exact name first, then the first
  // key in the map's order that equals it without regard to ASCII case.
  std::optional<WeaponHandle> weapon_handle(std::string_view name) const;
  std::optional<WarheadHandle> warhead_handle(std::string_view name) const;
  std::optional<ProjectileHandle> projectile_handle(std::string_view name) const;
  const weapon_type::WeaponType* weapon(std::string_view name) const;
  const warhead_type::WarheadType* warhead(std::string_view name) const;
  const projectile_type::ProjectileType* projectile(std::string_view name) const;
  // None when the index is not below the list's length.
  const weapon_type::WeaponType* weapon_at(std::uint32_t index) const;
  const warhead_type::WarheadType* warhead_at(std::uint32_t index) const;
  const projectile_type::ProjectileType* projectile_at(std::uint32_t index) const;
  // A handle outside the list is a broken invariant.
  const warhead_type::WarheadType& warhead_by_handle(WarheadHandle handle) const;
  const projectile_type::ProjectileType& projectile_by_handle(ProjectileHandle handle) const;
  // The usable entry of the weapon array at that position.
  const weapon_type::WeaponType* weapon_by_array_index(std::int32_t position) const;
  // The name maps in their fixed iteration order.
  const NameMap<WeaponHandle>& weapons_iter() const { return weapon_names; }
  const NameMap<WarheadHandle>& warheads_iter() const { return warhead_names; }
  const NameMap<ProjectileHandle>& projectiles_iter() const { return projectile_names; }

  // Super weapons: the exact name, then the first entry equal without
  // regard to ASCII case.
  const superweapon_type::SuperWeaponType* super_weapon(std::string_view name) const;
  std::optional<std::uint32_t> super_weapon_index(std::string_view name) const;
  // The metadata's policy for a kind with an Onyx handler, else None.
  superweapon_targeting::TargetingMode super_weapon_target_policy(std::string_view name) const;
  bool super_weapon_uses_ai_targeting(std::string_view name) const;
  // For an Onyx handler or the action "Custom": the cursors stored for the
  // super weapon's own name, else 20 and 60.
  std::optional<onyx_mouse_cursor::SuperWeaponCursors> onyx_super_weapon_cursors(std::string_view name) const;

  // Prices: 32-bit sums that wrap, halves rounded toward zero, and a
  // negative result raised to 0 only where a free unit is subtracted or
  // added.
  struct PadAircraft {
    const object_type::ObjectType& first;
    const object_type::ObjectType& second;
  };
  std::optional<PadAircraft> bundled_pad_aircraft(std::string_view building) const;
  std::int32_t type_cost(const object_type::ObjectType& type) const;
  std::int32_t building_actual_cost(const object_type::ObjectType& type) const;
  std::int32_t adjusted_cost(const object_type::ObjectType& type,
                             const ::rules::country_rules::HouseCostFactors* factors) const;
  std::int32_t cost_of(const object_type::ObjectType& type,
                       const ::rules::country_rules::HouseCostFactors* factors) const;

  // The first building, in native order, whose `ToOverlay` is first found
  // at that position of the overlay names (ASCII case ignored).
  const object_type::ObjectType* first_building_type_for_overlay(std::uint8_t overlay,
                                                                 std::span<const std::string> overlay_names) const;
  // The free unit's own name when the building and its `FreeUnit` resolve.
  std::optional<std::string_view> building_free_unit(std::string_view building) const;
  bool is_prism_type(const object_type::ObjectType& type) const;
  const onyx_prerequisites::GenericPrerequisite* onyx_prerequisite_group(
      const prerequisite::Prerequisite& prerequisite) const;
  bool is_onyx_prerequisite_alternate(std::uint32_t row, std::string_view name) const;

  // Extension accessors.
  // The mission number while Onyx plays, else -1.
  std::int32_t onyx_emp_ai_recover_mission() const;
  bool onyx_ai_bypasses_build_limit(std::uint32_t difficulty) const;
  bool type_select_uses_deploy() const;
  // The hunter-seeker buildings of [SpecialWeapons] `HSBuilding`, held
  // whether or not Onyx plays (only an Onyx-way read fills them).
  const std::vector<std::string>& hunter_seeker_buildings() const;
  // While Onyx plays, the type's `GroupAs` when not empty, else its name;
  // the argument itself otherwise.
  std::string_view type_selection_key(std::uint32_t row, std::string_view name) const;
  std::int32_t prism_support_modifier() const;
  bool serial_ai_queues_act() const;
  bool parallel_ai_queues_act() const;
  // The type's own list, else the globals' list of its category.
  const std::vector<std::string>& digital_display_indices(const object_type::ObjectType& type) const;
  std::shared_ptr<const overlay_types::OverlayTypeRegistry> retain_overlay_registry() const { return overlays; }
  // The match's lists, with the built-in commander's where it plays.
  tilm_ai::AiRules ai_rules(bool commander) const;

  // Countries.
  std::optional<CountryIdx> country_index(std::string_view name) const;
  std::optional<std::string_view> country_name(std::uint16_t index) const;
  std::optional<CountryIdx> country_index_of_name(std::string_view name) const;
  std::optional<CountryIdx> trigger_house_type_index(std::string_view name) const;
  std::optional<std::string_view> scenario_country_name(std::optional<std::string_view> name) const;
  std::optional<std::uint16_t> onyx_find_country(std::string_view name) const;
  // -2 for "<random>", the first country whose `Name` value or ID equals
  // the name ignoring ASCII case, else -1.
  std::int32_t house_type_index_of_name(std::string_view name) const;
  std::uint32_t country_owner_mask(std::string_view name) const;
  struct CountrySide {
    bool present = false;
    std::uint8_t index = 0;
    friend bool operator==(const CountrySide&, const CountrySide&) = default;
  };
  std::optional<CountrySide> country_side_index(std::string_view name) const;
  std::optional<std::int32_t> country_side_index_raw(std::string_view name) const;

  // Sides.
  std::optional<SideIdx> side_index(std::string_view name) const;
  std::optional<std::string_view> side_name(std::uint8_t index) const;
  const std::vector<std::string>& allocated_sides() const { return registry.side_names; }
  // The side's extension when its index is valid (no Onyx test).
  const onyx_side_extension::OnyxSideExtension* side_extension(std::int32_t side) const;
  // The extension under the Onyx gate: none for sides 0 to 2 while Onyx does
  // not play, for negative sides and for sides without an extension.
  const onyx_side_extension::OnyxSideExtension* gated_side_extension(std::int32_t side) const;
  std::optional<std::int32_t> side_eva_voice_index(std::int32_t side) const;
  std::optional<std::optional<std::string>> side_hunter_seeker(std::int32_t side) const;
  std::uint32_t side_tooltip_color(std::int32_t side) const;
  // The extension's pair when it gives both, else the retail pair of the
  // side (Allied for sides other than 1 and 2); none without the gate.
  struct SideParadrop {
    std::span<const std::string> types;
    std::span<const std::int32_t> counts;
  };
  std::optional<SideParadrop> side_paradrop(std::int32_t side) const;
  std::optional<std::optional<std::string>> side_paradrop_aircraft(std::int32_t side) const;
  std::optional<std::optional<std::string>> side_parachute_override(std::int32_t side) const;
  std::optional<std::int32_t> side_message_text_color_index(std::int32_t side) const;
  std::optional<std::int32_t> side_sidebar_mix_file_index(std::uint8_t side) const;
  // 0 or 1 from the extension; 2 (unset) without the gate.
  std::uint8_t side_sidebar_zudo_file_names(std::uint8_t side) const;
  struct GraphicalText {
    std::optional<std::string> image;
    std::optional<std::string> palette;
  };
  std::optional<GraphicalText> side_graphical_text(std::int32_t side) const;
  // The Onyx gate; the retail value of the side where the extension
  // inherits (side 1 Soviet, side 2 Third, any other Allied). A present
  // answer may carry no name.
  std::optional<std::optional<std::string_view>> side_disguise(std::int32_t side) const;
  std::optional<std::optional<std::string_view>> side_crew(std::int32_t side) const;
  std::optional<std::optional<std::string_view>> side_technician(std::int32_t side) const;
  std::optional<std::int32_t> side_survivor_divisor(std::int32_t side) const;
  std::optional<std::span<const std::int32_t>> side_base_defense_counts(std::int32_t side) const;
  // Any side with an extension; [General] `Engineer` where it inherits.
  std::optional<std::optional<std::string_view>> side_engineer(std::int32_t side) const;

  // Per-country values by name (the folded index, then the record of the
  // ID as written); each gives its stated default without a record. The
  // Onyx ones give their default also while Onyx does not play.
  const ::rules::country_rules::CountryRules* country_rules(std::string_view name) const;
  util::native_x87::NativeF32Bits country_income_mult(std::string_view name) const;
  // Infantry, vehicles, aircraft, buildings, defences.
  std::array<util::native_x87::NativeF32Bits, 5> country_cost_mults(std::string_view name) const;
  // Infantry, vehicles, aircraft.
  std::array<util::native_x87::NativeF32Bits, 3> country_speed_mults(std::string_view name) const;
  // The multiplier of the type's cost kind (a combat building is 4).
  util::native_x87::NativeF32Bits country_armor_mult_for_type(std::string_view name,
                                                              const object_type::ObjectType& type) const;
  util::native_x87::NativeF32Bits country_build_time_mult_for_type(std::string_view name,
                                                                   const object_type::ObjectType& type) const;
  // Firepower, Groundspeed, Airspeed, Armor, ROF, Cost, BuildTime.
  std::array<util::native_x87::NativeF64Bits, 7> country_difficulty_biases(std::string_view name) const;
  bool country_multiplay(std::string_view name) const;
  bool country_multiplay_passive(std::string_view name) const;
  bool country_wall_owner(std::string_view name) const;
  // No 0, yes 1, unset 2.
  std::uint8_t country_degrades(std::string_view name) const;
  // `CanBeDriven`, else `MultiplayPassive`.
  bool country_can_be_driven(std::string_view name) const;
  bool country_gives_bounty(std::string_view name) const;
  bool country_start_in_multiplayer_with_const(std::string_view name) const;
  const std::vector<superweapon_type::TechnoTypeReference>* country_start_in_multiplayer_types(
      std::string_view name) const;
  // The type's name in the country's veteran list of its category.
  bool country_starts_veteran(std::string_view name, const object_type::ObjectType& type) const;
  std::optional<std::int32_t> country_color_scheme(std::string_view name) const;
  std::optional<std::string_view> country_parent_name(std::string_view name) const;
  // (`UIName`, `Name`).
  std::pair<std::optional<std::string_view>, std::optional<std::string_view>> country_display_name_sources(
      std::string_view name) const;
  std::int32_t country_list_index(std::string_view name) const;
  std::int32_t country_random_weight(std::string_view name) const;
  std::int32_t country_ai_random_weight(std::string_view name) const;
  std::optional<std::string_view> country_status_key(std::string_view name) const;
  // `File.Flag`, or "rani.pcx" for a record without one.
  std::optional<std::string> country_flag_surface(std::string_view name) const;
  std::optional<std::string_view> country_parachute_anim(std::string_view name) const;
  std::optional<std::string_view> country_paradrop_aircraft(std::string_view name) const;
  std::optional<SideParadrop> country_paradrop_lists(std::string_view name) const;
  // BuildingTypes positions of the country's own power plants, else of the
  // side's retail ones.
  std::vector<std::int32_t> onyx_power_plants(std::string_view name, std::int32_t side) const;
  const std::vector<std::string>& cooperative_country_candidates() const { return registry.country_names; }
  std::optional<std::string_view> country_taunt_pattern_by_index(std::uint16_t index) const;
  std::optional<std::string> country_insignia_pcx(std::uint16_t index) const;
  // The type of that name names an `UndeploysInto`.
  bool structure_type_selectable(std::string_view name) const;
  bool allow_damage_on_self_for(const object_type::ObjectType&) const { return false; }
  bool decloak_damaged_targets_for(const warhead_type::WarheadType& warhead) const;

  // Particle and particle system types by index (one outside the list is a
  // broken invariant), by name and in index order.
  const particle_type::ParticleType& particle_type(std::uint32_t index) const;
  const particle_system_type::ParticleSystemType& particle_system_type(std::uint32_t index) const;
  // The first particle type whose name equals it, ASCII case ignored.
  std::optional<std::uint32_t> p_type_id_by_name(std::string_view name) const;
  std::optional<std::uint32_t> ps_type_id_by_name(std::string_view name) const;
  bool particle_system_type_id_by_index(std::int32_t index) const;
  // True when the particle system cannot affect the simulation; false for
  // an index outside the list and wherever a test cannot be evaluated.
  bool particle_system_presentation_only(std::uint32_t index) const;
  const std::vector<particle_type::ParticleType>& particle_types_iter() const { return particle_types; }
  const std::vector<voxel_anim_type::VoxelAnimType>& voxel_anim_types_iter() const { return voxel_anim_types; }

  // Voxel animation types by position; one outside the list is a broken
  // invariant for voxel_anim_type and none for find_voxel_anim_type.
  const voxel_anim_type::VoxelAnimType& voxel_anim_type(std::uint32_t id) const;
  const voxel_anim_type::VoxelAnimType* find_voxel_anim_type(std::uint32_t id) const;
  std::size_t voxel_anim_type_count() const { return voxel_anim_types.size(); }
  std::optional<std::uint32_t> voxel_anim_type_id_by_name(std::string_view name) const;

  // The missile block of a rocket type name: v3's or cmisl's by name, dmisl's
  // for any other name; the flag tells whether it is the cruise-missile block.
  struct RocketBlock {
    const missile_spawn::MissileSpawnParams& params;
    bool cruise = false;
  };
  RocketBlock rocket_block(std::string_view rocket) const;
  // Pause plus tilt frames of v3 for its name, of dmisl for dmisl's or
  // cmisl's name; none for any other name.
  std::optional<std::int32_t> spawn_missile_wait_frames(std::string_view rocket) const;

  // Frames between planting a C4 charge and its detonation, and half of
  // them for the warning flash.
  std::int32_t c4_delay_frames() const;
  std::int32_t c4_flash_frames() const;

  // The records of the projected INI reader beside the type tables, and the
  // installed art.
  const art_data::ArtRegistry& art() const { return art_registry; }
  // The general rules' "DropZoneAnim", when they name one.
  std::optional<std::string_view> drop_zone_anim() const;
  // [SuperWeaponTypes] as listed.
  const std::vector<std::string>& super_weapon_type_names() const { return super_weapon_names; }
  // "BridgeExplosions" in order, repeats kept.
  const std::vector<std::string>& bridge_explosion_anims() const { return bridge_explosions; }
  // The world's fixed warhead names, the animations of a bridge cell's
  // fallout and the one further type the general rules name: no rule fills
  // them yet, so they answer an empty list and no name. The world interns
  // what they give, so interned ids move once they are filled.
  std::span<const std::string> fixed_warhead_names() const { return {}; }
  std::span<const std::string> bridge_fallout_anims() const { return {}; }
  std::optional<std::string_view> general_type_name() const { return std::nullopt; }

  // Installs the art registry of the match: every object type's art facts
  // are derived afresh from it. Before the rule set is shared. Fails when
  // the animation sequences cannot be built; the rule set is unusable then.
  util::Result<void> install_art_data(art_data::ArtRegistry art);
  // The art facts of an object type; a handle outside `objects` is a broken
  // invariant.
  const assets::ObjectArtFacts& object_art_facts(TypeHandle handle) const;
  // Foundation and art height of the type's image entry (208 leptons and
  // one cell without one).
  assets::BuildingDimensions building_dimensions(const object_type::ObjectType& type) const;
  // The image entry's `Height`, 2 without an entry.
  std::int32_t building_launch_height(const object_type::ObjectType& type) const;
  // The palette file `<name><theater suffix>.pal` of the requested name
  // while Onyx plays, else of the first type whose custom palette loads.
  std::optional<assets::LoadedPalette> load_extra_building_palette(const ::assets::asset_manager::AssetStore& store,
                                                                   std::string_view theater_suffix,
                                                                   std::optional<std::string_view> name) const;
  // The name under which the type's custom palette was loaded.
  std::optional<std::string_view> loaded_custom_palette_name(const object_type::ObjectType& type) const;

  // Asset bindings, each replacing the catalog it builds; before the rule
  // set is shared. The effect binding also binds the voxel catalog.
  void bind_effect_assets(const overlay_types::OverlayTypeRegistry& overlays,
                          const ::assets::asset_manager::AssetStore& store,
                          const anim_binding::AnimAssetContext& context, std::string_view palette_suffix);
  void bind_building_buildup_assets(const ::assets::asset_manager::AssetStore& store,
                                    const rubble_catalogs::TheaterArt& theater);
  void bind_building_rubble_assets(const ::assets::asset_manager::AssetStore& store,
                                   const rubble_catalogs::TheaterArt& theater);
  // Also sets the terrain types' radar colours.
  void bind_terrain_assets(const ::assets::asset_manager::AssetStore& store, std::string_view theater_extension,
                           bool restored);
  void bind_alpha_images(const AlphaImageNameSources& names, const ::assets::asset_manager::AssetStore& store);
  // Binds the scheduled animations together with an animation an authored
  // map overlay places.
  std::expected<void, util::Error> bind_authored_load_anim(std::string_view name,
                                                           const ::assets::asset_manager::AssetStore& store,
                                                           const anim_binding::AnimAssetContext& context);

  // Animation sequences: rebuilds the catalog, then the index, which holds
  // one entry per object type: the set of its sequence bank for an infantry
  // type with one, else a copy of the catalog's set under the type's own
  // name (exact). On failure both keep their previous contents.
  util::Result<void> build_animation_sequences();
  const animation_sequence::SequenceSet* animation_sequence(std::string_view name) const;
  // A handle outside `objects` is a broken invariant.
  const animation_sequence::SequenceSet* animation_sequence_by_handle(TypeHandle handle) const;
  const animation_sequence::SequenceSet* animation_sequence_in_category(std::uint32_t row, std::string_view name) const;
  const animation_sequence::AnimationSequenceCatalog& animation_sequences() const { return sequence_catalog; }
  // Animation types by runtime key (any letter case, a scan in key order)
  // and by their position in the animation type list.
  bool has_anim_type(std::string_view name) const;
  std::optional<std::string> anim_type_name_by_index(std::int32_t index) const;
  // A repeated name's key is positional; absent for an index outside the list.
  std::optional<std::string> anim_type_runtime_key_by_index(std::int32_t index) const;
  // The SHP read state stored under the type's own name (exact), for a name
  // that resolves to a type.
  const shp_vehicle_sequence::UnitShpReadState* unit_shp_read_state(std::string_view name) const;
  const shp_vehicle_sequence::UnitShpReadState* unit_shp_read_state_of(const object_type::ObjectType& type) const;

  // Lookups into the bound catalogs; an unbound catalog answers as an empty
  // one. Folded names unless said otherwise.
  bool declares_models() const;
  // A building gun model of that name, or a type whose art (by its trimmed
  // image, else its own name) declares a model.
  bool draws_declared_model(std::string_view name) const;
  const voxel_asset_catalog::LoadedVoxelModel* loaded_voxel_model(std::string_view name) const;
  // False for a handle outside `objects`.
  bool object_has_loaded_voxel(TypeHandle handle) const;
  // The tilt half sizes the voxel catalog measured for a type (folded name).
  std::optional<voxel_asset_catalog::TiltHalfSizes> object_voxel_half_sizes(std::string_view name) const;
  std::shared_ptr<const declared_voxel_models::DeclaredModel> building_gun_model(std::string_view name) const;
  std::shared_ptr<const declared_voxel_models::DeclaredModel> projectile_model(std::string_view name) const;
  // None out of range or when nothing was loaded.
  const voxel_asset_catalog::VoxelPart* voxel_anim_model(std::uint32_t id) const;
  // The model the voxel animation type's art declares: the voxel catalog's
  // debris model of that id, filled when the art is installed; none before
  // or without one.
  const declared_voxel_models::DebrisModel* voxel_anim_declared_model(std::uint32_t id) const;
  bool has_buildup(std::string_view building) const;
  std::optional<std::array<std::int32_t, 3>> buildup_control(std::string_view building) const;
  std::int32_t buildup_sell_rate(std::string_view building) const;
  const rubble_catalogs::RubbleArt* building_rubble_art(std::string_view building) const;
  // In name order.
  std::vector<std::pair<std::string_view, const rubble_catalogs::RubbleArt*>> building_rubble_arts() const;
  std::optional<std::string> terrain_shape_filename(std::string_view terrain) const;
  std::optional<std::uint16_t> terrain_spawner_frame_count(std::string_view terrain) const;
  // Exact name.
  std::shared_ptr<const alpha_image_assets::AlphaImage> alpha_image(std::string_view name) const;
  // The overlay indices below 256 whose pictures are admitted.
  std::set<std::uint8_t> resolved_overlay_shp_ids(const overlay_types::OverlayTypeRegistry& overlays,
                                                  const ::assets::asset_manager::AssetStore& store,
                                                  const anim_binding::AnimAssetContext& context) const;

  sections::ProductionRules production;
  std::int32_t ai_base_spacing = 1;  // -16 to 16
  std::int32_t tiberium_near_scan = 1536;
  std::int32_t tiberium_far_scan = 8192;
  std::int32_t harvesters_per_refinery = 2;
  std::vector<std::int32_t> ai_slave_miner_number;
  std::vector<std::int32_t> ai_extra_refineries;
  std::array<std::vector<std::int32_t>, 3> base_defense_counts;  // Allied, Soviet, Third
  std::int32_t ai_naval_yard_adjacency = 20;
  bool initial_veteran = false;
  terrain_rules::TerrainRules land;
  tiberium_type_registry::TiberiumTypeRegistry tiberiums;
  sections::BridgeRules bridge;
  crate_rules::CrateRules crates;
  powerups::PowerupTable powerups;
  sections::GarrisonRules garrison;
  bool allied_wall_transparency = false;
  sections::ElevationModel elevation;
  sections::RadiationRules radiation;
  helios_shields::ShieldTypeCatalog shield_types;
  helios_shields::ShieldGlobals shield_globals;
  digital_display::DigitalDisplayTypeCatalog digital_display_types;
  digital_display::DigitalDisplayGlobals digital_display_globals;
  helios_radiation::RadiationTypeCatalog radiation_types;
  radar_event_config::RadarEventConfig radar_events;
  std::vector<color_scheme::ColorSchemeEntry> color_schemes;
  skirmish_colors::SkirmishColorMode skirmish_colors;
  house_colors::HouseColorRamps house_color_ramps;
  team_colors::EnemyTeamPalette enemy_team_palette;
  color_add::ColorAddTable color_add;
  combat_damage::CombatDamageDefaults combat_damage;
  mind_control_rules::MindControlRules mind_control;
  mission_data::MissionControl mission_control;
  helios_parallel_ai_queues::ParallelAiQueueRules parallel_ai_queues;
  // Built from the processed overlays with the land-type table above.
  std::shared_ptr<const overlay_types::OverlayTypeRegistry> overlays =
      std::make_shared<const overlay_types::OverlayTypeRegistry>(overlay_types::OverlayTypeRegistry::empty());
  smudge_type::SmudgeTypeRegistry smudges;
  std::vector<particle_type::ParticleType> particle_types;
  std::vector<particle_system_type::ParticleSystemType> particle_systems;
  NameMap<std::uint32_t> particle_system_names;
  personality::PersonalityCatalog personalities;
  std::vector<std::vector<std::string>> ai_target_types;  // [AITargetTypes] in entry order
  personality::CommanderFeedbackRules commander_feedback;
  tilm_ai::TilmAiRules tilm_ai;
  end_game::EndGameCatalog end_game_screens;
  std::int32_t reveal_trigger_radius = 5;
  std::optional<onyx_armor::ArmorCatalog> onyx_armors;
  native_processing::onyx_rules_ext::OnyxGlobalControls onyx_globals;
  onyx_mouse_cursor::MouseCursors onyx_mouse_cursors;
  NameMap<onyx_mouse_cursor::SuperWeaponCursors> super_weapon_cursors;
  NameMap<superweapon_type::OnyxSuperWeaponMetadata> super_weapon_metadata;  // upper-cased; Onyx way only
  std::set<std::string> animation_names;                                     // [Animations], upper-cased
  voxel_model_plan::VoxelModelPlan model_plan;
  // The bound asset catalogs; none until bound.
  std::shared_ptr<const voxel_asset_catalog::VoxelAssetCatalog> voxel_assets;
  std::shared_ptr<const effect_asset_catalog::EffectAssetCatalog> effect_assets;
  std::shared_ptr<const rubble_catalogs::BuildupAssetCatalog> buildup_assets;
  std::shared_ptr<const rubble_catalogs::RubbleAssetCatalog> rubble_assets;
  std::shared_ptr<const terrain_asset_catalog::TerrainAssetCatalog> terrain_assets;
  std::shared_ptr<const alpha_image_assets::AlphaImageCatalog> alpha_images;
  std::uint64_t source_ini_hash = 0;
  std::optional<std::string> drop_zone_anim_name;
  std::vector<std::string> bridge_explosions;
  art_data::ArtRegistry art_registry = art_data::ArtRegistry::empty();
  std::vector<assets::ObjectArtFacts> object_art;                        // by TypeHandle, after installation
  std::map<std::string, std::string, std::less<>> custom_palette_names;  // palette name to loaded name

  // Members.
  std::vector<object_type::ObjectType> objects;
  NameMap<TypeHandle> type_handles;
  CategoryIndex<TypeHandle> category_index;
  CategoryIndex<std::int32_t> array_positions;
  std::array<std::vector<std::string>, 4> type_arrays;
  std::vector<NativeTechnoEntry> native_techno_order;
  NameMap<std::uint32_t> native_techno_names;
  NameMap<WeaponHandle> weapon_names;
  NameMap<WarheadHandle> warhead_names;
  NameMap<ProjectileHandle> projectile_names;
  NameMap<terrain_object_type::TerrainObjectType> terrain_object_types;
  std::vector<weapon_type::WeaponType> weapons;
  std::vector<warhead_type::WarheadType> warheads;
  std::vector<projectile_type::ProjectileType> projectiles;
  std::vector<std::string> super_weapon_names;               // [SuperWeaponTypes] as listed
  NameMap<superweapon_type::SuperWeaponType> super_weapons;  // by listed name
  std::vector<std::string> build_tech;
  std::array<std::vector<std::string>, 3> base_defenses;  // Allied, Soviet, Third
  std::array<std::vector<std::string>, 6> prerequisite_groups;
  std::vector<voxel_anim_type::VoxelAnimType> voxel_anim_types;
  NameMap<std::uint32_t> voxel_anim_names;
  missile_spawn::MissileSpawnRules missile_spawn;
  util::native_x87::NativeF64Bits c4_delay;  // minutes
  CountrySideRegistry registry;
  general::GeneralRules general;
  // The general rules' lists the commander may replace.
  tilm_ai::MatchAiLists ai_lists;
  // The warhead of `RadSiteWarhead`, when one carries that name.
  std::optional<WarheadHandle> radiation_warhead;

  bool onyx_plays = false;
  bool onyx_kept_off = false;
  bool helios_plays = false;
  bool zavido_plays = false;
  bool npatch_plays = false;
  bool npatch_declared = false;
  bool du2_mode = false;
  bool reads_onyx_way = false;

  // The radiation of a weapon's "RadType": the named type over the
  // [Radiation] values when Helios plays, those values alone otherwise.
  helios_radiation::EffectiveRadiation effective_radiation(std::optional<std::string_view> type) const {
    if (helios_plays) return radiation_types.effective(radiation, type);
    return helios_radiation::RadiationTypeCatalog{}.effective(radiation, std::nullopt);
  }

  // Filled by the per-type steps of the projection.
  struct WeaponArrayEntry {
    std::string name;
    bool resolves = false;  // the name, and its warhead's, were processed once
    friend bool operator==(const WeaponArrayEntry&, const WeaponArrayEntry&) = default;
  };
  std::vector<WeaponArrayEntry> weapon_type_array;
  std::set<std::uint32_t> onyx_prerequisite_alternates;  // object positions
  std::set<std::string> anim_runtime_keys;               // upper-cased
  // Per animation type in list order, for the art installation: whether it
  // reads its art section, its image state and its references.
  std::vector<std::pair<std::string, bool>> anim_type_read_states;
  std::vector<std::pair<std::string, object_image::ObjectImageState>> anim_type_image_states;
  std::vector<std::pair<std::string, native_processing::processed_type::AnimTypeReferences>> anim_type_references;
  std::map<std::string, shp_vehicle_sequence::UnitShpReadState, std::less<>> unit_shp_read_states;  // exact names
  animation_sequence::AnimationSequenceCatalog sequence_catalog;
  std::vector<std::optional<animation_sequence::SequenceSet>> sequence_index;  // by TypeHandle
  std::set<std::string> authored_load_anims;  // upper-cased names an authored map overlay placed
  rules_type_references::TypeReferenceFields type_references;
  std::vector<std::string> build_const;
  // The passes' global records, laid over by the projection (crates,
  // power-ups, the drop zone animation and the combat-damage values go into
  // the records above).
  native_processing::registry_state::GeneralTypeLists general_type_lists;
  sections::PrismSupportRules prism_support;
  std::string ion_cannon_warhead;
  std::string ion_blast_anim;
  std::string ion_beam_anim;
  std::optional<std::string> prism_type;
  std::optional<std::string> behind;
  std::optional<std::string> prerequisite_proc_alternate;
  std::array<std::vector<prerequisite::Prerequisite>, 6> prerequisite_group_entries;
  std::optional<onyx_prerequisites::GenericPrerequisites> onyx_prerequisites;
  sections::GeneralBuildingTypes building_types;
  native_processing::processed_type::SelectAnimRulesState select_anim;
  // Filled by the sound binding: by weapon, by object type, by listed super
  // weapon name; and the table of every sound name held.
  type_sound_references::AudioVisualSounds audio_visual_sounds;
  std::vector<type_sound_references::WeaponSounds> weapon_sounds;
  std::vector<type_sound_references::ObjectTypeSounds> object_type_sounds;
  NameMap<type_sound_references::SuperWeaponSounds> super_weapon_sounds;
  std::optional<SoundNames> sound_names;
  // Numbers the sound names the records hold: the general rules', each
  // object type's, each weapon's, each art animation configuration's (in
  // handle order), each voxel animation's, each listed super weapon's, the
  // mind-control rules' three, then the overlay names of ids 0 to 255.
  void rebuild_sound_names();
  // The construction yards: the list, and every object type's flag set
  // exactly when the list names it (ASCII case ignored).
  void set_build_const_types(std::vector<std::string> names);

  // The interned reference of a sound name the table holds, else the text.
  SoundName sound_name(std::string_view text) const;
  // The rules were read the Onyx way.
  bool onyx_form() const { return reads_onyx_way; }
  const std::vector<std::string>& build_const_types() const { return build_const; }

  // The process-wide serial of this rule set, never 0.
  std::uint64_t serial() const { return serial_; }

  // The handle tables of the type records. Weapon, warhead and projectile
  // names resolve as the name lookups do (exact first), debris names through
  // the folded voxel animation names; a name that resolves to nothing is an
  // empty element, and lists keep their names' length and order.
  ResolvedHandles resolve_handles() const;
  DebrisTypes::List resolve_debris(const std::vector<std::string>& names) const;
  // The stored table when this rule set resolved the record, else the names
  // resolved afresh.
  DebrisTypes object_debris_types(const object_type::ObjectType& type) const;
  DebrisTypes warhead_debris_types(const warhead_type::WarheadType& warhead) const;
  // The weapon's warhead and projectile: by its table when this rule set
  // resolved the weapon (none without a handle, whatever it names), else by
  // the names it read.
  const warhead_type::WarheadType* weapon_warhead(const weapon_type::WeaponType& weapon) const;
  const projectile_type::ProjectileType* weapon_projectile(const weapon_type::WeaponType& weapon) const;
  // Every table of the rule set's own records carries its serial, indexes
  // inside its list and has one element per name; the first fault answers.
  std::expected<void, RulesError> validate_resolved_handles() const;

 private:
  std::uint64_t serial_ = 0;
  const object_type::ObjectType* object_of(std::optional<TypeHandle> handle) const;
};

}  // namespace rules::ruleset
