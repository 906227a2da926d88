#pragma once

// The cell attribute recalculation: one cell's terrain attributes derived
// again from its tile, its overlay and its neighbours, in the engine's order.
// The cell is computed on a working copy and committed through the store's
// shadow only when the whole recalculation succeeded, so a failure leaves the
// cell as it was. Beside it the no-op test (would a recalculation change
// anything?) and the memo of cells known to be clean.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "map/lat.h"
#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/recalc_memo.h"
#include "map/theater.h"
#include "map/tile_metadata.h"
#include "util/error.h"
#include "util/pixel_conversion.h"

namespace map::map_header {
struct MapHeader;
}

namespace assets::asset_manager {
class AssetStore;
}

namespace rules::overlay_types {
struct OverlayTypeFlags;
class OverlayTypeRegistry;
}  // namespace rules::overlay_types

namespace map::resolved_terrain::recalc {

using rules::overlay_types::OverlayTypeFlags;
using rules::overlay_types::OverlayTypeRegistry;
using tile_metadata::TileMetadata;
using tile_metadata::TilePermissions;

// What the runtime recalculation takes from the resident bridge tiles.
struct ResidentRecalcInputs {
  // None for a tile without metadata; an error text for a tile refused.
  std::function<util::Result<std::optional<TileMetadata>>(std::int32_t tile, std::uint8_t sub_tile)> metadata;
  std::vector<TilePermissions> permissions;  // by tile
  std::array<std::int32_t, 4> tube_starts{-1, -1, -1, -1};
  std::optional<std::int32_t> wood_bridge_set_start;
};

class LoadCellRecalcError {
 public:
  enum class Kind : std::uint8_t {
    MissingResidentInputs,
    BridgeCatalog,
    NonNativeOverlayIdentity,
    UnresolvedOverlayType,
    CellIndexOutOfRange,
    Host,
  };
  static LoadCellRecalcError missing_resident_inputs() { return {Kind::MissingResidentInputs, 0, {}}; }
  static LoadCellRecalcError bridge_catalog(std::string text) { return {Kind::BridgeCatalog, 0, std::move(text)}; }
  static LoadCellRecalcError non_native_overlay_identity(std::int32_t o) {
    return {Kind::NonNativeOverlayIdentity, o, {}};
  }
  static LoadCellRecalcError unresolved_overlay_type(std::uint8_t o) { return {Kind::UnresolvedOverlayType, o, {}}; }
  static LoadCellRecalcError cell_index_out_of_range(std::size_t i) {
    return {Kind::CellIndexOutOfRange, static_cast<std::int64_t>(i), {}};
  }
  static LoadCellRecalcError host(std::string text) { return {Kind::Host, 0, std::move(text)}; }

  Kind kind() const { return kind_; }
  std::int64_t value() const { return value_; }
  const std::string& text() const { return text_; }
  std::string message() const;
  friend bool operator==(const LoadCellRecalcError&, const LoadCellRecalcError&) = default;

 private:
  LoadCellRecalcError(Kind kind, std::int64_t value, std::string text)
      : kind_(kind), value_(value), text_(std::move(text)) {}
  Kind kind_;
  std::int64_t value_;
  std::string text_;
};

inline constexpr std::string_view kRejectedTube = "runtime bridge Recalc requires an unadmitted Tube constructor";
inline constexpr std::string_view kRejectedAnim = "runtime bridge Recalc requires an unadmitted terrain animation";
inline constexpr std::string_view kFailedLoadAnim = "terrain-attached animation construction failed during load Recalc";

using terrain_cell::TerrainTileAnimation;

// The two effects an authored-load recalculation performs through the load
// host where the runtime form refuses them. Each is asked at most once per
// recalculation; an error ends the recalculation with the cell as it was.
class AuthoredLoadRecalcHost {
 public:
  virtual ~AuthoredLoadRecalcHost() = default;
  // The world's automatic tube at (x, y) with that facing: its native id and
  // whether a tube was created.
  virtual util::Result<std::pair<std::int32_t, bool>> allocate_automatic_tube(std::uint16_t x, std::uint16_t y,
                                                                              std::uint8_t facing) = 0;
  virtual util::Result<void> construct_terrain_attached_anim(const TerrainTileAnimation& anim) = 0;
};

struct LoadCellRecalcState {
  std::vector<bool> terrain_anim_latches;  // empty at runtime
  std::optional<lat::LatConfig> lat;
  std::optional<playfield::PlayfieldBounds> playfield;  // none: no cell is outside
  const OverlayTypeRegistry* overlay_types = nullptr;
  tile_metadata::TileMetadataCache tile_metadata_cache;
  const theater::TheaterData* theater = nullptr;  // load
  const assets::asset_manager::AssetStore* tmp_source = nullptr;
  const ResidentRecalcInputs* catalog = nullptr;  // runtime
  const rules::terrain_rules::TerrainRules* terrain_rules = nullptr;
  std::optional<lat::SlopeFixupConfig> slope_fixup;
  std::uint8_t cliff_back_mode = 0;  // 0 off, 1 probe, 2 apply
  util::pixel_conversion::PixelConversionBounds pixel_bounds{};

