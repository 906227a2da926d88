/*
 * Turns a parsed map into resolved terrain. The cell list comes either from the map's records
 * alone or, with a variant selector and a draw source, from a filled diamond that the records
 * overwrite. The list fixes the rectangle; the load-time sweeps then rewrite a working copy of its
 * tiles, and terrain objects and overlays are indexed by cell. One row-major loop combines these
 * with tile metadata into cells and parallel side lists, which the finishing passes turn into the
 * grid. The public entry points differ in the inputs they force before running this shared path,
 * and the order of the steps matters because the selector, the draw source and the dummy cell are
 * shared state.
 */
#include "map/resolved_terrain/grid_build.h"

#include <algorithm>
#include <span>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "map/lat.h"
#include "map/playfield.h"
#include "map/resolved_terrain/finishing_passes.h"
#include "map/resolved_terrain/recalc.h"
#include "rules/object_image.h"
#include "rules/overlay_types.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/panic.h"

namespace map::resolved_terrain::grid_build {

namespace {

using packed_overlay::OverlayEntry;
using rules::terrain_rules::LandType;
using rules::terrain_rules::TerrainRules;
using tile_metadata::TileKey;
using tile_metadata::TileMetadata;

constexpr std::int32_t kNoTile = 0xFFFF;

// Packs x into the low half and y into the high half: (3, 2) becomes 0x00020003.
std::uint32_t cell_key(std::uint32_t x, std::uint32_t y) { return (x & 0xFFFF) | ((y & 0xFFFF) << 16); }

// Trimmed of characters up to U+0020 at both ends.
std::string_view trim_fill(std::string_view text) {
  return util::ascii::trim_if(text, util::ascii::is_control_or_space);
}

// The first tile set containing the tile (the end taken in 16 bits).
std::optional<std::size_t> first_set_containing(const tileset::TilesetLookup& sets, std::int32_t tile) {
  for (std::size_t k = 0; k < sets.bounds.size(); ++k) {
    const auto& b = sets.bounds[k];
    // A set starting at 65530 with 10 tiles gets the end 4 here, so no tile matches it.
    const auto end = static_cast<std::uint16_t>(b.first_tile + b.count);
    if (tile >= b.first_tile && tile < end) return k;
  }
  return std::nullopt;
}

bool flag_of(const std::vector<bool>& flags, std::optional<std::size_t> set) {
  return set && *set < flags.size() && flags[*set];
}

// 0 without a file name, else 1 plus the variants, at most 255.
std::uint8_t tile_file_count(const tileset::TilesetLookup& sets, std::int32_t tile) {
  if (!sets.filename(tile)) return 0;
  // A tile past the variant list, or a negative one turned into a huge unsigned value, counts no
  // variants. A named file with three variants gives 4.
  const std::size_t variants = static_cast<std::size_t>(tile) < sets.variant_file_names.size()
                                   ? sets.variant_file_names[static_cast<std::size_t>(tile)].size()
                                   : 0;
  return static_cast<std::uint8_t>(std::min<std::size_t>(1 + variants, 255));
}

bool theater_is_snow(std::string_view theater_name) {
  return rules::object_image::ImageTheater::from_name(theater_name).value == 2;
}

std::optional<playfield::PlayfieldBounds> playfield_of(const map_header::MapHeader& header) {
  const util::rect::Rect local{header.local_size[0], header.local_size[1], header.local_size[2], header.local_size[3]};
  return playfield::PlayfieldBounds::from_raw_local_size(static_cast<std::int32_t>(header.width),
                                                         static_cast<std::int32_t>(header.height), local);
}

// Tallies for the report text of a build that used the selector; they have no effect on the cells.
struct VariantStats {
  std::uint64_t selector_cells = 0;
  std::uint64_t replacements = 0;
  std::uint64_t e_or_later = 0;
  std::uint8_t max_files = 1;
};

}  // namespace

// Adds the extra count of each exception that starts at or below the tile. The test uses the
// unshifted number and stops at the first later start, so the list must be in ascending order.
// With 2 extra at 100 and 3 extra at 200, tile 150 becomes 152, tile 199 becomes 201 and tile 250
// becomes 255.
std::int32_t shift_legacy_tile_index(std::int32_t tile, const tileset::TilesetLookup& sets) {
  // The sum runs unsigned so that a huge count wraps instead of overflowing a signed integer.
  std::uint32_t shifted = static_cast<std::uint32_t>(tile);
  for (const auto& exception : sets.legacy_exceptions) {
    if (tile < exception.legacy_start) break;
    shifted += static_cast<std::uint32_t>(exception.extra_count);
  }
  return static_cast<std::int32_t>(shifted);
}

namespace {

// The no-tile value must pass through unshifted, because later steps recognise it by its exact
// number.
std::int32_t shifted_record_tile(std::int32_t tile, bool shift, const theater::TheaterData* theater) {
  if (!shift || theater == nullptr || tile == kNoTile) return tile;
  return shift_legacy_tile_index(tile, theater->tilesets);
}

}  // namespace

// Keeps the records in map order and adds no fill cells. Tile numbers are shifted only when the
// map carries cell lookups, the same condition the diamond path uses.
std::vector<BuildCell> selector_free_map_cells(const map_file::MapFile& map, const theater::TheaterData* theater) {
  std::vector<BuildCell> cells = map.cells;
  const bool shift = !map.cell_lookups.empty();
  for (BuildCell& cell : cells) cell.tile_index = shifted_record_tile(cell.tile_index, shift, theater);
  return cells;
}

// Fills the diamond given by the map's Size first, then lets the map's records replace cells in
// place. The result keeps the walk order of the diamond whatever the order of the records. A zero
// side, or sides adding up to more than 1024, gives an empty list, before anything is drawn or
// stamped.
std::vector<BuildCell> materialize_map_load_cells(const map_file::MapFile& map, const theater::TheaterData* theater,
                                                  tile_variant_selector::TileVariantSelectionContext& selector,
                                                  const DrawSource& draw, const SharedCellDummy& dummy) {
  const std::int64_t w = map.header.width;
  const std::int64_t h = map.header.height;
  std::vector<BuildCell> cells;
  if (w == 0 || h == 0 || w + h > 1024) return cells;
  const bool water_fill = util::ascii::equals_ignore_case(trim_fill(map.header.fill), "water");
  const auto level = static_cast<std::uint8_t>(map.header.level);

  // Maps a coordinate to its place in the list, which serves both as the membership test for the
  // diamond and as the way to overwrite a cell without moving it.
  std::unordered_map<std::uint32_t, std::size_t> positions;
  const auto append = [&](std::int64_t x, std::int64_t y, std::int32_t tile, std::uint8_t cell_level) {
    if (x < 0 || x > 0xFFFF) util::invariant_failed("validated Size diamond x fits u16");
    if (y < 0 || y > 0xFFFF) util::invariant_failed("validated Size diamond y fits u16");
    positions[cell_key(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))] = cells.size();
    cells.push_back(BuildCell{tile, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 0, cell_level, 0});
  };

