/*
 * Checks the roll that may collapse a cliff cell: when it draws, what follows a collapse and in
 * which order, and where debris appears. A small world holds one cliff, and a fake host returns a
 * prepared collapse result while recording the calls that the roll makes in response. Random use
 * is checked by advancing a copy of the world's generator by hand and comparing the two states
 * afterwards, so a change in the number or order of draws shows up as a failure.
 */
#include "sim/world_movers/cliff_collapse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using sim::world::Simulation;
using namespace sim::world::cliff_collapse;

constexpr std::uint16_t kCliffTile = 7;

// A 4 x 4 map of level 2 whose cell (1, 1) shows a destroyable cliff.
Simulation world_with_cliff(std::int32_t chance, rules::ruleset::RuleSet& rules) {
  rules.combat_damage.collapse_chance = chance;
  auto cells = path_grid_support::open_cells(4, 4);
  for (auto& cell : cells) cell.level = 2;
  // Cells are stored row by row: index 5 is 1 * 4 + 1, the cell (1, 1).
  cells[5].final_tile_index = kCliffTile;
  auto grid = ResolvedTerrainGrid::from_cells(4, 4, std::move(cells));
  grid.destroyable_cliff_catalog.emplace();
  // The catalog's start must match the tile index given to the cell, or the roll would find no
  // cliff there.
  grid.destroyable_cliff_catalog->destroyable_start = kCliffTile;
  Simulation world = Simulation::construct({.seed = 4});
  world.resolved_terrain = std::move(grid);
  return world;
}

struct Anim {
  std::string name;
  Coord at;
  std::uint32_t flags;
  std::int32_t value;
  friend bool operator==(const Anim&, const Anim&) = default;
};

struct Host : CliffCollapseHost {
  CollapsedCliff result;
  std::vector<std::string> calls;
  std::vector<Anim> anims;
  std::optional<CollapsedCliff> collapse_terrain(Simulation&, std::uint16_t x, std::uint16_t y) override {
    calls.push_back("collapse " + std::to_string(x) + "," + std::to_string(y));
    // The terrain itself is left alone, so the cliff is still there for a second roll in the same
    // world.
    return result;
  }
  void queue_lighting_event(std::uint8_t kind, std::span<const std::pair<Cell, std::uint8_t>> cells) override {
    std::string call = "light " + std::to_string(kind);
    // Logs the values in the order given and leaves out their cells.
    for (const auto& [cell, value] : cells) call += " " + std::to_string(value);
    calls.push_back(call);
  }
  void rebuild_dynamic_navigation(Simulation&) override { calls.push_back("navigation"); }
  void stop_all_targeting_cell(Simulation&, Cell cell) override {
    calls.push_back("untarget " + std::to_string(cell.first) + "," + std::to_string(cell.second));
  }
  void spawn_debris_anim(Simulation& world, sim::intern::InternedId name, const Coord& at, std::uint32_t flags,
                         std::int32_t value) override {
    anims.push_back({std::string(world.interner.name(name)), at, flags, value});
  }
};

