// Walls on the running world: a wall building leaving limbo is marked as its
// overlay on the live grid, joins the walls beside it (and the wall
// buildings that continue a wall), counts itself beside its eight
// neighbours and leaves bare remnants removed; a wall placed in a running
// match changes its neighbours' pictures and the state hash, alike at any
// number of workers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clear_field_support.h"
#include "fence_overlay_support.h"
#include "fmt/format.h"
#include "forced_workers.h"
#include "path_grid_support.h"
#include "rules/ini_parser.h"
#include "rules/overlay_types.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/terrain_rules.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/game_entity/combat/attack_target.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/match/match.h"
#include "sim/match/open_questions/map_substrate.h"
#include "sim/match/open_questions/world_roles.h"
#include "sim/world/map_stores.h"
#include "sim/world/overlay_mark_host.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/spawn_at_height.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "sim/world_movers/movement_wiring.h"
#include "util/ascii.h"
#include "wall_field_builders.h"

namespace {

using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;
using rules::ruleset::TypeHandle;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::match::open_questions::OpenWalls;
using sim::movement::locomotor::MovementLayer;
using sim::world::Simulation;
using sim::world::lifecycle::Absorbed;
using sim::world::lifecycle::RevealOutcome;
using sim::world::lifecycle::UninitContext;

// Overlay indices: 0 STONE, 2 BRICK and 26 IRON are walls of the damage
// levels given, 3 GRASS is none.
std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> registry(std::int32_t damage_levels = 1) {
  // The list has 27 entries so that index 26 exists for IRON. The unnamed slots are all DIRT, and
  // GRASS gets no section in the text below, so neither is a wall.
  std::vector<std::string> names(27, "DIRT");
  names[0] = "STONE";
  names[2] = "BRICK";
  names[3] = "GRASS";
  names[26] = "IRON";
  return test_overlays::registry_of(
      names, "[STONE]\nWall=yes\nLand=Wall\n[BRICK]\nWall=yes\nLand=Wall\n[IRON]\nWall=yes\nLand=Wall\n",
      damage_levels);
}

// Registers a building type the way the lookups expect it: the record goes into the object list,
// and the upper-case name goes into both the handle table and the building category index. The set
// callback runs after the defaults, so it may override the strength of 100.
void add_type(RuleSet& rules, std::string name, const std::function<void(ObjectType&)>& set) {
  ObjectType t;
  t.category = ObjectCategory::Building;
  t.id = util::ascii::uppercase(name);
  t.name = name;
  t.role.strength = 100;
  set(t);
  // Taken before the push, so it is the slot the new type lands in. With three types already
  // present the index is 3.
  const auto index = static_cast<std::uint32_t>(rules.objects.size());
  rules.objects.push_back(std::move(t));
  rules.type_handles.insert_or_assign(util::ascii::uppercase(name), rules.issue<TypeHandle>(index));
  rules.category_index.insert(static_cast<std::uint32_t>(ObjectCategory::Building), util::ascii::uppercase(name),
                              rules.issue<TypeHandle>(index));
}

// The wall types of both tests, the tower and the gates.
void add_wall_types(RuleSet& rules, std::int32_t damage_levels = 1) {
  // Gives the rules their overlay registry, which Field and the match tests hand on to the wall
  // code from here.
  rules.overlays = registry(damage_levels);
  rules.building_types.wall_tower = "TOWER";
  rules.building_types.elm_gate_one = "ELMGATE";
  // The building names are mixed case and one overlay name is lower case, while the registry holds
  // BRICK. The brick tests therefore also need the overlay lookup to ignore case.
  for (const auto& [name, overlay] : {std::pair{"StoneWall", "STONE"}, {"BrickWall", "brick"}, {"IronWall", "IRON"}}) {
    add_type(rules, name, [overlay](ObjectType& t) {
      t.behaviour.wall = true;
      t.to_overlay = overlay;
    });
  }
  add_type(rules, "Tower", [](ObjectType&) {});
  add_type(rules, "ElmGate", [](ObjectType&) {});
}

// A 12 x 12 clear world with the wall rules, driven directly without a match. The context holds
// the address of this object's own rules, so a Field has to stay where it was built.
struct Field {
  Simulation world = Simulation::construct({.seed = 2});
  RuleSet rules;
  UninitContext context{.rules = &rules};
  std::unique_ptr<OpenWalls> walls;
  std::uint64_t next_id = 1;

