/*
 * Recomputes the terrain fields of one cell from its tile, its overlay and its neighbours. The
 * work is split in two: compute builds the whole result on a copy of the cell, and commit then
 * writes the cell, the level span, the tube lists and the animation latch, so a failed calculation
 * leaves the grid's own records unwritten. A runtime recalculation and an authored load share this
 * path and differ in the host, which only the load passes and which makes tubes and animations.
 * The dry run behind recalc_resident_cell_is_noop also uses compute, but compares the result with
 * the stored cell and commits nothing. Tile facts come from the state's catalog when it has one,
 * otherwise from its theater data.
 */
#include "map/resolved_terrain/recalc.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "map/map_header.h"
#include "map/resolved_terrain/terrain_cells.h"
#include "rules/overlay_types.h"
#include "util/panic.h"
#include "util/rect.h"

namespace map::resolved_terrain::recalc {

namespace {

using rules::terrain_rules::as_index;
using rules::terrain_rules::LandType;
using rules::terrain_rules::LandTypeSemantics;
using BridgeDirection = bridge_layer::BridgeDirection;
using rules::overlay_types::clears_tiberium_on_slope;
using rules::overlay_types::is_bridge_overlay_index;
using rules::overlay_types::retained_overlay_land;
using rules::overlay_types::uses_early_recalc_land_branch;

constexpr std::int32_t kNoTile = 65535;

// The ramp flag and the canonical ramp are derived from the slope, so the three are written
// together and cannot drift apart.
void set_slope(ResolvedTerrainCell& cell, std::uint8_t slope) {
  cell.slope_type = slope;
  cell.has_ramp = slope != 0;
  cell.canonical_ramp = tile_metadata::canonical_ramp_from_slope_type(slope);
}

void apply_overlay_land(ResolvedTerrainCell& cell, const OverlayTypeFlags& f) {
  tile_metadata::apply_load_land_to_cell(cell, as_index(f.land), f.land_speed_costs, f.ground_blocked);
}

// Reads of the cells a recalculation looks at: the working copy for the
// recalculated cell, real cells by native number, and otherwise the dummy
// (stamped) or, in a dry run, a stop.
struct CellReader {
  const ResolvedTerrainGrid& grid;
  std::size_t self;
  const ResolvedTerrainCell& copy;
  bool dry;

