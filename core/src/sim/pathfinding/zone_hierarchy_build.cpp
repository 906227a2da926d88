/*
 * Divides a map's cells into zones on three nested block sizes and keeps for each level the cell
 * labels, zone records and contact lists. A full build works from level 2 down to 0, because a
 * seed reads its parent from the coarser level's labels at the same cell. Within a level, each
 * unlabelled cell with a movement class appends a record and starts a flood that labels cells and
 * collects contacts in buckets. Bridge and tube records come after the floods, since they look up
 * finished labels, and draining the buckets writes the edge lists last. A patch runs the same
 * steps on one block per level, after clearing that block's labels and detaching its zones' edges.
 * Zone 0 means no zone throughout.
 */
#include "sim/pathfinding/zone_hierarchy_build.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "map/base_zone_build.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::pathfinding::zone_build::hierarchy {

namespace {

using Kind = CellRef::Kind;
using Coord = std::pair<std::int16_t, std::int16_t>;

constexpr std::string_view kLogTarget = "sim::pathfinding::zone_build::hierarchy";
// Index + 4 gives the opposite delta and index + 2 a quarter turn. record_pairs relies on both
// when it finds the lanes beside a bridge or tube.
constexpr std::array<std::array<std::int32_t, 2>, 8> kDirectionDelta = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
// The side direction of a high bridge by its tile offset.
constexpr std::array<std::uint8_t, 16> kBridgeSide = {0, 0, 7, 2, 2, 7, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2};

// Coordinates are signed 16-bit: a step wraps.
constexpr std::int16_t wrap16(std::int32_t v) {
  // The value is cut to 16 bits first and then read as signed, so 32768 becomes -32768 and -32769
  // becomes 32767.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

Coord step(Coord at, std::uint32_t direction) {
  // The remainder lets callers add 2 or 6 to a direction without reducing it: 7 + 2 = 9 is
  // direction 1.
  const auto& d = kDirectionDelta[direction % 8];
  return {wrap16(at.first + d[0]), wrap16(at.second + d[1])};
}

// Writing 0 clears a label. An invalid cell is ignored, but a grid index past the level's list
// stops the program, where zone_of would quietly return 0.
void set_zone(ZoneLevelGraph& graph, const CellRef& ref, std::uint32_t zone) {
  switch (ref.kind) {
    case Kind::Grid:
      if (ref.value >= graph.cell_zone_ids.size()) util::invariant_failed("hierarchy cell inside its level");
      graph.cell_zone_ids[ref.value] = zone;
      break;
    case Kind::Margin:
      if (zone == 0) {
        // Margin labels are stored sparsely, so clearing one removes its entry; zone_of reads a
        // missing entry as 0.
        graph.native_padding_zone_ids.erase(ref.value);
      } else {
        graph.native_padding_zone_ids[ref.value] = zone;
      }
      break;
    case Kind::Invalid:
      break;
  }
}

// An empty filter accepts every cell. The coordinates are wrapped first because the filter takes
// 16-bit values.
bool filter_accepts(const CellFilter& filter, std::int32_t x, std::int32_t y) {
  return !filter || filter(wrap16(x), wrap16(y));
}

// A tube's path walked from a start cell: each token 0 to 7 moves one cell
// and must land on a cell of the map; any other token is refused.
util::Result<Coord> walk_tube_path(const ResolvedTerrainGrid& terrain, Coord start,
                                   const std::vector<std::int32_t>& steps) {
  Coord at = start;
  for (const std::int32_t token : steps) {
    if (token < 0 || token > 7) return util::fail("path step {} is not a direction", token);
    at = step(at, static_cast<std::uint32_t>(token));
    if (!terrain.native_fixed_cell_index(at.first, at.second)) {
      return util::fail("path leaves the map at ({}, {})", at.first, at.second);
    }
  }
  // Only the cells stepped onto are checked, not the start; an empty path returns the start as it
  // is.
  return at;
}

// The tube whose cell the engine's lookup finds at the coordinate.
const map::tube_facts::TubeFact* tube_at(const ResolvedTerrainGrid& terrain, Coord at) {
  const auto index = terrain.native_fixed_cell_index(at.first, at.second);
  if (!index) return nullptr;
  const auto& tube = terrain.cells[*index].tube_index;
  // An index past the tube list counts as no tube rather than as an error.
  if (!tube || tube->value >= terrain.tube_facts.size()) return nullptr;
  return &terrain.tube_facts[tube->value];
}

// The three pairs of a bridge or tube record, in registration order; none
// when the record joins nothing.
std::optional<std::array<std::pair<Coord, Coord>, 3>> record_pairs(const ResolvedTerrainGrid& terrain,
                                                                   const BridgeEndpointRecord& record) {
  // Endpoints are stored unsigned and read back as signed, so 65535 stands for -1.
  const Coord a{static_cast<std::int16_t>(record.endpoint_a.first),
                static_cast<std::int16_t>(record.endpoint_a.second)};
  const Coord e{static_cast<std::int16_t>(record.endpoint_b.first),
                static_cast<std::int16_t>(record.endpoint_b.second)};
  // The high bridge test on endpoint a comes first; a tube is looked for only when it finds no
  // bridge offset.
  if (const auto index = terrain.native_fixed_cell_index(a.first, a.second)) {
    if (const auto offset = terrain.high_bridge_tile_offset(terrain.cells[*index])) {
      if (*offset >= kBridgeSide.size()) util::invariant_failed("high bridge tile offset below 16");
      const std::uint32_t side = kBridgeSide[*offset];
      // Flipping bit 2 of a direction from 0 to 7 gives its opposite: 2 becomes 6 and 7 becomes 3.
      // With offset 3 the side is 2, so an endpoint at (10, 5) also pairs its neighbours (11, 5)
      // and (9, 5) with those of the other end.
      const std::uint32_t opposite = side ^ 4;
      return std::array{std::pair{a, e}, std::pair{step(a, side), step(e, side)},
                        std::pair{step(a, opposite), step(e, opposite)}};
    }
  }
  const auto* tube = tube_at(terrain, a);
  if (tube == nullptr) return std::nullopt;
  const auto t = static_cast<std::uint32_t>(tube->direction);
  // The side lanes start at right angles to the tube's direction. For direction 0 they are the
  // cells at x + 1 and x - 1.
  const Coord s1 = step(a, t + 2);
  const Coord s2 = step(a, t + 6);
  const auto* tube1 = tube_at(terrain, s1);
  const auto* tube2 = tube_at(terrain, s2);
  // Both side cells need a tube of their own, because their far ends are found by walking those
  // tubes' paths. If either has none, the a to e pair is dropped as well.
  if (tube1 == nullptr || tube2 == nullptr) return std::nullopt;
  const auto f1 = walk_tube_path(terrain, s1, tube1->path_steps);
  // When the first walk fails its error is copied and the second path is not walked, so the
  // warning below reports the first failure.
  const auto f2 = f1 ? walk_tube_path(terrain, s2, tube2->path_steps) : f1;
  if (!f1 || !f2) {
    util::log::warn(kLogTarget, "unresolved native Tube hierarchy path read: {}", f1 ? f2.error() : f1.error());
    return std::nullopt;
  }
  return std::array{std::pair{a, e}, std::pair{s1, *f1}, std::pair{s2, *f2}};
}

// Reads the zones from the labels as they are now, so it must run after the level's fills. A cell
// without a zone gives 0, which is passed on like any other id.
void register_record(const ResolvedTerrainGrid& terrain, const BridgeEndpointRecord& record,
                     const HierarchyCells& cells, const ZoneLevelGraph& graph, HierarchyEdgeBuckets& buckets) {
  const auto pairs = record_pairs(terrain, record);
  if (!pairs) return;
  for (const auto& [from, to] : *pairs) {
    register_native_hierarchy_pair(buckets, zone_of(graph, cells.index(from.first, from.second)),
                                   zone_of(graph, cells.index(to.first, to.second)), 0, terrain.cell_grid());
  }
}

std::string capacity_message(std::size_t level, std::uint64_t zone) {
  return fmt::format("zone hierarchy level {} exceeds ZoneId capacity at real zone {}", level, zone);
}

// The next zone's id equals the current record count, so the count itself must still be a legal
// id. Call it before appending.
bool fits_zone_id(const ZoneLevelGraph& graph) {
  const std::uint64_t count = graph.records.size();
  if (count > std::numeric_limits<std::uint32_t>::max()) return false;
  return CellGrid::for_extent(graph.width, graph.height).is_extended() || count < zone_hierarchy::kStandardZoneIdLimit;
}

// Must run before the record is appended, because the id is taken from the record count. The
// parent is the coarser level's zone at the same cell, or 0 on the top level.
zone_hierarchy::ZoneRecord seed_record(const HierarchyCells& cells, const CellRef& ref, const ZoneLevelGraph& graph,
                                       const ZoneLevelGraph* parent, std::int32_t x, std::int32_t y) {
  const std::uint32_t parent_zone = parent == nullptr ? 0 : zone_of(*parent, ref);
  return zone_hierarchy::ZoneRecord::from_seed(static_cast<std::uint32_t>(graph.records.size()), parent_zone,
                                               cells.movement_class(ref), wrap16(x), wrap16(y), cells.grid());
}

}  // namespace

HierarchyCells::HierarchyCells(const BaseZoneTopology& topology, std::uint16_t width, std::uint16_t height,
                               bool deformation)
    : topology_(&topology), width_(width), height_(height), deformation_(deformation) {
  if (topology.native_bridge_source_size) side_ = native_side(*topology.native_bridge_source_size);
}

// Coordinates wrap to 16 bits before anything else. With a native size but no usable side, every
// coordinate is invalid.
CellRef HierarchyCells::index(std::int32_t x32, std::int32_t y32) const {
  const std::int16_t x = wrap16(x32);
  const std::int16_t y = wrap16(y32);
  if (!topology_->native_bridge_source_size) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return {Kind::Grid, std::uint64_t(y) * width_ + std::uint64_t(x)};
  }
  if (!side_) return {};
  const std::int64_t side = *side_;
  std::int64_t n = 0;
  if (offset_valid_) {
    // D * y + x + offset in wrapping 32-bit arithmetic, read as unsigned.
    const std::uint32_t wrapped = static_cast<std::uint32_t>(side) * static_cast<std::uint32_t>(std::int32_t{y}) +
                                  static_cast<std::uint32_t>(std::int32_t{x}) + static_cast<std::uint32_t>(offset_);
    // A negative sum wraps to a huge unsigned value and fails here: with side 100 and offset 0,
    // (0, -1) gives 4294967196, far above 10000. A column past the side is not refused but runs on
    // into the next row, so (100, 2) gives 300, which is column 0 of row 3.
    if (std::int64_t{wrapped} >= side * side) return {};
    n = wrapped;
  } else {
    n = clamped_native_index(side, x, y);
  }
  // The native number counts row by row over the square, while a grid index counts by the map's
  // own width. With side 100, number 250 is column 50 of row 2: on a map 60 wide and more than 2
  // high it is grid cell 170, on one 40 wide it is margin 250.
  const std::int64_t column = n % side;
  const std::int64_t row = n / side;
  if (column < width_ && row < height_) return {Kind::Grid, static_cast<std::uint64_t>(row * width_ + column)};
  return {Kind::Margin, static_cast<std::uint64_t>(n)};
}