  // Row by row (x + y constant), x increasing along a row.
  std::int64_t x = 1;
  // Rows alternate between w and w - 1 cells. For w = 2 and h = 1 the walk gives (1, 2), (2, 1),
  // then (2, 2), and stops at (2, 3) because its sum 5 exceeds w + 2h = 4.
  std::int64_t y = w;
  std::int64_t remaining = w - 1;
  while (x + y <= w + 2 * h && std::abs(x - y) < w && x + y > w) {
    std::int32_t tile = 0;
    // Either branch calls the draw source once per cell in walk order, so with a stateful source a
    // different walk would give cells different tiles. Only the water fill also counts an advance
    // on the selector.
    if (water_fill) {
      selector.count_map_fill_scenario_advance();
      tile = draw(0, 3);
    } else {
      tile = draw(0, 0);
    }
    append(x, y, tile, level);
    if (remaining > 0) {
      ++x;
      --y;
      --remaining;
      continue;
    }
    const std::int64_t s = x + y;
    // The offset o is 1 when the row just finished has a sum of different parity from w, and 0
    // otherwise. It places the start of the next row and makes that row one cell shorter when it
    // is 1.
    const std::int64_t o = ((w - s) % 2 + 2) % 2;
    const std::int64_t next_x = y + o;
    const std::int64_t next_y = x + 1 - o;
    x = next_x;
    y = next_y;
    remaining = w - 1 - o;
  }
  // With w = 1 the walk ends after (1, 1), since its next position (2, 1) fails the width test.
  // The remaining diagonal cells up to (h, h) are added here with no tile and level 0.
  if (w == 1) {
    for (std::int64_t j = 2; j <= h; ++j) append(j, j, kNoTile, 0);
  }