  // The recalculated cell is answered from the working copy, so its new level or tile is seen
  // before the commit. Coordinates that lead to no real cell mark the shared dummy with the
  // requested position, even though the grid is const here; a dry run must not leave that mark, so
  // its caller has to check the neighbours beforehand.
  const ResolvedTerrainCell* at(std::int32_t x, std::int32_t y) const {
    const auto index = native_neighbor_index(grid, x, y);
    if (index == self) return &copy;
    if (index) return grid.cells.get(*index);
    if (dry) util::invariant_failed("verified real neighbor");
    grid.stamp_dummy_cell_requested_coord(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    return nullptr;
  }
  std::uint64_t dummy_word() const { return grid.shared_cell_dummy.cell_word(); }

  std::int32_t tile(std::int32_t x, std::int32_t y) const {
    const auto* c = at(x, y);
    return c ? c->final_tile_index : kNoTile;
  }
  std::uint8_t slope(std::int32_t x, std::int32_t y) const {
    const auto* c = at(x, y);
    // The dummy's word is packed: bits 40 to 47 hold its slope, and bits 32 to 39 hold the level
    // read below.
    return c ? c->slope_type : static_cast<std::uint8_t>(dummy_word() >> 40);
  }
  std::int8_t level(std::int32_t x, std::int32_t y) const {
    const auto* c = at(x, y);
    // Levels are stored unsigned but compared as signed, so a stored 255 reads as -1.
    return static_cast<std::int8_t>(c ? c->level : static_cast<std::uint8_t>(dummy_word() >> 32));
  }
};

void lat_fix(const LoadCellRecalcState& state, ResolvedTerrainCell& cell, const CellReader& reader) {
  const lat::NeighborPoints points = lat::neighbor_points(cell.rx, cell.ry);
  std::int32_t t = cell.final_tile_index;
  if (state.lat) {
    // The ground fix runs first and the slope fix works on its result. The cell's own index is
    // replaced only at the end, so lookups made meanwhile still see the old tile.
    t = lat::lat_fixed_tile_live(t, state.lat->grounds, points,
                                 [&](const lat::NeighborPoint& p) { return reader.tile(p.first, p.second); });
  }
  if (state.slope_fixup) {
    t = lat::slope_fixed_tile_live(t, cell.slope_type, state.slope_fixup->ramp_base, state.slope_fixup->ramp_smooth,
                                   points,
                                   [&](const lat::NeighborPoint& p) { return reader.slope(p.first, p.second); });
  }
  cell.final_tile_index = t;
}

void apply_permissions(const LoadCellRecalcState& state, ResolvedTerrainCell& cell) {
  // Called after lat_fix, so the permissions follow the tile the cell ends up with. When the state
  // has neither catalog nor theater, the cell's flags stay as they are.
  if (const auto p = state.current_permissions(cell.final_tile_index)) {
    cell.accepts_smudge = p->accepts_smudge;
    cell.allows_tiberium = p->allows_tiberium;
  }
}

// The cliff-back step; the new ground-blocked input when the land was
// rewritten.
std::optional<bool> cliff_back(const LoadCellRecalcState& state, ResolvedTerrainCell& cell, const CellReader& reader,
                               bool rewrite_base, bool rewrite_land) {
  // In a real run the neighbours are scanned in every mode but 0, because reading beyond the grid
  // stamps the dummy cell. Only mode 2 goes on to write rock, so a dry run, which may not stamp,
  // skips the scan in the other modes.
  if (state.cliff_back_mode == 0 || (reader.dry && state.cliff_back_mode != 2)) return std::nullopt;
  const bool behind = is_behind_cliff(static_cast<std::int16_t>(cell.rx), static_cast<std::int16_t>(cell.ry),
                                      static_cast<std::int8_t>(cell.level),
                                      [&](std::int32_t x, std::int32_t y) { return reader.level(x, y); });
  if (state.cliff_back_mode != 2 || !behind || !(rewrite_base || rewrite_land)) return std::nullopt;
  return write_cliff_back_rock_to_cell(cell, cliff_back_rock_row(state.terrain_rules), rewrite_base, rewrite_land);
}

// Past this many tubes a new one could not be told from none.
constexpr std::size_t kTubeCapacity = 0x8000;

// Everything a recalculation wants to change, held apart from the grid until commit. An empty
// optional means that the matching grid record is left alone.
struct Computed {
  ResolvedTerrainCell cell;
  FinalizedOverlayCell overlay;
  // Taken from the stored cell before any change, so the outcome can report the zone both before
  // and after.
  std::uint8_t previous_zone_type = 0;
  // Set only when the caller gave an explicit level; commit then widens the grid's level span to
  // include it.
  std::optional<std::int8_t> new_level;
  // Load only: the tube appended with its native id, the cell's new native
  // tube index, and whether the cell's animation was made.
  std::optional<std::pair<tube_facts::TubeFact, std::int32_t>> tube_append;
  // Empty leaves the grid's entry as it is, while a default-constructed index overwrites it. The
  // second case arises when a tube was asked for but could not be recorded.
  std::optional<tube_facts::NativeTubeCellIndex> native_tube;
  bool latch = false;
};

// The automatic tube of a load: the host makes the world's tube, the grid
// records it when it has room; at (0, 0) the cell keeps its tube number.
std::expected<void, LoadCellRecalcError> load_automatic_tube(const ResolvedTerrainGrid& grid,
                                                             AuthoredLoadRecalcHost& host, Computed& out,
                                                             std::uint8_t facing) {
  ResolvedTerrainCell& cell = out.cell;
  // The host is asked before the grid's room is checked, so its tube can exist even when the grid
  // records none.
  auto made = host.allocate_automatic_tube(cell.rx, cell.ry, facing);
  if (!made) return std::unexpected(LoadCellRecalcError::host(made.error().message()));
  const bool origin = cell.rx == 0 && cell.ry == 0;
  const std::size_t n = grid.tube_facts.size();
  // Both lists must have room because commit appends to them as a pair, and one position serves
  // for both.
  if (made->second && n < kTubeCapacity && grid.tube_native_ids.size() < kTubeCapacity) {
    out.tube_append.emplace(tube_facts::TubeFact::automatic_recalc_shell(cell.rx, cell.ry, facing), made->first);
    if (!origin) {
      // This is the position the tube will take when commit appends it. It holds only while
      // nothing else is added to the list in between, so a computed result must be committed
      // before the next one is made.
      out.native_tube = tube_facts::NativeTubeCellIndex{static_cast<std::uint16_t>(n)};
      cell.tube_index = tube_facts::TubeId{static_cast<std::uint16_t>(n)};
    }
  } else if (!origin) {
    out.native_tube = tube_facts::NativeTubeCellIndex{};
    cell.tube_index.reset();
  }
  return {};
}

std::expected<void, LoadCellRecalcError> load_terrain_anim(const LoadCellRecalcState& state,
                                                           AuthoredLoadRecalcHost& host, Computed& out,
                                                           const tileset::TileAnimAttachment& anim) {
  const ResolvedTerrainCell& cell = out.cell;
  const auto [ox, oy] = state.pixel_bounds.offset_to_leptons(anim.x_offset, anim.y_offset);
  // The cell centre is 256 units per cell plus 128, so column 3 with no offset gives 896; each
  // level adds 104 to the height, so level 2 gives 208. The sums are made unsigned, where a
  // negative offset wraps to the right result and an overflow is well defined.
  const TerrainTileAnimation record{
      .rx = cell.rx,
      .ry = cell.ry,
      .anim_name = anim.anim,
      .world_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(ox) + std::uint32_t{cell.rx} * 256 + 128),
      .world_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(oy) + std::uint32_t{cell.ry} * 256 + 128),
      .world_z = std::int32_t{static_cast<std::int8_t>(cell.level)} * 104,
      .z_adjust = anim.z_adjust,
  };
  if (!host.construct_terrain_attached_anim(record)) {
    return std::unexpected(LoadCellRecalcError::host(std::string(kFailedLoadAnim)));
  }
  // Only noted here; commit sets the real latch, which keeps a later load recalculation of this
  // cell from making the animation again.
  out.latch = true;
  return {};
}

// `host` is the load's; null refuses both effects as the runtime does.
std::expected<Computed, LoadCellRecalcError> compute(const ResolvedTerrainGrid& grid, LoadCellRecalcState& state,
                                                     std::size_t i, std::int32_t identity, std::uint8_t overlay_state,
                                                     std::int32_t level, bool dry, AuthoredLoadRecalcHost* host) {
  const ResolvedTerrainCell* stored = grid.cells.get(i);
  if (stored == nullptr) return std::unexpected(LoadCellRecalcError::cell_index_out_of_range(i));
  // The stored cell is copied and all further work is done on the copy. The overlay starts as the
  // one given and changes only if the slope removes it.
  Computed out{*stored, {identity, overlay_state}, stored->zone_type, std::nullopt, std::nullopt, std::nullopt, false};
  ResolvedTerrainCell& cell = out.cell;
  const CellReader reader{grid, i, cell, dry};
  // These are the tile and sub-tile from before the ground and slope fixes. The metadata and the
  // animation are looked up by them, while the tube direction uses the fixed tile.
  const std::int32_t tile = cell.final_tile_index;
  const std::uint8_t sub_tile = cell.final_sub_tile;

  const OverlayTypeFlags* f = nullptr;
  // Identity -1 means no overlay and leaves the flags null. The range 0 to 254 is checked before
  // the cast, since 256 would otherwise turn into overlay 0.
  if (identity != -1) {
    if (identity < -1 || identity > 254) {
      return std::unexpected(LoadCellRecalcError::non_native_overlay_identity(identity));
    }
    f = state.overlay_types ? state.overlay_types->flags(static_cast<std::uint8_t>(identity)) : nullptr;
    if (f == nullptr) {
      return std::unexpected(LoadCellRecalcError::unresolved_overlay_type(static_cast<std::uint8_t>(identity)));
    }
  }
  // Read from the stored base land, which the early branch below does not replace. The other
  // branch loads new base land and so makes its own test later.
  const bool base_reclass = tile_metadata::cliff_back_normal_reclass_applies(cell.base_land_type);
  // Removal changes the reported overlay and the identity given to the final projection. The flags
  // stay set, so land already taken from the overlay remains.
  const auto remove_overlay = [&] { out.overlay = {-1, 0}; };
  bool ground_blocked = false;

  // For these overlays the land comes from the overlay alone, and the tile's metadata is asked
  // only for its slope. Tubes, animations and an explicit level are not handled in this branch.
  if (f != nullptr && uses_early_recalc_land_branch(*f)) {
    apply_overlay_land(cell, *f);
    auto metadata = state.registered_tile_metadata(tile, sub_tile);
    if (!metadata) return std::unexpected(std::move(metadata).error());
    const std::uint8_t slope = *metadata ? (*metadata)->slope_type : cell.slope_type;
    set_slope(cell, slope);
    if (clears_tiberium_on_slope(*f, slope)) remove_overlay();
    ground_blocked = f->ground_blocked;
    // When rock was written to the land, its ground blocking replaces the overlay's; an empty
    // answer keeps the overlay's value.
    if (const auto rock = cliff_back(state, cell, reader, base_reclass, true)) ground_blocked = *rock;
    lat_fix(state, cell, reader);
    apply_permissions(state, cell);
  } else {
    auto resolved = state.registered_tile_metadata(tile, sub_tile);
    if (!resolved) return std::unexpected(std::move(resolved).error());
    // Three cases are told apart from here on: no metadata at all, metadata whose sub-tile entry
    // is invalid, and a valid tile. The first two both get clear land, but they differ in how the
    // overlay and the cliff test treat them.
    const bool untiled = !resolved->has_value();
    const bool subtile_invalid = !untiled && (*resolved)->subtile_entry_valid == false;
    const bool valid = !untiled && !subtile_invalid;
    const TileMetadata m = valid ? **resolved : state.clear_land_metadata();
    if (!valid) {
      cell.final_tile_index = kNoTile;
      if (subtile_invalid) cell.final_sub_tile = 0;
    }
    // Permissions of the original tile go in with its metadata, and a missing entry counts as
    // false for both. The later apply_permissions call replaces them with those of the tile left
    // by the fixes.
    const auto tile_permissions = valid ? state.current_permissions(tile) : std::nullopt;
    const std::int8_t kept_height = cell.height_in_pixels;
    tile_metadata::apply_pristine_load_metadata(cell, m, tile_permissions && tile_permissions->accepts_smudge,
                                                tile_permissions && tile_permissions->allows_tiberium);
    // The old height is put back after the metadata was applied. Only a valid tile takes the new
    // height, further down, so other cells keep the one they had.
    cell.height_in_pixels = kept_height;
    if (valid) lat_fix(state, cell, reader);
    apply_permissions(state, cell);

    bool applied = false;
    // On a valid tile the overlay is either removed by the slope, gives its land, or stays without
    // giving it. A cell without metadata takes the overlay's land at any slope, and one with an
    // invalid sub-tile keeps the clear land.
    if (f != nullptr) {
      if (valid && clears_tiberium_on_slope(*f, cell.slope_type)) {
        remove_overlay();
      } else if (valid) {
        if (retained_overlay_land(*f, cell.slope_type)) applied = true;
      } else if (untiled) {
        applied = true;
      }
      if (applied) apply_overlay_land(cell, *f);
    }
    ground_blocked = applied ? f->ground_blocked : cell.base_ground_walk_blocked;

    // Base and current land are judged apart, after the overlay had its chance to change the
    // latter. With an invalid sub-tile only land that is still clear may become rock.
    const bool rewrite_base = subtile_invalid ? cell.base_land_type == as_index(LandType::Clear)
                                              : tile_metadata::cliff_back_normal_reclass_applies(cell.base_land_type);
    const bool rewrite_land = subtile_invalid ? cell.land_type == as_index(LandType::Clear)
                                              : tile_metadata::cliff_back_normal_reclass_applies(cell.land_type);
    if (valid) {
      // A cell past the end of the index list has no tube entry yet and therefore counts as free.
      const bool tube_free = i >= grid.native_tube_indices.size() ||
                             grid.native_tube_indices[i].admits_automatic_construction(grid.tube_facts.size());
      const auto facing = state.automatic_tube_direction(cell.final_tile_index);
      if (cell.land_type == as_index(LandType::Tunnel) && tube_free && facing) {
        // Without a host the whole calculation fails here, before anything is stored, instead of
        // leaving the tunnel without its tube.
        if (host == nullptr) return std::unexpected(LoadCellRecalcError::host(std::string(kRejectedTube)));
        if (auto made = load_automatic_tube(grid, *host, out, *facing); !made) {
          return std::unexpected(std::move(made).error());
        }
      }
      // Level -1 keeps the present one, and the load and the dry run both pass it. Other values
      // keep their low eight bits, so 260 becomes 4. The change is made before the cliff test
      // below, which must compare against the new level.
      if (level != -1) {
        cell.level = static_cast<std::uint8_t>(static_cast<std::uint32_t>(level));
        out.new_level = static_cast<std::int8_t>(cell.level);
      }
      cell.height_in_pixels = m.height_in_pixels;
      // The latch is tested first, so a cell whose animation was already made neither makes a
      // second one nor fails for want of a host. Only the sub-tile the animation is attached to
      // starts it, so a template of several cells does not repeat it in each.
      if (!state.terrain_anim_is_latched(i) && state.theater != nullptr && tile >= 0 && tile <= 65535) {
        const auto* anim = state.theater->tilesets.tile_anim(static_cast<std::uint16_t>(tile));
        if (anim != nullptr && anim->attaches_to == sub_tile) {
          if (host == nullptr) return std::unexpected(LoadCellRecalcError::host(std::string(kRejectedAnim)));
          if (auto made = load_terrain_anim(state, *host, out, *anim); !made) {
            return std::unexpected(std::move(made).error());
          }
        }
      }
    }
    if (const auto rock = cliff_back(state, cell, reader, rewrite_base, rewrite_land)) ground_blocked = *rock;
  }

  // Must come last: the zone, the bridge fields and the playfield test are derived from the land,
  // level, slope and overlay settled above.
  finish_cell_projection_on(cell, state, out.overlay.identity, out.overlay.state, ground_blocked);
  return out;
}

// Commits through the shadow: the cell is stored only when a recalculated
// field changed.
LoadCellRecalcOutcome commit(ResolvedTerrainGrid& grid, LoadCellRecalcState& state, std::size_t i, Computed computed) {
  grid.cells.begin_shadow(i);
  *grid.cells.get_mut(i) = computed.cell;
  grid.cells.end_shadow();
  if (computed.new_level) {
    // The span only widens. Lowering the highest cell does not shrink it, so it bounds the levels
    // and need not match them exactly.
    grid.level_span.min = std::min(grid.level_span.min, *computed.new_level);
    grid.level_span.max = std::max(grid.level_span.max, *computed.new_level);
  }
  if (computed.tube_append) {
    grid.tube_facts.push_back(std::move(computed.tube_append->first));
    grid.tube_native_ids.emplace_back(computed.tube_append->second);
  }
  if (computed.native_tube) {
    // The list is brought to the full cell count at once, so one growth serves later cells too;
    // the added entries are default ones.
    if (grid.native_tube_indices.size() <= i) grid.native_tube_indices.resize(grid.cells.len());
    grid.native_tube_indices[i] = *computed.native_tube;
  }
  if (computed.latch) state.latch_terrain_anim(i);
  return LoadCellRecalcOutcome{computed.overlay, computed.previous_zone_type, computed.cell.zone_type};
}

}  // namespace

