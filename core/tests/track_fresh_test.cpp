/*
 * Checks the start of a new drive or ship track step by step: entry answers turned into actions,
 * path lookup, blockers, scattering, finalizing, path requests and cell queries. The fake host
 * holds the entities and writes each outward effect to one list of strings, so the tests compare
 * both what was asked and in which order. Small grids and occupancy tables supply the map side and
 * are often left out on purpose, to pin what happens without them. Entities come from the host,
 * except in the path request test, which reads them from an entity store.
 */
#include "sim/locomotion/track_fresh.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "rules/object_type.h"
#include "rules/overlay_types.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

using map::entities::EntityCategory;
using ::map::resolved_terrain::grid::ResolvedTerrainGrid;
using ::map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::FootPathQueue;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::track_process::TrackFamily;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;
using sim::movement::locomotor::MovementLayer;
using sim::occupancy::OccupancyGrid;
using sim::occupancy::RawCell;
using sim::occupancy::RawCellOccupationGrid;
using sim::occupancy::SpotCandidate;
namespace tf = sim::locomotion::track_fresh;

// Records what the fresh track asks of the world, in order.
class FakeHost : public tf::TrackFreshHost {
 public:
  std::map<std::uint64_t, GameEntity> entities;
  rules::object_type::ObjectType type;
  bool type_known = true;
  std::set<std::uint64_t> crushers;
  std::set<std::uint64_t> filtered_out;
  std::set<std::pair<std::int16_t, std::int16_t>> walls;
  std::set<std::pair<std::int16_t, std::int16_t>> crates;
  std::set<std::pair<std::uint32_t, std::uint32_t>> alliances;
  std::uint8_t entry_answer = 0;
  std::vector<std::string> calls;

  // The entities sit in a std::map, so the returned reference stays valid while others are added.
  // Adding an id again reuses the same entity and overwrites only the fields set here.
  GameEntity& add(std::uint64_t id, std::uint32_t house, std::uint16_t rx, std::uint16_t ry,
                  EntityCategory category = EntityCategory::Unit) {
    GameEntity& e = entities[id];
    e.stable_id = id;
    e.owner = InternedId{house};
    e.category = category;
    e.position.rx = rx;
    e.position.ry = ry;
    e.lifecycle.in_limbo = false;
    return e;
  }

  GameEntity* entity(std::uint64_t id) override {
    const auto found = entities.find(id);
    return found == entities.end() ? nullptr : &found->second;
  }
  const rules::object_type::ObjectType* object_type(const GameEntity&) override { return type_known ? &type : nullptr; }
  std::uint8_t foot_can_enter_with_facts(tf::NativeCellIdentity cell, const tf::EntryMoverFacts& mover) override {
    calls.push_back(fmt::format("enter {} {} {} {}", cell.debug(), mover.kind, mover.layer, mover.value));
    return entry_answer;
  }
  bool is_crusher(tf::VeterancyLevel, const GameEntity& entity) override { return crushers.contains(entity.stable_id); }
  void scatter_cell_objects(std::int32_t x, std::int32_t y, MovementLayer layer, std::optional<DriveCoord> source,
                            bool first, bool second) override {
    calls.push_back(fmt::format("scatter {},{} {} {} {}{}", x, y, sim::occupancy::layer_name(layer), source.has_value(),
                                int(first), int(second)));
  }
  // Coordinates combine the cell and the whole sub-cell part: cell 3 with sub 10 gives 3 * 256 +
  // 10 = 778. An unknown or filtered id has no candidate, which lets a test drop an occupant
  // without touching the occupancy grid.
  std::optional<SpotCandidate> nearest_candidate(std::uint64_t id) override {
    const GameEntity* e = entity(id);
    if (e == nullptr || filtered_out.contains(id)) return std::nullopt;
    return SpotCandidate{id, e->position.rx * 256 + e->position.sub_x.whole(),
                         e->position.ry * 256 + e->position.sub_y.whole(), std::nullopt};
  }
  bool cell_overlay_is_wall(std::int16_t x, std::int16_t y) override { return walls.contains({x, y}); }
  // The pair is looked up in the order given, so {1, 2} does not also ally house 2 with house 1.
  // Tests that rely on an alliance thereby also fix which house is passed first.
  bool allied(InternedId a, InternedId b) override { return alliances.contains({a.value, b.value}); }
  void mission_override_movement_blocker(std::uint64_t mover, const tf::MovementBlocker& blocker) override {
    if (const auto* object = std::get_if<tf::blocker::Object>(&blocker)) {
      calls.push_back(fmt::format("override {} object {}", mover, object->id));
    } else {
      const auto& cell = std::get<tf::blocker::Cell>(blocker);
      calls.push_back(fmt::format("override {} cell {},{}", mover, cell.x, cell.y));
    }
  }
  void publish_fresh_track_target(GameEntity& e, std::int32_t speed, std::int16_t x, std::int16_t y) override {
    calls.push_back(fmt::format("publish {} {} {},{}", e.stable_id, speed, x, y));
  }
  void clear_ion_blast_lift(GameEntity&) override { calls.push_back("clear lift"); }
  void clear_track_head(GameEntity&) override { calls.push_back("clear head"); }
  void track_finalize_stop(GameEntity&) override { calls.push_back("stop"); }
  void track_retire_selector(GameEntity&) override { calls.push_back("retire"); }
  bool crate_mark_at(std::int16_t x, std::int16_t y) override { return crates.contains({x, y}); }
  void append_trigger_trace(std::uint8_t kind, std::uint64_t id, std::int16_t x, std::int16_t y) override {
    calls.push_back(fmt::format("trace {} {} {},{}", kind, id, x, y));
  }
  void track_apply_occupation(GameEntity&, TrackFamily family) override {
    calls.push_back(fmt::format("occupy {}", family == TrackFamily::Ship ? "ship" : "drive"));
  }
};

