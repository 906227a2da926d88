#pragma once

// The readers of neighbouring records that the techno family pass calls, as
// one role. The pass decides when each is called and with what; what a
// reader does with its keys is the reader's own. Readers are called on the
// pass's thread, one at a time, in the pass's order; none of them constructs
// a type, reads a family or keeps a reference past its call.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/airstrike.h"
#include "rules/building_light.h"
#include "rules/building_upgrade.h"
#include "rules/foundation.h"
#include "rules/gattling_type.h"
#include "rules/gunner_turrets.h"
#include "rules/infantry_sequence.h"
#include "rules/ini_parser.h"
#include "rules/insignia_type.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/object_image.h"
#include "rules/object_type.h"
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
#include "rules/shp_vehicle_sequence.h"
#include "rules/sound_ini.h"
#include "rules/threat_coefficients.h"
#include "rules/voxel_model_plan.h"
#include "rules/weapon_offsets.h"

namespace rules::native_processing::pass_techno {

using ini_parser::IniFile;
using ini_parser::IniSection;
using pass_processor::TechnoKey;
using pass_processor::TechnoReference;
using pass_processor::TypeKey;

// A team type name to the registered name of its aircraft type, or nothing.
using TeamResolver = std::function<std::optional<std::string>(std::string_view)>;
// One prerequisite token to its prerequisite, or nothing.
using PrerequisiteTokenParser = std::function<std::optional<prerequisite::Prerequisite>(std::string_view)>;
// One slot per side: absent, none, or an infantry type's key.
using SurvivorList = std::vector<TypeKey>;
// A fire coordinate: x, y, z.
using FireCoordinate = std::array<std::int32_t, 3>;
// A building's voxel turret and barrel names.
using BuildingVoxelNames = std::pair<std::optional<std::string>, std::string>;

// The existing-only resolvers bound to one type's section.
struct ExistingResolvers {
  std::function<TypeKey(std::string_view key, processed_type::RulesTypeFamily family)> type;
  std::function<TechnoKey(std::string_view key)> techno;
  std::function<std::optional<std::vector<std::string>>(std::string_view key, processed_type::RulesTypeFamily family)>
      list;
  std::function<std::optional<std::vector<TechnoReference>>(std::string_view key)> techno_list;
  // The key of the existing type of that family and name, or nothing.
  std::function<std::optional<std::string>(processed_type::RulesTypeFamily family, std::string_view name)> existing;
};

// What the "Operator" key gives.
struct OperatorSetting {
  enum class Kind : std::uint8_t { Unset, Any, NoOperator, List };
  Kind kind = Kind::Unset;
  std::vector<TechnoReference> list;  // for List, never empty
  friend bool operator==(const OperatorSetting&, const OperatorSetting&) = default;
};

// "SecretLab.PossibleBoons": not given, the default ("<default>"), or a list.
using BoonList = std::optional<std::optional<std::vector<TechnoReference>>>;

// The names a building's extension rules take, each resolved existing-only.
struct BuildingExtInputs {
  std::optional<std::optional<std::int32_t>> tunnel;  // given: the index, or unset for an unknown name
  TypeKey rubble_destroyed;
  TypeKey rubble_intact;
  TypeKey rubble_destroyed_anim;
  TypeKey rubble_intact_anim;
  std::optional<std::vector<std::string>> occupants;
  BoonList boons;
};

class TechnoReaderHost {
 public:
  virtual ~TechnoReaderHost() = default;

  // --- General rules and object type records ---------------------------------
  virtual void gattling_stages(gattling_type::GattlingStages& stages, const IniSection& section, bool is_gattling) = 0;
  virtual void airstrike(airstrike::AirstrikeSettings& settings, const IniSection& section,
                         const TeamResolver& team) = 0;
  virtual void threat_coefficients(threat_coefficients::ThreatCoefficients& coefficients, const IniSection& section,
                                   const threat_coefficients::ThreatCoefficients& defaults) = 0;
  virtual void recoil(recoil::RecoilConfig& recoil, const IniSection& section) = 0;
  virtual void gunner_turrets(gunner_turrets::GunnerTurrets& turrets, std::string_view type_name,
                              const IniSection& section, object_type::ObjectCategory category,
                              std::int32_t weapon_count) = 0;
  virtual void prepare_numbered_read(gunner_turrets::GunnerTurrets& turrets, std::int32_t weapon_count) = 0;
  virtual void onyx_insignia(insignia_type::OnyxInsignia& insignia, const IniSection& section) = 0;
  virtual void infantry_infiltration(object_type::InfantryInfiltration& infiltration, const IniSection& section) = 0;
  virtual void building_light(building_light::BuildingLightRules& light, const IniSection& section) = 0;
  virtual void building_upgrade(building_upgrade::BuildingUpgradeRules& upgrade, const IniSection& section,
                                const IniSection& image_section) = 0;
  virtual void custom_foundation(foundation::Foundation& foundation, const IniSection& image_section) = 0;
  // The size number of a named foundation.
  virtual std::uint8_t foundation_def(std::string_view name) = 0;

