// Seeded random searches on generated maps with rocks, raised ground,
// bridges, tubes, entry codes, markers, corridors and trains, folded into
// digests: paths, failures, expansion counts, entry calls and route
// progress, and apart from them the recorded cost of each path's end. Any
// change in what the search finds or how it gets there changes a digest.
// A map without bridges takes the search's ground-only path.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/direct_search_entry.h"
#include "sim/pathfinding/search_loop.h"

namespace {

using namespace sim::pathfinding::core;
using map::resolved_terrain::grid::ResolvedTerrainGrid;

// A linear congruential generator with wrapping 32-bit state, so a seed gives the same sequence on
// any platform and the digests can be stored as constants. One more draw, or draws in another
// order, would shift the values that follow.
struct Lcg {
  std::uint32_t state;
  std::uint32_t next(std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    // Drops the low eight bits, which repeat after short periods in a generator modulo a power of
    // two. bound must not be zero.
    return (state >> 8) % bound;
  }
};

// Gives a cell a fixed pseudo-random value that depends on its coordinates alone, so an answer
// doesn't change with the order in which the search asks.
std::uint32_t cell_hash(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = (x * 73856093u) ^ (y * 19349663u);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

struct Digest {
  std::uint64_t value = 0xcbf29ce484222325ull;
  void add(std::uint64_t v) {
    // Feeds the value in byte by byte from the lowest, so the result depends on the order of the
    // additions and not on the machine's byte order.
    for (int i = 0; i < 8; ++i) {
      value ^= (v >> (8 * i)) & 0xFF;
      value *= 0x100000001b3ull;
    }
  }
};

struct MapShape {
  std::uint16_t side = 48;
  int outcrops = 25;
  int rocks = 150;
  bool bridges = true;
};

// Builds the same map for the same shape, as the generator's seed is fixed. The order matters:
// rocks and raised patches come first, the bridges then set their own levels, and the tube ends
// are cleared last. The bridges draw no numbers, so the two 48-cell shapes share their rocks and
// patches. The fixed tube coordinates need a side of at least 48.
ResolvedTerrainGrid generated_map(const MapShape& shape) {
  const std::uint16_t side = shape.side;
  auto cells = path_grid_support::open_cells(side, side);
  const auto at = [&](std::uint32_t x, std::uint32_t y) -> auto& { return cells[std::size_t{y} * side + x]; };
  Lcg rng{4242};
  const auto rock = [&](std::uint32_t x, std::uint32_t y) {
    auto& cell = at(x, y);
    cell.land_type = 3;
    cell.zone_type = 7;
    cell.ground_walk_blocked = true;
    cell.base_ground_walk_blocked = true;
  };
  for (int r = 0; r < shape.outcrops; ++r) {
    const std::uint32_t x0 = rng.next(side), y0 = rng.next(side), w = 1 + rng.next(12), h = 1 + rng.next(3);
    const bool vertical = rng.next(2) == 0;
    for (std::uint32_t a = 0; a < w; ++a) {
      for (std::uint32_t b = 0; b < h; ++b) {
        const std::uint32_t x = vertical ? x0 + b : x0 + a, y = vertical ? y0 + a : y0 + b;
        // Clips outcrops that run past the edge and keeps rows 20 and 33 free for the bridges, on
        // maps without bridges too.
        if (x < side && y < side && y != 20 && y != 33) rock(x, y);
      }
    }
  }
  for (int r = 0; r < shape.rocks; ++r) {
    const std::uint32_t x = rng.next(side), y = rng.next(side);
    // Both numbers are drawn before the test, so a skipped rock doesn't shift the ones after it.
    if (y != 20 && y != 33) rock(x, y);
  }
  // Raised patches.
  for (int r = 0; r < 8; ++r) {
    // Bounded so that the six cells from x0 stay on the map: with side 48, x0 is at most 41 and
    // the patch ends at 46.
    const std::uint32_t x0 = rng.next(side - 6), y0 = rng.next(side - 6), level = 1 + rng.next(3);
    for (std::uint32_t y = y0; y < y0 + 6; ++y) {
      for (std::uint32_t x = x0; x < x0 + 6; ++x) at(x, y).level = static_cast<std::uint8_t>(level);
    }
  }
  // A bridge at ground + 4 and one with its own corrected deck level.
  for (std::uint32_t x = 4; x < 30 && shape.bridges; ++x) {
    at(x, 20).bridge_facts.raw_flags = 0x100;
    at(x, 20).level = 0;
  }
  for (std::uint32_t x = 18; x < 44 && shape.bridges; ++x) {
    auto& cell = at(x, 33);
    cell.level = 1;
    cell.bridge_facts.raw_flags = 0x180;
    cell.bridge_facts.fixed_deck_level = 5;
  }
  // Tubes between cleared cells, short and long.
  const std::pair<std::uint16_t, std::uint16_t> tubes[][2] = {{{2, 2}, {40, 41}},   {{45, 3}, {6, 30}},
                                                              {{24, 10}, {25, 44}}, {{10, 46}, {47, 20}},
                                                              {{12, 14}, {15, 14}}, {{36, 28}, {36, 24}}};
  for (const auto& ends : tubes) {
    for (const auto& [x, y] : ends) {
      auto& cell = at(x, y);
      cell.land_type = 0;
      cell.zone_type = 0;
      cell.ground_walk_blocked = false;
      cell.base_ground_walk_blocked = false;
    }
  }
  auto grid = ResolvedTerrainGrid::from_cells(side, side, std::move(cells));
  for (const auto& [entry, exit] : tubes) {
    // The id is the size of tube_facts before the push below, so it is the index of the fact that
    // follows; the first tube gets 0. Only the entry cell carries it.
    grid.cell_mut(entry.first, entry.second)->tube_index =
        map::tube_facts::TubeId{static_cast<std::uint16_t>(grid.tube_facts.size())};
    grid.tube_facts.push_back(map::tube_facts::TubeFact{entry, exit, 2, {}, {}});
  }
  return grid;
}

// Codes from a hash of the cell, 7 on closed cells, and one cell whose
// classification fails.
class HashedEntry : public SearchFootEntry {
 public:
  explicit HashedEntry(const PathGrid& grid) : grid_(grid) {}

  std::optional<TrainPose> train_pose() const override { return pose; }
  std::expected<std::uint8_t, PathSearchFailure> classify(const SearchStep& step) const override {
    ++calls;
    // Packs the step into one value, x from bit 0, y from 16, direction from 32 and height from
    // 40, so that the digest covers what was asked and in which order.
    calls_digest.add(std::uint64_t{step.x} | std::uint64_t{step.y} << 16 | std::uint64_t{step.direction} << 32 |
                     std::uint64_t(static_cast<std::uint32_t>(step.height)) << 40);
    return code(step.x, step.y);
  }
  std::expected<std::uint8_t, PathSearchFailure> classify_interior_step(std::uint32_t from, std::uint32_t to,
                                                                        const SearchStep& step) const override {
    // Folds the from and to values in first and then counts as an ordinary classification, so an
    // interior ask leaves a different digest from a plain one.
    calls_digest.add(std::uint64_t{from} << 32 | to);
    return classify(step);
  }
  std::expected<bool, PathSearchFailure> code2_chain_jams(std::uint16_t x, std::uint16_t y, bool layer) const override {
    ++calls;
    calls_digest.add(std::uint64_t{x} | std::uint64_t{y} << 16 | std::uint64_t{layer} << 32 | 1ull << 40);
    // Swapped arguments give another hash than the one that picks the cell's code; about one cell
    // in four jams.
    return (cell_hash(y, x) & 3) == 0;
  }
  std::expected<PreparedMarkers, PathSearchFailure> prepare_search_markers() const override {
    if (fail_markers) return std::unexpected(PathSearchFailure::with_message("markers refused"));
    return PreparedMarkers{marker_mode, markers};
  }
  bool is_passive_unit() const override { return passive; }
  bool keeps_searching() const override { return keeps; }

  std::optional<TrainPose> pose;
  bool passive = false;
  bool keeps = true;
  bool fail_markers = false;
  bool refuse_cell = false;
  std::uint8_t marker_mode = 0;
  const BridgeMarkerSearch* markers = nullptr;
  mutable std::uint64_t calls = 0;
  mutable Digest calls_digest;

 private:
  std::expected<std::uint8_t, PathSearchFailure> code(std::uint16_t x, std::uint16_t y) const {
    if (refuse_cell && x == 31 && y == 7)
      return std::unexpected(PathSearchFailure::with_message("entry refused the cell"));
    if (x >= grid_.width() || y >= grid_.height() || !grid_.cell(x, y)->open) return 7;
    // Spreads the open cells by percentage: 70 in 100 take code 0, 8 take code 2, 6 take code 3, 4
    // each take codes 4, 5 and 6, 1 takes code 1 and 3 take code 8. A value of 80 fails the first
    // two tests and returns 3.
    const std::uint32_t h = cell_hash(x, y) % 100;
    if (h < 70) return 0;
    if (h < 78) return 2;
    if (h < 84) return 3;
    if (h < 88) return 4;
    if (h < 92) return 5;
    if (h < 96) return 6;
    if (h < 97) return 1;
    return 8;
  }

  const PathGrid& grid_;
};

// The same entry with its searches calling it directly.
class DirectHashedEntry final : public HashedEntry, public DirectSearchEntry {
 public:
  using HashedEntry::HashedEntry;
  std::expected<std::vector<LayeredPathStep>, PathSearchFailure> search_along_route(
      const PathGrid& grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer, std::int16_t goal_x,
      std::int16_t goal_y, const SearchRoute& route) const override {
    return search_loop::run_search(grid, start_x, start_y, start_layer, goal_x, goal_y, route, *this);
  }
};

struct Digests {
  std::uint64_t searches = 0;  // paths, failures, expansions, entry calls, route progress
  std::uint64_t costs = 0;     // the recorded cost of every step of every found path
  int found = 0;
};

// `count` seeded queries between coordinates from -1 to the side, with and
// without terrain, markers, corridor, train pose, passive and stopping
// movers mixed in.
template <class Entry>
Digests run_queries(const ResolvedTerrainGrid& terrain, const PathGrid& grid, std::uint32_t seed, int count) {
  const std::uint16_t side = grid.width();
  BridgeMarkerSearch markers;
  for (std::uint32_t x = 0; x < side; ++x) {
    for (std::uint32_t y = 0; y < side; ++y) {
      // A marker key is x times 65536 plus y. The outer loop runs over x, so the list comes out in
      // ascending order.
      if (cell_hash(x + 7, y) % 9 == 0) markers.cells.push_back(x * 65536u + y);
    }
  }
  CellZones zones{side, side, {}};
  for (std::uint32_t y = 0; y < side; ++y) {
    // Zones are blocks of 12 by 12 cells, and the id rises by four from one row of blocks to the
    // next: cell (13, 25) gets 1 + 1 + 8 = 10. At side 48 the ids are 1 to 16; wider maps use the
    // same id for several blocks.
    for (std::uint32_t x = 0; x < side; ++x) zones.zones.push_back(1 + x / 12 + (y / 12) * 4);
  }

  Lcg rng{seed};
  Digest digest;
  Digest costs;
  int found = 0;
  for (int q = 0; q < count; ++q) {
    Entry entry(grid);
    const auto coordinate = [&] {
      return static_cast<std::int16_t>(static_cast<std::int32_t>(rng.next(side + 2)) - 1);
    };
    const std::int16_t sx = coordinate(), sy = coordinate(), gx = coordinate(), gy = coordinate();
    const std::uint32_t layer_roll = rng.next(20);
    const std::uint8_t layer = layer_roll < 14 ? 0 : layer_roll < 19 ? 1 : 2;
    const bool with_terrain = rng.next(5) != 0;
    entry.passive = rng.next(3) == 0;
    entry.keeps = rng.next(25) != 0;
    entry.fail_markers = rng.next(60) == 0;
    entry.refuse_cell = rng.next(10) == 0;
    if (rng.next(10) == 0)
      entry.pose = TrainPose{static_cast<std::int32_t>(rng.next(8)), static_cast<std::uint8_t>(rng.next(8))};
    // Roll 1 gives the entry the list, roll 2 passes it as the caller's default, and roll 3 gives
    // the entry a mode of 1 or 2 with no list; the other three rolls leave markers out.
    const std::uint32_t marker_roll = rng.next(6);
    const BridgeMarkerSearch* default_markers = nullptr;
    std::uint8_t default_mode = 0;
    if (marker_roll == 1) {
      entry.markers = &markers;
      entry.marker_mode = static_cast<std::uint8_t>(rng.next(3));
    } else if (marker_roll == 2) {
      default_markers = &markers;
      default_mode = static_cast<std::uint8_t>(rng.next(3));
    } else if (marker_roll == 3) {
      entry.marker_mode = static_cast<std::uint8_t>(1 + rng.next(2));
    }
    ZoneCorridor corridor;
    // Goes into the digest below with or without a corridor, so untouched starting values count
    // too.
    RouteProgress progress{77, 1, 1};
    const bool with_corridor = rng.next(6) == 0;
    if (with_corridor) {
      corridor.zone_level = &zones;
      // Bit n admits zone n. Three draws of 17 bits ORed together set a bit from 0 to 16 seven
      // times in eight on average, and since OR is commutative, the order in which the draws are
      // evaluated doesn't matter.
      corridor.allowed_zones = {rng.next(1u << 17) | rng.next(1u << 17) | rng.next(1u << 17)};
      // Four rows shorter than the map, so a search can also meet cells for which there is no
      // corridor byte.
      corridor.corridor_cells = CellBytes{side, static_cast<std::uint16_t>(side - 4), {}};
      for (std::uint32_t i = 0; i < std::uint32_t{side} * (side - 4); ++i) {
        corridor.corridor_cells.bytes.push_back(cell_hash(i, 3) % 4 == 0 ? 1 : 0);
      }
      for (int z = 0; z < 4; ++z) corridor.zone_route.push_back(1 + rng.next(16));
      corridor.progress = &progress;
    }

    // The step counter keeps running across searches, so only the difference belongs to this
    // query.
    const std::uint64_t before = search_steps();
    const auto path = find_layered_path_marker(grid, sx, sy, layer, gx, gy, with_corridor ? &corridor : nullptr,
                                               with_terrain ? &terrain : nullptr, entry, default_markers, default_mode);
    digest.add(search_steps() - before);
    digest.add(entry.calls);
    digest.add(entry.calls_digest.value);
    digest.add(progress.route_index << 32 | std::uint64_t{progress.x} << 16 | progress.y);
    if (path) {
      ++found;
      digest.add(path->size());
      for (const auto& step : *path) {
        digest.add(std::uint64_t{step.x} | std::uint64_t{step.y} << 16 |
                   std::uint64_t(static_cast<std::uint16_t>(step.height)) << 32 | std::uint64_t{step.layer} << 48);
      }
      // The tables keep the finished search's descriptors until the next one.
      with_pathfind_workspace([&](PathfindWorkspace& workspace) {
        for (const auto& step : *path) {
          const auto& table = step.layer ? workspace.bridge : workspace.ground;
          const PathDescriptor* d = table.get(std::size_t{step.y} * side + step.x);
          // Takes the cost bit for bit, so the smallest rounding change shows; 0xDEAD stands for a
          // path cell without a descriptor.
          costs.add(d == nullptr ? 0xDEADu : std::bit_cast<std::uint32_t>(d->cost));
        }
      });
    } else {
      digest.add(0xFFFF0000u | static_cast<std::uint32_t>(path.error().kind));
      for (const char c : path.error().text) digest.add(static_cast<unsigned char>(c));
    }
  }
  return {digest.value, costs.value, found};
}

TEST(AStarSearchDigest, SeededQueriesOnGeneratedMaps) {
  struct Case {
    MapShape shape;
    std::uint32_t seed;
    int queries;
    std::uint64_t searches;
    std::uint64_t costs;
  };
  const Case cases[] = {
      {{48, 25, 150, true}, 99, 400, 10608290189391369898u, 16530296400934313400u},
      // Without bridges: the ground-only search.
      {{48, 25, 150, false}, 99, 400, 9041347444297128966u, 18168035256677624756u},
      {{120, 140, 900, false}, 5, 300, 16597340240082246396u, 5215684152790109614u},
      // Long searches with a deep open list.
      {{200, 300, 2500, false}, 31, 200, 14925888481279311750u, 841199638323135712u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.side);
    const ResolvedTerrainGrid terrain = generated_map(c.shape);
    const PathGrid grid = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
    ASSERT_EQ(grid.bridge_count() != 0, c.shape.bridges);
    // Called through the entry interface and called directly alike.
    for (const Digests& digests : {run_queries<HashedEntry>(terrain, grid, c.seed, c.queries),
                                   run_queries<DirectHashedEntry>(terrain, grid, c.seed, c.queries)}) {
      // The map must give a mix of found paths and failures.
      EXPECT_GT(digests.found, c.queries / 4);
      // For 400 queries the count must lie between 101 and 349, so the digests rest neither on
      // failures nor on successes alone.
      EXPECT_LT(digests.found, c.queries * 7 / 8);
      EXPECT_EQ(digests.searches, c.searches);
      EXPECT_EQ(digests.costs, c.costs);
    }
  }
}

}  // namespace
