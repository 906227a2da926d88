#pragma once

// The authored overlay finalizer: once per load of an authored map, every
// overlay of the map's identity pack is made an object in the world and
// marked the engine's way on a temporary overlay array beside the built
// terrain grid, the data pack replaces the states of the playable cells,
// and every playable cell is recalculated in the engine's order. The load
// runs in ScenarioInit, so no placement check and no zone merge happens.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "map/map_file.h"
#include "map/overlay_mark.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/recalc.h"
#include "map/tiberium_cell.h"
#include "util/error.h"

namespace map::authored_overlay {

using resolved_terrain::grid::ResolvedTerrainGrid;
using resolved_terrain::recalc::FinalizedOverlayCell;
using resolved_terrain::recalc::LoadCellRecalcOutcome;
using resolved_terrain::recalc::LoadCellRecalcState;
using resolved_terrain::terrain_cell::TerrainTileAnimation;
using rules::overlay_types::OverlayTypeRegistry;

// The map's playable diamond.
struct NativeOverlayMapShape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // width < x + y <= width + 2 * height, x - y < width and y - x < width,
  // x and y read as signed 16-bit values.
  bool admits(std::int16_t x, std::int16_t y) const;
  // Every admitted cell, anti-diagonal by anti-diagonal (x + y from
  // width + 1 up), each from its smallest x; empty for a side of 0 or above
  // 1024.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> recalc_cells() const;
};

// A cell of the live overlay array: a real cell by index, or (none) the
// detached cell the shared dummy stands for.
struct LiveCellHandle {
  std::optional<std::size_t> index;
  bool detached() const { return !index.has_value(); }
  friend bool operator==(LiveCellHandle, LiveCellHandle) = default;
};

// A handle with the coordinate it was asked for.
struct LiveCellRef {
  LiveCellHandle handle;
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(LiveCellRef, LiveCellRef) = default;
};

// What a run hands back: the cells row-major, their authored wall counts.
struct FinalizedOverlayPayload {
  std::vector<FinalizedOverlayCell> cells;
  std::vector<std::uint8_t> wall_counts;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  std::tuple<std::vector<FinalizedOverlayCell>, std::vector<std::uint8_t>, std::pair<std::uint16_t, std::uint16_t>>
  into_parts() && {
    return {std::move(cells), std::move(wall_counts), {width, height}};
  }
};

// The overlay array of one run, as wide and high as the terrain grid. Every
// coordinate the grid's numbering does not take to an allocated cell gives
// the detached cell: the grid's shared dummy is told the coordinate, and
// reads and writes act on the dummy's own overlay word and counter.
class LiveOverlayCells {
 public:
  static LiveOverlayCells empty_for_terrain(const ResolvedTerrainGrid& grid);

  LiveCellHandle target(std::int16_t x, std::int16_t y) const;
  LiveCellRef cell_ref(std::int16_t x, std::int16_t y) const { return {target(x, y), x, y}; }
  // Index mod width and div width; for the detached cell the coordinate
  // the dummy last recorded.
  std::pair<std::int16_t, std::int16_t> coord_of(LiveCellHandle cell) const;
  LiveCellRef cell_ref_of(LiveCellHandle cell) const {
    const auto [x, y] = coord_of(cell);
    return {cell, x, y};
  }

  FinalizedOverlayCell read(LiveCellHandle cell) const;
  void write(LiveCellHandle cell, FinalizedOverlayCell value);
  void write_identity(LiveCellHandle cell, std::int32_t identity);
  void write_state(LiveCellHandle cell, std::uint8_t state);
  // Adds 1, wrapping at 256.
  void increment_authored_wall_count(LiveCellHandle cell);
  std::uint8_t authored_wall_count(LiveCellHandle cell) const;

  FinalizedOverlayPayload finish() &&;

 private:
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
  std::vector<FinalizedOverlayCell> cells_;
  std::vector<std::uint8_t> wall_counts_;
  std::optional<std::vector<bool>> allocated_;
  resolved_terrain::native_cell::SharedCellDummy dummy_;
};

// The world's object made for one authored overlay.
struct OverlayToken {
  std::uint64_t value = 0;
  friend bool operator==(OverlayToken, OverlayToken) = default;
};
struct CellAnimHandle {
  std::uint64_t value = 0;
  friend bool operator==(CellAnimHandle, CellAnimHandle) = default;
};

// The mark's request for an overlay's cell animation.
struct CellAnimRequest {
  LiveCellRef cell;
  std::string_view name;
  overlay_mark::MarkCoord at;
  overlay_mark::MarkCoord coord;
};

