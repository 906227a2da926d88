/*
 * Runs the step that follows a foot object's arrival in a cell against a fake host and compares
 * the calls the fake logs, in order, with expected text lines. A fixture holds the world, rules,
 * frame inputs and fake. A test first flags cells, then adds object 7, which installs the terrain,
 * then sets the fake's answers and runs the step. Early exits show as a missing tail in the log.
 * The shroud deselection and the infantry refusal are called directly, not through the fixture's
 * run.
 */
#include "sim/world_movers/foot_cell_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cell_arrival_fake.h"
#include "frame_test_support.h"
#include "live_object_support.h"
#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "sim/occupancy/cell_reference.h"

namespace {

using arrival_fake::Fake;
using arrival_fake::Lines;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::intern::InternedId;
using sim::movement::per_cell::Cell;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace fcp = sim::world::foot_cell_process;

constexpr std::uint64_t kId = 7;
// The grid is 6 by 6, so coordinates run from 0 to 5 and the last cell of a row has x = 5.
constexpr std::uint16_t kSide = 6;

// The lines of a tail on an ordinary cell with nothing to spring, after the
// tiberium step.
const Lines kPlainTail{"sensor", "apply",      "threat",          "uncloak",
                       "apply",  "range stop", "trigger effects", "temporal",
                       "apply",  "cloak",      "apply",           "own tag 7 event 34 source 7 at 0,0",
                       "apply",  "playfield",  "discovery 2,3"};

// Each case builds a fresh fixture, so the log starts empty and no tag, flag or mission carries
// over from the case before.
struct Fixture {
  Simulation world = Simulation::construct({.seed = 3});
  rules::ruleset::RuleSet rules;
  // The tests change rules after this line and expect the run to see it, so inputs has to work on
  // the fixture's own rules object. That is why rules is declared first.
  FrameInputs inputs{rules, {}, 0, {}};
  Fake fake;
  // These cells are only the source for the grid. A change to them reaches the world when the
  // terrain is next installed.
  std::vector<map::resolved_terrain::grid::ResolvedTerrainCell> cells = path_grid_support::open_cells(kSide, kSide);

  Fixture() { fake.install(world); }
  // Ors the bits into a cell, so several calls on one cell add up. Call it before add, which
  // builds the grid from the cells. Both coordinates must be below 6; cell (2, 3) is entry 3 * 6 +
  // 2 = 20.
  void flag(std::uint16_t x, std::uint16_t y, std::uint32_t bits) {
    cells[std::size_t{y} * kSide + x].bridge_facts.raw_flags |= bits;
  }
  // Installs the terrain and stores the object at the centre of the cell.
  GameEntity& add(EntityCategory category = EntityCategory::Unit, Cell at = {2, 3}) {
    world.install_resolved_terrain_for_new_map(ResolvedTerrainGrid::from_cells(kSide, kSide, cells));
    GameEntity& e = live_object::add(world, kId, category, InternedId{4});
    // A cell is 256 units wide and its centre lies at 128, so the default cell (2, 3) gives
    // 640,896, the coordinate seen in the damage, visceroid and shroud lines.
    e.position.put_world_xy({at.x * 256 + 128, at.y * 256 + 128});
    return e;
  }
  // Success of the result only means that no error came up; what the step did is read from the
  // log.
  fcp::StepResult<> run(bool arrived = true) { return fcp::foot_per_cell_process(world, inputs, kId, arrived, fake); }
};

TEST(FootCellProcess, DoesNothingWhenNotArrivedOrForAnAbsentObject) {
  // Each pass leaves exactly one reason to do nothing: first the object is absent but the arrival
  // flag is set, then the object is present but has not arrived.
  for (const bool present : {false, true}) {
    Fixture f;
    // The tag and the two neighbour cells give the step something to act on, so a missing guard
    // would show up as log lines.
    f.fake.tags[{2, 3}] = 1;
    f.fake.neighbor = Cell{1, 1};
    f.fake.stored_neighbor = Cell{2, 2};
    if (present) f.add();
    ASSERT_TRUE(f.run(!present));
    EXPECT_EQ(f.fake.log, Lines{}) << present;
  }
}

TEST(FootCellProcess, PlainCellRunsTheTailInOrder) {
  Fixture f;
  f.add();
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.fake.log, kPlainTail);
}

