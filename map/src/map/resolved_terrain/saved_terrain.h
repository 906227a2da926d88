#pragma once

// The terrain a saved game carries: the cells of the grid the match was
// prepared with, the per-cell side tables a rebuild from the map cannot
// give without the match's assets, and (captured at save time) the live
// land value of every cell.
//
// Save: capture_saved_template on the prepared grid, then
// capture_live_cell_land with the live one. Load: validate, compare
// dimensions with the saved map size, user_load_land_values,
// restore_values, bind_saved_template_assets; once the world is restored
// the dynamic cells are applied and restore_user_loaded_land gives back the
// land values taken earlier.
//
// A template is outside input: every operation checks it whole first and
// returns the first failure, writing nothing before all checks passed
// (bind_saved_template_assets keeps what it wrote before a refused cell).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell.h"
#include "map/resolved_terrain/recalc_catalog.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "map/tube_facts.h"
#include "util/save_codec/forms.h"

namespace map::resolved_terrain::saved_terrain {

using grid::ResolvedTerrainGrid;
using terrain_cell::ResolvedTerrainCell;
using terrain_cell::TerrainTileAnimation;

// Which land values a template's cells hold.
enum class SavedLandRole : std::uint8_t {
  Baseline = 0,       // the prepared grid's
  LiveEffective = 1,  // each allocated cell's live value at save time
};

struct SavedTerrainTemplate {
  SavedLandRole land_role = SavedLandRole::Baseline;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<ResolvedTerrainCell> cells;  // row-major
  // None: every cell is allocated.
  std::optional<std::vector<bool>> native_allocated;
  std::vector<bool> radar_color_valid;
  std::vector<tube_facts::TubeFact> tube_facts;
  std::vector<tube_facts::NativeTubeCellIndex> native_tube_indices;
  std::vector<std::optional<std::int32_t>> tube_native_ids;  // per tube fact
  std::vector<TerrainTileAnimation> tile_animations;
  std::optional<std::vector<bool>> tile_burrowing_permissions;  // per registered tile

  friend bool operator==(const SavedTerrainTemplate&, const SavedTerrainTemplate&) = default;

  static constexpr std::string_view kSavedName = "SavedTerrainTemplate";
  template <class V>
  void fields(V& v) {
    v.field("land_role", land_role);
    v.field("width", width);
    v.field("height", height);
    v.field("cells", cells);
    v.field("native_allocated", native_allocated);
    v.field("radar_color_valid", radar_color_valid);
    v.field("tube_facts", tube_facts);
    v.field("native_tube_indices", native_tube_indices);
    v.field("tube_native_ids", tube_native_ids);
    v.field("tile_animations", tile_animations);
    v.field("tile_burrowing_permissions", tile_burrowing_permissions);
  }
};

using CellPair = std::pair<std::uint16_t, std::uint16_t>;

class SavedTerrainError {
 public:
  enum class Kind : std::uint8_t {
    BaselineOnlyLand = 0,
    LiveLandShape = 1,
    Land = 2,
    Dimensions = 3,
    Storage = 4,
    Coordinate = 5,
    TubeReference = 6,
    Slope = 7,
    AnimationCell = 8,
    Assets = 9,
    TilePermissions = 10,
  };

  static SavedTerrainError baseline_only_land() { return SavedTerrainError(Kind::BaselineOnlyLand); }
  static SavedTerrainError live_land_shape() { return SavedTerrainError(Kind::LiveLandShape); }
  static SavedTerrainError land(std::size_t index, std::uint8_t land);
  static SavedTerrainError dimensions(std::uint16_t width, std::uint16_t height);
  static SavedTerrainError storage(std::string_view plane, std::size_t expected, std::size_t found);
  static SavedTerrainError coordinate(std::size_t index, CellPair expected, CellPair found);
  static SavedTerrainError tube_reference(std::size_t index, std::uint16_t tube);
  static SavedTerrainError slope(std::size_t index, std::uint8_t slope);
  static SavedTerrainError animation_cell(std::size_t index, CellPair cell);
  static SavedTerrainError assets(std::string text);
  static SavedTerrainError tile_permissions(std::size_t count);

