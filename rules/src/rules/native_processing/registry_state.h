#pragma once

// The registry of one rules processing: the processed types of every family
// in construction order, the global techno order, the tiberium types, the
// values that the general rules sections set and the extension catalogs.
// It starts cold, is filled by the rules passes, is reset destructively
// between scenarios (every type and every reference to a type by name goes,
// the general rule values stay) and travels whole in saved games.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "rules/attach_effect.h"
#include "rules/color_add.h"
#include "rules/compatibility.h"
#include "rules/crate_rules.h"
#include "rules/digital_display.h"
#include "rules/error.h"
#include "rules/helios_radiation.h"
#include "rules/helios_shields.h"
#include "rules/insignia_type.h"
#include "rules/missile_spawn.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/native_processing/processed_type.h"
#include "rules/onyx_armor.h"
#include "rules/onyx_mouse_cursor.h"
#include "rules/onyx_prerequisites.h"
#include "rules/powerups.h"
#include "rules/prerequisite.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset.h"
#include "rules/ruleset/sections.h"
#include "rules/sound_ini.h"
#include "rules/terrain_rules.h"
#include "rules/threat_coefficients.h"
#include "rules/voxel_model_plan.h"
#include "util/native_x87.h"

namespace rules::native_processing::registry_state {

using processed_type::ProcessedType;
using processed_type::RulesTypeFamily;

// The general type name lists of the global rules.
struct GeneralTypeLists {
  std::vector<std::string> metallic_debris;
  std::vector<std::string> bridge_explosions;
  std::vector<std::string> weather_con_clouds;
  std::vector<std::string> weather_con_bolts;
  // "AmerParaDropInf", "AllyParaDropInf", "SovParaDropInf", "ZudoParaDropInf".
  std::array<std::vector<std::string>, 4> paradrop_infantry{};
  std::vector<std::string> anim_to_infantry;
  std::vector<std::string> default_mirage_disguises;
  // "AlliedDisguise", "SovietDisguise", "ThirdDisguise".
  std::array<std::optional<std::string>, 3> infantry_disguises{};
  // "SecretInfantry", "SecretUnits", "SecretBuildings".
  std::array<std::vector<std::string>, 3> secret_lab_choices{};

  static constexpr std::string_view kSavedName = "GeneralTypeLists";
  template <class V>
  void fields(V& v) {
    v.field("metallic_debris", metallic_debris);
    v.field("bridge_explosions", bridge_explosions);
    v.field("weather_con_clouds", weather_con_clouds);
    v.field("weather_con_bolts", weather_con_bolts);
    v.field("paradrop_infantry", paradrop_infantry);
    v.field("anim_to_infantry", anim_to_infantry);
    v.field("default_mirage_disguises", default_mirage_disguises);
    v.field("infantry_disguises", infantry_disguises);
    v.field("secret_lab_choices", secret_lab_choices);
  }
  friend bool operator==(const GeneralTypeLists&, const GeneralTypeLists&) = default;
};

// A techno type as the global order gives it: its stored name (borrowed),
// its object category and its technology level.
struct TechnoTypeState {
  std::string_view name;
  object_type::ObjectCategory category = object_type::ObjectCategory::Infantry;
  std::int32_t tech_level = 0;
  friend bool operator==(const TechnoTypeState&, const TechnoTypeState&) = default;
};

class NativeRulesRegistryState;

// The techno type states in the order of `techno_type_order`, lazily.
class TechnoTypeStates {
 public:
  class iterator {
   public:
    using value_type = TechnoTypeState;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const NativeRulesRegistryState* registry, std::size_t at) : registry_(registry), at_(at) {}
    TechnoTypeState operator*() const;
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    const NativeRulesRegistryState* registry_ = nullptr;
    std::size_t at_ = 0;
  };

  explicit TechnoTypeStates(const NativeRulesRegistryState& registry) : registry_(&registry) {}
  iterator begin() const { return iterator(registry_, 0); }
  iterator end() const;

 private:
  const NativeRulesRegistryState* registry_;
};

// Retired per-type values of an ending scenario.
struct OutgoingTechLevel {
  object_type::ObjectCategory category = object_type::ObjectCategory::Infantry;
  std::string name;
  std::int32_t level = 0;
};
struct OutgoingPowerUpAnimation {
  std::string building;
  std::uint8_t slot = 0;
  std::string animation;
};
struct OutgoingVoxelAnimDamage {
  std::string name;
  std::int32_t damage = 0;
};

