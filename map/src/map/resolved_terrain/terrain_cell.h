#pragma once

// The resolved terrain of one cell: the map's tile, height, tile art data,
// land, slope, overlays, terrain objects, bridges and tubes resolved into
// what movement, pathfinding, combat, lighting and drawing read; and the
// small records the grid keeps beside its cells.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/bridge_facts.h"
#include "map/resolved_terrain/bridge_layer.h"
#include "map/tube_facts.h"
#include "rules/terrain_rules.h"

namespace map::resolved_terrain::terrain_cell {

using rules::terrain_rules::SpeedCostProfile;

// Slope types 1 to 4 as directions 0 to 3.
enum class RampDirection : std::uint8_t { West = 0, North = 1, East = 2, South = 3 };

constexpr std::optional<RampDirection> ramp_direction_of_slope(std::uint8_t slope_type) {
  if (slope_type < 1 || slope_type > 4) return std::nullopt;
  return static_cast<RampDirection>(slope_type - 1);
}

using RadarColor = std::array<std::uint8_t, 3>;  // red, green, blue

struct ResolvedTerrainCell {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  std::int32_t source_tile_index = -1;  // -1: the map has no record for the cell
  std::uint8_t source_sub_tile = 0;
  // After the load-time transition fix-ups; 0xFFFF when reset for a missing
  // tile cell, 0 without a map record.
  std::int32_t final_tile_index = 0;
  std::uint8_t final_sub_tile = 0;
  bool is_wood_bridge_repair_tile = false;
  std::uint8_t level = 0;  // signed 8-bit where combined with coordinates
  std::uint8_t legacy_ice_byte = 0;
  bool filled_clear = false;
  std::optional<std::uint16_t> tileset_index;
  std::uint8_t land_type = 0;   // a land type index, 0 to 11
  std::uint8_t slope_type = 0;  // 0 flat to 20
  std::uint8_t template_height = 0;
  std::int8_t height_in_pixels = 0;
  std::int32_t render_offset_x = 0;
  std::int32_t render_offset_y = 0;
  SpeedCostProfile speed_costs;
  bool accepts_smudge = false;
  bool allows_tiberium = false;
  std::uint8_t variant = 0;
  bool has_ramp = false;
  std::optional<RampDirection> canonical_ramp;
  bool ground_walk_blocked = false;
  bool terrain_object_blocks = false;
  std::optional<std::int32_t> terrain_object_occupation;
  bool overlay_blocks = false;
  std::optional<std::uint8_t> overlay_zone_type;
  bool outside_playfield = false;
  std::uint8_t zone_type = 0;
  bool base_ground_walk_blocked = false;
  bool base_build_blocked = false;
  std::uint8_t base_land_type = 0;
  SpeedCostProfile base_speed_costs;
  bool has_bridge_deck = false;
  bool bridge_walkable = false;
  bool bridge_transition = false;
  std::uint8_t bridge_deck_level = 0;
  std::optional<bridge_layer::BridgeLayer> bridge_layer;
  bridge_facts::BridgeCellFacts bridge_facts;
  std::optional<tube_facts::TubeId> tube_index;
  RadarColor radar_left{};
  RadarColor radar_right{};
  bool has_damaged_data = false;

  // A tube cell on the Tunnel land.
  bool is_low_bridge_tube_cell() const {
    return tube_index.has_value() &&
           land_type == rules::terrain_rules::as_index(rules::terrain_rules::LandType::Tunnel);
  }

  friend bool operator==(const ResolvedTerrainCell&, const ResolvedTerrainCell&) = default;