// A 16 x 16 map of level-1 cells; (5, 5) carries a bridge whose deck, when
// given, is owned by the cell itself; (9, 9) is a tunnel.
ResolvedTerrainGrid test_grid(std::optional<std::int16_t> deck = std::nullopt) {
  std::vector<ResolvedTerrainCell> cells(16 * 16);
  for (std::uint16_t y = 0; y < 16; ++y) {
    for (std::uint16_t x = 0; x < 16; ++x) {
      // Cells are stored row by row, so (5, 5) is index 5 * 16 + 5 = 85. Each cell also carries
      // its own coordinates, which must match its place.
      cells[y * 16 + x].rx = x;
      cells[y * 16 + x].ry = y;
      cells[y * 16 + x].level = 1;
    }
  }
  ResolvedTerrainCell& bridge = cells[5 * 16 + 5];
  bridge.bridge_facts.raw_flags = 0x100;
  // Without a deck level only the bridge flag is set, and the tests then expect the layer to be
  // judged from the cell's ground level instead.
  if (deck) {
    bridge.bridge_facts.raw_flags |= 0x80;
    bridge.bridge_facts.fixed_deck_level = deck;
  }
  cells[9 * 16 + 9].land_type = 10;
  return ResolvedTerrainGrid::from_cells(16, 16, std::move(cells));
}