  Field() {
    // Terrain, playfield bounds and map stores are set up separately. The terrain rows and the
    // stores must both say 12 x 12, because the cell arithmetic below uses 12 as the row width.
    world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(12, "............"));
    world.playfield_bounds = {0, -100, -1, 1000, 1000};
    sim::world::map_stores::size_to_map(*world.map_stores, 12, 12, 0, 0);
    add_wall_types(rules);
    // Built last and held by pointer, because it takes the overlay registry that add_wall_types
    // has only just put into the rules.
    walls = std::make_unique<OpenWalls>(rules, rules.overlays.get());
  }
  // Stores a living structure of the house Blue straight into the entity store, without running
  // any reveal. With on_map it stands on its cell at once and no wall is redrawn; without it the
  // building waits in limbo for place to bring it out. Health 0 gives a dead building that still
  // stands there.
  std::uint64_t building(const std::string& type, int x, int y, bool on_map, std::int32_t health = 100) {
    const std::uint64_t id = next_id++;
    GameEntity e;
    e.stable_id = id;
    e.category = EntityCategory::Structure;
    e.type_ref = world.interner.intern(util::ascii::uppercase(type));
    e.owner = world.interner.intern("Blue");
    e.position.rx = static_cast<std::uint16_t>(x);
    e.position.ry = static_cast<std::uint16_t>(y);
    e.health.current = health;
    e.lifecycle.object_alive = true;
    e.lifecycle.in_limbo = !on_map;
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
    // Only a building that stands on the map is entered in the cell's occupancy. One in limbo has
    // a position but holds no cell yet.
    if (on_map) {
      world.substrate.occupancy.add(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), id,
                                    MovementLayer::Ground, std::nullopt, true);
    }
    return id;
  }
  // Creates the wall building in limbo and then takes it through the wall's own way out of limbo.
  // The coordinates are the centre of the cell at 256 leptons a cell, so cell 4 becomes 4 * 256 +
  // 128 = 1152.
  std::optional<RevealOutcome> place(const std::string& type, int x, int y) {
    const std::uint64_t id = building(type, x, y, false);
    return sim::world::world_spawn::wall_unlimbo::unlimbo_constructed_wall(
        world, id, {x * 256 + 128, y * 256 + 128, 0}, rules, rules.overlays.get(), true, context, *walls);
  }
  const sim::overlay_grid::OverlayGrid& grid() const { return *world.overlay_grid(); }
  // Cells lie row by row, so (4, 4) is entry 4 * 12 + 4 = 52. The coordinates are not checked, and
  // callers must keep both within 0 to 11.
  const sim::overlay_grid::OverlayCell& cell(int x, int y) const {
    return grid().cells[static_cast<std::size_t>(y) * 12 + static_cast<std::size_t>(x)];
  }
};

