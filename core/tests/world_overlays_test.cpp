// The movement's and the scatter's overlay questions answered from the
// world's overlay grid and the rules' overlay types; and a wall placed in the running match
// closes its path cell and changes the zones at once, and a vehicle ordered
// across it never stands on it; a wall overlay removed in a frame opens its
// path cell at that frame's end, and the vehicle then drives through it.
#include "sim/match/world_overlays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clear_field_support.h"
#include "fence_overlay_support.h"
#include "forced_workers.h"
#include "path_grid_support.h"
#include "rules/ini_parser.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "rules/terrain_rules.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/match/match.h"
#include "sim/match/open_questions/map_substrate.h"
#include "sim/match/open_questions/movement_roles.h"
#include "sim/match/open_questions/movement_services.h"
#include "sim/match/open_questions/world_roles.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/terrain/overlay_walls.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/spawn_at_height.h"
#include "sim/world_movers/movement_wiring.h"
#include "wall_field_builders.h"

namespace {

using rules::ruleset::RuleSet;
using Answers = sim::match::open_questions::OpenCratesAndOverlays;
using sim::world::Simulation;

// Overlay types 0 BRICK (a wall), 1 ORE, 2 BOX (a crate) and 3 GRASS.
std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> registry() {
  // A name's place in the list is its overlay index, which the tests below write into cells as
  // plain numbers, so reordering the names would change their meaning. GRASS has no section in the
  // rules text and is listed by name alone.
  return test_overlays::registry_of(
      {"BRICK", "ORE", "BOX", "GRASS"},
      "[BRICK]\nWall=yes\nLand=Wall\n[ORE]\nTiberium=yes\nLand=Tiberium\n[BOX]\nCrate=yes\n");
}

// The same questions are put three times: with a grid and types, with a grid but no types, and
// with no grid. The id comes from the grid alone, while the wall answer and the flags also need
// the rules' types.
TEST(WorldOverlays, TheAnswersReadTheWorldsGridAndTheRulesTypes) {
  RuleSet rules;
  rules.overlays = registry();
  Simulation world = Simulation::construct({.seed = 3});
  world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(6, "......"));
  sim::world::map_stores::size_to_map(*world.map_stores, 6, 6, 0, 0);
  // Cells are stored row by row, so (1, 1) is index 1 * 6 + 1 = 7.
  const auto lay = [&](int x, int y, std::uint8_t id) {
    world.map_stores->overlay_grid->cells.write(static_cast<std::size_t>(y) * 6 + static_cast<std::size_t>(x))
        .overlay_id = id;
  };
  lay(1, 1, 0);
  lay(2, 1, 1);
  lay(3, 1, 2);
  // An index the rules list no type for.
  lay(4, 1, 9);
  const Answers answers(world, rules);
  ASSERT_NE(answers.overlays(), nullptr);
  EXPECT_EQ(answers.overlay_grid(world), answers.overlays());

  struct Case {
    std::string what;
    int x, y;
    std::optional<std::int32_t> overlay;
    bool wall;
    std::uint32_t flags;
  };
  // Index 9 separates the two sources: the cell still reports id 9, but with no type behind it the
  // wall answer is false and the flags are 0.
  const std::vector<Case> cases = {
      {"a wall", 1, 1, 0, true, 1},
      {"ore", 2, 1, 1, false, 1},
      {"a crate", 3, 1, 2, false, 1},
      {"an unlisted type", 4, 1, 9, false, 0},
      {"nothing", 2, 2, std::nullopt, false, 0},
      {"the last cell", 5, 5, std::nullopt, false, 0},
      {"off the map to the east", 6, 1, std::nullopt, false, 0},
      {"off the map to the south", 1, 6, std::nullopt, false, 0},
      {"off the map at negative x", -1, 1, std::nullopt, false, 0},
      {"off the map at negative y", 1, -1, std::nullopt, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answers.overlay_id(world, c.x, c.y), c.overlay) << c.what;
    EXPECT_EQ(answers.overlays()->overlay_id(c.x, c.y), c.overlay) << c.what;
    // The wall question takes unsigned 16-bit coordinates, where -1 would turn into 65535 and ask
    // about another cell, so negative cases are left to the signed lookups above.
    if (c.x >= 0 && c.y >= 0) {
      EXPECT_EQ(answers.cell_overlay_is_wall(world, static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y)),
                c.wall)
          << c.what;
    }
    if (c.overlay) {
      EXPECT_EQ(answers.overlay_flags(world, *c.overlay), c.flags) << c.what;
    }
  }
  // The listed ids are 0 to 3, so 4 is the first past the end. 256 shows that the id is not cut to
  // a byte, which would make it 0, the wall, with flags 1.
  for (const std::int32_t outside : {-1, 4, 255, 256}) EXPECT_EQ(answers.overlay_flags(world, outside), 0u) << outside;

  // Without the rules' types no cell is a wall and no type is listed.
  RuleSet bare;
  // The id is still found, because it is read from the world and needs no rules.
  const Answers untyped(world, bare);
  EXPECT_EQ(untyped.overlay_id(world, 1, 1), std::optional<std::int32_t>(0));
  EXPECT_FALSE(untyped.cell_overlay_is_wall(world, 1, 1));
  EXPECT_EQ(untyped.overlay_flags(world, 0), 0u);

  // A world without an overlay grid holds no overlay and lends no grid.
  Simulation empty = Simulation::construct({.seed = 3});
  empty.map_stores->overlay_grid.reset();
  const Answers none(empty, rules);
  EXPECT_EQ(none.overlay_grid(empty), nullptr);
  EXPECT_EQ(none.overlays(), nullptr);
  EXPECT_EQ(none.overlay_id(empty, 1, 1), std::nullopt);
  EXPECT_FALSE(none.cell_overlay_is_wall(empty, 1, 1));
}