  const auto is_diamond = [&](std::uint32_t cx, std::uint32_t cy) { return positions.contains(cell_key(cx, cy)); };
  // Misses are stamped in map order, so the dummy is left with the coordinate of the last one.
  // Lookups are preferred when present because they hold the raw coordinates, including those that
  // led to no cell.
  if (!map.cell_lookups.empty()) {
    for (const auto& lookup : map.cell_lookups) {
      if (!lookup.cell || !is_diamond(lookup.cell->first, lookup.cell->second)) {
        dummy.stamp_coord(lookup.raw_x, lookup.raw_y);
      }
    }
  } else {
    for (const BuildCell& record : map.cells) {
      if (!is_diamond(record.x, record.y)) {
        dummy.stamp_coord(static_cast<std::int16_t>(record.x), static_cast<std::int16_t>(record.y));
      }
    }
  }
  const bool shift = !map.cell_lookups.empty();
  // A record replaces the whole fill cell, its level included, and a later record for the same
  // coordinate wins. Records outside the diamond are dropped.
  for (const BuildCell& record : map.cells) {
    const auto found = positions.find(cell_key(record.x, record.y));
    if (found == positions.end()) continue;
    BuildCell& cell = cells[found->second];
    cell = record;
    cell.tile_index = shifted_record_tile(record.tile_index, shift, theater);
  }
  return cells;
}

