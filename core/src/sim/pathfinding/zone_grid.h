#pragma once

// The zone grid of a match: for each of the 13 ground movement zones a zone
// map (one zone id per cell; two cells of one nonzero id are connected for
// that movement zone), the base zone topology the maps come from, the zone
// hierarchy the path precheck reads and the bridge records it was built
// with. Reachability is one lookup per endpoint.
//
// Changed only on the simulation thread; queries may run on workers. The
// navigation history hash is cached until the next change.

#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "rules/locomotor_type.h"
#include "sim/pathfinding/bridge_records.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_build.h"
#include "sim/pathfinding/zone_hierarchy.h"
#include "util/error.h"
#include "util/state_hasher.h"

namespace sim::pathfinding::zone_map {

using bridge_records::BridgeEndpointRecord;
using map::playfield::PlayfieldBounds;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::locomotor_type::MovementZone;
using zone_build::BaseZoneTopology;
using zone_build::BridgeRedirect;
using zone_build::NativeSourceSize;
using zone_hierarchy::ZoneHierarchy;
using zone_hierarchy::ZoneLevels;

// The state hash writes this tag before the grid's fold.
inline constexpr std::string_view kNavigationHistoryTag = "retained-navigation-history-v1";

struct ZoneMap {
  std::vector<std::uint32_t> zones;  // row-major; 0: the movement zone cannot use the cell
  BridgeRedirect bridge_redirect;    // only for movement zones that use bridges
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  // 0 outside the map; on the bridge layer the zone of the redirect's cell,
  // 0 without one.
  std::uint32_t zone_at(std::uint16_t x, std::uint16_t y, bool bridge_layer) const;
  // As zone_at, but none where a reachability test answers false at once.
  std::optional<std::uint32_t> endpoint_zone(std::uint16_t x, std::uint16_t y, bool bridge_layer) const;
};

// Ordered by the movement zone's signed value.
using ZoneMaps = std::map<MovementZone, ZoneMap>;

class ZoneGrid;

// The hierarchy as one movement zone queries it.
struct HierarchyView {
  const ZoneGrid* grid = nullptr;
  MovementZone movement_zone = MovementZone::Normal;
};

// The saved form: only the size and the topology; everything else is
// rebuilt on load.
struct RetainedZoneGrid {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  BaseZoneTopology base_topology;

  friend bool operator==(const RetainedZoneGrid&, const RetainedZoneGrid&) = default;

  static constexpr std::string_view kSavedName = "RetainedZoneGrid";
  template <class V>
  void fields(V& v) {
    v.field("width", width);
    v.field("height", height);
    v.field("base_topology", base_topology);
  }
};

class ZoneGrid {
 public:
  ZoneGrid() = default;
  ZoneGrid(const ZoneGrid& other);
  ZoneGrid& operator=(const ZoneGrid& other);
  ZoneGrid(ZoneGrid&& other) noexcept;
  ZoneGrid& operator=(ZoneGrid&& other) noexcept;

  // Fails when the map has more zones than ids.
  static std::expected<ZoneGrid, util::Error> build_with_native_map_context(
      const core::PathGrid& path_grid, const ResolvedTerrainGrid& terrain,
      std::span<const BridgeEndpointRecord> bridges, NativeSourceSize native_map_size,
      const std::optional<PlayfieldBounds>& bounds);

  // A whole rebuild keeping the retained classes and levels; `native_map_size`
  // none keeps the grid's own. The revision counts on from this grid's.
  std::expected<ZoneGrid, util::Error> rebuild_from_retained_classes_with_native_map_context(
      const ResolvedTerrainGrid& terrain, std::span<const BridgeEndpointRecord> bridges,
      std::optional<NativeSourceSize> native_map_size, const std::optional<PlayfieldBounds>& bounds) const;

  // The 13 zone maps; without a terrain grid no map has a redirect.
  static ZoneMaps project_movement_rows(const BaseZoneTopology& topology, const ResolvedTerrainGrid* terrain,
                                        std::span<const BridgeEndpointRecord> bridges, std::uint16_t width,
                                        std::uint16_t height);

  const ZoneMap* map_for(MovementZone zone) const;
  std::optional<HierarchyView> hierarchy_for(MovementZone zone) const;
  // True for a movement zone without a map.
  bool can_reach(MovementZone zone, std::uint16_t from_x, std::uint16_t from_y, bool from_layer, std::uint16_t to_x,
                 std::uint16_t to_y, bool to_layer) const;

  // Completes a grid read from a save against the bound map.
  util::Result<> finish_native_load(const ResolvedTerrainGrid& terrain, std::span<const BridgeEndpointRecord> bridges,
                                    const std::optional<PlayfieldBounds>& bounds);
  util::Result<> restore_saved_hierarchy(ZoneLevels levels);
  void replace_hierarchy(ZoneHierarchy hierarchy);
  bool movement_classes_match(const ResolvedTerrainGrid& terrain) const;