std::string LoadCellRecalcError::message() const {
  switch (kind_) {
    case Kind::MissingResidentInputs:
      return "runtime Recalc has no resident bridge inputs";
    case Kind::BridgeCatalog:
    case Kind::Host:
      return text_;
    case Kind::NonNativeOverlayIdentity:
      return fmt::format("load Recalc received non-native overlay identity {}", value_);
    case Kind::UnresolvedOverlayType:
      return fmt::format("load Recalc could not resolve OverlayType index {}", value_);
    case Kind::CellIndexOutOfRange:
      return fmt::format("load Recalc cell index {} is outside the live terrain grid", value_);
  }
  return {};
}

std::expected<std::optional<TileMetadata>, LoadCellRecalcError> LoadCellRecalcState::registered_tile_metadata(
    std::int32_t tile, std::uint8_t sub_tile) {
  // A catalog takes precedence over the theater, and one without a metadata source makes every
  // tile count as untiled.
  if (catalog != nullptr) {
    if (!catalog->metadata) return std::optional<TileMetadata>{};
    auto found = catalog->metadata(tile, sub_tile);
    if (!found) return std::unexpected(LoadCellRecalcError::bridge_catalog(found.error().message()));
    return *found;
  }
  if (tile < 0 || tile == kNoTile || theater == nullptr) return std::optional<TileMetadata>{};
  if (static_cast<std::size_t>(tile) >= theater->tilesets.len()) return std::optional<TileMetadata>{};
  return tile_metadata::cached_tile_metadata(tile_metadata_cache, theater, tmp_source, terrain_rules,
                                             {static_cast<std::uint16_t>(tile), sub_tile, 0});
}