// In the first stage the second result field is 0 when flag is set and 2 when it is clear. In the
// second stage it depends on the answer too, and the last field becomes true for answers 2, 4 and
// 5. An answer beyond 7 is not lost: 200 comes back as {255, 200, false}.
TEST(TrackFreshDispatch, AnswersBecomeActionsByStage) {
  struct Case {
    bool second;
    std::uint8_t answer;
    bool flag;
    bool alive;
    tf::FreshDispatch expected;
  };
  const Case cases[] = {
      {false, 0, true, true, {2, 0, false}},       {false, 0, false, true, {2, 2, false}},
      {false, 1, false, true, {4, 2, false}},      {false, 2, false, true, {5, 2, false}},
      {false, 3, true, true, {6, 0, false}},       {false, 4, false, true, {7, 2, false}},
      {false, 5, true, true, {7, 0, false}},       {false, 6, false, true, {0, 2, false}},
      {false, 7, false, false, {9, 2, false}},     {true, 0, false, true, {2, 2, false}},
      {true, 1, true, true, {4, 0, false}},        {true, 2, true, true, {11, 1, true}},
      {true, 2, false, true, {11, 0, true}},       {true, 3, false, true, {6, 1, false}},
      {true, 4, true, true, {12, 1, true}},        {true, 5, false, true, {12, 0, true}},
      {true, 6, false, true, {1, 2, false}},       {true, 7, true, true, {10, 0, false}},
      {true, 0, true, false, {3, 0, false}},       {true, 8, true, false, {255, 8, false}},
      {false, 200, true, true, {255, 200, false}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(tf::dispatch_entry(test.second, test.answer, test.flag, test.alive), test.expected)
        << test.second << " " << int(test.answer) << " " << test.flag << test.alive;
  }
}

// The search for the end mark starts at the cursor. From cursor 0, offset 4 finds nothing because
// the 255 at index 3 lies in between, yet from cursor 4 the 6 behind the mark is read.
TEST(TrackFreshPathWord, StopsAtTheEndAndAtTheFirstEndMark) {
  FootPathQueue path;
  path.directions = {2, 3, 4, 255, 6};
  struct Case {
    std::uint16_t cursor;
    std::uint32_t offset;
    std::optional<std::uint8_t> expected;
  };
  const Case cases[] = {
      {0, 0, 2},
      {0, 2, 4},
      {1, 1, 4},
      {0, 3, std::nullopt},
      {0, 4, std::nullopt},
      {4, 0, 6},
      {4, 1, std::nullopt},
      {5, 0, std::nullopt},
      {9, 0, std::nullopt},
      {1, 0xFFFFFFFFu, std::nullopt},
  };
  for (const Case& test : cases) {
    path.cursor = test.cursor;
    EXPECT_EQ(tf::path_word(path, test.offset), test.expected) << test.cursor << " " << test.offset;
  }
}

// The band is open at two levels of 104 in both directions, so a difference of 207 is inside and
// 208 is outside. A tunnel cell refuses even at equal height.
TEST(TrackFreshStopBand, HeightBandAndTunnels) {
  const ResolvedTerrainGrid grid = test_grid();
  const DriveCoord here{2 * 256 + 128, 2 * 256 + 128, 104};
  const DriveCoord tunnel{9 * 256 + 128, 9 * 256 + 128, 104};
  struct Case {
    DriveCoord position;
    std::int32_t rise;
    bool expected;
  };
  const Case cases[] = {
      {here, 207, true}, {here, 208, false}, {here, -207, true}, {here, -208, false}, {tunnel, 0, false},
  };
  for (const Case& test : cases) {
    // Only the height is meaningful here. The destination's x and y stay 0, far from the position,
    // which shows that the band ignores horizontal distance.
    const DriveCoord destination{0, 0, test.position.z + test.rise};
    EXPECT_EQ(tf::track_stop_band(&grid, test.position, destination), test.expected) << test.rise;
  }
  // Without a grid the answer is false, even for a destination equal to the position.
  EXPECT_FALSE(tf::track_stop_band(nullptr, here, here));
}

TEST(TrackFreshBlocking, AircraftFirstThenNearestThenTerrainObjects) {
  FakeHost host;
  OccupancyGrid occupancy;
  host.add(1, 0, 3, 3).position.sub_x.bits = 10 << 16;
  host.add(2, 0, 3, 3).position.sub_x.bits = 200 << 16;
  host.add(3, 0, 3, 3, EntityCategory::Aircraft).position.sub_x.bits = 250 << 16;
  host.add(4, 0, 3, 3).position.sub_x.bits = 5 << 16;
  // Unit 2 is entered before unit 1, so the order of entry cannot explain why unit 1, with
  // sub-cell x 10 against 200, is found first. Aircraft 3 exists in the host but is not in the
  // grid yet, so it cannot win the first four lookups.
  occupancy.add(3, 3, 2, MovementLayer::Ground, std::nullopt, false);
  occupancy.add(3, 3, 1, MovementLayer::Ground, std::nullopt, false);
  occupancy.add(3, 3, 4, MovementLayer::Bridge, std::nullopt, false);
  const tf::TerrainObjectCellIndex terrain = {{{3, 3}, 70}, {{6, 6}, 71}};
  const auto find = [&](std::int32_t x, std::int32_t y, MovementLayer layer) {
    return tf::find_blocking_object(host, &occupancy, terrain, x, y, layer);
  };
  EXPECT_EQ(find(3, 3, MovementLayer::Ground), tf::BlockingObject(tf::blocking::Occupant{1}));
  EXPECT_EQ(find(3, 3, MovementLayer::Bridge), tf::BlockingObject(tf::blocking::Occupant{4}));
  host.filtered_out = {1, 4};
  EXPECT_EQ(find(3, 3, MovementLayer::Ground), tf::BlockingObject(tf::blocking::Occupant{2}));
  // With unit 4 filtered out the bridge layer has no occupant left, and the search falls through
  // to the terrain object of the same cell. Ground unit 2 is not borrowed for the bridge.
  EXPECT_EQ(find(3, 3, MovementLayer::Bridge), tf::BlockingObject(tf::blocking::Terrain{70}));
  // A landed aircraft wins over every nearer ground unit, on any layer asked.
  occupancy.add(3, 3, 3, MovementLayer::Ground, std::nullopt, false);
  EXPECT_EQ(find(3, 3, MovementLayer::Ground), tf::BlockingObject(tf::blocking::Occupant{3}));
  EXPECT_EQ(find(3, 3, MovementLayer::Bridge), tf::BlockingObject(tf::blocking::Occupant{3}));
  EXPECT_EQ(find(6, 6, MovementLayer::Ground), tf::BlockingObject(tf::blocking::Terrain{71}));
  EXPECT_EQ(find(7, 7, MovementLayer::Ground), tf::BlockingObject());
  // A negative cell yields the empty result rather than an index outside the tables.
  EXPECT_EQ(find(-1, 3, MovementLayer::Ground), tf::BlockingObject());
}

// The row at y 1 holds one kind of blocker per cell: own house, ally, enemy, terrain object, two
// walls and an empty cell. Only cells 3 to 6 lead to an override, and a wall is reported by its
// cell because it has no object id.
TEST(TrackFreshBlocking, OnlyForeignObjectsAndWallsReachTheMission) {
  const ResolvedTerrainGrid grid = test_grid();
  OccupancyGrid occupancy;
  const tf::TerrainObjectCellIndex terrain = {{{4, 1}, 80}};
  FakeHost host;
  host.add(10, 1, 0, 0);
  host.add(11, 1, 1, 1);  // same house
  host.add(12, 2, 2, 1);  // allied
  host.add(13, 3, 3, 1);  // enemy
  for (std::uint16_t x = 1; x <= 3; ++x) occupancy.add(x, 1, 10 + x, MovementLayer::Ground, std::nullopt, false);
  host.alliances = {{1, 2}};
  host.walls = {{5, 1}, {6, 1}};
  const tf::FreshGrids grids{.terrain = &grid, .occupancy = &occupancy, .terrain_objects = &terrain};
  // The low 16 bits hold x and the high ones y, so (5, 1) becomes 0x10005.
  const auto packed = [](std::int32_t x, std::int32_t y) { return (y << 16) | x; };
  for (std::int32_t x = 1; x <= 7; ++x) tf::override_movement_blocker_at(host, grids, packed(x, 1), 10);
  // As a signed 16-bit value 0x8005 is negative and names no map cell. Were the top bit dropped,
  // it would read as 5 and report the wall at (5, 1) a second time.
  tf::override_movement_blocker_at(host, grids, packed(0x8005, 1), 10);
  tf::override_movement_blocker_at(host, grids, -1, 10);
  // Without a terrain grid a wall is not looked for.
  tf::override_movement_blocker_at(host, {.occupancy = &occupancy}, packed(6, 1), 10);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"override 10 object 13", "override 10 object 80",
                                                  "override 10 cell 5,1", "override 10 cell 6,1"}));
}

