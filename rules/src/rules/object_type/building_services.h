#pragma once

// The building service and structure keys of a techno type: super weapons,
// radar and services, factory and construction roles, capture and repair,
// occupancy of structures, walls and fences, smoke positions, radial
// indicators, gap and sensor radii.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/object_type/category.h"
#include "util/native_x87.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::object_type {

// The retail type numbers that Factory names and that factory_type knows.
inline constexpr std::int32_t kAircraftTypeNumber = 3;
inline constexpr std::int32_t kBuildingTypeNumber = 7;
inline constexpr std::int32_t kInfantryTypeNumber = 16;
inline constexpr std::int32_t kUnitTypeNumber = 40;

struct ObjectBuildingServiceKeys {
  using Coord3 = std::array<std::int32_t, 3>;
  using NativeF32Bits = util::native_x87::NativeF32Bits;

  // Super weapons and services.
  std::optional<std::string> super_weapon;
  std::optional<std::string> super_weapon2;
  bool super_weapon_per_building = false;
  bool nuke_silo = false;
  NativeF32Bits charged_anim_time = NativeF32Bits::from_bits(0x4479C000u);  // 999.0
  bool spy_sat = false;
  bool gap_generator = false;
  bool radar = false;
  bool radar_invisible = false;
  bool radar_visible = false;
  bool insignificant = false;
  bool to_protect = false;
  bool harvester = false;
  bool crate_goodie = false;
  bool carries_crate = false;  // vehicles only
  bool spawned = false;
  bool refinery = false;
  bool weeder = false;
  bool dock_unload = false;
  bool bib = false;
  bool gate = false;
  std::int32_t deploy_time = 0;       // frames
  std::int32_t gate_close_delay = 0;  // frames
  std::int32_t storage = 0;

  // Structure roles; the buildings-only keys stay false or 0 elsewhere.
  bool construction_yard = false;
  bool is_base_defense = false;
  bool hover_pad = false;
  bool is_temple = false;
  bool is_plug = false;
  std::int32_t anti_air_value = 0;
  std::int32_t anti_armor_value = 0;
  std::int32_t anti_infantry_value = 0;
  std::int32_t factory = 0;  // the retail type number
  bool weapons_factory = false;
  bool cloning = false;
  std::optional<Coord3> exit_coord;
  bool deployer = false;
  bool capturable = false;
  bool spyable = false;
  bool needs_engineer = false;
  std::optional<std::string> capture_eva_event;
  bool repairable = true;
  bool can_be_occupied = false;
  bool leave_rubble = false;
  bool crate_beneath = false;
  bool crate_beneath_is_money = false;
  bool can_occupy_fire = false;
  bool show_occupant_pips = true;
  bool bridge_repair_hut = false;
  bool laser_fence = false;
  bool laser_fence_post = false;
  bool firestorm_wall = false;

  // Positions, indicators and radii.
  Coord3 damage_smoke_offset{};
  bool dam_smk_off_scrn_rel = false;
  Coord3 destroy_smoke_offset{};
  Coord3 refinery_smoke_offset_one{};
  Coord3 refinery_smoke_offset_two{};
  Coord3 refinery_smoke_offset_three{};
  Coord3 refinery_smoke_offset_four{};
  std::int32_t refinery_smoke_frames = 25;
  bool has_radial_indicator = false;
  bool concentric_radial_indicator = false;    // buildings only
  std::int32_t gap_radius_in_cells = 0;        // the stock way: the low byte, signed
  std::int32_t super_gap_radius_in_cells = 0;  // as gap_radius_in_cells
  std::int32_t psychic_detection_radius = 0;
  bool sensor_array = false;
  bool sensors = false;
  std::uint8_t sensors_sight = 0;          // clamped to 0..255
  std::uint8_t detect_disguise_range = 0;  // clamped to 0..255

  static ObjectBuildingServiceKeys read(std::string_view id, const ini_parser::IniSection& section,
                                        ObjectCategory category);

  // The retail type number of Factory.
  std::int32_t factory_rtti() const { return factory; }
  bool has_factory() const { return factory != 0; }
  // The factory kind of Factory; nothing for a number that builds nothing.
  std::optional<FactoryType> factory_type() const;

  friend bool operator==(const ObjectBuildingServiceKeys&, const ObjectBuildingServiceKeys&) = default;
};

}  // namespace rules::object_type
