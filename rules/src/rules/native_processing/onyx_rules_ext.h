#pragma once

// The extension's global switches and values, kept while the rules passes
// run and carried from pass to pass, so each key keeps its last value across
// the layers. Their readers run only in passes read the Onyx way.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/mission_data.h"
#include "rules/onyx_building_globals.h"
#include "rules/onyx_firestorm.h"
#include "rules/onyx_techno_combat.h"
#include "rules/onyx_tiberium.h"
#include "rules/saved_real.h"
#include "rules/superweapon_type.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::native_processing::onyx_rules_ext {

// The area records; their fields and readers are their own.
struct BountyGlobalRules {
  std::vector<std::string> enablers;  // building type keys
  bool display = false;
  saved_real::Real64 display_delay = saved_real::Real64::from_bits(0x3F947AE147AE147Bull);  // 0.02

  static constexpr std::string_view kSavedName = "BountyGlobalRules";
  template <class V>
  void fields(V& v) {
    v.field("enablers", enablers);
    v.field("display", display);
    v.field("display_delay", display_delay);
  }
  friend bool operator==(const BountyGlobalRules&, const BountyGlobalRules&) = default;
  // [AudioVisual] "DisplayCreditsDelay".
  void read_before_type_data(const ini_parser::IniFile& pass);
  // A given [General] "BountyEnablers" list (the existing buildings it
  // names) replaces the stored one; then [AudioVisual] "BountyDisplay".
  void read_after_type_data(const ini_parser::IniFile& pass, const std::optional<std::vector<std::string>>& enablers);
};
struct CloakPowerGlobalRules {
  std::optional<std::int32_t> cloak_height_;
  std::array<saved_real::Real64, 3> deactivate_dim_ = {
      saved_real::Real64::from_bits(0x3FE0000000000000ull),   // powered 0.5
      saved_real::Real64::from_bits(0x3FE999999999999Aull),   // EMP 0.8
      saved_real::Real64::from_bits(0x3FE4CCCCCCCCCCCDull)};  // operator 0.65
  std::array<saved_real::Real64, 2> speak_delay{};            // stealth, subterranean

  static constexpr std::string_view kSavedName = "CloakPowerGlobalRules";
  template <class V>
  void fields(V& v) {
    v.field("cloak_height", cloak_height_);
    v.field("deactivate_dim", deactivate_dim_);
    v.field("speak_delay", speak_delay);
  }
  friend bool operator==(const CloakPowerGlobalRules&, const CloakPowerGlobalRules&) = default;
  // The [AudioVisual] dimming factors and speak delays.
  void read_before_type_data(const ini_parser::IniFile& pass);
  // [General] "CloakHeight".
  void read_after_type_data(const ini_parser::IniFile& pass);

  std::int32_t cloak_height(std::int32_t fallback) const { return cloak_height_.value_or(fallback); }
  // 0 powered, 1 EMP, 2 operator.
  saved_real::Real64 deactivate_dim(std::size_t which) const { return deactivate_dim_.at(which); }
};
struct WarheadGlobalRules {
  bool damage_air_consider_bridges = false;  // [General] "DamageAirConsiderBridges"
  bool iron_curtain_flash = true;            // [AudioVisual] "IronCurtainFlash"

  static constexpr std::string_view kSavedName = "WarheadGlobalRules";
  template <class V>
  void fields(V& v) {
    v.field("damage_air_consider_bridges", damage_air_consider_bridges);
    v.field("iron_curtain_flash", iron_curtain_flash);
  }
  friend bool operator==(const WarheadGlobalRules&, const WarheadGlobalRules&) = default;
  // The two keys, each only where its section exists.
  void read_before_type_data(const ini_parser::IniFile& pass);
};
struct VeterancyGlobalRules {
  std::int32_t veteran_flash_timer_ = 0;  // [AudioVisual] "VeteranFlashTimer"

  static constexpr std::string_view kSavedName = "VeterancyGlobalRules";
  template <class V>
  void fields(V& v) {
    v.field("veteran_flash_timer", veteran_flash_timer_);
  }
  friend bool operator==(const VeterancyGlobalRules&, const VeterancyGlobalRules&) = default;
  void read_before_type_data(const ini_parser::IniFile& pass);
  std::int32_t veteran_flash_timer() const { return veteran_flash_timer_; }
};
using TechnoCombatGlobalRules = onyx_techno_combat::TechnoCombatGlobalRules;
using onyx_building_globals::BuildingGlobalRules;
using TiberiumGlobalRules = onyx_tiberium::TiberiumGlobalRules;
using onyx_firestorm::FirestormGlobalRules;

