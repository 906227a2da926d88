/*
 * Checks how a raw cell path becomes the list of direction codes a mover follows. A scene builds
 * terrain, path grid and zones from a list of cells and lends them to the search entry and
 * context, so it has to outlive both. The tests go from single steps to the cell flags with bridge
 * markers folded in, then to the smoothing that uses those flags, and end with the complete search
 * from start to goal.
 */
#include "sim/movement/path_finishing.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "path_grid_support.h"

namespace {

using namespace sim::movement::path_finishing;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using sim::movement::foot_path::EntryFactSwitches;
using sim::movement::foot_path::FootEntryReceiver;
using sim::movement::foot_path::FootSearchEntry;
using sim::movement::foot_path::FootSearchEntrySettings;
using sim::movement::foot_path::NativeCellIdentity;
using sim::pathfinding::core::SearchStep;
using util::native_x87::NativeF64Bits;

// Wide enough that the playfield limits none of the searches here.
const std::optional<PlayfieldBounds> kEverywhere = PlayfieldBounds{0, -100, -1, 1000, 1000};

// Every step enterable.
class OpenReceiver final : public FootEntryReceiver {
 public:
  util::Result<std::uint8_t> classify_foot_entry_step(NativeCellIdentity, NativeCellIdentity,
                                                      const SearchStep&) const override {
    return std::uint8_t{0};
  }
  util::Result<std::uint8_t> full_foot_entry(bool, std::uint32_t, const SearchStep&) const override {
    return std::uint8_t{0};
  }
  util::Result<std::int32_t> hierarchy_house_threat(std::int32_t, NativeF64Bits) const override { return 0; }
  util::Result<std::int32_t> house_threat_at_cell(std::uint16_t, std::uint16_t) const override { return 0; }
  EntryFactSwitches fact_switches() const override { return {}; }
};

// Owns everything the entries and contexts point to. They hold addresses of its members, so a
// scene must stay in place while one of them is in use.
struct Scene {
  explicit Scene(std::vector<ResolvedTerrainCell> cells, std::uint16_t width, std::uint16_t height)
      : terrain(ResolvedTerrainGrid::from_cells(width, height, std::move(cells))),
        path(PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr)) {
    auto built = ZoneGrid::build_with_native_map_context(path, terrain, {}, std::nullopt, kEverywhere);
    // A failed build marks the test as failed and leaves the zones empty; the constructor itself
    // still completes.
    if (!built) ADD_FAILURE() << built.error().message();
    if (built) zones = std::move(*built);
  }

  FootSearchEntry entry(FootSearchEntrySettings settings = {}) const {
    return FootSearchEntry(&receiver, &terrain, nullptr, {}, std::move(settings));
  }
  SearchContext context() const { return SearchContext{&path, &zones, &terrain, kEverywhere, nullptr}; }

  // Must stay declared before path: members are initialised in the order of declaration, and path
  // is built from the terrain.
  ResolvedTerrainGrid terrain;
  PathGrid path;
  ZoneGrid zones;
  OpenReceiver receiver;
};

// Codes run clockwise from 0 for a step to y - 1, with 2 for x + 1, 4 for y + 1 and 6 for x - 1;
// odd codes are the diagonals between them. A path of n cells gives n - 1 codes, so an empty path
// and a single cell both give none.
TEST(PathFinishing, StepDirections) {
  struct Case {
    std::vector<LayeredPathStep> raw;
    std::vector<std::int32_t> expected;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{{3, 3, 0, false}}, {}},
      {{{3, 3, 0, false}, {3, 2, 0, false}, {4, 1, 0, false}, {5, 1, 0, false}, {6, 2, 0, false}}, {0, 1, 2, 3}},
      {{{3, 3, 0, false}, {3, 4, 0, false}, {2, 5, 0, false}, {1, 5, 0, false}, {0, 4, 0, false}}, {4, 5, 6, 7}},
      // Two cells apart: a tube passage.
      {{{3, 3, 0, false}, {5, 3, 0, false}, {5, 3, 0, false}}, {8, 8}},
  };
  // In the last case the second step repeats cell (5, 3) and also gives 8, so that code is not
  // limited to jumps.
  for (const auto& c : cases) EXPECT_EQ(step_directions(c.raw), c.expected);
}