std::uint32_t HierarchyCells::base_node(const CellRef& ref) const {
  if (ref.kind != Kind::Grid) return 0;
  if (ref.value >= topology_->zone_ids.size()) util::invariant_failed("hierarchy cell inside the base node list");
  return topology_->zone_ids[ref.value];
}

std::uint8_t HierarchyCells::movement_class(const CellRef& ref) const {
  if (ref.kind != Kind::Grid) return map::base_zone_build::kNoClass;
  if (ref.value >= topology_->movement_classes.size()) util::invariant_failed("hierarchy cell inside the class list");
  return topology_->movement_classes[ref.value];
}

std::uint8_t HierarchyCells::level(const CellRef& ref) const {
  if (ref.kind != Kind::Grid) return 0;
  if (ref.value >= topology_->levels.size()) util::invariant_failed("hierarchy cell inside the level list");
  return topology_->levels[ref.value];
}

// The offset is the gap between the seed's clamped number and its plain D * y + x, and is 0 when
// they agree. The first call wins: the recursive calls of a fill keep the offset of its first
// seed, so the whole fill numbers its cells the same way.
void HierarchyCells::fix_offset(std::int32_t x32, std::int32_t y32) {
  if (offset_valid_ || !side_) return;
  const std::int16_t x = wrap16(x32);
  const std::int16_t y = wrap16(y32);
  // Both terms fit 32 bits because D * D does.
  offset_ = static_cast<std::int32_t>(clamped_native_index(*side_, x, y) - (*side_ * y + x));
  offset_valid_ = true;
}

