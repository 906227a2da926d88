#pragma once

// Processed rule types: one record per named type that the rules passes
// meet, listed by family in the order in which the retail engine allocates
// its type objects, so that a type's position in its family is the index the
// retail engine gives it. The record has no family or index of its own.
//
// Construction and lookup work on a families table: the map from family to
// that family's records in construction order. Indices only grow; a type
// keeps its index and its stored name for the life of the table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/aircraft_trailer.h"
#include "rules/airstrike.h"
#include "rules/armor.h"
#include "rules/building_extra_power.h"
#include "rules/building_light.h"
#include "rules/building_upgrade.h"
#include "rules/foundation.h"
#include "rules/gattling_type.h"
#include "rules/gunner_turrets.h"
#include "rules/hunter_seeker.h"
#include "rules/infantry_sequence.h"
#include "rules/ini_parser.h"
#include "rules/insignia_type.h"
#include "rules/locomotor_type.h"
#include "rules/native_processing/onyx_house_state.h"
#include "rules/native_processing/processed_type/factory_records.h"
#include "rules/native_processing/processed_type/read_states.h"
#include "rules/native_processing/processed_type/references.h"
#include "rules/object_image.h"
#include "rules/object_type.h"
#include "rules/onyx_abilities.h"
#include "rules/onyx_armor.h"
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
#include "rules/onyx_tiberium.h"
#include "rules/onyx_veterancy.h"
#include "rules/onyx_warhead.h"
#include "rules/particle_system_type.h"
#include "rules/particle_type.h"
#include "rules/prerequisite.h"
#include "rules/projectile_type.h"
#include "rules/recoil.h"
#include "rules/secret_lab.h"
#include "rules/shp_vehicle_sequence.h"
#include "rules/superweapon_influence.h"
#include "rules/superweapon_targeting.h"
#include "rules/superweapon_type.h"
#include "rules/terrain_object_type.h"
#include "rules/threat_coefficients.h"
#include "rules/tiberium_type.h"
#include "rules/warhead_type.h"
#include "util/native_x87.h"

namespace rules::native_processing::processed_type {

// The family of a processed type; the declared order is the stored number,
// the saved index and the order of every ordered walk of a families table.
enum class RulesTypeFamily : std::uint32_t {
  Country,
  Side,
  Overlay,
  SuperWeapon,
  Warhead,
  Smudge,
  Terrain,
  Building,
  Vehicle,
  Aircraft,
  Infantry,
  Animation,
  VoxelAnimation,
  Particle,
  ParticleSystem,
  Weapon,
  Projectile,
};

inline constexpr std::size_t kFamilyCount = 17;

inline constexpr std::array<RulesTypeFamily, kFamilyCount> kAllFamilies = {
    RulesTypeFamily::Country,        RulesTypeFamily::Side,      RulesTypeFamily::Overlay,
    RulesTypeFamily::SuperWeapon,    RulesTypeFamily::Warhead,   RulesTypeFamily::Smudge,
    RulesTypeFamily::Terrain,        RulesTypeFamily::Building,  RulesTypeFamily::Vehicle,
    RulesTypeFamily::Aircraft,       RulesTypeFamily::Infantry,  RulesTypeFamily::Animation,
    RulesTypeFamily::VoxelAnimation, RulesTypeFamily::Particle,  RulesTypeFamily::ParticleSystem,
    RulesTypeFamily::Weapon,         RulesTypeFamily::Projectile};

// The text form: the kind's name ("VoxelAnimation", "SuperWeapon", ...).
std::string_view family_name(RulesTypeFamily family);

// Building, Vehicle, Aircraft and Infantry.
constexpr bool is_techno_family(RulesTypeFamily family) {
  return family == RulesTypeFamily::Building || family == RulesTypeFamily::Vehicle ||
         family == RulesTypeFamily::Aircraft || family == RulesTypeFamily::Infantry;
}

// The techno family of an object category.
constexpr RulesTypeFamily from_object_category(object_type::ObjectCategory category) {
  switch (category) {
    case object_type::ObjectCategory::Infantry:
      return RulesTypeFamily::Infantry;
    case object_type::ObjectCategory::Vehicle:
      return RulesTypeFamily::Vehicle;
    case object_type::ObjectCategory::Aircraft:
      return RulesTypeFamily::Aircraft;
    case object_type::ObjectCategory::Building:
      break;
  }
  return RulesTypeFamily::Building;
}

// The object category of a techno family, nothing for any other family.
std::optional<object_type::ObjectCategory> object_category_of(RulesTypeFamily family);

// Stored names keep the first 24 characters of a constructed name.
inline constexpr std::size_t kStoredNameCharacters = 24;

// The first `count` characters (Unicode scalar values) of UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count);
// Character count of UTF-8 text.
std::size_t character_count(std::string_view text);

inline constexpr util::native_x87::NativeF64Bits kOne =
    util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);