// Each picture is laid from (4, 4): towers (T, alive; t, at health 0) and
// elm gates (G) stand first, then the walls (S stone, B brick, I iron) are
// placed in reading order. The expected picture gives each cell's overlay
// data as two hex digits, ".." for no overlay.
TEST(LiveWalls, PlacedWallsDrawTheirConnectionPictures) {
  // The low hex digit adds up the joined sides: north 1, east 2, south 4, west 8. The high digit
  // is the damage level. A middle piece of a west-east line reads 0a (2 + 8), and 12 is level 1
  // joined to the east.
  struct Case {
    std::string what;
    std::vector<std::string> picture;
    std::vector<std::string> expected;
    // Written into the first wall's data right after it is placed.
    std::optional<std::uint8_t> first_damage{};
  };
  const std::vector<Case> cases = {
      {"a lone post", {"B"}, {"00"}},
      {"a line", {"BBB"}, {"020a08"}},
      {"a corner", {"BB", "B."}, {"0608", "01.."}},
      {"a cross", {".B.", "BBB", ".B."}, {"..04..", "020f08", "..01.."}},
      {"different walls stay apart", {"BS", "IB"}, {"0000", "0000"}},
      {"the damage level stays", {"BB"}, {"1208"}, 0x10},
      {"a tower continues stone and brick", {"STB"}, {"02..08"}},
      {"a dead tower continues nothing", {"StB"}, {"00..00"}},
      {"iron joins the elm gate, not the tower", {"ITIGI"}, {"00..02..08"}},
      {"a bare damaged remnant of brick is removed", {"BS"}, {"..00"}, 0x20},
      {"a bare damaged stone piece is no remnant above level 2", {"SB"}, {"3000"}, 0x30},
  };
  for (const Case& c : cases) {
    Field f;
    // Walls are only collected in this pass. Every tower and gate therefore stands before the
    // first wall is placed, even one that comes later in reading order, as the gate in ITIGI does
    // for the iron left of it.
    std::vector<std::pair<int, int>> wall_cells;
    for (std::size_t row = 0; row < c.picture.size(); ++row) {
      for (std::size_t col = 0; col < c.picture[row].size(); ++col) {
        const int x = 4 + static_cast<int>(col);
        const int y = 4 + static_cast<int>(row);
        const char mark = c.picture[row][col];
        if (mark == 'T') f.building("Tower", x, y, true);
        if (mark == 't') f.building("Tower", x, y, true, 0);
        if (mark == 'G') f.building("ElmGate", x, y, true);
        if (mark == 'S' || mark == 'B' || mark == 'I') wall_cells.emplace_back(x, y);
      }
    }
    for (const auto& [x, y] : wall_cells) {
      const char mark = c.picture[y - 4][x - 4];
      const std::string type = mark == 'S' ? "StoneWall" : mark == 'B' ? "BrickWall" : "IronWall";
      // Absorbed is the result of a wall that went onto the grid. The cases with a removed remnant
      // expect it too, since it is the older neighbour that goes and not the wall being placed.
      EXPECT_EQ(f.place(type, x, y), RevealOutcome{Absorbed{}}) << c.what << " at " << x << "," << y;
      // Written after the first wall stands and before the second is placed, so the next placement
      // is what reacts to it. In BB the first piece holds 10, and the second wall's arrival turns
      // it into 12, with the level kept and the east side added.
      if (c.first_damage && std::pair{x, y} == wall_cells.front()) {
        f.world.map_stores->overlay_grid->cells.write(static_cast<std::size_t>(y) * 12 + x).overlay_data =
            *c.first_damage;
      }
    }
    std::vector<std::string> drawn;
    for (std::size_t row = 0; row < c.expected.size(); ++row) {
      std::string line;
      // Two characters stand for one cell, so an expected row of six characters reads three cells.
      for (std::size_t col = 0; col * 2 < c.expected[row].size(); ++col) {
        const auto& cell = f.cell(4 + static_cast<int>(col), 4 + static_cast<int>(row));
        line += cell.overlay_id ? fmt::format("{:02x}", cell.overlay_data) : "..";
      }
      drawn.push_back(line);
    }
    EXPECT_EQ(drawn, c.expected) << c.what;
    // Every wall that stands is owned; each cell counts the walls around it.
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        if (f.cell(x, y).overlay_id) {
          // The owner must be the house that building() gave the entity, which shows that it
          // passes from the building to the overlay cell.
          EXPECT_EQ(f.cell(x, y).wall_owner, f.world.interner.intern("Blue")) << c.what;
        }
        // Recounts the neighbours from the overlays now standing and compares that with the stored
        // count, for empty cells too. Above the middle of BBB the count is 3, and on the middle
        // itself 2. A removed remnant must have taken its share back, or the cells around it would
        // still count it. Towers and gates have no overlay and add nothing.
        int around = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const bool inside = x + dx >= 0 && x + dx < 12 && y + dy >= 0 && y + dy < 12;
            around += (dx != 0 || dy != 0) && inside && f.cell(x + dx, y + dy).overlay_id.has_value();
          }
        }
        EXPECT_EQ(f.grid().retained_neighbor_counts[static_cast<std::size_t>(y) * 12 + x], around)
            << c.what << " at " << x << "," << y;
      }
    }
  }
}

