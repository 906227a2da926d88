#pragma once

// The rule record of a techno type, and small records of techno types.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/armor.h"
#include "rules/ini_parser.h"
#include "rules/native_processing/processed_type/factory_records.h"
#include "rules/object_type/abilities.h"
#include "rules/object_type/behaviour.h"
#include "rules/object_type/building_services.h"
#include "rules/object_type/category.h"
#include "rules/object_type/combat.h"
#include "rules/object_type/movement.h"
#include "rules/object_type/ownership.h"
#include "rules/object_type/projected.h"
#include "rules/object_type/transport.h"
#include "rules/superweapon_type.h"

namespace rules::object_type {

struct InfantryArt {
  bool crawls = true;
  std::array<std::int32_t, 4> discharge_frames{};

  static constexpr std::string_view kSavedName = "InfantryArt";
  template <class V>
  void fields(V& v) {
    v.field("crawls", crawls);
    v.field("discharge_frames", discharge_frames);
  }
  friend bool operator==(const InfantryArt&, const InfantryArt&) = default;
};

// Pip numbers from "Pip" and "OccupyPip".
struct InfantryPips {
  std::uint32_t pip = 1;
  std::uint32_t occupy_pip = 7;

  static constexpr std::string_view kSavedName = "InfantryPips";
  template <class V>
  void fields(V& v) {
    v.field("pip", pip);
    v.field("occupy_pip", occupy_pip);
  }
  friend bool operator==(const InfantryPips&, const InfantryPips&) = default;
};

struct InfantryInfiltration {
  bool infiltrate = false;
  bool c4 = false;
  bool engineer = false;
  bool agent = false;
  std::optional<bool> thief;
  std::optional<bool> vehicle_thief;

  static constexpr std::string_view kSavedName = "InfantryInfiltration";
  template <class V>
  void fields(V& v) {
    v.field("infiltrate", infiltrate);
    v.field("c4", c4);
    v.field("engineer", engineer);
    v.field("agent", agent);
    v.field("thief", thief);
    v.field("vehicle_thief", vehicle_thief);
  }
  friend bool operator==(const InfantryInfiltration&, const InfantryInfiltration&) = default;
};

inline constexpr std::size_t kWeaponSlots = 18;

// Armour, strength and the building roles.
struct ObjectRoleKeys {
  std::string armor = "none";
  armor::ArmorId armor_id;  // looked up from `armor`
  std::int32_t strength = 0;
  bool organic = false;
  bool hospital = false;  // buildings only, as the four below
  bool armory = false;
  bool ash_barracks = false;
  bool elm_barracks = false;
  bool zudo_barracks = false;
};

// The rule record of one infantry, vehicle, aircraft or building type, read
// from its section of the projected rules INI and completed by the binding
// steps of the rule set.
struct ObjectType {
  // Identity.
  std::string id;
  ObjectCategory category = ObjectCategory::Infantry;
  std::string image;  // the id until the image projection replaces it
  std::optional<std::string> name;
  std::optional<std::string> ui_name;
  std::int32_t techno_category = -1;  // Category=, -1 for none
  std::string alpha_image;
  std::int32_t max_debris = 0;  // at most 256 and at least min_debris
  std::int32_t min_debris = 0;  // 0 to 256
  // The launch asked for the base game without its expansion; set by the
  // rule-set construction.
  bool du2_mode = false;

  ObjectRoleKeys role;
  ObjectOwnershipKeys ownership;
  AbilityFlags veteran_abilities;
  AbilityFlags elite_abilities;
  ObjectCombatKeys combat;
  ObjectMovementKeys movement;
  ObjectBuildingServiceKeys building_services;
  ObjectTransportKeys transport;
  ObjectBehaviourKeys behaviour;