TEST(PathFinishing, FlagsFoldInTheMarkers) {
  auto cells = path_grid_support::open_cells(4, 4);
  // Cells are stored row by row, so this is cell (2, 1) of the 4 x 4 map.
  cells[1 * 4 + 2].bridge_facts.raw_flags = 0x100;
  const Scene scene(cells, 4, 4);
  const auto entry = scene.entry();
  BridgeMarkerSearch markers;
  sim::movement::path_markers::toggle_cell(markers, 2, 1);
  sim::movement::path_markers::toggle_cell(markers, 9, 9);
  const Finishing finishing(&scene.terrain, &scene.path, entry, &markers);
  struct Case {
    CellXy cell;
    std::uint32_t flags;
  };
  // A marker adds 0x40000 to the cell's own flags: 0x100 becomes 0x40100 at (2, 1). Cell (9, 9) is
  // off the map and has no terrain flags, yet its marker still counts, while the unmarked (-1, 2)
  // gives 0.
  for (const Case c : {Case{{0, 0}, 0}, Case{{2, 1}, 0x40100}, Case{{9, 9}, 0x40000}, Case{{-1, 2}, 0}}) {
    EXPECT_EQ(finishing.flags(c.cell), c.flags) << c.cell.x << "," << c.cell.y;
  }
  const Finishing unmarked(&scene.terrain, &scene.path, entry, nullptr);
  EXPECT_EQ(unmarked.flags({2, 1}), 0x100u);
  EXPECT_EQ(unmarked.flags({9, 9}), 0u);
}

TEST(PathFinishing, FinishSmoothesTheRawPath) {
  const Scene scene(path_grid_support::open_cells(8, 8), 8, 8);
  const auto entry = scene.entry();
  EXPECT_EQ(finish({}, scene.context(), entry, nullptr), std::vector<std::int32_t>{});
  // A staircase becomes a straight run, unless a marked cell is on it.
  const std::vector<LayeredPathStep> stairs = {
      {1, 3, 0, false}, {2, 2, 0, false}, {3, 1, 0, false}, {4, 2, 0, false}, {5, 3, 0, false}};
  // The raw steps are 1, 1, 3, 3, up to row 1 and back. Start and goal share row 3, so four steps
  // east replace them.
  EXPECT_EQ(finish(stairs, scene.context(), entry, nullptr), (std::vector<std::int32_t>{2, 2, 2, 2}));
  BridgeMarkerSearch extra;
  sim::movement::path_markers::toggle_cell(extra, 3, 3);
  // The marker at (3, 3) lies on the straight run, so the path goes round it through (2, 2), (3,
  // 2) and (4, 2) to (5, 3).
  EXPECT_EQ(finish(stairs, scene.context(), entry, &extra), (std::vector<std::int32_t>{1, 2, 2, 3}));
  // Markers the entry built during the search take the extra markers' place.
  FootSearchEntrySettings settings;
  // The entry builds an empty set, which still replaces the extra one. The marker at (3, 3) then
  // has no effect and the run is straight again.
  settings.build_markers = [] { return BridgeMarkerSearch{}; };
  const auto built = scene.entry(settings);
  // Has to come before finish, because the entry holds no markers of its own until they are
  // prepared.
  ASSERT_TRUE(built.prepare_search_markers().has_value());
  EXPECT_EQ(finish(stairs, scene.context(), built, &extra), (std::vector<std::int32_t>{2, 2, 2, 2}));
}

TEST(PathFinishing, MovePaths) {
  const Scene scene(path_grid_support::open_cells(8, 8), 8, 8);
  const auto entry = scene.entry();
  // From (1, 1) to (5, 1) on open ground is four steps east. The start cell has no code of its
  // own.
  const auto found = find_move_path(scene.context(), {1, 1}, false, {5, 1}, MovementZone::Normal, MovementZone::Normal,
                                    nullptr, kPlayfieldOnlyFlag, entry);
  ASSERT_TRUE(found.has_value()) << found.error().message();
  EXPECT_EQ(*found, (std::vector<std::int32_t>{2, 2, 2, 2}));

  SearchContext no_grid = scene.context();
  // Only the copied context loses its grid; a missing grid must come back as a failure value of
  // its own kind.
  no_grid.path_grid = nullptr;
  const auto failed =
      find_move_path(no_grid, {1, 1}, false, {5, 1}, MovementZone::Normal, MovementZone::Normal, nullptr, 0, entry);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, MovePathFailure::Kind::NoPathGrid);
  // Pins the numeric values as well as the names, so inserting a kind before these two breaks the
  // test.
  EXPECT_EQ(static_cast<int>(MovePathFailure::Kind::NoPathGrid), 5);
  EXPECT_EQ(static_cast<int>(MovePathFailure::Kind::NativeWalkFailed), 6);
}

}  // namespace
