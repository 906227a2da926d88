// A wall building leaving limbo becomes its house's wall overlay, refusals
// before and by the overlay mark, the owner's walls sold under towers,
// overlay builders and gates, the fence post that replaces its owner's
// fence section, and the order in which towers and gates refresh the walls
// beside them.
#include "sim/world/world_spawn/wall_unlimbo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fence_overlay_support.h"
#include "fmt/format.h"
#include "path_grid_support.h"
#include "rules/ini_parser.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "rules/terrain_rules.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/world/simulation.h"
#include "test_support/capture_log.h"
#include "util/ascii.h"

namespace {

using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;
using rules::ruleset::TypeHandle;
using sim::combat::attack_target::CellTarget;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::entity_store::HotRow;
using sim::intern::InternedId;
using sim::movement::ground_pose::WorldCoord;
using sim::movement::locomotor::MovementLayer;
using sim::world::Simulation;
using sim::world::lifecycle::Absorbed;
using sim::world::lifecycle::Refused;
using sim::world::lifecycle::RevealOutcome;
using sim::world::lifecycle::UninitContext;
using namespace sim::world::world_spawn::wall_unlimbo;

using Log = std::vector<std::string>;

// Overlay indices: 0 STONE, 2 BRICK and 26 IRON are walls of the classic
// lists, 5 HEDGE a wall outside them, 3 GRASS no wall.
std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> registry() {
  std::vector<std::string> names(27, "DIRT");
  names[0] = "STONE";
  names[2] = "BRICK";
  names[3] = "GRASS";
  names[5] = "HEDGE";
  names[26] = "IRON";
  return test_overlays::registry_of(names,
                                    "[STONE]\nWall=yes\n[BRICK]\nWall=yes\n[HEDGE]\nWall=yes\n[IRON]\nWall=yes\n");
}

// Stands in for the world's wall services. The const queries answer from the fields below, and
// each call with an effect leaves one line in `log`, so a test compares the exact order of
// effects. Taking an overlay id leaves no line; its value shows up in the lines of the calls that
// receive it.
struct Host final : WallUnlimboHost {
  Log log;
  // Zero admits the building to the cell; the refusal case sets 2.
  std::uint8_t entry = 0;
  std::set<std::pair<int, int>> trees;
  std::set<std::pair<int, int>> outside;
  bool grid = true;
  std::map<std::pair<int, int>, OverlayCellFacts> cells;
  // Left as it is constructed, the result counts as a successful mark: the tests that expect a
  // placed wall don't touch it.
  MarkResult mark;

  util::Result<std::uint8_t> classify_entry(const Simulation&, std::uint64_t, Cell, std::uint32_t) const override {
    return entry;
  }
  bool terrain_object_at(const Simulation&, Cell cell) const override { return trees.contains({cell.x, cell.y}); }
  bool cell_in_playfield(const Simulation&, Cell cell) const override { return !outside.contains({cell.x, cell.y}); }
  bool has_overlay_grid(const Simulation&) const override { return grid; }
  std::optional<OverlayCellFacts> overlay_cell(const Simulation&, Cell cell) const override {
    // No value means there is no overlay grid or the cell lies past the 12 x 12 field. A cell on
    // the field without an entry gives default facts instead, so callers can tell an empty cell
    // from a missing one.
    if (!grid || cell.x >= 12 || cell.y >= 12) return std::nullopt;
    const auto it = cells.find({cell.x, cell.y});
    return it == cells.end() ? OverlayCellFacts{} : it->second;
  }
  void set_wall_owner(Simulation& world, Cell cell, InternedId owner) override {
    log.push_back(fmt::format("owner {} {} {}", cell.x, cell.y, world.interner.name(owner)));
  }
  void refresh_wall_connections(Simulation&, Cell cell) override {
    log.push_back(fmt::format("refresh {} {}", cell.x, cell.y));
  }
  // A fixed id, so 70 in a log line shows that the overlay taken here was handed on. The log
  // methods write 0 for an absent id.
  std::optional<std::uint64_t> take_overlay_id(Simulation&) override { return 70; }
  void construct_overlay(Simulation&, std::optional<std::uint64_t> overlay, Cell cell) override {
    log.push_back(fmt::format("construct {} {} {}", overlay.value_or(0), cell.x, cell.y));
  }
  void finish_unrevealed_survivor(Simulation&, std::optional<std::uint64_t> overlay) override {
    log.push_back(fmt::format("survivor {}", overlay.value_or(0)));
  }
  // Of the position, the line keeps just the height, which shows whether the caller's z reached
  // the mark unchanged.
  MarkResult mark_overlay(Simulation&, std::optional<std::uint64_t> overlay, std::uint8_t index, Cell cell,
                          WorldCoord at) override {
    log.push_back(fmt::format("mark {} {} {} {} {}", overlay.value_or(0), index, cell.x, cell.y, at.z));
    return mark;
  }
  // The sale is granted in every test, so each "sell" line is expected to be followed by its
  // "sold" line. Neither call changes `cells`: a wall set by a test is still reported there after
  // its sale.
  bool begin_wall_sale(Simulation&, Cell cell, InternedId) override {
    log.push_back(fmt::format("sell {} {}", cell.x, cell.y));
    return true;
  }
  void finish_wall_sale(Simulation&, Cell cell) override { log.push_back(fmt::format("sold {} {}", cell.x, cell.y)); }
  void transmit_to_contact(Simulation&, std::uint64_t from, std::uint8_t message) override {
    log.push_back(fmt::format("radio {} {}", from, message));
  }
  // The radius is 16 bits wide, so a type's larger sight has to be narrowed before it gets here.
  void reveal_sight(Simulation&, std::uint64_t building, Cell cell, std::uint16_t radius, bool pass) override {
    log.push_back(fmt::format("sight {} {} {} {} {}", building, cell.x, cell.y, radius, pass));
  }
};

// One world with its rules, fake host and context. The context points at this fixture's own
// `rules`, so a copied or moved fixture would still refer to the first one's; each case builds a
// fresh fixture in place.
struct Fixture {
  Simulation world = Simulation::construct({.seed = 2});
  RuleSet rules;
  Host host;
  UninitContext context{.rules = &rules};