  // Filled by the binding steps: the weapon names per slot, normal and elite.
  std::vector<std::optional<std::string>> weapon_names = std::vector<std::optional<std::string>>(kWeaponSlots);
  std::vector<std::optional<std::string>> elite_weapon_names = std::vector<std::optional<std::string>>(kWeaponSlots);
  // Filled by the binding steps: the Onyx turn rate of the turret.
  std::optional<std::int32_t> turret_rot_override;
  std::optional<std::string> custom_palette_name;
  std::optional<std::string> death_weapon;
  std::optional<std::string> deploys_into;
  std::optional<std::string> undeploys_into;
  std::optional<std::string> powers_unit;
  std::optional<std::string> natural_particle_system;
  std::optional<std::string> refinery_smoke_particle_system;
  std::optional<std::string> unloading_class;
  std::optional<std::string> water_image;
  std::optional<std::string> deploying_anim;
  std::optional<std::string> enslaves;
  std::optional<std::string> spawns;
  std::optional<std::string> occupy_weapon;
  std::optional<std::string> elite_occupy_weapon;
  std::optional<std::string> free_unit;
  std::optional<std::string> to_overlay;
  std::vector<std::string> debris_types;
  std::vector<std::string> debris_anims;
  std::vector<std::string> docks;
  std::vector<std::string> explosion;
  std::vector<std::string> destroy_anim;
  std::vector<std::string> damage_particle_systems;
  std::vector<std::string> destroy_particle_systems;
  std::vector<std::string> dead_bodies;
  std::optional<superweapon_type::TechnoTypeReference> script_conversion;
  std::optional<superweapon_type::TechnoTypeReference> conversion_on_water;
  std::optional<superweapon_type::TechnoTypeReference> conversion_on_land;
  native_processing::processed_type::OnyxFactoryOwners factory_owners;
  // Laid over from the processed type by building the rule set.
  ProjectedTypeStates projected;
  InfantryPips pips;
  InfantryArt infantry_art;
  InfantryInfiltration infantry_infiltration;

  // Reads the type's section; never fails: a missing or malformed key keeps
  // its default.
  static ObjectType from_ini_section(std::string_view id, const ini_parser::IniSection& section,
                                     ObjectCategory category);

  // --- Accessors ------------------------------------------------------------

  std::optional<bool> keep_alive() const { return combat.keep_alive; }
  bool ash_barracks() const { return role.ash_barracks; }
  bool elm_barracks() const { return role.elm_barracks; }
  bool zudo_barracks() const { return role.zudo_barracks; }
  bool armory() const { return role.armory; }
  bool no_manual_fire() const { return combat.no_manual_fire; }
  bool nominal() const { return ownership.nominal; }
  bool saboteur() const { return combat.saboteur; }
  armor::ArmorId armor_id() const { return role.armor_id; }
  bool onyx_passengers_by_size() const { return combat.passengers_by_size; }
  bool no_spawn_alt() const { return combat.no_spawn_alt.has_value(); }
  const std::optional<std::string>& no_spawn_alt_model() const { return combat.no_spawn_alt; }
  std::uint32_t owner_mask() const { return ownership.house_masks.owner; }
  std::uint32_t required_houses_mask() const { return ownership.house_masks.required_houses; }
  std::uint32_t forbidden_houses_mask() const { return ownership.house_masks.forbidden_houses; }

  // The power a type draws: -Power when Power is negative, else 0.
  std::int32_t power_drain() const;
  // AIBasePlanningSide is -1 or the side.
  bool planned_for_side(std::int32_t side) const;
  // The cost-bonus slot: the category's number, 4 for a combat building.
  std::uint32_t factor_slot() const;
  // Neither aircraft nor building, PreventAttackMove clear, and a first
  // weapon name that is neither absent nor "none" or "<none>".
  bool can_attack_move() const;
  // The bound turret turn rate, else ROT.
  std::int32_t secondary_turn_rate() const { return turret_rot_override.value_or(combat.rot); }
  std::size_t weapon_record_count() const { return weapon_names.size(); }
  // The name at the slot, none past the end or for an empty slot.
  std::optional<std::string_view> weapon_at(std::size_t index) const;
  std::optional<std::string_view> elite_weapon_at(std::size_t index) const;
  std::optional<std::string_view> primary() const { return weapon_at(0); }

  // Copies of both conversions; an absent one clears its side.
  static void bind_surface_conversions(ObjectType& type,
                                       const std::optional<superweapon_type::TechnoTypeReference>& water,
                                       const std::optional<superweapon_type::TechnoTypeReference>& land) {
    type.conversion_on_water = water;
    type.conversion_on_land = land;
  }
  // The conversion on water when the flag is set, else the one on land.
  static const std::optional<superweapon_type::TechnoTypeReference>& surface_conversion(const ObjectType& type,
                                                                                        bool on_water) {
    return on_water ? type.conversion_on_water : type.conversion_on_land;
  }
  // Replaces the type's copy of all six fields of the record.
  static void project_factory_owners(ObjectType& type,
                                     const native_processing::processed_type::OnyxFactoryOwners& owners) {
    type.factory_owners = owners;
  }
};

}  // namespace rules::object_type