// The scatter is built from the rules and gets the world with each call, while the movement's
// answers are bound to one world. Both must agree on a listed type, an unlisted one, an empty cell
// and cells off either side of the map.
TEST(WorldOverlays, TheScatterGivenTheRulesReadsTheSameOverlaysAsTheMovement) {
  RuleSet rules;
  rules.overlays = registry();
  Simulation world = Simulation::construct({.seed = 3});
  world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(6, "......"));
  sim::world::map_stores::size_to_map(*world.map_stores, 6, 6, 0, 0);
  // Index 8 is cell (2, 1) and index 10 is cell (4, 1), the first two points asked about below.
  world.map_stores->overlay_grid->cells.write(1 * 6 + 2).overlay_id = 1;
  world.map_stores->overlay_grid->cells.write(1 * 6 + 4).overlay_id = 9;
  const Answers movement(world, rules);
  const sim::match::open_questions::OpenScatter scatter(rules);
  EXPECT_TRUE(scatter.has_overlay_registry(world));
  for (const auto& [x, y] :
       std::vector<std::pair<std::int16_t, std::int16_t>>{{2, 1}, {4, 1}, {3, 3}, {6, 1}, {-1, 1}}) {
    const auto overlay = scatter.cell_overlay(world, {x, y});
    EXPECT_EQ(overlay, movement.overlay_id(world, x, y)) << x << "," << y;
    if (overlay) {
      EXPECT_EQ(scatter.overlay_flags(world, *overlay), movement.overlay_flags(world, *overlay)) << x;
    }
  }
  // Agreement alone would also hold if both sides were wrong in the same way, so the flags are
  // checked against fixed values too.
  EXPECT_EQ(scatter.overlay_flags(world, 1), 1u);
  EXPECT_EQ(scatter.overlay_flags(world, 9), 0u);

  // Without the rules the scatter sees no overlay and no registry.
  const sim::match::open_questions::OpenScatter open;
  EXPECT_FALSE(open.has_overlay_registry(world));
  EXPECT_EQ(open.cell_overlay(world, {2, 1}), std::nullopt);
}

// Both worlds are constructed from the same seed, so the check has to tell them apart by identity
// and not by content.
TEST(WorldOverlaysDeathTest, AnotherWorldsQuestionStopsTheProgram) {
  RuleSet rules;
  const Simulation world = Simulation::construct({.seed = 3});
  const Simulation other = Simulation::construct({.seed = 3});
  const Answers answers(world, rules);
  EXPECT_DEATH((void)answers.overlay_grid(other), "asked of the world they were built for");
}

// A clear 16 x 16 map with brick wall buildings at (9, 13) and (11, 13);
// the one between them is placed in the running match, and a vehicle is
// ordered from above the wall to below its middle, before or after.
class WallCrossingTest : public clear_field::ClearFieldTest {
 protected:
  using Cell = std::pair<int, int>;
  // The id under which the vehicle is added, joined to the logic, ordered and looked up again.
  static constexpr std::uint64_t kRover = 900;

