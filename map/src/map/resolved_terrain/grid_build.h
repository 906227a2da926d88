#pragma once

// The build of a match's resolved terrain grid from a parsed map: the map's
// cell records (or the map's Size diamond filled and overlaid with them),
// its [Map] header, overlays and terrain objects, the theater's tile sets
// and the tiles' TMP files become one resolved cell per cell of the map's
// rectangle. The build never fails: missing inputs give documented
// defaults and bad items are logged and skipped. The passes after the
// per-cell loop are in finishing_passes.
//
// A match load goes through load_match_terrain, which loads the map's
// theater first: a match cannot load without its theater, so that error
// reaches the caller and the build never runs without one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/map_file.h"
#include "map/resolved_terrain/grid.h"
#include "map/theater.h"
#include "map/tile_metadata.h"
#include "map/tile_variant_selector.h"
#include "rules/overlay_types.h"
#include "rules/terrain_object_type.h"
#include "rules/terrain_rules.h"
#include "util/error.h"
#include "util/pixel_conversion.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace map::resolved_terrain::grid_build {

inline constexpr std::string_view kLogTarget = "tilmark_map::map::resolved_terrain::grid_build";

using grid::ResolvedTerrainGrid;
using native_cell::SharedCellDummy;
using terrain_cell::ResolvedTerrainCell;
using terrain_cell::TerrainTileAnimation;

// A whole number from low to high inclusive: the match's scenario fill
// generator.
using DrawSource = std::function<std::int32_t(std::int32_t low, std::int32_t high)>;
// The terrain object type of an upper-case name; null when there is none.
using TerrainObjectTypes =
    std::function<const rules::terrain_object_type::TerrainObjectType*(std::string_view upper_name)>;

// Whether the overlay type of that name has a shape to draw in the theater
// of that name.
using OverlayShapeProbe = std::function<bool(std::string_view overlay_name, std::string_view theater_name)>;

// Everything a build reads besides the map. Pointers may be null; the
// selection context stands for the match's variant selector cache.
struct GridBuildInputs {
  const theater::TheaterData* theater = nullptr;
  const assets::asset_manager::AssetStore* store = nullptr;
  const rules::terrain_rules::TerrainRules* terrain_rules = nullptr;
  const rules::overlay_types::OverlayTypeRegistry* overlay_types = nullptr;
  TerrainObjectTypes terrain_object_types{};  // empty: none
  bool lat = false;                           // run the load-time transition fix-ups
  std::uint8_t cliff_back = 0;                // CliffBackImpassability; 2 turns the cliff-back pass on
  bool bridge_stamps_deferred = false;        // the caller stamps bridges itself later
  bool pending_authored = false;              // overlays and terrain objects are applied later
  DrawSource draw{};                          // empty: none
  tile_variant_selector::TileVariantSelectionContext* selector = nullptr;
  std::optional<SharedCellDummy> shared_dummy{};  // none: a new dummy
  util::pixel_conversion::PixelConversionBounds pixel_bounds{};
  // Empty: the overlay's SHP files as the store holds them.
  OverlayShapeProbe overlay_shape{};
};

// One record of a build's cell list.
using BuildCell = packed_data::MapCell;

// The map's cell records in order; with lookup records and a theater, every
// tile other than 0xFFFF shifted by the theater's legacy exceptions.
std::vector<BuildCell> selector_free_map_cells(const map_file::MapFile& map, const theater::TheaterData* theater);

// The map's Size diamond filled from the draw source, the map's records
// laid over it; records outside the diamond stamp the dummy instead.
std::vector<BuildCell> materialize_map_load_cells(const map_file::MapFile& map, const theater::TheaterData* theater,
                                                  tile_variant_selector::TileVariantSelectionContext& selector,
                                                  const DrawSource& draw, const SharedCellDummy& dummy);

// A tile index shifted by the legacy exceptions of the tile sets.
std::int32_t shift_legacy_tile_index(std::int32_t tile, const tileset::TilesetLookup& sets);

// What the per-cell loop hands to the finishing passes.
struct GridBuildWork {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<ResolvedTerrainCell> cells;      // width * height, row-major
  std::optional<std::vector<bool>> allocated;  // none: every cell allocated
  std::vector<bool> radar_color_valid;
  std::vector<std::optional<tile_metadata::RadarColorMetadata>> damaged_radar;
  // Per cell: whether the cliff-back rule may rewrite the current land and
  // the base land.
  std::vector<std::pair<bool, bool>> cliff_back_eligible;
  std::vector<TerrainTileAnimation> tile_animations;  // in creation order
  std::optional<std::string> variant_report;          // logged after the animation line
  SharedCellDummy dummy;
};

// The per-cell resolution and the finishing passes, with every input.
ResolvedTerrainGrid build_inner(const map_file::MapFile& map, const GridBuildInputs& inputs);

// Theater, store, rules, overlay types, the LAT flag and the cliff-back
// value; no terrain object types, selector or draws, a new dummy.
ResolvedTerrainGrid build(const map_file::MapFile& map, const theater::TheaterData* theater,
                          const assets::asset_manager::AssetStore* store,
                          const rules::terrain_rules::TerrainRules* terrain_rules,
                          const rules::overlay_types::OverlayTypeRegistry* overlay_types, bool lat,
                          std::uint8_t cliff_back);
// As build, with terrain object types, the draw source and the selector.
ResolvedTerrainGrid build_with_variant_selector(const map_file::MapFile& map, GridBuildInputs inputs);
// Every input as given.
ResolvedTerrainGrid build_with_variant_selector_and_shared_dummy(const map_file::MapFile& map,
                                                                 const GridBuildInputs& inputs);

// A grid built for the authored-overlay finalizer, which completes it.
class AuthoredTerrainFill {
 public:
  explicit AuthoredTerrainFill(ResolvedTerrainGrid grid) : grid_(std::move(grid)) {}
  std::pair<std::uint16_t, std::uint16_t> dimensions() const { return {grid_.width, grid_.height}; }
  ResolvedTerrainGrid into_pending_grid() && { return std::move(grid_); }

 private:
  ResolvedTerrainGrid grid_;
};

// Pending authored: no terrain object types and the default pixel bounds.
AuthoredTerrainFill build_pending_authored_with_variant_selector_and_shared_dummy(const map_file::MapFile& map,
                                                                                  GridBuildInputs inputs);

// A match's theater and the grid built on it.
struct MatchTerrain {
  theater::TheaterData theater;
  ResolvedTerrainGrid grid;
};

struct MatchTerrainOptions {
  bool prefer_retail = false;
  theater::IcePackLoader ice_pack = theater::installed_ice_pack();
};

// Loads the map's theater (the scenario load, ice pack included) and
// builds the grid on it with the store and the other inputs; the theater
// and store fields of `inputs` are ignored. A theater that cannot load is
// the error, with the map's theater name as context.
util::Result<MatchTerrain> load_match_terrain(assets::asset_manager::AssetStore& store, const map_file::MapFile& map,
                                              GridBuildInputs inputs, const MatchTerrainOptions& options = {});

}  // namespace map::resolved_terrain::grid_build