  Fixture() {
    world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(12, "............"));
    rules.overlays = registry();
    // These names are in capitals because `type` stores ids that way and `building` interns its
    // type reference in capitals too; the special buildings are told apart by these names.
    rules.building_types.wall_tower = "TOWER";
    rules.building_types.ash_gate_one = "GATEA";
    rules.building_types.elm_gate_two = "GATEB";
    // The lower-case overlay name has to find STONE at index 0 whatever its case. A sight of 70000
    // doesn't fit 16 bits: the log expects 65535, so it is clamped, where plain truncation would
    // give 70000 - 65536 = 4464.
    type("StoneWall", [](ObjectType& t) {
      t.behaviour.wall = true;
      t.to_overlay = "stone";
      t.combat.sight = 70000;
    });
    // Flagged as a wall itself, but its overlay GRASS has no Wall=yes, which leads to a refusal
    // before any overlay is constructed.
    type("GrassWall", [](ObjectType& t) {
      t.behaviour.wall = true;
      t.to_overlay = "GRASS";
    });
    type("Tower", [](ObjectType&) {});
    // Names an overlay without being a wall: it stays a building and sells its owner's walls of
    // that overlay on the site.
    type("Builder", [](ObjectType& t) { t.to_overlay = "HEDGE"; });
    // A gate two cells wide.
    type("GateA", [](ObjectType& t) {
      t.building_services.gate = true;
      t.projected.foundation = std::uint8_t{1};
    });
    type("GateB", [](ObjectType& t) { t.building_services.gate = true; });
    type("Post", [](ObjectType& t) { t.building_services.laser_fence_post = true; });
    type("Fence", [](ObjectType& t) { t.building_services.laser_fence = true; });
    type("Hall", [](ObjectType&) {});
  }
  // Adds a building type under its capitalised name. `set` runs after the id and name are filled
  // in and before the type is stored, so it can change any of its fields.
  void type(std::string name, const std::function<void(ObjectType&)>& set) {
    ObjectType t;
    t.category = ObjectCategory::Building;
    t.id = util::ascii::uppercase(name);
    t.name = name;
    set(t);
    // Taken before the push, the size is the index the new type is about to get; read afterwards,
    // it would make the handle point one past it.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(t));
    rules.type_handles.insert_or_assign(util::ascii::uppercase(name), rules.issue<TypeHandle>(index));
  }
  // A building of the house at the cell, in limbo unless `on_map`.
  void building(std::uint64_t id, std::string type, int x, int y, std::string house = "Blue", bool on_map = false) {
    GameEntity e;
    e.stable_id = id;
    e.category = EntityCategory::Structure;
    e.type_ref = world.interner.intern(util::ascii::uppercase(type));
    e.owner = world.interner.intern(house);
    e.position.rx = static_cast<std::uint16_t>(x);
    e.position.ry = static_cast<std::uint16_t>(y);
    // A cell is 256 units wide, so 128 on both axes puts the building in the middle of its cell.
    e.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(128);
    e.position.sub_y = sim::movement::ground_pose::FixedI32::from_int(128);
    e.health.current = 100;
    e.lifecycle.object_alive = true;
    e.lifecycle.in_limbo = !on_map;
    world.substrate.store.insert_with_hot(std::move(e), HotRow{});
    // A building in limbo is in the store but has no occupancy entry. One on the map also needs
    // the entry, or a lookup by cell would not find it.
    if (on_map) {
      world.substrate.occupancy.add(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), id,
                                    MovementLayer::Ground, std::nullopt, true);
    }
  }
  // Writes to the fake host's cells, not to the world, so the wall steps learn of it through
  // `overlay_cell`.
  void wall(int x, int y, std::uint8_t overlay, std::string house = "Blue") {
    host.cells[{x, y}] = OverlayCellFacts{world.interner.intern(house), overlay};
  }
  // Unlimbos the building at the middle of the cell, 208 high: cell (4, 5) becomes (1152, 1408,
  // 208). No value comes back when the wall steps leave the placement to others, as with a fence
  // post. The registry pointer is null once a test has reset `rules.overlays`.
  std::optional<RevealOutcome> unlimbo(std::uint64_t id, int x, int y, bool fence = true) {
    return unlimbo_constructed_wall(world, id, {x * 256 + 128, y * 256 + 128, 208}, rules, rules.overlays.get(), fence,
                                    context, host);
  }
};

