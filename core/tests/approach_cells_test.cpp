/*
 * Checks the single steps of a foot mover's approach: finding the centre of its goal, testing and
 * admitting a cell, stepping to a closer spot, deploying to fire, and picking a cell of a cliff
 * tile. The fake view supplies the state the code reads, while a step host writes its side effects
 * to a log, so the tests can check their order as well as their presence. Failures come back as
 * results with a message, and the tests compare that text. The deploy tests also compare random
 * generator states, because a draw too many or too few changes what follows.
 */
#include "sim/movement/foot_approach/approach_cells.h"

#include <gtest/gtest.h>

#include "foot_approach_fakes.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/rng/sim_rng.h"

namespace {

using namespace foot_approach_fakes;
using sim::game_entity::GameEntity;

TEST(ApproachCells, NavCentre) {
  FakeView v = duel();
  // The object's height must reappear as the third coordinate, whereas a cell's centre has 0
  // there.
  v.objects[2].height = 40;
  EXPECT_EQ(approach_nav_center(v, NavTargetRef::object(2)), (DriveCoord{centre(150), centre(150), 40}));
  EXPECT_EQ(approach_nav_center(v, NavTargetRef::cell(3, 4)), (DriveCoord{centre(3), centre(4), 0}));
  EXPECT_EQ(approach_nav_center(v, NavTargetRef::object(9)).error().message(), "retired Approach NavCom");
  // The same cell worked two lines earlier, so the failure is due to its missing index entry
  // alone.
  v.unindexed_cells.insert({3, 4});
  EXPECT_EQ(approach_nav_center(v, NavTargetRef::cell(3, 4)).error().message(), "NavCom Cell coordinate failed");
}

TEST(ApproachCells, ClearCellAnswersVerdictsZeroAndOne) {
  FakeView v = duel();
  for (const std::uint8_t verdict : {0, 1, 2, 4, 6}) {
    v.passability = [verdict](std::int32_t, std::int32_t) { return verdict; };
    EXPECT_EQ(approach_cell_is_clear(v, 1, {3, 3}), verdict <= 1) << int(verdict);
  }
  EXPECT_EQ(approach_cell_is_clear(v, 9, {3, 3}).error().message(), "Approach actor retired");
  v.zones = false;
  EXPECT_EQ(approach_cell_is_clear(v, 1, {3, 3}).error().message(), "Approach requires zones");
  // Zones are still off at this point, so getting the type message shows that the mover's type is
  // checked before the zones.
  v.types.clear();
  EXPECT_EQ(approach_cell_is_clear(v, 1, {3, 3}).error().message(), "Approach mover type absent");
}

// Most calls that change something add a line to the log, and the tests compare the whole log. The
// public fields are the answers given to the code under test and are set beforehand.
class Steps : public ApproachStepHost {
 public:
  std::vector<std::string> log;
  bool marked = true;
  std::optional<DriveCoord> spot;
  bool fires = true;
  // Three states matter: false for an ordinary weapon, true for an area-fire one, and nullopt for
  // no weapon at the index.
  std::optional<bool> area_fire = false;
  bool moving = false;
  std::size_t events_after_stop = 0;
  std::vector<std::pair<std::int32_t, std::uint64_t>> events;