  Kind kind() const { return kind_; }
  std::string message() const;
  // The variant with its fields by name: "Slope { index: 7, slope: 21 }".
  std::string debug() const;
  friend bool operator==(const SavedTerrainError&, const SavedTerrainError&) = default;

 private:
  explicit SavedTerrainError(Kind kind) : kind_(kind) {}
  Kind kind_;
  // index, or width, or the expected count; then the second number
  // (land, height, found count, tube, slope); the pairs; the text (plane or
  // the assets text).
  std::size_t first_ = 0;
  std::size_t second_ = 0;
  CellPair expected_{};
  CellPair found_{};
  std::string text_;
};

template <class T>
using SavedTerrainResult = std::expected<T, SavedTerrainError>;

// The template of the prepared grid (its stored cells, a shadow copy not
// seen), role Baseline, validated.
SavedTerrainResult<SavedTerrainTemplate> capture_saved_template(const ResolvedTerrainGrid& grid);

// Dimensions, storage lengths, tube references, then per cell its position,
// tube and slope, then the animations' cells.
SavedTerrainResult<void> validate(const SavedTerrainTemplate& saved);

// The live grid's land values into the template's taking-part cells (every
// cell, or the allocated ones); the role becomes LiveEffective.
SavedTerrainResult<void> capture_live_cell_land(SavedTerrainTemplate& saved, const ResolvedTerrainGrid& live);

// Per cell its live land value (absent for a cell not allocated), with the
// template's width and height.
struct UserLoadLand {
  std::vector<std::optional<std::uint8_t>> values;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const UserLoadLand&, const UserLoadLand&) = default;
};
SavedTerrainResult<UserLoadLand> user_load_land_values(const SavedTerrainTemplate& saved);

// A new grid of the template's cells and side tables, bound to the given
// dummy; everything that needs the match's assets starts empty until
// bind_saved_template_assets.
SavedTerrainResult<ResolvedTerrainGrid> restore_values(SavedTerrainTemplate saved, native_cell::SharedCellDummy dummy);

// The grid's asset catalogs bound from the given sources, then each
// allocated cell's damaged radar entry from a catalog of the grid's tiles.
// Only Assets errors, carrying the catalog's refusal.
SavedTerrainResult<void> bind_saved_template_assets(ResolvedTerrainGrid& grid, const theater::TheaterData& theater,
                                                    const assets::asset_manager::AssetStore& store,
                                                    const rules::terrain_rules::TerrainRules& rules,
                                                    const rules::overlay_types::OverlayTypeRegistry* overlays,
                                                    bool lat_on, std::uint8_t cliff_back_mode);
// The per-cell step of the binding with a catalog already built.
SavedTerrainResult<void> bind_saved_template_presentations(ResolvedTerrainGrid& grid,
                                                           const recalc_catalog::BridgeRecalcCatalog& catalog);

// The land values back into the grid's cells with their speed costs and
// ground blocking; zone types cleared for navigation to rebuild. Only
// LiveLandShape errors.
SavedTerrainResult<void> restore_user_loaded_land(ResolvedTerrainGrid& grid, const UserLoadLand& land);

inline CellPair dimensions(const SavedTerrainTemplate& saved) { return {saved.width, saved.height}; }
// The tube fact at the index; none past the list.
const tube_facts::TubeFact* tube(const SavedTerrainTemplate& saved, std::uint16_t index);

}  // namespace map::resolved_terrain::saved_terrain

template <>
struct util::save_codec::EnumForm<map::resolved_terrain::saved_terrain::SavedLandRole> {
  static constexpr std::string_view kName = "SavedLandRole";
  static constexpr std::array<std::string_view, 2> kVariants = {"Baseline", "LiveEffective"};
};