// The copy shares the topology through a pointer, so the topology must outlive every view made
// from it.
HierarchyCells HierarchyCells::fresh() const {
  HierarchyCells copy = *this;
  copy.offset_valid_ = false;
  copy.offset_ = 0;
  return copy;
}

// Anything without a label reads as 0, including a grid index past the list.
std::uint32_t zone_of(const ZoneLevelGraph& graph, const CellRef& ref) {
  switch (ref.kind) {
    case Kind::Grid:
      return ref.value < graph.cell_zone_ids.size() ? graph.cell_zone_ids[ref.value] : 0;
    case Kind::Margin: {
      const auto found = graph.native_padding_zone_ids.find(ref.value);
      return found == graph.native_padding_zone_ids.end() ? 0 : found->second;
    }
    case Kind::Invalid:
      break;
  }
  return 0;
}

void HierarchyEdgeBuckets::add(std::uint32_t bucket, std::uint32_t a, std::uint32_t b, std::uint8_t flag) {
  // The bucket sits above bit 63, a in bits 32 to 63 and b below, so different triples cannot
  // collide. (a, b) and (b, a) are different keys. The flag is left out, so a repeat with another
  // flag is dropped and the first flag stays.
  const unsigned __int128 key = (static_cast<unsigned __int128>(bucket) << 64) | (std::uint64_t{a} << 32) | b;
  if (!seen_.insert(key).second) return;
  buckets_.at(bucket).push_back(HierarchyTempEdge{a, b, flag});
}