// The two brick walls stand two cells apart and the iron wall touches them only at corners, so
// none of them joins another. The gap at (4, 4) is where the tower goes.
TEST(LiveWalls, AWallTowerRefreshesTheWallsBesideIt) {
  Field f;
  for (const int x : {3, 5}) EXPECT_EQ(f.place("BrickWall", x, 4), RevealOutcome{Absorbed{}});
  EXPECT_EQ(f.place("IronWall", 4, 3), RevealOutcome{Absorbed{}});
  EXPECT_EQ(f.cell(3, 4).overlay_data, 0);
  const std::uint64_t tower = f.building("Tower", 4, 4, true);
  // Storing the tower redraws nothing by itself, so this call has to bring the neighbours up to
  // date. The left wall then has the tower on its east side (2) and the right wall on its west
  // side (8).
  sim::world::world_spawn::wall_unlimbo::refresh_building_walls(f.world, tower, f.rules, false, *f.walls);
  EXPECT_EQ(f.cell(3, 4).overlay_data, 2);
  EXPECT_EQ(f.cell(5, 4).overlay_data, 8);
  // Iron does not join a tower.
  EXPECT_EQ(f.cell(4, 3).overlay_data, 0);
  // The terrain under a wall takes the wall's land.
  EXPECT_EQ(f.world.resolved_terrain_grid()->cell(3, 4)->land_type,
            rules::terrain_rules::as_index(rules::terrain_rules::LandType::Wall));
}

// Covers the two border cases of a placement: neighbours that lie off the map, and a cell that is
// already taken by a terrain object.
TEST(LiveWalls, AnEdgeWallCountsItselfOnTheDummyCellAndATreeRefusesAWall) {
  Field f;
  // Cells off the map share one dummy cell. Its count is read before the placement and compared as
  // a difference, so the test does not depend on the starting value.
  const auto dummy = f.world.resolved_terrain_grid()->shared_cell_dummy_handle();
  const std::uint8_t before = dummy.neighbor_count();
  EXPECT_EQ(f.place("BrickWall", 0, 5), RevealOutcome{Absorbed{}});
  // West, north-west and south-west lie off the map.
  EXPECT_EQ(dummy.neighbor_count(), static_cast<std::uint8_t>(before + 3));
  // The dummy cell takes the counts but is no wall to join, so the edge wall keeps the picture of
  // a lone post.
  EXPECT_EQ(f.cell(0, 5).overlay_data, 0);
  // This is cell (1, 5), the wall's neighbour on the map, which counts it once in the usual way.
  EXPECT_EQ(f.grid().retained_neighbor_counts[5 * 12 + 1], 1);

  // Any wall placed on this cell now meets a terrain object. The refusal comes before the mark, so
  // the cell must be left without an overlay.
  f.world.map_stores->terrain_objects.cells.write()[{6, 6}] = 40;
  EXPECT_EQ(f.place("BrickWall", 6, 6),
            RevealOutcome{sim::world::lifecycle::Refused{sim::world::world_spawn::wall_unlimbo::kRefusedBeforeMark}});
  EXPECT_FALSE(f.cell(6, 6).overlay_id.has_value());
}

