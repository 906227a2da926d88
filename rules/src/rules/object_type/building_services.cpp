/*
 * Turns one INI section into a filled ObjectBuildingServiceKeys and maps its factory number to a
 * factory kind. The read starts from a default-constructed struct and mostly passes each field's
 * own default as the fallback, so the initial values in the header decide what an absent key
 * means. The category gates some keys, which keep their defaults for other types even when the
 * section sets them. File-local helpers handle the values that need more than a plain read: the
 * exit coordinate, the gap radii and the byte-sized ranges.
 */
#include "rules/object_type/building_services.h"

#include <algorithm>

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/object_type/group_keys.h"

namespace rules::object_type {

namespace {

using group_keys::read_name;

// Present only when the value holds exactly three integer fields.
std::optional<ObjectBuildingServiceKeys::Coord3> read_exit_coord(const ini_parser::IniSection& section) {
  const auto text = section.read_name("ExitCoord", 64);
  if (!text) return std::nullopt;
  // Four slots for three wanted numbers, so that a surplus field shows in the count: "1,2,3" scans
  // as 3 and is kept, while "1,2,3,4" scans as 4 and is rejected rather than cut short.
  std::array<std::int32_t, 4> fields{};
  if (ini_value::scan_int_fields(*text, fields) != 3) return std::nullopt;
  return ObjectBuildingServiceKeys::Coord3{fields[0], fields[1], fields[2]};
}

// The Onyx way reads the whole integer; the stock way keeps only the low
// byte, sign-extended, so 200 gives -56.
std::int32_t read_gap_radius(const ini_parser::IniSection& section, std::string_view key, bool onyx) {
  if (onyx) return section.read_onyx_int(key, 0);
  // The narrowing goes through unsigned types to take the low eight bits, and the last cast to
  // int8_t brings the sign back when the result widens. So 300 (0x12C) keeps 0x2C and gives 44,
  // and 256 gives 0.
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(section.read_int(key, 0))));
}