TEST(FootCellProcess, TiberiumDamageGuardsAndTheDeathThatEndsTheProcess) {
  struct Case {
    std::string name;
    // An empty answer stands for an object without a type. It ends the tiberium step after the
    // first question, just as true does, and the tail still runs.
    std::optional<bool> proof;
    bool ability;
    std::int32_t amount;
    // The rows that must take no damage also set this, so a hit slipping past a guard would kill
    // the object and cut off the tail.
    bool kills;
    std::optional<std::string> visceroid;
    Lines head;
    // False where the object dies: nothing of the ordinary tail may run for it, not even the
    // sensor step.
    bool tail;
  };
  // The proof question comes before the ability question, and a proof of true or an empty one
  // makes the second needless. The ability line holds the object's id and its rank, here 7 and 0.
  const Lines asks{"proof true", "ability 7 0"};
  const std::vector<Case> cases{
      {"untyped", std::nullopt, false, 30, true, std::nullopt, {"proof true"}, true},
      {"proof", true, false, 30, true, std::nullopt, {"proof true"}, true},
      {"veteran ability", false, true, 30, true, std::nullopt, asks, true},
      {"no damage", false, false, 0, true, std::nullopt, asks, true},
      {"survives",
       false,
       false,
       30,
       false,
       std::nullopt,
       {"proof true", "ability 7 0", "damage 7 30 #5 640,896,0", "apply"},
       true},
      {"killed",
       false,
       false,
       30,
       true,
       std::nullopt,
       {"proof true", "ability 7 0", "damage 7 30 #5 640,896,0", "apply"},
       false},
      {"killed into a visceroid",
       false,
       false,
       30,
       true,
       "Visc",
       {"proof true", "ability 7 0", "damage 7 30 #5 640,896,0", "apply", "visceroid Visc 640,896 3fd0000000000000",
        "apply"},
       false},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The same 50 health and 30 damage serve both the surviving and the killed rows, so the fake's
    // kill switch decides the death, not the subtraction.
    f.add().health.current = 50;
    f.rules.reads_onyx_way = f.fake.tiberium_on = f.fake.tiberium_height = true;
    f.fake.proof = c.proof;
    f.fake.weapon_ability = c.ability;
    f.fake.tiberium = fcp::TiberiumDamage{c.amount, InternedId{5}};
    f.fake.damage_kills = c.kills;
    f.fake.visceroid = c.visceroid;
    ASSERT_TRUE(f.run()) << c.name;
    Lines expected = c.head;
    // An object that was spared or survived goes on through the same tail as on a plain cell.
    if (c.tail) expected.insert(expected.end(), kPlainTail.begin(), kPlainTail.end());
    EXPECT_EQ(f.fake.log, expected) << c.name;
  }
}

TEST(FootCellProcess, InfantryIsAskedAsInfantryAndTiberiumNeedsOnyxForm) {
  Fixture f;
  f.add(EntityCategory::Infantry).health.current = 50;
  // The Onyx switch in the rules stays off here, so the tiberium step asks nothing at all although
  // the fake reports tiberium and damage.
  f.fake.tiberium_on = f.fake.tiberium_height = true;
  f.fake.tiberium = fcp::TiberiumDamage{30, InternedId{5}};
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.fake.log, kPlainTail);

  Fixture g;
  g.add(EntityCategory::Infantry).health.current = 50;
  g.rules.reads_onyx_way = g.fake.tiberium_on = g.fake.tiberium_height = true;
  // An amount of 30 without an id to go with it does no damage.
  g.fake.tiberium = fcp::TiberiumDamage{30, std::nullopt};
  ASSERT_TRUE(g.run());
  // The flag in the proof line is false for infantry, where the vehicles of the test above get
  // true.
  EXPECT_EQ(g.fake.log.front(), "proof false");
  // Entries 0 and 1 are the two questions. The sensor step straight after them shows that no
  // damage line and no apply came between.
  EXPECT_EQ(g.fake.log.at(2), "sensor");
}