void HierarchyEdgeBuckets::drain_into(ZoneLevelGraph& graph) {
  for (auto& bucket : buckets_) {
    for (const HierarchyTempEdge& edge : bucket) {
      // The size checks matter because a cut pair from register_native_hierarchy_pair can hold an
      // id, such as 65535, that has no edge list here.
      if (edge.b < graph.edges.size()) graph.edges[edge.b].push_back({edge.a, edge.flag});
      if (edge.a < graph.edges.size()) graph.edges[edge.a].push_back({edge.b, edge.flag});
    }
    bucket.clear();
    bucket.shrink_to_fit();
  }
  // Without this reset, a pair added again after a drain would be taken for a repeat and lost.
  seen_ = {};
}

HierarchyBlock HierarchyBlock::holding(std::int32_t x, std::int32_t y, std::int32_t side) {
  // Plain truncation would round negative values towards zero. For -3 and side 8 the inner
  // remainder is 5, giving -8, so the block covers -8 to -1.
  const auto floor_multiple = [side](std::int32_t v) { return v >= 0 ? v - v % side : v - ((v % side) + side) % side; };
  return HierarchyBlock{floor_multiple(x), floor_multiple(y), side};
}

// Records the contact between a fill's run and the cell just past one of its ends. `last` changes
// only when a contact is recorded, so one refused for its level or by the filter does not hide a
// later one with the same zone.
void register_hierarchy_horizontal_edge(std::int32_t neighbour_x, std::int32_t neighbour_y, std::int32_t run_x,
                                        std::int32_t run_y, std::uint32_t zone, const HierarchyCells& cells,
                                        const ZoneLevelGraph& graph, HierarchyEdgeBuckets& buckets,
                                        const CellFilter& filter, LastContact& last) {
  const CellRef neighbour = cells.index(neighbour_x, neighbour_y);
  const std::uint32_t v = zone_of(graph, neighbour);
  // An unlabelled neighbour is no contact yet; if it is filled later, that fill meets this zone
  // from its own side.
  if (v == 0) return;
  // A standard grid reads the id as signed 16-bit: from 32768 it is no contact.
  if (!cells.grid().is_extended() && static_cast<std::int16_t>(static_cast<std::uint16_t>(v)) <= 0) return;
  if (last.set && last.zone == v) return;
  const CellRef run = cells.index(run_x, run_y);
  if (map::base_zone_build::level_gap(cells.level(neighbour), cells.level(run), cells.deformation()) > 1) return;
  if (!filter_accepts(filter, neighbour_x, neighbour_y) || !filter_accepts(filter, run_x, run_y)) return;
  // The neighbour's zone goes first: zones 18 and 5 land in bucket 2 * 16 + 5 = 37.
  buckets.add(HierarchyEdgeBuckets::bucket_of(v, zone), v, zone, 0);
  last = LastContact{true, v};
}