// The map's walls go to the nearest structure standing marked on its
// cells, whoever built them.
TEST(LiveWalls, TheMapsWallsBelongToTheNearestMarkedStructure) {
  Field f;
  // Both walls are placed for Blue, so the owners checked at the end can only come from the
  // reconstruction.
  ASSERT_EQ(f.place("BrickWall", 4, 4), RevealOutcome{Absorbed{}});
  ASSERT_EQ(f.place("BrickWall", 8, 8), RevealOutcome{Absorbed{}});
  // Puts a tower of the given house on the map and sets its mark flag by hand, because building()
  // does not touch that flag.
  const auto structure = [&](int x, int y, std::string_view owner, bool marked) {
    GameEntity& e = *f.world.substrate.store.get_mut(f.building("Tower", x, y, true));
    e.owner = f.world.interner.intern(owner);
    e.lifecycle.cell_marked = marked;
  };
  structure(5, 5, "Crimson", true);
  // This tower is right beside the wall at (8, 8) but is not marked. It must be passed over in
  // favour of Crimson's, three cells away on the diagonal.
  structure(8, 9, "Umber", false);
  sim::world::overlay_mark_host::reconstruct_map_wall_owners_on_world(f.world, f.rules, *f.rules.overlays);
  EXPECT_EQ(f.cell(4, 4).wall_owner, f.world.interner.intern("Crimson"));
  EXPECT_EQ(f.cell(8, 8).wall_owner, f.world.interner.intern("Crimson"));
  EXPECT_FALSE(f.cell(5, 5).wall_owner) << "no wall there";
}

// A clear 16 x 16 map with two brick wall buildings two cells apart in its
// playfield; a
// third is spawned between them in the running match.
class RunningWallsTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    auto rules = std::make_shared<RuleSet>();
    // The rules are filled while the pointer is still mutable, then kept as const, so each run in
    // a test builds its match from the same unchanged rules.
    add_wall_types(*rules);
    rules_ = rules;
    loose("walls.map",
          "[Basic]\nNewINIFormat=4\n[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n"
          "[Structures]\n0=Azure,BRICKWALL,256,9,13,0,None\n1=Azure,BRICKWALL,256,11,13,0,None\n\n" +
              clear_cells(16));
  }

  // What one run leaves behind for comparison. The middle is empty when no overlay stands at (10,
  // 13), which the data alone could not tell from a lone undamaged wall, as both read 0.
  struct Run {
    std::uint64_t hash = 0;
    std::vector<std::uint8_t> data;  // (9, 13), (10, 13), (11, 13)
    std::optional<std::uint8_t> middle;
  };

  // Builds the match, runs two frames, places the middle wall (when asked)
  // and runs two more.
  Run run(std::size_t workers, bool place_middle) {
    // Has to be a named local: it then covers the building of the match as well as each frame, up
    // to the end of the run.
    const ForcedWorkers use(workers);
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "walls.map", {.seed = 7});
    EXPECT_TRUE(built) << (built ? "" : built.error().message());
    // The function returns a value, so it cannot use the ASSERT macros. The failure is recorded
    // above and the run ends here with an empty result.
    if (!built) return {};
    auto& match = **built;
    auto& world = match.world();
    // Fetches the grid anew at each call, so the same lambda reads the state before and after the
    // placement. The row width comes from the grid itself.
    const auto at = [&](int x) -> const sim::overlay_grid::OverlayCell& {
      return world.overlay_grid()->cells[std::size_t{13} * world.overlay_grid()->width + x];
    };
    const auto data_at = [&](int x) { return at(x).overlay_data; };
    // The map lists these walls as buildings, yet after loading they already are BRICK overlays
    // (index 2). The empty cell between them keeps both at data 0.
    EXPECT_EQ(at(9).overlay_id, std::optional<std::uint8_t>(2));
    EXPECT_EQ(data_at(9), 0);
    EXPECT_EQ(data_at(11), 0);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(match.advance());
    if (place_middle) {
      // The wall must go in as a placement during play, so the match has to be out of its scenario
      // set-up by now.
      EXPECT_EQ(world.scenario_init_depth, 0u);
      const std::uint64_t before = match.state_hash();
      OpenWalls walls(match.rules(), match.rules().retain_overlay_registry().get());
      sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
      sim::world::movement_wiring::WorldModuleServices services(world, inputs, match.movement());
      // The context only points at the mark host and the walls, so both are declared before it and
      // live until the spawn is done.
      UninitContext context{.rules = &match.rules(), .marks = &services.foot_mark_host(), .walls = &walls};
      sim::match::open_questions::OpenProduction production;
      const auto* type = match.rules().object("BRICKWALL");
      EXPECT_NE(type, nullptr);
      if (type == nullptr) return {};
      sim::world::world_spawn::spawn_at_height::spawn_resolved_object_at_height(
          world, *type, world.interner.intern("BRICKWALL"), world.interner.intern("Azure"),
          {.cell_x = 10, .cell_y = 13}, context, {}, production);
      // The hash is taken again without a frame in between, so the change can only come from the
      // spawned wall.
      EXPECT_NE(match.state_hash(), before);
    }
    // Runs with and without the middle wall both advance four frames in total. Their final hashes
    // therefore differ because of the wall and not because of the frame count.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(match.advance());
    return {match.state_hash(), {data_at(9), data_at(10), data_at(11)}, at(10).overlay_id};
  }

  std::shared_ptr<const RuleSet> rules_;
};

