/*
 * Checks how a step from one cell to its neighbour changes a mover's level and bridge state. Each
 * table row builds a two-cell terrain, derives a PathGrid from it and calls
 * resolve_cell_transition_bridge_state, which returns a transition code and writes the new level
 * into position.z. In the expected values an ordinary bridge deck lies four levels above its
 * cell's ground, and a step between plain cells made while on the bridge keeps that height.
 */
#include "sim/game_entity/motion/movement_bridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/pathfinding/core.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace bridge = sim::movement::movement_bridge;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using sim::pathfinding::core::PathGrid;

struct Side {
  std::uint8_t level = 0;
  bool bridge = false;
  // A deck owner of this fixed level (a corrected deck).
  std::optional<std::uint8_t> deck{};
};

// Cell A at (0, 0) and cell B at (1, 0).
ResolvedTerrainGrid two_cells(const Side& a, const Side& b) {
  auto cells = path_grid_support::open_cells(2, 1);
  const Side sides[] = {a, b};
  for (std::size_t i = 0; i < 2; ++i) {
    cells[i].level = sides[i].level;
    if (sides[i].bridge) cells[i].bridge_facts.raw_flags = map::bridge_facts::kStructuralBridgeFlag;
    if (sides[i].deck) {
      // This assignment replaces the flags set just above, so a row needs only the deck value: {2,
      // false, 6} gives ground level 2 with an owned deck fixed at level 6.
      cells[i].bridge_facts.raw_flags = map::bridge_facts::kStructuralBridgeFlag | map::bridge_facts::kDeckOwnerFlag;
      cells[i].bridge_facts.fixed_deck_level = *sides[i].deck;
    }
  }
  return ResolvedTerrainGrid::from_cells(2, 1, std::move(cells));
}

TEST(MovementBridge, CellTransition) {
  struct Case {
    const char* name;
    Side a;
    Side b;
    bool on_bridge;
    std::uint8_t answer;
    std::uint8_t level;
  };
  // The mover's starting level decides between deck and ground. From plain level 4 into a bridge
  // cell of ground 0 the levels meet (0 + 4), so the answer is kOntoDeck even with on_bridge
  // false; from level 0 the same cell is entered underneath and z stays 0.
  const std::vector<Case> cases = {
      {"ground onto a bridge cell while on the bridge", {0, false}, {0, true}, true, bridge::kUnchanged, 4},
      {"ground onto a bridge cell", {0, false}, {0, true}, false, bridge::kUnchanged, 0},
      {"deck level into a bridge cell", {4, false}, {0, true}, false, bridge::kOntoDeck, 4},
      {"deck-level bridge cell off into plain ground", {4, true}, {0, false}, true, bridge::kOffBridge, 0},
      {"deck level onto plain ground, on the bridge", {4, false}, {0, false}, true, bridge::kUnchanged, 4},
      {"deck level onto plain ground", {4, false}, {0, false}, false, bridge::kUnchanged, 0},
      {"off a bridge cell at another level", {0, true}, {1, false}, true, bridge::kOffBridge, 1},
      {"plain cells", {0, false}, {2, false}, false, bridge::kUnchanged, 2},
      {"plain cells while on a bridge keep the deck", {0, false}, {2, false}, true, bridge::kUnchanged, 6},
      {"onto a corrected deck at its level", {6, false}, {2, false, 6}, false, bridge::kOntoDeck, 6},
      {"corrected deck from a bridge cell, on the bridge", {6, true}, {2, false, 6}, true, bridge::kUnchanged, 6},
      {"corrected deck from a bridge cell", {6, true}, {2, false, 6}, false, bridge::kUnchanged, 2},
  };
  for (const Case& c : cases) {
    const ResolvedTerrainGrid terrain = two_cells(c.a, c.b);
    const PathGrid cells = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
    sim::movement::ground_pose::Position position;
    // 99 is no row's expected level, so a call that returns the right code without writing z still
    // fails.
    position.z = 99;
    EXPECT_EQ(bridge::resolve_cell_transition_bridge_state(position, &cells, &terrain, 0, 0, 1, 0, c.on_bridge),
              c.answer)
        << c.name;
    EXPECT_EQ(position.z, c.level) << c.name;
  }
}

TEST(MovementBridge, CellTransitionOutsideTheGridLeavesTheLevel) {
  const ResolvedTerrainGrid terrain = two_cells({0, false}, {0, true});
  const PathGrid cells = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  struct Case {
    const PathGrid* cells;
    std::int32_t x1;
    std::int32_t y1;
  };
  // The grid is 2 by 1, so x = 2 and y = 1 lie one past its end and x = -1 before its start. The
  // first row passes no grid at all.
  for (const Case& c : {Case{nullptr, 1, 0}, Case{&cells, 2, 0}, Case{&cells, -1, 0}, Case{&cells, 1, 1}}) {
    sim::movement::ground_pose::Position position;
    position.z = 9;
    EXPECT_EQ(bridge::resolve_cell_transition_bridge_state(position, c.cells, &terrain, 0, 0, c.x1, c.y1, true),
              bridge::kUnchanged);
    EXPECT_EQ(position.z, 9);
  }
}

TEST(MovementBridge, TransitionStateJsonForm) {
  // The text is compared whole, so renaming the field or adding another one changes the saved form
  // and fails here.
  EXPECT_EQ(*util::save_codec::to_json_text(bridge::RuntimeBridgeTransitionState{true}),
            R"({"pending_mismatch":true})");
}

}  // namespace
