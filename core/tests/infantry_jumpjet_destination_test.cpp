/*
 * Checks how jumpjet infantry chooses between walking and flying when it is given a destination.
 * Each test builds a fixture with one infantryman, sets the answers of a fake host, calls the
 * prepare function once or more, and then reads the returned target, the active locomotor kind and
 * whether a locomotor is stashed. Walking means that a walk locomotor is active with the jumpjet
 * stashed behind it; flying again means that the stashed one is restored. The host also logs the
 * costly questions, so the tests can tell which steps of the decision were skipped.
 */
#include "sim/movement/infantry_jumpjet_destination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::entity_store::EntityStore;
using sim::game_entity::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::infantry_jumpjet_destination::DecisionCell;
using sim::movement::infantry_jumpjet_destination::JumpjetInfantryHost;
using sim::movement::infantry_jumpjet_destination::JumpjetInfantryWorld;
using sim::movement::infantry_jumpjet_destination::prepare_jumpjet_infantry_destination;
using sim::movement::locomotor::LocomotorState;

// The cell centre at ground level.
DriveCoord centre(std::int32_t x, std::int32_t y) { return {x * 256 + 128, y * 256 + 128, 0}; }

// Answers from plain fields that a test sets before the call. The defaults describe a standing
// computer-owned unit on the ground in cell (5, 5) with a reachable target in the adjacent cell
// (6, 5), which leads to walking. The store pointer must be set before try_end_piggyback is
// called.
class FakeHost : public JumpjetInfantryHost {
 public:
  EntityStore* store = nullptr;
  bool moving = false;
  DriveCoord here = centre(5, 5);
  std::optional<DriveCoord> there = centre(6, 5);
  std::int32_t fly_height = 0;
  bool human = false;
  bool bounds = true;
  bool map_size = true;
  bool zones = true;
  // Three answers are possible: reachable, unreachable, and empty when no zone is known, which the
  // decision reports as an error and not as unreachable.
  std::optional<bool> reach = true;
  bool in_playfield = true;
  // 7 is the highest cost in these tests that still walks; 8 already flies.
  util::Result<std::int32_t> cost = 7;
  bool admit_end = true;

  // Only the reach, cost and end calls are logged, so an empty list says nothing about the other
  // queries.
  std::vector<std::string> calls;
  std::vector<NavTargetRef> prepended;

  bool is_moving(std::uint64_t) override { return moving; }
  void prepend_nav_list(std::uint64_t, const NavTargetRef& target) override { prepended.push_back(target); }
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t) override { return here; }
  std::optional<DriveCoord> target_coordinates(const NavTargetRef&) override { return there; }
  std::int32_t current_fly_height(std::uint64_t) override { return fly_height; }
  bool owner_is_human(std::uint64_t) override { return human; }
  bool has_playfield_bounds() override { return bounds; }
  bool has_map_size() override { return map_size; }
  bool has_zone_grid() override { return zones; }
  std::optional<bool> infantry_can_reach(const DecisionCell&, const DecisionCell&, bool) override {
    calls.push_back("reach");
    return reach;
  }
  bool cell_in_playfield(const DecisionCell&) override { return in_playfield; }
  util::Result<std::int32_t> estimate_zone_cost(const DecisionCell&, const DecisionCell&, bool) override {
    calls.push_back("cost");
    return cost;
  }
  // Ends a stashed walk the way the locomotor owner does when admitted.
  bool try_end_piggyback(std::uint64_t id) override {
    calls.push_back("end");
    GameEntity* e = store->get_mut(id);
    if (!admit_end || !e->locomotor->piggyback) return false;
    // The stashed state lives inside the locomotor that is about to be overwritten, so it is moved
    // to a local first. Assigning it directly would read from an object while replacing its owner.
    LocomotorState restored = std::move(*e->locomotor->piggyback);
    *e->locomotor = std::move(restored);
    return true;
  }
};

// A 16 x 16 map; (9, 9) carries a high bridge.
ResolvedTerrainGrid test_grid() {
  auto cells = path_grid_support::open_cells(16, 16);
  // Cells are stored row by row, so (9, 9) is at index 9 * 16 + 9 = 153.
  cells[9 * 16 + 9].bridge_facts.raw_flags = 0x100;
  return ResolvedTerrainGrid::from_cells(16, 16, std::move(cells));
}

// The payload is made for the same kind, so that the kind and its runtime data agree.
LocomotorState state_of(LocomotorKind kind) {
  LocomotorState s;
  s.kind = kind;
  s.runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0);
  return s;
}