constexpr std::array<util::native_x87::NativeF64Bits, 11> stock_verses() {
  std::array<util::native_x87::NativeF64Bits, 11> verses{};
  verses.fill(kOne);
  return verses;
}

// One processed type. Copies are deep; the declaration order is the saved
// order.
struct ProcessedType {
  threat_coefficients::ThreatCoefficients threat_coefficients;
  std::string native_stored_id;
  ini_parser::IniSection body;
  object_image::ObjectImageState object_image;
  std::optional<std::string> object_crush_sound;
  aircraft_trailer::AircraftTrailer aircraft_trailer;
  std::int32_t overlay_damage_levels = 1;
  bool overlay_explodes = false;
  std::optional<std::string> overlay_cell_anim;
  std::int32_t voxel_shadow_index = 0;
  std::int32_t tech_level = 255;
  std::int32_t country_color_scheme = 0;
  std::int32_t tiberium_color_scheme = 0;
  std::vector<std::string> tiberium_debris;
  tiberium_type::TiberiumImageState tiberium_image;
  onyx_tiberium::TiberiumExtRules tiberium_ext;
  std::int32_t country_side_index = -1;
  std::string country_parent;
  onyx_house_state::CountryVeterancyState country_veterancy;
  std::optional<OnyxFactoryOwners> factory_owners;
  std::optional<OnyxExplicitFactory> explicit_factory;
  std::vector<std::int32_t> side_country_members;
  std::optional<onyx_house_state::OnyxSideState> onyx_side;
  bool anim_art_read = false;
  projectile_type::ProjectileArtState projectile_art;
  std::optional<terrain_object_type::TerrainTypeReadState> terrain_type_read_state;
  foundation::Foundation building_foundation;
  std::array<std::int32_t, 3> building_target_coord_offset{};
  std::array<std::int32_t, 3> building_half_damage_smoke_location1{};
  std::array<std::int32_t, 3> building_half_damage_smoke_location2{};
  bool building_has_spotlight = false;
  building_extra_power::BuildingExtraPower building_extra_power;
  building_light::BuildingLightRules building_light;
  building_upgrade::BuildingUpgradeRules building_upgrade;
  secret_lab::SecretLabRules secret_lab;
  shp_vehicle_sequence::UnitShpReadState unit_shp;
  locomotor_type::SpeedType unit_speed_type = locomotor_type::SpeedType::Invalid;
  gunner_turrets::GunnerTurrets gunner_turrets;
  bool is_gattling = false;
  gattling_type::GattlingStages gattling_stages;
  object_type::InfantryPips infantry_pips;
  bool infantry_civilian = false;
  bool infantry_damage_sparks = false;
  object_type::InfantryInfiltration infantry_infiltration;
  object_type::InfantryArt infantry_art;
  std::optional<infantry_sequence::InfantrySequenceBank> infantry_sequence_bank;
  recoil::RecoilConfig recoil;
  airstrike::AirstrikeSettings airstrike;
  std::int32_t radial_fire_segments = 0;
  std::int32_t lepton_mind_control_offset = 70;
  std::vector<prerequisite::Prerequisite> prerequisite;
  std::vector<prerequisite::Prerequisite> prerequisite_override;
  WeaponSlots weapon_slots;
  std::array<std::int32_t, 3> du2_base_defense{};
  TechnoTypeReferences techno_references;
  WeaponReadState weapon;
  WarheadAnimReadState warhead_anim;
  std::optional<std::string> warhead_particle;
  std::array<util::native_x87::NativeF64Bits, 11> warhead_verses = stock_verses();
  std::optional<onyx_armor::OnyxWarheadVerses> onyx_verses;
  std::optional<onyx_warhead::OnyxWarheadRules> onyx_warhead;
  std::optional<onyx_emp::EmpTypeRules> emp_type;
  std::optional<onyx_abilities::PromotionAbilities> promotion_abilities;
  std::optional<onyx_warhead::AttachEffectRules> self_attach_effect;
  superweapon_influence::TechnoSuperWeaponRules super_weapon_techno;
  bool cloak_allowed = true;
  onyx_cloak_power::CloakPowerTypeRules cloak_power;
  std::optional<std::int32_t> turret_rot_override;
  onyx_spotlight::SpotlightTypeRules spotlight;
  onyx_driver::DriverTypeRules driver;
  std::string selection_group;
  onyx_bounty::BountyTypeRules bounty;
  onyx_crew::CrewTypeRules crew;
  onyx_infiltration::InfiltrationTypeRules infiltration;
  onyx_building_type::BuildingTypeExtRules building_type_ext;
  bool onyx_warhead_loaded = false;
  onyx_veterancy::VeterancyTypeRules veterancy;
  onyx_veterancy::AcademyTypeRules academy;
  onyx_production::ProductionTypeRules production;
  std::optional<bool> aircraft_crashable;
  onyx_techno_type::OnyxTechnoTypeRules techno_combat;
  onyx_mouse_cursor::TechnoCursors onyx_cursors;
  onyx_mouse_cursor::SuperWeaponCursors onyx_super_weapon_cursors;
  std::array<util::native_x87::NativeF64Bits, 2> curtain_modifiers = onyx_house_state::default_curtain_modifiers();
  armor::ArmorId armor_id;
  std::optional<std::uint64_t> holds_what;
  particle_type::ParticleReadState particle_read;
  std::optional<std::uint64_t> particle_next;
  particle_system_type::ParticleSystemBehavesLike particle_system_behavior =
      particle_system_type::ParticleSystemBehavesLike::Unknown;
  std::optional<std::string> super_weapon_weapon;
  std::optional<std::string> super_weapon_aux_building;
  std::optional<superweapon_type::SuperWeaponBuildingRequirements> super_weapon_building_requirements;
  superweapon_type::OnyxSuperWeaponAvailability super_weapon_availability;
  superweapon_influence::SuperWeaponInfluence super_weapon_influence;
  superweapon_type::OnyxSuperWeaponPresentation super_weapon_presentation;
  superweapon_targeting::OnyxSuperWeaponTargetingState super_weapon_targeting;
  superweapon_type::OnyxSuperWeaponCharge super_weapon_charge;
  superweapon_type::OnyxSuperWeaponLaunch super_weapon_launch;
  std::vector<std::string> additional_super_weapons;
  insignia_type::OnyxInsignia onyx_insignia;
  std::optional<std::string> generic_super_weapon_warhead;
  std::optional<superweapon_type::UnitDeliveryRules> unit_delivery;
  std::optional<hunter_seeker::HunterSeekerSettings> hunter_seeker;
  std::optional<std::string> particle_warhead;
  VoxelAnimTypeReferences voxel_anim_references;
  std::int32_t voxel_anim_damage = 0;
  std::array<util::native_x87::NativeF64Bits, 2> voxel_anim_angular_velocities = {
      util::native_x87::NativeF64Bits(), util::native_x87::NativeF64Bits::from_bits(0x3FC656ED1CE64946ull)};
  bool voxel_anim_read = false;
  std::array<bool, 3> voxel_anim_share_flags{};
  AnimTypeReferences anim_references;
  std::optional<std::string> shrapnel_weapon;
  std::optional<std::string> airburst_weapon;

