#pragma once

// A building type's extension rules.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/foundation.h"
#include "rules/ini_parser.h"
#include "rules/onyx_house_selector.h"
#include "rules/onyx_prism_forwarding.h"
#include "rules/saved_real.h"
#include "rules/superweapon_techno_reference.h"

namespace rules::sound_ini {
class SoundRegistry;
}

namespace rules::onyx_building_type {

using saved_real::Real64;

// What takes the building's place when it is destroyed or rebuilt.
struct RubbleSwitch {
  std::optional<std::string> building_type;
  std::optional<std::string> anim;
  onyx_warhead::HouseSelector owner = onyx_warhead::HouseSelector::Default;
  std::int32_t strength = 0;
  bool remove = false;

  static constexpr std::string_view kSavedName = "RubbleSwitch";
  template <class V>
  void fields(V& v) {
    v.field("building_type", building_type);
    v.field("anim", anim);
    v.field("owner", owner);
    v.field("strength", strength);
    v.field("remove", remove);
  }
  friend bool operator==(const RubbleSwitch&, const RubbleSwitch&) = default;

  static RubbleSwitch with_strength(std::int32_t strength) {
    RubbleSwitch rubble;
    rubble.strength = strength;
    return rubble;
  }
  bool applies() const { return building_type.has_value() || remove; }
};

// Secret lab, reverse engineering, cash display, unit selling, inner base.
struct ResidualBuildingTypeRules {
  std::optional<std::vector<superweapon_type::TechnoTypeReference>> secret_lab_possible_boons;
  bool secret_lab_generate_on_capture = false;
  bool reverse_engineers_victims = false;
  bool produce_cash_display = false;
  std::optional<bool> unit_sell;
  std::optional<bool> ai_inner_base;

  static constexpr std::string_view kSavedName = "ResidualBuildingTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("secret_lab_possible_boons", secret_lab_possible_boons);
    v.field("secret_lab_generate_on_capture", secret_lab_generate_on_capture);
    v.field("reverse_engineers_victims", reverse_engineers_victims);
    v.field("produce_cash_display", produce_cash_display);
    v.field("unit_sell", unit_sell);
    v.field("ai_inner_base", ai_inner_base);
  }
  friend bool operator==(const ResidualBuildingTypeRules&, const ResidualBuildingTypeRules&) = default;
};

// A gate sound: not given (outer unset), none (inner unset) or a sound name.
using GateSound = std::optional<std::optional<std::string>>;

// What the pass processor resolved for one pass; each unset member leaves
// its field as it is.
struct ResolvedBuildingKeys {
  std::optional<std::optional<std::string>> rubble_destroyed;
  std::optional<std::optional<std::string>> rubble_intact;
  std::optional<std::optional<std::string>> rubble_destroyed_anim;
  std::optional<std::optional<std::string>> rubble_intact_anim;
  std::optional<std::vector<std::string>> allowed_occupiers;
  std::optional<std::optional<std::int32_t>> tunnel;
  std::optional<std::optional<std::vector<superweapon_type::TechnoTypeReference>>> secret_lab_possible_boons;
};

struct BuildingTypeExtRules {
  RubbleSwitch rubble_destroyed;
  RubbleSwitch rubble_intact = RubbleSwitch::with_strength(-1);
  std::optional<bool> engineer_repairable;
  std::optional<bool> mass_selectable;
  bool fake = false;
  Real64 uc_pass_through;
  Real64 uc_fatal_rate;
  Real64 uc_damage_multiplier = Real64::from_bits(0x3FF0000000000000ull);  // 1.0
  bool bunker_raidable = false;
  std::vector<std::string> allowed_occupiers;  // infantry type keys; empty admits all
  bool is_passable = false;
  std::optional<Real64> buildup_time;
  std::optional<Real64> sell_time;
  std::optional<bool> returnable_;
  std::vector<std::int32_t> ai_build_counts;
  std::vector<std::int32_t> ai_extra_counts;
  std::array<std::int32_t, 2> dock_unload_cell = {3, 1};
  std::int32_t dock_unload_facing = 8;  // 0 to 31
  std::optional<std::int32_t> degrade_amount;
  std::optional<Real64> degrade_percentage;
  std::string message_capture;  // string-table labels, at most 31 characters
  std::string message_lost;
  std::optional<bool> ai_base_normal;
  onyx_prism_forwarding::PrismForwardingRules prism_forwarding;
  std::int32_t solid_height = 0;
  std::int32_t solid_level = default_solid_level();
  bool lightning_rod = false;
  Real64 lightning_rod_modifier = default_lightning_rod_modifier();
  bool firestorm_wall = false;
  std::optional<std::string> is_trench;
  std::optional<std::uint64_t> tunnel;  // index into the tunnel types
  std::array<GateSound, 3> sounds;      // gate down, gate up, slam
  ResidualBuildingTypeRules residual;