TEST(WallUnlimbo, APlacedWallBecomesItsOwnersOverlayAndTheBuildingIsUninitialised) {
  Fixture f;
  f.building(1, "StoneWall", 4, 5);
  // The wall's own overlay already on the site is sold first.
  f.wall(4, 5, 0);
  // Something aims at the cell of the sold wall.
  f.building(9, "Hall", 8, 8, "Red", true);
  f.world.substrate.store.get_mut(9)->attack_target.target = CellTarget{4, 5};

  EXPECT_EQ(f.unlimbo(1, 4, 5), RevealOutcome{Absorbed{}});
  // The order matters: the old wall is sold before the new overlay is constructed and marked, and
  // the owner is written after the mark has succeeded. The building then sends message 3 to its
  // contact and reveals sight twice, with the flag off and then on.
  EXPECT_EQ(f.host.log, (Log{"sell 4 5", "sold 4 5", "construct 70 4 5", "mark 70 0 4 5 208", "owner 4 5 Blue",
                             "radio 1 3", "sight 1 4 5 65535 false", "sight 1 4 5 65535 true"}));
  // The building is marked for deletion and not taken out at once, since its place is now held by
  // the overlay.
  EXPECT_TRUE(sim::world::lifecycle::object_is_pending_delete(f.world, 1));
  // The fake's sale clears no targets, so this comes from the code under test. The aiming building
  // belongs to another house, so the clearing isn't limited to the wall's owner.
  EXPECT_FALSE(f.world.substrate.store.get(9)->attack_target.target.has_value());
}

