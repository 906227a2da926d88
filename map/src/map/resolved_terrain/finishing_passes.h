#pragma once

// The passes that finish a grid build after its per-cell loop, in this
// order: the terrain tile animations sorted into draw order; the native
// bridge stamps of the map's high-bridge overlays and the cells' bridge
// fields derived from them; the cliff-back rock rule; the tubes; the tube
// index list and the level span; the cells moved into the chunked store,
// the grid record assembled and the theater's tile ids bound; and the deck
// levels of the authored high bridges recovered from their rim tiles.
// Overlay-dependent passes are skipped when the build is pending authored.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "map/map_file.h"
#include "map/resolved_terrain/bridge_cells.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/grid_build.h"

namespace map::resolved_terrain::finishing_passes {

using grid::ResolvedTerrainGrid;
using grid_build::GridBuildInputs;
using grid_build::GridBuildWork;
using terrain_cell::TerrainTileAnimation;

// Stable, by (rx + ry, rx): back to front, one cell's animations in
// creation order.
void sort_tile_animations(std::vector<TerrainTileAnimation>& animations);

// 0 to 0 widened by every cell's signed level and by the base level (the
// fixed deck less 4) of every fixed deck whose base fits a signed byte.
terrain_cell::LevelSpan level_span_of(const std::vector<terrain_cell::ResolvedTerrainCell>& cells);

// The high-bridge stamps of the map's overlays in map order (24 and 25 one
// family, 237 and 238 the other; the first of each pair along x). With an
// overlay registry each of the four overlays stamps only when its type has
// a cell animation or a shape (probed once per build).
std::vector<bridge_cells::HighBridgeDeckStamp> collect_bridge_stamps(const map_file::MapFile& map,
                                                                     const GridBuildInputs& inputs);

// The engine's native stamps of those overlays into the build's cells, then
// every cell's bridge fields derived from its flags.
void stamp_bridge_cells(GridBuildWork& work, std::span<const bridge_cells::HighBridgeDeckStamp> stamps);
void correct_bridge_cells(GridBuildWork& work);

// Cells behind a cliff whose land (or base land) may be reclassified become
// Rock; the count of cells whose current land changed.
std::size_t apply_cliff_back_rock(GridBuildWork& work, const rules::terrain_rules::TerrainRules* rules);

// The theater's tile ids, tables and bridge rim tiles the grid keeps (the
// wood bridge rims only with a store), the rules' land speed profiles and
// the overlay passability; without a theater the empty values.
void bind_theater_tiles(ResolvedTerrainGrid& grid, const GridBuildInputs& inputs);

// Per tile of the theater below 65,536: the draw values of its TMP cells
// and its file count; a tile without a name, a file or a readable header is
// logged and left out. Empty without theater or store.
std::map<std::uint16_t, terrain_cell::PristineTmpHeader> load_native_tmp_draw_heights(
    const theater::TheaterData* theater, const assets::asset_manager::AssetStore* store);

// Whether the theater names, and the store holds, the file of every tile the
// map's cells use (none and 0xFFFF aside).
bool map_tiles_exist(const map_file::MapFile& map, const theater::TheaterData& theater,
                     const assets::asset_manager::AssetStore& store);

// The TMP draw heights and the cliff, deformation and ice catalogs, built
// afresh from the inputs (each a new change mark), and with theater, store
// and rules the bridge recalculation catalog of every registered tile; a
// grid without cells holds none of them.
void bind_tile_catalogs(ResolvedTerrainGrid& grid, const GridBuildInputs& inputs);

// Every pass in order; the grid of the build.
ResolvedTerrainGrid finish_grid_build(GridBuildWork work, const map_file::MapFile& map, const GridBuildInputs& inputs);

}  // namespace map::resolved_terrain::finishing_passes
