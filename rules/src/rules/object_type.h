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
#include "rules/object_type/bound_records.h"
#include "rules/object_type/building_services.h"
#include "rules/object_type/category.h"
#include "rules/object_type/combat.h"
#include "rules/object_type/movement.h"
#include "rules/object_type/ownership.h"
#include "rules/object_type/projected.h"
#include "rules/object_type/transport.h"
#include "rules/ruleset/handles.h"
#include "rules/superweapon_type.h"

namespace rules::sound_ini {
class SoundRegistry;
}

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
  ObjectBoundRecords bound;
  // The four infiltration flags of an infantry type (its thief flags go to
  // `transport`).
  InfantryInfiltration infantry_infiltration;

  // The handles the rule set resolved from the weapon names and from
  // `debris_types`, stamped with its serial.
  ruleset::TypeWeapons type_weapons;
  ruleset::ResolvedDebris resolved_debris;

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
  // Whether the base reservation of this building writes its spacing:
  // false for other categories; the Onyx `AIBaseNormal` when given; else
  // true without `UndeploysInto`, false for a resource gatherer that names
  // one, else true unless the foundation is one cell by one cell.
  bool base_reservation_writer_eligible() const;
  // TogglePower set, and then a drain (Power negative, other than the least
  // integer) or Powered.
  bool can_toggle_power() const;
  // Factory names infantry or units, or UnitRepair or Cloning is set.
  bool has_rally_line() const;
  // The Onyx radial indicator radius when given; else GapRadiusInCells of a
  // gap generator; else the range in cells (leptons shifted right by 8)
  // when `has_range` and the range is positive; else 0.
  std::int32_t onyx_techno_radial_radius(bool has_range, std::int32_t range) const;
  // A building's sensor range in cells: with `onyx` the Onyx radius first.
  // Then a positive PsychicDetectionRadius, then a gap generator's radius
  // (the super one when `supercharged`), then a sensor array's range:
  // SensorsSight with `onyx`, else the signed CloakRadiusInCells unless
  // `suppress`. Last a cloak generator's signed CloakRadiusInCells, then
  // the range in cells when `has_range` and the range is positive, else 0.
  std::int32_t building_sensor_range(bool supercharged, bool has_range, std::int32_t range, bool onyx,
                                     bool suppress) const;
  // AllowAirstrike when set; else true without the flag, false with it and
  // without CanC4, true for CanC4 without ResourceDestination, otherwise
  // the opposite of ResourceGatherer.
  bool allows_airstrike_weapon(bool flag) const;
  // CanOccupyFire; the binding sets no occupants-fire flag of its own, so
  // the flag's part is always clear.
  bool occupants_fire() const { return building_services.can_occupy_fire; }
  // IsBaseDefense, CanBeOccupied and CanOccupyFire all set.
  bool is_battle_bunker() const;
  // Whether WallBuildSpeedCoefficient scales the type's build time: a
  // building with Wall set whose Onyx production record has its first
  // field, `cloneable`, off.
  bool wall_build_speed_applies() const;
  // Names a type it undeploys into and has a one-by-one foundation.
  bool is_1x1_with_undeploy() const;
  // MassSelectable of the building record when given, else
  // is_1x1_with_undeploy.
  bool band_selectable() const;
  // The bound turret turn rate, else ROT.
  std::int32_t secondary_turn_rate() const { return turret_rot_override.value_or(combat.rot); }
  std::size_t weapon_record_count() const { return weapon_names.size(); }
  // The name at the slot, none past the end or for an empty slot.
  std::optional<std::string_view> weapon_at(std::size_t index) const;
  std::optional<std::string_view> elite_weapon_at(std::size_t index) const;
  std::optional<std::string_view> primary() const { return weapon_at(0); }

  std::int32_t flight_level(std::int32_t fallback) const { return movement.flight_level_or(fallback); }
  std::int32_t cloaking_stages(std::int32_t fallback) const {
    return bound.cloak_power.cloak_stages.value_or(fallback);
  }
  // The forward, lateral and height offsets of a weapon slot: slots 0 to 17
  // from the eighteen slot geometries, later slots from the extra list; the
  // zero triple below 0 and past the end.
  weapon_offsets::Coordinate weapon_flh(std::int32_t slot, bool elite) const;
  // Offsets 0 to 4, then the optional sixth; the zero triple otherwise.
  weapon_offsets::Coordinate alternate_fire_flh(std::int32_t index) const;
  std::optional<weapon_offsets::Coordinate> extra_turret_offset(std::uint64_t index) const;
  std::int32_t burst_per_turret() const { return bound.weapon_offsets.burst_per_turret; }
  std::int32_t extra_turret_count() const { return bound.weapon_offsets.extra_turret_count; }
  std::optional<bool> alternate_flh_on_turret() const { return bound.weapon_offsets.alternate_flh_on_turret; }
  std::optional<bool> alternate_flh_apply_vehicle() const { return bound.weapon_offsets.alternate_flh_apply_vehicle; }

  // Records of the binding steps.
  const std::optional<onyx_abilities::PromotionAbilities>& promotion_abilities() const {
    return bound.promotion_abilities;
  }
  const std::optional<onyx_emp::EmpTypeRules>& emp_rules() const { return bound.emp; }
  const std::optional<onyx_warhead::AttachEffectRules>& self_attach_effect() const { return bound.self_attach_effect; }
  bool cloak_allowed() const { return bound.cloak_allowed; }
  std::optional<bool> aircraft_crashable_override() const { return bound.aircraft_crashable_override; }
  const std::array<util::native_x87::NativeF64Bits, 2>& onyx_curtain_modifiers() const {
    return bound.curtain_modifiers;
  }
  const onyx_techno_type::OnyxTechnoTypeRules& techno_combat() const { return bound.techno_combat; }
  const std::string& selection_group() const { return bound.selection_group; }
  const onyx_driver::DriverTypeRules& driver_rules() const { return bound.driver; }
  const onyx_crew::CrewTypeRules& crew_rules() const { return bound.crew; }
  const onyx_infiltration::InfiltrationTypeRules& infiltration_rules() const { return bound.infiltration; }
  const onyx_veterancy::VeterancyTypeRules& onyx_veterancy() const { return bound.veterancy; }
  const onyx_production::ProductionTypeRules& onyx_production() const { return bound.production; }
  const onyx_veterancy::AcademyTypeRules& academy() const { return bound.academy; }
  const onyx_cloak_power::CloakPowerTypeRules& cloak_power() const { return bound.cloak_power; }
  bool sensor_array_warn() const { return bound.cloak_power.sensor_array_warn; }
  const aircraft_trailer::AircraftTrailer& aircraft_trailer() const { return bound.aircraft_trailer; }
  const onyx_building_type::BuildingTypeExtRules& building_type_ext() const { return bound.building_type_ext; }
  const std::vector<std::string>& additional_super_weapons() const { return bound.additional_super_weapons; }
  const std::vector<object_image::ObjectImageLoad>& shp_image_loads() const { return bound.image_state.shp_loads; }
  const std::optional<std::string>& voxel_image_load() const { return bound.image_state.voxel_load; }

  // Sound and voice names of the sound binding.
  const std::vector<std::string>& voice_move() const { return bound.sounds.voice_move; }
  const std::vector<std::string>& voice_attack() const { return bound.sounds.voice_attack; }
  const std::optional<std::string>& voice_enter() const { return bound.sounds.voice_enter; }
  const std::optional<std::string>& voice_capture() const { return bound.sounds.voice_capture; }
  const std::optional<std::string>& voice_harvest() const { return bound.sounds.voice_harvest; }
  const std::optional<std::string>& voice_deploy() const { return bound.sounds.voice_deploy; }
  const std::optional<std::string>& voice_undeploy() const { return bound.sounds.voice_undeploy; }
  const std::optional<std::string>& onyx_voice_repair() const { return bound.sounds.voice_repair; }
  const std::optional<std::string>& create_sound() const { return bound.sounds.create_sound; }
  const std::optional<std::string>& damage_sound() const { return bound.sounds.damage_sound; }
  const std::optional<std::string>& mind_cleared_sound() const { return bound.sounds.mind_cleared_sound; }
  const helios_auto_death::AutoDeathTypeSettings& helios_auto_death() const { return behaviour.auto_death; }
  const std::optional<helios_passenger_deletion::PassengerDeletionSettings>& helios_passenger_deletion() const {
    return behaviour.passenger_deletion;
  }
  // Selector 0 the primary pair, any other the secondary; index 0 normal, 1
  // elite.
  const std::optional<std::string>& voice_attack_override(std::int32_t selector, std::size_t elite) const;
  // Index 0 veteran, 1 elite.
  const OnyxSoundReference& promotion_sound_override(std::size_t index) const;
  // Index 0 cloak, 1 decloak.
  const OnyxSoundReference& cloak_sound_override(std::size_t index) const;
  // Index 0 enter, 1 leave.
  const std::optional<std::string>& vehicle_thief_sound(std::size_t index) const;
  const std::vector<infantry_sequence::SequenceSound>& sequence_sounds() const { return bound.sounds.sequence_sounds; }

  // --- Binding --------------------------------------------------------------
  // Each operation replaces one group of the type's fields with a copy of
  // what it is given.

  static void bind_weapon_offsets(ObjectType& type, const weapon_offsets::WeaponOffsets& offsets) {
    type.bound.weapon_offsets = offsets;
  }
  // The EMP settings always (defaults when absent); the rest only when the
  // rules are read the Onyx way.
  static void bind_onyx_techno_rules(ObjectType& type, const std::optional<onyx_emp::EmpTypeRules>& emp,
                                     const std::optional<onyx_abilities::PromotionAbilities>& promotion,
                                     const std::optional<onyx_warhead::AttachEffectRules>& self_attach_effect,
                                     bool cloak_allowed, std::optional<std::int32_t> turret_rot_override,
                                     std::optional<bool> aircraft_crashable,
                                     const std::array<util::native_x87::NativeF64Bits, 2>& curtain_modifiers);
  static void bind_techno_combat_rules(ObjectType& type, const onyx_techno_type::OnyxTechnoTypeRules& rules) {
    type.bound.techno_combat = rules;
  }
  static void bind_selection_group(ObjectType& type, std::string_view group) {
    type.bound.selection_group = std::string(group);
  }
  static void bind_driver_rules(ObjectType& type, const onyx_driver::DriverTypeRules& rules) {
    type.bound.driver = rules;
  }
  static void bind_crew_rules(ObjectType& type, const onyx_crew::CrewTypeRules& rules) { type.bound.crew = rules; }
  static void bind_infiltration_rules(ObjectType& type, const onyx_infiltration::InfiltrationTypeRules& rules) {
    type.bound.infiltration = rules;
  }
  static void bind_onyx_veterancy(ObjectType& type, const onyx_veterancy::VeterancyTypeRules& rules) {
    type.bound.veterancy = rules;
  }
  static void bind_onyx_production(ObjectType& type, const onyx_production::ProductionTypeRules& rules) {
    type.bound.production = rules;
  }
  static void bind_academy(ObjectType& type, const onyx_veterancy::AcademyTypeRules& rules) {
    type.bound.academy = rules;
  }
  static void bind_cloak_power_rules(ObjectType& type, const onyx_cloak_power::CloakPowerTypeRules& rules) {
    type.bound.cloak_power = rules;
  }
  // The image name becomes the state's; the state is kept whole.
  static void project_image_state(ObjectType& type, const object_image::ObjectImageState& state) {
    type.image = state.image;
    type.bound.image_state = state;
  }
  static void project_aircraft_trailer(ObjectType& type, const aircraft_trailer::AircraftTrailer& trailer) {
    type.bound.aircraft_trailer = trailer;
  }
  static void project_infantry_sequence_bank(ObjectType& type, const infantry_sequence::InfantrySequenceBank& bank) {
    type.bound.infantry_sequence_bank = bank;
  }
  // The four flags are copied; each thief flag replaces the type's only when
  // it is set, and the record keeps the thief flags the type ends with.
  static void project_infantry_infiltration(ObjectType& type, const InfantryInfiltration& infiltration);
  static void bind_building_type_ext(ObjectType& type, const onyx_building_type::BuildingTypeExtRules& rules) {
    type.bound.building_type_ext = rules;
  }
  static void project_additional_super_weapons(ObjectType& type, const std::vector<std::string>& names) {
    type.bound.additional_super_weapons = names;
  }

  // Sound binding against the registry, from the type's section of the
  // projected rules (none: every value unset or empty). Unknown names are
  // dropped; the Onyx keys are read only the Onyx way.
  static void bind_order_voice_references(ObjectType& type, const ini_parser::IniSection* section,
                                          const sound_ini::SoundRegistry& sounds);
  static void bind_deploy_voice_references(ObjectType& type, const ini_parser::IniSection* section,
                                           const sound_ini::SoundRegistry& sounds);
  static void bind_scalar_sound_references(ObjectType& type, const ini_parser::IniSection* section,
                                           const sound_ini::SoundRegistry& sounds);
  // The sounds of the sequence bank's cues; empty without a bank.
  static void bind_sequence_sounds(ObjectType& type, const sound_ini::SoundRegistry& sounds);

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
  // Moves the table in; the previous one is dropped.
  static void project_resolved_weapons(ObjectType& type, ruleset::TypeWeapons weapons) {
    type.type_weapons = std::move(weapons);
  }
  // Replaces the type's copy of all six fields of the record.
  static void project_factory_owners(ObjectType& type,
                                     const native_processing::processed_type::OnyxFactoryOwners& owners) {
    type.factory_owners = owners;
  }
};

}  // namespace rules::object_type
