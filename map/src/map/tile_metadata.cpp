/*
 * Turns one cell of a tile file into land, slope, height and drawing data, and copies such data
 * into terrain cells. A lookup goes from the cache to the loader, which resolves the file name,
 * reads and parses the file and hands it to the merge step; an ice adjustment may then replace the
 * land. Failures on the way give a usable default record instead of an error. Movement costs and
 * blocking flags come from the terrain rules row of the land type, so they must be derived again
 * whenever the land type changes. Overlay classification and tile permissions stand apart and use
 * no cache.
 */
#include "map/tile_metadata.h"

#include "assets/asset_manager/asset_store.h"
#include "rules/overlay_types.h"
#include "util/log.h"

namespace map::tile_metadata {

namespace {

using rules::terrain_rules::as_index;
using BridgeDirection = resolved_terrain::bridge_layer::BridgeDirection;

// Without rules, or without a row for the land type, the cell gets default speed costs and blocks
// neither walking nor building.
void set_land_semantics(TileMetadata& m, const TerrainRules* rules) {
  const auto* row = rules ? rules->semantics_for_land_type(m.land_type) : nullptr;
  if (row == nullptr) {
    m.speed_costs = {};
    m.ground_blocked = false;
    m.build_blocked = false;
    return;
  }
  m.speed_costs = row->speed_costs;
  m.ground_blocked = row->ground_blocked;
  m.build_blocked = !row->buildable;
}

// An absent set and a set index past the end of the flag list both read as false.
bool flag_of(const std::vector<bool>& flags, std::optional<std::uint16_t> set) {
  return set && *set < flags.size() && flags[*set];
}

// The rank of a zone value; a lower rank wins.
std::uint8_t zone_priority(std::uint8_t zone) {
  switch (zone) {
    case 0:
      return 3;
    case 1:
    case 7:
      return 0;
    case 2:
      return 1;
    case 6:
      return 2;
    default:
      return 255;
  }
}

}  // namespace

// Where sets overlap the lowest index wins. The end wraps at 65536: a set starting at 65530 with
// 10 tiles ends at 4 and so matches nothing.
std::optional<std::uint16_t> first_set_containing(const tileset::TilesetLookup& sets, std::int64_t tile) {
  for (std::size_t s = 0; s < sets.bounds.size(); ++s) {
    const auto b = sets.bounds[s];
    const auto end = static_cast<std::uint16_t>(b.first_tile + b.count);
    if (b.first_tile <= tile && tile < end) return static_cast<std::uint16_t>(s);
  }
  return std::nullopt;
}

// Failed loads are cached too, so a missing file is looked up once per key. The key covers neither
// theater, store nor rules, so a cache must serve a single combination of them. The returned
// reference survives later insertions, but not erasing the entry or clearing the cache.
const TileMetadata& cached_tile_metadata(TileMetadataCache& cache, const theater::TheaterData* theater,
                                         const assets::asset_manager::AssetStore* store, const TerrainRules* rules,
                                         TileKey key) {
  const auto found = cache.find(key.packed());
  if (found != cache.end()) return found->second;
  return cache.emplace(key.packed(), load_tile_metadata(theater, store, rules, key)).first->second;
}

// A null theater gives a default record; a null store gives just the tile set index and leaves
// subtile_entry_valid empty, as no file was consulted.
TileMetadata load_tile_metadata(const theater::TheaterData* theater, const assets::asset_manager::AssetStore* store,
                                const TerrainRules* rules, TileKey key) {
  TileMetadata m;
  if (theater == nullptr) return m;
  const tileset::TilesetLookup& sets = theater->tilesets;
  m.tileset_index = first_set_containing(sets, key.tile_id);
  if (store == nullptr) return m;

  // Every failed lookup ends here: the entry is marked invalid, and the costs and flags come from
  // the rules row of land type 0, the default.
  const auto missing = [&] {
    m.subtile_entry_valid = false;
    set_land_semantics(m, rules);
    return m;
  };
  if (key.tile_id >= sets.len()) return missing();
  std::optional<std::string_view> name;
  if (key.variant == 0) {
    name = sets.filename(key.tile_id);
  } else if (key.tile_id < sets.variant_file_names.size() &&
             key.variant <= sets.variant_file_names[key.tile_id].size()) {
    // Variant 0 is the base file, so variant 1 is element 0 of the list; the size check above
    // therefore uses <=.
    name = sets.variant_file_names[key.tile_id][key.variant - 1u];
  }
  if (!name) return missing();
  const auto bytes = store->get(*name);
  if (!bytes) return missing();
  const auto file = assets::tmp_file::TmpFile::from_bytes(*bytes);
  if (!file) return missing();
  return tile_metadata_from_file(*theater, rules, key, *file);
}

TileMetadata tile_metadata_from_file(const theater::TheaterData& theater, const TerrainRules* rules, TileKey key,
                                     const assets::tmp_file::TmpFile& file) {
  TileMetadata m;
  m.tileset_index = first_set_containing(theater.tilesets, key.tile_id);
  m.tmp_file_valid = true;
  merge_tmp_file_metadata(m, file, key.sub_tile, rules);

  // This has to follow the merge, which sets has_tmp_metadata and would otherwise overwrite the
  // land written here. Just the first cell of a base file qualifies.
  if (key.variant == 0 && key.sub_tile == 0 && m.has_tmp_metadata && theater.ice_sets) {
    for (const std::uint16_t start : *theater.ice_sets) {
      const std::int64_t offset = static_cast<std::int64_t>(key.tile_id) - 17 - start;
      // The 47 tiles from start + 17 to start + 63 become water: for a start of 100, tiles 117 to
      // 163.
      if (offset >= 0 && offset <= 46) {
        m.raw_land_type = 9;
        m.land_type = as_index(LandType::Water);
        // The merge derived costs and flags from the land type in the file, so they are derived
        // again for Water.
        apply_land_type_semantics(m, rules);
        break;
      }
    }
  }
  return m;
}

void merge_tmp_file_metadata(TileMetadata& m, const assets::tmp_file::TmpFile& file, std::uint8_t sub_tile,
                             const TerrainRules* rules) {
  m.template_width_cells = file.template_width;
  m.template_height_cells = file.template_height;
  // Multiplied in 64 bits so that large header dimensions cannot wrap to a small cell count and
  // let a wrong index through.
  const std::uint64_t cells = static_cast<std::uint64_t>(file.template_width) * file.template_height;
  const assets::tmp_file::TmpTile* cell = nullptr;
  if (cells <= UINT32_MAX && sub_tile < cells && sub_tile < file.tiles.size() && file.tiles[sub_tile]) {
    cell = &*file.tiles[sub_tile];
  }
  m.subtile_entry_valid = cell != nullptr;
  const std::int32_t extra_y = cell ? cell->extra_y_delta : 0;

  const auto block = static_cast<std::int32_t>(file.tile_height);
  std::int32_t lifted = 0;
  // Height is (block - extra_y - 30) / 15, truncated toward zero and cut to 8 bits. A block of 60
  // with an extra Y of -15 gives 45 / 15 = 3. A negative block or an overflowing subtraction is
  // logged, and the field keeps its earlier value.
  if (block >= 0 && !__builtin_sub_overflow(block, extra_y, &lifted) && !__builtin_sub_overflow(lifted, 30, &lifted)) {
    m.height_in_pixels = static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(lifted / 15)));
  } else {
    util::log::warn(kLogTarget, "ResolvedTerrain: TMP effective height overflow (header {}, relative extra-Y {})",
                    block, extra_y);
  }

  // An empty or out-of-range slot counts as flat Clear land. Template size and height are already
  // set by now; drawing offsets and radar colours are left as they were.
  if (cell == nullptr) {
    m.has_tmp_metadata = false;
    m.raw_land_type = 0;
    m.slope_type = 0;
    m.template_height = 0;
    m.has_ramp = false;
    m.land_type = as_index(LandType::Clear);
    set_land_semantics(m, rules);
    return;
  }
  m.raw_land_type = cell->land_type;
  m.land_type = as_index(rules::terrain_rules::tmp_terrain_to_land_type(cell->land_type));
  m.slope_type = cell->slope_type < 21 ? cell->slope_type : 0;
  m.has_ramp = m.slope_type != 0;
  m.template_height = cell->height_level;
  m.render_offset_x = cell->draw_x;
  m.render_offset_y = cell->draw_y;
  m.radar_left = cell->radar_left;
  m.radar_right = cell->radar_right;
  m.has_damaged_data = cell->has_damaged_data;
  m.has_tmp_metadata = true;
  set_land_semantics(m, rules);
}