// Both layers of the bridge cell hold occupants, so the string shows which one was chosen. With a
// fixed deck at 7, a mover at level 5 still scatters the ground, while without one the same level
// picks the bridge. A mover already flagged as on a bridge picks the bridge whatever its level.
TEST(TrackFreshCrusher, ScattersInfantryOfTheLayerItWillDriveOn) {
  struct Case {
    std::optional<std::int16_t> deck;
    std::uint8_t own_level;
    bool on_bridge;
    std::string expected;
  };
  const Case cases[] = {
      // Under the bridge: the ground's infantry scatter, the deck's stay.
      {std::nullopt, 1, false, "scatter 5,5 Ground false 10"},
      {std::nullopt, 5, false, "scatter 5,5 Bridge false 10"},
      {std::int16_t{7}, 5, false, "scatter 5,5 Ground false 10"},
      {std::int16_t{7}, 7, false, "scatter 5,5 Bridge false 10"},
      {std::nullopt, 1, true, "scatter 5,5 Bridge false 10"},
  };
  for (const Case& test : cases) {
    ResolvedTerrainGrid grid = test_grid(test.deck);
    // The mover stands at (4, 5); its own cell's level decides.
    grid.cell_mut(4, 5)->level = test.own_level;
    // The level was changed directly in the cell, so the grid's hot cells have to be refreshed
    // before the query reads them.
    grid.refresh_hot_cells();
    RawCellOccupationGrid raw;
    raw.write_occupant(RawCell::at(5, 5), MovementLayer::Ground, 0x01, std::nullopt, true);
    raw.write_occupant(RawCell::at(5, 5), MovementLayer::Bridge, 0x04, std::nullopt, true);
    FakeHost host;
    // The mover must stand in the edited cell (4, 5), since the layer is judged from the level
    // there and not from the target cell.
    host.add(1, 0, 4, 5).on_bridge.value = test.on_bridge;
    host.crushers = {1};
    const tf::FreshGrids grids{.terrain = &grid, .raw = &raw};
    tf::track_crusher_pre_scatter(host, grids, {1, TrackFamily::Drive}, 5, 5);
    EXPECT_EQ(host.calls, std::vector<std::string>{test.expected}) << test.own_level;
  }
  const ResolvedTerrainGrid grid = test_grid();
  RawCellOccupationGrid raw;
  raw.write_occupant(RawCell::at(6, 6), MovementLayer::Ground, 0x20, std::nullopt, true);
  raw.write_occupant(RawCell::at(7, 7), MovementLayer::Ground, 0x10, std::nullopt, true);
  FakeHost host;
  host.add(1, 0, 4, 5);
  host.add(2, 0, 4, 5);
  host.crushers = {1};
  const tf::FreshGrids grids{.terrain = &grid, .raw = &raw};
  tf::track_crusher_pre_scatter(host, grids, {1, TrackFamily::Drive}, 6, 6);  // a track mark only
  tf::track_crusher_pre_scatter(host, grids, {2, TrackFamily::Drive}, 7, 7);  // not a crusher
  // The first three calls each miss one condition, here the terrain grid, and must record nothing.
  // The last call meets them all, so the single expected entry belongs to it.
  tf::track_crusher_pre_scatter(host, {.raw = &raw}, {1, TrackFamily::Drive}, 7, 7);
  tf::track_crusher_pre_scatter(host, grids, {1, TrackFamily::Drive}, 7, 7);
  EXPECT_EQ(host.calls, std::vector<std::string>{"scatter 7,7 Ground false 10"});
}