void register_native_hierarchy_pair(HierarchyEdgeBuckets& buckets, std::uint32_t a, std::uint32_t b, std::uint8_t flag,
                                    CellGrid grid) {
  const std::uint32_t bucket = HierarchyEdgeBuckets::bucket_of(a, b);
  if (!grid.is_extended()) {
    // Packed as one word with b sign-extended from 16 bits, then split again.
    const std::uint32_t cut_b = b & 0xFFFF;
    // Sign extension fills the upper half with ones when bit 15 of b is set, which overwrites a.
    // The pair (5, 40000) becomes (65535, 40000) but stays in bucket 80, computed from 5. The pair
    // (70000, 9) becomes (4464, 9).
    const std::uint32_t cut_a = (b & 0x8000) != 0 ? 0xFFFF : a & 0xFFFF;
    a = cut_a;
    b = cut_b;
  }
  buckets.add(bucket, a, b, flag);
}

// Labels the horizontal run through the seed, then tries the rows above and below and recurses
// into unlabelled cells that match. The calls share labels, buckets and native offset, but each
// has its own last contact. The seed must be valid, lie in the block and carry `base_node`. The
// recursion ends because it enters only cells with zone 0 and each call labels its seed.
std::int32_t flood_fill_hierarchy_scanline(std::int32_t x, std::int32_t y, std::uint32_t zone, std::uint32_t base_node,
                                           HierarchyCells& cells, ZoneLevelGraph& graph, const HierarchyBlock& block,
                                           HierarchyEdgeBuckets& buckets, const CellFilter& filter) {
  LastContact last;
  // Must come before the first index call, or the seed and the rest of the run could be numbered
  // differently.
  cells.fix_offset(x, y);
  const bool deform = cells.deformation();
  // A cell joins the run from a neighbour of level `from`.
  const auto qualifies = [&](const CellRef& ref, std::uint8_t from) {
    if (ref.kind == Kind::Invalid) return false;
    // Margin cells count as node 0, so only a fill of node 0 takes them in.
    if (ref.kind == Kind::Grid ? cells.base_node(ref) != base_node : base_node != 0) return false;
    return map::base_zone_build::level_gap(cells.level(ref), from, deform) <= 1;
  };
  const bool seed_in_block = block.contains(x, y);
  // Labels cells from the seed in one direction and returns the first column not taken, which is a
  // block edge or a cell that does not qualify.
  const auto scan = [&](std::int32_t direction) {
    std::int32_t at = x;
    std::uint8_t previous = cells.level(cells.index(x, y));
    while (block.contains_column(at)) {
      const CellRef ref = cells.index(at, y);
      if (!qualifies(ref, previous)) break;
      set_zone(graph, ref, zone);
      // Each cell is compared with the one before it, not with the seed, so a slope with levels 3,
      // 4, 5 stays one run.
      previous = cells.level(ref);
      at += direction;
    }
    return at;
  };
  // l and r lie one column outside the run: a run over columns 4 to 6 gives l = 3 and r = 7.
  const std::int32_t l = seed_in_block ? scan(-1) : x;
  register_hierarchy_horizontal_edge(l, y, l + 1, y, zone, cells, graph, buckets, filter, last);
  // This scan starts at the seed again, so the seed is labelled twice. Both bounds therefore end
  // up at least one column away from it, which the check on r - l below counts on.
  const std::int32_t r = seed_in_block ? scan(1) : x;
  register_hierarchy_horizontal_edge(r, y, r - 1, y, zone, cells, graph, buckets, filter, last);
  if (r - l < 2) util::invariant_failed("a hierarchy fill starts from a cell that qualifies inside its block");

  for (const std::int32_t dy : {-1, 1}) {
    const std::int32_t row = y + dy;
    // Both outer columns are included, so the run also meets the cells diagonal to its ends.
    for (std::int32_t j = l; j <= r; ++j) {
      // The run cell that faces column j: for a run 4 to 6, column 3 is compared with 4, column 7
      // with 6, and those between with the cell straight across.
      const std::int32_t p = std::clamp(j, l + 1, r - 1);
      const CellRef here = cells.index(j, row);
      if (here.kind == Kind::Invalid) continue;
      const CellRef run = cells.index(p, y);
      const std::uint32_t gap = map::base_zone_build::level_gap(cells.level(here), cells.level(run), deform);
      const std::uint32_t here_node = here.kind == Kind::Grid ? cells.base_node(here) : 0;
      // The filter is not asked here; it limits contacts, not which cells join the zone.
      if (zone_of(graph, here) == 0 && block.contains(j, row) && here_node == base_node && gap <= 1) {
        flood_fill_hierarchy_scanline(j, row, zone, base_node, cells, graph, block, buckets, filter);
      }
      // The label is read again because the recursion may just have set it; the cell then belongs
      // to this zone and is no contact.
      const std::uint32_t v = zone_of(graph, here);
      if (v == 0 || v == zone || gap > 1 || (last.set && last.zone == v)) continue;
      if (!filter_accepts(filter, p, y) || !filter_accepts(filter, j, row)) continue;
      // The flag is 1 only for a diagonal cell beyond the block's columns. In a block of columns 8
      // to 15, a run that reaches 15 also checks column 16, and a contact there gets 1.
      buckets.add(HierarchyEdgeBuckets::bucket_of(v, zone), v, zone, block.contains_column(j) ? 0 : 1);
      last = LastContact{true, v};
    }
  }
  return (r - 1) - x;
}

