/*
 * Turns a destroyable cliff on the map into a slope by rewriting the grid cells under it. A
 * catalog of six tile templates is built once from the theater data and read from the grid. The
 * queries recognise a cliff by comparing a cell's tile with the catalog's two cliff tiles. A
 * collapse finds the cliff's origin from the hit cell's sub-tile, empties the old cells, stamps
 * two replacement templates, reclassifies the ground behind and returns lists of the cells
 * concerned. Each stamped cell takes its identity first, then its level, then the LAT and slope
 * fix-ups, and its derived attributes last.
 */
#include "map/resolved_terrain/cliffs.h"

#include <algorithm>

#include "assets/asset_manager/asset_store.h"
#include "assets/tmp_file.h"
#include "map/resolved_terrain/cell_attributes.h"
#include "map/resolved_terrain/grid.h"
#include "util/panic.h"

namespace map::resolved_terrain::cliffs {

namespace {

using rules::terrain_rules::as_index;
using rules::terrain_rules::LandType;

// Marks a cell that shows no tile; the collapse writes it into the cells it empties.
constexpr std::int32_t kNoTile = 0xFFFF;
// Serves as the limit for a template's side and also as the last usable slot index, since both are
// stored in 8 bits.
constexpr std::uint8_t kMaxTemplateSide = 255;

// The first set (16-bit ranges) containing the tile; its two flags.
std::pair<bool, bool> owning_set_flags(const tileset::TilesetLookup& sets, std::int64_t tile) {
  for (std::size_t s = 0; s < sets.bounds.size(); ++s) {
    const auto b = sets.bounds[s];
    // The end is cut to 16 bits, so a range running past 65535 wraps: first tile 65530 with count
    // 10 ends at 4, and no tile can be both at least 65530 and below 4.
    const auto end = static_cast<std::uint16_t>(b.first_tile + b.count);
    if (tile < b.first_tile || tile >= end) continue;
    // The flag lists may be shorter than the list of ranges; a set without an entry counts as
    // false.
    const bool morphable = s < sets.morphable.size() && sets.morphable[s];
    const bool tiberium = s < sets.allow_tiberium.size() && sets.allow_tiberium[s];
    return {morphable, tiberium};
  }
  return {false, false};
}

// True from 0x8000 up. Cell coordinates are computed in wrapping 16-bit arithmetic, so one step
// left of column 0 gives 65535 and is caught here as -1.
bool negative16(std::uint16_t v) { return static_cast<std::int16_t>(v) < 0; }

// Keeps the order of first insertion. The search is linear, which suits the few dozen cells of one
// collapse.
void push_unique(std::vector<CellXY>& list, CellXY at) {
  if (std::find(list.begin(), list.end(), at) == list.end()) list.push_back(at);
}

// The index of an allocated cell at (x, y), none for a coordinate negative
// as 16 bits, a missing or an outside-playfield cell.
std::optional<std::size_t> playfield_cell(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y) {
  if (negative16(x) || negative16(y)) return std::nullopt;
  const auto index = grid.index(x, y);
  if (!index) return std::nullopt;
  const ResolvedTerrainCell* cell = grid.cells.get(*index);
  // An index the grid hands out must have a cell behind it; a gap here means the grid itself is
  // inconsistent, so it stops instead of skipping the cell.
  if (cell == nullptr) util::invariant_failed("validated real cell");
  if (cell->outside_playfield) return std::nullopt;
  return index;
}

// The old template of the cell's tile: 0 for the first cliff tile, 1 for
// the second.
std::optional<std::size_t> cliff_kind(const DestroyableCliffCatalog& catalog, const ResolvedTerrainCell& cell) {
  const std::int64_t tile = cell.final_tile_index;
  if (tile == catalog.destroyable_start) return 0;
  // Added in 64 bits, so a start of 65535 looks for 65536 and does not wrap round to tile 0.
  if (tile == std::int64_t{catalog.destroyable_start} + 1) return 1;
  return std::nullopt;
}

// One replacement template to lay down: its index in the catalog's replacements and its offset in
// cells from the cliff's origin.
struct Stamp {
  std::size_t replacement;
  std::uint16_t dx;
  std::uint16_t dy;
};
// Per cliff kind: the two replacement stamps, the origin's fixed row width
// and the debris block (columns, rows).
struct CliffShape {
  std::array<Stamp, 2> stamps;
  // Divides the hit cell's sub-tile into column and row during a collapse. It is a constant of the
  // cliff kind and is not read from the loaded template.
  std::uint8_t origin_row_width;
  std::uint16_t debris_columns;
  std::uint16_t debris_rows;
};
// Indexed by the result of cliff_kind. Kind 0 lies along x: replacement 0 at the origin,
// replacement 1 three columns on, debris 5 by 3. Kind 1 lies along y: replacement 3 at the origin,
// replacement 2 three rows on, debris 3 by 5.
constexpr std::array<CliffShape, 2> kCliffShapes = {{
    {{{{0, 0, 0}, {1, 3, 0}}}, 6, 5, 3},
    {{{{3, 0, 0}, {2, 0, 3}}}, 4, 3, 5},
}};

// Lays one replacement template with its slot 0 at (ox, oy). Each cell is finished, fix-ups and
// attributes included, before the next one is stamped, so a fix-up can reach a neighbour that a
// later step of the loop stamps again.
void stamp_replacement(ResolvedTerrainGrid& grid, const DestroyableCliffCatalog& catalog,
                       const SparseTileTemplate& tmpl, std::uint16_t ox, std::uint16_t oy, const CollapseInputs& inputs,
                       DestroyableCliffMutation& out) {
  for (std::uint32_t row = 0; row < tmpl.height; ++row) {
    const auto py = static_cast<std::uint16_t>(oy + row);
    if (negative16(py)) continue;
    for (std::uint32_t column = 0; column < tmpl.width; ++column) {
      const std::size_t i = column + std::size_t{row} * tmpl.width;
      // An empty slot leaves the map cell below it as it is.
      if (i >= tmpl.entries.size() || !tmpl.entries[i]) continue;
      const DynamicTilePrototype& entry = *tmpl.entries[i];
      const auto px = static_cast<std::uint16_t>(ox + column);
      const auto index = playfield_cell(grid, px, py);
      if (!index) continue;
      if (inputs.overlays != nullptr) inputs.overlays->clear_overlay(px, py);
      if (inputs.smudges != nullptr) inputs.smudges->clear_cell_slot(px, py);
      ResolvedTerrainCell& cell = grid.cells.at_mut(*index);
      stamp_dynamic_tile_identity(cell, tmpl.tile_id, static_cast<std::uint8_t>(i), entry);
      // Adds the new piece's height to a level from which the collapse has already taken the old
      // piece's height. A cell at level 6 under an old entry of height 4 drops to 2, and a
      // replacement entry of height 1 brings it to 3.
      grid.set_cell_level(*index, static_cast<std::uint8_t>(cell.level + entry.metadata.template_height));
      const std::array<std::pair<std::int32_t, std::int32_t>, 5> around = {{{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
      // The cell itself and its four edge neighbours, since a new tile can change which transition
      // or ramp piece fits beside it. The fix-ups read the stamped identity and level, so both
      // must be in place by now.
      for (const auto& [dx, dy] : around) {
        lat::apply_runtime_lat_slope(grid, static_cast<std::uint16_t>(px + dx), static_cast<std::uint16_t>(py + dy),
                                     catalog.lat_config, catalog.slope_config.ramp_base,
                                     catalog.slope_config.ramp_smooth, out.touched_cells);
      }
      // Runs after the fix-ups and takes its values from the stamped entry. It leaves the tile,
      // sub-tile and slope type alone, so whatever a fix-up put there stays. The cell is fetched
      // again because the fix-ups had the whole grid to change in between.
      recalc_dynamic_tile_attributes(grid.cells.at_mut(*index), entry);
      reset_radar_entries(grid, *index);
      // The cell may be listed already, by the fix-ups of a cell before it or by the other stamp.
      push_unique(out.touched_cells, {px, py});
      push_unique(out.changed_cells, {px, py});
    }
  }
}

}  // namespace

bool DestroyableCliffTile::has_image(std::uint32_t column, std::uint32_t row) const {
  // Computed in 64 bits so that large arguments cannot wrap into a valid slot. The column must be
  // below width: with width 4, column 4 of row 0 is slot 4, which is the first slot of row 1.
  const std::uint64_t i = std::uint64_t{width} * row + column;
  return i < entries.size() && entries[static_cast<std::size_t>(i)].has_value();
}

std::optional<DynamicTilePrototype> load_dynamic_tile_prototype(const theater::TheaterData& theater,
                                                                const assets::asset_manager::AssetStore& store,
                                                                const rules::terrain_rules::TerrainRules* rules,
                                                                std::int64_t tile, std::uint8_t sub_tile) {
  const tileset::TilesetLookup& sets = theater.tilesets;
  // After this test the casts of the tile to 32 and 16 bits below lose nothing.
  if (tile < 0 || tile > 0xFFFF || static_cast<std::size_t>(tile) >= sets.len()) return std::nullopt;
  if (!sets.filename(static_cast<std::int32_t>(tile))) return std::nullopt;
  DynamicTilePrototype prototype;
  prototype.metadata =
      tile_metadata::load_tile_metadata(&theater, &store, rules, {static_cast<std::uint16_t>(tile), sub_tile, 0});
  // Anything but a definite true is refused, so a sub-tile that the metadata could not confirm
  // gives no prototype.
  if (prototype.metadata.subtile_entry_valid != true) return std::nullopt;
  std::tie(prototype.accepts_smudge, prototype.allows_tiberium) = owning_set_flags(sets, tile);
  return prototype;
}

std::optional<SparseTileTemplate> load_sparse_tile_template(const theater::TheaterData& theater,
                                                            const assets::asset_manager::AssetStore& store,
                                                            const rules::terrain_rules::TerrainRules* rules,
                                                            std::int64_t tile) {
  const tileset::TilesetLookup& sets = theater.tilesets;
  if (tile < 0 || tile > 0xFFFF || static_cast<std::size_t>(tile) >= sets.len()) return std::nullopt;
  const auto name = sets.filename(static_cast<std::int32_t>(tile));
  if (!name) return std::nullopt;
  const auto bytes = store.get(*name);
  if (!bytes) return std::nullopt;
  const auto file = assets::tmp_file::TmpFile::from_bytes(*bytes);
  if (!file) return std::nullopt;
  // Checked before the sides are narrowed to 8 bits; a width of 256 would otherwise become 0.
  if (file->template_width > kMaxTemplateSide || file->template_height > kMaxTemplateSide) return std::nullopt;

  SparseTileTemplate out;
  out.tile_id = static_cast<std::uint16_t>(tile);
  out.width = static_cast<std::uint8_t>(file->template_width);
  out.height = static_cast<std::uint8_t>(file->template_height);
  out.entries.reserve(file->tiles.size());
  // The flags belong to the tile's set, so one lookup serves all slots.
  const auto [morphable, tiberium] = owning_set_flags(sets, tile);
  for (std::size_t i = 0; i < file->tiles.size(); ++i) {
    // Unusable slots are still added as empty entries, because an entry's position is its sub-tile
    // number and gives its row and column. Leaving one out would shift every later piece.
    if (!file->tiles[i] || i > kMaxTemplateSide) {
      out.entries.emplace_back();
      continue;
    }
    const auto sub_tile = static_cast<std::uint8_t>(i);
    DynamicTilePrototype prototype;
    // The file is parsed once for all its slots.
    prototype.metadata = tile_metadata::tile_metadata_from_file(theater, rules, {out.tile_id, sub_tile, 0}, *file);
    prototype.accepts_smudge = morphable;
    prototype.allows_tiberium = tiberium;
    out.entries.emplace_back(std::move(prototype));
  }
  return out;
}

// Collects all a collapse needs in advance, so that it never has to load a file. It is all or
// nothing: the collapse indexes the old and replacement templates without testing whether they
// were loaded.
std::optional<DestroyableCliffCatalog> build_destroyable_cliff_catalog(
    const theater::TheaterData* theater, const assets::asset_manager::AssetStore* store,
    const rules::terrain_rules::TerrainRules* rules) {
  if (theater == nullptr || store == nullptr) return std::nullopt;
  const auto start = theater->cliff_ranges.destroyable_cliffs;
  const auto& pieces = theater->slope_set_pieces;
  if (!start || !pieces) return std::nullopt;
  // The slope pieces are given as a set, so the set is first turned into its first tile number;
  // the cliffs already come as a tile number.
  const auto slope_start = theater->tilesets.first_tile_of_set(*pieces);
  if (!slope_start) return std::nullopt;

  DestroyableCliffCatalog catalog;
  catalog.destroyable_start = *start;
  const auto load = [&](std::int64_t tile, SparseTileTemplate& into) {
    auto loaded = load_sparse_tile_template(*theater, *store, rules, tile);
    if (!loaded) return false;
    into = std::move(*loaded);
    return true;
  };
  // The two cliff tiles are consecutive: entry 0 is the start tile and entry 1 the one after it,
  // the same numbering cliff_kind returns.
  for (std::size_t k = 0; k < catalog.old.size(); ++k) {
    if (!load(std::int64_t{*start} + static_cast<std::int64_t>(k), catalog.old[k])) return std::nullopt;
  }
  for (std::size_t k = 0; k < catalog.replacements.size(); ++k) {
    if (!load(std::int64_t{*slope_start} + static_cast<std::int64_t>(k), catalog.replacements[k])) return std::nullopt;
  }
  const auto& keys = theater->tile_keys;
  catalog.lat_config = lat::LatConfig::from_tile_keys(keys);
  // A ramp key the theater lacks is passed on as -1, which no real tile number equals.
  catalog.slope_config = {keys.ramp_base ? std::int32_t{*keys.ramp_base} : -1,
                          keys.ramp_smooth ? std::int32_t{*keys.ramp_smooth} : -1};
  return catalog;
}

// First half of a tile stamp; recalc_dynamic_tile_attributes is the second. The level is not set
// here, so the caller must set it before the second half runs.
void stamp_dynamic_tile_identity(ResolvedTerrainCell& cell, std::uint16_t tile, std::uint8_t sub_tile,
                                 const DynamicTilePrototype& prototype) {
  cell.final_tile_index = tile;
  cell.final_sub_tile = sub_tile;
  cell.is_wood_bridge_repair_tile = false;
  // The slope is part of the identity and the second half does not write it, so a caller or a
  // fix-up may replace it between the two.
  cell.slope_type = prototype.metadata.slope_type;
  cell.overlay_blocks = false;
  cell.overlay_zone_type = std::nullopt;
}

// Second half of a tile stamp. It reads the cell's level, playfield flag and terrain-object
// fields, which must be up to date, and overwrites what depends on the tile.
void recalc_dynamic_tile_attributes(ResolvedTerrainCell& cell, const DynamicTilePrototype& prototype) {
  const tile_metadata::TileMetadata& m = prototype.metadata;
  cell.speed_costs = m.speed_costs;
  // The current and the base values start out equal, as nothing but the tile itself has
  // contributed to them yet.
  cell.base_speed_costs = m.speed_costs;
  cell.tileset_index = m.tileset_index;
  cell.render_offset_x = m.render_offset_x;
  cell.render_offset_y = m.render_offset_y;
  cell.template_height = m.template_height;
  cell.height_in_pixels = m.height_in_pixels;
  cell.has_ramp = m.has_ramp;
  cell.radar_left = m.radar_left;
  cell.radar_right = m.radar_right;
  cell.has_damaged_data = m.has_damaged_data;
  cell.land_type = m.land_type;
  cell.base_land_type = m.land_type;
  cell.base_ground_walk_blocked = m.ground_blocked;
  cell.base_build_blocked = m.build_blocked;
  cell.accepts_smudge = prototype.accepts_smudge;
  cell.allows_tiberium = prototype.allows_tiberium;
  // Derived from the prototype's own slope and not from the cell's slope_type, which may have been
  // changed since the stamp.
  cell.canonical_ramp = terrain_cell::ramp_direction_of_slope(m.slope_type);
  cell.filled_clear = false;
  cell.variant = 0;
  // A terrain object standing on the cell keeps blocking it whatever the new tile allows.
  cell.ground_walk_blocked = cell.base_ground_walk_blocked || cell.terrain_object_blocks;

  // The zone rule without its overlay branch.
  if (cell.outside_playfield) {
    // The first matching case wins, so a water cell outside the playfield gets 7 and not 4. The
    // land type and speed costs tested below are the ones just copied in.
    cell.zone_type = 7;
  } else if (cell.land_type == as_index(LandType::Water)) {
    cell.zone_type = 4;
  } else if (cell.land_type == as_index(LandType::Beach)) {
    cell.zone_type = 3;
  } else if (cell.speed_costs.wheel && rules::terrain_rules::compare_speed_to_one_percent(*cell.speed_costs.wheel) !=
                                           util::native_x87::MaskedX87Ordering::Greater) {
    // A wheel cost of exactly one percent lands here too, as only Greater escapes. Without a wheel
    // cost the test is passed over.
    cell.zone_type = 6;
  } else if (cell.terrain_object_occupation) {
    // Occupation 7 gives zone 2 and any other value zone 5; a cell with no occupation value falls
    // through to 0.
    cell.zone_type = *cell.terrain_object_occupation == 7 ? 2 : 5;
  } else {
    cell.zone_type = 0;
  }

  cell.has_bridge_deck = false;
  cell.bridge_walkable = false;
  cell.bridge_transition = false;
  // Takes the cell's present level, which is why the level has to be set before this function is
  // called.
  cell.bridge_deck_level = cell.level;
  cell.bridge_layer = std::nullopt;
  cell.bridge_facts = {};
}

void reset_radar_entries(ResolvedTerrainGrid& grid, std::size_t index) {
  // Both lists are opened for writing even when the index lies beyond their end; only the element
  // write is skipped then.
  std::vector<bool>& valid = grid.radar_color_valid.write();
  if (index < valid.size()) valid[index] = true;
  auto& damaged = grid.damaged_radar_metadata.write();
  if (index < damaged.size()) damaged[index] = std::nullopt;
}

// Also false while a collapse is running, because the catalog is then held outside the grid.
bool is_destroyable_cliff(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y) {
  if (!grid.destroyable_cliff_catalog) return false;
  const ResolvedTerrainCell* cell = grid.cell(x, y);
  return cell != nullptr && cliff_kind(*grid.destroyable_cliff_catalog, *cell).has_value();
}

std::optional<DestroyableCliffTile> destroyable_cliff_tile(const ResolvedTerrainGrid& grid, std::uint16_t x,
                                                           std::uint16_t y) {
  if (!grid.destroyable_cliff_catalog) return std::nullopt;
  const ResolvedTerrainCell* cell = grid.cell(x, y);
  if (cell == nullptr) return std::nullopt;
  const auto kind = cliff_kind(*grid.destroyable_cliff_catalog, *cell);
  if (!kind) return std::nullopt;
  // The returned entries point into this template, so the result must not be kept longer than the
  // grid's catalog.
  const SparseTileTemplate& tmpl = grid.destroyable_cliff_catalog->old[*kind];
  // The width divides the sub-tile below, so a template without columns has to be turned away.
  if (tmpl.width == 0) return std::nullopt;
  const std::uint8_t s = cell->final_sub_tile;
  // Steps back from the cell to slot 0. Sub-tile 7 of a template 4 wide is column 3, row 1, so a
  // cell at (20, 10) gives the origin (17, 9).
  return DestroyableCliffTile{tmpl.entries, static_cast<std::uint16_t>(x - s % tmpl.width),
                              static_cast<std::uint16_t>(y - s / tmpl.width), tmpl.width, tmpl.height};
}

std::int8_t collapse_animation_level(const ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y) {
  if (x >= 0 && y >= 0) {
    if (const ResolvedTerrainCell* cell = grid.cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))) {
      return static_cast<std::int8_t>(cell->level);
    }
  }
  // Reached for a negative coordinate and for one without a cell. The dummy is shared, so the
  // stamp stays visible to its other readers even though the grid is const here.
  grid.stamp_dummy_cell_requested_coord(x, y);
  return grid.shared_cell_dummy.snapshot().level;
}

// Works in a fixed order: find the origin, empty the old cliff, stamp the replacements, reclassify
// the emptied cells, list the debris cells. All tests that can refuse the collapse come before the
// first change, so a refusal leaves the grid as it was.
std::optional<DestroyableCliffMutation> collapse_destroyable_cliff_terrain(ResolvedTerrainGrid& grid, std::uint16_t x,
                                                                           std::uint16_t y,
                                                                           const CollapseInputs& inputs) {
  if (!grid.destroyable_cliff_catalog) return std::nullopt;
  const ResolvedTerrainCell* target = grid.cell(x, y);
  if (target == nullptr) return std::nullopt;
  const auto kind = cliff_kind(*grid.destroyable_cliff_catalog, *target);
  if (!kind) return std::nullopt;

  // Held aside while the grid changes.
  DestroyableCliffCatalog catalog = std::move(*grid.destroyable_cliff_catalog);
  // Moving from the optional leaves it engaged with an emptied catalog, so it is reset. From here
  // on no path may return before the catalog is put back at the end.
  grid.destroyable_cliff_catalog.reset();

  const CliffShape& shape = kCliffShapes[*kind];
  // Must be read before the loop below, which sets the sub-tile of emptied cells to 0, the
  // target's included.
  const std::uint8_t s = target->final_sub_tile;
  // For kind 0, a target at (42, 31) with sub-tile 14 is column 14 % 6 = 2 and row 14 / 6 = 2, so
  // the origin is (40, 29).
  const auto ox = static_cast<std::uint16_t>(x - s % shape.origin_row_width);
  const auto oy = static_cast<std::uint16_t>(y - s / shape.origin_row_width);
  DestroyableCliffMutation out;

  const SparseTileTemplate& old = catalog.old[*kind];
  for (std::uint32_t row = 0; row < old.height; ++row) {
    for (std::uint32_t column = 0; column < old.width; ++column) {
      const std::size_t i = column + std::size_t{row} * old.width;
      if (i >= old.entries.size() || !old.entries[i]) continue;
      const auto cx = static_cast<std::uint16_t>(ox + column);
      const auto cy = static_cast<std::uint16_t>(oy + row);
      const auto index = playfield_cell(grid, cx, cy);
      if (!index) continue;
      // Listed before the tile test, so a cell under the cliff's outline counts as cleared even
      // when it now shows another tile.
      out.cleared_cells.emplace_back(cx, cy);
      const ResolvedTerrainCell& cell = grid.cells[*index];
      // Only a cell that still shows exactly this piece is emptied and lowered. Taking the old
      // height off a cell holding something else would corrupt its level.
      if (cell.final_tile_index != old.tile_id || cell.final_sub_tile != i) continue;
      ResolvedTerrainCell* writable = grid.cell_mut(cx, cy);
      if (writable == nullptr) util::invariant_failed("validated real cell");
      writable->final_tile_index = kNoTile;
      writable->final_sub_tile = 0;
      grid.set_cell_level(*index,
                          static_cast<std::uint8_t>(writable->level - old.entries[i]->metadata.template_height));
    }
  }

  // Starts only once the whole old cliff is emptied; otherwise the loop above would meet freshly
  // stamped cells. Where the stamps overlap, the later one sets the tile and both heights are
  // added.
  for (const Stamp& stamp : shape.stamps) {
    stamp_replacement(grid, catalog, catalog.replacements[stamp.replacement], static_cast<std::uint16_t>(ox + stamp.dx),
                      static_cast<std::uint16_t>(oy + stamp.dy), inputs, out);
  }

  // Comes after the stamps so that the test sees the finished slope. Without the rock semantics
  // the step is left out.
  if (inputs.cliff_back_rock) {
    for (const CellXY& at : out.cleared_cells) {
      const auto index = grid.index(at.first, at.second);
      // Each listed cell passed playfield_cell above, so its index must still be found.
      if (!index) util::invariant_failed("validated real cell");
      if (cell_attributes::reclass_cell_behind_cliff(grid, *index, *inputs.cliff_back_rock)) {
        push_unique(out.changed_cells, at);
      }
    }
  }

  // Lists the whole block without a playfield test, so it can name coordinates that have no cell;
  // collapse_animation_level gives a level for those too.
  for (std::uint16_t r = 0; r < shape.debris_rows; ++r) {
    for (std::uint16_t c = 0; c < shape.debris_columns; ++c) {
      out.animation_cells.emplace_back(static_cast<std::uint16_t>(ox + c), static_cast<std::uint16_t>(oy + r));
    }
  }

  // Gives the catalog back, so the next collapse and the cliff queries work again.
  grid.destroyable_cliff_catalog = std::move(catalog);
  return out;
}

}  // namespace map::resolved_terrain::cliffs