std::optional<TilePermissions> LoadCellRecalcState::current_permissions(std::int32_t tile) const {
  if (catalog != nullptr) {
    const auto& table = catalog->permissions;
    if (tile >= 0 && static_cast<std::size_t>(tile) < table.size()) return table[static_cast<std::size_t>(tile)];
    // A tile outside the table borrows the smudge permission of entry 0 and allows tiberium; with
    // an empty table the smudge permission is false.
    return TilePermissions{!table.empty() && table.front().accepts_smudge, true};
  }
  if (theater != nullptr) return tile_metadata::current_tile_permissions(*theater, tile);
  return std::nullopt;
}

std::optional<std::uint8_t> LoadCellRecalcState::automatic_tube_direction(std::int32_t tile) const {
  std::array<std::int32_t, 4> starts{};
  if (catalog != nullptr) {
    starts = catalog->tube_starts;
  } else if (theater != nullptr) {
    starts = {theater->tunnels, theater->track_tunnels, theater->dirt_tunnels, theater->dirt_track_tunnels};
  } else {
    return std::nullopt;
  }
  // Indexed by the tile's offset within its set: with a set starting at 100, tile 102 has offset 2
  // and gets facing 6.
  static constexpr std::array<std::uint8_t, 4> kFacing = {2, 4, 6, 0};
  // A set the theater lacks starts at -1 and still holds the tiles -1 to 2,
  // as the grid build's automatic tubes read it.
  for (const std::int32_t s : starts) {
    // The difference is taken in 64 bits so that extreme tile numbers cannot overflow. Where sets
    // overlap, the first in the list decides.
    const std::int64_t p = std::int64_t{tile} - s;
    if (p >= 0 && p <= 3) return kFacing[static_cast<std::size_t>(p)];
  }
  return std::nullopt;
}

