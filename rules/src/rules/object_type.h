#pragma once

// The rule record of a techno type, and small records of techno types.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/native_processing/processed_type/factory_records.h"
#include "rules/object_type/category.h"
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

// The rule record of one techno type: so far the attributes that the
// processed reference sets and factory records set.
struct ObjectType {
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