// `parent` must be the finished next coarser level, or null for the top one. `terrain` may be
// null, in which case no bridge or tube is joined.
std::expected<ZoneLevelGraph, util::Error> build_hierarchy_level(const HierarchyCells& cells,
                                                                 const ResolvedTerrainGrid* terrain,
                                                                 std::span<const BridgeEndpointRecord> bridges,
                                                                 std::size_t level, const ZoneLevelGraph* parent,
                                                                 const CellFilter& filter) {
  if (level >= zone_hierarchy::kLevelCount) util::invariant_failed("hierarchy level 0 to 2");
  const std::int32_t side = zone_hierarchy::block_side(level);
  ZoneLevelGraph graph = ZoneLevelGraph::empty(cells.width(), cells.height());
  HierarchyEdgeBuckets buckets;
  // This view never gets an offset, so the scan numbers every cell the same way whatever the fills
  // do.
  const HierarchyCells seeding = cells.fresh();
  for (std::int32_t y = 0; y < cells.height(); ++y) {
    for (std::int32_t x = 0; x < cells.width(); ++x) {
      const CellRef ref = seeding.index(x, y);
      // Cells without a movement class get no zone of their own, and the label test skips those
      // that an earlier fill reached.
      if (ref.kind != Kind::Grid || seeding.movement_class(ref) == map::base_zone_build::kNoClass ||
          zone_of(graph, ref) != 0) {
        continue;
      }
      // Checked before the append so that running out of ids is a normal error; a refusal after
      // this check is a broken invariant.
      if (!fits_zone_id(graph)) return std::unexpected(util::Error(capacity_message(level, graph.records.size())));
      if (!graph.append_record(seed_record(seeding, ref, graph, parent, x, y))) {
        util::invariant_failed("a hierarchy zone that fits its id space is appended");
      }
      const auto zone = static_cast<std::uint32_t>(graph.records.size() - 1);
      // Each zone gets its own view, because its fill fixes the offset from its own seed.
      HierarchyCells fill_cells = seeding.fresh();
      // Skips the rest of the run just filled. A run from 4 to 6 returns 2, so x becomes 6 and the
      // loop goes on at 7.
      x += flood_fill_hierarchy_scanline(x, y, zone, seeding.base_node(ref), fill_cells, graph,
                                         HierarchyBlock::holding(x, y, side), buckets, filter);
    }
  }
  if (terrain != nullptr) {
    // Runs after the whole scan, because the far end of a bridge may lie in a block that is filled
    // late.
    for (const BridgeEndpointRecord& record : bridges) {
      if (record.active) register_record(*terrain, record, seeding, graph, buckets);
    }
  }
  buckets.drain_into(graph);
  return graph;
}