  std::expected<std::optional<TileMetadata>, LoadCellRecalcError> registered_tile_metadata(std::int32_t tile,
                                                                                           std::uint8_t sub_tile);
  std::optional<TilePermissions> current_permissions(std::int32_t tile) const;
  // Facing 2, 4, 6 or 0 of the first tube tile start within 3 below the tile;
  // an absent start (-1) counts like any other.
  std::optional<std::uint8_t> automatic_tube_direction(std::int32_t tile) const;
  TileMetadata clear_land_metadata() const;
  // False with a catalog. The three latch operations stop with "load Recalc
  // latch shape must match the real terrain grid" for a cell past the latches.
  bool terrain_anim_is_latched(std::size_t cell) const;
  void latch_terrain_anim(std::size_t cell);
  // The latch before.
  bool clear_terrain_anim_latch(std::size_t cell);
  std::optional<std::int32_t> wood_bridge_start() const;
};

// The state of an authored load: the theater path, one clear latch per cell,
// LAT and the slope fix-up only when LAT is on, the playfield of the map's
// LocalSize, no catalog.
LoadCellRecalcState for_authored_load(const map_header::MapHeader& header, const theater::TheaterData& theater,
                                      const assets::asset_manager::AssetStore* tmp_source,
                                      const rules::terrain_rules::TerrainRules* terrain_rules,
                                      const OverlayTypeRegistry* overlay_types, bool lat_enabled,
                                      std::uint8_t cliff_back_mode, std::size_t cell_count,
                                      util::pixel_conversion::PixelConversionBounds pixel_bounds);

struct FinalizedOverlayCell {
  std::int32_t identity = -1;
  std::uint8_t state = 0;
  static FinalizedOverlayCell from_parts(std::int32_t identity, std::uint8_t state) { return {identity, state}; }
  // The identity when it is 0 to 254.
  std::optional<std::uint8_t> overlay_id() const {
    if (identity < 0 || identity > 254) return std::nullopt;
    return static_cast<std::uint8_t>(identity);
  }
  friend bool operator==(const FinalizedOverlayCell&, const FinalizedOverlayCell&) = default;
};

struct LoadCellRecalcOutcome {
  FinalizedOverlayCell overlay;
  std::uint8_t previous_zone_type = 0;
  std::uint8_t zone_type = 0;
  friend bool operator==(const LoadCellRecalcOutcome&, const LoadCellRecalcOutcome&) = default;
};

using grid::ResolvedTerrainGrid;
using terrain_cell::ResolvedTerrainCell;

// The runtime recalculation of cell i with overlay (identity, state); a
// level of -1 keeps the cell's level. Side effects (an automatic tube, a
// terrain animation) are refused as Host errors.
std::expected<LoadCellRecalcOutcome, LoadCellRecalcError> recalc_cell_attributes(ResolvedTerrainGrid& grid,
                                                                                 LoadCellRecalcState& state,
                                                                                 std::size_t i, std::int32_t identity,
                                                                                 std::uint8_t overlay_state,
                                                                                 std::int32_t level);

// The authored-load recalculation of cell i: the runtime one without a
// level, its automatic tube and terrain animation made through the host.
// A failure (a host error included) leaves the cell and the grid's tube
// lists as they were.
std::expected<LoadCellRecalcOutcome, LoadCellRecalcError> recalc_authored_load_cell(ResolvedTerrainGrid& grid,
                                                                                    LoadCellRecalcState& state,
                                                                                    std::size_t i,
                                                                                    FinalizedOverlayCell overlay,
                                                                                    AuthoredLoadRecalcHost& host);

// An overlay's passability: Crushable 1, else Wall 2, else a zero wheel
// speed or IsARock 6, else IsRubble 0; none otherwise and for no type.
std::optional<std::uint8_t> overlay_reduced_zone_type(const OverlayTypeFlags* flags);

// The projection: overlay passability, bridge layer, blocking, playfield
// and zone type.
void finish_cell_projection_on(ResolvedTerrainCell& cell, const LoadCellRecalcState& state, std::int32_t identity,
                               std::uint8_t overlay_state, bool ground_blocked);

// A cell's zone type, first match: outside the playfield 7, the overlay's
// zone, Water 4, Beach 3, a wheel cost not above 0.01 6, a terrain object
// of bits 7 2, any other object 5, else 0. The build and the recalculation
// both derive it here.
std::uint8_t zone_type_of(const ResolvedTerrainCell& cell);

// The cell at a position by native cell number; none when there is none.
std::optional<std::size_t> native_neighbor_index(const ResolvedTerrainGrid& grid, std::int32_t x, std::int32_t y);

using LevelReader = std::function<std::optional<std::int8_t>(std::int32_t x, std::int32_t y)>;
// One of six neighbours at least four levels up; `read` gives a neighbour's
// level or none.
bool is_behind_cliff(std::int16_t x, std::int16_t y, std::int8_t level, const LevelReader& read);
// Cell i at its own place and level, missing neighbours read through the
// dummy cell.
bool authored_load_cell_is_behind_cliff(const ResolvedTerrainGrid& grid, std::size_t i);

// Rock row 3 into the base and/or the land; the row's blocked flag when the
// land was rewritten.
std::optional<bool> write_cliff_back_rock_to_cell(ResolvedTerrainCell& cell,
                                                  const rules::terrain_rules::LandTypeSemantics& rock,
                                                  bool rewrite_base, bool rewrite_land);
rules::terrain_rules::LandTypeSemantics cliff_back_rock_row(const rules::terrain_rules::TerrainRules* rules);

// Would a runtime recalculation of cell i change anything? A dry run on a
// copy: false whenever it cannot tell.
bool recalc_resident_cell_is_noop(const ResolvedTerrainGrid& grid, LoadCellRecalcState& state, std::size_t i,
                                  std::int32_t identity, std::uint8_t overlay_state);

// Records cell i as clean with this overlay in the grid's memo (entries
// reach the grid's cell count on a new stamp).
void mark_track_recalc_clean(ResolvedTerrainGrid& grid, const TrackRecalcStamp& stamp, std::size_t i,
                             std::int32_t identity, std::uint8_t overlay_state);

}  // namespace map::resolved_terrain::recalc