  ProcessedType() : ProcessedType(std::string()) {}
  // A new record named `name`: the stored name is the name itself (the cut
  // to 24 characters is construction's), the section is an empty one of the
  // same name, the image name the first 24 characters; every other field its
  // starting value.
  explicit ProcessedType(std::string name);

  static constexpr std::string_view kSavedName = "ProcessedType";
  template <class V>
  void fields(V& v) {
    v.field("threat_coefficients", threat_coefficients);
    v.field("native_stored_id", native_stored_id);
    v.field("body", body);
    v.field("object_image", object_image);
    v.field("object_crush_sound", object_crush_sound);
    v.field("aircraft_trailer", aircraft_trailer);
    v.field("overlay_damage_levels", overlay_damage_levels);
    v.field("overlay_explodes", overlay_explodes);
    v.field("overlay_cell_anim", overlay_cell_anim);
    v.field("voxel_shadow_index", voxel_shadow_index);
    v.field("tech_level", tech_level);
    v.field("country_color_scheme", country_color_scheme);
    v.field("tiberium_color_scheme", tiberium_color_scheme);
    v.field("tiberium_debris", tiberium_debris);
    v.field("tiberium_image", tiberium_image);
    v.field("tiberium_ext", tiberium_ext);
    v.field("country_side_index", country_side_index);
    v.field("country_parent", country_parent);
    v.field("country_veterancy", country_veterancy);
    v.field("factory_owners", factory_owners);
    v.field("explicit_factory", explicit_factory);
    v.field("side_country_members", side_country_members);
    v.field("onyx_side", onyx_side);
    v.field("anim_art_read", anim_art_read);
    v.field("projectile_art", projectile_art);
    v.field("terrain_type_read_state", terrain_type_read_state);
    v.field("building_foundation", building_foundation);
    v.field("building_target_coord_offset", building_target_coord_offset);
    v.field("building_half_damage_smoke_location1", building_half_damage_smoke_location1);
    v.field("building_half_damage_smoke_location2", building_half_damage_smoke_location2);
    v.field("building_has_spotlight", building_has_spotlight);
    v.field("building_extra_power", building_extra_power);
    v.field("building_light", building_light);
    v.field("building_upgrade", building_upgrade);
    v.field("secret_lab", secret_lab);
    v.field("unit_shp", unit_shp);
    v.field("unit_speed_type", unit_speed_type);
    v.field("gunner_turrets", gunner_turrets);
    v.field("is_gattling", is_gattling);
    v.field("gattling_stages", gattling_stages);
    v.field("infantry_pips", infantry_pips);
    v.field("infantry_civilian", infantry_civilian);
    v.field("infantry_damage_sparks", infantry_damage_sparks);
    v.field("infantry_infiltration", infantry_infiltration);
    v.field("infantry_art", infantry_art);
    v.field("infantry_sequence_bank", infantry_sequence_bank);
    v.field("recoil", recoil);
    v.field("airstrike", airstrike);
    v.field("radial_fire_segments", radial_fire_segments);
    v.field("lepton_mind_control_offset", lepton_mind_control_offset);
    v.field("prerequisite", prerequisite);
    v.field("prerequisite_override", prerequisite_override);
    v.field("weapon_slots", weapon_slots);
    v.field("du2_base_defense", du2_base_defense);
    v.field("techno_references", techno_references);
    v.field("weapon", weapon);
    v.field("warhead_anim", warhead_anim);
    v.field("warhead_particle", warhead_particle);
    v.field("warhead_verses", warhead_verses);
    v.field("onyx_verses", onyx_verses);
    v.field("onyx_warhead", onyx_warhead);
    v.field("emp_type", emp_type);
    v.field("promotion_abilities", promotion_abilities);
    v.field("self_attach_effect", self_attach_effect);
    v.field("super_weapon_techno", super_weapon_techno);
    v.field("cloak_allowed", cloak_allowed);
    v.field("cloak_power", cloak_power);
    v.field("turret_rot_override", turret_rot_override);
    v.field("spotlight", spotlight);
    v.field("driver", driver);
    v.field("selection_group", selection_group);
    v.field("bounty", bounty);
    v.field("crew", crew);
    v.field("infiltration", infiltration);
    v.field("building_type_ext", building_type_ext);
    v.field("onyx_warhead_loaded", onyx_warhead_loaded);
    v.field("veterancy", veterancy);
    v.field("academy", academy);
    v.field("production", production);
    v.field("aircraft_crashable", aircraft_crashable);
    v.field("techno_combat", techno_combat);
    v.field("onyx_cursors", onyx_cursors);
    v.field("onyx_super_weapon_cursors", onyx_super_weapon_cursors);
    v.field("curtain_modifiers", curtain_modifiers);
    v.field("armor_id", armor_id);
    v.field("holds_what", holds_what);
    v.field("particle_read", particle_read);
    v.field("particle_next", particle_next);
    v.field("particle_system_behavior", particle_system_behavior);
    v.field("super_weapon_weapon", super_weapon_weapon);
    v.field("super_weapon_aux_building", super_weapon_aux_building);
    v.field("super_weapon_building_requirements", super_weapon_building_requirements);
    v.field("super_weapon_availability", super_weapon_availability);
    v.field("super_weapon_influence", super_weapon_influence);
    v.field("super_weapon_presentation", super_weapon_presentation);
    v.field("super_weapon_targeting", super_weapon_targeting);
    v.field("super_weapon_charge", super_weapon_charge);
    v.field("super_weapon_launch", super_weapon_launch);
    v.field("additional_super_weapons", additional_super_weapons);
    v.field("onyx_insignia", onyx_insignia);
    v.field("generic_super_weapon_warhead", generic_super_weapon_warhead);
    v.field("unit_delivery", unit_delivery);
    v.field("hunter_seeker", hunter_seeker);
    v.field("particle_warhead", particle_warhead);
    v.field("voxel_anim_references", voxel_anim_references);
    v.field("voxel_anim_damage", voxel_anim_damage);
    v.field("voxel_anim_angular_velocities", voxel_anim_angular_velocities);
    v.field("voxel_anim_read", voxel_anim_read);
    v.field("voxel_anim_share_flags", voxel_anim_share_flags);
    v.field("anim_references", anim_references);
    v.field("shrapnel_weapon", shrapnel_weapon);
    v.field("airburst_weapon", airburst_weapon);
  }
};

