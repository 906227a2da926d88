/*
 * Checks how map cells and waypoint numbers become lepton coordinates, with bridge facts deciding
 * the height. One small terrain row serves both tests: the first compares ground, trigger and
 * strike coordinates over its three cells, the second sends waypoint numbers through a stub host
 * to a slot, then to a cell, then to the trigger height of that cell. A null terrain has to give
 * no coordinate in either test.
 */
#include "sim/strikes/trigger_camera.h"

#include <gtest/gtest.h>

#include "path_grid_support.h"
#include "sim/strikes/trigger_strikes.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using namespace sim::world::trigger_camera;
using sim::world::trigger_strikes::direct_strike_coord;

// A 3 x 1 map of level 1 (104 leptons): cell 1 carries only the bridge flag
// 0x400 and no deck level; cell 2 a high bridge deck of level 6.
ResolvedTerrainGrid bridged_row() {
  auto cells = path_grid_support::open_cells(3, 1);
  for (auto& cell : cells) cell.level = 1;
  cells[1].bridge_facts.raw_flags = 0x400;
  cells[2].bridge_facts.raw_flags = 0x180;
  cells[2].bridge_facts.fixed_deck_level = 6;
  return ResolvedTerrainGrid::from_cells(3, 1, std::move(cells));
}

struct Waypoints : sim::world::ion_blast::WaypointGroundHost {
  std::optional<std::size_t> waypoint_slot(std::int32_t waypoint) const override {
    if (waypoint < 0 || waypoint >= 100) return std::nullopt;
    return static_cast<std::size_t>(waypoint);
  }
  std::optional<std::pair<std::uint16_t, std::uint16_t>> waypoint_cell(std::size_t slot) const override {
    // Slots 5 and 6 lie on the two bridge cells; the other slots up to 99 are valid numbers
    // without a cell.
    if (slot == 5) return std::pair<std::uint16_t, std::uint16_t>{1, 0};
    if (slot == 6) return std::pair<std::uint16_t, std::uint16_t>{2, 0};
    return std::nullopt;
  }
  std::optional<Coord> cell_ground_coord(std::uint16_t, std::uint16_t) const override { return std::nullopt; }
};

TEST(TriggerCoordinates, BridgeFlagsRaiseTriggerPlacesAndOnlyFlag0x100RaisesStrikes) {
  const auto terrain = bridged_row();
  struct Case {
    std::int16_t x;
    std::int32_t ground, trigger, strike;
  };
  // Ground is 1 * 104 throughout. Cell 1 lifts the trigger place by 416 to 520 while the strike
  // stays at 104; in cell 2 both take the deck, 6 * 104 = 624.
  for (const Case& c : {Case{0, 104, 104, 104}, Case{1, 104, 520, 104}, Case{2, 104, 624, 624}}) {
    const std::int32_t cx = c.x * 256 + 128;
    EXPECT_EQ(trigger_cell_ground_coord(&terrain, c.x, 0), (Coord{cx, 128, c.ground})) << c.x;
    EXPECT_EQ(trigger_cell_coord(&terrain, c.x, 0), (Coord{cx, 128, c.trigger})) << c.x;
    EXPECT_EQ(direct_strike_coord(&terrain, c.x, 0), (Coord{cx, 128, c.strike})) << c.x;
  }
  EXPECT_EQ(trigger_cell_coord(nullptr, 0, 0), std::nullopt);
  EXPECT_EQ(direct_strike_coord(nullptr, 0, 0), std::nullopt);
}

TEST(TriggerCoordinates, WaypointsGiveTheirCellAndAnUndefinedOneCellZero) {
  const auto terrain = bridged_row();
  const Waypoints waypoints;
  struct Case {
    std::int32_t waypoint;
    std::optional<Coord> expected;
  };
  // Waypoint 7 has a slot but no cell, so it lands on the centre of cell (0, 0); 100 and -1 get no
  // slot and so no coordinate.
  for (const Case& c : {Case{5, Coord{384, 128, 520}}, Case{6, Coord{640, 128, 624}}, Case{7, Coord{128, 128, 104}},
                        Case{100, std::nullopt}, Case{-1, std::nullopt}}) {
    EXPECT_EQ(trigger_waypoint_coord(waypoints, &terrain, c.waypoint), c.expected) << c.waypoint;
    EXPECT_EQ(trigger_waypoint_location(waypoints, &terrain, c.waypoint), c.expected) << c.waypoint;
  }
  EXPECT_EQ(trigger_waypoint_location(waypoints, nullptr, 5), std::nullopt);
}

}  // namespace
