#pragma once

// The per-type states that building a rule set lays over an object type
// from its processed type, each a copy that replaces the previous value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/aircraft_trailer.h"
#include "rules/airstrike.h"
#include "rules/building_extra_power.h"
#include "rules/building_light.h"
#include "rules/building_upgrade.h"
#include "rules/foundation.h"
#include "rules/gattling_type.h"
#include "rules/gunner_turrets.h"
#include "rules/infantry_sequence.h"
#include "rules/insignia_type.h"
#include "rules/native_processing/processed_type/factory_records.h"
#include "rules/object_image.h"
#include "rules/onyx_abilities.h"
#include "rules/onyx_bounty.h"
#include "rules/onyx_building_type.h"
#include "rules/onyx_cloak_power.h"
#include "rules/onyx_crew.h"
#include "rules/onyx_driver.h"
#include "rules/onyx_emp.h"
#include "rules/onyx_infiltration.h"
#include "rules/onyx_mouse_cursor.h"
#include "rules/onyx_production.h"
#include "rules/onyx_spotlight.h"
#include "rules/onyx_techno_type.h"
#include "rules/onyx_veterancy.h"
#include "rules/onyx_warhead.h"
#include "rules/prerequisite.h"
#include "rules/recoil.h"
#include "rules/secret_lab.h"
#include "rules/superweapon_influence.h"
#include "rules/threat_coefficients.h"
#include "rules/weapon_offsets.h"
#include "util/native_x87.h"

namespace rules::object_type {

// The EVA events a type announces, bound after the rule set is built.
struct TypeEvaReferences {
  std::optional<std::string> veteran_promoted;  // "EVA.VeteranPromoted"
  std::optional<std::string> elite_promoted;    // "EVA.ElitePromoted"
  std::optional<std::string> lost;              // "EVA.Lost"
  bool lost_bound = false;
  std::optional<std::string> building_lost;  // "LostEvaEvent", buildings only
};

// The voices and sounds a type's own keys name, bound to the sound
// registry after the rule set is built. An Onyx reference is not set, set
// to nothing, or a sound.
struct TypeVoiceReferences {
  using Sound = std::optional<std::string>;
  using OnyxSound = std::optional<std::optional<std::string>>;
  std::vector<std::string> voice_move;
  std::vector<std::string> voice_attack;
  Sound voice_enter;
  Sound voice_capture;
  // Primary, primary elite, secondary, secondary elite.
  std::array<Sound, 4> weapon_attack{};
  Sound voice_repair;  // the Onyx way only
  Sound voice_harvest;
  Sound voice_deploy;
  Sound voice_undeploy;
  Sound create_sound;
  Sound damage_sound;
  Sound mind_cleared_sound;
  std::array<OnyxSound, 2> promotion{};                           // veteran, elite
  std::array<OnyxSound, 2> cloak{};                               // cloak, decloak
  std::array<Sound, 2> vehicle_thief{};                           // enter, leave
  std::vector<infantry_sequence::SequenceSound> sequence_sounds;  // infantry
};

struct ProjectedTypeStates {
  using NativeF64Bits = util::native_x87::NativeF64Bits;

  // Techno types.
  std::int32_t tech_level = -1;
  threat_coefficients::ThreatCoefficients threat_coefficients;
  std::int32_t turret_count = 0;
  std::int32_t weapon_count = 0;
  weapon_offsets::WeaponOffsets weapon_offsets;
  insignia_type::OnyxInsignia onyx_insignia;
  onyx_emp::EmpTypeRules emp_type;
  std::optional<onyx_abilities::PromotionAbilities> promotion_abilities;
  onyx_warhead::AttachEffectRules self_attach_effect;
  bool cloak_allowed = true;
  std::optional<bool> aircraft_crashable;
  std::array<NativeF64Bits, 2> curtain_modifiers{};
  onyx_techno_type::OnyxTechnoTypeRules techno_combat;
  onyx_spotlight::SpotlightTypeRules spotlight;
  superweapon_influence::TechnoSuperWeaponRules super_weapon_techno;
  std::string selection_group;
  onyx_driver::DriverTypeRules driver;
  onyx_bounty::BountyTypeRules bounty;
  onyx_crew::CrewTypeRules crew;
  onyx_veterancy::VeterancyTypeRules veterancy;
  onyx_production::ProductionTypeRules production;
  onyx_mouse_cursor::TechnoCursors onyx_cursors;
  onyx_cloak_power::CloakPowerTypeRules cloak_power;
  airstrike::AirstrikeSettings airstrike;
  recoil::RecoilConfig recoil;
  std::int32_t radial_fire_segments = 0;
  std::int32_t lepton_mind_control_offset = 70;
  std::vector<prerequisite::Prerequisite> prerequisite;
  std::vector<prerequisite::Prerequisite> prerequisite_override;
  gunner_turrets::GunnerTurrets gunner_turrets;
  bool is_gattling = false;
  gattling_type::GattlingStages gattling_stages;
  object_image::ObjectImageState image_state;
  std::optional<std::string> crush_sound;
  aircraft_trailer::AircraftTrailer aircraft_trailer;
  std::int32_t voxel_shadow_index = 0;

  // Infantry types.
  bool civilian = false;
  bool damage_sparks = false;
  std::optional<infantry_sequence::InfantrySequenceBank> sequence_bank;

  // Building types.
  std::array<std::int32_t, 3> du2_base_defense{};
  onyx_infiltration::InfiltrationTypeRules infiltration;
  onyx_veterancy::AcademyTypeRules academy;
  std::optional<native_processing::processed_type::OnyxExplicitFactory> explicit_factory;
  secret_lab::SecretLabRules secret_lab;
  foundation::Foundation foundation;
  onyx_building_type::BuildingTypeExtRules building_type_ext;
  building_light::BuildingLightRules light;
  building_upgrade::BuildingUpgradeRules upgrade;
  building_extra_power::BuildingExtraPower extra_power;
  std::array<std::int32_t, 3> target_coord_offset{};
  std::array<std::int32_t, 3> half_damage_smoke_location1{};
  std::array<std::int32_t, 3> half_damage_smoke_location2{};
  std::vector<std::string> additional_super_weapons;

  TypeEvaReferences eva;
  TypeVoiceReferences voices;
};

}  // namespace rules::object_type
