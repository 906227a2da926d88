#include "map/resolved_terrain/finishing_passes.h"

#include <algorithm>
#include <utility>

#include "util/log.h"

namespace map::resolved_terrain::finishing_passes {

namespace {

constexpr std::size_t kMaxOverlayTypes = 256;

bool base_fits_byte(std::int32_t deck) { return deck - 4 >= -128 && deck - 4 <= 127; }

void widen(terrain_cell::LevelSpan& span, std::int32_t level) {
  span.min = static_cast<std::int8_t>(std::min<std::int32_t>(span.min, level));
  span.max = static_cast<std::int8_t>(std::max<std::int32_t>(span.max, level));
}

}  // namespace

void sort_tile_animations(std::vector<TerrainTileAnimation>& animations) {
  std::ranges::stable_sort(animations, {}, [](const TerrainTileAnimation& a) {
    return std::pair{std::uint32_t{a.rx} + std::uint32_t{a.ry}, a.rx};
  });
}

terrain_cell::LevelSpan level_span_of(const std::vector<terrain_cell::ResolvedTerrainCell>& cells) {
  terrain_cell::LevelSpan span;
  for (const auto& cell : cells) {
    widen(span, static_cast<std::int8_t>(cell.level));
    const auto& deck = cell.bridge_facts.fixed_deck_level;
    if (deck && base_fits_byte(*deck)) widen(span, *deck - 4);
  }
  return span;
}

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
    grid.bridge_set_start = std::nullopt;
    grid.wood_bridge_set_start = std::nullopt;
    return;
  }
  const auto& keys = theater->tile_keys;
  const auto& sets = theater->tilesets;
  grid.clear_tile_id = keys.clear.value_or(0);
  grid.water_tiles.shore = keys.shore ? std::int32_t{*keys.shore} : -1;
  grid.water_tiles.water_base = keys.water_base ? std::int32_t{*keys.water_base} : -1;
  grid.water_tiles.cliffs = theater->cliff_ranges;
  grid.tile_registry_len = sets.len();
  if (!grid.tile_burrowing_permissions) {
    std::vector<bool> permissions(sets.len(), true);
    for (std::size_t tile = 0; tile < sets.len(); ++tile) {
      for (std::size_t k = 0; k < sets.bounds.size(); ++k) {
        const auto& b = sets.bounds[k];
        if (tile < b.first_tile || tile >= static_cast<std::uint16_t>(b.first_tile + b.count)) continue;
        permissions[tile] = k >= sets.allow_burrowing.size() || sets.allow_burrowing[k];
        break;
      }
    }
    grid.tile_burrowing_permissions = std::move(permissions);
  }
  grid.dummy_accepts_smudge = tile_metadata::current_tile_permissions(*theater, 0xFFFF).accepts_smudge;
  grid.high_bridge_rim_tiles = theater->high_bridge_rim_tiles;
  const auto set_start = [&](const std::optional<std::uint16_t>& set) -> std::optional<std::uint16_t> {
    return set ? sets.first_tile_of_set(*set) : std::nullopt;
  };
  grid.bridge_set_start = set_start(theater->bridge_set);
  grid.wood_bridge_set_start = set_start(theater->wood_bridge_set);
}

ResolvedTerrainGrid finish_grid_build(GridBuildWork work, const map_file::MapFile& map, const GridBuildInputs& inputs) {
  (void)map;
  sort_tile_animations(work.tile_animations);
  if (!work.tile_animations.empty()) {
    util::log::info(grid_build::kLogTarget, "ResolvedTerrain: {} terrain tile animations resolved",
                    work.tile_animations.size());
  }
  if (work.variant_report) util::log::info(grid_build::kLogTarget, "{}", *work.variant_report);

  std::vector<tube_facts::TubeFact> tubes;
  std::vector<tube_facts::NativeTubeCellIndex> tube_indices;
  tube_indices.reserve(work.cells.size());
  for (const auto& cell : work.cells) {
    tube_indices.push_back(cell.tube_index
                               ? tube_facts::NativeTubeCellIndex::from_registry_ordinal(cell.tube_index->value)
                               : tube_facts::NativeTubeCellIndex{});
  }
  const terrain_cell::LevelSpan span = level_span_of(work.cells);

  ResolvedTerrainGrid grid;
  grid.width = work.width;
  grid.height = work.height;
  grid.cells = terrain_cells::TerrainCells(std::move(work.cells));
  grid.level_span = span;
  grid.shared_cell_dummy = std::move(work.dummy);
  if (work.allocated) grid.native_allocated.emplace(std::move(*work.allocated));
  grid.radar_color_valid = util::synced::Synced<std::vector<bool>>(std::move(work.radar_color_valid));
  grid.damaged_radar_metadata = util::synced::Synced<std::vector<std::optional<tile_metadata::RadarColorMetadata>>>(
      std::move(work.damaged_radar));
  grid.tube_native_ids.assign(tubes.size(), std::nullopt);
  grid.tube_facts = std::move(tubes);
  grid.native_tube_indices = std::move(tube_indices);
  grid.tile_animations = std::move(work.tile_animations);
  bind_theater_tiles(grid, inputs);
  return grid;
}

}  // namespace map::resolved_terrain::finishing_passes