std::expected<ZoneHierarchy, util::Error> build_zone_hierarchy_with_query(const BaseZoneTopology& topology,
                                                                          const ResolvedTerrainGrid* terrain,
                                                                          std::span<const BridgeEndpointRecord> bridges,
                                                                          std::uint16_t width, std::uint16_t height,
                                                                          const CellFilter& filter) {
  const HierarchyCells cells(topology, width, height, terrain != nullptr && terrain->deformation_enabled);
  // The coarsest level comes first and each finer one receives it as parent. The first level that
  // fails ends the build with its error.
  auto level2 = build_hierarchy_level(cells, terrain, bridges, 2, nullptr, filter);
  if (!level2) return std::unexpected(std::move(level2.error()));
  auto level1 = build_hierarchy_level(cells, terrain, bridges, 1, &*level2, filter);
  if (!level1) return std::unexpected(std::move(level1.error()));
  auto level0 = build_hierarchy_level(cells, terrain, bridges, 0, &*level1, filter);
  if (!level0) return std::unexpected(std::move(level0.error()));
  return ZoneHierarchy(zone_hierarchy::ZoneLevels{std::move(*level0), std::move(*level1), std::move(*level2)});
}

bool cell_in_playfield(const std::optional<PlayfieldBounds>& bounds, const ResolvedTerrainGrid& terrain, std::int16_t x,
                       std::int16_t y) {
  if (!bounds) return false;
  std::int8_t level = 0;
  std::uint8_t slope = 0;
  if (const auto index = terrain.native_fixed_cell_index(x, y)) {
    // The level is read as a signed byte, so 200 would become -56.
    level = static_cast<std::int8_t>(terrain.cells[*index].level);
    slope = terrain.cells[*index].slope_type;
  } else {
    const auto dummy = terrain.shared_cell_dummy.snapshot();
    level = dummy.level;
    slope = dummy.slope_type;
  }
  return bounds->contains_height_aware_packed({x, y}, level, slope);
}