// Theater, store, rules and overlay types may each be absent, and the steps that depend on the
// theater are then skipped or fall back to defaults. The selector decides more than variants: it
// also brings the allocation mask and the playfield test. A pending authored build leaves out the
// sweeps, terrain objects, overlays and tile animations.
ResolvedTerrainGrid build_inner(const map_file::MapFile& map, const GridBuildInputs& inputs) {
  const theater::TheaterData* theater = inputs.theater;
  const TerrainRules* rules = inputs.terrain_rules;
  GridBuildWork work;
  // Chosen before the cell list is made, because making the list may already stamp misses on this
  // dummy.
  work.dummy = inputs.shared_dummy ? *inputs.shared_dummy : SharedCellDummy();

  const std::optional<playfield::PlayfieldBounds> playfield =
      inputs.selector != nullptr ? playfield_of(map.header) : std::nullopt;

  // The cell list and the lookups by coordinate.
  const std::vector<BuildCell> list =
      inputs.selector != nullptr && inputs.draw
          ? materialize_map_load_cells(map, theater, *inputs.selector, inputs.draw, work.dummy)
          : selector_free_map_cells(map, theater);
  std::uint32_t max_x = 0;
  std::uint32_t max_y = 0;
  for (const BuildCell& cell : list) {
    max_x = std::max<std::uint32_t>(max_x, cell.x);
    max_y = std::max<std::uint32_t>(max_y, cell.y);
  }
  // The extent is the highest coordinate plus one, so a highest x of 79 gives width 80. The cap
  // keeps 65536 from wrapping to 0 in 16 bits, at the price that coordinate 65535 falls outside
  // the rectangle.
  const auto width = static_cast<std::uint16_t>(list.empty() ? 0 : std::min<std::uint32_t>(max_x + 1, 0xFFFF));
  const auto height = static_cast<std::uint16_t>(list.empty() ? 0 : std::min<std::uint32_t>(max_y + 1, 0xFFFF));
  work.width = width;
  work.height = height;
  const std::size_t cell_count = std::size_t{width} * height;

  // Per cell of the rectangle, row-major: the position of its record in the
  // list (a later record replaces an earlier one).
  constexpr std::uint32_t kNoRecord = 0xFFFFFFFF;
  const auto cell_index = [width](std::uint32_t x, std::uint32_t y) { return std::size_t{y} * width + x; };
  // A coordinate past the capped extent has no cell.
  const auto inside = [&](std::uint32_t x, std::uint32_t y) { return x < width && y < height; };
  std::vector<std::uint32_t> record_at(cell_count, kNoRecord);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (inside(list[i].x, list[i].y)) record_at[cell_index(list[i].x, list[i].y)] = static_cast<std::uint32_t>(i);
  }

  std::vector<lat::LoadCell> working;
  working.reserve(list.size());
  // The working copy runs parallel to the list, so one position serves both. The list keeps the
  // tiles as they were before the sweeps, which the source fields of each cell need.
  for (const BuildCell& cell : list) working.push_back({cell.tile_index, cell.x, cell.y, cell.sub_tile});

  // Rectangle positions without a list entry are marked unallocated. Without a selector no mask is
  // made, and such positions become ordinary clear-filled cells.
  if (inputs.selector != nullptr) {
    std::vector<bool> mask(cell_count, false);
    for (const BuildCell& cell : list) {
      if (inside(cell.x, cell.y)) mask[cell_index(cell.x, cell.y)] = true;
    }
    work.allocated = std::move(mask);
  }

  tile_metadata::TileMetadataCache cache;
  // All art lookups share one cache. The tile is cut to 16 bits for the key, so callers must rule
  // out larger numbers first or they would read another tile's entry.
  const auto metadata = [&](std::uint32_t tile, std::uint8_t sub_tile, std::uint8_t variant) -> const TileMetadata& {
    return tile_metadata::cached_tile_metadata(cache, theater, inputs.store, rules,
                                               TileKey{static_cast<std::uint16_t>(tile), sub_tile, variant});
  };

  // The load-time transition and slope fix-ups rewrite the working copy.
  std::vector<std::int16_t> lat_slopes;  // per cell; -1 for none; empty without the fix-ups
  if (inputs.lat && !inputs.pending_authored && theater != nullptr) {
    const auto& keys = theater->tile_keys;
    const lat::LatConfig config = lat::LatConfig::from_tile_keys(keys);
    // A missing ramp set is passed on as -1.
    const std::int32_t ramp_base = keys.ramp_base ? std::int32_t{*keys.ramp_base} : -1;
    const std::int32_t ramp_smooth = keys.ramp_smooth ? std::int32_t{*keys.ramp_smooth} : -1;
    const std::size_t tile_count = theater->tilesets.len();
    const lat::SlopeOfTile slope_of = [&](std::int32_t tile, std::uint8_t sub_tile) -> std::uint8_t {
      // Tiles the theater does not hold count as flat, which also keeps the 16-bit cut in the
      // metadata lookup from turning tile 65536 into tile 0.
      if (tile < 0 || tile >= 65536 || static_cast<std::size_t>(tile) >= tile_count) return 0;
      return metadata(static_cast<std::uint32_t>(tile), sub_tile, 0).slope_type;
    };
    // Rewrites the working tiles in place and returns slopes by list position. They are spread to
    // rectangle positions below, where -1 marks a cell the sweeps gave no slope.
    const std::vector<std::uint8_t> slopes =
        lat::apply_load_recalc_sweeps(working, config, ramp_base, ramp_smooth, slope_of);
    lat_slopes.assign(cell_count, -1);
    for (std::size_t i = 0; i < slopes.size() && i < working.size(); ++i) {
      if (inside(working[i].x, working[i].y)) lat_slopes[cell_index(working[i].x, working[i].y)] = slopes[i];
    }
  }

  // Terrain objects by covered cell; a later object replaces an earlier one.
  std::vector<std::optional<std::int32_t>> object_bits;  // per cell; empty without terrain object types
  if (!inputs.pending_authored && inputs.terrain_object_types) {
    object_bits.resize(cell_count);
    const bool snow = theater_is_snow(map.header.theater);
    const cell_grid::CellGrid numbering = cell_grid::CellGrid::for_extent(width, height);
    for (const auto& object : map.terrain_objects) {
      // An object at (0, 0) is ignored, before its type is even looked up.
      if (object.rx == 0 && object.ry == 0) continue;
      const auto* type = inputs.terrain_object_types(util::ascii::uppercase(object.name));
      if (type == nullptr) continue;
      const auto offsets = type->occupied_cell_offsets();
      // Two cases leave the object out: an error, which is logged, and a type without offsets,
      // which is passed over silently. Neither stops the build.
      if (!offsets) {
        util::log::warn(kLogTarget, "Cannot project map Terrain: {}", offsets.error().message());
        continue;
      }
      if (!*offsets) continue;
      for (const auto& [dx, dy] : **offsets) {
        // Offsets can push a covered cell past an edge, so the coordinate goes through the grid's
        // own numbering and is then tested against the rectangle and the mask.
        const auto coord = numbering.canonical_coord(static_cast<std::int16_t>(object.rx + dx),
                                                     static_cast<std::int16_t>(object.ry + dy));
        if (!coord || coord->first >= width || coord->second >= height) continue;
        const std::size_t i = std::size_t{coord->second} * width + coord->first;
        if (work.allocated && !(*work.allocated)[i]) continue;
        // The bits are assigned and not merged, so where footprints overlap the last object in map
        // order decides.
        object_bits[i] = type->raw_occupation_bits(snow);
      }
    }
  }

  // The overlay entries grouped by cell, each cell's in map order: cell i
  // holds overlays[overlay_start[i]] up to overlays[overlay_start[i + 1]].
  std::vector<OverlayEntry> overlays;
  std::vector<std::uint32_t> overlay_start;
  if (!inputs.pending_authored && !map.overlay_entries.empty()) {
    // A counting sort in two passes. Counts go one slot to the right, so that the running sum
    // turns them into start positions. Entries on cells 0, 2, 0 of a three-cell map give 0, 2, 0,
    // 1 and then 0, 2, 2, 3.
    overlay_start.assign(cell_count + 1, 0);
    for (const OverlayEntry& entry : map.overlay_entries) {
      if (entry.x < width && entry.y < height) ++overlay_start[cell_index(entry.x, entry.y) + 1];
    }
    for (std::size_t i = 0; i < cell_count; ++i) overlay_start[i + 1] += overlay_start[i];
    overlays.resize(overlay_start[cell_count]);
    // A separate write position per cell, so that the starts stay intact. Filling in map order
    // keeps each cell's entries in that order, and the bounds test must match the one used for
    // counting.
    std::vector<std::uint32_t> next(overlay_start.begin(), overlay_start.end() - 1);
    for (const OverlayEntry& entry : map.overlay_entries) {
      if (entry.x < width && entry.y < height) overlays[next[cell_index(entry.x, entry.y)]++] = entry;
    }
  }

  const std::int32_t clear_tile = theater != nullptr && theater->tile_keys.clear ? *theater->tile_keys.clear : 0;
  std::int32_t wood_start = -1;  // -1: no wood bridge set
  if (theater != nullptr && theater->wood_bridge_set) {
    if (const auto first = theater->tilesets.first_tile_of_set(*theater->wood_bridge_set)) wood_start = *first;
  }
  VariantStats stats;

  // These four lists grow by one entry per loop turn, so an entry's position equals y * width + x
  // in each of them. Skipping a push for one cell would shift every later cell.
  work.cells.reserve(cell_count);
  work.radar_color_valid.reserve(cell_count);
  work.damaged_radar.reserve(cell_count);
  work.cliff_back_eligible.reserve(cell_count);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t here = cell_index(x, y);
      const std::uint32_t position = record_at[here];
      const BuildCell* record = position != kNoRecord ? &list[position] : nullptr;
      // Tile and sub-tile come from the swept copy, while the level comes from the untouched
      // record.
      const std::int32_t t = record != nullptr ? working[position].tile : 0;
      const std::uint8_t s = record != nullptr ? working[position].sub_tile : 0;
      const std::uint8_t l = record != nullptr ? record->level : 0;

      // A position without a record, a negative or no-tile value, and a tile beyond the theater's
      // sets all borrow the metadata of the clear tile's first sub-tile.
      const bool clear = record == nullptr || t < 0 || t == kNoTile ||
                         (theater != nullptr && static_cast<std::size_t>(t) >= theater->tilesets.len());
      const std::uint32_t meta_tile = clear ? static_cast<std::uint32_t>(clear_tile) : static_cast<std::uint32_t>(t);
      const std::uint8_t meta_sub = clear ? 0 : s;
      // The cache's entries stay in place as it grows.
      const TileMetadata& m = metadata(meta_tile, meta_sub, 0);
      const bool entry_invalid = m.subtile_entry_valid == false;

      ResolvedTerrainCell cell;
      cell.rx = static_cast<std::uint16_t>(x);
      cell.ry = static_cast<std::uint16_t>(y);
      cell.speed_costs = m.speed_costs;
      cell.base_speed_costs = m.speed_costs;
      cell.tileset_index = m.tileset_index;
      cell.render_offset_x = m.render_offset_x;
      cell.render_offset_y = m.render_offset_y;
      cell.has_ramp = m.has_ramp;
      cell.base_ground_walk_blocked = m.ground_blocked;
      cell.base_build_blocked = m.build_blocked;
      cell.has_damaged_data = m.has_damaged_data;
      cell.land_type = m.land_type;
      cell.base_land_type = m.land_type;
      cell.slope_type = m.slope_type;
      cell.template_height = m.template_height;
      cell.height_in_pixels = m.height_in_pixels;
      cell.radar_left = m.radar_left;
      cell.radar_right = m.radar_right;
      bool radar_valid = m.subtile_entry_valid == true;

      // The variant the cell shows.
      std::uint8_t v = 0;
      if (inputs.selector != nullptr && theater != nullptr) {
        const std::uint8_t files = tile_file_count(theater->tilesets, static_cast<std::int32_t>(meta_tile));
        // Ordinary tiles need at least two files to have a choice, while clear ones go to the
        // selector even with a single file. Tiles with damaged data are kept out because their
        // variant 1 is read as the damaged art below.
        const bool eligible =
            (!entry_invalid || clear) && record != nullptr && files > 0 && (files >= 2 || clear) && !m.has_damaged_data;
        if (eligible) {
          ++stats.selector_cells;
          stats.max_files = std::max(stats.max_files, files);
          // The shared selector is called for eligible cells only, in row-major order. Changing
          // the test or the loop order changes the sequence of calls it sees.
          v = inputs.selector->select_variant(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), meta_sub,
                                              static_cast<std::int32_t>(m.template_width_cells),
                                              static_cast<std::int32_t>(m.template_height_cells), files);
          if (v != 0) ++stats.replacements;
          if (v > 4) ++stats.e_or_later;
        }
      }
      // A variant replaces radar colours and draw offsets only. Land, slope, costs and blocking
      // stay those of the base art, so the choice of variant does not alter movement.
      if (v != 0) {
        const TileMetadata& variant = metadata(meta_tile, meta_sub, v);
        cell.radar_left = variant.radar_left;
        cell.radar_right = variant.radar_right;
        radar_valid = variant.subtile_entry_valid == true;
        cell.render_offset_x = variant.render_offset_x;
        cell.render_offset_y = variant.render_offset_y;
      }

      // A slope from the sweeps outranks the one in the metadata, and 0 counts as a real answer
      // that clears the ramp. This must precede the overlay step, which takes the slope as input.
      if (!lat_slopes.empty() && lat_slopes[here] >= 0 && (!entry_invalid || clear)) {
        cell.slope_type = static_cast<std::uint8_t>(lat_slopes[here]);
        cell.has_ramp = cell.slope_type != 0;
      }

      std::optional<tile_metadata::RadarColorMetadata> damaged;
      // The second file of such a tile supplies the damaged radar colours. With one file, or an
      // invalid second one, the entry stays empty but is still pushed, to keep the lists aligned.
      if (theater != nullptr && m.has_damaged_data &&
          tile_file_count(theater->tilesets, static_cast<std::int32_t>(meta_tile)) >= 2) {
        const TileMetadata& art = metadata(meta_tile, meta_sub, 1);
        if (art.tmp_file_valid)
          damaged = tile_metadata::RadarColorMetadata{art.radar_left, art.radar_right, art.subtile_entry_valid == true};
      }

      if (!object_bits.empty() && object_bits[here]) {
        cell.terrain_object_occupation = object_bits[here];
        // Only the low three bits block: a value of 8 is stored as occupation without blocking,
        // while 5 does both.
        cell.terrain_object_blocks = (*object_bits[here] & 7) != 0;
      }

      std::optional<std::span<const OverlayEntry>> cell_overlays;
      if (!overlay_start.empty() && overlay_start[here + 1] > overlay_start[here]) {
        cell_overlays = std::span<const OverlayEntry>(overlays).subspan(overlay_start[here],
                                                                        overlay_start[here + 1] - overlay_start[here]);
      }
      const tile_metadata::OverlayEffects effects =
          tile_metadata::classify_overlay_effects(cell_overlays, inputs.overlay_types, l, cell.slope_type);

      // A real tile whose sub-tile entry is invalid is reset, unless an overlay takes the early
      // land branch. A clear cell is never reset, since its metadata is already the fallback.
      const bool reset = !clear && entry_invalid && !effects.early_land_branch;
      bool ground_blocked = m.ground_blocked;
      std::pair<bool, bool> eligible_cliff_back;
      // The reset cell becomes flat, leaves its tile set and later gets the no-tile value. Its
      // land still comes from the metadata, and it is open to the cliff-back rule only when that
      // land is Clear.
      if (reset) {
        cell.slope_type = 0;
        cell.has_ramp = false;
        cell.tileset_index = std::nullopt;
        cell.canonical_ramp = std::nullopt;
        cell.base_ground_walk_blocked = m.ground_blocked;
        cell.land_type = m.land_type;
        cell.speed_costs = m.speed_costs;
        const bool clear_land = m.land_type == as_index(LandType::Clear);
        eligible_cliff_back = {clear_land, clear_land};
      } else {
        if (!inputs.pending_authored && !clear && !effects.early_land_branch && theater != nullptr && t >= 0 &&
            t <= 0xFFFF) {
          const tileset::TileAnimAttachment* anim = theater->tilesets.tile_anim(static_cast<std::uint16_t>(t));
          // The animation belongs to one sub-tile, so a multi-cell tile creates it once and not on
          // each of its cells.
          if (anim != nullptr && anim->attaches_to == s) {
            const auto [ox, oy] = inputs.pixel_bounds.offset_to_leptons(anim->x_offset, anim->y_offset);
            // A cell spans 256 units and the 128 moves to its centre, so x = 10 gives 2688 before
            // the offset. Height is the signed level times 104: level 4 gives 416 and level 255,
            // read as -1, gives -104.
            work.tile_animations.push_back(
                TerrainTileAnimation{cell.rx, cell.ry, anim->anim, static_cast<std::int32_t>(ox + 256 * x + 128),
                                     static_cast<std::int32_t>(oy + 256 * y + 128),
                                     std::int32_t{static_cast<std::int8_t>(l)} * 104, anim->z_adjust});
          }
        }
        // Derived from the slope after the sweeps have had their say. A ramp lifts the terrain's
        // own walking block but adds a building block.
        cell.canonical_ramp = tile_metadata::canonical_ramp_from_slope_type(cell.slope_type);
        const bool ramp = cell.canonical_ramp.has_value();
        cell.base_ground_walk_blocked = ramp ? false : m.ground_blocked;
        cell.base_build_blocked = m.build_blocked || ramp;
        // Land kept by an overlay replaces the current land, costs and blocking together, with an
        // empty cost profile if none came with it. The base fields keep the tile's own values.
        if (effects.retained_land) {
          cell.speed_costs = effects.retained_land_profile.value_or(rules::terrain_rules::SpeedCostProfile{});
          ground_blocked = effects.retained_land_blocked;
          cell.land_type = as_index(*effects.retained_land);
        } else {
          cell.land_type = m.land_type;
          cell.speed_costs = m.speed_costs;
        }
        // The first flag speaks for the current land and the second for the base land. The early
        // land branch opens the first without looking at the land type.
        eligible_cliff_back = {
            effects.early_land_branch || tile_metadata::cliff_back_normal_reclass_applies(cell.land_type),
            tile_metadata::cliff_back_normal_reclass_applies(cell.base_land_type)};
      }

      // Placed after the reset because the test depends on the final slope as well as the signed
      // level.
      if (playfield) {
        cell.outside_playfield = !playfield->contains_height_aware_packed(
            {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}, static_cast<std::int8_t>(l), cell.slope_type);
      }
      if (effects.zone_present) cell.overlay_zone_type = effects.zone_value;
      cell.overlay_blocks = effects.blocks;
      // Receives the partly built cell, so the land, object and overlay fields it may read have to
      // be filled in above this call.
      cell.zone_type = recalc::zone_type_of(cell);

      const bool no_ramp = !cell.canonical_ramp.has_value();
      // A ramp cancels only the block that comes from the land. Objects and overlays block on
      // ramps too.
      cell.ground_walk_blocked = (no_ramp && ground_blocked) || cell.terrain_object_blocks || cell.overlay_blocks;
      cell.has_bridge_deck = effects.has_bridge;
      // A low bridge still counts as a deck but is not walkable as a separate layer, and an object
      // or blocking overlay closes a high one.
      cell.bridge_walkable =
          effects.has_bridge && !effects.low_bridge && !cell.terrain_object_blocks && !cell.overlay_blocks;

      // Reset and clear-filled cells keep the defaults of both permissions, as do cells built
      // without a theater.
      if (!reset && !clear && theater != nullptr) {
        const auto set = first_set_containing(theater->tilesets, static_cast<std::int32_t>(meta_tile));
        cell.accepts_smudge = flag_of(theater->tilesets.morphable, set);
        cell.allows_tiberium = flag_of(theater->tilesets.allow_tiberium, set);
      }

      // The source fields hold the record after the legacy shift but before the sweeps, with -1
      // where there was no record. The final fields hold the swept result.
      cell.source_tile_index = record != nullptr ? record->tile_index : -1;
      cell.source_sub_tile = record != nullptr ? record->sub_tile : 0;
      cell.legacy_ice_byte = record != nullptr ? record->legacy_ice_byte : 0;
      // A clear cell keeps its own number here and not the clear tile's: 0 without a record, and a
      // negative or oversized value as it was.
      cell.final_tile_index = reset ? kNoTile : t;
      cell.final_sub_tile = reset ? 0 : s;
      // The set covers 16 tiles, so a start of 500 matches 500 to 515. A start of -1 disables the
      // test.
      cell.is_wood_bridge_repair_tile = wood_start >= 0 && cell.final_tile_index != kNoTile &&
                                        cell.final_tile_index >= wood_start && cell.final_tile_index < wood_start + 16;
      cell.level = l;
      cell.filled_clear = record == nullptr;
      cell.variant = v;
      if (effects.bridge_direction) {
        cell.bridge_layer = bridge_layer::BridgeLayer{effects.deck_level, *effects.bridge_direction};
      }
      // Without a bridge direction the deck level equals the ground level, so it can be read for
      // any cell.
      cell.bridge_deck_level = cell.bridge_layer ? cell.bridge_layer->deck_level : l;

      work.cells.push_back(std::move(cell));
      work.radar_color_valid.push_back(radar_valid);
      work.damaged_radar.push_back(damaged);
      work.cliff_back_eligible.push_back(eligible_cliff_back);
    }
  }

  // Stays unset when no cell was eligible for the selector.
  if (stats.selector_cells > 0) {
    work.variant_report = fmt::format(
        "ResolvedTerrain variants: {} selector cells, {} replacements, {} e-or-later, "
        "max total files {}",
        stats.selector_cells, stats.replacements, stats.e_or_later, stats.max_files);
  }
  // The work is handed over by move and must not be read afterwards.
  return finishing_passes::finish_grid_build(std::move(work), map, inputs);
}