  // Prepares the rules and the map once; each run then builds its own match from them. The base
  // class is set up first.
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    auto rules = std::make_shared<RuleSet>();
    rules->overlays = registry();
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Building, "BRICKWALL", 100, 0);
    // Refers to the type added last, so both wall settings must be made before the next add_type
    // puts another type at the end.
    auto& wall = rules->objects.back();
    wall.behaviour.wall = true;
    // Ties the building type to the overlay type of that name, so it has to match a name given to
    // registry().
    wall.to_overlay = "BRICK";
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    rules_ = rules;
    // The walls at x = 9 and x = 11 leave (10, 13) free for the wall that run() places later.
    loose("crossing.map",
          "[Basic]\nNewINIFormat=4\n[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n"
          "[Structures]\n0=Azure,BRICKWALL,256,9,13,0,None\n1=Azure,BRICKWALL,256,11,13,0,None\n\n" +
              clear_cells(16));
  }

  // What one match leaves behind, kept by value so that runs with different worker counts can be
  // compared after their matches are gone.
  struct Run {
    std::uint64_t hash = 0;
    std::set<Cell> visited;
    bool wall_in_middle = false;
    // The path grid's cell of the middle before and right after the wall is
    // placed, and whether the zone grid changed with it.
    std::pair<bool, bool> open{};
    // True when the zone grid's navigation hash differs between just before and just after the
    // placement.
    bool zones_changed = false;
  };

  // With `ordered_first` the vehicle is ordered before the wall is placed,
  // so its path runs through the wall's cell; otherwise after.
  Run run(std::size_t workers, bool ordered_first) {
    // Held until run() returns and created before the match is built, so building and every frame
    // fall under the same worker setting.
    const ForcedWorkers use(workers);
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "crossing.map", {.seed = 5});
    EXPECT_TRUE(built) << (built ? "" : built.error().message());
    // An ASSERT needs a function returning void, so here the failure is recorded by EXPECT and an
    // empty result is returned before the match is dereferenced.
    if (!built) return {};
    auto& match = **built;
    auto& world = match.world();
    EXPECT_TRUE(match.advance());
    Run out;
    sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
    // The vehicle has to be added first, as both joining the logic and giving the order refer to
    // it by id.
    const auto order = [&] {
      wall_field::add_vehicle(world, inputs, match.movement(), kRover, {10, 10}, "ROVER", 300,
                              rules::locomotor_type::LocomotorKind::Drive);
      world.logic.join(kRover);
      auto taken = wall_field::order_unit(world, inputs, match.movement(), kRover, {10, 15});
      EXPECT_TRUE(taken) << (taken ? "" : taken.error().message());
    };
    // Notes the vehicle's cell after each frame, so `visited` holds the cells it stood in at frame
    // ends, added up over both calls. A vehicle no longer in the store adds nothing, and the first
    // failed frame stops the loop.
    const auto frames = [&](int count) {
      for (int frame = 0; frame < count; ++frame) {
        auto ran = match.advance();
        EXPECT_TRUE(ran) << frame << ": " << (ran ? "" : ran.error().message());
        if (!ran) return;
        const auto* rover = world.substrate.store.get(kRover);
        if (rover != nullptr) out.visited.insert({rover->position.rx, rover->position.ry});
      }
    };
    // These frames already fill `visited`, so the vehicle must not have reached (10, 13) when they
    // end, or the test would count it as entering the wall.
    if (ordered_first) {
      order();
      frames(4);
    }

    // Asks the match for its path grid on each call, so the second reading does not rest on a
    // pointer taken before the wall was placed.
    const auto middle_open = [&] { return match.path_grid()->cell(10, 13)->open; };
    out.open.first = middle_open();
    // Both readings of the old state have to be taken before the spawn below.
    const std::uint64_t zones_before = world.zone_grid->compute_navigation_history_hash();
    sim::match::open_questions::OpenWalls walls(match.rules(), match.rules().retain_overlay_registry().get());
    {
      sim::world::movement_wiring::WorldModuleServices services(world, inputs, match.movement());
      // The context keeps the addresses of the services' mark host and of `walls`, so both must be
      // created before it and outlive it.
      sim::world::lifecycle::UninitContext context{
          .rules = &match.rules(), .marks = &services.foot_mark_host(), .walls = &walls};
      sim::match::open_questions::OpenProduction production;
      const auto* type = match.rules().object("BRICKWALL");
      EXPECT_NE(type, nullptr);
      if (type == nullptr) return {};
      // Fills the gap at (10, 13) in a match that has already run a frame. The call's own result
      // is not looked at; the wall's presence is read from the overlay grid afterwards.
      sim::world::world_spawn::spawn_at_height::spawn_resolved_object_at_height(
          world, *type, world.interner.intern("BRICKWALL"), world.interner.intern("Azure"),
          {.cell_x = 10, .cell_y = 13}, context, {}, production);
    }
    // This and the next two readings come before any further frame, so they show what the
    // placement did by itself and not what a frame end added.
    out.wall_in_middle = match.movement().cell_overlay_is_wall(world, 10, 13);
    out.open.second = middle_open();
    out.zones_changed = world.zone_grid->compute_navigation_history_hash() != zones_before;
    if (!ordered_first) order();
    // A fixed number of frames with no early exit, so every worker count covers the same span and
    // the final hashes can be compared.
    frames(240);
    out.hash = match.state_hash();
    return out;
  }

  // Shared by every match of a test and const from here on, so one run cannot alter the rules for
  // the next.
  std::shared_ptr<const RuleSet> rules_;
};