class NativeRulesRegistryState {
 public:
  threat_coefficients::ThreatCoefficients rules_threat_coefficient_defaults;
  compatibility::RulesCompatibility compatibility = compatibility::RulesCompatibility::Retail;
  bool reads_onyx_way = false;
  bool npatch_side_extensions = false;
  std::optional<onyx_prerequisites::GenericPrerequisites> onyx_prerequisites;
  std::optional<onyx_armor::ArmorCatalog> onyx_armors;
  std::optional<helios_radiation::RadiationTypeCatalog> helios_radiation_types = helios_radiation::with_default();
  std::optional<helios_shields::ShieldTypeCatalog> helios_shield_types;
  std::optional<insignia_type::InsigniaTypeCatalog> helios_insignia_types;
  std::optional<digital_display::DigitalDisplayTypeCatalog> helios_digital_display_types;
  std::optional<attach_effect::AttachEffectTypeCatalog> helios_attach_effect_types;
  onyx_rules_ext::OnyxGlobalControls onyx_global_controls;
  voxel_model_plan::VoxelModelPlan model_plan;
  onyx_mouse_cursor::MouseCursors onyx_mouse_cursors;
  processed_type::FamiliesTable families;
  processed_type::TechnoTypeOrder techno_type_order;
  std::vector<processed_type::ProcessedType> tiberiums;
  std::vector<std::pair<std::string, std::string>> colors;
  color_add::ColorAddTable rules_color_add;
  color_add::ColorAddSelectors rules_color_add_selectors;
  ruleset::sections::DetailRules rules_detail{15, 20, 5};
  util::native_x87::NativeF64Bits rules_ambient_change_rate =
      util::native_x87::NativeF64Bits::from_bits(0x3FC999999999999Aull);
  util::native_x87::NativeF64Bits rules_ambient_change_step =
      util::native_x87::NativeF64Bits::from_bits(0x3FB999999999999Aull);
  bool rules_shroud_grow = false;
  util::native_x87::NativeF64Bits rules_shroud_rate;
  util::native_x87::NativeF64Bits rules_fog_rate;
  std::array<std::int32_t, 3> rules_class_extra_lights{};
  sound_ini::GlobalSoundReferences rules_global_sounds;
  std::array<ruleset::sections::DifficultyRules, 3> rules_difficulty_rows{};
  terrain_rules::TerrainRules rules_land;
  std::int32_t rules_gravity = 0;
  std::int32_t rules_tree_strength = 0;
  std::int32_t rules_wind_direction = 0;
  double rules_missile_rot_var = 0.0;
  std::int32_t rules_safety_altitude = 0;
  std::int32_t rules_parachute_max_fall_rate = 0;
  std::int32_t rules_no_parachute_max_fall_rate = 0;
  std::array<std::int32_t, 3> rules_survivor_divisors{200, 100, 300};
  std::int32_t rules_infantry_repair_step = 0;
  util::native_x87::NativeF64Bits rules_charge_to_drain_ratio;
  util::native_x87::NativeF64Bits rules_unit_repair_rate;
  util::native_x87::NativeF64Bits rules_infantry_repair_rate;
  std::int32_t rules_maximum_cheer_rate = 1;
  std::int32_t rules_talk_bubble_time = 0;
  bool rules_attack_cursor_on_disguise = false;
  bool rules_allow_shrouded_subterannean_moves = false;
  ruleset::SpotlightRules rules_spotlight;
  std::int32_t rules_ammo_crate_damage = 100;
  std::int32_t rules_tiberium_explosion_damage = 100;
  std::int32_t rules_ion_cannon_damage = 700;
  std::string rules_ion_blast_anim;
  std::string rules_ion_beam_anim;
  std::string rules_ion_cannon_warhead;
  std::int32_t rules_mind_control_attack_line_frames = 15;
  std::int32_t rules_drain_money_frame_delay = 0;
  std::int32_t rules_drain_money_amount = 0;
  std::array<std::uint8_t, 3> rules_line_trail_override{};
  std::array<std::uint8_t, 3> rules_chrono_beam_color{};
  ruleset::sections::PrismSupportRules rules_prism_support{100, 100, 8, 100, 15};
  util::native_x87::NativeF64Bits rules_patrol_scan_minutes;
  std::vector<std::int32_t> rules_ai_hate_delays;
  bool rules_comp_easy_bonus = false;
  std::optional<std::string> rules_prism_type;
  std::optional<std::string> rules_drop_zone_anim;
  std::int32_t rules_drop_zone_radius = 0;
  std::optional<std::string> rules_behind;
  std::optional<std::string> rules_prerequisite_proc_alternate;
  std::array<std::vector<prerequisite::Prerequisite>, 6> rules_prerequisite_lists{};
  ruleset::sections::GeneralBuildingTypes rules_building_types;
  processed_type::SelectAnimRulesState select_anim;
  std::optional<std::string> rules_death_weapon;
  rules_type_references::RulesTypeReferences rules_type_references;
  crate_rules::CrateRules rules_crate;
  powerups::PowerupTable rules_powerups;
  missile_spawn::MissileSpawnRules rules_missile_spawn;
  GeneralTypeLists rules_general_type_lists;