  // --- Art data ---------------------------------------------------------------
  // The image keys of a rules section (the animation flag is 0).
  virtual void read_image(object_image::ObjectImageState& image, const IniSection& section, const IniFile& art,
                          object_image::ImageTheater theater) = 0;
  virtual void helios_art_image_swap(object_image::ObjectImageState& image, const IniFile& art) = 0;
  virtual void load_plain_shp(object_image::ObjectImageState& image) = 0;
  virtual void weapon_offsets(weapon_offsets::WeaponOffsets& offsets, const IniSection& image_section,
                              std::int32_t turret_count, std::int32_t weapon_count) = 0;
  virtual void unit_multi_turret_offsets(weapon_offsets::WeaponOffsets& offsets, const IniSection& image_section) = 0;
  // The fire coordinate of a normal or elite slot (0 to 17), and its store.
  virtual FireCoordinate fire_coordinate(const weapon_offsets::WeaponOffsets& offsets, bool elite,
                                         std::size_t slot) = 0;
  virtual void set_fire_coordinate(weapon_offsets::WeaponOffsets& offsets, bool elite, std::size_t slot,
                                   const FireCoordinate& coordinate) = 0;
  // One of the five alternate fire coordinates.
  virtual FireCoordinate alternate_coordinate(const weapon_offsets::WeaponOffsets& offsets, std::size_t entry) = 0;
  virtual void load_generic(voxel_model_plan::VoxelModelPlan& plan, object_image::ModelSlots& slots,
                            const voxel_model_plan::GenericVoxelRequest& request) = 0;
  virtual std::optional<BuildingVoxelNames> building_voxel_read_names(const IniSection& body) = 0;
  virtual void load_building(voxel_model_plan::VoxelModelPlan& plan, object_image::ModelSlots& slots,
                             const BuildingVoxelNames& names) = 0;
  virtual void unit_shp(shp_vehicle_sequence::UnitShpReadState& state, const IniSection& image_section,
                        bool turret) = 0;
  virtual void infantry_sequences(infantry_sequence::InfantrySequenceBank& bank, const IniFile& art,
                                  std::string_view image_name, const sound_ini::SoundRegistry& sounds) = 0;
  // The art section of an image as the simulation reads it, or none.
  virtual const IniSection* sim_art_section(const IniFile& art, std::string_view image_name) = 0;

  // --- Extension rules --------------------------------------------------------
  virtual void crew(onyx_crew::CrewTypeRules& crew, const IniSection& section, const SurvivorList& survivors) = 0;
  virtual void onyx_prerequisites(onyx_techno_type::OnyxPrerequisiteRules& lists, const IniSection& section,
                                  std::vector<prerequisite::Prerequisite>& base,
                                  const PrerequisiteTokenParser& parser) = 0;
  virtual void onyx_techno_rules(onyx_techno_type::OnyxTechnoTypeRules& rules, const IniSection& section,
                                 std::string_view type_name, bool is_aircraft, const ExistingResolvers& resolvers) = 0;
  virtual void parachute_anim(onyx_techno_type::OnyxTechnoTypeRules& rules, const ExistingResolvers& resolvers) = 0;
  virtual void techno_cursors(onyx_mouse_cursor::TechnoCursors& cursors, const IniSection& section,
                              const onyx_mouse_cursor::MouseCursors& catalog) = 0;
  virtual void building_cursors(onyx_mouse_cursor::TechnoCursors& cursors, const IniSection& section,
                                const onyx_mouse_cursor::MouseCursors& catalog) = 0;
  virtual void driver(onyx_driver::DriverTypeRules& driver, const IniSection& section,
                      const OperatorSetting& operators) = 0;
  virtual void bounty(onyx_bounty::BountyTypeRules& bounty, const IniSection& section) = 0;
  virtual void promotion_abilities(onyx_abilities::PromotionAbilities& abilities, const IniSection& section) = 0;
  virtual void emp(onyx_emp::EmpTypeRules& emp, const IniSection& section, const TypeKey& sparkles) = 0;
  virtual void attach_effect(onyx_warhead::AttachEffectRules& effect, const IniSection& section,
                             const TypeKey& animation) = 0;
  virtual void cloak_power(onyx_cloak_power::CloakPowerTypeRules& cloak, const IniSection& section,
                           const std::optional<std::vector<std::string>>& powered_by) = 0;
  virtual void spotlight(onyx_spotlight::SpotlightTypeRules& spotlight, const IniSection& section) = 0;
  virtual void veterancy(onyx_veterancy::VeterancyTypeRules& veterancy, const IniSection& section,
                         const TechnoKey& veteran, const TechnoKey& elite) = 0;
  virtual void production(onyx_production::ProductionTypeRules& production, const IniSection& section,
                          const std::optional<std::vector<std::string>>& cloned_at, const TechnoKey& cloned_as) = 0;
  virtual void building_production(onyx_production::ProductionTypeRules& production, const IniSection& section) = 0;
  virtual void infiltration(onyx_infiltration::InfiltrationTypeRules& infiltration, const IniSection& section,
                            const TypeKey& spy_super_weapon) = 0;
  virtual void building_ext(onyx_building_type::BuildingTypeExtRules& ext, const IniSection& section,
                            const IniSection& image_section, const BuildingExtInputs& inputs) = 0;
  virtual void academy(onyx_veterancy::AcademyTypeRules& academy, const IniSection& section,
                       const std::optional<std::vector<TechnoReference>>& types,
                       const std::optional<std::vector<TechnoReference>>& ignore) = 0;
  virtual std::optional<std::int32_t> tunnel_index(pass_processor::RulesPassProcessor& processor,
                                                   std::string_view name) = 0;
  // Reads the prism forwarding keys; true when the building is a prism tower.
  virtual bool prism_forwarding(onyx_building_type::BuildingTypeExtRules& ext, const IniSection& section,
                                std::string_view type_name, const std::optional<std::string>& rules_prism_type,
                                const std::optional<std::vector<std::string>>& targets) = 0;
  // The prism rules' support weapon slot (negative when unset) and its store.
  virtual std::int32_t prism_support_index(const onyx_building_type::BuildingTypeExtRules& ext, bool elite) = 0;
  virtual void set_prism_support_index(onyx_building_type::BuildingTypeExtRules& ext, bool elite,
                                       std::int32_t slot) = 0;
};

// The owners' own readers.
TechnoReaderHost& owned_techno_readers();

}  // namespace rules::native_processing::pass_techno