TEST_F(RunningWallsTest, AWallPlacedInARunningMatchJoinsItsNeighboursAtAnyNumberOfWorkers) {
  const Run serial = run(0, true);
  EXPECT_EQ(serial.middle, std::optional<std::uint8_t>(2));
  EXPECT_EQ(serial.data, (std::vector<std::uint8_t>{0x02, 0x0A, 0x08}));
  for (const std::size_t workers : {1u, 3u}) {
    const Run again = run(workers, true);
    EXPECT_EQ(again.hash, serial.hash) << workers;
    EXPECT_EQ(again.data, serial.data) << workers;
  }
  // The control run: without the middle wall the outer two stay unjoined, which shows that the
  // pictures above come from the placement.
  const Run without = run(0, false);
  EXPECT_EQ(without.middle, std::nullopt);
  EXPECT_EQ(without.data, (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_NE(without.hash, serial.hash);
}

// A line of three brick walls of three damage levels across a clear
// 16 x 16 map, and a tank of the first house four cells north of its middle
// shelling the middle's cell with a warhead that damages walls.
class ShelledWallsTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    auto rules = std::make_shared<RuleSet>();
    // Three damage levels let the middle piece show two damaged states before the hit that removes
    // it.
    add_wall_types(*rules, 3);
    rules::warhead_type::WarheadType warhead;
    warhead.name = "HE";
    warhead.wall = true;
    rules->warheads.push_back(warhead);
    // Handle 0 is right only because this is the first warhead pushed. The weapon and the
    // projectile below rely on the same order.
    rules->warhead_names.insert_or_assign("HE", rules->issue<rules::ruleset::WarheadHandle>(0));
    rules::weapon_type::WeaponType cannon;
    cannon.name = "Cannon";
    cannon.rof = 20;
    cannon.damage = 50;
    cannon.speed = 40;
    // Six cells, or 1536 leptons. The tank stands at (10, 9) and its target at (10, 13), four
    // cells or 1024 leptons away, so it can fire without moving.
    cannon.range_leptons = 6 * 256;
    cannon.warhead = "HE";
    cannon.projectile = "Shell";
    rules->weapons.push_back(cannon);
    rules->weapon_names.insert_or_assign("Cannon", rules->issue<rules::ruleset::WeaponHandle>(0));
    rules::projectile_type::ProjectileType shell;
    shell.name = "Shell";
    shell.rot = 10;
    rules->projectiles.push_back(shell);
    rules->projectile_names.insert_or_assign("Shell", rules->issue<rules::ruleset::ProjectileHandle>(0));
    wall_field::add_type(*rules, ObjectCategory::Vehicle, "TANK", 300, 8).weapon_names[0] = "Cannon";
    rules_ = rules;
    loose("walls.map",
          "[Basic]\nNewINIFormat=4\n[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n"
          "[Structures]\n0=Azure,BRICKWALL,256,9,13,0,None\n1=Azure,BRICKWALL,256,10,13,0,None\n"
          "2=Azure,BRICKWALL,256,11,13,0,None\n\n" +
              clear_cells(16));
  }

  struct Run {
    // Holds one entry fewer than middle, whose first entry is the state before any frame has run.
    std::vector<std::uint64_t> hashes;                // at each change of the middle piece
    std::vector<std::optional<std::uint8_t>> middle;  // its data, none once gone
    std::vector<std::uint8_t> sides;                  // (9, 13) and (11, 13) at the end
    std::size_t changed_cells = 0;
    bool target_dropped = false;
  };

  Run run(std::size_t workers) {
    const ForcedWorkers use(workers);
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "walls.map", {.seed = 7});
    EXPECT_TRUE(built) << (built ? "" : built.error().message());
    if (!built) return {};
    auto& match = **built;
    auto& world = match.world();
    world.native_unique_ids.emplace();
    const auto at = [&](int x) -> const sim::overlay_grid::OverlayCell& {
      return world.overlay_grid()->cells[std::size_t{13} * world.overlay_grid()->width + x];
    };
    const auto middle = [&]() -> std::optional<std::uint8_t> {
      return at(10).overlay_id ? std::optional(at(10).overlay_data) : std::nullopt;
    };
    sim::world::frame_inputs::FrameInputs inputs{match.rules(), {}, 0, {}};
    // The tank gets stable id 3, and the same id is used below to join the logic and to read its
    // target back.
    auto& tank = wall_field::add_vehicle(world, inputs, match.movement(), 3, {10, 9}, "TANK", 300,
                                         rules::locomotor_type::LocomotorKind::Drive);
    tank.owner = world.interner.intern("Azure");
    world.logic.join(3);
    // The target is the cell and not an object, since a wall on the grid has no entity to aim at.
    // It is set directly, so the tank shells a wall of its own house.
    tank.attack_target.target = sim::combat::attack_target::CellTarget{10, 13};
    Run out;
    out.middle.push_back(middle());
    // The condition asks whether the middle piece still exists, not whether its data is non-zero.
    // The limit of 240 frames ends the run if the wall never falls.
    for (int i = 0; i < 240 && out.middle.back(); ++i) {
      EXPECT_TRUE(match.advance());
      // Only changes are recorded, so the result does not depend on how many frames lie between
      // two hits.
      if (middle() != out.middle.back()) {
        out.middle.push_back(middle());
        out.hashes.push_back(match.state_hash());
      }
    }
    out.sides = {at(9).overlay_data, at(11).overlay_data};
    // Read right after the frame in which the wall went, so the tank must have dropped its target
    // by the end of that same frame.
    out.target_dropped = !world.substrate.store.get(3)->attack_target.target.has_value();
    out.changed_cells = world.map_stores->changed_cells.cells().size();
    return out;
  }

  std::shared_ptr<const RuleSet> rules_;
};