  // What saved records without these fields read.
  static constexpr std::int32_t default_solid_level() { return 1; }
  static constexpr Real64 default_lightning_rod_modifier() { return Real64::from_bits(0x3FF0000000000000ull); }

  static constexpr std::string_view kSavedName = "BuildingTypeExtRules";
  template <class V>
  void fields(V& v) {
    v.field("rubble_destroyed", rubble_destroyed);
    v.field("rubble_intact", rubble_intact);
    v.field("engineer_repairable", engineer_repairable);
    v.field("mass_selectable", mass_selectable);
    v.field("fake", fake);
    v.field("uc_pass_through", uc_pass_through);
    v.field("uc_fatal_rate", uc_fatal_rate);
    v.field("uc_damage_multiplier", uc_damage_multiplier);
    v.field("bunker_raidable", bunker_raidable);
    v.field("allowed_occupiers", allowed_occupiers);
    v.field("is_passable", is_passable);
    v.field("buildup_time", buildup_time);
    v.field("sell_time", sell_time);
    v.field("returnable", returnable_);
    v.field("ai_build_counts", ai_build_counts);
    v.field("ai_extra_counts", ai_extra_counts);
    v.field("dock_unload_cell", dock_unload_cell);
    v.field("dock_unload_facing", dock_unload_facing);
    v.field("degrade_amount", degrade_amount);
    v.field("degrade_percentage", degrade_percentage);
    v.field("message_capture", message_capture);
    v.field("message_lost", message_lost);
    v.field("ai_base_normal", ai_base_normal);
    v.field("prism_forwarding", prism_forwarding);
    v.field("solid_height", solid_height);
    v.field("solid_level", solid_level);
    v.field("lightning_rod", lightning_rod);
    v.field("lightning_rod_modifier", lightning_rod_modifier);
    v.field("firestorm_wall", firestorm_wall);
    v.field("is_trench", is_trench);
    v.field("tunnel", tunnel);
    v.field("sounds", sounds);
    v.field("residual", residual);
  }
  friend bool operator==(const BuildingTypeExtRules&, const BuildingTypeExtRules&) = default;

  // Reads one pass's keys over the current values; never fails.
  static void read_pass(BuildingTypeExtRules& ext, const ini_parser::IniSection& section,
                        const ini_parser::IniSection& art, const ResolvedBuildingKeys& resolved);
  // Drops each rubble link whose target (looked up by its upper-cased id)
  // is missing or has another foundation, logging why.
  void complete_initialization(
      std::string_view own_id, const foundation::Foundation& own,
      const std::function<const foundation::Foundation*(std::string_view upper_id)>& foundations);
  // Replaces the gate sounds from the section; without one all are not given.
  void bind_sound_references(const ini_parser::IniSection* section, const sound_ini::SoundRegistry& registry);

  // Entry `kind` of the gate sounds: 0 gate down, 1 gate up, 2 slam.
  const GateSound& gate_sound(std::size_t kind) const { return sounds.at(kind); }
  bool returnable(bool fallback) const { return returnable_.value_or(fallback); }
  bool is_linkable() const { return is_trench.has_value() || firestorm_wall; }
  bool same_trench(const BuildingTypeExtRules& other) const {
    return is_trench.has_value() && other.is_trench.has_value() && *is_trench == *other.is_trench;
  }
  bool ai_inner_base(bool fallback) const { return residual.ai_inner_base.value_or(fallback); }
  // True when the list is empty or holds the key, ignoring ASCII case.
  bool can_be_occupied_by(std::string_view infantry) const;
  bool engineer_repairable_or(bool fallback) const { return engineer_repairable.value_or(fallback); }
  bool produce_cash_display() const { return residual.produce_cash_display; }
  // The facing in 32 steps as a 16-bit direction (facing 8 gives 16384).
  std::uint16_t dock_unload_direction() const {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(dock_unload_facing) << 11);
  }
  bool reverse_engineers_victims() const { return residual.reverse_engineers_victims; }
  const std::optional<std::vector<superweapon_type::TechnoTypeReference>>& secret_lab_possible_boons() const {
    return residual.secret_lab_possible_boons;
  }
  bool secret_lab_generate_on_capture() const { return residual.secret_lab_generate_on_capture; }
  bool unit_sell(bool fallback) const { return residual.unit_sell.value_or(fallback); }
};

}  // namespace rules::onyx_building_type