// No selector or draw source is set, so the grid has no allocation mask and shows the base variant
// throughout. Terrain object types are not set here either.
ResolvedTerrainGrid build(const map_file::MapFile& map, const theater::TheaterData* theater,
                          const assets::asset_manager::AssetStore* store,
                          const rules::terrain_rules::TerrainRules* terrain_rules,
                          const rules::overlay_types::OverlayTypeRegistry* overlay_types, bool lat,
                          std::uint8_t cliff_back) {
  GridBuildInputs inputs;
  inputs.theater = theater;
  inputs.store = store;
  inputs.terrain_rules = terrain_rules;
  inputs.overlay_types = overlay_types;
  inputs.lat = lat;
  inputs.cliff_back = cliff_back;
  return build_inner(map, inputs);
}

// Overrides the caller's settings for deferral, dummy and pixel bounds, so bridge stamps are not
// deferred and the grid gets a dummy of its own.
ResolvedTerrainGrid build_with_variant_selector(const map_file::MapFile& map, GridBuildInputs inputs) {
  inputs.bridge_stamps_deferred = false;
  inputs.pending_authored = false;
  inputs.shared_dummy = std::nullopt;
  inputs.pixel_bounds = {};
  return build_inner(map, inputs);
}

// Unlike the variant above, this keeps the caller's dummy, pixel bounds and bridge deferral; only
// the pending state is forced off.
ResolvedTerrainGrid build_with_variant_selector_and_shared_dummy(const map_file::MapFile& map,
                                                                 const GridBuildInputs& inputs) {
  GridBuildInputs given = inputs;
  given.pending_authored = false;
  return build_inner(map, given);
}