// The frame end consumes the overlay grid's lists whatever they hold.
void expect_lists_consumed(const Simulation& world, int frame) {
  // Call it only after a completed advance on a world that has an overlay grid; the pointer is not
  // checked, and `frame` only labels a failure.
  EXPECT_TRUE(world.overlay_grid()->pending_dirty_cells.empty()) << frame;
  EXPECT_TRUE(world.overlay_grid()->deferred_recalc_cells.empty()) << frame;
}

// The run with 0 workers is the reference; 1 and 3 workers must reproduce its hash and its visited
// cells. With both orders of placing and ordering that makes six matches.
TEST_F(WallCrossingTest, AVehicleNeverEntersAWallPlacedInTheRunningMatchAtAnyNumberOfWorkers) {
  for (const bool ordered_first : {false, true}) {
    const Run serial = run(0, ordered_first);
    EXPECT_TRUE(serial.wall_in_middle) << ordered_first;
    // The wall closes the path cell at once, and the zones follow.
    EXPECT_EQ(serial.open, std::pair(true, false)) << ordered_first;
    EXPECT_TRUE(serial.zones_changed) << ordered_first;
    // A vehicle that never moved would also stay out of the walls, so it must have stood in at
    // least two cells.
    EXPECT_GT(serial.visited.size(), 1u) << ordered_first;
    for (const Cell& wall : {Cell{9, 13}, Cell{10, 13}, Cell{11, 13}}) {
      EXPECT_FALSE(serial.visited.contains(wall)) << ordered_first << " " << wall.first << "," << wall.second;
    }
    for (const std::size_t workers : {1u, 3u}) {
      const Run again = run(workers, ordered_first);
      EXPECT_EQ(again.hash, serial.hash) << ordered_first << " " << workers;
      EXPECT_EQ(again.visited, serial.visited) << ordered_first << " " << workers;
    }
  }
}

