/*
 * Exercises the A* path search on maps simple enough that the right path, failure or step count
 * can be worked out by hand. A World joins terrain, the PathGrid built from it and a fake entry
 * that answers with a code for a cell; find_layered_path_marker runs the search, and search_steps,
 * read before and after, tells how many expansions it took. Other tests take parts alone: the open
 * list against a plainly written model, the heuristic, the retry rule for closed cells and the
 * search table.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "path_grid_support.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/open_cell_heap.h"
#include "util/native_x87.h"
#include "util/native_x87/sqrt_approx.h"

namespace {

using namespace sim::pathfinding::core;
using Kind = PathSearchFailure::Kind;
using map::resolved_terrain::grid::ResolvedTerrainGrid;

// Open cells take code 0, '#' cells code 7; single cells can be given other
// codes.
class FakeEntry final : public SearchFootEntry {
 public:
  explicit FakeEntry(const PathGrid& grid) : grid_(grid) {}

  std::optional<TrainPose> train_pose() const override { return pose; }
  std::expected<std::uint8_t, PathSearchFailure> classify(const SearchStep& step) const override {
    ++classified;
    // A code set for a cell wins over the grid, which lets a test block a cell that the PathGrid
    // holds as open.
    if (const auto it = codes.find({step.x, step.y}); it != codes.end()) return it->second;
    return grid_.cell(step.x, step.y)->open ? 0 : 7;
  }
  std::expected<std::uint8_t, PathSearchFailure> classify_interior_step(std::uint32_t, std::uint32_t,
                                                                        const SearchStep& step) const override {
    return classify(step);
  }
  std::expected<bool, PathSearchFailure> code2_chain_jams(std::uint16_t, std::uint16_t, bool) const override {
    return false;
  }
  std::expected<PreparedMarkers, PathSearchFailure> prepare_search_markers() const override {
    // Counts the calls so that RefusedRequests can tell whether a request got as far as preparing
    // its markers.
    ++prepared;
    return PreparedMarkers{};
  }
  bool is_passive_unit() const override { return passive; }
  bool keeps_searching() const override { return keeps; }

  std::optional<TrainPose> pose;
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint8_t> codes;
  bool passive = false;
  bool keeps = true;
  mutable int prepared = 0;
  mutable int classified = 0;

 private:
  const PathGrid& grid_;
};

// Members are built in the order of their declaration: grid reads terrain and entry keeps a
// reference to grid, so the order below must stay. A copied World would hold an entry that still
// looks at the first one's grid.
struct World {
  explicit World(const std::vector<std::string_view>& rows)
      : terrain(path_grid_support::grid_from_rows(rows)),
        grid(PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr)),
        entry(grid) {}
  ResolvedTerrainGrid terrain;
  PathGrid grid;
  FakeEntry entry;

  std::expected<std::vector<LayeredPathStep>, PathSearchFailure> find(std::int16_t sx, std::int16_t sy, std::int16_t gx,
                                                                      std::int16_t gy, std::uint8_t layer = 0,
                                                                      const ZoneCorridor* corridor = nullptr) {
    // Passes no terrain and no markers; tests of tubes, markers or corrected decks must call the
    // search themselves.
    return find_layered_path_marker(grid, sx, sy, layer, gx, gy, corridor, nullptr, entry, nullptr, 0);
  }
};

std::vector<std::pair<int, int>> cells_of(const std::vector<LayeredPathStep>& path) {
  std::vector<std::pair<int, int>> cells;
  for (const auto& step : path) cells.emplace_back(step.x, step.y);
  return cells;
}

TEST(AStarSearch, PathsAroundWalls) {
  World world({
      ".....",
      ".###.",
      "...#.",
  });
  const auto path = world.find(0, 2, 4, 2);
  ASSERT_TRUE(path.has_value()) << path.error().message();
  // The step from (0, 1) to (1, 0) goes past the closed cell (1, 1), so a wall at one corner
  // doesn't forbid a diagonal.
  const std::vector<std::pair<int, int>> expected = {{0, 2}, {0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {4, 2}};
  EXPECT_EQ(cells_of(*path), expected);
  for (const auto& step : *path) EXPECT_FALSE(step.layer);

  // Straight lines take the straight cells.
  World open({"....."});
  EXPECT_EQ(cells_of(*open.find(0, 0, 4, 0)),
            (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
}

TEST(AStarSearch, RefusedRequests) {
  World world({
      "..#..",
      "..#..",
  });
  struct Case {
    std::string name;
    std::int16_t sx, sy, gx, gy;
    std::uint8_t layer;
  };
  const Case cases[] = {
      {"goal out of reach", 0, 0, 4, 0, 0},
      {"start off the grid", -1, 0, 1, 0, 0},
      {"goal off the grid", 0, 0, 5, 0, 0},
      {"start layer above 1", 0, 0, 1, 0, 2},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(world.find(test.sx, test.sy, test.gx, test.gy, test.layer),
              std::unexpected(PathSearchFailure::of(Kind::NoPath)))
        << test.name;
  }
  // The cases above may have raised the counter. A start equal to the goal must fail before the
  // markers are prepared.
  world.entry.prepared = 0;
  EXPECT_EQ(world.find(1, 1, 1, 1), std::unexpected(PathSearchFailure::of(Kind::NoPath)));
  EXPECT_EQ(world.entry.prepared, 0);
}

TEST(AStarSearch, BlockedGoalEndsBesideItUnlessPassive) {
  World world({"...."});
  // The grid still has the goal open; only the entry answers 7. The path then stops at the
  // neighbour (2, 0), while a passive unit gets none at all.
  world.entry.codes[{3, 0}] = 7;
  const auto path = world.find(0, 0, 3, 0);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(cells_of(*path), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
  world.entry.passive = true;
  EXPECT_FALSE(world.find(0, 0, 3, 0).has_value());
  // Blocked right beside the start: no path.
  world.entry.passive = false;
  EXPECT_FALSE(world.find(2, 0, 3, 0).has_value());
}

TEST(AStarSearch, ExactlyTenThousandExpansionsIsNoPath) {
  // One expansion per cell along a one-row corridor.
  const std::string line(10002, '.');
  World world({line});
  // A goal g cells away costs g expansions. At 9999 and 10001 the path has g + 1 cells; only a
  // count of exactly 10000 gives no path, so this is a special value and not an upper limit.
  for (const std::int16_t goal : {9999, 10000, 10001}) {
    const std::uint64_t before = search_steps();
    const auto path = world.find(0, 0, goal, 0);
    EXPECT_EQ(search_steps() - before, static_cast<std::uint64_t>(goal)) << goal;
    EXPECT_EQ(path.has_value(), goal != 10000) << goal;
    if (path) {
      EXPECT_EQ(path->size(), static_cast<std::size_t>(goal) + 1);
    }
  }
}

TEST(AStarSearch, ExpansionLimitAndStop) {
  // A walled-in goal on a map larger than the expansion limit.
  std::vector<std::string> lines(300, std::string(300, '.'));
  // Together with the wall at (2, 0), the closed cells (0, 1) to (2, 1) leave the goal (0, 0) in a
  // pocket of two cells; (2, 1) shuts the diagonal way in to (1, 0).
  lines[1] = "###" + std::string(297, '.');
  lines[0][2] = '#';
  // Views into lines, which must outlive them and may not be changed after this.
  std::vector<std::string_view> rows(lines.begin(), lines.end());
  World world(rows);
  std::uint64_t before = search_steps();
  EXPECT_EQ(world.find(299, 299, 0, 0), std::unexpected(PathSearchFailure::of(Kind::NoPath)));
  EXPECT_EQ(search_steps() - before, kExpansionLimit);

  world.entry.keeps = false;
  before = search_steps();
  EXPECT_EQ(world.find(299, 299, 0, 0), std::unexpected(PathSearchFailure::of(Kind::Stopped)));
  // Although keeps is false from the start, 1024 expansions are made first, so a stop takes effect
  // with that delay.
  EXPECT_EQ(search_steps() - before, 1024u);
}

TEST(AStarSearch, BridgeDeckLayer) {
  auto cells = path_grid_support::open_cells(4, 1);
  // The deck covers cells 0 to 2; cell 3 stays plain ground. The bridge cells therefore carry two
  // routes, told apart by the start layer: one at height 4 and one at height 0 beneath it.
  for (const std::size_t i : {0, 1, 2}) cells[i].bridge_facts.raw_flags = 0x100;
  const auto terrain = ResolvedTerrainGrid::from_cells(4, 1, cells);
  const PathGrid grid = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  FakeEntry entry(grid);
  // On the deck (4 levels up) from (0, 0) to the bridge cell (2, 0).
  const auto deck = find_layered_path_marker(grid, 0, 0, 1, 2, 0, nullptr, nullptr, entry, nullptr, 0);
  ASSERT_TRUE(deck.has_value());
  for (const auto& step : *deck) {
    EXPECT_TRUE(step.layer);
    EXPECT_EQ(step.height, 4);
  }
  // Under the bridge to the plain cell (3, 0).
  const auto ground = find_layered_path_marker(grid, 0, 0, 0, 3, 0, nullptr, nullptr, entry, nullptr, 0);
  ASSERT_TRUE(ground.has_value());
  EXPECT_EQ(ground->size(), 4u);
  for (const auto& step : *ground) {
    EXPECT_FALSE(step.layer);
    EXPECT_EQ(step.height, 0);
  }
}

TEST(AStarSearch, TubesMarkersAndCorrectedDecks) {
  // A tube from (0, 0) past a wall to (3, 0).
  {
    World world({"0##."});
    // Id 0 is the index of the fact pushed next. The exit lies beyond two walls, and the path
    // lists only the two ends, with no cells in between.
    world.terrain.cell_mut(0, 0)->tube_index = map::tube_facts::TubeId{0};
    world.terrain.tube_facts.push_back(map::tube_facts::TubeFact{{0, 0}, {3, 0}, 2, {}, {}});
    const auto path =
        find_layered_path_marker(world.grid, 0, 0, 0, 3, 0, nullptr, &world.terrain, world.entry, nullptr, 0);
    ASSERT_TRUE(path.has_value()) << path.error().message();
    EXPECT_EQ(cells_of(*path), (std::vector<std::pair<int, int>>{{0, 0}, {3, 0}}));
  }
  // A marked cell costs four times as much: the search goes round it.
  {
    World world({"...", "...", "..."});
    const BridgeMarkerSearch markers{{1u * 65536u + 1u}, 0};
    const auto path = find_layered_path_marker(world.grid, 0, 1, 0, 2, 1, nullptr, nullptr, world.entry, &markers, 0);
    ASSERT_TRUE(path.has_value());
    // Going round by row 0 or row 2 also takes three cells, as diagonals are allowed; which of the
    // two is chosen is left open.
    ASSERT_EQ(path->size(), 3u);
    EXPECT_NE(std::pair((*path)[1].x, (*path)[1].y), (std::pair<std::uint16_t, std::uint16_t>(1, 1)));
  }
  // Decks at their corrected level (6) rather than ground + 4.
  {
    auto cells = path_grid_support::open_cells(3, 1);
    for (auto& cell : cells) {
      cell.bridge_facts.raw_flags = 0x180;
      // Ground level 0 would put the deck at 4, so the heights in the path show which of the two
      // levels the search used.
      cell.bridge_facts.fixed_deck_level = 6;
    }
    const auto terrain = ResolvedTerrainGrid::from_cells(3, 1, cells);
    const PathGrid grid = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
    FakeEntry entry(grid);
    const auto path = find_layered_path_marker(grid, 0, 0, 1, 2, 0, nullptr, &terrain, entry, nullptr, 0);
    ASSERT_TRUE(path.has_value()) << path.error().message();
    for (const auto& step : *path) EXPECT_EQ(step, (LayeredPathStep{step.x, 0, 6, true}));
  }
}

TEST(AStarSearch, CorridorKeepsTheGroundSearchInside) {
  World world({
      "....",
      "....",
  });
  CellZones zones{4, 2, {1, 1, 1, 1, 2, 2, 2, 2}};
  RouteProgress progress;
  ZoneCorridor corridor;
  corridor.zone_level = &zones;
  corridor.allowed_zones = {0b100};                                     // zone 2: the lower row
  // A cell is inside if its zone is admitted or its own byte is set; the start needs the byte, as
  // zone 1 isn't in the mask.
  corridor.corridor_cells = CellBytes{4, 2, {1, 0, 0, 0, 0, 0, 0, 0}};  // and (0, 0)
  corridor.zone_route = {1, 2};
  corridor.progress = &progress;
  const auto path = world.find(0, 0, 3, 1, 0, &corridor);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(cells_of(*path), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 1}}));
  // Index 1 of the route is zone 2. The search meets it first at (1, 1), because south-east comes
  // before south in the direction order and (0, 1) is offered later.
  EXPECT_EQ(progress.route_index, 1u);
  // The first cell offered in the route's next zone, in direction order.
  EXPECT_EQ(progress.x, 1);
  EXPECT_EQ(progress.y, 1);
  // The upper row is outside: no way to (3, 0).
  EXPECT_FALSE(world.find(0, 0, 3, 0, 0, &corridor).has_value());
}

TEST(AStarSearch, TrainCannotStartBackwards) {
  World world({
      ".....",
      ".....",
      ".....",
      ".....",
      ".....",
  });
  // Directions count clockwise in eighths from north at 0, so east is 2 and straight behind is 6,
  // with 5 and 7 beside it.
  world.entry.pose = TrainPose{0, 2};  // facing east: SW, W and NW are behind
  const auto path = world.find(2, 2, 0, 2);
  ASSERT_TRUE(path.has_value());
  // The three cells behind the start are (1, 1), (1, 2) and (1, 3), so column 1 can be crossed
  // only in row 0 or 4.
  for (const auto& step : *path) {
    EXPECT_FALSE(step.x == 1 && step.y >= 1 && step.y <= 3) << step.x << "," << step.y;
  }
  // A goal right behind counts as opened before the search: never entered.
  EXPECT_FALSE(world.find(2, 2, 1, 2).has_value());
  world.entry.pose.reset();
  EXPECT_EQ(world.find(2, 2, 1, 2)->size(), 2u);
}

// Records each cell the search asks about, in order, and whether it asked
// as an interior step.
class RecordingEntry final : public SearchFootEntry {
 public:
  explicit RecordingEntry(const PathGrid& grid) : grid_(grid) {}
  std::optional<TrainPose> train_pose() const override { return std::nullopt; }
  std::expected<std::uint8_t, PathSearchFailure> classify(const SearchStep& step) const override {
    asked.push_back(std::uint32_t{step.x} | std::uint32_t{step.y} << 16);
    return grid_.cell(step.x, step.y)->open ? 0 : 7;
  }
  std::expected<std::uint8_t, PathSearchFailure> classify_interior_step(std::uint32_t, std::uint32_t,
                                                                        const SearchStep& step) const override {
    // Bit 31 marks an interior ask. It is free, because y starts at bit 16 and stays far below
    // 32768 on this 12-cell map.
    asked.push_back(std::uint32_t{step.x} | std::uint32_t{step.y} << 16 | 1u << 31);
    return grid_.cell(step.x, step.y)->open ? 0 : 7;
  }
  std::expected<bool, PathSearchFailure> code2_chain_jams(std::uint16_t, std::uint16_t, bool) const override {
    return false;
  }
  std::expected<PreparedMarkers, PathSearchFailure> prepare_search_markers() const override {
    return PreparedMarkers{};
  }
  bool is_passive_unit() const override { return false; }
  bool keeps_searching() const override { return true; }

  mutable std::vector<std::uint32_t> asked;

 private:
  const PathGrid& grid_;
};

TEST(AStarSearch, InteriorCellsFollowTheTerrainSearched) {
  // Two terrains of one size; the second lacks some cells, so fewer of its
  // cells are interior. A thread that searched the first must search the
  // second as a fresh thread does.
  constexpr std::uint16_t kSide = 12;
  const auto make_terrain = [](bool holes) {
    auto terrain = ResolvedTerrainGrid::from_cells(kSide, kSide, path_grid_support::open_cells(kSide, kSide));
    if (holes) {
      std::vector<bool> mask(std::size_t{kSide} * kSide, true);
      // In row-major order on a width of 12 these are (6, 2), (7, 2), (5, 4), (5, 6) and (4, 8).
      for (const std::size_t i : {30u, 31u, 53u, 77u, 100u}) mask[i] = false;
      terrain.native_allocated = util::synced::Synced<std::vector<bool>>(std::move(mask));
    }
    return terrain;
  };
  const ResolvedTerrainGrid full = make_terrain(false);
  const ResolvedTerrainGrid holed = make_terrain(true);
  const PathGrid full_grid = PathGrid::from_resolved_terrain_with_bridges(full, nullptr);
  const PathGrid holed_grid = PathGrid::from_resolved_terrain_with_bridges(holed, nullptr);
  struct Run {
    std::vector<std::vector<LayeredPathStep>> paths;
    std::vector<std::uint32_t> asked;
    std::uint64_t steps = 0;
  };
  const auto run = [](const ResolvedTerrainGrid& terrain, const PathGrid& grid) {
    Run result;
    RecordingEntry entry(grid);
    const std::uint64_t before = search_steps();
    for (const auto& [sx, sy, gx, gy] : {std::array<std::int16_t, 4>{0, 0, 11, 11}, {11, 0, 0, 11}, {5, 1, 6, 10}}) {
      const auto path = find_layered_path_marker(grid, sx, sy, 0, gx, gy, nullptr, &terrain, entry, nullptr, 0);
      // A failed search is kept as an empty path, so that it takes part in the comparison.
      result.paths.push_back(path.value_or(std::vector<LayeredPathStep>{}));
    }
    result.asked = entry.asked;
    result.steps = search_steps() - before;
    return result;
  };
  Run cold;
  // A new thread has no work data from earlier searches, which this thread may have. join must
  // come before cold is read.
  std::thread([&] { cold = run(holed, holed_grid); }).join();
  const Run first = run(full, full_grid);
  const Run warm = run(holed, holed_grid);
  EXPECT_NE(first.asked, cold.asked);  // the holes show in what is asked
  EXPECT_EQ(warm.paths, cold.paths);
  EXPECT_EQ(warm.asked, cold.asked);
  EXPECT_EQ(warm.steps, cold.steps);
  // And back: the first terrain's searches come out as they did.
  EXPECT_EQ(run(full, full_grid).asked, first.asked);
}

TEST(AStarOpenList, TieBreaksAndLimit) {
  const auto node = [](float priority, std::uint16_t x) { return AStarNode{priority, 0.0F, x, 0, 0, false}; };
  OpenList open;
  open.offer_child(node(2.0F, 1));  // staged
  open.offer_child(node(1.0F, 2));  // replaces it; 1 goes to the heap
  open.offer_child(node(2.0F, 3));  // pushed after the equal 1
  EXPECT_EQ(open.next_node()->x, 2);
  open.clear_staged();
  open.offer_child(node(2.0F, 4));  // staged, equal to the heap root: the root wins
  EXPECT_EQ(open.next_node()->x, 1);
  // The staged node took the root's place and stays above the equal 3.
  EXPECT_EQ(open.next_node()->x, 4);
  EXPECT_EQ(open.next_node()->x, 3);
  EXPECT_FALSE(open.next_node());

  // A push that would bring the heap to its limit is dropped.
  OpenList bounded;
  bounded.set_limit(3);
  // All five tie: the first is staged, the next two fill the heap, and each of the last two would
  // bring it to 3 and is dropped.
  for (std::uint16_t x = 0; x < 5; ++x) bounded.offer_child(node(1.0F, x));
  EXPECT_EQ(bounded.heap_size(), 2u);
  // Offering the same node again holds it twice.
  OpenList repeated;
  repeated.offer_child(node(1.0F, 7));
  repeated.offer_child(node(1.0F, 7));
  repeated.offer_child(node(1.0F, 7));
  EXPECT_EQ(repeated.heap_size(), 2u);
}

// The open list's rules written out plainly: a staged child, a heap whose
// pushes sift up while strictly below the parent and whose pops move the
// last entry to the root and sift it down, taking the right child only when
// strictly below the left.
class PlainOpenList {
 public:
  void clear_staged() { staged_.reset(); }
  void offer(float priority, std::uint32_t id) {
    // The staged entry is the lowest offered since the last clear, and the earliest one on a tie,
    // since an equal priority goes straight to the heap.
    if (!staged_) {
      staged_ = {priority, id};
    } else if (priority < staged_->first) {
      push(*staged_);
      staged_ = {priority, id};
    } else {
      push({priority, id});
    }
  }
  std::optional<std::uint32_t> pop() {
    if (!staged_) {
      if (heap_.empty()) return std::nullopt;
      const auto root = heap_.front();
      // With one entry left this copies it onto itself; the heap is then empty and sift_down
      // returns at once.
      heap_.front() = heap_.back();
      heap_.pop_back();
      sift_down();
      return root.second;
    }
    const auto staged = *staged_;
    staged_.reset();
    // Strictly below, so on a tie the heap's root goes out first.
    if (heap_.empty() || staged.first < heap_.front().first) return staged.second;
    const auto root = heap_.front();
    // The staged entry takes the root's place and sinks once. A push followed by a pop would
    // return the same priority but could leave ties in another order.
    heap_.front() = staged;
    sift_down();
    return root.second;
  }

 private:
  void push(std::pair<float, std::uint32_t> entry) {
    heap_.push_back(entry);
    for (std::size_t at = heap_.size() - 1; at > 0 && heap_[at].first < heap_[(at - 1) / 2].first; at = (at - 1) / 2) {
      std::swap(heap_[at], heap_[(at - 1) / 2]);
    }
  }
  void sift_down() {
    std::size_t at = 0;
    for (;;) {
      const std::size_t left = 2 * at + 1;
      if (left >= heap_.size()) return;
      std::size_t child = left;
      if (left + 1 < heap_.size() && heap_[left + 1].first < heap_[left].first) child = left + 1;
      if (!(heap_[at].first > heap_[child].first)) return;
      std::swap(heap_[at], heap_[child]);
      at = child;
    }
  }
  std::vector<std::pair<float, std::uint32_t>> heap_;
  std::optional<std::pair<float, std::uint32_t>> staged_;
};

// Drives a heap under test and the plain model with the same offers and pops, and stops at the
// first difference in id or priority. Heap needs clear, clear_staged, offer and pop.
template <class Heap>
void expect_plain_rules_order() {
  // Few distinct priorities, so ties are everywhere (negative ones too, and
  // both zeros, which tie); offers and pops mixed as a search mixes them, on
  // heaps that grow to hundreds of entries.
  std::uint32_t state = 5;
  const auto next = [&](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  Heap fast;  // one heap for every round, as a thread's search reuses it
  for (int round = 0; round < 20; ++round) {
    fast.clear();
    PlainOpenList plain;
    std::vector<float> offered;  // by id
    std::uint32_t id = 0;
    for (int step = 0; step < 400; ++step) {
      fast.clear_staged();
      plain.clear_staged();
      // Up to three offers to one pop: 1.5 on average come in and at most 1 goes out, so 400 steps
      // leave about 200 entries.
      const std::uint32_t offers = next(4);
      for (std::uint32_t i = 0; i < offers; ++i) {
        // Round 0 draws from the six values -2 to 3, round 19 from the 25 values -2 to 22, so ties
        // grow rarer.
        float priority = static_cast<float>(next(6 + static_cast<std::uint32_t>(round))) - 2.0F;
        if (priority == 0.0F && next(2) == 0) priority = -0.0F;
        fast.offer(priority, id);
        plain.offer(priority, id);
        offered.push_back(priority);
        ++id;
      }
      float priority = 0.0F;
      std::uint32_t popped = 0;
      const bool any = fast.pop(priority, popped);
      const auto expected = plain.pop();
      ASSERT_EQ(any, expected.has_value()) << round << " " << step;
      if (any) {
        ASSERT_EQ(popped, *expected) << round << " " << step;
        // offered is indexed by id, so this checks that the entry's own priority came back; -0.0
        // and 0.0 compare equal.
        ASSERT_EQ(priority, offered[popped]) << round << " " << step;
      }
    }
  }
}

TEST(AStarOpenList, PopsInThePlainRulesOrder) {
  expect_plain_rules_order<OpenCellList>();
  expect_plain_rules_order<StagedLookaheadHeap<std::uint32_t>>();
}

TEST(AStarSearch, HeuristicIsTheTableRoot) {
  struct Case {
    std::int16_t x1, y1, x2, y2;
  };
  for (const Case c : {Case{0, 0, 3, 4}, Case{5, 9, 1, 2}, Case{0, 0, 200, 1}, Case{-7, 3, 100, -50}}) {
    const std::int64_t dx = c.x1 - c.x2;
    const std::int64_t dy = c.y1 - c.y2;
    // For (0, 0) and (3, 4) this is 9 + 16 = 25. The results are compared as bits, so a root that
    // is merely close isn't enough.
    const auto squared = util::native_x87::X87Chop53::load_i32(static_cast<std::int32_t>(dx * dx + dy * dy));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(heuristic(c.x1, c.y1, c.x2, c.y2)),
              *util::native_x87::sqrt_approx_f32(squared));
  }
  EXPECT_EQ(heuristic(4, 4, 4, 4), 0.0F);
  // The difference is 65535 and its square 4294836225, more than a signed 32-bit integer holds;
  // the check asks for symmetry only and expects no particular value.
  EXPECT_EQ(heuristic(-32768, 0, 32767, 0), heuristic(32767, 0, -32768, 0));
}

TEST(AStarSearch, ClosedCandidateRetried) {
  struct Case {
    float old_cost, current;
    bool retried;
  };
  // With a current cost of 1.0 the old cost must be higher by more than 1.0089: 2.0089 isn't
  // retried, 2.009 is. The rows with an equal or lower old cost aren't retried either.
  for (const Case c : {Case{2.0F, 1.0F, false}, Case{2.009F, 1.0F, true}, Case{2.0089F, 1.0F, false},
                       Case{5.0F, 5.0F, false}, Case{0.5F, 3.0F, false}, Case{10.0F, 3.0F, true}}) {
    EXPECT_EQ(closed_candidate_retried(c.old_cost, c.current), c.retried) << c.old_cost << " " << c.current;
  }
}

TEST(SearchTable, BeginForgetsOnlyWhatWasSet) {
  sim::pathfinding::search_table::SearchTable<int> table;
  table.begin(100, -1);
  table.set(3, 7);
  table.set(99, 8);
  EXPECT_TRUE(table.present(3));
  EXPECT_EQ(*table.get(99), 8);
  table.begin(200, -1);
  EXPECT_FALSE(table.present(3));
  EXPECT_FALSE(table.present(99));
  EXPECT_EQ(table.capacity(), 200u);
  table.begin(10, -1);  // never shrinks
  EXPECT_EQ(table.capacity(), 200u);
}

TEST(SearchTable, ThreeBitsAcrossWordEnds) {
  sim::pathfinding::search_table::SearchTable<int> table;
  table.begin(200, 0);
  // The indices sit on both sides of multiples of 64, where a group of three bits spans two words.
  for (const std::size_t i : {0u, 62u, 64u, 65u, 127u, 128u, 190u, 199u}) table.set(i, 1);
  for (std::size_t i = 0; i + 2 < 200; ++i) {
    // Bit 0 stands for i, bit 1 for i + 1 and bit 2 for i + 2; from 62, with 62 and 64 held, that
    // gives 1 + 4 = 5.
    const std::uint32_t expected =
        (table.holds(i) ? 1u : 0u) | (table.holds(i + 1) ? 2u : 0u) | (table.holds(i + 2) ? 4u : 0u);
    EXPECT_EQ(table.holds_three(i), expected) << i;
  }
  EXPECT_EQ(table.holds_three(62), 5u);   // 62 and 64, over a word end
  EXPECT_EQ(table.holds_three(63), 6u);   // 64 and 65
  EXPECT_EQ(table.holds_three(126), 6u);  // 127 and 128
}

TEST(AStarSearchDeath, ReentryStops) {
  // The nested call must end the process. The death test runs it in a child process, so this one's
  // workspace isn't left in use.
  EXPECT_DEATH(with_pathfind_workspace(
                   [](PathfindWorkspace&) { return with_pathfind_workspace([](PathfindWorkspace&) { return 0; }); }),
               "PATHFIND_WORKSPACE re-entered");
}

}  // namespace