TEST(FootCellProcess, NeighbourCellMovesOnlyAStoredOne) {
  struct Case {
    // Cell (0, 0) counts as nothing stored, so the first row expects no move even though the fake
    // offers a new neighbour cell.
    Cell stored;
    bool overlay;
    Lines moves;
  };
  // With an overlay grid the old cell's source is switched off before the new cell is stored, and
  // the new one's is switched on after it. Without the grid only the stored cell changes.
  const std::vector<Case> cases{
      {{0, 0}, true, {}},
      {{5, 5}, true, {"neighbor source 5,5 0", "store neighbor 1,2", "neighbor source 1,2 1"}},
      {{5, 5}, false, {"store neighbor 1,2"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add();
    f.fake.neighbor = Cell{1, 2};
    f.fake.stored_neighbor = c.stored;
    f.fake.overlay_grid = c.overlay;
    ASSERT_TRUE(f.run());
    Lines expected{"sensor", "apply", "threat"};
    expected.insert(expected.end(), c.moves.begin(), c.moves.end());
    // The first three plain lines end with "threat", so the moves belong between it and "uncloak",
    // which is entry 3.
    expected.insert(expected.end(), kPlainTail.begin() + 3, kPlainTail.end());
    EXPECT_EQ(f.fake.log, expected) << c.stored.x << " " << c.overlay;
  }
}

// Keeps the tag events and the zone questions, in order, so that these tests do not depend on the
// rest of the tail. The object's own tag line starts with "own" and is dropped.
std::vector<std::string> events(const Lines& log) {
  std::vector<std::string> out;
  for (const auto& line : log) {
    if (line.starts_with("event ") || line.starts_with("reach ")) out.push_back(line);
  }
  return out;
}

TEST(FootCellProcess, CellTagSpringsOnlyForObjectsOnTheDeckOfABridgeCell) {
  struct Case {
    std::string name;
    std::uint32_t flags;
    // Matters on a cell with a bridge bit: an object passing below must not spring the cell's tag,
    // while one on the deck does. On a plain cell false is enough.
    bool on_deck;
    EntityCategory category;
    bool agent;
    Lines events;
  };
  const Lines both{"event 1 tag 8 object 7 at 2,3", "event 59 tag 8 object 7 at 2,3"};
  // Events 53 and 54 follow the two ordinary ones for an infantry agent. The last row sets the
  // agent answer on a vehicle and expects no more than the ordinary pair.
  const Lines spy{"event 1 tag 8 object 7 at 2,3", "event 59 tag 8 object 7 at 2,3", "event 53 tag 8 object 7 at 2,3",
                  "event 54 tag 8 object 7 at 2,3"};
  const std::vector<Case> cases{
      {"plain cell", 0, false, EntityCategory::Unit, false, both},
      {"under a bridge", fcp::kBridgeDeckBit, false, EntityCategory::Unit, false, {}},
      {"under the second bridge bit", fcp::kSecondBridgeBit, false, EntityCategory::Unit, false, {}},
      {"on the deck", fcp::kBridgeDeckBit, true, EntityCategory::Unit, false, both},
      {"agent", 0, false, EntityCategory::Infantry, true, spy},
      {"agent flag on a vehicle", 0, false, EntityCategory::Unit, true, both},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.flag(2, 3, c.flags);
    f.add(c.category).on_bridge.value = c.on_deck;
    f.fake.tags[{2, 3}] = 8;
    f.fake.agent = c.agent;
    ASSERT_TRUE(f.run()) << c.name;
    EXPECT_EQ(events(f.fake.log), c.events) << c.name;
  }
}

TEST(FootCellProcess, LineCrossingsWalkTheRowAndTheColumn) {
  struct Case {
    std::string name;
    std::uint32_t own_flags;
    // The flags of the last cell of the object's row.
    std::uint32_t row_end_flags;
    // When empty, the 6 by 6 grid sets the length of the walk. When given, the row is walked from
    // x = 1 up to but not including the width, so a width of 3 reaches tag 20 at x = 1 but not tag
    // 21 at x = 5.
    std::optional<std::pair<std::int32_t, std::int32_t>> local_size;
    Lines events;
  };
  const std::uint32_t h = fcp::kHorizontalLineBit;
  const std::uint32_t v = fcp::kVerticalLineBit;
  // Tags 20 and 21 on row 3 (x = 1 and 5) watch event 25, tag 22 at x = 0
  // is never walked; tags 30 and 31 on column 2 (y = 1 and 4) watch 26.
  const Lines row{"event 25 tag 20 object 7 at 2,3", "event 25 tag 21 object 7 at 2,3"};
  const Lines column{"event 26 tag 30 object 7 at 2,3", "event 26 tag 31 object 7 at 2,3"};
  Lines row_then_column = row;
  row_then_column.insert(row_then_column.end(), column.begin(), column.end());
  // Once a row has been walked, the vertical bit is taken from the row's last cell, not from the
  // object's. So both bits on the own cell give only the row, while a vertical bit at x = 5 adds
  // the column. A width of 1 walks no row cell, and then the own cell's vertical bit counts. The
  // column walked is the object's in either case, x = 2.
  const std::vector<Case> cases{
      {"no line", 0, 0, std::nullopt, {}},
      {"horizontal", h, 0, std::nullopt, row},
      {"vertical", v, 0, std::nullopt, column},
      {"both bits, row end without the vertical bit", h | v, 0, std::nullopt, row},
      {"horizontal only, row end with the vertical bit", h, v, std::nullopt, row_then_column},
      {"local size narrower than the grid", h, 0, std::pair{3, 6}, {"event 25 tag 20 object 7 at 2,3"}},
      {"a local size one wide walks no row", h | v, 0, std::pair{1, 6}, column},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.flag(2, 3, c.own_flags);
    f.flag(kSide - 1, 3, c.row_end_flags);
    f.add();
    f.fake.local_size = c.local_size;
    // Tag 23 lies on the walked row but watches event 26, so it must stay quiet when the row asks
    // with 25.
    f.fake.tags = {{{1, 3}, 20}, {{5, 3}, 21}, {{0, 3}, 22}, {{4, 3}, 23}, {{2, 1}, 30}, {{2, 4}, 31}};
    f.fake.tag_events = {{20, 25}, {21, 25}, {22, 25}, {23, 26}, {30, 26}, {31, 26}};
    ASSERT_TRUE(f.run()) << c.name;
    EXPECT_EQ(events(f.fake.log), c.events) << c.name;
  }
}

// A local size wider than the 16-bit coordinates walks each cell once.
TEST(FootCellProcess, RowWalkStopsAtTheLastCoordinate) {
  Fixture f;
  f.flag(2, 3, fcp::kHorizontalLineBit);
  f.add();
  // The width of 70000 exceeds the largest 16-bit coordinate, 65535. A counter wrapping round to 0
  // would meet tag 20 at x = 1 again; tag 21 shows that the last coordinate itself is still
  // walked.
  f.fake.local_size = std::pair{70000, 6};
  f.fake.tags = {{{1, 3}, 20}, {{65535, 3}, 21}};
  f.fake.tag_events = {{20, 25}, {21, 25}};
  ASSERT_TRUE(f.run());
  EXPECT_EQ(events(f.fake.log), (Lines{"event 25 tag 20 object 7 at 2,3", "event 25 tag 21 object 7 at 2,3"}));
}

TEST(FootCellProcess, ZoneEntrySpringsConnectedWatchesWithTheNavigationCell) {
  struct Case {
    std::string name;
    bool zone_grid;
    // Empty is treated like false: the question is asked and logged, but the watch is not sprung.
    std::optional<bool> connected;
    bool locomotor;
    Lines events;
  };
  // The reach line gives the object's cell and whether it is on a bridge, then the same pair for
  // the watched cell.
  const Lines asked{"reach 2,3 false 4,1 true"};
  const std::vector<Case> cases{
      {"connected", true, true, true, {"reach 2,3 false 4,1 true", "event 24 tag 40 object 7 at 2,3"}},
      {"not connected", true, false, true, asked},
      {"untyped", true, std::nullopt, true, asked},
      {"no zone grid", false, true, true, {}},
      {"no navigation coordinate", true, true, false, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The deck bit on the watched cell is what turns the last word of the reach line to true.
    f.flag(4, 1, fcp::kBridgeDeckBit);
    GameEntity& e = f.add();
    // Without a locomotor there is no navigation coordinate. The zone step is then skipped without
    // an error, since the run must still succeed.
    if (c.locomotor) {
      sim::movement::locomotor::LocomotorState loco;
      loco.kind = rules::locomotor_type::LocomotorKind::Drive;
      // The payload has to be made for the same kind as the state. This drive has no head stored,
      // so its navigation cell is its own, and the event is logged at 2,3.
      loco.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(loco.kind, 0);
      e.locomotor = std::move(loco);
    }
    if (c.zone_grid) f.world.zone_grid.emplace();
    f.fake.connected = c.connected;
    // Watch 41 sits at cell (0, 0), which counts as no cell, so no reach question is expected for
    // it.
    f.fake.zones = {{40, {4, 1}}, {41, {0, 0}}};
    f.fake.tag_events = {{40, 24}};
    ASSERT_TRUE(f.run()) << c.name;
    EXPECT_EQ(events(f.fake.log), c.events) << c.name;
  }
}

TEST(FootCellProcess, ModuleLineEventsAndBridgeFallComeBeforeTheAliveCheck) {
  Fixture f;
  f.add().on_bridge.value = true;
  f.fake.module_lines = true;
  f.fake.damage_kills = true;
  ASSERT_TRUE(f.run());
  // These are the plain lines with four more between "trigger effects" and "temporal": the module
  // line events, then the fall, each followed by its apply.
  const Lines expected{"sensor", "apply",        "threat",          "uncloak",
                       "apply",  "range stop",   "trigger effects", "module lines 2,3",
                       "apply",  "drop as bomb", "apply",           "temporal",
                       "apply",  "cloak",        "apply",           "own tag 7 event 34 source 7 at 0,0",
                       "apply",  "playfield",    "discovery 2,3"};
  EXPECT_EQ(f.fake.log, expected);

  // An object that died by then stops after the bridge fall.
  Fixture g;
  g.add().on_bridge.value = true;
  g.fake.module_lines = true;
  // The object is dead before the run starts, yet the earlier steps still happen. The alive check
  // sits after the fall, so "temporal" and what follows it must not appear.
  g.world.substrate.store.get_mut(kId)->lifecycle.object_alive = false;
  ASSERT_TRUE(g.run());
  EXPECT_EQ(g.fake.log.back(), "apply");
  EXPECT_EQ(g.fake.log.at(g.fake.log.size() - 2), "drop as bomb");
}

// The first cell of the grid inside the playfield and the first outside.
std::pair<Cell, Cell> inside_and_outside(const Simulation& world) {
  // The scan goes row by row, and both the bounds and the terrain must already be in the world,
  // since the playfield test reads them.
  std::optional<Cell> inside;
  std::optional<Cell> outside;
  for (std::uint16_t y = 0; y < kSide; ++y) {
    for (std::uint16_t x = 0; x < kSide; ++x) {
      const bool in = sim::occupancy::cell_is_in_playfield_height_aware(x, y, world.playfield_bounds,
                                                                        world.resolved_terrain_grid());
      if (in && !inside) inside = Cell{x, y};
      if (!in && !outside) outside = Cell{x, y};
    }
  }
  EXPECT_TRUE(inside && outside);
  // If one of the two was not found, the expectation above has failed already. The fallback to (0,
  // 0) merely lets the test go on without reading an empty optional.
  return {inside.value_or(Cell{}), outside.value_or(Cell{})};
}

TEST(FootCellProcess, LeavingTheMapTearsTheObjectDown) {
  struct Case {
    std::string name;
    EntityCategory category;
    bool outside;
    // A vehicle or infantryman must have been in the playfield to be torn down outside it.
    // Aircraft do not depend on this mark; the fake's own answer decides for them.
    bool in_playfield;
    bool aircraft_leaves;
    bool onyx;
    // Empty means that the object stays and the process goes on.
    Lines tail;
  };
  const Lines teardown{"teardown 7 reason 10", "apply"};
  const Lines strike{"parting strike", "apply", "teardown 7 reason 10", "apply"};
  const std::vector<Case> cases{
      {"vehicle outside", EntityCategory::Unit, true, true, false, false, teardown},
      {"infantry outside, Onyx form", EntityCategory::Infantry, true, true, false, true, strike},
      {"vehicle inside", EntityCategory::Unit, false, true, false, false, {}},
      {"vehicle never in the playfield", EntityCategory::Unit, true, false, false, false, {}},
      {"aircraft allowed", EntityCategory::Aircraft, true, false, true, false, teardown},
      {"aircraft kept", EntityCategory::Aircraft, true, false, false, false, {}},
      {"building", EntityCategory::Structure, true, true, true, false, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.world.playfield_bounds = map::playfield::PlayfieldBounds{kSide, 1, 1, 3, 6};
    // The terrain is installed here ahead of add, because the cells must be chosen before the
    // object can be placed.
    f.world.install_resolved_terrain_for_new_map(ResolvedTerrainGrid::from_cells(kSide, kSide, f.cells));
    const auto [inside, outside] = inside_and_outside(f.world);
    GameEntity& e = f.add(c.category, c.outside ? outside : inside);
    e.in_playfield.value = c.in_playfield;
    f.fake.aircraft_leaves = c.aircraft_leaves;
    f.rules.reads_onyx_way = c.onyx;
    ASSERT_TRUE(f.run()) << c.name;
    // Seven lines come before the leaving check, from "sensor" to "trigger effects". What follows
    // them tells whether the object was torn down.
    const Lines head(f.fake.log.begin(), f.fake.log.begin() + 7);
    const Lines tail(f.fake.log.begin() + 7, f.fake.log.end());
    EXPECT_EQ(head.back(), "trigger effects") << c.name;
    if (c.tail.empty()) {
      EXPECT_EQ(tail.at(0), "temporal") << c.name;
    } else {
      // The whole rest is compared, so a teardown also has to be the end of the process.
      EXPECT_EQ(tail, c.tail) << c.name;
    }
  }
}

TEST(FootCellProcess, DeselectsUnderShroudUnlessOwnedByAHuman) {
  struct Case {
    std::string name;
    std::optional<InternedId> house;
    bool selected;
    bool human;
    // A failed query counts as in sight: the object stays selected and the error goes no further.
    std::expected<bool, util::Error> shrouded;
    Lines lines;
  };
  const std::string query = "shroud 640,896,0";
  // The last three rows expect an empty log: with no local player, no selection or a human owner
  // the shroud is not even queried.
  const std::vector<Case> cases{
      {"shrouded", InternedId{2}, true, false, true, {query, "deselect"}},
      {"in sight", InternedId{2}, true, false, false, {query}},
      {"query error", InternedId{2}, true, false, std::unexpected(util::Error("no shroud")), {query}},
      {"human owner", InternedId{2}, true, true, true, {}},
      {"not selected", InternedId{2}, false, false, true, {}},
      {"no local player", std::nullopt, true, false, true, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.add();
    f.fake.local_house = c.house;
    f.fake.selected = c.selected;
    f.fake.human = c.human;
    f.fake.shrouded = c.shrouded;
    fcp::deselect_over_player_shroud(f.world, kId, f.fake);
    EXPECT_EQ(f.fake.log, c.lines) << c.name;
  }
}

TEST(FootCellProcess, TiberiumAbilityIsAskedAtTheVeterancyRank) {
  // The raw bits are single-precision floats next to the rank limits: just below 1.0 is rank 0,
  // 1.0 and just below 2.0 are rank 1, 2.0 is rank 2, and 3.0 is still rank 2.
  const std::vector<std::pair<std::uint32_t, std::int32_t>> cases{
      {0x3F7FFFFF, 0}, {0x3F800000, 1}, {0x3FFFFFFF, 1}, {0x40000000, 2}, {0x40400000, 2}};
  for (const auto& [bits, rank] : cases) {
    Fixture f;
    GameEntity& e = f.add();
    e.health.current = 50;
    e.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(bits);
    f.rules.reads_onyx_way = f.fake.tiberium_on = f.fake.tiberium_height = true;
    ASSERT_TRUE(f.run());
    // Entry 0 is the proof question, so the ability question with its rank is entry 1.
    EXPECT_EQ(f.fake.log.at(1), fmt::format("ability 7 {}", rank)) << std::hex << bits;
  }
}

TEST(FootCellProcess, InfantryRefusalQueuesGuardUnlessItsMissionsKeep) {
  struct Case {
    std::string name;
    std::int32_t current;
    std::int32_t queued;
    bool aircraft_leaf;
    bool airstrike;
    // True when the queued mission and the latch must come through untouched.
    bool keeps;
  };
  // Guarding keeps its missions only if nothing or Guard is queued; selling and the deliberate
  // mission keep them whatever is queued. Retreat and the overfly keep them only for an aircraft
  // leaf without an airstrike. The other rows get Guard queued, while the current mission stays as
  // it was.
  const std::vector<Case> cases{
      {"guarding with Move queued", fcp::kMissionGuard, 2, false, false, false},
      {"guarding", fcp::kMissionGuard, fcp::kMissionNone, false, false, true},
      {"guarding with Guard queued", fcp::kMissionGuard, fcp::kMissionGuard, false, false, true},
      {"selling", fcp::kMissionSelling, 2, false, false, true},
      {"deliberate", fcp::kMissionDeliberate, 2, false, false, true},
      {"moving", 2, fcp::kMissionNone, false, false, false},
      {"aircraft leaf retreating", fcp::kMissionRetreat, 2, true, false, true},
      {"aircraft leaf in a spy plane overfly", fcp::kMissionSpyplaneOverfly, 2, true, false, true},
      {"aircraft leaf with an airstrike", fcp::kMissionRetreat, 2, true, true, false},
      {"infantry leaf retreating", fcp::kMissionRetreat, 2, false, false, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    GameEntity& e = f.add(EntityCategory::Infantry);
    e.mission.current = c.current;
    e.mission.queued = c.queued;
    // Starts at 1 so that clearing it can be seen; it goes to 0 together with the queuing of
    // Guard.
    e.mission.movement_bypass_latch = 1;
    if (c.aircraft_leaf) e.mission_leaf = sim::mission::leaf::AircraftMissionLeaf{};
    if (c.airstrike) e.seldom->airstrike.write();
    const auto flag = fcp::infantry_per_cell_enter_refused(f.world, f.inputs, kId, f.fake);
    ASSERT_TRUE(flag) << c.name;
    EXPECT_TRUE(*flag) << c.name;
    const auto& m = f.world.substrate.store.get(kId)->mission;
    EXPECT_EQ(m.current, c.current) << c.name;
    EXPECT_EQ(m.queued, c.keeps ? c.queued : fcp::kMissionGuard) << c.name;
    EXPECT_EQ(m.movement_bypass_latch, c.keeps ? 1 : 0) << c.name;
    // The destination is cleared before the scatter, and both happen whether or not the missions
    // are kept.
    EXPECT_EQ(f.fake.log, (Lines{"null destination 7", "apply", "scatter in place 7", "apply"})) << c.name;
  }
}

TEST(FootCellProcess, InfantryRefusalPassesTheScatterErrorUpWithTheFrame) {
  Fixture f;
  f.add(EntityCategory::Infantry);
  // Tick and frame get different values, so an error that mixed up the two fields would not
  // compare equal.
  f.world.session.tick = 12;
  f.world.session.binary_frame = 40;
  f.fake.scatter_answer = std::unexpected(util::Error("no spot"));
  const auto flag = fcp::infantry_per_cell_enter_refused(f.world, f.inputs, kId, f.fake);
  ASSERT_FALSE(flag);
  EXPECT_EQ(flag.error(), (sim::world::frame_error::FrameAdvanceError{"no spot", 12, kId, 40}));

  // An absent infantryman is refused nothing.
  Fixture g;
  const auto absent = fcp::infantry_per_cell_enter_refused(g.world, g.inputs, kId, g.fake);
  ASSERT_TRUE(absent);
  // The answer for an absent object is a plain false, not an error, and the host is not called.
  EXPECT_FALSE(*absent);
  EXPECT_EQ(g.fake.log, Lines{});
}

}  // namespace