// With a deck at 6 the border is 6 * 104 = 624, and 623 still counts as ground. Without one, 416 /
// 104 = 4 is three levels above the cell's level 1 and picks the bridge, while 415 rounds down to
// 3 and does not. Cell (4, 5) has no bridge, so even a height of 1000 stays on the ground.
TEST(TrackFreshScatter, TheOwnersHeightPicksTheLayer) {
  struct Case {
    std::optional<std::int16_t> deck;
    std::int32_t z;
    std::int32_t x;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {std::int16_t{6}, 623, 5, {"scatter 5,5 Ground false 11"}},
      {std::int16_t{6}, 624, 5, {"scatter 5,5 Bridge false 11"}},
      // Without a deck: more than two levels from the cell's level 1.
      {std::nullopt, 415, 5, {"scatter 5,5 Ground false 11"}},
      {std::nullopt, 416, 5, {"scatter 5,5 Bridge false 11"}},
      {std::nullopt, 1000, 4, {"scatter 4,5 Ground false 11"}},
      {std::nullopt, 0, -1, {}},
  };
  for (const Case& test : cases) {
    const ResolvedTerrainGrid grid = test_grid(test.deck);
    FakeHost host;
    host.add(1, 0, 3, 3).position.exact_z_leptons = test.z;
    tf::scatter_blocked_track_list(host, {.terrain = &grid}, 1, test.x, 5);
    // Neither a missing grid nor, in the next call, an unknown owner may add an entry. The
    // expected list thus holds the first call's result alone.
    tf::scatter_blocked_track_list(host, {}, 1, test.x, 5);
    tf::scatter_blocked_track_list(host, {.terrain = &grid}, 99, test.x, 5);
    EXPECT_EQ(host.calls, test.expected) << test.z;
  }
}

// The track state must be installed before a test reads or stores progress or a destination. The
// path has four directions and the cursor at 1, so both advancing and clamping at the end can be
// observed.
GameEntity& drive_owner(FakeHost& host, std::uint64_t id, LocomotorKind kind = LocomotorKind::Drive) {
  GameEntity& e = host.add(id, 0, 2, 2);
  e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  e.locomotor->ensure_installed_track_state();
  e.navigation.path_replay.directions = {2, 2, 4, 4};
  e.navigation.path_replay.cursor = 1;
  return e;
}

