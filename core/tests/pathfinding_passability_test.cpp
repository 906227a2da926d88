/*
 * Checks how a mover's right to enter a cell is decided, from the zone matrix through the
 * single-cell check up to rectangles and burrowing. Most tests share one synthetic map and vary
 * the query or the data around it, so a changed verdict points at a single rule. Several tests
 * leave a context pointer unset to see what the check does without that source. Where two blockers
 * meet in one cell, the expected result fixes which of them is reported.
 */
#include "sim/pathfinding/passability.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "path_grid_support.h"
#include "util/rect.h"

namespace {

using ::map::resolved_terrain::grid::ResolvedTerrainGrid;
using ::map::resolved_terrain::native_cell::NativeCellQuery;
using ::map::resolved_terrain::terrain_cell::OverlayPassability;
using ::map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using rules::locomotor_type::MovementZone;
using rules::locomotor_type::SpeedType;
using sim::movement::locomotor::MovementLayer;
using sim::occupancy::CellRef;
using sim::occupancy::OccupancyGrid;
using sim::occupancy::PlayfieldBounds;
using sim::occupancy::RawCell;
using sim::occupancy::RawCellOccupationGrid;
using sim::pathfinding::passability::CellPassability;
using sim::pathfinding::passability::CellPassContext;
using sim::pathfinding::passability::CellPassQuery;
using sim::pathfinding::passability::OccupancyBlocker;
using sim::pathfinding::passability::OccupancyRectQuery;
using sim::pathfinding::passability::OverlayGridHost;
using sim::pathfinding::passability::RectPassQuery;
using sim::pathfinding::passability::TerrainObjectCellIndex;
namespace verdict = sim::pathfinding::passability::verdict;
using sim::pathfinding::passability::combine_team_movement_zones;
using sim::pathfinding::passability::is_passable_for_zone;
using util::native_x87::NativeF32Bits;

// A pass depends on the pair, not on the class or the zone alone: class 1 refuses Normal but
// admits Crusher, and class 3 admits WaterBeach but refuses CrusherAll. Fly is no free pass
// either, since classes 7 and 8 refuse it, and Invalid is refused even on class 0, which Normal
// may enter.
TEST(ZonePassability, MatrixEntries) {
  struct Case {
    std::uint8_t movement_class;
    MovementZone zone;
    bool passable;
  };
  const Case cases[] = {
      {0, MovementZone::Normal, true},       {1, MovementZone::Normal, false},     {1, MovementZone::Crusher, true},
      {6, MovementZone::Subterranean, true}, {5, MovementZone::Infantry, true},    {4, MovementZone::Water, true},
      {0, MovementZone::Water, false},       {3, MovementZone::WaterBeach, true},  {6, MovementZone::Fly, true},
      {7, MovementZone::Fly, false},         {8, MovementZone::Fly, false},        {0, MovementZone::Invalid, false},
      {2, MovementZone::CrusherAll, true},   {3, MovementZone::CrusherAll, false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(is_passable_for_zone(test.movement_class, test.zone), test.passable)
        << int(test.movement_class) << " " << int(test.zone);
  }
}

// The result is a numeric row code and not one of the two arguments, so two CrusherAll movers give
// 2 just like two Destroyers. Pairs that cannot be combined give 255, as Water with Normal does.
TEST(ZonePassability, CombineTeamMovementZones) {
  struct Case {
    MovementZone a, b;
    std::uint8_t combined;
  };
  const Case cases[] = {
      {MovementZone::Destroyer, MovementZone::Destroyer, 2},
      {MovementZone::CrusherAll, MovementZone::CrusherAll, 2},  // same row as Destroyer, which comes first
      {MovementZone::Water, MovementZone::Normal, 255},
      {MovementZone::Normal, MovementZone::Crusher, 0},
      {MovementZone::Amphibious, MovementZone::Crusher, 0},
      {MovementZone::Fly, MovementZone::Infantry, 7},
      {MovementZone::WaterBeach, MovementZone::Water, 10},
      {MovementZone::Invalid, MovementZone::Normal, 255},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(combine_team_movement_zones(test.a, test.b), test.combined) << int(test.a) << " " << int(test.b);
  }
}

constexpr NativeF32Bits kOne = NativeF32Bits::from_bits(0x3F800000);
constexpr std::uint32_t kBridge = 0x100;
constexpr std::uint32_t kDeckOwner = 0x80;
constexpr std::int32_t kWall = 0;
constexpr std::int32_t kCrushableWall = 1;
constexpr std::int32_t kRock = 2;

class FakeOverlays : public OverlayGridHost {
 public:
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> ids;
  std::optional<std::int32_t> overlay_id(std::int32_t x, std::int32_t y) const override {
    // Absence has to be nullopt and not 0, because 0 is a real overlay id here (kWall).
    const auto found = ids.find({x, y});
    return found == ids.end() ? std::nullopt : std::optional<std::int32_t>(found->second);
  }
};

// A 32 x 32 map of flat level-1 cells that tracks cross at cost 1; cell
// (3, 3) carries a bridge (its deck at level 5 when `owned_deck` says so, or
// the decks' default), cell (4, 4) costs nothing for tracks.
ResolvedTerrainGrid test_grid(std::optional<std::int16_t> owned_deck = std::nullopt) {
  std::vector<ResolvedTerrainCell> cells(32 * 32);
  for (std::uint16_t y = 0; y < 32; ++y) {
    for (std::uint16_t x = 0; x < 32; ++x) {
      ResolvedTerrainCell& cell = cells[y * 32 + x];
      cell.rx = x;
      cell.ry = y;
      cell.level = 1;
      cell.speed_costs.track = kOne;
    }
  }
  cells[3 * 32 + 3].bridge_facts.raw_flags = kBridge;
  // With a deck given, both the flag and the level are set. With none, the cell has just the
  // bridge bit, and the check takes the deck to be four above the ground: 1 + 4 = 5.
  if (owned_deck) {
    cells[3 * 32 + 3].bridge_facts.raw_flags |= kDeckOwner;
    cells[3 * 32 + 3].bridge_facts.fixed_deck_level = owned_deck;
  }
  // This pattern is IEEE negative zero: the value is zero although the bits are not, and the cell
  // must still come out as Impassable.
  cells[4 * 32 + 4].speed_costs.track = NativeF32Bits::from_bits(0x80000000);
  ResolvedTerrainGrid grid = ResolvedTerrainGrid::from_cells(32, 32, std::move(cells));
  grid.land_speed_costs[0].track = kOne;
  // Position in this list is the overlay id, so it has to stay in step with kWall, kCrushableWall
  // and kRock. As the wall tests show, entry 0 stops a Crusher, entry 1 lets one through, and
  // entry 2 does not stop even Normal movers.
  grid.overlay_passability = util::synced::Synced<std::vector<OverlayPassability>>(
      {OverlayPassability{true, false}, OverlayPassability{true, true}, OverlayPassability{false, false}});
  return grid;
}

CellRef at(const ResolvedTerrainGrid& grid, std::int32_t x, std::int32_t y) {
  return sim::occupancy::get_cellclass_fallback(&grid, x, y);
}

// Track is the speed type that test_grid prices; a query of another ground type would be judged on
// costs the map does not set.
CellPassQuery tracked(MovementZone zone = MovementZone::Normal) {
  CellPassQuery query;
  query.speed_type = SpeedType::Track;
  query.movement_zone = zone;
  return query;
}

// A winged mover gets the Flying verdict although occupation and zones both speak against it: both
// cells have full marks, and the zone test has no zones to answer it, which gives a tracked mover
// ZoneMismatch.
TEST(CellPassability, WingedMoversFlyOverEverything) {
  const ResolvedTerrainGrid grid = test_grid();
  RawCellOccupationGrid raw;
  raw.write_occupant(RawCell::off_map(), MovementLayer::Ground, 0xFF, std::nullopt, true);
  raw.write_occupant(RawCell::at(2, 2), MovementLayer::Ground, 0xFF, std::nullopt, true);
  CellPassQuery query = tracked();
  query.speed_type = SpeedType::Winged;
  query.zone_check = 1;
  query.expected_zone = 9;
  const CellPassContext context{.terrain = &grid, .raw = &raw};
  for (const CellRef& cell : {at(grid, 2, 2), at(grid, -5, 900)}) {
    EXPECT_EQ(check_cell_passability(cell, query, context), CellPassability(verdict::Flying{}));
  }
}

// The Occupied verdict carries the bits left after filtering. From 0x21, ignore_infantry removes
// 0x01 and leaves 0x20, ignore_marks removes 0x20 and leaves 0x01, and both together leave
// nothing, which turns the verdict into Clear. The bool in Clear tells whether the bridge deck was
// the layer tested.
TEST(CellPassability, OccupationFiltersAndTheLayerTested) {
  const ResolvedTerrainGrid grid = test_grid();
  RawCellOccupationGrid raw;
  raw.write_occupant(RawCell::at(2, 2), MovementLayer::Ground, 0x21, std::nullopt, true);
  raw.write_occupant(RawCell::at(3, 3), MovementLayer::Ground, 0x01, std::nullopt, true);
  raw.write_occupant(RawCell::at(5, 5), MovementLayer::Bridge, 0x40, std::nullopt, true);
  struct Case {
    std::int32_t x, y;
    bool ignore_infantry, ignore_marks;
    CellPassability expected;
  };
  const Case cases[] = {
      {2, 2, false, false, verdict::Occupied{0x21}},
      {2, 2, true, false, verdict::Occupied{0x20}},
      {2, 2, false, true, verdict::Occupied{0x01}},
      {2, 2, true, true, verdict::Clear{false}},
      // A bridge cell without a wanted level tests its deck: infantry on
      // the ground under it do not block.
      {3, 3, false, false, verdict::Clear{true}},
      // The deck word of a cell without a bridge is never read.
      {5, 5, false, false, verdict::Clear{false}},
      {4, 4, false, false, verdict::Impassable{}},
  };
  for (const Case& test : cases) {
    CellPassQuery query = tracked();
    query.ignore_infantry = test.ignore_infantry;
    query.ignore_marks = test.ignore_marks;
    EXPECT_EQ(check_cell_passability(at(grid, test.x, test.y), query, {.terrain = &grid, .raw = &raw}), test.expected)
        << test.x << "," << test.y << " " << test.ignore_infantry << test.ignore_marks;
  }
  // The deck gets its first mark after the loop, since the loop needs it empty. The verdict is
  // 0x04 and not 0x05, which shows that the ground's 0x01 is not merged in.
  raw.write_occupant(RawCell::at(3, 3), MovementLayer::Bridge, 0x04, std::nullopt, true);
  EXPECT_EQ(check_cell_passability(at(grid, 3, 3), tracked(), {.terrain = &grid, .raw = &raw}),
            CellPassability(verdict::Occupied{0x04}));
}

// When the context has no raw occupation, an entry in the occupancy grid is enough to block. It is
// reported as 64 (0x40), a bit that neither ignore flag removes, so the cell stays Occupied with
// both of them set.
TEST(CellPassability, OccupantsWithoutRawOccupationCountAsAircraftBits) {
  const ResolvedTerrainGrid grid = test_grid();
  OccupancyGrid occupancy;
  occupancy.add(2, 2, 7, MovementLayer::Ground, 0, false);
  CellPassQuery query = tracked();
  query.ignore_infantry = true;
  query.ignore_marks = true;
  EXPECT_EQ(check_cell_passability(at(grid, 2, 2), query, {.terrain = &grid, .occupancy = &occupancy}),
            CellPassability(verdict::Occupied{64}));
  // Off the map the occupancy grid has nothing to say.
  EXPECT_EQ(check_cell_passability(at(grid, 40, 2), tracked(), {.occupancy = &occupancy}),
            CellPassability(verdict::Clear{false}));
}

// A wanted level picks the layer or rules the cell out. On the bridge cell, level 1 is a mismatch
// unless bridge_aware is set; then the ground is tested and its 0x01 blocks. The default deck is
// at 5, so 5 is clear and 6 fails, while an owned deck at 7 replaces it and makes 5 fail. 0xFFFF
// is accepted on a level-1 cell, as if no level had been asked for.
TEST(CellPassability, WantedLevelsOnAndOffBridges) {
  struct Case {
    std::optional<std::int16_t> owned_deck;
    std::int32_t x;
    std::optional<std::uint16_t> level;
    bool bridge_aware;
    CellPassability expected;
  };
  const Case cases[] = {
      {std::nullopt, 2, 1, false, verdict::Clear{false}},
      {std::nullopt, 2, 2, false, verdict::LevelMismatch{}},
      {std::nullopt, 2, 0xFFFF, false, verdict::Clear{false}},
      {std::nullopt, 3, 1, false, verdict::LevelMismatch{}},
      {std::nullopt, 3, 1, true, verdict::Occupied{0x01}},
      // Without a known deck the deck stands four levels up.
      {std::nullopt, 3, 5, false, verdict::Clear{true}},
      {std::nullopt, 3, 6, false, verdict::LevelMismatch{}},
      {std::int16_t{7}, 3, 7, false, verdict::Clear{true}},
      {std::int16_t{7}, 3, 5, false, verdict::LevelMismatch{}},
  };
  for (const Case& test : cases) {
    const ResolvedTerrainGrid grid = test_grid(test.owned_deck);
    RawCellOccupationGrid raw;
    raw.write_occupant(RawCell::at(3, 3), MovementLayer::Ground, 0x01, std::nullopt, true);
    CellPassQuery query = tracked();
    query.layer_level = test.level;
    query.bridge_aware = test.bridge_aware;
    EXPECT_EQ(check_cell_passability(at(grid, test.x, test.x), query, {.terrain = &grid, .raw = &raw}), test.expected)
        << test.x << " " << (test.level ? *test.level : -1) << " " << test.bridge_aware;
  }
}

// A wall stops a mover unless its zone may pass it: Destroyer and CrusherAll pass the plain wall,
// while Crusher is stopped there and passes the crushable one. The rock is not treated as a wall,
// so its cell is judged on its ordinary track cost.
TEST(CellPassability, WallsAndTheZonesThatPassThem) {
  const ResolvedTerrainGrid grid = test_grid();
  FakeOverlays overlays;
  overlays.ids = {{{2, 2}, kWall}, {{4, 4}, kCrushableWall}, {{5, 5}, kRock}};
  struct Case {
    std::int32_t x;
    MovementZone zone;
    CellPassability expected;
  };
  const Case cases[] = {
      {2, MovementZone::Normal, verdict::OverlayBlocked{}},
      {2, MovementZone::Crusher, verdict::OverlayBlocked{}},
      {2, MovementZone::Destroyer, verdict::Clear{false}},
      {2, MovementZone::CrusherAll, verdict::Clear{false}},
      // Cell (4, 4) costs nothing for tracks, but a passed wall is paid at
      // the cost of clear land.
      {4, MovementZone::Crusher, verdict::Clear{false}},
      {4, MovementZone::AmphibiousCrusher, verdict::Clear{false}},
      {4, MovementZone::Infantry, verdict::OverlayBlocked{}},
      {5, MovementZone::Normal, verdict::Clear{false}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(
        check_cell_passability(at(grid, test.x, test.x), tracked(test.zone), {.terrain = &grid, .overlays = &overlays}),
        test.expected)
        << test.x << " " << int(test.zone);
  }
}

// Asking for a zone test without supplying zones is a refusal, not a skipped test. An expected
// zone of -1 is the exception and gets through with the test still switched on.
TEST(CellPassability, AZoneTestWithoutZonesNeverMatches) {
  const ResolvedTerrainGrid grid = test_grid();
  CellPassQuery query = tracked();
  query.zone_check = 1;
  query.expected_zone = 2;
  EXPECT_EQ(check_cell_passability(at(grid, 2, 2), query, {.terrain = &grid}),
            CellPassability(verdict::ZoneMismatch{}));
  query.expected_zone = -1;
  EXPECT_EQ(check_cell_passability(at(grid, 2, 2), query, {.terrain = &grid}), CellPassability(verdict::Clear{false}));
}

TEST(CellPassability, TheZoneOfTheCellMustBeTheExpectedOne) {
  // Two rooms parted by the wall column x = 3: Normal zones 2 and 3.
  const ResolvedTerrainGrid terrain = path_grid_support::grid_from_rows(
      {"...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#...."});
  const auto path = sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  const auto zones = sim::pathfinding::zone_map::ZoneGrid::build_with_native_map_context(path, terrain, {},
                                                                                         std::nullopt, std::nullopt);
  // ASSERT rather than EXPECT, because the code below dereferences zones and must not run when the
  // build has failed.
  ASSERT_TRUE(zones) << zones.error().message();
  CellPassQuery query;
  query.speed_type = SpeedType::Foot;
  query.zone_check = 1;
  query.expected_zone = 2;
  const CellPassContext context{.terrain = &terrain, .zones = &*zones};
  // The rows' cells carry no costs: a cell that passes the zone test ends
  // on the cost.
  EXPECT_EQ(check_cell_passability(at(terrain, 1, 1), query, context), CellPassability(verdict::Impassable{}));
  EXPECT_EQ(check_cell_passability(at(terrain, 6, 6), query, context), CellPassability(verdict::ZoneMismatch{}));
  // The same cell with the test off gets as far as the cost, which pins the mismatch just before
  // on the zone test.
  query.zone_check = 0;
  EXPECT_EQ(check_cell_passability(at(terrain, 6, 6), query, context), CellPassability(verdict::Impassable{}));
}

TEST(CellPassability, RectCandidatesMayRefuseOverlayCells) {
  const ResolvedTerrainGrid grid = test_grid();
  FakeOverlays overlays;
  overlays.ids = {{{5, 5}, kRock}};
  RawCellOccupationGrid raw;
  raw.write_occupant(RawCell::at(6, 6), MovementLayer::Ground, 0x01, std::nullopt, true);
  RectPassQuery query;
  query.terrain = &grid;
  query.overlays = &overlays;
  query.speed_type = SpeedType::Track;
  EXPECT_TRUE(check_rect_cell_passability(query, &raw, 5, 5));
  EXPECT_FALSE(check_rect_cell_passability(query, &raw, 6, 6));
  // Without a raw grid the mark on (6, 6) is not seen, so the cell that was just refused passes.
  EXPECT_TRUE(check_rect_cell_passability(query, nullptr, 6, 6));
  // The rock passed under the default setting, so this refusal comes from the flag: having an
  // overlay is now enough, wall or not.
  query.reject_overlay_cells = true;
  EXPECT_FALSE(check_rect_cell_passability(query, &raw, 5, 5));
}

// The inside of this playfield is not simply x and y from 0 to 49: the 2 x 2 rectangle at (29, 29)
// fits, while the one at (20, 29) does not.
PlayfieldBounds fifty() { return PlayfieldBounds::from_raw_local_size(50, 50, util::rect::Rect{0, 0, 50, 50}); }

// Two cells carry two blockers each to fix the order: (10, 13) has a zone type and a slope and
// reports ZoneType, and (10, 15) has an overlay and a reservation and reports Reserved. A result
// of 255 means no blocker, as for the occupant on (10, 17), which is not a building, and for (10,
// 18), whose reservation belongs to house 4 and not to the queried house 3.
TEST(OccupancyRect, BlockersInTheirOrder) {
  ResolvedTerrainGrid grid = test_grid();
  grid.cell_mut(10, 11)->zone_type = 1;
  grid.cell_mut(10, 12)->slope_type = 2;
  grid.cell_mut(10, 13)->zone_type = 1;
  grid.cell_mut(10, 13)->slope_type = 2;
  FakeOverlays overlays;
  overlays.ids = {{{10, 14}, kRock}, {{10, 15}, kRock}};
  OccupancyGrid occupancy;
  occupancy.add(10, 16, 5, MovementLayer::Ground, std::nullopt, true);
  occupancy.add(10, 17, 6, MovementLayer::Ground, std::nullopt, false);
  sim::occupancy::CellReservationGrid reservations;
  reservations.reserve(&grid, 10, 15, 3);
  reservations.reserve(&grid, 10, 18, 4);
  OccupancyRectQuery query;
  query.reservations = &reservations;
  query.occupancy = &occupancy;
  query.excluded = {{10, 10}};
  query.terrain = &grid;
  query.overlays = &overlays;
  const auto houses = sim::pathfinding::passability::house_mask_of(3);
  const auto code = [](OccupancyBlocker b) { return static_cast<std::uint8_t>(b); };
  const std::pair<std::int32_t, std::uint8_t> cases[] = {
      {10, code(OccupancyBlocker::Excluded)},
      {11, code(OccupancyBlocker::ZoneType)},
      {12, code(OccupancyBlocker::Slope)},
      {13, code(OccupancyBlocker::ZoneType)},
      {14, code(OccupancyBlocker::Overlay)},
      {15, code(OccupancyBlocker::Reserved)},
      {16, code(OccupancyBlocker::Building)},
      {17, 255},
      {18, 255},
  };
  for (const auto& [y, expected] : cases) {
    EXPECT_EQ(sim::pathfinding::passability::occupancy_blocker_at(query, 10, y, houses), expected) << y;
  }
  // House -1 has no bit, so reservations never block it.
  EXPECT_EQ(sim::pathfinding::passability::occupancy_blocker_at(query, 10, 15, 0), code(OccupancyBlocker::Overlay));
  // Ids without a bit give an empty mask, which matches no reservation.
  for (const std::int32_t house : {-1, 128, -5}) EXPECT_EQ(sim::pathfinding::passability::house_mask_of(house), 0u);
}

// The rectangle at (29, 29) spans x and y from 29 to 30 and so includes the cell reserved by house
// 2: house 2 is refused, while 1 and -1 fit. With width 0 no cell is visited, so even house 2
// passes at (30, 30), and the corner test alone refuses (23, 29).
TEST(OccupancyRect, CellsThenCornersInsideThePlayfield) {
  const ResolvedTerrainGrid grid = test_grid();
  sim::occupancy::CellReservationGrid reservations;
  reservations.reserve(&grid, 30, 30, 2);
  struct Case {
    std::int32_t x, y, width, height, house;
    bool fits;
  };
  const Case cases[] = {
      {29, 29, 2, 2, -1, true},
      {29, 29, 2, 2, 2, false},
      {29, 29, 2, 2, 1, true},
      // An empty rectangle skips the cells but still needs its corners in
      // the playfield.
      {30, 30, 0, 1, 2, true},
      {23, 29, 0, 2, -1, false},
      {20, 29, 2, 2, -1, false},
  };
  for (const Case& test : cases) {
    OccupancyRectQuery query;
    query.bounds = fifty();
    query.x = test.x;
    query.y = test.y;
    query.width = test.width;
    query.height = test.height;
    query.reservations = &reservations;
    query.terrain = &grid;
    query.house = test.house;
    EXPECT_EQ(sim::pathfinding::passability::check_occupancy_rect(query), test.fits)
        << test.x << "," << test.y << " " << test.width << "x" << test.height << " " << test.house;
  }
  // Bounds are required here: with none set, the rectangle is refused although its single cell is
  // flat and carries no blocker.
  OccupancyRectQuery unbounded;
  unbounded.x = 28;
  unbounded.y = 27;
  unbounded.width = 1;
  unbounded.height = 1;
  unbounded.terrain = &grid;
  EXPECT_FALSE(sim::pathfinding::passability::check_occupancy_rect(unbounded));
}

// Each refused cell has a reason of its own: (29, 28) a slope, (29, 29) a bridge flag, (30, 29) a
// tile whose permission is false, (28, 29) a building and (30, 30) a terrain object. The occupant
// on (28, 30) is not a building and does not refuse.
TEST(Burrowing, RefusedByTileSlopeBridgeBuildingsAndTerrainObjects) {
  ResolvedTerrainGrid grid = test_grid();
  grid.cell_mut(29, 28)->slope_type = 1;
  grid.cell_mut(29, 29)->bridge_facts.raw_flags = 0x400;
  grid.cell_mut(30, 29)->final_tile_index = 3;
  grid.tile_burrowing_permissions = std::vector<bool>{true, true, true, false};
  OccupancyGrid occupancy;
  occupancy.add(28, 29, 5, MovementLayer::Ground, std::nullopt, true);
  occupancy.add(28, 30, 6, MovementLayer::Ground, std::nullopt, false);
  const TerrainObjectCellIndex terrain_objects = {{{30, 30}, 9}};
  const NativeCellQuery query = NativeCellQuery::canonical(grid);
  struct Case {
    std::int16_t x, y;
    bool allows;
  };
  const Case cases[] = {
      {28, 27, true},  {29, 28, false}, {29, 29, false}, {30, 29, false},
      {28, 29, false}, {28, 30, true},  {30, 30, false}, {27, 27, true},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(sim::pathfinding::passability::cell_allows_burrowing(query, query.lookup(test.x, test.y), fifty(),
                                                                   &occupancy, terrain_objects),
              test.allows)
        << test.x << "," << test.y;
  }
  // Missing bounds allow the cell, the opposite of check_occupancy_rect: the slope on (29, 28)
  // refused it in the loop but no longer counts.
  EXPECT_TRUE(sim::pathfinding::passability::cell_allows_burrowing(query, query.lookup(29, 28), std::nullopt,
                                                                   &occupancy, terrain_objects));
}

}  // namespace