  void foot_mark_remove_with(std::uint64_t) override {
    marked = false;
    log.push_back("unmark");
  }
  void techno_mark_after_object(std::uint64_t) override { log.push_back("techno mark"); }
  void foot_place_down(std::uint64_t) override { log.push_back("place down"); }
  std::optional<bool> cell_marked(std::uint64_t) const override { return marked; }
  void set_cell_marked(std::uint64_t) override {
    marked = true;
    log.push_back("marked");
  }
  util::Result<std::optional<DriveCoord>> place_infantry_spot_in_cell(std::uint64_t) override { return spot; }
  util::Result<void> foot_force_immediate_destination(std::uint64_t, const DriveCoord& to) override {
    log.push_back("walk to " + std::to_string(to.x) + "," + std::to_string(to.y));
    return {};
  }
  bool can_fire_at(std::uint64_t, const TargetKind&, std::int32_t) const override { return fires; }
  std::optional<bool> weapon_is_area_fire(std::uint64_t, std::int32_t) const override { return area_fire; }
  util::Result<void> infantry_do_action_from(std::uint64_t, std::int32_t doing) override {
    log.push_back("do " + std::to_string(doing));
    return {};
  }
  bool is_moving(std::uint64_t) const override { return moving; }
  util::Result<void> locomotor_stop_moving(std::uint64_t) override {
    log.push_back("stop");
    // Lets a stop raise events of its own, which is how the deploy tests reach the branch that
    // puts the decision off.
    for (std::size_t i = 0; i < events_after_stop; ++i) events.push_back({0, 0});
    return {};
  }
  util::Result<void> infantry_request_deploy(std::uint64_t) override {
    log.push_back("deploy");
    return {};
  }
  std::size_t pending_event_count() const override { return events.size(); }
  void append_pending_event(std::int32_t kind, std::uint64_t object) override { events.push_back({kind, object}); }
};

TEST(ApproachCells, AdmitsPutsTheOwnMarkBack) {
  FakeView v = duel();
  Steps steps;
  // The unmark comes first so that the cell is tested without the mover's own mark. The mark then
  // returns in a fixed order, and the error case below must leave the same four lines, or a failed
  // test would leave the mover unmarked.
  EXPECT_EQ(approach_admits(steps, v, 1, {3, 3}, true), true);
  EXPECT_EQ(steps.log, (std::vector<std::string>{"unmark", "marked", "techno mark", "place down"}));
  // A failed test marks the mover again too.
  steps.log.clear();
  v.terrain = false;
  EXPECT_EQ(approach_admits(steps, v, 1, {3, 3}, true).error().message(), "Approach requires map cells");
  EXPECT_EQ(steps.log, (std::vector<std::string>{"unmark", "marked", "techno mark", "place down"}));
  // In limbo it stays unmarked; without the flag nothing is touched.
  steps.log.clear();
  v.terrain = true;
  v.objects[1].in_limbo = true;
  EXPECT_EQ(approach_admits(steps, v, 1, {3, 3}, true), true);
  EXPECT_EQ(steps.log, std::vector<std::string>{"unmark"});
  steps.log.clear();
  EXPECT_EQ(approach_admits(steps, v, 1, {3, 3}, false), true);
  EXPECT_TRUE(steps.log.empty());
}

TEST(ApproachCells, CloseRangeStepNeedsAStrictlyCloserSpot) {
  struct Case {
    const char* name;
    std::int32_t target_cell_x;
    std::optional<DriveCoord> spot;
    bool stepped;
  };
  // The mover stands in cell (160, 150); the target cell lies to its west.
  const std::int32_t west = 160 * 256;  // the mover cell's west edge
  // Target cell 159 has its centre 256 west of the mover's. A spot 10 past the mover cell's west
  // edge is 128 + 10 = 138 away, closer than 256, so the mover steps. A spot at the mover's own
  // centre only ties and is refused. For cell 158 the same spot would also be closer, 394 against
  // 512, but the cells are not adjacent.
  const Case cases[] = {
      {"adjacent, spot closer", 159, DriveCoord{west + 10, centre(150), 0}, true},
      {"adjacent, spot as far (256)", 159, DriveCoord{centre(160), centre(150), 0}, false},
      {"adjacent, no spot: the origin is far", 159, std::nullopt, false},
      {"two cells apart", 158, DriveCoord{west + 10, centre(150), 0}, false},
  };
  for (const Case& c : cases) {
    FakeView v = duel();
    v.objects[2].x = centre(c.target_cell_x);
    Steps steps;
    steps.spot = c.spot;
    EXPECT_EQ(approach_close_range_spot(steps, v, 1), c.stepped) << c.name;
    // A refused step must leave no trace, so the log is empty exactly when the answer is false.
    EXPECT_EQ(!steps.log.empty(), c.stepped) << c.name;
  }
  FakeView v = duel();
  Steps steps;
  v.objects[1].attack_target = CellTarget{7, 7};
  v.unindexed_cells.insert({7, 7});
  EXPECT_EQ(approach_close_range_spot(steps, v, 1).error().message(), "Approach Cell Target");
  v.objects[1].attack_target = EntityTarget{9};
  EXPECT_EQ(approach_close_range_spot(steps, v, 1).error().message(), "Approach Target retired");
}

// An infantry (id 42 in the store, id 1 in the view) that deploys to fire.
struct DeployWorld {
  FakeView view = duel();
  Steps steps;
  sim::entity_store::EntityStore store;
  sim::rng::SimRng rng{12345};