// The drop pod's flight.
struct DropPodLocomotorRules {
  std::vector<std::string> anims;
  std::optional<std::string> weapon;
  std::int32_t height = 1500;
  std::int32_t speed = 40;
  util::native_x87::NativeF64Bits angle = util::native_x87::NativeF64Bits::from_bits(0x3FF921FB54442D18ull);  // pi/2
  std::optional<std::string> puff;
  std::optional<std::string> atmosphere_entry;

  static constexpr std::string_view kSavedName = "DropPodLocomotorRules";
  template <class V>
  void fields(V& v) {
    v.field("anims", anims);
    v.field("weapon", weapon);
    v.field("height", height);
    v.field("speed", speed);
    v.field("angle", angle);
    v.field("puff", puff);
    v.field("atmosphere_entry", atmosphere_entry);
  }
  friend bool operator==(const DropPodLocomotorRules&, const DropPodLocomotorRules&) = default;

  // The angle as read (radians), limited: 3 pi/8 or more gives 3 pi/8, then
  // pi/8 or less gives pi/4.
  static util::native_x87::NativeF64Bits clamp_angle(util::native_x87::NativeF64Bits angle);
};

// The game-wide drop-pod settings.
struct OnyxDropPodGlobalRules {
  std::optional<std::optional<std::string>> trailer;
  std::vector<superweapon_type::TechnoTypeReference> types;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  DropPodLocomotorRules locomotor;

  static constexpr std::string_view kSavedName = "OnyxDropPodGlobalRules";
  template <class V>
  void fields(V& v) {
    v.field("trailer", trailer);
    v.field("types", types);
    v.field("minimum", minimum);
    v.field("maximum", maximum);
    v.field("locomotor", locomotor);
  }
  friend bool operator==(const OnyxDropPodGlobalRules&, const OnyxDropPodGlobalRules&) = default;

  // The resolved [General] "DropPodTrailer" (not given, none or a name) and
  // "DropPodTypes", each when given; then, with the section,
  // "DropPodMinimum" and "DropPodMaximum".
  void read_pass(const ini_parser::IniSection* general,
                 const std::optional<std::optional<std::string>>& resolved_trailer,
                 const std::optional<std::vector<superweapon_type::TechnoTypeReference>>& resolved_types);
};

// The forest fire rules: the "TreeFire" animations and "TreeFlammability".
struct ForestFireRules {
  std::vector<std::string> tree_fire;
  util::native_x87::NativeF64Bits tree_flammability =
      util::native_x87::NativeF64Bits::from_bits(0x3FB999999999999Aull);  // 0.1

  static constexpr std::string_view kSavedName = "ForestFireRules";
  template <class V>
  void fields(V& v) {
    v.field("tree_fire", tree_fire);
    v.field("tree_flammability", tree_flammability);
  }
  friend bool operator==(const ForestFireRules&, const ForestFireRules&) = default;
};

// What the electrocution animation key of [AudioVisual] gave: absent, none
// or an animation's key.
struct ElectrocutionAnim {
  enum class Kind : std::uint8_t { Absent, None, Name };
  Kind kind = Kind::Absent;
  std::string name;
};

struct OnyxGeneralRules {
  std::optional<std::string> infantry_electrocuted;
  bool can_make_stuff_up = false;
  bool enemy_insignia = true;
  bool enemy_wrench = true;
  bool team_retaliate = false;
  std::array<std::int32_t, 5> hunter_seeker{};  // detonate and descend proximity, ascent, descent, emerge speed
  std::string message_silos_needed;
  bool disk_laser_anim_enabled = false;
  bool units_unsellable = false;
  std::optional<std::int32_t> start_in_multiplayer_unit_cost;
  std::optional<std::int32_t> ai_friendly_distance_;

