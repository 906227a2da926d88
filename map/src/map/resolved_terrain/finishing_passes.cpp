/*
 * Turns the working cells of a terrain build into a finished grid and binds theater, overlay and
 * tile catalogs to it. finish_grid_build sorts animations, stamps high bridges, corrects bridge
 * fields, applies cliff rock and builds tubes on the work data, then moves that data into the grid
 * and binds the catalogs. The order matters: later passes read what earlier ones wrote, and the
 * level span and tube indices are taken before the cells are moved away. Deck recovery comes last
 * because it works on the bound grid. A loaded grid takes another path, finish_loaded_assets,
 * which selects tile variants first, binds the same catalogs and then refreshes each visited cell.
 */
#include "map/resolved_terrain/finishing_passes.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "assets/asset_manager/asset_store.h"
#include "assets/shp_file.h"
#include "assets/tmp_file.h"
#include "map/resolved_terrain/bridge_flags.h"
#include "map/resolved_terrain/presentation_refresh.h"
#include "map/resolved_terrain/recalc.h"
#include "map/resolved_terrain/recalc_catalog.h"
#include "map/resolved_terrain/tubes_in_grid.h"
#include "rules/object_image.h"
#include "rules/overlay_types.h"
#include "util/log.h"

namespace map::resolved_terrain::finishing_passes {

namespace {

constexpr std::size_t kMaxOverlayTypes = 256;

// Tells whether the level four below a deck fits a signed byte. A deck of 131 gives 127 and
// passes; 132 gives 128 and does not. Callers test this before widen, which narrows its argument.
bool base_fits_byte(std::int32_t deck) { return deck - 4 >= -128 && deck - 4 <= 127; }

// The comparison runs in 32 bits and the result is then cast to a signed byte, so the level must
// already lie in -128 to 127.
void widen(terrain_cell::LevelSpan& span, std::int32_t level) {
  span.min = static_cast<std::int8_t>(std::min<std::int32_t>(span.min, level));
  span.max = static_cast<std::int8_t>(std::max<std::int32_t>(span.max, level));
}

// The position of an overlay in this table is its slot in the admission cache of
// collect_bridge_stamps. An overlay that yields a high bridge stamp must therefore be listed here,
// or the slot would lie past the end of the cache.
constexpr std::array<std::uint8_t, 4> kHighBridgeOverlays = {24, 25, 237, 238};

// The overlay's SHP files as the store holds them: the first candidate that
// reads and parses.
bool store_has_overlay_shape(const GridBuildInputs& inputs, std::string_view name, std::string_view theater_name) {
  // Without a store or a registry there is nothing to look up, so the shape counts as absent.
  if (inputs.store == nullptr || inputs.overlay_types == nullptr) return false;
  const std::string_view extension = inputs.theater != nullptr ? std::string_view(inputs.theater->extension) : "";
  const auto image_theater = rules::object_image::ImageTheater::from_name(theater_name);
  for (const std::string& file : inputs.overlay_types->shp_candidates(name, extension, image_theater)) {
    const auto bytes = inputs.store->get(file);
    // A file that is present but does not parse is passed over, and the next candidate gets its
    // turn.
    if (bytes && assets::shp_file::ShpFile::from_bytes(*bytes)) return true;
  }
  return false;
}

}  // namespace

// Lists a deck stamp for each map overlay entry that is a high bridge and whose overlay type is
// admitted, in map order. Without an overlay registry no admission test is made and every high
// bridge entry is kept.
std::vector<bridge_cells::HighBridgeDeckStamp> collect_bridge_stamps(const map_file::MapFile& map,
                                                                     const GridBuildInputs& inputs) {
  std::vector<bridge_cells::HighBridgeDeckStamp> stamps;
  // Caches the verdict per overlay type, with empty meaning not yet tested. A map with many
  // entries of one bridge overlay thus reads and parses its shape files at most once.
  std::array<std::optional<bool>, kHighBridgeOverlays.size()> admitted;
  for (const auto& entry : map.overlay_entries) {
    const auto stamp = bridge_facts::high_bridge_stamp_for_overlay(entry.overlay);
    if (!stamp) continue;
    if (const auto* registry = inputs.overlay_types) {
      const auto k =
          static_cast<std::size_t>(std::ranges::find(kHighBridgeOverlays, entry.overlay) - kHighBridgeOverlays.begin());
      if (!admitted[k]) {
        const auto* flags = registry->flags(entry.overlay);
        // A type with a non-empty cell_anim is admitted without looking for a shape file.
        if (flags != nullptr && flags->cell_anim && !flags->cell_anim->empty()) {
          admitted[k] = true;
        } else {
          const auto name = registry->name(entry.overlay);
          // A type without a name is rejected. The overlay_shape callback, when set, replaces the
          // search in the store.
          admitted[k] = name && (inputs.overlay_shape ? inputs.overlay_shape(*name, map.header.theater)
                                                      : store_has_overlay_shape(inputs, *name, map.header.theater));
        }
      }
      if (!*admitted[k]) continue;
    }
    stamps.push_back({entry.x, entry.y, stamp->first, stamp->second});
  }
  return stamps;
}

// Writes the bridge flags of each stamp into the working cells. Stamps are applied in list order.
void stamp_bridge_cells(GridBuildWork& work, std::span<const bridge_cells::HighBridgeDeckStamp> stamps) {
  // A null mask stands for a build without an allocation table.
  const std::vector<bool>* mask = work.allocated ? &*work.allocated : nullptr;
  for (const auto& stamp : stamps) {
    // A stamp whose own coordinate has no cell index is dropped whole, before any of its flags are
    // written.
    if (!native_cell::native_fixed_cell_index(work.width, work.height, work.cells.size(), mask,
                                              static_cast<std::int16_t>(stamp.x), static_cast<std::int16_t>(stamp.y))) {
      continue;
    }
    bridge_flags::apply_native_bridge_flag_stamp_to_parts(
        work.cells, work.width, work.height, mask, work.dummy,
        bridge_facts::BridgeFlagStamp::make(stamp.x, stamp.y, stamp.direction, true),
        static_cast<std::uint8_t>(stamp.family));
  }
}

// Runs over every cell after stamp_bridge_cells, so it sees the flags the stamps left. It also
// runs when stamping was deferred, but not for a pending build.
void correct_bridge_cells(GridBuildWork& work) {
  for (auto& cell : work.cells) bridge_flags::apply_stamped_bridge_fields(cell);
}

// Gives eligible cells behind a cliff the rock land type and returns how many had their current
// values changed. Cells where just the base values changed are not counted.
std::size_t apply_cliff_back_rock(GridBuildWork& work, const rules::terrain_rules::TerrainRules* rules) {
  const rules::terrain_rules::LandTypeSemantics rock = recalc::cliff_back_rock_row(rules);
  const auto& cells = work.cells;
  // Positions outside the map read as no level. The stored byte is taken as signed, so 255 reads
  // as -1.
  const recalc::LevelReader read = [&](std::int32_t x, std::int32_t y) -> std::optional<std::int8_t> {
    if (x < 0 || y < 0 || x >= work.width || y >= work.height) return std::nullopt;
    return static_cast<std::int8_t>(
        cells[static_cast<std::size_t>(y) * work.width + static_cast<std::size_t>(x)].level);
  };
  std::size_t count = 0;
  for (std::size_t i = 0; i < work.cells.size(); ++i) {
    // The two flags say separately whether the current and the base values may be turned to rock.
    // The vector runs parallel to the cells and must have an entry for each.
    const auto [current, base] = work.cliff_back_eligible[i];
    if (!current && !base) continue;
    auto& cell = work.cells[i];
    if (!recalc::is_behind_cliff(static_cast<std::int16_t>(cell.rx), static_cast<std::int16_t>(cell.ry),
                                 static_cast<std::int8_t>(cell.level), read)) {
      continue;
    }
    recalc::write_cliff_back_rock_to_cell(cell, rock, base, current);
    // When just the base values are eligible, the blocking flag and zone of the current state stay
    // as they were.
    if (!current) continue;
    // Rock replaces the land type, but a terrain object or overlay on the cell still blocks it by
    // itself. The zone is computed after this so that it is drawn from the updated cell.
    cell.ground_walk_blocked = rock.ground_blocked || cell.terrain_object_blocks || cell.overlay_blocks;
    cell.zone_type = recalc::zone_type_of(cell);
    ++count;
  }
  return count;
}

// Orders animations by rx + ry and then by rx, keeping the earlier order for equal cells. For
// example (2,1), (0,1), (1,2) have sums 3, 1, 3 and become (0,1), (1,2), (2,1).
void sort_tile_animations(std::vector<TerrainTileAnimation>& animations) {
  std::ranges::stable_sort(animations, {}, [](const TerrainTileAnimation& a) {
    return std::pair{std::uint32_t{a.rx} + std::uint32_t{a.ry}, a.rx};
  });
}

// Covers every cell level and, where it fits, the level four below each fixed deck. A cell at
// level 2 with a deck at 10 contributes 2 and 6. With no cells the default span comes back
// unchanged.
terrain_cell::LevelSpan level_span_of(const std::vector<terrain_cell::ResolvedTerrainCell>& cells) {
  terrain_cell::LevelSpan span;
  for (const auto& cell : cells) {
    widen(span, static_cast<std::int8_t>(cell.level));
    const auto& deck = cell.bridge_facts.fixed_deck_level;
    if (deck && base_fits_byte(*deck)) widen(span, *deck - 4);
  }
  return span;
}

// Sets the grid values that come from the rules, overlay registry and theater. Missing inputs give
// neutral values instead of leaving those of an earlier binding, so the grid can be bound again.
void bind_theater_tiles(ResolvedTerrainGrid& grid, const GridBuildInputs& inputs) {
  if (inputs.terrain_rules != nullptr) {
    for (std::size_t i = 0; i < grid::kLandTypes; ++i) {
      grid.land_speed_costs[i] = inputs.terrain_rules->rows[i].speed_costs;
    }
  } else {
    grid.land_speed_costs = {};
  }

  std::vector<terrain_cell::OverlayPassability> passability;
  if (inputs.overlay_types != nullptr) {
    for (std::size_t id = 0; id < kMaxOverlayTypes; ++id) {
      const auto* flags = inputs.overlay_types->flags(static_cast<std::uint8_t>(id));
      // The vector is indexed by overlay id, so it ends at the first id without flags; skipping a
      // gap would shift all later ids.
      if (flags == nullptr) break;
      passability.push_back({flags->wall, flags->crushable});
    }
  }
  grid.overlay_passability =
      util::synced::Synced<std::vector<terrain_cell::OverlayPassability>>(std::move(passability));

  const theater::TheaterData* theater = inputs.theater;
  if (theater == nullptr) {
    grid.clear_tile_id = 0;
    grid.water_tiles = {};
    grid.tile_registry_len = std::nullopt;
    grid.dummy_accepts_smudge = false;
    grid.high_bridge_rim_tiles = std::nullopt;
    grid.wood_bridge_rim_tiles = {};
    grid.bridge_set_start = std::nullopt;
    grid.wood_bridge_set_start = std::nullopt;
    return;
  }
  const auto& keys = theater->tile_keys;
  const auto& sets = theater->tilesets;
  grid.clear_tile_id = keys.clear.value_or(0);
  // A missing shore or water key becomes -1, whereas a missing clear tile falls back to tile 0.
  grid.water_tiles.shore = keys.shore ? std::int32_t{*keys.shore} : -1;
  grid.water_tiles.water_base = keys.water_base ? std::int32_t{*keys.water_base} : -1;
  grid.water_tiles.cliffs = theater->cliff_ranges;
  grid.tile_registry_len = sets.len();
  // A permission table the grid already holds is kept, so a later binding does not overwrite it.
  if (!grid.tile_burrowing_permissions) {
    // Tiles start as permitted, which is also the answer for a tile that belongs to no set.
    std::vector<bool> permissions(sets.len(), true);
    for (std::size_t tile = 0; tile < sets.len(); ++tile) {
      for (std::size_t k = 0; k < sets.bounds.size(); ++k) {
        const auto& b = sets.bounds[k];
        // The first set whose range holds the tile decides: a set starting at 10 with 5 tiles
        // covers 10 to 14. A set past the end of allow_burrowing permits it.
        if (tile < b.first_tile || tile >= static_cast<std::uint16_t>(b.first_tile + b.count)) continue;
        permissions[tile] = k >= sets.allow_burrowing.size() || sets.allow_burrowing[k];
        break;
      }
    }
    grid.tile_burrowing_permissions = std::move(permissions);
  }
  // The dummy cell takes its permission from the lookup for index 0xFFFF, which map_tiles_exist
  // also treats as no real tile.
  grid.dummy_accepts_smudge = tile_metadata::current_tile_permissions(*theater, 0xFFFF).accepts_smudge;
  grid.high_bridge_rim_tiles = theater->high_bridge_rim_tiles;
  grid.wood_bridge_rim_tiles = inputs.store != nullptr
                                   ? bridge_rim_tiles::WoodBridgeRimTiles::from_theater(*theater, *inputs.store)
                                   : bridge_rim_tiles::WoodBridgeRimTiles{};
  // Gives the first tile of a set, or nothing when the theater does not name the set.
  const auto set_start = [&](const std::optional<std::uint16_t>& set) -> std::optional<std::uint16_t> {
    return set ? sets.first_tile_of_set(*set) : std::nullopt;
  };
  grid.bridge_set_start = set_start(theater->bridge_set);
  grid.wood_bridge_set_start = set_start(theater->wood_bridge_set);
}

// Tells whether the store has a file for every tile the map uses. It stops at the first tile
// without a registered name or file, and a map with no tiles to check passes.
bool map_tiles_exist(const map_file::MapFile& map, const theater::TheaterData& theater,
                     const assets::asset_manager::AssetStore& store) {
  std::set<std::int32_t> checked;
  for (const auto& cell : grid_build::selector_free_map_cells(map, &theater)) {
    // The set remembers tiles already seen, so each distinct index costs one store lookup however
    // many cells use it.
    if (cell.tile_index == -1 || cell.tile_index == 0xFFFF || !checked.insert(cell.tile_index).second) continue;
    const auto name = theater.tilesets.filename(cell.tile_index);
    if (!name || !store.contains(*name)) return false;
  }
  return true;
}

// Reads the header fields of every registered tile file, keyed by tile index. A tile whose name,
// file or header is unavailable is logged and left out, so readers must expect missing keys.
// Without a theater or store the map is empty.
std::map<std::uint16_t, terrain_cell::PristineTmpHeader> load_native_tmp_draw_heights(
    const theater::TheaterData* theater, const assets::asset_manager::AssetStore* store) {
  std::map<std::uint16_t, terrain_cell::PristineTmpHeader> heights;
  if (theater == nullptr || store == nullptr) return heights;
  const tileset::TilesetLookup& sets = theater->tilesets;
  // The keys are 16 bits wide, so tile 65535 is the last that can be stored; going on would wrap
  // back to 0.
  constexpr std::size_t kMaxTiles = 65'536;
  constexpr std::size_t kMaxFileCount = 255;
  for (std::size_t tile = 0; tile < sets.len() && tile < kMaxTiles; ++tile) {
    const auto name = sets.filename(static_cast<std::int32_t>(tile));
    if (!name) {
      util::log::warn(grid_build::kLogTarget, "TMP draw dimensions unavailable: tile {} has no registered filename",
                      tile);
      continue;
    }
    const auto bytes = store->get(*name);
    if (!bytes) {
      util::log::warn(grid_build::kLogTarget, "TMP draw dimensions unavailable: tile {} asset {} is missing", tile,
                      *name);
      continue;
    }
    auto fields = assets::tmp_file::TmpFile::pristine_header_fields_from_bytes(*bytes);
    if (!fields) {
      util::log::warn(grid_build::kLogTarget, "TMP draw dimensions unavailable for {}: {}", *name,
                      fields.error().message());
      continue;
    }
    const std::size_t variants = tile < sets.variant_file_names.size() ? sets.variant_file_names[tile].size() : 0;
    // The file count is the main file plus its variants, capped to fit a byte: 3 variants give 4,
    // and 300 give 255.
    heights.emplace(static_cast<std::uint16_t>(tile),
                    terrain_cell::PristineTmpHeader{std::move(*fields),
                                                    static_cast<std::uint8_t>(std::min(1 + variants, kMaxFileCount))});
  }
  return heights;
}

// Builds the catalogs that need tile files and stores them in the grid, replacing earlier ones.
void bind_tile_catalogs(ResolvedTerrainGrid& grid, const GridBuildInputs& inputs) {
  using Heights = std::map<std::uint16_t, terrain_cell::PristineTmpHeader>;
  // A grid without cells gets empty catalogs, which spares it the reading of every tile file.
  if (grid.cells.len() == 0) {
    grid.native_tmp_draw_heights = util::synced::Synced<Heights>(Heights{});
    grid.destroyable_cliff_catalog.reset();
    grid.deformation_catalog.reset();
    grid.ice_catalog.reset();
    grid.bridge_recalc_catalog.reset();
    return;
  }
  grid.native_tmp_draw_heights =
      util::synced::Synced<Heights>(load_native_tmp_draw_heights(inputs.theater, inputs.store));
  grid.destroyable_cliff_catalog =
      cliffs::build_destroyable_cliff_catalog(inputs.theater, inputs.store, inputs.terrain_rules);
  grid.deformation_catalog = deformation::build_deformation_catalog(inputs.theater, inputs.store, inputs.terrain_rules);
  grid.ice_catalog = ice::build_ice_catalog(inputs.theater, inputs.store, inputs.terrain_rules);
  // This catalog needs the theater, store and rules together; if one is absent the pointer is
  // null, so users of it must test for that. It covers all registered tiles, not just those on the
  // map, unlike the one used during loading.
  grid.bridge_recalc_catalog = inputs.theater != nullptr && inputs.store != nullptr && inputs.terrain_rules != nullptr
                                   ? recalc_catalog::BridgeRecalcCatalog::for_tiles(
                                         *inputs.theater, *inputs.store, *inputs.terrain_rules, inputs.lat,
                                         inputs.cliff_back, recalc_catalog::registered_tiles(*inputs.theater))
                                   : nullptr;
}

}  // namespace map::resolved_terrain::finishing_passes