// The world as the authored load sees it. Every error ends the run with it
// as the finalizer's Host error; nothing the world did is rolled back.
class AuthoredOverlayLoadHost {
 public:
  virtual ~AuthoredOverlayLoadHost() = default;
  // Creates the overlay object the way the engine's loader does; none drops
  // the overlay.
  virtual util::Result<std::optional<OverlayToken>> try_construct_overlay(std::uint8_t overlay, std::uint16_t x,
                                                                          std::uint16_t y) = 0;
  virtual util::Result<void> begin_mark(OverlayToken token) = 0;
  // Kind 0, 1 or 2; the world records the real cells published with kind 2.
  virtual util::Result<void> publish_dirty(std::uint8_t kind, const LiveCellRef& cell) = 0;
  // Completes an object whose mark ran to its end.
  virtual util::Result<void> finish_common(OverlayToken token) = 0;
  // Completes an object whose mark refused the slope.
  virtual util::Result<void> finish_slope_survivor(OverlayToken token) = 0;
  // Runs the work the marks deferred.
  virtual util::Result<void> drain_deferred() = 0;
  virtual util::Result<CellAnimHandle> spawn_cell_anim(OverlayToken token, const CellAnimRequest& request,
                                                       const ResolvedTerrainGrid& terrain) = 0;
  virtual void tint_cell_anim(CellAnimHandle anim, rules::tiberium_type::TiberiumTypeId type) = 0;
  // The next raw value of the scenario generator.
  virtual std::uint32_t next_scenario_raw() = 0;
  virtual util::Result<void> observe_blocker_count_increment(const LiveCellRef& cell) = 0;
  virtual util::Result<void> merge_wall_zone(const LiveCellRef& cell) = 0;
  // The two effects of the cell recalculation (see recalc.h).
  virtual util::Result<std::pair<std::int32_t, bool>> allocate_automatic_tube(std::uint16_t x, std::uint16_t y,
                                                                              std::uint8_t facing) = 0;
  virtual util::Result<void> construct_terrain_attached_anim(const TerrainTileAnimation& anim) = 0;
};

class AuthoredOverlayFinalizeError {
 public:
  enum class Kind : std::uint8_t {
    Host,
    Tiberium,
    InvalidMapShape,
    MalformedOverlayType,
    ConstructedUnallocatedAnchor,
    WallRefused,
    UnhostedMarkCallback,
    RecalcMalformedOverlayIdentity,
    RecalcMissingOverlayType,
    RecalcCellIndexOutOfBounds,
    RecalcResidentInput,
  };
  static AuthoredOverlayFinalizeError host(util::Error error);
  static AuthoredOverlayFinalizeError tiberium(const rules::tiberium_type::TiberiumImageError& error);
  static AuthoredOverlayFinalizeError invalid_map_shape(std::uint32_t width, std::uint32_t height);
  static AuthoredOverlayFinalizeError malformed_overlay_type(std::uint8_t overlay);
  static AuthoredOverlayFinalizeError constructed_unallocated_anchor(std::uint8_t overlay, std::uint16_t x,
                                                                     std::uint16_t y);
  static AuthoredOverlayFinalizeError wall_refused(std::uint8_t overlay, std::uint16_t x, std::uint16_t y);
  static AuthoredOverlayFinalizeError unhosted_mark_callback(std::string_view callback);
  static AuthoredOverlayFinalizeError recalc_malformed_overlay_identity(std::int64_t identity);
  static AuthoredOverlayFinalizeError recalc_missing_overlay_type(std::int64_t overlay);
  static AuthoredOverlayFinalizeError recalc_cell_index_out_of_bounds(std::int64_t index);
  static AuthoredOverlayFinalizeError recalc_resident_input(std::string reason);

  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // The load host's own error, for Host.
  const std::optional<util::Error>& host_error() const { return host_; }

 private:
  AuthoredOverlayFinalizeError(Kind kind, std::string message, std::optional<util::Error> host = std::nullopt)
      : kind_(kind), message_(std::move(message)), host_(std::move(host)) {}
  Kind kind_;
  std::string message_;
  std::optional<util::Error> host_;
};

template <class T>
using FinalizeResult = std::expected<T, AuthoredOverlayFinalizeError>;

// A recalculated cell: its overlay after the recalculation and the outcome.
struct RecalculatedTarget {
  FinalizedOverlayCell cell;
  LoadCellRecalcOutcome outcome;
};

// The authored-load recalculation of one live cell, its overlay written
// back; none for the detached cell, which is not recalculated.
FinalizeResult<std::optional<RecalculatedTarget>> recalc_target(ResolvedTerrainGrid& terrain,
                                                                LoadCellRecalcState& state, LiveOverlayCells& live,
                                                                AuthoredOverlayLoadHost& host, LiveCellHandle cell);

// The load host as the host of the cell recalculation.
class TerrainAnimHostAdapter final : public resolved_terrain::recalc::AuthoredLoadRecalcHost {
 public:
  explicit TerrainAnimHostAdapter(AuthoredOverlayLoadHost& host) : host_(host) {}
  util::Result<std::pair<std::int32_t, bool>> allocate_automatic_tube(std::uint16_t x, std::uint16_t y,
                                                                      std::uint8_t facing) override {
    return host_.allocate_automatic_tube(x, y, facing);
  }
  util::Result<void> construct_terrain_attached_anim(const TerrainTileAnimation& anim) override {
    return host_.construct_terrain_attached_anim(anim);
  }

 private:
  AuthoredOverlayLoadHost& host_;
};

// One run over one map, consumed by run.
struct AuthoredOverlayFinalizer {
  ResolvedTerrainGrid& terrain;
  LoadCellRecalcState& recalc_state;  // the load's, from for_authored_load
  const OverlayTypeRegistry& overlay_registry;
  const tiberium_cell::TiberiumTypes* tiberium_types = nullptr;  // none: no ore density, no tinting
  std::bitset<256> drawable_overlays;                            // the overlays whose art resolved
  AuthoredOverlayLoadHost& host;
  NativeOverlayMapShape map_shape;
  // The packs are applied only from format 2 on.
  std::int32_t map_format = 0;
  // Authored crates are left out.
  bool crates_by_rule = false;

  FinalizeResult<FinalizedOverlayPayload> run(map_file::AuthoredOverlayPackReceipt receipt) &&;
};

}  // namespace map::authored_overlay