TEST(CliffCollapse, TheChanceDecidesAfterOneDrawAtACliffOnly) {
  struct Case {
    std::int32_t chance;
    std::uint16_t x, y;
    bool draws, collapses;
  };
  // Draws run from 0 to 99, so chance 0 never collapses and chance 100 does on any draw. Cell (2,
  // 1) is no cliff and (9, 9) is outside the 4 x 4 map; neither may use up a draw.
  for (const Case& c : {Case{0, 1, 1, true, false}, Case{100, 1, 1, true, true}, Case{100, 2, 1, false, false},
                        Case{100, 9, 9, false, false}}) {
    rules::ruleset::RuleSet rules;
    Simulation world = world_with_cliff(c.chance, rules);
    auto expected_rng = world.scenario_rng;
    if (c.draws) expected_rng.next_range_u32_inclusive(0, 99);
    Host host;
    sim::world::dirty_cells::DirtyCells changed;
    roll_cliff_collapse(world, c.x, c.y, rules, host, changed);
    EXPECT_TRUE(world.scenario_rng.same_state_as(expected_rng)) << c.chance << " " << c.x;
    EXPECT_EQ(!host.calls.empty(), c.collapses) << c.chance << " " << c.x;
  }
  rules::ruleset::RuleSet rules;
  // A world without resolved terrain must neither draw nor call the host.
  Simulation bare = Simulation::construct({.seed = 4});
  const auto before = bare.scenario_rng;
  Host host;
  sim::world::dirty_cells::DirtyCells changed;
  roll_cliff_collapse(bare, 1, 1, rules, host, changed);
  EXPECT_TRUE(bare.scenario_rng.same_state_as(before));
  EXPECT_TRUE(host.calls.empty());
}

TEST(CliffCollapse, ConsequencesFollowInOrderAndChangedCellsAreListedOnce) {
  rules::ruleset::RuleSet rules;
  Simulation world = world_with_cliff(100, rules);
  Host host;
  host.result.changed = {{{1, 1}, 9}, {{2, 1}, 4}};
  // Cell (8, 8) is outside the map. Cell (2, 1) is reported by both rolls below, yet a single
  // entry is expected.
  host.result.dynamic = {{2, 1}, {8, 8}};
  sim::world::dirty_cells::DirtyCells changed;
  roll_cliff_collapse(world, 1, 1, rules, host, changed);
  // The second roll repeats the host calls in full but adds no cell to the changed list again.
  roll_cliff_collapse(world, 1, 1, rules, host, changed);
  const std::vector<std::string> once = {"collapse 1,1", "light 5 9 4", "navigation", "untarget 1,1", "untarget 2,1"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(host.calls, twice);
  EXPECT_EQ(changed.cells(), (std::vector<sim::world::dirty_cells::Cell>{{1, 1}, {2, 1}}));
  EXPECT_EQ(changed.count(), 2u);
  // Only the cell on the map is recorded.
  ASSERT_EQ(world.dynamic_terrain_cells.entries().size(), 1u);
}

TEST(CliffCollapse, EachDebrisCellGetsTwoAnimationsFromItsOwnDraws) {
  rules::ruleset::RuleSet rules;
  Simulation world = world_with_cliff(100, rules);
  Host host;
  host.result.debris = {{3, 2}};
  auto rng = world.scenario_rng;
  // Accounts for the chance roll, which comes before the debris draws.
  rng.next_range_u32_inclusive(0, 99);
  const std::array<std::string, 3> names = {"XGRYMED1", "XGRYMED2", "XGRYSML1"};
  std::vector<Anim> expected;
  for (int anim = 0; anim < 2; ++anim) {
    // The order of draws is fixed: name, y offset, x offset, then value. Swapping two of them
    // would change the results even with the same ranges.
    const auto t = rng.next_range_u32_inclusive(0, 2);
    const auto u = static_cast<std::int32_t>(rng.next_range_u32_inclusive(0, 16));
    const auto v = static_cast<std::int32_t>(rng.next_range_u32_inclusive(0, 24));
    const auto w = static_cast<std::int32_t>(rng.next_range_u32_inclusive(0, 2));
    // For debris cell (3, 2), x lies in 884 to 908 and y in 632 to 648; the height is level 2
    // times 104, or 208.
    expected.push_back({names[t], {3 * 256 + 116 + v, 2 * 256 + 120 + u, 2 * 104}, 0x600, w});
  }
  sim::world::dirty_cells::DirtyCells changed;
  roll_cliff_collapse(world, 1, 1, rules, host, changed);
  EXPECT_EQ(host.anims, expected);
  // Nine draws in total, one for the chance and four per animation.
  EXPECT_TRUE(world.scenario_rng.same_state_as(rng));
}

}  // namespace
