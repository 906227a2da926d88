#pragma once

// Building and patching the zone hierarchy: each level's zones seeded in
// row-major order and filled by a scanline flood that never leaves its
// block, their contacts gathered in 256 buckets and drained into the edge
// lists, then the bridges and tubes joined; a patch rebuilds the one block
// per level that holds a changed cell.
//
// The cell filter decides which cells count for contacts (never for
// filling); the zone grid passes its playfield test.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "sim/pathfinding/bridge_records.h"
#include "sim/pathfinding/zone_build.h"
#include "sim/pathfinding/zone_hierarchy.h"
#include "util/error.h"
#include "util/lookup_hasher.h"

namespace sim::pathfinding::zone_build::hierarchy {

using map::playfield::PlayfieldBounds;
using zone_hierarchy::ZoneHierarchy;
using zone_hierarchy::ZoneLevelGraph;

using CellFilter = std::function<bool(std::int16_t x, std::int16_t y)>;

// A coordinate as the hierarchy addresses it.
struct CellRef {
  enum class Kind : std::uint8_t { Invalid, Grid, Margin };
  Kind kind = Kind::Invalid;
  std::uint64_t value = 0;  // the grid cell index, or the margin's native index
};

// The view of the cells the fills read. Without a native size a coordinate
// is a grid cell or invalid; with one it is numbered through the native
// square (clamped, or by the fixed offset once a fill has set it), and a
// native cell outside the grid is a margin cell.
class HierarchyCells {
 public:
  HierarchyCells(const BaseZoneTopology& topology, std::uint16_t width, std::uint16_t height, bool deformation);

  CellRef index(std::int32_t x, std::int32_t y) const;
  // Base node, class and level of a grid cell; a margin or invalid cell has
  // node 0, class 7 and level 0. An index past the topology's lists is a
  // broken invariant.
  std::uint32_t base_node(const CellRef& ref) const;
  std::uint8_t movement_class(const CellRef& ref) const;
  std::uint8_t level(const CellRef& ref) const;
  bool deformation() const { return deformation_; }
  std::uint16_t width() const { return width_; }
  std::uint16_t height() const { return height_; }
  CellGrid grid() const { return CellGrid::for_extent(width_, height_); }

  // Fixes the native offset from the seed when it is not set and the square is usable.
  void fix_offset(std::int32_t x, std::int32_t y);
  // The same view with the offset not set.
  HierarchyCells fresh() const;

 private:
  const BaseZoneTopology* topology_;
  std::optional<std::int64_t> side_;  // the usable native square's side
  std::int32_t offset_ = 0;
  bool offset_valid_ = false;
  std::uint16_t width_;
  std::uint16_t height_;
  bool deformation_;
};

std::uint32_t zone_of(const ZoneLevelGraph& graph, const CellRef& ref);

struct HierarchyTempEdge {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint8_t flag = 0;
  friend bool operator==(const HierarchyTempEdge&, const HierarchyTempEdge&) = default;
};

class HierarchyEdgeBuckets {
 public:
  static constexpr std::uint32_t bucket_of(std::uint32_t a, std::uint32_t b) { return (a % 16) * 16 + b % 16; }
  // Pushes (a, b, flag) into the bucket unless the key (bucket, a, b) was seen.
  void add(std::uint32_t bucket, std::uint32_t a, std::uint32_t b, std::uint8_t flag);
  // Bucket by bucket, in insertion order: a onto b's list, then b onto a's,
  // each when the zone has a slot. The buckets are emptied.
  void drain_into(ZoneLevelGraph& graph);
  const std::vector<HierarchyTempEdge>& bucket(std::size_t index) const { return buckets_.at(index); }

 private:
  std::array<std::vector<HierarchyTempEdge>, 256> buckets_;
  util::lookup_hasher::LookupSet<unsigned __int128> seen_;
};

// The last contact of one fill call: a repeat of it is not recorded again.
struct LastContact {
  bool set = false;
  std::uint32_t zone = 0;
};

// Columns x0 to x0 + side - 1, rows y0 to y0 + side - 1.
struct HierarchyBlock {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t side = 2;
  bool contains_column(std::int32_t x) const { return x >= x0 && x < x0 + side; }
  bool contains(std::int32_t x, std::int32_t y) const { return contains_column(x) && y >= y0 && y < y0 + side; }
  // The block of this side that holds (x, y), by floor division.
  static HierarchyBlock holding(std::int32_t x, std::int32_t y, std::int32_t side);
};

// Fills `zone` from (x, y) inside the block; returns the rightmost filled x
// less x.
std::int32_t flood_fill_hierarchy_scanline(std::int32_t x, std::int32_t y, std::uint32_t zone, std::uint32_t base_node,
                                           HierarchyCells& cells, ZoneLevelGraph& graph, const HierarchyBlock& block,
                                           HierarchyEdgeBuckets& buckets, const CellFilter& filter);

void register_hierarchy_horizontal_edge(std::int32_t neighbour_x, std::int32_t neighbour_y, std::int32_t run_x,
                                        std::int32_t run_y, std::uint32_t zone, const HierarchyCells& cells,
                                        const ZoneLevelGraph& graph, HierarchyEdgeBuckets& buckets,
                                        const CellFilter& filter, LastContact& last);

// On a standard grid the pair is cut to 16 bits, the first becoming 65535
// when bit 15 of the second is set; the bucket comes from the uncut pair.
void register_native_hierarchy_pair(HierarchyEdgeBuckets& buckets, std::uint32_t a, std::uint32_t b, std::uint8_t flag,
                                    CellGrid grid);

// Fails when a level runs out of zone ids: "zone hierarchy level {} exceeds
// ZoneId capacity at real zone {}".
std::expected<ZoneLevelGraph, util::Error> build_hierarchy_level(const HierarchyCells& cells,
                                                                 const ResolvedTerrainGrid* terrain,
                                                                 std::span<const BridgeEndpointRecord> bridges,
                                                                 std::size_t level, const ZoneLevelGraph* parent,
                                                                 const CellFilter& filter);

std::expected<ZoneHierarchy, util::Error> build_zone_hierarchy_with_query(const BaseZoneTopology& topology,
                                                                          const ResolvedTerrainGrid* terrain,
                                                                          std::span<const BridgeEndpointRecord> bridges,
                                                                          std::uint16_t width, std::uint16_t height,
                                                                          const CellFilter& filter);

enum class PatchOutcome : std::uint8_t {
  OutsidePlayfield = 0,  // nothing changed
  Patched = 1,
  Rebuild = 2,  // a level ran out of zone ids; the caller rebuilds
};

// Rebuilds, level 2 down to 0, the block of each level that holds (x, y),
// then re-links the parents over the cell's 8 x 8 block. Cells are seeded
// only inside the playfield bounds, so without bounds the blocks stay empty.
PatchOutcome patch_zone_hierarchy_with_query(ZoneHierarchy& hierarchy, const BaseZoneTopology& topology,
                                             const ResolvedTerrainGrid& terrain,
                                             std::span<const BridgeEndpointRecord> bridges, std::int16_t x,
                                             std::int16_t y, std::uint16_t width, std::uint16_t height,
                                             const std::optional<PlayfieldBounds>& bounds, const CellFilter& filter);

// The playfield test of a cell with the level and slope of the cell the
// engine's lookup finds there (the dummy's off the map); false without bounds.
bool cell_in_playfield(const std::optional<PlayfieldBounds>& bounds, const ResolvedTerrainGrid& terrain, std::int16_t x,
                       std::int16_t y);

}  // namespace sim::pathfinding::zone_build::hierarchy
