#pragma once

// What a tile's TMP file says about one of its cells: land, ramp, height,
// drawing offsets and radar colours, read once per (tile, sub-tile, variant)
// into a cache owned by one build or one recalculation. Land types become
// movement semantics through the terrain rules. Also the tile set permission
// query, the classification of the overlays on a cell, and the writes of
// metadata and land into a resolved cell.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/tmp_file.h"
#include "map/packed_overlay.h"
#include "map/resolved_terrain/bridge_layer.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "map/theater.h"
#include "map/tile_images.h"
#include "rules/terrain_rules.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace rules::overlay_types {
class OverlayTypeRegistry;
}

namespace map::tile_metadata {

inline constexpr std::string_view kLogTarget = "tilmark_map::map::tile_metadata";

using rules::terrain_rules::LandType;
using rules::terrain_rules::SpeedCostProfile;
using rules::terrain_rules::TerrainRules;
using tile_images::TileKey;
using Rgb = std::array<std::uint8_t, 3>;

struct TileMetadata {
  std::optional<std::uint16_t> tileset_index;
  bool has_tmp_metadata = false;
  bool tmp_file_valid = false;
  std::optional<bool> subtile_entry_valid;  // none: no TMP file was consulted
  std::uint32_t template_width_cells = 0;
  std::uint32_t template_height_cells = 0;
  std::uint8_t land_type = 0;
  std::uint8_t raw_land_type = 0;
  std::uint8_t slope_type = 0;  // 0 when the ramp type is above 20
  std::uint8_t template_height = 0;
  std::int8_t height_in_pixels = 0;
  std::int32_t render_offset_x = 0;
  std::int32_t render_offset_y = 0;
  SpeedCostProfile speed_costs;
  bool has_ramp = false;
  bool ground_blocked = false;
  bool build_blocked = false;
  Rgb radar_left{};
  Rgb radar_right{};
  bool has_damaged_data = false;
  friend bool operator==(const TileMetadata&, const TileMetadata&) = default;
};

struct RadarColorMetadata {
  Rgb left{};
  Rgb right{};
  bool valid = false;
  friend bool operator==(const RadarColorMetadata&, const RadarColorMetadata&) = default;
};

// Keyed by TileKey::packed().
using TileMetadataCache = std::unordered_map<std::uint32_t, TileMetadata>;

// The cached value, or the loaded one, inserted.
const TileMetadata& cached_tile_metadata(TileMetadataCache& cache, const theater::TheaterData* theater,
                                         const assets::asset_manager::AssetStore* store, const TerrainRules* rules,
                                         TileKey key);
TileMetadata load_tile_metadata(const theater::TheaterData* theater, const assets::asset_manager::AssetStore* store,
                                const TerrainRules* rules, TileKey key);
// As load_tile_metadata once the key's file has been read and parsed.
TileMetadata tile_metadata_from_file(const theater::TheaterData& theater, const TerrainRules* rules, TileKey key,
                                     const assets::tmp_file::TmpFile& file);
// Fills the metadata from cell `sub_tile` of the file.
void merge_tmp_file_metadata(TileMetadata& metadata, const assets::tmp_file::TmpFile& file, std::uint8_t sub_tile,
                             const TerrainRules* rules);
// Speed costs and the two flags re-derived from `land_type`, when the TMP
// gave the metadata and the land type is valid.
void apply_land_type_semantics(TileMetadata& metadata, const TerrainRules* rules);

// The first tile set whose tiles include `tile` (a set's end taken in 16
// bits); none outside every set.
std::optional<std::uint16_t> first_set_containing(const tileset::TilesetLookup& sets, std::int64_t tile);

struct TilePermissions {
  bool accepts_smudge = false;
  bool allows_tiberium = false;
  friend bool operator==(const TilePermissions&, const TilePermissions&) = default;
};
TilePermissions current_tile_permissions(const theater::TheaterData& theater, std::int32_t tile);

struct OverlayEffects {
  std::optional<SpeedCostProfile> retained_land_profile;
  bool zone_present = false;
  std::uint8_t zone_value = 0;  // 1 crushable, 2 wall, 6 rock or impassable land, 0 rubble
  std::optional<resolved_terrain::bridge_layer::BridgeDirection> bridge_direction;
  std::uint8_t deck_level = 0;
  bool early_land_branch = false;
  bool blocks = false;
  bool has_bridge = false;
  bool low_bridge = false;
  bool retained_land_blocked = false;
  std::optional<LandType> retained_land;
  friend bool operator==(const OverlayEffects&, const OverlayEffects&) = default;
};

OverlayEffects classify_overlay_effects(std::optional<std::span<const packed_overlay::OverlayEntry>> entries,
                                        const rules::overlay_types::OverlayTypeRegistry* registry, std::uint8_t level,
                                        std::uint8_t slope);

using resolved_terrain::terrain_cell::RampDirection;
using resolved_terrain::terrain_cell::ResolvedTerrainCell;

// The bare tile's values into the cell.
void apply_pristine_load_metadata(ResolvedTerrainCell& cell, const TileMetadata& metadata, bool accepts_smudge,
                                  bool allows_tiberium);
void apply_load_land_to_cell(ResolvedTerrainCell& cell, std::uint8_t land,
                             const std::optional<SpeedCostProfile>& profile, bool ground_walk_blocked);
void restore_load_base_land(ResolvedTerrainCell& cell);
// Slopes 1 to 4 are West, North, East, South.
std::optional<RampDirection> canonical_ramp_from_slope_type(std::uint8_t slope);
// Clear, Water, Beach and Ice.
bool cliff_back_normal_reclass_applies(std::uint8_t land);

}  // namespace map::tile_metadata