// The kind of a construction event: the families without Particle, so the
// number equals the family's up to VoxelAnimation and is one less from
// ParticleSystem on.
enum class NativeTypeConstructionKind : std::uint8_t {
  Country,
  Side,
  Overlay,
  SuperWeapon,
  Warhead,
  Smudge,
  Terrain,
  Building,
  Vehicle,
  Aircraft,
  Infantry,
  Animation,
  VoxelAnimation,
  ParticleSystem,
  Weapon,
  Projectile,
};

// Nothing for Particle.
std::optional<NativeTypeConstructionKind> construction_kind(RulesTypeFamily family);

struct NativeTypeConstructionEvent {
  std::string name;  // the stored name
  NativeTypeConstructionKind kind = NativeTypeConstructionKind::Country;
  friend bool operator==(const NativeTypeConstructionEvent&, const NativeTypeConstructionEvent&) = default;
};

// Each family's records in construction order. An ordered map: every walk
// goes by ascending family number, and a family with no entry has no types.
using FamiliesTable = std::map<RulesTypeFamily, std::vector<ProcessedType>>;
// (techno family, index) per constructed techno type, in construction order.
using TechnoTypeOrder = std::vector<std::pair<RulesTypeFamily, std::uint64_t>>;
using ConstructionEvents = std::vector<NativeTypeConstructionEvent>;