// Owns everything that one call needs. The world is built from the store, grid and host, so these
// must be declared before it. The host and the world point into the fixture, so it must stay where
// it was constructed.
struct Fixture {
  EntityStore store;
  ResolvedTerrainGrid grid = test_grid();
  FakeHost host;
  JumpjetInfantryWorld world{store, &grid, host, 40};
  std::uint64_t id = 0;
  // The distance is judged by the host's coordinates and not by this reference, so the tests can
  // move the destination and keep the same target.
  const NavTargetRef target = NavTargetRef::cell(6, 5);

  // Flying itself, or walking on a piggybacked walk locomotor.
  explicit Fixture(bool walking) {
    GameEntity e;
    e.stable_id = 21;
    e.category = map::entities::EntityCategory::Infantry;
    e.locomotor = state_of(LocomotorKind::Jumpjet);
    // Makes Walk the active kind and keeps the jumpjet state in the piggyback slot, which is what
    // kind() and stashed() then report.
    if (walking) e.locomotor->begin_piggyback(LocomotorKind::Walk, 0);
    id = store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    host.store = &store;
  }
  LocomotorKind kind() const { return store.get(id)->locomotor->kind; }
  bool stashed() const { return store.get(id)->locomotor->piggyback.has_value(); }
};

TEST(JumpjetInfantryDestination, WalkOrFlyFromTheGround) {
  struct Case {
    const char* name;
    DriveCoord there;
    std::int32_t fly_height;
    std::optional<bool> reach;
    bool in_playfield;
    std::int32_t cost;
    bool walks;
  };
  // The unit stands at (5, 5). The same or an adjacent cell walks even at cost 99, and four cells
  // fly even at cost 0, so the cost decides only in between: two cells at 7 walk, three cells at 8
  // fly. Being one unit above the ground is enough to fly, even to the same cell.
  const Case cases[] = {
      {"same cell", centre(5, 5), 0, true, true, 99, true},
      {"adjacent cell", centre(6, 6), 0, true, true, 99, true},
      {"already in the air", centre(5, 5), 1, true, true, 0, false},
      {"unreachable", centre(6, 5), 0, false, true, 0, false},
      {"four cells", centre(9, 5), 0, true, true, 0, false},
      {"two cells, cheap", centre(7, 5), 0, true, true, 7, true},
      {"three cells, dear", centre(5, 8), 0, true, true, 8, false},
      {"two cells outside the playfield", centre(7, 5), 0, true, false, 0, false},
  };
  for (const Case& c : cases) {
    Fixture f(false);
    f.host.there = c.there;
    f.host.fly_height = c.fly_height;
    f.host.reach = c.reach;
    f.host.in_playfield = c.in_playfield;
    f.host.cost = c.cost;
    const auto result = prepare_jumpjet_infantry_destination(f.world, f.id, f.target, false);
    ASSERT_TRUE(result) << c.name << ": " << result.error().message();
    // The choice changes the locomotor only; the target comes back unchanged either way.
    EXPECT_EQ(*result, f.target) << c.name;
    EXPECT_EQ(f.kind(), c.walks ? LocomotorKind::Walk : LocomotorKind::Jumpjet) << c.name;
    EXPECT_EQ(f.stashed(), c.walks) << c.name;
  }
}

TEST(JumpjetInfantryDestination, AWalkerThatShouldFlyEndsItsWalk) {
  Fixture f(true);
  // Seven cells away, beyond the distance at which walking is considered.
  f.host.there = centre(12, 5);
  const auto result = prepare_jumpjet_infantry_destination(f.world, f.id, f.target, false);
  ASSERT_TRUE(result);
  EXPECT_EQ(f.kind(), LocomotorKind::Jumpjet);
  EXPECT_FALSE(f.stashed());

  // One that should walk keeps walking.
  Fixture near(true);
  ASSERT_TRUE(prepare_jumpjet_infantry_destination(near.world, near.id, near.target, false));
  EXPECT_EQ(near.kind(), LocomotorKind::Walk);
  // An adjacent target needs no cost, and a walk that goes on needs no end, so reachability is the
  // one logged question.
  EXPECT_EQ(near.host.calls, std::vector<std::string>{"reach"});
}