TEST(TrackFreshFinalize, WithoutADestinationTheOwnerStops) {
  FakeHost host;
  GameEntity& e = drive_owner(host, 1);
  e.navigation.path_replay.reference_cell = FootPathQueue::CellXY{7, 7};
  // The advance of 3 and the selector 5 are passed although there is no destination. The cursor
  // staying at 1 shows that the advance is not applied when the owner stops.
  ASSERT_TRUE(tf::track_fresh_finalize(host, {1, TrackFamily::Drive}, std::nullopt, 3, 5));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"clear lift", "clear head", "stop"}));
  EXPECT_EQ(e.navigation.path_replay.reference_cell, (FootPathQueue::CellXY{0, 0}));
  EXPECT_EQ(e.navigation.path_replay.cursor, 1);
  EXPECT_EQ(e.locomotor->track_valid(false), false);

  const auto gone = tf::track_fresh_finalize(host, {9, TrackFamily::Drive}, std::nullopt, 0, 0);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "retired Drive/Ship finalize owner");
}

// The cursor moves by the advance but not past the path's length: 1 + 1 gives 2, 1 + 3 gives 4,
// and the largest 32-bit advance also ends at 4 instead of wrapping to 0.
TEST(TrackFreshFinalize, ADestinationAdvancesThePathAndStartsTheTrack) {
  struct Case {
    std::uint32_t advance;
    std::uint16_t cursor;
  };
  for (const Case test : {Case{1, 2}, Case{3, 4}, Case{0xFFFFFFFFu, 4}}) {
    FakeHost host;
    GameEntity& e = drive_owner(host, 1);
    // Dividing by 256 gives the cell: 968 lies in column 3 and 1034 in row 4. That cell becomes
    // the reference cell, and the crate mark there produces the trace entry before the occupation
    // is applied.
    const DriveCoord destination{3 * 256 + 200, 4 * 256 + 10, 104};
    host.crates = {{3, 4}};
    ASSERT_TRUE(tf::track_fresh_finalize(host, {1, TrackFamily::Drive}, destination, test.advance, 9));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"clear lift", "clear head", "trace 8 1 3,4", "occupy drive"}));
    EXPECT_EQ(e.navigation.path_replay.reference_cell, (FootPathQueue::CellXY{3, 4}));
    EXPECT_EQ(e.navigation.path_replay.cursor, test.cursor);
    EXPECT_EQ(e.locomotor->track_progress(false),
              (TrackProgress{.turn_index = 9, .cursor = 0, .reversed = false, .residual = 0}));
    EXPECT_EQ(e.locomotor->track_valid(false), true);
    // The outer optional tells whether the locomotor has track state of that family, the inner one
    // whether a destination is set. Both must be filled here.
    EXPECT_EQ(e.locomotor->track_destination(false), std::optional<std::optional<DriveCoord>>(destination));
  }
}

// A destination does not start a track for an owner in limbo; the head is cleared once more and
// the owner stops. When the owner is also no longer alive, the second clearing is skipped, so that
// check comes first.
TEST(TrackFreshFinalize, LimboStopsAndOtherFamiliesGoToTheStash) {
  FakeHost host;
  GameEntity& e = drive_owner(host, 1);
  e.lifecycle.in_limbo = true;
  ASSERT_TRUE(tf::track_fresh_finalize(host, {1, TrackFamily::Drive}, DriveCoord{256, 256, 0}, 1, 2));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"clear lift", "clear head", "clear head", "stop"}));
  host.calls.clear();
  e.lifecycle.object_alive = false;
  ASSERT_TRUE(tf::track_fresh_finalize(host, {1, TrackFamily::Drive}, DriveCoord{256, 256, 0}, 1, 2));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"clear lift", "clear head", "stop"}));

  // A ship request on a drive locomotor with a ship stashed beneath it: the
  // destination goes to the stashed ship.
  FakeHost ship_host;
  GameEntity& s = drive_owner(ship_host, 2);
  LocomotorState ship{.kind = LocomotorKind::Ship,
                      .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Ship, 0)};
  // The ship's track state has to be installed before the locomotor is moved into the stash,
  // because the finalize step writes the destination there.
  ship.ensure_installed_track_state();
  s.locomotor->piggyback = sim::movement::locomotor::StashedLocomotor(std::move(ship));
  const DriveCoord destination{512, 768, 0};
  ASSERT_TRUE(tf::track_fresh_finalize(ship_host, {2, TrackFamily::Ship}, destination, 0, 4));
  EXPECT_EQ(s.locomotor->piggyback->track_destination(true), std::optional<std::optional<DriveCoord>>(destination));
  // The drive's own slot exists but stays empty, so the family in the request decides which
  // locomotor is written, not the one on top.
  EXPECT_EQ(s.locomotor->track_destination(false),
            std::optional<std::optional<DriveCoord>>(std::optional<DriveCoord>()));
  EXPECT_EQ(ship_host.calls.back(), "occupy ship");
}