AuthoredTerrainFill build_pending_authored_with_variant_selector_and_shared_dummy(const map_file::MapFile& map,
                                                                                  GridBuildInputs inputs) {
  // This flag skips the authored layers within the shared path. The wrapper type keeps the
  // unfinished result from being passed as an ordinary grid by mistake.
  inputs.pending_authored = true;
  inputs.terrain_object_types = {};
  inputs.pixel_bounds = {};
  return AuthoredTerrainFill(build_inner(map, inputs));
}

util::Result<MatchTerrain> load_match_terrain(assets::asset_manager::AssetStore& store, const map_file::MapFile& map,
                                              GridBuildInputs inputs, const MatchTerrainOptions& options) {
  // The theater is loaded first because tile numbers, sets and metadata depend on it. A failure
  // returns here with the theater's name added, before any grid work.
  auto theater = util::with_context(
      theater::load_scenario_theater(store, map.header.theater, map.ini, options.prefer_retail, options.ice_pack),
      "cannot load the map's theater {}", map.header.theater);
  if (!theater) return std::unexpected(std::move(theater.error()));
  MatchTerrain terrain{std::move(*theater), {}};
  // The theater is moved into the result first and the inputs point at it there, not at the
  // emptied local. Any theater or store the caller had put in the inputs is replaced.
  inputs.theater = &terrain.theater;
  inputs.store = &store;
  terrain.grid = build_inner(map, inputs);
  return terrain;
}

}  // namespace map::resolved_terrain::grid_build