  // The cold start with reads_onyx_way false (what a reader fills).
  NativeRulesRegistryState() : NativeRulesRegistryState(false) {}
  // The cold start: the general rules' defaults, the built-in generic
  // prerequisites and stock armors exactly when the rules are read the Onyx
  // way, the default radiation catalog, everything else empty or default.
  explicit NativeRulesRegistryState(bool reads_onyx_way);

  // Keeps the general rule values, the colour-add table and selectors, the
  // difficulty, land and crate numbers, the powerups, the prerequisite lists,
  // the extension global controls and the tiberium types (their debris and
  // base overlays cleared); everything else starts cold again.
  NativeRulesRegistryState destructive_reset() &&;

  // The position of the one record of the family whose stored name equals
  // `name` byte for byte; absent when none or several match.
  std::optional<std::size_t> exact_type_index(RulesTypeFamily family, std::string_view name) const;

  // Hue, saturation and value of the [Colors] entry that a colour scheme
  // index stands for (schemes 2k and 2k+1 share entry k).
  std::optional<std::array<std::uint8_t, 3>> loading_text_hsv(std::int32_t color_scheme) const;

  // Present values replace the ambient change rate and step.
  void consume_outgoing_ambient_change_inputs(
      std::pair<std::optional<util::native_x87::NativeF64Bits>, std::optional<util::native_x87::NativeF64Bits>> inputs);

  // The global techno order names every live techno type exactly once.
  std::expected<void, RulesError> validate_techno_type_order() const;
  // Every prerequisite lies inside its registry and the generic catalog is
  // sound. Relies on an order that validate_techno_type_order accepted.
  std::expected<void, RulesError> validate_prerequisites() const;
  TechnoTypeStates techno_type_states() const { return TechnoTypeStates(*this); }

  // Validates all three lists, then applies them; on failure nothing
  // changes.
  std::expected<void, RulesError> consume_outgoing_type_runtime_fields(
      std::vector<OutgoingTechLevel> tech_levels, std::vector<OutgoingPowerUpAnimation> power_ups,
      std::vector<OutgoingVoxelAnimDamage> voxel_damages);