  static constexpr std::string_view kSavedName = "OnyxGeneralRules";
  template <class V>
  void fields(V& v) {
    v.field("infantry_electrocuted", infantry_electrocuted);
    v.field("can_make_stuff_up", can_make_stuff_up);
    v.field("enemy_insignia", enemy_insignia);
    v.field("enemy_wrench", enemy_wrench);
    v.field("team_retaliate", team_retaliate);
    v.field("hunter_seeker", hunter_seeker);
    v.field("message_silos_needed", message_silos_needed);
    v.field("disk_laser_anim_enabled", disk_laser_anim_enabled);
    v.field("units_unsellable", units_unsellable);
    v.field("start_in_multiplayer_unit_cost", start_in_multiplayer_unit_cost);
    v.field("ai_friendly_distance", ai_friendly_distance_);
  }
  friend bool operator==(const OnyxGeneralRules&, const OnyxGeneralRules&) = default;

  // [General] and [AudioVisual] keys read before the type families.
  void read_before_type_data(const ini_parser::IniFile& pass);
  // After the type families: the electrocution animation, "EnemyWrench" and
  // the hunter-seeker values (read as retail keys).
  void read_after_type_data(const ini_parser::IniFile& pass, const ElectrocutionAnim& electrocuted);

  // The stored distance, or `fallback` until one was read.
  std::int32_t ai_friendly_distance(std::int32_t fallback) const { return ai_friendly_distance_.value_or(fallback); }
};

struct OnyxGlobalControls {
  std::int32_t phase = 0;  // 0 untouched, 1 being read, 2 read; others freeze the reader
  std::vector<std::string> hunter_seeker_buildings;
  std::array<bool, 3> allow_bypass_build_limit{};  // by AI difficulty; listed in the INI in the opposite order
  std::optional<mission_data::MissionType> emp_ai_recover_mission;
  bool type_select_use_deploy = true;
  bool chrono_infantry_crush = true;
  std::int32_t random_crate_money = default_random_crate_money();
  bool repair_stop_on_insufficient_funds = default_repair_stop_on_insufficient_funds();
  BountyGlobalRules bounty;
  CloakPowerGlobalRules cloak_power;
  WarheadGlobalRules warhead;
  VeterancyGlobalRules veterancy;
  TechnoCombatGlobalRules techno_combat;
  BuildingGlobalRules building;
  TiberiumGlobalRules tiberium;
  OnyxDropPodGlobalRules drop_pod;
  FirestormGlobalRules firestorm;
  OnyxGeneralRules general;
  ForestFireRules forest_fire;

  // What older saved layouts without these fields read.
  static constexpr std::int32_t default_random_crate_money() { return 900; }
  static constexpr bool default_repair_stop_on_insufficient_funds() { return true; }

  static constexpr std::string_view kSavedName = "OnyxGlobalControls";
  template <class V>
  void fields(V& v) {
    v.field("phase", phase);
    v.field("hunter_seeker_buildings", hunter_seeker_buildings);
    v.field("allow_bypass_build_limit", allow_bypass_build_limit);
    v.field("emp_ai_recover_mission", emp_ai_recover_mission);
    v.field("type_select_use_deploy", type_select_use_deploy);
    v.field("chrono_infantry_crush", chrono_infantry_crush);
    v.field("random_crate_money", random_crate_money);
    v.field("repair_stop_on_insufficient_funds", repair_stop_on_insufficient_funds);
    v.field("bounty", bounty);
    v.field("cloak_power", cloak_power);
    v.field("warhead", warhead);
    v.field("veterancy", veterancy);
    v.field("techno_combat", techno_combat);
    v.field("building", building);
    v.field("tiberium", tiberium);
    v.field("drop_pod", drop_pod);
    v.field("firestorm", firestorm);
    v.field("general", general);
    // A shorter field list takes the stock forest-fire rules.
    v.field("forest_fire", forest_fire, util::save_codec::kJsonDefault);
  }
  friend bool operator==(const OnyxGlobalControls&, const OnyxGlobalControls&) = default;

  // First in every pass read the Onyx way: [GlobalControls]
  // "AllowBypassBuildLimit"; ends in phase 2.
  void read_pass(const ini_parser::IniFile& pass);
  // After the general references and before the type families.
  void read_before_type_data(const ini_parser::IniFile& pass);
  // The Onyx [General] scalars of the general references, each read where
  // the retail order puts it: "TreeFlammability", then the drop pod's
  // "DropPodHeight", "DropPodSpeed" and "DropPodAngle" (the angle limited
  // even when only the others are given).
  void read_tree_flammability(const ini_parser::IniSection& general);
  void read_drop_pod_flight(const ini_parser::IniSection& general);
};

}  // namespace rules::native_processing::onyx_rules_ext