// The direction at the cursor is overwritten with 255 and the later ones remain, since readers
// stop at the mark. The selector is retired before the same three steps as for a finalize without
// a destination.
TEST(TrackFreshFinalize, ASecondRefusalEndsThePathAtTheCursor) {
  FakeHost host;
  GameEntity& e = drive_owner(host, 1);
  ASSERT_TRUE(tf::track_second_refused(host, {1, TrackFamily::Drive}));
  EXPECT_EQ(e.navigation.path_replay.directions, (std::vector<std::uint8_t>{2, 255, 4, 4}));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"retire", "clear lift", "clear head", "stop"}));
  // The cursor now equals the path's length, so there is no entry to overwrite and the mark is
  // appended instead.
  e.navigation.path_replay.cursor = 4;
  ASSERT_TRUE(tf::track_second_refused(host, {1, TrackFamily::Drive}));
  EXPECT_EQ(e.navigation.path_replay.directions, (std::vector<std::uint8_t>{2, 255, 4, 4, 255}));
  const auto gone = tf::track_second_refused(host, {5, TrackFamily::Drive});
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "retired Drive/Ship finalize owner");
}

// The limit is 90: offsets of 50 along x and 60 in height stop the owner, 100 does not. The height
// offset also lies well inside the band of 208.
TEST(TrackFreshCloseEnough, DistanceToTheLiveDestinationThenTheBand) {
  const ResolvedTerrainGrid grid = test_grid();
  FakeHost host;
  GameEntity& e = drive_owner(host, 1);
  e.position.exact_z_leptons = 104;
  e.position.sub_x.bits = 128 << 16;
  e.position.sub_y.bits = 128 << 16;
  const std::int32_t x = 2 * 256 + 128;
  struct Case {
    std::optional<DriveCoord> destination;
    bool expected;
  };
  const Case cases[] = {
      {DriveCoord{x + 50, x, 104}, true},
      {DriveCoord{x + 100, x, 104}, false},
      {DriveCoord{x, x, 104 + 60}, true},
      // No destination counts as (0, 0, 0).
      {std::nullopt, false},
  };
  for (const Case& test : cases) {
    e.locomotor->store_track_destination(false, test.destination);
    const auto stop = tf::track_close_enough_stop(host, &grid, 1, 90);
    ASSERT_TRUE(stop);
    EXPECT_EQ(*stop, test.expected);
  }
  e.locomotor->store_track_destination(false, DriveCoord{x, x, 104});
  // The distance is zero here, yet without a grid the height band cannot hold, so the owner does
  // not stop.
  EXPECT_EQ(tf::track_close_enough_stop(host, nullptr, 1, 90), false);
  EXPECT_EQ(tf::live_track_destination(e), (DriveCoord{x, x, 104}));
  EXPECT_EQ(tf::track_close_enough_stop(host, &grid, 2, 90).error().message(), "retired Drive/Ship code-6 owner");
  GameEntity& walker = drive_owner(host, 3, LocomotorKind::Walk);
  // A walk locomotor has no drive or ship destination to report, and the zero coordinate stands
  // for that. It looks the same as a track whose destination is unset.
  EXPECT_EQ(tf::live_track_destination(walker), DriveCoord{});
}