TileMetadata LoadCellRecalcState::clear_land_metadata() const {
  TileMetadata m;
  // Only speed, ground blocking and build blocking come from the rules; the other fields keep the
  // defaults of the type. Without rules all of them do.
  if (terrain_rules != nullptr) {
    const auto& row = terrain_rules->row(LandType::Clear);
    m.speed_costs = row.speed_costs;
    m.ground_blocked = row.ground_blocked;
    m.build_blocked = !row.buildable;
  }
  return m;
}

namespace {
void check_latch(const std::vector<bool>& latches, std::size_t cell) {
  if (cell >= latches.size()) util::invariant_failed("load Recalc latch shape must match the real terrain grid");
}
}  // namespace

bool LoadCellRecalcState::terrain_anim_is_latched(std::size_t cell) const {
  // With a catalog, or with no latch list at all, nothing counts as latched and the length check
  // is skipped. Setting and clearing a latch do not have this way out: they need a list that
  // covers the cell.
  if (catalog != nullptr || terrain_anim_latches.empty()) return false;
  check_latch(terrain_anim_latches, cell);
  return terrain_anim_latches[cell];
}

void LoadCellRecalcState::latch_terrain_anim(std::size_t cell) {
  check_latch(terrain_anim_latches, cell);
  terrain_anim_latches[cell] = true;
}