  static constexpr std::string_view kSavedName = "NativeRulesRegistryState";
  template <class V>
  void fields(V& v) {
    v.field("rules_threat_coefficient_defaults", rules_threat_coefficient_defaults);
    v.field("compatibility", compatibility);
    v.field("reads_onyx_way", reads_onyx_way);
    v.field("npatch_side_extensions", npatch_side_extensions);
    v.field("onyx_prerequisites", onyx_prerequisites);
    v.field("onyx_armors", onyx_armors);
    v.field("helios_radiation_types", helios_radiation_types);
    v.field("helios_shield_types", helios_shield_types);
    v.field("helios_insignia_types", helios_insignia_types);
    v.field("helios_digital_display_types", helios_digital_display_types);
    v.field("helios_attach_effect_types", helios_attach_effect_types);
    v.field("onyx_global_controls", onyx_global_controls);
    v.field("model_plan", model_plan);
    v.field("onyx_mouse_cursors", onyx_mouse_cursors);
    v.field("families", families);
    v.field("techno_type_order", techno_type_order);
    v.field("tiberiums", tiberiums);
    v.field("colors", colors);
    v.field("rules_color_add", rules_color_add);
    v.field("rules_color_add_selectors", rules_color_add_selectors);
    v.field("rules_detail", rules_detail);
    v.field("rules_ambient_change_rate", rules_ambient_change_rate);
    v.field("rules_ambient_change_step", rules_ambient_change_step);
    v.field("rules_shroud_grow", rules_shroud_grow);
    v.field("rules_shroud_rate", rules_shroud_rate);
    v.field("rules_fog_rate", rules_fog_rate);
    v.field("rules_class_extra_lights", rules_class_extra_lights);
    v.field("rules_global_sounds", rules_global_sounds);
    v.field("rules_difficulty_rows", rules_difficulty_rows);
    v.field("rules_land", rules_land);
    v.field("rules_gravity", rules_gravity);
    v.field("rules_tree_strength", rules_tree_strength);
    v.field("rules_wind_direction", rules_wind_direction);
    v.field("rules_missile_rot_var", rules_missile_rot_var);
    v.field("rules_safety_altitude", rules_safety_altitude);
    v.field("rules_parachute_max_fall_rate", rules_parachute_max_fall_rate);
    v.field("rules_no_parachute_max_fall_rate", rules_no_parachute_max_fall_rate);
    v.field("rules_survivor_divisors", rules_survivor_divisors);
    v.field("rules_infantry_repair_step", rules_infantry_repair_step);
    v.field("rules_charge_to_drain_ratio", rules_charge_to_drain_ratio);
    v.field("rules_unit_repair_rate", rules_unit_repair_rate);
    v.field("rules_infantry_repair_rate", rules_infantry_repair_rate);
    v.field("rules_maximum_cheer_rate", rules_maximum_cheer_rate);
    v.field("rules_talk_bubble_time", rules_talk_bubble_time);
    v.field("rules_attack_cursor_on_disguise", rules_attack_cursor_on_disguise);
    v.field("rules_allow_shrouded_subterannean_moves", rules_allow_shrouded_subterannean_moves);
    v.field("rules_spotlight", rules_spotlight);
    v.field("rules_ammo_crate_damage", rules_ammo_crate_damage);
    v.field("rules_tiberium_explosion_damage", rules_tiberium_explosion_damage);
    v.field("rules_ion_cannon_damage", rules_ion_cannon_damage);
    v.field("rules_ion_blast_anim", rules_ion_blast_anim);
    v.field("rules_ion_beam_anim", rules_ion_beam_anim);
    v.field("rules_ion_cannon_warhead", rules_ion_cannon_warhead);
    v.field("rules_mind_control_attack_line_frames", rules_mind_control_attack_line_frames);
    v.field("rules_drain_money_frame_delay", rules_drain_money_frame_delay);
    v.field("rules_drain_money_amount", rules_drain_money_amount);
    v.field("rules_line_trail_override", rules_line_trail_override);
    v.field("rules_chrono_beam_color", rules_chrono_beam_color);
    v.field("rules_prism_support", rules_prism_support);
    v.field("rules_patrol_scan_minutes", rules_patrol_scan_minutes);
    v.field("rules_ai_hate_delays", rules_ai_hate_delays);
    v.field("rules_comp_easy_bonus", rules_comp_easy_bonus);
    v.field("rules_prism_type", rules_prism_type);
    v.field("rules_drop_zone_anim", rules_drop_zone_anim);
    v.field("rules_drop_zone_radius", rules_drop_zone_radius);
    v.field("rules_behind", rules_behind);
    v.field("rules_prerequisite_proc_alternate", rules_prerequisite_proc_alternate);
    v.field("rules_prerequisite_lists", rules_prerequisite_lists);
    v.field("rules_building_types", rules_building_types);
    v.field("select_anim", select_anim);
    v.field("rules_death_weapon", rules_death_weapon);
    v.field("rules_type_references", rules_type_references);
    v.field("rules_crate", rules_crate);
    v.field("rules_powerups", rules_powerups);
    v.field("rules_missile_spawn", rules_missile_spawn);
    v.field("rules_general_type_lists", rules_general_type_lists);
  }
};

// The registry after a processing run, the run's construction events and the
// number of super weapon types it allocated. The events are not saved.
struct NativeTypeConstructionTrace {
  NativeRulesRegistryState registry_state;
  processed_type::ConstructionEvents construction_events;
  std::uint64_t allocated_super_weapon_type_count = 0;

  // (events, super weapon count, registry), unchecked.
  std::tuple<processed_type::ConstructionEvents, std::uint64_t, NativeRulesRegistryState> into_parts() && {
    return {std::move(construction_events), allocated_super_weapon_type_count, std::move(registry_state)};
  }

  static constexpr std::string_view kSavedName = "NativeTypeConstructionTrace";
  template <class V>
  void fields(V& v) {
    v.field("allocated_super_weapon_type_count", allocated_super_weapon_type_count);
    v.field("registry_state", registry_state);
  }
};

}  // namespace rules::native_processing::registry_state