// Clamping comes before the narrowing cast; a bare cast would wrap 300 to 44, whereas this gives
// 255, and -5 gives 0.
std::uint8_t clamp_byte(std::int32_t value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

// The id parameter is unnamed because no key here depends on it. Keys are independent of each
// other, so a new one can go anywhere, but one meant for a single category needs its own check.
ObjectBuildingServiceKeys ObjectBuildingServiceKeys::read(std::string_view, const ini_parser::IniSection& section,
                                                          ObjectCategory category) {
  const bool building = category == ObjectCategory::Building;
  ObjectBuildingServiceKeys b;
  b.super_weapon = read_name(section, "SuperWeapon", 32);
  b.super_weapon2 = read_name(section, "SuperWeapon2", 32);
  b.super_weapon_per_building = section.read_bool("SuperWeaponPerBuilding", b.super_weapon_per_building);
  b.nuke_silo = section.read_bool("NukeSilo", b.nuke_silo);
  b.charged_anim_time = section.read_double_to_float("ChargedAnimTime", b.charged_anim_time);
  b.spy_sat = section.read_bool("SpySat", b.spy_sat);
  b.gap_generator = section.read_bool("GapGenerator", b.gap_generator);
  b.radar = section.read_bool("Radar", b.radar);
  b.radar_invisible = section.read_bool("RadarInvisible", b.radar_invisible);
  b.radar_visible = section.read_bool("RadarVisible", b.radar_visible);
  b.insignificant = section.read_bool("Insignificant", b.insignificant);
  b.to_protect = section.read_bool("ToProtect", b.to_protect);
  b.harvester = section.read_bool("Harvester", b.harvester);
  b.crate_goodie = section.read_bool("CrateGoodie", b.crate_goodie);
  // For other categories the key is not looked up at all, so carries_crate stays false whatever
  // the section says.
  if (category == ObjectCategory::Vehicle) b.carries_crate = section.read_bool("CarriesCrate", b.carries_crate);
  b.spawned = section.read_bool("Spawned", b.spawned);
  b.refinery = section.read_bool("Refinery", b.refinery);
  b.weeder = section.read_bool("Weeder", b.weeder);
  b.dock_unload = section.read_bool("DockUnload", b.dock_unload);
  b.bib = section.read_bool("Bib", b.bib);
  b.gate = section.read_bool("Gate", b.gate);
  // Both times are written in minutes and stored as frames at 900 to the minute, so 0.5 becomes
  // 450. The fallback is the literal 0.0 minutes, not the field's default.
  b.deploy_time = group_keys::read_frames(section, "DeployTime", 0.0);
  b.gate_close_delay = group_keys::read_frames(section, "GateCloseDelay", 0.0);
  b.storage = section.read_int("Storage", b.storage);

  b.construction_yard = section.read_bool("ConstructionYard", b.construction_yard);
  b.is_base_defense = section.read_bool("IsBaseDefense", b.is_base_defense);
  if (building) {
    b.hover_pad = section.read_bool("HoverPad", b.hover_pad);
    b.is_temple = section.read_bool("IsTemple", b.is_temple);
    b.is_plug = section.read_bool("IsPlug", b.is_plug);
    b.anti_air_value = section.read_int("AntiAirValue", b.anti_air_value);
    b.anti_armor_value = section.read_int("AntiArmorValue", b.anti_armor_value);
    b.anti_infantry_value = section.read_int("AntiInfantryValue", b.anti_infantry_value);
    // Stored as a raw type number; factory_type() later decides whether it stands for a known
    // factory kind.
    b.factory = section.read_factory("Factory", b.factory);
    b.weapons_factory = section.read_bool("WeaponsFactory", b.weapons_factory);
  }
  b.cloning = section.read_bool("Cloning", b.cloning);
  // Stays empty when the key is absent or malformed, so a reader can tell that apart from an
  // explicit 0,0,0.
  b.exit_coord = read_exit_coord(section);
  b.deployer = section.read_bool("Deployer", b.deployer);
  b.capturable = section.read_bool("Capturable", b.capturable);
  if (building) b.spyable = section.read_bool("Spyable", b.spyable);
  b.needs_engineer = section.read_bool("NeedsEngineer", b.needs_engineer);
  b.capture_eva_event = read_name(section, "CaptureEvaEvent", 100);
  b.repairable = section.read_bool("Repairable", b.repairable);
  b.can_be_occupied = section.read_bool("CanBeOccupied", b.can_be_occupied);
  if (building) {
    b.leave_rubble = section.read_bool("LeaveRubble", b.leave_rubble);
    b.crate_beneath = section.read_bool("CrateBeneath", b.crate_beneath);
    b.crate_beneath_is_money = section.read_bool("CrateBeneathIsMoney", b.crate_beneath_is_money);
  }
  b.can_occupy_fire = section.read_bool("CanOccupyFire", b.can_occupy_fire);
  b.show_occupant_pips = section.read_bool("ShowOccupantPips", b.show_occupant_pips);
  b.bridge_repair_hut = section.read_bool("BridgeRepairHut", b.bridge_repair_hut);
  b.laser_fence = section.read_bool("LaserFence", b.laser_fence);
  b.laser_fence_post = section.read_bool("LaserFencePost", b.laser_fence_post);
  b.firestorm_wall = section.read_bool("FirestormWall", b.firestorm_wall);

  b.damage_smoke_offset = section.read_coord_tokens("DamageSmokeOffset", b.damage_smoke_offset);
  b.dam_smk_off_scrn_rel = section.read_bool("DamSmkOffScrnRel", b.dam_smk_off_scrn_rel);
  b.destroy_smoke_offset = section.read_coord_tokens("DestroySmokeOffset", b.destroy_smoke_offset);
  b.refinery_smoke_offset_one = section.read_coord_tokens("RefinerySmokeOffsetOne", b.refinery_smoke_offset_one);
  b.refinery_smoke_offset_two = section.read_coord_tokens("RefinerySmokeOffsetTwo", b.refinery_smoke_offset_two);
  b.refinery_smoke_offset_three = section.read_coord_tokens("RefinerySmokeOffsetThree", b.refinery_smoke_offset_three);
  b.refinery_smoke_offset_four = section.read_coord_tokens("RefinerySmokeOffsetFour", b.refinery_smoke_offset_four);
  b.refinery_smoke_frames = section.read_int("RefinerySmokeFrames", b.refinery_smoke_frames);
  b.has_radial_indicator = section.read_bool("HasRadialIndicator", b.has_radial_indicator);
  if (building) {
    b.concentric_radial_indicator = section.read_bool("ConcentricRadialIndicator", b.concentric_radial_indicator);
  }
  // Fetched once so that both gap radii are read the same way. It comes from outside the section,
  // so the same section can give different radii under the two settings.
  const bool onyx = onyx_switch::onyx_way();
  b.gap_radius_in_cells = read_gap_radius(section, "GapRadiusInCells", onyx);
  b.super_gap_radius_in_cells = read_gap_radius(section, "SuperGapRadiusInCells", onyx);
  b.psychic_detection_radius = section.read_int("PsychicDetectionRadius", b.psychic_detection_radius);
  b.sensor_array = section.read_bool("SensorArray", b.sensor_array);
  b.sensors = section.read_bool("Sensors", b.sensors);
  // Read at full width first, then clamped to fit the byte field. The fallback here is the literal
  // 0, so changing the field's initial value in the header would not alter the result for an
  // absent key.
  b.sensors_sight = clamp_byte(section.read_int("SensorsSight", 0));
  b.detect_disguise_range = clamp_byte(section.read_int("DetectDisguiseRange", 0));
  return b;
}

// Matches only the four numbers named in the header, a narrower set than for_production_rtti,
// which also accepts 1, 2, 6 and 15.
std::optional<FactoryType> ObjectBuildingServiceKeys::factory_type() const {
  switch (factory) {
    case kAircraftTypeNumber:
      return FactoryType::AircraftType;
    case kBuildingTypeNumber:
      return FactoryType::BuildingType;
    case kInfantryTypeNumber:
      return FactoryType::InfantryType;
    case kUnitTypeNumber:
      return FactoryType::UnitType;
    // Covers 0, the default for no factory, and unlisted numbers; with 5, for example,
    // has_factory() is true yet no kind is returned.
    default:
      return std::nullopt;
  }
}

}  // namespace rules::object_type