// The expected log tells how far each refusal got. Nothing logged means it stopped before an
// overlay was constructed. "construct" and "survivor" mean the overlay existed but its reveal was
// refused before the mark. "construct" and "mark" mean the mark itself refused, and then no
// survivor step follows.
TEST(WallUnlimbo, RefusalsBeforeAndByTheMarkLeaveTheBuildingInLimbo) {
  struct Case {
    std::string what;
    std::function<void(Fixture&)> set;
    std::string type;
    std::uint32_t reason;
    Log log;
  };
  const std::vector<Case> cases = {
      {"no overlay registry", [](Fixture& f) { f.rules.overlays.reset(); }, "StoneWall", kRefusedBeforeMark, {}},
      {"cell not admitted", [](Fixture& f) { f.host.entry = 2; }, "StoneWall", kRefusedBeforeMark, {}},
      {"ToOverlay without the wall flag", [](Fixture&) {}, "GrassWall", kRefusedBeforeMark, {}},
      {"no overlay grid", [](Fixture& f) { f.host.grid = false; }, "StoneWall", kRefusedBeforeMark, {}},
      {"a tree on the cell",
       [](Fixture& f) {
         f.host.trees.insert({4, 5});
       },
       "StoneWall",
       kRefusedBeforeMark,
       {"construct 70 4 5", "survivor 70"}},
      {"outside the playfield at run time",
       [](Fixture& f) {
         f.host.outside.insert({4, 5});
       },
       "StoneWall",
       kRefusedBeforeMark,
       {"construct 70 4 5", "survivor 70"}},
      {"refused for the slope",
       [](Fixture& f) { f.host.mark.answer = MarkAnswer::SlopeRefused; },
       "StoneWall",
       kRefusedByMark,
       {"construct 70 4 5", "mark 70 0 4 5 208"}},
      {"the mark failed",
       [](Fixture& f) {
         f.host.mark = {MarkAnswer::Failed, "no room"};
       },
       "StoneWall",
       kRefusedByMark,
       {"construct 70 4 5", "mark 70 0 4 5 208"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.building(1, c.type, 4, 5);
    // Runs after the building is added, so every case starts from the same limbo building and
    // differs in one condition.
    c.set(f);
    // Drops the lines captured so far, so the check below sees what this case logs and nothing
    // from the one before.
    test_log::capture().take();
    EXPECT_EQ(f.unlimbo(1, 4, 5), RevealOutcome{Refused{c.reason}}) << c.what;
    EXPECT_EQ(f.host.log, c.log) << c.what;
    EXPECT_TRUE(f.world.substrate.store.contains(1)) << c.what;
    EXPECT_FALSE(sim::world::lifecycle::object_is_pending_delete(f.world, 1)) << c.what;
    const Log lines = test_log::capture().take_messages();
    const bool logged = std::ranges::find(lines, "Overlay reveal failed: no room") != lines.end();
    // An equality, so it also demands that the other seven cases, the slope refusal among them,
    // don't write the message. The text after the colon is the one carried by the mark's result.
    EXPECT_EQ(logged, c.what == "the mark failed") << c.what;
  }
}

TEST(WallUnlimbo, OutsideThePlayfieldAWallIsPlacedWhileTheMapIsBuilt) {
  Fixture f;
  f.building(1, "StoneWall", 4, 5);
  f.host.outside.insert({4, 5});
  // A depth above zero means the scenario is still being set up, which lifts the playfield check.
  // The host still reports the cell as outside; at the default depth the same cell is refused in
  // the test above.
  f.world.scenario_init_depth = 1;
  EXPECT_EQ(f.unlimbo(1, 4, 5), RevealOutcome{Absorbed{}});
}

// Cells: (4, 5) the site; a gate covers (4, 5) and (5, 5).
TEST(WallUnlimbo, TheOwnersListedWallsUnderTheSiteAreSold) {
  struct Case {
    std::string what;
    std::string type;
    bool onyx;
    Log sold;
  };
  const std::vector<Case> cases = {
      {"a tower sells index 2, never an enemy's or an unlisted wall", "Tower", false, {"sell 4 5", "sold 4 5"}},
      {"an overlay builder sells its own overlay", "Builder", false, {"sell 5 5", "sold 5 5"}},
      {"a gate sells 0, 2 and 26 under its foundation", "GateA", false, {"sell 5 5", "sold 5 5"}},
      {"an Onyx gate sells every wall under its foundation",
       "GateA",
       true,
       {"sell 4 5", "sold 4 5", "sell 5 5", "sold 5 5"}},
      {"a plain building sells nothing", "Hall", false, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Switches the gate from the listed indices 0, 2 and 26 to any wall of its owner.
    f.rules.reads_onyx_way = c.onyx;
    f.building(1, c.type, 4, 5);
    // Calls the selling step directly at (5, 5). The wall there is HEDGE, index 5, which the
    // builder sells because its own overlay is HEDGE; the tower and the classic gate leave the
    // same index standing.
    if (c.type == "Builder") {
      f.wall(5, 5, 5);
      sell_owned_walls_before_building_unlimbo(f.world, 1, {5, 5}, f.rules, *f.rules.overlays, f.host);
      EXPECT_EQ(f.host.log, c.sold) << c.what;
      continue;
    }
    if (c.type == "Tower") {
      f.wall(4, 5, 2);
      f.wall(5, 5, 2, "Red");
      f.wall(6, 5, 5);
    } else {
      // The first cell holds an unlisted wall and the second a listed one. A classic gate
      // therefore passes over (4, 5) and sells 26 at (5, 5), which also shows that its second cell
      // is covered. The plain building gets the same two walls.
      f.wall(4, 5, 5);
      f.wall(5, 5, 26);
    }
    f.unlimbo(1, 4, 5);
    EXPECT_EQ(f.host.log, c.sold) << c.what;
    if (c.type == "Tower") {
      // Emptied so that the two calls below have to add nothing: (5, 5) holds a listed wall of
      // another house, (6, 5) an own wall that isn't listed for towers.
      f.host.log.clear();
      sell_owned_walls_before_building_unlimbo(f.world, 1, {5, 5}, f.rules, *f.rules.overlays, f.host);
      sell_owned_walls_before_building_unlimbo(f.world, 1, {6, 5}, f.rules, *f.rules.overlays, f.host);
      EXPECT_TRUE(f.host.log.empty()) << c.what;
    }
  }
}

TEST(WallUnlimbo, AFencePostReplacesItsOwnersFenceSectionOnlyWhenAllowed) {
  struct Case {
    std::string what;
    std::string house;
    bool fence;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"own section", "Blue", true, true},
      {"another house's section", "Red", true, false},
      {"fence flag off", "Blue", false, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.building(1, "Post", 4, 5);
    f.building(2, "Fence", 4, 5, c.house, true);
    // The wall steps give no outcome for a post, whether or not they removed a section: the post's
    // own placement is left to the caller.
    EXPECT_EQ(f.unlimbo(1, 4, 5, c.fence), std::nullopt) << c.what;
    EXPECT_EQ(sim::world::lifecycle::object_is_pending_delete(f.world, 2), c.removed) << c.what;
    EXPECT_FALSE(sim::world::lifecycle::object_is_pending_delete(f.world, 1)) << c.what;
  }
}

TEST(WallUnlimbo, TowersAndGatesRefreshTheirNeighboursInTheirOrder) {
  struct Case {
    std::string type;
    bool removing;
    Log log;
  };
  // For a tower at (10, 10) the order is x+1, x-1, y+1, y-1 when placed and y-1, x+1, y+1, x-1
  // when removed. A gate refreshes two cells, one before it and one three further on: 10 - 1 = 9
  // and 10 + 3 = 13, along x for GateA and along y for GateB.
  const std::vector<Case> cases = {
      {"Tower", false, {"refresh 11 10", "refresh 9 10", "refresh 10 11", "refresh 10 9"}},
      {"Tower", true, {"refresh 10 9", "refresh 11 10", "refresh 10 11", "refresh 9 10"}},
      {"GateA", false, {"refresh 9 10", "refresh 13 10"}},
      {"GateB", true, {"refresh 10 9", "refresh 10 13"}},
      {"Hall", false, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.building(1, c.type, 10, 10, "Blue", true);
    refresh_building_walls(f.world, 1, f.rules, c.removing, f.host);
    EXPECT_EQ(f.host.log, c.log) << c.type << " " << c.removing;
  }
  Fixture f;
  // Without an overlay grid there are no walls to refresh, so even a tower makes no calls.
  f.host.grid = false;
  f.building(1, "Tower", 10, 10, "Blue", true);
  refresh_building_walls(f.world, 1, f.rules, false, f.host);
  EXPECT_TRUE(f.host.log.empty());
}

// The unlimbo of constructed objects hands walls to the wall steps when its
// context carries them; a wall placed there is absorbed.
TEST(WallUnlimbo, TheConstructedUnlimboHandsWallsToTheWallSteps) {
  Fixture f;
  f.building(1, "StoneWall", 4, 5);
  // This pointer routes the building to the wall steps, so the general unlimbo ends in an overlay
  // here.
  f.context.walls = &f.host;
  sim::movement::ground_pose::Position at = f.world.substrate.store.get(1)->position;
  const auto placed = sim::world::lifecycle::unlimbo_constructed_parent(f.world, 1, at, false, f.context, {});
  EXPECT_EQ(placed.outcome, RevealOutcome{Absorbed{}});
  // The site holds no wall, so no sale comes first and the mark is the second line, after
  // "construct". Its height is 0 because the position comes from the stored building, not from the
  // 208 of the fixture's helper.
  EXPECT_EQ(f.host.log.at(1), "mark 70 0 4 5 0");
}

}  // namespace