// Old records are not removed: a cleared zone keeps its id without cells or edges, and the
// refilled cells get new ids at the end. Repeated patches therefore use up ids until one returns
// Rebuild.
PatchOutcome patch_zone_hierarchy_with_query(ZoneHierarchy& hierarchy, const BaseZoneTopology& topology,
                                             const ResolvedTerrainGrid& terrain,
                                             std::span<const BridgeEndpointRecord> bridges, std::int16_t x,
                                             std::int16_t y, std::uint16_t width, std::uint16_t height,
                                             const std::optional<PlayfieldBounds>& bounds, const CellFilter& filter) {
  if (!filter_accepts(filter, x, y)) return PatchOutcome::OutsidePlayfield;
  const HierarchyCells cells(topology, width, height, terrain.deformation_enabled);
  // The test comes before the decrement, so the unsigned counter visits 2, 1, 0. Coarse levels go
  // first so that new seeds find the new parent labels.
  for (std::size_t level = zone_hierarchy::kLevelCount; level-- > 0;) {
    const HierarchyBlock block = HierarchyBlock::holding(x, y, zone_hierarchy::block_side(level));
    auto& levels = hierarchy.levels_mut();
    ZoneLevelGraph& graph = levels[level];
    const ZoneLevelGraph* parent = level + 1 < zone_hierarchy::kLevelCount ? &levels[level + 1] : nullptr;

    std::vector<std::uint32_t> cleared;
    // The whole block is cleared before any refill, because a cell that still has a label is not
    // seeded or entered from another row.
    for (std::int32_t cy = block.y0; cy < block.y0 + block.side; ++cy) {
      for (std::int32_t cx = block.x0; cx < block.x0 + block.side; ++cx) {
        const CellRef ref = cells.index(cx, cy);
        const std::uint32_t zone = zone_of(graph, ref);
        if (zone == 0) continue;
        if (std::ranges::find(cleared, zone) == cleared.end()) cleared.push_back(zone);
        set_zone(graph, ref, 0);
      }
    }
    for (auto zone = cleared.rbegin(); zone != cleared.rend(); ++zone) {
      if (*zone >= graph.edges.size()) continue;
      // The list is moved out before the loop, so an edge from the zone to itself cannot change
      // the list being walked.
      const auto detached = std::exchange(graph.edges[*zone], {});
      for (auto edge = detached.rbegin(); edge != detached.rend(); ++edge) {
        if (edge->neighbor >= graph.edges.size()) continue;
        auto& list = graph.edges[edge->neighbor];
        // Removes one entry per detached edge, the last that matches, so a neighbour listed twice
        // loses both entries over two rounds. The other entries keep their order.
        const auto last = std::find_if(list.rbegin(), list.rend(), [&](const auto& e) { return e.neighbor == *zone; });
        // A reverse iterator's base points one element further on, so stepping once more before
        // taking it yields the matched element itself.
        if (last != list.rend()) list.erase(std::next(last).base());
      }
    }

    HierarchyEdgeBuckets buckets;
    for (std::int32_t cy = block.y0; cy < block.y0 + block.side; ++cy) {
      for (std::int32_t cx = block.x0; cx < block.x0 + block.side; ++cx) {
        if (!cell_in_playfield(bounds, terrain, wrap16(cx), wrap16(cy))) continue;
        const CellRef ref = cells.index(cx, cy);
        if (ref.kind != Kind::Grid || cells.movement_class(ref) == map::base_zone_build::kNoClass ||
            zone_of(graph, ref) != 0) {
          continue;
        }
        // The patch stops here with this block cleared and perhaps partly refilled, and coarser
        // levels already changed. The hierarchy must not be used before the rebuild.
        if (!graph.append_record(seed_record(cells, ref, graph, parent, cx, cy))) return PatchOutcome::Rebuild;
        const auto zone = static_cast<std::uint32_t>(graph.records.size() - 1);
        HierarchyCells fill_cells = cells.fresh();
        // The returned length is not used; the label test above skips the cells this fill took.
        flood_fill_hierarchy_scanline(cx, cy, zone, cells.base_node(ref), fill_cells, graph, block, buckets, filter);
      }
    }
    for (auto record = bridges.rbegin(); record != bridges.rend(); ++record) {
      if (!record->active) continue;
      const auto touches = [&](std::pair<std::uint16_t, std::uint16_t> end) {
        return block.contains(static_cast<std::int16_t>(end.first), static_cast<std::int16_t>(end.second));
      };
      // One end in the block is enough: the edges of the block's old zones were detached above,
      // including those that led outside it.
      if (touches(record->endpoint_a) || touches(record->endpoint_b)) {
        register_record(terrain, *record, cells, graph, buckets);
      }
    }
    buckets.drain_into(graph);
  }

  auto& levels = hierarchy.levels_mut();
  const HierarchyBlock top = HierarchyBlock::holding(x, y, zone_hierarchy::block_side(2));
  // Finer zones of this block that were not refilled can still name a cleared coarser zone as
  // parent. Reading the three labels at each cell links level 0 to level 1 and level 1 to level 2
  // again.
  for (std::int32_t cy = top.y0; cy < top.y0 + top.side; ++cy) {
    for (std::int32_t cx = top.x0; cx < top.x0 + top.side; ++cx) {
      if (!filter_accepts(filter, cx, cy)) continue;
      const CellRef ref = cells.index(cx, cy);
      const std::uint32_t z0 = zone_of(levels[0], ref);
      const std::uint32_t z1 = zone_of(levels[1], ref);
      const std::uint32_t z2 = zone_of(levels[2], ref);
      if (auto* record = levels[0].record_mut(z0)) record->parent = z1;
      if (auto* record = levels[1].record_mut(z1)) record->parent = z2;
    }
  }
  return PatchOutcome::Patched;
}

}  // namespace sim::pathfinding::zone_build::hierarchy