TEST(TrackFreshPathRequest, CarriesTheSnapshotIdDestinationAndFlag) {
  sim::entity_store::EntityStore store;
  FakeHost host;
  // This is a copy, so the later move into the store leaves the host's entity whole. The locomotor
  // and playfield fields must be set before that move, because the request is built from the
  // store.
  GameEntity e = drive_owner(host, 7);
  e.locomotor->movement_zone = rules::locomotor_type::MovementZone::Crusher;
  e.locomotor->speed_type = rules::locomotor_type::SpeedType::Track;
  e.in_playfield.value = false;
  sim::entity_store::HotRow hot;
  hot.mover_facts.regular_crusher = true;
  store.insert_with_hot(std::move(e), hot);
  const DriveCoord goal{9 * 256 + 128, 3 * 256 + 128, 208};
  for (const bool keep_step : {false, true}) {
    const auto request = tf::track_path_request(store, 7, goal, keep_step);
    ASSERT_TRUE(request) << request.error().message();
    // The snapshot reads the mover's own in_playfield flag.
    EXPECT_EQ(request->plan.snapshot, (std::array<std::uint8_t, 7>{0, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(request->plan.kind, 0u);
    EXPECT_EQ(request->mover, 7u);
    EXPECT_EQ(request->destination, goal);
    // The flag passes straight into the request, while the snapshot, mover and destination checked
    // above stay equal in both rounds.
    EXPECT_EQ(request->walk_existing_first, keep_step);
  }
  const auto gone = tf::track_path_request(store, 8, goal, false);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "retired Drive/Ship Find_Path requester");
}

// Being off the map and having no map are different things. A cell outside the grid falls back to
// a dummy with zero levels and no overlay, while a missing grid is an error for levels and entry
// but merely gives no overlay.
TEST(TrackFreshCells, LevelsEntryOverlayTypeAndSpeedNeedTheirWorld) {
  const ResolvedTerrainGrid grid = test_grid(std::int16_t{6});
  // The three numbers are the ground level, whether a bridge is there, and the deck level. A cell
  // without a bridge gives 0 for the last two.
  EXPECT_EQ(tf::track_cell_levels(&grid, 5, 5), (tf::CellLevels{1, 1, 6}));
  EXPECT_EQ(tf::track_cell_levels(&grid, 4, 5), (tf::CellLevels{1, 0, 0}));
  EXPECT_EQ(tf::track_cell_levels(&grid, -3, 40), (tf::CellLevels{0, 0, 0}));
  EXPECT_EQ(tf::track_cell_levels(nullptr, 5, 5).error().message(), "Drive/Ship accept arm requires map cells");

  struct Overlays : sim::pathfinding::passability::OverlayGridHost {
    std::optional<std::int32_t> overlay_id(std::int32_t x, std::int32_t y) const override {
      return x == 3 && y == 4 ? std::optional<std::int32_t>(12) : std::nullopt;
    }
  } overlays;
  EXPECT_EQ(tf::track_overlay(&grid, &overlays, 3, 4), 12);
  EXPECT_EQ(tf::track_overlay(&grid, &overlays, 3, 5), std::nullopt);
  EXPECT_EQ(tf::track_overlay(&grid, nullptr, 3, 4), std::nullopt);
  EXPECT_EQ(tf::track_overlay(nullptr, &overlays, 3, 4), std::nullopt);
  // Off the map the dummy answers; a fresh one holds no overlay.
  EXPECT_EQ(tf::track_overlay(&grid, &overlays, 30, 4), std::nullopt);

  FakeHost host;
  host.entry_answer = 4;
  EXPECT_EQ(tf::track_can_enter(host, &grid, {2, 1, 1}, 77), std::uint8_t{4});
  EXPECT_EQ(tf::track_can_enter(host, &grid, {-2, 1, 0}, 5), std::uint8_t{4});
  EXPECT_EQ(tf::track_can_enter(host, nullptr, {2, 1, 1}, 77).error().message(),
            "Drive/Ship candidate query requires map cells");
  // Cell (2, 1) is index 1 * 16 + 2 = 18, and x -2 maps to the dummy yet is still put to the host.
  // The third number of the candidate arrives as the layer, and the last argument as the value.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"enter Real(18) 2 1 77", "enter Dummy 2 0 5"}));

  host.calls.clear();
  host.type.movement.speed = 6;
  host.add(1, 0, 2, 2);
  tf::publish_fresh_speed(host, &grid, 1, 3, 4);
  tf::publish_fresh_speed(host, &grid, 1, -1, 4);
  tf::publish_fresh_speed(host, nullptr, 1, 3, 4);
  tf::publish_fresh_speed(host, &grid, 2, 3, 4);
  // The speed 6 comes from the object type. The cell off the map, the missing grid and the unknown
  // owner 2 publish nothing and raise no error.
  EXPECT_EQ(host.calls, std::vector<std::string>{"publish 1 6 3,4"});

  EXPECT_EQ(tf::track_object(host, 1).value(), &host.type);
  EXPECT_EQ(tf::track_object(host, 2).error().message(), "retired Drive/Ship owner");
  // The entity is still present, so the second message shows that a missing type is told apart
  // from a missing owner.
  host.type_known = false;
  EXPECT_EQ(tf::track_object(host, 1).error().message(), "Drive/Ship owner without ObjectType");
}

}  // namespace