TEST(JumpjetInfantryDestination, ForcedFlightSkipsTheDecision) {
  Fixture walking(true);
  ASSERT_TRUE(prepare_jumpjet_infantry_destination(walking.world, walking.id, walking.target, true));
  EXPECT_EQ(walking.kind(), LocomotorKind::Jumpjet);
  // The walk is ended without asking for reachability or cost.
  EXPECT_EQ(walking.host.calls, std::vector<std::string>{"end"});

  Fixture flying(false);
  ASSERT_TRUE(prepare_jumpjet_infantry_destination(flying.world, flying.id, flying.target, true));
  // A flyer has no walk to end, so forcing it leaves the log empty.
  EXPECT_TRUE(flying.host.calls.empty());
}

TEST(JumpjetInfantryDestination, AMovingWalkerStopsAtItsCellFirst) {
  struct Case {
    DriveCoord here;
    std::optional<NavTargetRef> result;
  };
  // On plain ground the walker is sent to its own cell (5, 5). On the bridge cell (9, 9) the
  // result is empty, which is still a success and not an error.
  const Case cases[] = {{centre(5, 5), NavTargetRef::cell(5, 5)}, {centre(9, 9), std::nullopt}};
  for (const Case& c : cases) {
    Fixture f(true);
    f.host.moving = true;
    f.host.here = c.here;
    const auto result = prepare_jumpjet_infantry_destination(f.world, f.id, f.target, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, c.result);
    // The real target is kept in the navigation list, so it is not lost while the unit comes to a
    // stop.
    EXPECT_EQ(f.host.prepended, std::vector<NavTargetRef>{f.target});
    EXPECT_EQ(f.kind(), LocomotorKind::Walk);
  }
  // A moving flyer goes on with the target.
  Fixture flying(false);
  // Stopping first applies to a unit on its walk locomotor; a moving flyer takes the new target at
  // once.
  flying.host.moving = true;
  const auto result = prepare_jumpjet_infantry_destination(flying.world, flying.id, flying.target, false);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, flying.target);
  EXPECT_TRUE(flying.host.prepended.empty());
}

TEST(JumpjetInfantryDestination, ErrorTexts) {
  auto message = [](const util::Result<std::optional<NavTargetRef>>& r) {
    return r ? std::string("ok") : r.error().message();
  };
  struct Case {
    const char* text;
    void (*setup)(Fixture&);
  };
  // Each entry spoils one input of an otherwise valid fixture. The lambdas capture nothing, which
  // lets them convert to the plain function pointer in Case.
  const Case cases[] = {
      {"JumpJet walk decision needs map cells", [](Fixture& f) { f.world.terrain = nullptr; }},
      {"JumpJet infantry destination has no coordinates", [](Fixture& f) { f.host.there = std::nullopt; }},
      {"JumpJet walk decision needs playfield bounds", [](Fixture& f) { f.host.bounds = false; }},
      {"JumpJet walk decision needs map size", [](Fixture& f) { f.host.map_size = false; }},
      {"JumpJet walk decision needs movement zones", [](Fixture& f) { f.host.zones = false; }},
      {"JumpJet walk decision needs native Infantry zone", [](Fixture& f) { f.host.reach = std::nullopt; }},
      {"zone cost failed",
       [](Fixture& f) {
         // The default target is adjacent and would walk without asking for a cost, so it is moved
         // two cells away to reach the failing estimate.
         f.host.there = centre(7, 5);
         f.host.cost = util::fail("zone cost failed");
       }},
  };
  for (const Case& c : cases) {
    Fixture f(false);
    c.setup(f);
    EXPECT_EQ(message(prepare_jumpjet_infantry_destination(f.world, f.id, f.target, false)), c.text);
    // A failed decision must not leave the unit with a half-changed locomotor.
    EXPECT_EQ(f.kind(), LocomotorKind::Jumpjet) << c.text;
  }
  Fixture f(false);
  EXPECT_EQ(message(prepare_jumpjet_infantry_destination(f.world, 999, f.target, false)), "missing infantry");
  // The entity stays in the store, so this reaches the locomotor check that follows the lookup.
  f.store.get_mut(f.id)->locomotor.reset();
  EXPECT_EQ(message(prepare_jumpjet_infantry_destination(f.world, f.id, f.target, false)),
            "missing infantry locomotor");
}

TEST(JumpjetInfantryDestination, OtherLocomotorsPassTheTargetOn) {
  Fixture f(false);
  // This is a walk locomotor with nothing stashed, unlike the walking fixture, whose walk has a
  // jumpjet behind it. Such a unit is not subject to the decision.
  f.store.get_mut(f.id)->locomotor = state_of(LocomotorKind::Walk);
  const auto result = prepare_jumpjet_infantry_destination(f.world, f.id, f.target, false);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, f.target);
  EXPECT_TRUE(f.host.calls.empty());
}

}  // namespace