bool LoadCellRecalcState::clear_terrain_anim_latch(std::size_t cell) {
  check_latch(terrain_anim_latches, cell);
  const bool before = terrain_anim_latches[cell];
  terrain_anim_latches[cell] = false;
  // The former value tells the caller whether there was a latch to clear.
  return before;
}

LoadCellRecalcState for_authored_load(const map_header::MapHeader& header, const theater::TheaterData& theater,
                                      const assets::asset_manager::AssetStore* tmp_source,
                                      const rules::terrain_rules::TerrainRules* terrain_rules,
                                      const OverlayTypeRegistry* overlay_types, bool lat_enabled,
                                      std::uint8_t cliff_back_mode, std::size_t cell_count,
                                      util::pixel_conversion::PixelConversionBounds pixel_bounds) {
  LoadCellRecalcState state;
  // The count must match the cells of the grid this state is used with, because an index past the
  // list stops the program in check_latch.
  state.terrain_anim_latches.assign(cell_count, false);
  // When switched off, neither fix is configured here, and lat_fix then has nothing to apply to
  // the tile.
  if (lat_enabled) {
    const auto& keys = theater.tile_keys;
    state.lat = lat::LatConfig::from_tile_keys(keys);
    // A theater that lacks one of these keys passes -1 in its place.
    state.slope_fixup = lat::SlopeFixupConfig{keys.ramp_base ? std::int32_t{*keys.ramp_base} : -1,
                                              keys.ramp_smooth ? std::int32_t{*keys.ramp_smooth} : -1};
  }
  const util::rect::Rect local{header.local_size[0], header.local_size[1], header.local_size[2], header.local_size[3]};
  state.playfield = playfield::PlayfieldBounds::from_raw_local_size(static_cast<std::int32_t>(header.width),
                                                                    static_cast<std::int32_t>(header.height), local);
  state.overlay_types = overlay_types;
  // The state keeps bare pointers to the theater, the rules, the overlay types and the asset
  // store, so all of them must outlive it.
  state.theater = &theater;
  state.tmp_source = tmp_source;
  state.terrain_rules = terrain_rules;
  state.cliff_back_mode = cliff_back_mode;
  state.pixel_bounds = pixel_bounds;
  return state;
}

std::optional<std::int32_t> LoadCellRecalcState::wood_bridge_start() const {
  if (catalog != nullptr) return catalog->wood_bridge_set_start;
  // The theater names a set, which is turned into its first tile; a set without one gives no
  // start, and no tile then counts as a wood bridge repair tile.
  if (theater != nullptr && theater->wood_bridge_set) {
    if (const auto first = theater->tilesets.first_tile_of_set(*theater->wood_bridge_set)) return *first;
  }
  return std::nullopt;
}

std::expected<LoadCellRecalcOutcome, LoadCellRecalcError> recalc_cell_attributes(ResolvedTerrainGrid& grid,
                                                                                 LoadCellRecalcState& state,
                                                                                 std::size_t i, std::int32_t identity,
                                                                                 std::uint8_t overlay_state,
                                                                                 std::int32_t level) {
  // No host is passed, so a cell that would need a new automatic tube or animation returns an
  // error and stays unchanged.
  auto computed = compute(grid, state, i, identity, overlay_state, level, false, nullptr);
  if (!computed) return std::unexpected(std::move(computed).error());
  return commit(grid, state, i, std::move(*computed));
}

std::expected<LoadCellRecalcOutcome, LoadCellRecalcError> recalc_authored_load_cell(ResolvedTerrainGrid& grid,
                                                                                    LoadCellRecalcState& state,
                                                                                    std::size_t i,
                                                                                    FinalizedOverlayCell overlay,
                                                                                    AuthoredLoadRecalcHost& host) {
  // The load keeps the level the cell already has and supplies the host that may make its tube and
  // animation.
  auto computed = compute(grid, state, i, overlay.identity, overlay.state, -1, false, &host);
  if (!computed) return std::unexpected(std::move(computed).error());
  return commit(grid, state, i, std::move(*computed));
}

