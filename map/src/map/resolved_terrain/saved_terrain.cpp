/*
 * Moves resolved terrain between a live grid and a plain template, and carries land values
 * separately so that they can be put back last. Capturing copies the grid's planes, and validate
 * is the common gate that template operations pass before they index anything. Restoring builds a
 * grid from the moved planes, after which the binding functions fill in what depends on assets.
 * Land travels as one optional value per cell, where absence mirrors the allocation mask, and
 * restore_user_loaded_land relies on that correspondence. Failures are returned as
 * SavedTerrainError values, whose two number slots mean different things for each kind.
 */
#include "map/resolved_terrain/saved_terrain.h"

#include <fmt/format.h>

#include <algorithm>

#include "rules/overlay_types.h"
#include "rules/terrain_rules.h"
#include "util/panic.h"

namespace map::resolved_terrain::saved_terrain {

namespace {

using rules::terrain_rules::LandType;

constexpr std::uint16_t kMaxSide = 1024;
constexpr std::size_t kMaxTilePermissions = 65535;
// Differs from -1 once held in 32 bits (65535), so the presentation step has to test for it apart
// from negative indices.
constexpr std::int32_t kNoTile = 0xFFFF;

std::string pair_text(CellPair p) { return fmt::format("({}, {})", p.first, p.second); }

bool is_land_type(std::uint8_t land) { return rules::terrain_rules::land_type_from_index(land).has_value(); }

// The level is narrowed to a signed byte, so callers must pass a value that fits or one whose
// wrapped reading is wanted.
void widen(terrain_cell::LevelSpan& span, std::int32_t level) {
  const auto l = static_cast<std::int8_t>(level);
  span.min = std::min(span.min, l);
  span.max = std::max(span.max, l);
}

// The cells that carry land values: all, or the allocated ones.
bool takes_part(const SavedTerrainTemplate& saved, std::size_t i) {
  // The mask is indexed without a bounds check. Callers run validate first, which ties the mask's
  // length to the cell count.
  return !saved.native_allocated || (*saved.native_allocated)[i];
}

}  // namespace

SavedTerrainError SavedTerrainError::land(std::size_t index, std::uint8_t land) {
  SavedTerrainError e(Kind::Land);
  e.first_ = index;
  e.second_ = land;
  return e;
}

SavedTerrainError SavedTerrainError::dimensions(std::uint16_t width, std::uint16_t height) {
  SavedTerrainError e(Kind::Dimensions);
  e.first_ = width;
  e.second_ = height;
  return e;
}

// Expected goes into the first slot and found into the second, the reverse of the order in which
// message prints them.
SavedTerrainError SavedTerrainError::storage(std::string_view plane, std::size_t expected, std::size_t found) {
  SavedTerrainError e(Kind::Storage);
  e.text_ = std::string(plane);
  e.first_ = expected;
  e.second_ = found;
  return e;
}

SavedTerrainError SavedTerrainError::coordinate(std::size_t index, CellPair expected, CellPair found) {
  SavedTerrainError e(Kind::Coordinate);
  e.first_ = index;
  e.expected_ = expected;
  e.found_ = found;
  return e;
}

SavedTerrainError SavedTerrainError::tube_reference(std::size_t index, std::uint16_t tube) {
  SavedTerrainError e(Kind::TubeReference);
  e.first_ = index;
  e.second_ = tube;
  return e;
}

SavedTerrainError SavedTerrainError::slope(std::size_t index, std::uint8_t slope) {
  SavedTerrainError e(Kind::Slope);
  e.first_ = index;
  e.second_ = slope;
  return e;
}

// The index counts animations, not cells; the cell itself goes into the found pair, and the
// expected pair stays at zero.
SavedTerrainError SavedTerrainError::animation_cell(std::size_t index, CellPair cell) {
  SavedTerrainError e(Kind::AnimationCell);
  e.first_ = index;
  e.found_ = cell;
  return e;
}

SavedTerrainError SavedTerrainError::assets(std::string text) {
  SavedTerrainError e(Kind::Assets);
  e.text_ = std::move(text);
  return e;
}

SavedTerrainError SavedTerrainError::tile_permissions(std::size_t count) {
  SavedTerrainError e(Kind::TilePermissions);
  e.first_ = count;
  return e;
}

// Each kind reads only the slots its factory filled, so a factory and its cases here and in debug
// must change together.
std::string SavedTerrainError::message() const {
  switch (kind_) {
    case Kind::BaselineOnlyLand:
      return "saved terrain has no captured live Cell Land values";
    case Kind::LiveLandShape:
      return "live Cell Land dimensions or allocation differ from the saved terrain";
    case Kind::Land:
      return fmt::format("saved terrain cell {} has invalid LandType {}", first_, second_);
    case Kind::Dimensions:
      return fmt::format("saved terrain dimensions {}x{} exceed the native cell table", first_, second_);
    case Kind::Storage:
      // The slots are passed in reverse: expected 20 and found 19 reads "has 19 entries, expected
      // 20".
      return fmt::format("saved terrain {} storage has {} entries, expected {}", text_, second_, first_);
    case Kind::Coordinate:
      return fmt::format("saved terrain cell {} has coordinate {}, expected {}", first_, pair_text(found_),
                         pair_text(expected_));
    case Kind::TubeReference:
      return fmt::format("saved terrain cell {} references missing Tube {}", first_, second_);
    case Kind::Slope:
      return fmt::format("saved terrain cell {} has slope {}, past the slope tables", first_, second_);
    case Kind::AnimationCell:
      return fmt::format("saved terrain animation {} has no allocated cell at {}", first_, pair_text(found_));
    case Kind::Assets:
      return "saved terrain resident assets: " + text_;
    case Kind::TilePermissions:
      return fmt::format("saved terrain has {} tile permissions, beyond the physical tile registry limit", first_);
  }
  // Reached only for a value outside the enumerators, since each case above returns.
  return {};
}

std::string SavedTerrainError::debug() const {
  switch (kind_) {
    case Kind::BaselineOnlyLand:
      return "BaselineOnlyLand";
    case Kind::LiveLandShape:
      return "LiveLandShape";
    case Kind::Land:
      return fmt::format("Land {{ index: {}, land: {} }}", first_, second_);
    case Kind::Dimensions:
      return fmt::format("Dimensions {{ width: {}, height: {} }}", first_, second_);
    case Kind::Storage:
      // The debug format specifier puts the plane name in quotes and escapes it.
      return fmt::format("Storage {{ plane: {:?}, expected: {}, found: {} }}", text_, first_, second_);
    case Kind::Coordinate:
      return fmt::format("Coordinate {{ index: {}, expected: {}, found: {} }}", first_, pair_text(expected_),
                         pair_text(found_));
    case Kind::TubeReference:
      return fmt::format("TubeReference {{ index: {}, tube: {} }}", first_, second_);
    case Kind::Slope:
      return fmt::format("Slope {{ index: {}, slope: {} }}", first_, second_);
    case Kind::AnimationCell:
      return fmt::format("AnimationCell {{ index: {}, cell: {} }}", first_, pair_text(found_));
    case Kind::Assets:
      return fmt::format("Assets({:?})", text_);
    case Kind::TilePermissions:
      return fmt::format("TilePermissions {{ count: {} }}", first_);
  }
  return {};
}

// Copies plane by plane and leaves land_role at its Baseline default, so user_load_land_values
// refuses the result until capture_live_cell_land has run on it.
SavedTerrainResult<SavedTerrainTemplate> capture_saved_template(const ResolvedTerrainGrid& grid) {
  SavedTerrainTemplate saved;
  saved.width = grid.width;
  saved.height = grid.height;
  saved.cells.reserve(grid.cells.len());
  // Goes through before_recalc, whereas capture_live_cell_land reads the cells by plain index;
  // this is what separates baseline land from live land.
  for (std::size_t i = 0; i < grid.cells.len(); ++i) saved.cells.push_back(*grid.cells.before_recalc(i));
  if (grid.native_allocated) saved.native_allocated = grid.native_allocated->get();
  saved.radar_color_valid = grid.radar_color_valid.get();
  saved.tube_facts = grid.tube_facts;
  saved.native_tube_indices = grid.native_tube_indices;
  saved.tube_native_ids = grid.tube_native_ids;
  saved.tile_animations = grid.tile_animations;
  saved.tile_burrowing_permissions = grid.tile_burrowing_permissions;
  // A grid that breaks the template's rules fails here, at capture, and not first when the
  // template is loaded.
  if (auto valid = validate(saved); !valid) return std::unexpected(std::move(valid).error());
  return saved;
}

// The order of the checks matters: the dimensions give the expected length, the lengths make the
// later indexing valid, and only then are single cells and animations looked at. Land types are
// not checked here; the functions that use them do that.
SavedTerrainResult<void> validate(const SavedTerrainTemplate& saved) {
  const std::uint16_t w = saved.width;
  const std::uint16_t h = saved.height;
  // Both sides may be zero, which is an empty template, but not just one: 0x0 and 1024x1024 pass,
  // while 0x5 and 1025x1 are refused.
  if (w > kMaxSide || h > kMaxSide || ((w == 0) != (h == 0))) {
    return std::unexpected(SavedTerrainError::dimensions(w, h));
  }
  const std::size_t expected = std::size_t{w} * h;
  const std::pair<std::string_view, std::size_t> planes[] = {
      {"cells", saved.cells.size()},
      {"radar validity", saved.radar_color_valid.size()},
      {"native Tube indices", saved.native_tube_indices.size()},
  };
  for (const auto& [plane, found] : planes) {
    if (found != expected) return std::unexpected(SavedTerrainError::storage(plane, expected, found));
  }
  if (saved.native_allocated && saved.native_allocated->size() != expected) {
    return std::unexpected(SavedTerrainError::storage("allocation", expected, saved.native_allocated->size()));
  }
  // Facts and native identities are parallel lists. Equal lengths let the tube reference check
  // below use either size as its limit.
  if (saved.tube_native_ids.size() != saved.tube_facts.size()) {
    return std::unexpected(
        SavedTerrainError::storage("Tube native identities", saved.tube_facts.size(), saved.tube_native_ids.size()));
  }
  if (saved.tile_burrowing_permissions && saved.tile_burrowing_permissions->size() > kMaxTilePermissions) {
    return std::unexpected(SavedTerrainError::tile_permissions(saved.tile_burrowing_permissions->size()));
  }
  // Keeps the modulo and division by w defined. A zero width means zero height too, and the cell
  // list was already shown to be empty.
  if (w != 0) {
    for (std::size_t i = 0; i < saved.cells.size(); ++i) {
      const ResolvedTerrainCell& cell = saved.cells[i];
      // Row-major position: with a width of 5, index 7 must hold cell (2, 1). Later code finds
      // cells by index alone, so a cell stored out of place would be taken for another.
      const CellPair at{static_cast<std::uint16_t>(i % w), static_cast<std::uint16_t>(i / w)};
      if (CellPair{cell.rx, cell.ry} != at) {
        return std::unexpected(SavedTerrainError::coordinate(i, at, {cell.rx, cell.ry}));
      }
      // The tube value is used as a position in the list, so a value equal to the size is already
      // out of range.
      if (cell.tube_index && cell.tube_index->value >= saved.tube_native_ids.size()) {
        return std::unexpected(SavedTerrainError::tube_reference(i, cell.tube_index->value));
      }
      if (cell.slope_type > native_cell::kMaxSlopeType) {
        return std::unexpected(SavedTerrainError::slope(i, cell.slope_type));
      }
    }
  }
  for (std::size_t k = 0; k < saved.tile_animations.size(); ++k) {
    const TerrainTileAnimation& anim = saved.tile_animations[k];
    // Both coordinates are tested before the index is formed. With a width of 5, the position (5,
    // 0) would otherwise give index 5, which is really cell (0, 1).
    bool placed = anim.rx < w && anim.ry < h;
    if (placed && saved.native_allocated) {
      const std::size_t index = std::size_t{w} * anim.ry + anim.rx;
      // Cannot trigger after the checks above: a position inside the rectangle gives an index
      // below width times height, which is the mask's proven length.
      if (index >= saved.native_allocated->size()) util::invariant_failed("saved animation cell within allocation");
      placed = (*saved.native_allocated)[index];
    }
    if (!placed) return std::unexpected(SavedTerrainError::animation_cell(k, {anim.rx, anim.ry}));
  }
  return {};
}

// Works in two passes over the cells, first checking and then writing, so an error leaves the
// template exactly as it was, including its role.
SavedTerrainResult<void> capture_live_cell_land(SavedTerrainTemplate& saved, const ResolvedTerrainGrid& live) {
  if (auto valid = validate(saved); !valid) return valid;
  const std::size_t count = saved.cells.size();
  const std::vector<bool>* live_mask = live.native_allocated ? &live.native_allocated->get() : nullptr;
  if (live.width != saved.width || live.height != saved.height || live.cells.len() != count ||
      (live_mask != nullptr && live_mask->size() != count)) {
    return std::unexpected(SavedTerrainError::live_land_shape());
  }
  const auto all_set = [](const std::vector<bool>& mask) { return std::ranges::all_of(mask, std::identity{}); };
  const std::vector<bool>* saved_mask = saved.native_allocated ? &*saved.native_allocated : nullptr;
  // An absent mask means that every cell is allocated, so it agrees with an absent mask or with
  // one that is all true. Two present masks must match bit for bit.
  const bool agree = live_mask == nullptr    ? saved_mask == nullptr || all_set(*saved_mask)
                     : saved_mask == nullptr ? all_set(*live_mask)
                                             : *live_mask == *saved_mask;
  if (!agree) return std::unexpected(SavedTerrainError::live_land_shape());
  for (std::size_t i = 0; i < count; ++i) {
    // Cells outside the allocation are not checked, and they keep the land value they already had.
    if (!takes_part(saved, i)) continue;
    const std::uint8_t land = live.cells[i].land_type;
    if (!is_land_type(land)) return std::unexpected(SavedTerrainError::land(i, land));
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (takes_part(saved, i)) saved.cells[i].land_type = live.cells[i].land_type;
  }
  // Set last, once all values are in, because this role is what makes user_load_land_values accept
  // the template.
  saved.land_role = SavedLandRole::LiveEffective;
  return {};
}

SavedTerrainResult<UserLoadLand> user_load_land_values(const SavedTerrainTemplate& saved) {
  if (auto valid = validate(saved); !valid) return std::unexpected(std::move(valid).error());
  if (saved.land_role == SavedLandRole::Baseline) return std::unexpected(SavedTerrainError::baseline_only_land());
  UserLoadLand out{{}, saved.width, saved.height};
  out.values.reserve(saved.cells.size());
  for (std::size_t i = 0; i < saved.cells.size(); ++i) {
    // An empty slot is appended instead of skipping the cell, so that positions in values stay
    // equal to cell indices.
    if (!takes_part(saved, i)) {
      out.values.emplace_back();
      continue;
    }
    const std::uint8_t land = saved.cells[i].land_type;
    // validate does not look at land types, so a bad value in a template marked LiveEffective is
    // caught here.
    if (!is_land_type(land)) return std::unexpected(SavedTerrainError::land(i, land));
    out.values.emplace_back(land);
  }
  return out;
}

// Takes the template by value because its planes are moved into the grid; a caller that still
// needs it must pass a copy.
SavedTerrainResult<ResolvedTerrainGrid> restore_values(SavedTerrainTemplate saved, native_cell::SharedCellDummy dummy) {
  if (auto valid = validate(saved); !valid) return std::unexpected(std::move(valid).error());
  ResolvedTerrainGrid grid;
  grid.width = saved.width;
  grid.height = saved.height;
  // Starts at 0 to 0, so the span takes in level 0 whatever the cells hold: levels 3 to 5 give 0
  // to 5.
  terrain_cell::LevelSpan span;
  for (const ResolvedTerrainCell& cell : saved.cells) {
    // The stored byte is read as signed, so 255 counts as level -1.
    widen(span, static_cast<std::int8_t>(cell.level));
    if (const auto deck = cell.bridge_facts.fixed_deck_level) {
      // A fixed deck also counts with the level four below it: a deck at 10 widens the span to 6.
      // Results outside the signed byte are left out, because widen would wrap them, turning 130
      // into -126.
      const std::int32_t base = std::int32_t{*deck} - 4;
      if (base >= -128 && base <= 127) widen(span, base);
    }
  }
  grid.level_span = span;
  // Taken before the cells are moved away, because the damaged radar list below still needs the
  // length.
  const std::size_t count = saved.cells.size();
  grid.cells = terrain_cells::TerrainCells(std::move(saved.cells));
  grid.radar_color_valid = util::synced::Synced<std::vector<bool>>::restored(std::move(saved.radar_color_valid));
  if (saved.native_allocated) {
    grid.native_allocated = util::synced::Synced<std::vector<bool>>::restored(std::move(*saved.native_allocated));
  }
  // One empty entry per cell; bind_saved_template_presentations fills them in once a catalog
  // exists.
  grid.damaged_radar_metadata =
      util::synced::Synced<std::vector<std::optional<tile_metadata::RadarColorMetadata>>>::restored(
          std::vector<std::optional<tile_metadata::RadarColorMetadata>>(count));
  grid.tube_facts = std::move(saved.tube_facts);
  grid.native_tube_indices = std::move(saved.native_tube_indices);
  grid.tube_native_ids = std::move(saved.tube_native_ids);
  grid.tile_animations = std::move(saved.tile_animations);
  grid.tile_burrowing_permissions = std::move(saved.tile_burrowing_permissions);
  grid.bind_shared_cell_dummy(std::move(dummy));
  return grid;
}

SavedTerrainResult<void> bind_saved_template_assets(ResolvedTerrainGrid& grid, const theater::TheaterData& theater,
                                                    const assets::asset_manager::AssetStore& store,
                                                    const rules::terrain_rules::TerrainRules& rules,
                                                    const rules::overlay_types::OverlayTypeRegistry* overlays,
                                                    bool lat_on, std::uint8_t cliff_back_mode) {
  // The catalog is built for the tiles of the grid's allocated cells, so the cells must already be
  // restored.
  const auto catalog = recalc_catalog::BridgeRecalcCatalog::for_tiles(
      theater, store, rules, lat_on, cliff_back_mode, recalc_catalog::allocated_cell_tiles(grid, theater));
  // Comes before the per-cell step, so the catalogs stay bound even if a cell is refused
  // afterwards.
  grid.bind_asset_catalogs(&theater, &store, &rules, overlays, lat_on, cliff_back_mode);
  return bind_saved_template_presentations(grid, *catalog);
}

SavedTerrainResult<void> bind_saved_template_presentations(ResolvedTerrainGrid& grid,
                                                           const recalc_catalog::BridgeRecalcCatalog& catalog) {
  for (std::size_t i = 0; i < grid.cells.len(); ++i) {
    if (!grid.is_allocated(i)) continue;
    const ResolvedTerrainCell& cell = grid.cells[i];
    const std::int32_t own = cell.final_tile_index;
    // The negative test comes first because the cast to an unsigned size would turn -1 into a huge
    // number. An index equal to the tile count is past the end and falls back too.
    const bool fallback = own < 0 || own == kNoTile || static_cast<std::size_t>(own) >= catalog.tile_count();
    // The narrowing is reached only for an index that is non-negative, not the no-tile value and
    // within the catalog.
    const std::uint16_t tile = fallback ? grid.clear_tile_id : static_cast<std::uint16_t>(own);
    // The cell's sub-tile picks the radar entry; a fallback draws the clear
    // tile's first cell.
    const std::uint8_t draw_sub_tile = fallback ? 0 : cell.final_sub_tile;
    const auto shown = catalog.presentation_for_variant(tile, cell.final_sub_tile, draw_sub_tile, fallback,
                                                        catalog.saved_variant(tile, cell.variant));
    if (!shown) return std::unexpected(SavedTerrainError::assets(shown.error().message()));
    // A damaged file the catalog refused leaves the cell without damaged art.
    std::optional<tile_metadata::RadarColorMetadata> damaged;
    // Two layers are tested, and either one being empty leaves the cell without an entry.
    if (shown->damaged_radar && *shown->damaged_radar) damaged = **shown->damaged_radar;
    auto& list = grid.damaged_radar_metadata.write();
    if (list.size() <= i) list.resize(grid.cells.len());
    // Written even when empty, so binding again replaces an entry left from an earlier catalog.
    list[i] = damaged;
  }
  return {};
}

// Compares the size and the presence of every value with the grid before the first write, so a
// mismatch changes nothing. Speed costs and blocking are then derived again from each land value,
// not carried in the input.
SavedTerrainResult<void> restore_user_loaded_land(ResolvedTerrainGrid& grid, const UserLoadLand& land) {
  const std::size_t count = grid.cells.len();
  if (land.width != grid.width || land.height != grid.height || land.values.size() != count) {
    return std::unexpected(SavedTerrainError::live_land_shape());
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Mirrors how user_load_land_values fills its slots: a value for each allocated cell, or for
    // every cell when there is no mask.
    const bool expected = !grid.native_allocated || grid.is_allocated(i);
    if (land.values[i].has_value() != expected) return std::unexpected(SavedTerrainError::live_land_shape());
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!land.values[i]) continue;
    const std::uint8_t u = *land.values[i];
    ResolvedTerrainCell& cell = grid.cells.at_mut(i);
    cell.land_type = u;
    cell.speed_costs = grid.land_speed_costs_of(u);
    const auto type = rules::terrain_rules::land_type_from_index(u);
    // An index with no land type gives an empty optional, which equals none of the three and so
    // does not block by land.
    const bool impassable = type == LandType::Water || type == LandType::Rock || type == LandType::Wall;
    // A ramp lifts only the block that comes from the land. A Rock cell with a ramp is walkable,
    // but the same cell stays blocked if a terrain object or an overlay blocks it.
    cell.ground_walk_blocked =
        (impassable && !cell.canonical_ramp) || cell.terrain_object_blocks || cell.overlay_blocks;
    cell.zone_type = 0;
  }
  // Run once after the loop, when all the cells have their new land, costs and blocking.
  grid.refresh_hot_cells();
  grid.zone_types_cleared_by_user_load = true;
  return {};
}

// The pointer refers into the template's own list, so it is valid only while the template lives
// and that list is not changed.
const tube_facts::TubeFact* tube(const SavedTerrainTemplate& saved, std::uint16_t index) {
  return index < saved.tube_facts.size() ? &saved.tube_facts[index] : nullptr;
}

}  // namespace map::resolved_terrain::saved_terrain