  DeployWorld() {
    view.objects[1].category = EntityCategory::Infantry;
    view.objects[1].id = 42;
    // The copy is made after the category and id are set, so both entries describe the same
    // infantry. The deploy code gets the one id 42 and uses it for the view and the store alike.
    view.objects[42] = view.objects[1];
    view.types[kTank.value].deployer = true;
    view.types[kTank.value].deploy_fire = true;
    GameEntity e = GameEntity::new_at_frame_from_constructor_word(42, 7, 10, 20, 1, 64, kRed, 300, kTank,
                                                                  EntityCategory::Infantry, 0, 6, false, 0, 0);
    store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  std::uint8_t pending_deploy() const {
    // std::get throws if the leaf is not an infantry one, so the entity in the store must be
    // created as infantry.
    return std::get<sim::mission::leaf::InfantryMissionLeaf>(store.get(42)->mission_leaf).pending_deploy;
  }
};

TEST(ApproachCells, DeployDecision) {
  struct Case {
    const char* name;
    std::function<void(DeployWorld&)> change;
    std::vector<std::string> log;
    bool drew;
  };
  // A deployed infantry stays put while it can fire and undeploys once it cannot. A standing one
  // requests deployment without drawing. A moving one is stopped first, and the random draw
  // follows when the stop raised no events. The remaining cases each break one condition and must
  // do nothing.
  const Case cases[] = {
      {"deployed and can fire stays",
       [](DeployWorld& w) { w.view.objects[42].infantry_deploy_doing = true; },
       {},
       false},
      {"deployed and cannot fire undeploys",
       [](DeployWorld& w) {
         w.view.objects[42].infantry_deploy_doing = true;
         w.steps.fires = false;
       },
       {"do 31"},
       false},
      {"standing asks to deploy", [](DeployWorld&) {}, {"deploy"}, false},
      {"moving stops, then the tail draws", [](DeployWorld& w) { w.steps.moving = true; }, {"stop"}, true},
      {"moving stop with events defers",
       [](DeployWorld& w) {
         w.steps.moving = true;
         w.steps.events_after_stop = 1;
       },
       {"stop"},
       false},
      {"cannot fire stays standing", [](DeployWorld& w) { w.steps.fires = false; }, {}, false},
      {"area-fire weapon", [](DeployWorld& w) { w.steps.area_fire = true; }, {}, false},
      {"no weapon at the index", [](DeployWorld& w) { w.steps.area_fire.reset(); }, {}, false},
      {"human owner", [](DeployWorld& w) { w.view.houses[kRed.value].is_human = true; }, {}, false},
      {"not a deployer", [](DeployWorld& w) { w.view.types[kTank.value].deployer = false; }, {}, false},
  };
  for (const Case& c : cases) {
    DeployWorld w;
    c.change(w);
    approach_infantry_deploy_arm(w.steps, w.view, w.store, w.rng, 42);
    EXPECT_EQ(w.steps.log, c.log) << c.name;
    // A fresh generator with the same seed equals the used one as long as nothing was drawn, which
    // detects a draw without knowing its value.
    sim::rng::SimRng fresh{12345};
    EXPECT_EQ(w.rng.same_state_as(fresh), !c.drew) << c.name;
    EXPECT_EQ(w.pending_deploy(), c.drew ? 1 : 0) << c.name;
  }
  DeployWorld deferred;
  deferred.steps.moving = true;
  deferred.steps.events_after_stop = 1;
  approach_infantry_deploy_arm(deferred.steps, deferred.view, deferred.store, deferred.rng, 42);
  // The stop added one event of its own, and the deferred request has to come after it, as kind 32
  // for the infantry's id.
  EXPECT_EQ(deferred.steps.events.back(), (std::pair<std::int32_t, std::uint64_t>{32, 42}));
}

TEST(ApproachCells, DeployTailDrawsAValueNobodyUses) {
  DeployWorld w;
  sim::rng::SimRng expected{12345};
  const std::uint32_t drawn = approach_deploy_tail(w.store, w.rng, 42);
  // One draw from 0 to 2 is made and returned. It must stay even though the value is not used,
  // since dropping it would shift every later draw from the same generator.
  EXPECT_EQ(drawn, expected.next_range_u32_inclusive(0, 2));
  EXPECT_TRUE(w.rng.same_state_as(expected));
  EXPECT_EQ(w.pending_deploy(), 1);
}

class Cliffs : public CliffCells {
 public:
  std::optional<CliffTile> tile;
  bool bounds = true;
  std::optional<CliffTile> destroyable_cliff_tile(std::int32_t, std::int32_t) const override { return tile; }
  std::optional<bool> playfield_contains(std::int32_t x, std::int32_t) const override {
    if (!bounds) return std::nullopt;
    // Column 21 is the one excluded column, which runs through the middle of the 3 x 2 tile used
    // below.
    return x != 21;
  }
};

TEST(ApproachCells, NearestCliffCell) {
  Cliffs cells;
  // The cell (0, 0) also stands for "nothing found", here because there is no tile and at the end
  // because the playfield bounds are missing.
  EXPECT_EQ(destroyable_cliff_nearest_cell(cells, 20, 30, 0, 0), (CellXy{0, 0}));
  // A 3 x 2 tile at (20, 30) without an image at (1, 0).
  cells.tile = CliffTile{20, 30, 3, 2, {true, false, true, true, true, true}};
  // The point (21, 31) is 1 from (20, 31) and (22, 31): the first met
  // wins. Column 21 lies outside the playfield.
  EXPECT_EQ(destroyable_cliff_nearest_cell(cells, 20, 30, 21, 31), (CellXy{20, 31}));
  // From (23, 30) the cell (22, 30) is 1 away and (22, 31) lies further off on the diagonal, so no
  // tie arises here.
  EXPECT_EQ(destroyable_cliff_nearest_cell(cells, 20, 30, 23, 30), (CellXy{22, 30}));
  cells.bounds = false;
  EXPECT_EQ(destroyable_cliff_nearest_cell(cells, 20, 30, 23, 30), (CellXy{0, 0}));
}

}  // namespace