void finish_cell_projection_on(ResolvedTerrainCell& cell, const LoadCellRecalcState& state, std::int32_t identity,
                               std::uint8_t, bool ground_blocked) {
  const bool native = identity >= 0 && identity <= 254;
  const OverlayTypeFlags* f =
      native && state.overlay_types ? state.overlay_types->flags(static_cast<std::uint8_t>(identity)) : nullptr;
  cell.overlay_zone_type = overlay_reduced_zone_type(f);
  // Zones 2 and 6 are the two blocking results of overlay_reduced_zone_type; a crushable overlay
  // gives 1 and rubble gives 0, and neither blocks.
  cell.overlay_blocks = cell.overlay_zone_type == 2 || cell.overlay_zone_type == 6;

  // Cleared first, so a cell whose bridge overlay is gone does not keep its old layer.
  cell.bridge_layer.reset();
  if (native && is_bridge_overlay_index(static_cast<std::uint8_t>(identity))) {
    // High decks lie four levels above the ground: on level 2 the deck of overlays 24, 25, 237 and
    // 238 is at 6. Other bridge overlays are low and lie at the cell's own level.
    const auto deck = static_cast<std::uint8_t>(cell.level + 4);
    if (identity == 24 || identity == 237) {
      cell.bridge_layer = bridge_layer::BridgeLayer{deck, BridgeDirection::EastWest};
    } else if (identity == 25 || identity == 238) {
      cell.bridge_layer = bridge_layer::BridgeLayer{deck, BridgeDirection::NorthSouth};
    } else {
      cell.bridge_layer = bridge_layer::BridgeLayer{cell.level, BridgeDirection::Low};
    }
  }
  const bool deck_flag = (cell.bridge_facts.raw_flags & 0x100) != 0;
  const bool high = cell.bridge_layer && cell.bridge_layer->direction != BridgeDirection::Low;
  cell.has_bridge_deck = cell.bridge_layer.has_value() || deck_flag;
  // Either the flag or a high overlay raises the deck. A low bridge without the flag has its deck
  // at ground level, though it still counts as having one.
  cell.bridge_deck_level = deck_flag || high ? static_cast<std::uint8_t>(cell.level + 4) : cell.level;
  // Walking on the deck depends on the flag, not on the overlay: a bridge overlay alone does not
  // make the cell walkable this way.
  cell.bridge_walkable = deck_flag && !cell.terrain_object_blocks && !cell.overlay_blocks;
  cell.bridge_transition = (cell.bridge_facts.raw_flags & 0x200) != 0;
  cell.ground_walk_blocked = cell.overlay_blocks || ground_blocked || cell.terrain_object_blocks;
  // Without a known playfield no cell counts as outside. The test uses level and slope too, so it
  // must be repeated when either changes.
  cell.outside_playfield =
      state.playfield && !state.playfield->contains_height_aware_packed(
                             {static_cast<std::int16_t>(cell.rx), static_cast<std::int16_t>(cell.ry)},
                             static_cast<std::int8_t>(cell.level), cell.slope_type);

  // Reads the overlay zone and the playfield result, so both have to be up to date before this
  // call.
  cell.zone_type = zone_type_of(cell);

  const auto wood = state.wood_bridge_start();
  const std::int32_t t = cell.final_tile_index;
  // The set covers 16 tiles from its start: with a start of 500, tiles 500 to 515 match. The sum
  // is made in 64 bits so that a large start cannot overflow.
  cell.is_wood_bridge_repair_tile =
      wood && t >= 0 && t != kNoTile && *wood <= t && static_cast<std::int64_t>(t) < std::int64_t{*wood} + 16;
}

std::optional<std::uint8_t> overlay_reduced_zone_type(const OverlayTypeFlags* f) {
  if (f == nullptr) return std::nullopt;
  // The order sets the priority: a wall that is also crushable gives 1 and therefore does not
  // block. An empty result leaves the zone to the cell's land.
  if (f->crushable) return 1;
  if (f->wall) return 2;
  if (f->wheel_blocked || f->is_a_rock) return 6;
  if (f->is_rubble) return 0;
  return std::nullopt;
}

std::uint8_t zone_type_of(const ResolvedTerrainCell& cell) {
  // The first match wins. Being outside the playfield overrides everything, and an overlay zone,
  // even 0, hides water, beach and terrain objects beneath it.
  if (cell.outside_playfield) return 7;
  if (cell.overlay_zone_type) return *cell.overlay_zone_type;
  if (cell.land_type == as_index(LandType::Water)) return 4;
  if (cell.land_type == as_index(LandType::Beach)) return 3;
  // Any outcome but greater, including equal, counts as impassable for wheels. A missing wheel
  // cost skips the test.
  if (cell.speed_costs.wheel && rules::terrain_rules::compare_speed_to_one_percent(*cell.speed_costs.wheel) !=
                                    util::native_x87::MaskedX87Ordering::Greater) {
    return 6;
  }
  if (cell.terrain_object_occupation) return *cell.terrain_object_occupation == 7 ? 2 : 5;
  return 0;
}

std::optional<std::size_t> native_neighbor_index(const ResolvedTerrainGrid& grid, std::int32_t x, std::int32_t y) {
  if (x >= 0 && y >= 0 && x < grid.width && y < grid.height) {
    return grid.index(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  }
  // Cells are numbered row by row with a power-of-two row length, 512 for grids up to 512 in both
  // directions and 1024 otherwise.
  const std::int32_t k = grid.width <= 512 && grid.height <= 512 ? 9 : 10;
  // A coordinate off one side can therefore name a real cell in the next or previous row. In a 512
  // by 512 grid, (-1, 5) gives 5 * 512 - 1 = 2559, which is column 511 of row 4. In a narrower
  // grid that column does not exist and the answer is empty.
  const std::int64_t number =
      std::int64_t{static_cast<std::int16_t>(y)} * (std::int64_t{1} << k) + static_cast<std::int16_t>(x);
  if (number < 0 || number >= (std::int64_t{1} << (2 * k))) return std::nullopt;
  const std::int64_t column = number & ((std::int64_t{1} << k) - 1);
  const std::int64_t row = number >> k;
  if (column >= grid.width || row >= grid.height) return std::nullopt;
  return grid.index(static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row));
}

