#pragma once

// The per-type states that building a rule set lays over an object type
// from its processed type, each a copy that replaces the previous value.
// The states the type binds itself are in its bound records.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/airstrike.h"
#include "rules/building_extra_power.h"
#include "rules/building_light.h"
#include "rules/building_upgrade.h"
#include "rules/foundation.h"
#include "rules/gattling_type.h"
#include "rules/gunner_turrets.h"
#include "rules/insignia_type.h"
#include "rules/native_processing/processed_type/factory_records.h"
#include "rules/onyx_bounty.h"
#include "rules/onyx_mouse_cursor.h"
#include "rules/onyx_spotlight.h"
#include "rules/prerequisite.h"
#include "rules/recoil.h"
#include "rules/secret_lab.h"
#include "rules/superweapon_influence.h"
#include "rules/threat_coefficients.h"

namespace rules::object_type {

// The EVA events a type announces, bound after the rule set is built.
struct TypeEvaReferences {
  std::optional<std::string> veteran_promoted;  // "EVA.VeteranPromoted"
  std::optional<std::string> elite_promoted;    // "EVA.ElitePromoted"
  std::optional<std::string> lost;              // "EVA.Lost"
  bool lost_bound = false;
  std::optional<std::string> building_lost;  // "LostEvaEvent", buildings only
};

struct ProjectedTypeStates {
  // Techno types.
  std::int32_t tech_level = -1;
  threat_coefficients::ThreatCoefficients threat_coefficients;
  std::int32_t turret_count = 0;
  std::int32_t weapon_count = 0;
  insignia_type::OnyxInsignia onyx_insignia;
  onyx_spotlight::SpotlightTypeRules spotlight;
  superweapon_influence::TechnoSuperWeaponRules super_weapon_techno;
  onyx_bounty::BountyTypeRules bounty;
  onyx_mouse_cursor::TechnoCursors onyx_cursors;
  airstrike::AirstrikeSettings airstrike;
  recoil::RecoilConfig recoil;
  std::int32_t radial_fire_segments = 0;
  std::int32_t lepton_mind_control_offset = 70;
  std::vector<prerequisite::Prerequisite> prerequisite;
  std::vector<prerequisite::Prerequisite> prerequisite_override;
  gunner_turrets::GunnerTurrets gunner_turrets;
  bool is_gattling = false;
  gattling_type::GattlingStages gattling_stages;
  std::optional<std::string> crush_sound;
  std::int32_t voxel_shadow_index = 0;

  // Infantry types.
  bool civilian = false;
  bool damage_sparks = false;

  // Building types.
  std::array<std::int32_t, 3> du2_base_defense{};
  std::optional<native_processing::processed_type::OnyxExplicitFactory> explicit_factory;
  secret_lab::SecretLabRules secret_lab;
  foundation::Foundation foundation;
  building_light::BuildingLightRules light;
  building_upgrade::BuildingUpgradeRules upgrade;
  building_extra_power::BuildingExtraPower extra_power;
  std::array<std::int32_t, 3> target_coord_offset{};
  std::array<std::int32_t, 3> half_damage_smoke_location1{};
  std::array<std::int32_t, 3> half_damage_smoke_location2{};
  // `base_reservation_writer_eligible` as the last projection step that
  // changes its inputs left it, and the [AI] `AIBaseSpacing` the reader
  // stored for a building eligible when it was read.
  bool base_reservation_eligible = false;
  std::optional<std::int32_t> ai_base_spacing;
  std::int32_t type_array_index = -1;  // the position in [BuildingTypes]

  TypeEvaReferences eva;
};

}  // namespace rules::object_type