  // --- Cell repairs (zone_recalc.cpp) -------------------------------------

  // Copies the cell's class and level into the topology; false outside the
  // grid or its lists.
  bool refresh_base_cell_attributes_at(const ResolvedTerrainGrid& terrain, std::uint16_t x, std::uint16_t y);
  // Gives the cell at `index` the base node `node` and rewrites it in every zone map.
  void adopt_base_node(std::size_t index, std::uint32_t node);
  void project_adopted_base_cell(std::size_t index);
  // Rebuilds the topology and the maps, or only the redirects when the
  // deformation flag and the records are those of the last rebuild; the
  // hierarchy and the revision stay.
  // Fails, changing nothing, when the map has more zones than ids.
  std::expected<void, util::Error> rebuild_base_connectivity_preserving_hierarchy(
      const ResolvedTerrainGrid& terrain, std::span<const BridgeEndpointRecord> bridges);
  // The hierarchy patched around (x, y): 0 outside the playfield or after a
  // whole rebuild of the hierarchy, 1 patched.
  std::expected<std::uint8_t, util::Error> repair_zone_hierarchy_around_cell(
      std::int16_t x, std::int16_t y, const std::optional<PlayfieldBounds>& bounds, const ResolvedTerrainGrid& terrain,
      std::span<const BridgeEndpointRecord> bridges);
  // Sets the cell's level-0 zone to 0; false when the coordinate is not addressable.
  bool clear_fine_zone(std::int16_t x, std::int16_t y);

  // --- Bridges (zone_grid_bridges.cpp) -------------------------------------

  // Stores the records and re-shares the redirect; different records clear
  // the connectivity deformation flag.
  void retain_bridge_records(const ResolvedTerrainGrid& terrain, std::span<const BridgeEndpointRecord> bridges);
  // Adds the repaired bridge's hierarchy edges; true when its two ends lay
  // in different Normal zones. Edges added before a failure stay.
  util::Result<bool> activate_repaired_bridge(const ResolvedTerrainGrid& terrain, const BridgeEndpointRecord& record,
                                              const std::optional<PlayfieldBounds>& bounds);
  void remove_bridge_zone_edges(const ResolvedTerrainGrid& terrain, const BridgeEndpointRecord& record);
  // The exit of the bridge under (x, y) that lies in zone `zone` of the
  // level; (0, 0) for none, the cell itself off a bridge.
  util::Result<std::pair<std::uint16_t, std::uint16_t>> bridge_cell_for_hierarchy_zone(
      const ResolvedTerrainGrid& terrain, std::int16_t x, std::int16_t y, std::size_t level, std::uint32_t zone,
      const std::optional<PlayfieldBounds>& bounds) const;

  std::uint64_t compute_navigation_history_hash() const;
  // Width, height and the cached navigation history hash; no tag.
  void fold_navigation_history(util::state_hasher::StateHasher& hasher) const;

  RetainedZoneGrid saved() const { return RetainedZoneGrid{width_, height_, base_topology_}; }
  // The checks of a saved grid; the result waits for finish_native_load.
  static std::expected<ZoneGrid, util::Error> from_saved(RetainedZoneGrid saved);

  const ZoneHierarchy& hierarchy() const { return hierarchy_; }
  const BaseZoneTopology& base_topology() const { return base_topology_; }
  const std::vector<BridgeEndpointRecord>& bridge_records() const { return bridge_records_; }
  const ZoneMaps& maps() const { return maps_; }
  std::uint64_t revision() const { return revision_; }
  // A grid built to replace another counts on from that one's revision.
  void set_revision(std::uint64_t revision) { revision_ = revision; }
  const NativeSourceSize& native_map_size() const { return native_map_size_; }
  std::uint16_t width() const { return width_; }
  std::uint16_t height() const { return height_; }
  bool native_load_pending() const { return native_load_pending_; }
  std::optional<bool> connectivity_deformation() const { return connectivity_deformation_; }

 private:
  void forget_history_hash() const;

  ZoneHierarchy hierarchy_;
  BaseZoneTopology base_topology_;
  std::vector<BridgeEndpointRecord> bridge_records_;
  ZoneMaps maps_;
  std::uint64_t revision_ = 1;
  mutable std::mutex history_lock_;
  mutable std::optional<std::uint64_t> history_hash_;
  NativeSourceSize native_map_size_;
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
  bool native_load_pending_ = false;
  std::optional<bool> connectivity_deformation_;
};

// The playfield test the grid's hierarchy uses as its cell filter.
std::expected<ZoneHierarchy, util::Error> build_grid_hierarchy(const BaseZoneTopology& topology,
                                                               const ResolvedTerrainGrid& terrain,
                                                               std::span<const BridgeEndpointRecord> bridges,
                                                               std::uint16_t width, std::uint16_t height,
                                                               const std::optional<PlayfieldBounds>& bounds);

}  // namespace sim::pathfinding::zone_map