bool is_behind_cliff(std::int16_t x, std::int16_t y, std::int8_t level, const LevelReader& read) {
  static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 6> kAround = {
      {{0, -1}, {-1, 0}, {2, 2}, {1, 1}, {-1, 1}, {1, -1}}};
  // A neighbour counts as a cliff from four levels up: a cell on level 3 needs one on level 7 or
  // higher. The first such neighbour ends the scan, so later ones are not read.
  const std::int32_t high = std::int32_t{level} + 4;
  for (const auto& [dx, dy] : kAround) {
    const auto other = read(static_cast<std::int16_t>(x + dx), static_cast<std::int16_t>(y + dy));
    if (other && *other >= high) return true;
  }
  return false;
}

bool authored_load_cell_is_behind_cliff(const ResolvedTerrainGrid& grid, std::size_t i) {
  const ResolvedTerrainCell* cell = grid.cells.get(i);
  if (cell == nullptr) return false;
  // Works on the stored cell and is not a dry run, so a neighbour beyond the grid stamps the
  // shared dummy.
  const CellReader reader{grid, i, *cell, false};
  return is_behind_cliff(static_cast<std::int16_t>(cell->rx), static_cast<std::int16_t>(cell->ry),
                         static_cast<std::int8_t>(cell->level),
                         [&](std::int32_t x, std::int32_t y) { return reader.level(x, y); });
}

LandTypeSemantics cliff_back_rock_row(const rules::terrain_rules::TerrainRules* rules) {
  if (rules != nullptr) return rules->row(LandType::Rock);
  return LandTypeSemantics{true, false, {}};
}

std::optional<bool> write_cliff_back_rock_to_cell(ResolvedTerrainCell& cell, const LandTypeSemantics& rock,
                                                  bool rewrite_base, bool rewrite_land) {
  // Base and current land can be rewritten separately. Only a rewrite of the current land returns
  // a ground-blocked value; after a base rewrite alone the caller keeps the one it had.
  if (rewrite_base) {
    cell.base_land_type = as_index(LandType::Rock);
    cell.base_speed_costs = rock.speed_costs;
    cell.base_ground_walk_blocked = rock.ground_blocked;
    cell.base_build_blocked = !rock.buildable;
  }
  if (!rewrite_land) return std::nullopt;
  cell.land_type = as_index(LandType::Rock);
  cell.speed_costs = rock.speed_costs;
  return rock.ground_blocked;
}

bool recalc_resident_cell_is_noop(const ResolvedTerrainGrid& grid, LoadCellRecalcState& state, std::size_t i,
                                  std::int32_t identity, std::uint8_t overlay_state) {
  const ResolvedTerrainCell* cell = grid.cells.get(i);
  // Without a catalog or without the cell there is nothing to recalculate, and the answer is true.
  if (state.catalog == nullptr || cell == nullptr) return true;
  // These offsets include all six that is_behind_cliff reads, plus the cells at (1, 0) and (0, 1).
  static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kRead = {
      {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {2, 2}, {1, 1}, {-1, 1}, {1, -1}}};
  for (const auto& [dx, dy] : kRead) {
    const auto x = static_cast<std::int16_t>(cell->rx + dx);
    const auto y = static_cast<std::int16_t>(cell->ry + dy);
    // A missing neighbour would stop the program in the dry run below, so the cell is reported as
    // needing a real recalculation, which can use the dummy.
    if (!native_neighbor_index(grid, x, y)) return false;
  }
  // Nothing is committed, and the null host turns a needed tube or animation into an error. An
  // error counts as not a no-op, so the real run gets to report it.
  const auto computed = compute(grid, state, i, identity, overlay_state, -1, true, nullptr);
  if (!computed) return false;
  // The overlay is compared as well, since a slope can remove it while the compared cell fields
  // stay equal.
  return computed->overlay == FinalizedOverlayCell{identity, overlay_state} &&
         terrain_cells::recalc_fields_eq(computed->cell, *cell);
}

void mark_track_recalc_clean(ResolvedTerrainGrid& grid, const TrackRecalcStamp& stamp, std::size_t i,
                             std::int32_t identity, std::uint8_t overlay_state) {
  // The memo belongs to the grid, and the cell count is passed along with it so that the shared
  // helper needs no grid.
  mark_track_recalc_clean(grid.track_recalc_clean.memo, grid.cells.len(), stamp, i, identity, overlay_state);
}

}  // namespace map::resolved_terrain::recalc