TEST_F(ShelledWallsTest, AShelledWallIsDamagedAndDestroyedAndItsNeighboursLetGoOfItAtAnyNumberOfWorkers) {
  const Run serial = run(0);
  // Undamaged and joined both ways; the second hit spreads to both sides,
  // the third destroys it.
  EXPECT_EQ(serial.middle, (std::vector<std::optional<std::uint8_t>>{0x0A, 0x1A, 0x2A, std::nullopt}));
  // The sides started as 02 and 08. One level of spread damage adds 10 to each, and the loss of
  // the middle piece clears their joined side, which leaves 10 on both.
  EXPECT_EQ(serial.sides, (std::vector<std::uint8_t>{0x10, 0x10}));
  EXPECT_GT(serial.changed_cells, 0u);
  EXPECT_TRUE(serial.target_dropped) << "the tank lets go of the cell its wall left";
  // The hashes are compared at each change and not only at the end, so runs that drift apart and
  // meet again would still be caught.
  for (const std::size_t workers : {1u, 3u}) {
    const Run again = run(workers);
    EXPECT_EQ(again.middle, serial.middle) << workers;
    EXPECT_EQ(again.hashes, serial.hashes) << workers;
    EXPECT_EQ(again.sides, serial.sides) << workers;
  }
}

}  // namespace