TEST_F(WallCrossingTest, AWallOverlayRemovedInAFrameOpensItsPathCellAtTheFrameEnd) {
  // The middle of three wall pieces is removed the way a crushed wall's
  // overlay is cleared: only the overlay grid records it.
  loose("crossing.map",
        "[Basic]\nNewINIFormat=4\n[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n"
        "[Structures]\n0=Azure,BRICKWALL,256,9,13,0,None\n1=Azure,BRICKWALL,256,10,13,0,None\n"
        "2=Azure,BRICKWALL,256,11,13,0,None\n\n" +
            clear_cells(16));
  // Opened only after the map has been written again under the name SetUp used, so this match
  // starts with three walls instead of two.
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "crossing.map", {.seed = 5});
  ASSERT_TRUE(built) << built.error().message();
  auto& match = **built;
  auto& world = match.world();
  ASSERT_TRUE(match.advance());
  expect_lists_consumed(world, 0);
  // The middle must start closed, or finding it open later would prove nothing.
  ASSERT_FALSE(match.path_grid()->cell(10, 13)->open);

  // A plain pointer into the live grid, used only up to the next advance; later checks go through
  // the world again.
  auto* overlays = world.map_stores->overlay_grid ? &*world.map_stores->overlay_grid : nullptr;
  ASSERT_NE(overlays, nullptr);
  sim::overlay_grid::clear_native_runtime_overlay_target(*overlays, world.resolved_terrain_grid(),
                                                         sim::overlay_grid::CellTarget{10, 13}, false);
  ASSERT_FALSE(overlays->pending_dirty_cells.empty());
  // The overlay is gone but the path cell is still closed: the clearing only queues the cell, and
  // the path grid lags behind until the frame ends. Code reading the path grid in between sees the
  // old state.
  EXPECT_FALSE(match.path_grid()->cell(10, 13)->open);
  ASSERT_TRUE(match.advance());
  expect_lists_consumed(world, 1);
  EXPECT_TRUE(match.path_grid()->cell(10, 13)->open);
  // Only the cleared cell opens; its neighbour in the wall stays closed.
  EXPECT_FALSE(match.path_grid()->cell(9, 13)->open);

  // A vehicle ordered across the line now takes the opened cell.
  sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
  wall_field::add_vehicle(world, inputs, match.movement(), kRover, {10, 10}, "ROVER", 300,
                          rules::locomotor_type::LocomotorKind::Drive);
  world.logic.join(kRover);
  auto taken = wall_field::order_unit(world, inputs, match.movement(), kRover, {10, 15});
  ASSERT_TRUE(taken) << taken.error().message();
  std::set<Cell> visited;
  // Counts from 2 because frames 0 and 1 were advanced above. The lists are checked after each
  // frame, so a moving vehicle must not leave entries behind either.
  for (int frame = 2; frame < 240; ++frame) {
    auto ran = match.advance();
    ASSERT_TRUE(ran) << frame << ": " << ran.error().message();
    expect_lists_consumed(world, frame);
    const auto* rover = world.substrate.store.get(kRover);
    if (rover != nullptr) visited.insert({rover->position.rx, rover->position.ry});
  }
  // Reaching (10, 15) alone could also mean a way round the wall, so the opened cell itself must
  // have been stood in.
  EXPECT_TRUE(visited.contains(Cell{10, 13}));
  EXPECT_TRUE(visited.contains(Cell{10, 15}));
}

// The overlay grid keeps two lists with different consumers. The navigation step empties
// deferred_recalc_cells and updates the path grid for those cells, while pending_dirty_cells must
// come through it untouched. The step is called directly, without advancing the match, so that no
// frame end can hide which of the two did the work.
TEST_F(WallCrossingTest, TheTerrainNavigationStepPublishesTheCellsDueAndLeavesTheRestToTheFrameEnd) {
  loose("crossing.map",
        "[Basic]\nNewINIFormat=4\n[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n"
        "[Structures]\n0=Azure,BRICKWALL,256,9,13,0,None\n1=Azure,BRICKWALL,256,10,13,0,None\n"
        "2=Azure,BRICKWALL,256,11,13,0,None\n\n" +
            clear_cells(16));
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "crossing.map", {.seed = 5});
  ASSERT_TRUE(built) << built.error().message();
  auto& match = **built;
  auto& world = match.world();
  ASSERT_TRUE(match.advance());
  auto& overlays = *world.map_stores->overlay_grid;
  sim::overlay_grid::clear_native_runtime_overlay_target(overlays, world.resolved_terrain_grid(),
                                                         sim::overlay_grid::CellTarget{10, 13}, false);
  // The cell's passability is recalculated, which queues it for the step.
  ASSERT_TRUE(sim::overlay_grid::recalculate_deferred_cell(overlays, *world.resolved_terrain,
                                                           *match.rules().retain_overlay_registry(), 10, 13)
                  .changed);
  ASSERT_EQ(overlays.deferred_recalc_cells, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{10, 13}}));
  // A copy, not a reference, so that the list can be compared with its earlier content after the
  // step.
  const auto pending = overlays.pending_dirty_cells;
  ASSERT_FALSE(pending.empty());
  // Neither the clearing nor the recalculation has touched the path grid, so the opening seen
  // below is the step's own doing.
  ASSERT_FALSE(match.path_grid()->cell(10, 13)->open);

  sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
  ASSERT_NE(match.frame_roles().substrate, nullptr);
  ASSERT_TRUE(match.frame_roles().substrate->terrain_navigation(world, inputs));
  EXPECT_TRUE(overlays.deferred_recalc_cells.empty());
  EXPECT_TRUE(match.path_grid()->cell(10, 13)->open);
  EXPECT_FALSE(match.path_grid()->cell(9, 13)->open);
  // Equal content, not merely a non-empty list: the step may neither take entries out nor add any.
  EXPECT_EQ(overlays.pending_dirty_cells, pending);
}

}  // namespace