namespace map::resolved_terrain {

// The catalog binding of the build, also run by a saved-terrain restore. The
// bridge catalog starts with a fresh variant table of its own.
void grid::ResolvedTerrainGrid::bind_asset_catalogs(const theater::TheaterData* theater,
                                                    const assets::asset_manager::AssetStore* store,
                                                    const rules::terrain_rules::TerrainRules* rules,
                                                    const rules::overlay_types::OverlayTypeRegistry* overlays,
                                                    bool lat_on, std::uint8_t cliff_back_mode) {
  // The other inputs keep their defaults, since neither binding function reads them.
  const grid_build::GridBuildInputs inputs{.theater = theater,
                                           .store = store,
                                           .terrain_rules = rules,
                                           .overlay_types = overlays,
                                           .lat = lat_on,
                                           .cliff_back = cliff_back_mode};
  finishing_passes::bind_theater_tiles(*this, inputs);
  finishing_passes::bind_tile_catalogs(*this, inputs);
}

// Restores asset-based data on a loaded grid in three steps: select a variant for each allocated
// cell, bind the catalogs, then refresh each visited cell from the selections. An error in the
// first step returns before anything is bound; one in the last leaves the catalogs bound and
// earlier cells refreshed.
std::expected<void, util::Error> grid::ResolvedTerrainGrid::finish_loaded_assets(
    const theater::TheaterData& theater, const assets::asset_manager::AssetStore& store,
    const rules::terrain_rules::TerrainRules& rules, const rules::overlay_types::OverlayTypeRegistry* overlays,
    bool lat_on, std::uint8_t cliff_back_mode, std::int32_t size_width,
    tile_variant_selector::TileVariantSelectionContext& selector) {
  // This catalog lives for the length of the call and is limited to tiles of allocated cells. It
  // holds the selections that the refresh below reads, so it must not be swapped for the grid's
  // own, newly bound catalog.
  const auto catalog = recalc_catalog::BridgeRecalcCatalog::for_tiles(
      theater, store, rules, lat_on, cliff_back_mode, recalc_catalog::allocated_cell_tiles(*this, theater));
  const std::uint16_t clear = theater.tile_keys.clear.value_or(0);

  std::vector<std::size_t> visited;
  // One host wraps the caller's selector for the whole scan, so every selection works on the same
  // context, in the cursor's order.
  recalc_catalog::SelectionContextHost host(selector);
  auto cursor = allocated_order::NativeAllocatedCellCursor::reset(size_width);
  while (const auto found = cursor.next_in_terrain(*this, size_width)) {
    const auto [x, y] = native_cell_coord(*found);
    const auto i = index(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    // A coordinate outside the grid ends the scan, and cells after it are neither selected nor
    // refreshed.
    if (!i) break;
    if (auto chosen = catalog->select_loaded_variant(cells[*i], clear, host); !chosen) {
      return std::unexpected(util::Error(chosen.error().message()));
    }
    // Records the cell only after its selection succeeded, so the refresh loop handles the same
    // cells in the same order.
    visited.push_back(*i);
  }

  bind_asset_catalogs(&theater, &store, &rules, overlays, lat_on, cliff_back_mode);

  // The scan selected for every cell it visited; a refresh that still needs
  // the table is a broken invariant.
  tile_variant_selector::TileVariantSelectorCache unprepared;
  auto fallback = unprepared.begin_load([]() -> std::uint32_t {
    util::invariant_failed("loaded-cell scan must initialize every admitted selector consumer");
  });
  const recalc_catalog::ResidentPresentationCatalog presentations(*catalog);
  for (const std::size_t i : visited) {
    if (auto refreshed = presentation_refresh::refresh_cell_presentation(*this, presentations, i, &fallback);
        !refreshed) {
      return std::unexpected(util::Error(refreshed.error().message()));
    }
  }
  return {};
}

}  // namespace map::resolved_terrain

namespace map::resolved_terrain::finishing_passes {

// Takes the work by value because its vectors are moved into the grid. A pending build skips
// stamping, bridge correction, cliff rock and tubes, but still gets its catalogs, level span and
// tube index table.
ResolvedTerrainGrid finish_grid_build(GridBuildWork work, const map_file::MapFile& map, const GridBuildInputs& inputs) {
  const bool pending = inputs.pending_authored;
  const bool stamping = !pending && !inputs.bridge_stamps_deferred;

  sort_tile_animations(work.tile_animations);
  if (!work.tile_animations.empty()) {
    util::log::info(grid_build::kLogTarget, "ResolvedTerrain: {} terrain tile animations resolved",
                    work.tile_animations.size());
  }
  if (work.variant_report) util::log::info(grid_build::kLogTarget, "{}", *work.variant_report);

  // Kept outside the block because the same stamps are needed again for deck recovery, once the
  // grid exists.
  std::vector<bridge_cells::HighBridgeDeckStamp> stamps;
  if (stamping) {
    stamps = collect_bridge_stamps(map, inputs);
    stamp_bridge_cells(work, stamps);
  }
  if (!pending) correct_bridge_cells(work);

  // The structural cells (debug) and the deck counts.
  if (util::log::passes(util::log::Level::Debug, util::log::max_level())) {
    std::vector<const terrain_cell::ResolvedTerrainCell*> structural;
    for (const auto& cell : work.cells) {
      if (cell.bridge_facts.has_structural_bridge()) structural.push_back(&cell);
    }
    std::ranges::stable_sort(structural, {}, [](const auto* c) { return std::pair{c->rx, c->ry}; });
    if (!structural.empty()) {
      util::log::debug(grid_build::kLogTarget, "High bridge stamped structural cells ({} total):", structural.size());
      for (const auto* c : structural) {
        util::log::debug(grid_build::kLogTarget, "  ({}, {}) deck_level={} flags=0x{:X}", c->rx, c->ry,
                         c->bridge_deck_level, c->bridge_facts.raw_flags);
      }
    }
  }
  std::size_t decks = 0;
  std::size_t low = 0;
  for (const auto& cell : work.cells) {
    if (cell.has_bridge_deck) ++decks;
    if (cell.bridge_layer && cell.bridge_layer->direction == bridge_layer::BridgeDirection::Low) ++low;
  }
  if (decks > 0) {
    util::log::info(grid_build::kLogTarget, "ResolvedTerrain: {} bridge deck cells ({} high, {} low)", decks,
                    decks - low, low);
  }

  // The rock pass runs for mode 2 alone, and before the cells are moved into the grid.
  if (inputs.cliff_back == 2 && !pending) {
    if (const std::size_t count = apply_cliff_back_rock(work, inputs.terrain_rules); count > 0) {
      util::log::info(grid_build::kLogTarget, "ResolvedTerrain: {} cells marked impassable by CliffBackImpassability",
                      count);
    }
  }

  std::vector<tube_facts::TubeFact> tubes;
  // Works on the cells themselves, so the index table below is filled after it. For a pending
  // build the tube list stays empty.
  if (!pending) tubes_in_grid::build_auto_low_bridge_tubes(work.cells, work.width, work.height, inputs.theater, tubes);
  std::vector<tube_facts::NativeTubeCellIndex> tube_indices;
  tube_indices.reserve(work.cells.size());
  for (const auto& cell : work.cells) {
    // One entry per cell, in cell order, so both can be read with the same index. A cell without a
    // tube gets a default entry to keep the positions aligned.
    tube_indices.push_back(cell.tube_index
                               ? tube_facts::NativeTubeCellIndex::from_registry_ordinal(cell.tube_index->value)
                               : tube_facts::NativeTubeCellIndex{});
  }
  // Must be taken before the cells are moved out of the work data.
  const terrain_cell::LevelSpan span = level_span_of(work.cells);

  ResolvedTerrainGrid grid;
  grid.width = work.width;
  grid.height = work.height;
  grid.cells = terrain_cells::TerrainCells(std::move(work.cells));
  grid.level_span = span;
  grid.shared_cell_dummy = std::move(work.dummy);
  // The allocation table is set just when the build had one; otherwise the grid's stays absent,
  // which apply_dynamic_cell_state reads as no restriction.
  if (work.allocated) grid.native_allocated.emplace(std::move(*work.allocated));
  grid.radar_color_valid = util::synced::Synced<std::vector<bool>>(std::move(work.radar_color_valid));
  grid.damaged_radar_metadata = util::synced::Synced<std::vector<std::optional<tile_metadata::RadarColorMetadata>>>(
      std::move(work.damaged_radar));
  // Sized before the tube list is moved on the next line, giving each tube an id slot that starts
  // empty.
  grid.tube_native_ids.assign(tubes.size(), std::nullopt);
  grid.tube_facts = std::move(tubes);
  grid.native_tube_indices = std::move(tube_indices);
  grid.tile_animations = std::move(work.tile_animations);
  bind_theater_tiles(grid, inputs);
  bind_tile_catalogs(grid, inputs);

  // Recovery looks cells up through the grid, so it has to wait until cells and catalogs are in
  // place. It runs under the same condition as the stamping that filled the list.
  if (stamping) {
    const auto recovered =
        bridge_cells::recover_authored_high_bridge_decks(grid, stamps, bridge_cells::resident_cell_lookup(grid));
    for (const auto& [coord, deck] : recovered) {
      const auto index =
          grid.native_fixed_cell_index(static_cast<std::int16_t>(coord.first), static_cast<std::int16_t>(coord.second));
      // A recovered coordinate that has no cell of its own in the grid is passed over.
      if (!index) continue;
      grid.cells.at_mut(*index).bridge_facts.fixed_deck_level = deck;
      // The span was computed before these decks were known, so it is widened here: a recovered
      // deck at 10 adds level 6.
      if (base_fits_byte(deck)) widen(grid.level_span, deck - 4);
    }
  }
  return grid;
}

}  // namespace map::resolved_terrain::finishing_passes