// The family's list, or nothing when the family has no entry.
const std::vector<ProcessedType>* family_list(const FamiliesTable& families, RulesTypeFamily family);
// The family's count (0 without an entry).
std::size_t family_count(const FamiliesTable& families, RulesTypeFamily family);

// The index of the first type of the family whose stored name equals `name`
// ignoring ASCII case. The name is compared whole, never cut.
std::optional<std::size_t> find_existing_type(const FamiliesTable& families, RulesTypeFamily family,
                                              std::string_view name);

// Finds the type or constructs it at the end of the family's list, with the
// family's starting values (by the thread's Onyx answer and the -du2 launch),
// appending techno types to the techno order and an event for every family
// but Particle. Never fails.
std::size_t find_or_construct_type(FamiliesTable& families, TechnoTypeOrder& techno_order, ConstructionEvents& events,
                                   RulesTypeFamily family, std::string_view name);
// The construction half of find_or_construct_type, for a caller that knows
// the family has no type of that name.
std::size_t construct_type(FamiliesTable& families, TechnoTypeOrder& techno_order, ConstructionEvents& events,
                           RulesTypeFamily family, std::string_view name);

// The type at `index` of the family; the family must have a list and the
// index must lie inside it.
ProcessedType& read_member(FamiliesTable& families, RulesTypeFamily family, std::size_t index);
const ProcessedType& read_member(const FamiliesTable& families, RulesTypeFamily family, std::size_t index);

// One resolution of a fixed key: absent, explicitly none, or a type's key.
struct KeyResolution {
  enum class Kind : std::uint8_t { Absent, ExplicitNone, Resolved };
  Kind kind = Kind::Absent;
  std::string key;  // for Resolved
  friend bool operator==(const KeyResolution&, const KeyResolution&) = default;
};

struct KeyFamily {
  std::string_view key;
  RulesTypeFamily family;
};
using KeyTriple = std::array<KeyFamily, 3>;

// The super weapon's ("Nuke.Payload", Weapon), ("Nuke.TakeOff", Animation),
// ("Nuke.PsiWarning", Animation).
extern const KeyTriple kSuperWeaponKeyTriple;
// The warhead's ("IonCannon.Blast", Animation), ("IonCannon.Beam",
// Animation), ("IonCannon.Warhead", Warhead).
extern const KeyTriple kWarheadKeyTriple;

// Resolves the three pairs first to last, results in the same order.
std::array<KeyResolution, 3> resolve_key_triple(const KeyTriple& triple,
                                                const std::function<KeyResolution(const KeyFamily&)>& resolver);

}  // namespace rules::native_processing::processed_type