// Records without cell data or with a land type outside the table keep their present costs and
// flags.
void apply_land_type_semantics(TileMetadata& m, const TerrainRules* rules) {
  if (!m.has_tmp_metadata || m.land_type >= rules::terrain_rules::kLandTypeCount) return;
  set_land_semantics(m, rules);
}

TilePermissions current_tile_permissions(const theater::TheaterData& theater, std::int32_t tile) {
  const tileset::TilesetLookup& sets = theater.tilesets;
  // A tile outside the theater, such as -1, takes its smudge permission from the first non-empty
  // set starting at tile 0 and always allows tiberium.
  if (tile < 0 || static_cast<std::size_t>(tile) >= sets.len()) {
    std::optional<std::uint16_t> set;
    for (std::size_t s = 0; s < sets.bounds.size(); ++s) {
      if (sets.bounds[s].first_tile == 0 && sets.bounds[s].count != 0) {
        set = static_cast<std::uint16_t>(s);
        break;
      }
    }
    return {flag_of(sets.morphable, set), true};
  }
  if (sets.bounds.empty()) return {};
  const auto set = first_set_containing(sets, tile);
  return {flag_of(sets.morphable, set), flag_of(sets.allow_tiberium, set)};
}

// Folds all overlays of a cell into one result, in entry order. Without a registry the land and
// zone parts are skipped, but bridges are still recognised by index.
OverlayEffects classify_overlay_effects(std::optional<std::span<const packed_overlay::OverlayEntry>> entries,
                                        const rules::overlay_types::OverlayTypeRegistry* registry, std::uint8_t level,
                                        std::uint8_t slope) {
  OverlayEffects out;
  if (!entries) return out;
  for (const packed_overlay::OverlayEntry& entry : *entries) {
    const rules::overlay_types::OverlayTypeFlags* f = registry ? registry->flags(entry.overlay) : nullptr;
    if (f != nullptr) {
      out.early_land_branch |= rules::overlay_types::uses_early_recalc_land_branch(*f);
      // The last overlay that retains land wins, and its land, costs and blocking flag are
      // replaced together.
      if (const auto land = rules::overlay_types::retained_overlay_land(*f, slope)) {
        out.retained_land = land;
        out.retained_land_profile = f->land_speed_costs;
        out.retained_land_blocked = f->ground_blocked;
      }
      // Skips the bridge test below as well as the zone; land retained above stays in the result.
      if (rules::overlay_types::clears_tiberium_on_slope(*f, slope)) continue;

      std::optional<std::pair<std::uint8_t, std::uint8_t>> candidate;  // zone, priority
      if (f->crushable) {
        candidate = {1, 0};
      } else if (f->wall) {
        candidate = {2, 1};
      } else if (f->wheel_blocked || f->is_a_rock) {
        candidate = {6, 2};
      } else if (f->is_rubble) {
        candidate = {0, 3};
      }
      if (candidate) {
        if (!out.zone_present) {
          out.zone_present = true;
          // The first candidate is taken whatever its rank; later ones must beat it. A wall (rank
          // 1) followed by a rock (rank 2) stays 2, and a crushable overlay (rank 0) after them
          // makes it 1, which no longer blocks.
          out.zone_value = candidate->first;
        } else if (candidate->second < zone_priority(out.zone_value) || out.zone_value > 6) {
          out.zone_value = candidate->first;
        }
      }
    }
    // The first bridge overlay fixes direction and deck; later ones are ignored. On level 3,
    // overlay 24 puts the deck at 7, while a low bridge keeps it at 3.
    if (!out.has_bridge && rules::overlay_types::is_bridge_overlay_index(entry.overlay)) {
      out.has_bridge = true;
      if (entry.overlay == 24 || entry.overlay == 237) {
        out.bridge_direction = BridgeDirection::EastWest;
        out.deck_level = static_cast<std::uint8_t>(level + 4);
      } else if (entry.overlay == 25 || entry.overlay == 238) {
        out.bridge_direction = BridgeDirection::NorthSouth;
        out.deck_level = static_cast<std::uint8_t>(level + 4);
      } else {
        out.bridge_direction = BridgeDirection::Low;
        out.deck_level = level;
        out.low_bridge = true;
      }
    }
  }
  // Computed after the loop because a later overlay can still replace the zone.
  out.blocks = out.zone_present && (out.zone_value == 2 || out.zone_value == 6);
  return out;
}

