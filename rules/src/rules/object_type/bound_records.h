#pragma once

// The parts of an object type that the rule set binds after the type's own
// section is read: per-type records of the processed rules, the image state,
// the weapon fire offsets and the sound names checked against the sound
// registry.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/aircraft_trailer.h"
#include "rules/infantry_sequence.h"
#include "rules/native_processing/onyx_house_state.h"
#include "rules/object_image.h"
#include "rules/onyx_abilities.h"
#include "rules/onyx_building_type.h"
#include "rules/onyx_cloak_power.h"
#include "rules/onyx_crew.h"
#include "rules/onyx_driver.h"
#include "rules/onyx_emp.h"
#include "rules/onyx_infiltration.h"
#include "rules/onyx_production.h"
#include "rules/onyx_techno_type.h"
#include "rules/onyx_veterancy.h"
#include "rules/onyx_warhead.h"
#include "rules/weapon_offsets.h"

namespace rules::object_type {

// Unset, explicitly none, or a sound name as the sound INI spells it.
using OnyxSoundReference = std::optional<std::optional<std::string>>;

// Sound and voice names that the sound binding checked against the registry.
struct ObjectSoundReferences {
  std::vector<std::string> voice_move;
  std::vector<std::string> voice_attack;
  std::optional<std::string> voice_enter;
  std::optional<std::string> voice_capture;
  // Primary, primary elite, secondary, secondary elite.
  std::array<std::optional<std::string>, 4> voice_attack_overrides;
  std::optional<std::string> voice_repair;
  std::optional<std::string> voice_harvest;
  std::optional<std::string> voice_deploy;
  std::optional<std::string> voice_undeploy;
  std::optional<std::string> create_sound;
  std::optional<std::string> damage_sound;
  std::optional<std::string> mind_cleared_sound;
  std::array<OnyxSoundReference, 2> promotion_sounds;              // veteran, elite
  std::array<OnyxSoundReference, 2> cloak_sounds;                  // cloak, decloak
  std::array<std::optional<std::string>, 2> vehicle_thief_sounds;  // enter, leave
  std::vector<infantry_sequence::SequenceSound> sequence_sounds;

  friend bool operator==(const ObjectSoundReferences&, const ObjectSoundReferences&) = default;
};

struct ObjectBoundRecords {
  weapon_offsets::WeaponOffsets weapon_offsets;
  // Unset until bound; the binding gives the defaults for an absent record.
  std::optional<onyx_emp::EmpTypeRules> emp;
  std::optional<onyx_abilities::PromotionAbilities> promotion_abilities;
  std::optional<onyx_warhead::AttachEffectRules> self_attach_effect;
  bool cloak_allowed = true;
  std::optional<bool> aircraft_crashable_override;
  std::array<util::native_x87::NativeF64Bits, 2> curtain_modifiers =
      native_processing::onyx_house_state::default_curtain_modifiers();
  onyx_techno_type::OnyxTechnoTypeRules techno_combat;
  std::string selection_group;
  onyx_driver::DriverTypeRules driver;
  onyx_crew::CrewTypeRules crew;
  onyx_infiltration::InfiltrationTypeRules infiltration;
  onyx_veterancy::VeterancyTypeRules veterancy;
  onyx_production::ProductionTypeRules production;
  onyx_veterancy::AcademyTypeRules academy;
  onyx_cloak_power::CloakPowerTypeRules cloak_power;
  object_image::ObjectImageState image_state;
  aircraft_trailer::AircraftTrailer aircraft_trailer;
  std::optional<infantry_sequence::InfantrySequenceBank> infantry_sequence_bank;
  onyx_building_type::BuildingTypeExtRules building_type_ext;
  std::vector<std::string> additional_super_weapons;
  ObjectSoundReferences sounds;
};

}  // namespace rules::object_type