  static constexpr std::string_view kSavedName = "ResolvedTerrainCell";
  template <class V>
  void fields(V& v);
};

// The cell's fields in saved order, the one list behind the cell's saved
// form and the dynamic-cell recording's (`kWhole` false: the 35 that a
// recording keeps, without the coordinates, the source tile, the legacy ice
// byte, the terrain object, the playfield flag and the tube). Calls
// `f(name, r.member...)` with the member of each record given, all of which
// hold the fields under these names.
template <bool kWhole, class F, class... R>
void cell_fields(F&& f, R&... r) {
  if constexpr (kWhole) f("rx", r.rx...);
  if constexpr (kWhole) f("ry", r.ry...);
  if constexpr (kWhole) f("source_tile_index", r.source_tile_index...);
  if constexpr (kWhole) f("source_sub_tile", r.source_sub_tile...);
  f("final_tile_index", r.final_tile_index...);
  f("final_sub_tile", r.final_sub_tile...);
  f("is_wood_bridge_repair_tile", r.is_wood_bridge_repair_tile...);
  f("level", r.level...);
  if constexpr (kWhole) f("legacy_ice_byte", r.legacy_ice_byte...);
  f("filled_clear", r.filled_clear...);
  f("tileset_index", r.tileset_index...);
  f("land_type", r.land_type...);
  f("slope_type", r.slope_type...);
  f("template_height", r.template_height...);
  f("height_in_pixels", r.height_in_pixels...);
  f("render_offset_x", r.render_offset_x...);
  f("render_offset_y", r.render_offset_y...);
  f("speed_costs", r.speed_costs...);
  f("accepts_smudge", r.accepts_smudge...);
  f("allows_tiberium", r.allows_tiberium...);
  f("variant", r.variant...);
  f("has_ramp", r.has_ramp...);
  f("canonical_ramp", r.canonical_ramp...);
  f("ground_walk_blocked", r.ground_walk_blocked...);
  if constexpr (kWhole) f("terrain_object_blocks", r.terrain_object_blocks...);
  if constexpr (kWhole) f("terrain_object_occupation", r.terrain_object_occupation...);
  f("overlay_blocks", r.overlay_blocks...);
  f("overlay_zone_type", r.overlay_zone_type...);
  if constexpr (kWhole) f("outside_playfield", r.outside_playfield...);
  f("zone_type", r.zone_type...);
  f("base_ground_walk_blocked", r.base_ground_walk_blocked...);
  f("base_build_blocked", r.base_build_blocked...);
  f("base_land_type", r.base_land_type...);
  f("base_speed_costs", r.base_speed_costs...);
  f("has_bridge_deck", r.has_bridge_deck...);
  f("bridge_walkable", r.bridge_walkable...);
  f("bridge_transition", r.bridge_transition...);
  f("bridge_deck_level", r.bridge_deck_level...);
  f("bridge_layer", r.bridge_layer...);
  f("bridge_facts", r.bridge_facts...);
  if constexpr (kWhole) f("tube_index", r.tube_index...);
  f("radar_left", r.radar_left...);
  f("radar_right", r.radar_right...);
  f("has_damaged_data", r.has_damaged_data...);
}

template <class V>
void ResolvedTerrainCell::fields(V& v) {
  cell_fields<true>([&v](std::string_view name, auto& member) { v.field(name, member); }, *this);
}

// The lowest and highest level of a grid.
struct LevelSpan {
  std::int8_t min = 0;
  std::int8_t max = 0;
  friend bool operator==(LevelSpan, LevelSpan) = default;
};

struct OverlayPassability {
  bool wall = false;
  bool crushable = false;
  friend bool operator==(OverlayPassability, OverlayPassability) = default;
};

struct TerrainTileAnimation {
  std::uint16_t rx = 0;
  std::uint16_t ry = 0;
  std::string anim_name;
  std::int32_t world_x = 0;  // leptons
  std::int32_t world_y = 0;
  std::int32_t world_z = 0;
  std::int32_t z_adjust = 0;
  friend bool operator==(const TerrainTileAnimation&, const TerrainTileAnimation&) = default;

  static constexpr std::string_view kSavedName = "TerrainTileAnimation";
  template <class V>
  void fields(V& v) {
    v.field("rx", rx);
    v.field("ry", ry);
    v.field("anim_name", anim_name);
    v.field("world_x", world_x);
    v.field("world_y", world_y);
    v.field("world_z", world_z);
    v.field("z_adjust", z_adjust);
  }
};

// The draw data of one tile's cells.
struct PristineTmpHeader {
  // Per tile cell: its draw value and its damaged-data flag.
  std::vector<std::pair<std::int32_t, bool>> subtiles;
  std::uint8_t total_file_count = 1;  // 1 plus the tile's variants
  friend bool operator==(const PristineTmpHeader&, const PristineTmpHeader&) = default;
};

}  // namespace map::resolved_terrain::terrain_cell

template <>
struct util::save_codec::EnumForm<map::resolved_terrain::terrain_cell::RampDirection> {
  static constexpr std::string_view kName = "RampDirection";
  static constexpr std::array<std::string_view, 4> kVariants = {"West", "North", "East", "South"};
};