// Writes the land and costs twice, as current and as base values, so that restore_load_base_land
// can undo a later override.
void apply_pristine_load_metadata(ResolvedTerrainCell& cell, const TileMetadata& m, bool accepts_smudge,
                                  bool allows_tiberium) {
  cell.speed_costs = m.speed_costs;
  cell.base_speed_costs = m.speed_costs;
  cell.tileset_index = m.tileset_index;
  cell.land_type = m.land_type;
  cell.base_land_type = m.land_type;
  cell.slope_type = m.slope_type;
  cell.template_height = m.template_height;
  cell.height_in_pixels = m.height_in_pixels;
  cell.accepts_smudge = accepts_smudge;
  cell.allows_tiberium = allows_tiberium;
  cell.has_ramp = m.has_ramp;
  cell.canonical_ramp = canonical_ramp_from_slope_type(m.slope_type);
  // Slopes 1 to 4 can be walked but never built on, whatever their land says. Higher slopes set
  // has_ramp too, but follow the flags of their land.
  const bool ramp = m.slope_type >= 1 && m.slope_type <= 4;
  cell.base_ground_walk_blocked = ramp ? false : m.ground_blocked;
  cell.base_build_blocked = ramp ? true : m.build_blocked;
}

// Changes the current land alone; the base copies stay for a later restore. A missing profile
// means default costs.
void apply_load_land_to_cell(ResolvedTerrainCell& cell, std::uint8_t land,
                             const std::optional<SpeedCostProfile>& profile, bool ground_walk_blocked) {
  cell.land_type = land;
  cell.speed_costs = profile.value_or(SpeedCostProfile{});
  cell.ground_walk_blocked = ground_walk_blocked;
}

// Needs apply_pristine_load_metadata to have filled the base fields. ground_walk_blocked is not
// restored here.
void restore_load_base_land(ResolvedTerrainCell& cell) {
  cell.land_type = cell.base_land_type;
  cell.speed_costs = cell.base_speed_costs;
}

std::optional<RampDirection> canonical_ramp_from_slope_type(std::uint8_t slope) {
  switch (slope) {
    case 1:
      return RampDirection::West;
    case 2:
      return RampDirection::North;
    case 3:
      return RampDirection::East;
    case 4:
      return RampDirection::South;
    default:
      return std::nullopt;
  }
}

bool cliff_back_normal_reclass_applies(std::uint8_t land) {
  const auto l = static_cast<LandType>(land);
  return land < rules::terrain_rules::kLandTypeCount &&
         (l == LandType::Clear || l == LandType::Water || l == LandType::Beach || l == LandType::Ice);
}

}  // namespace map::tile_metadata
