/*
 * Checks the projectile collision view against a small hand-built world. A test fills the World
 * and the projectile inside a Fixture, asks one question through view.collide, and compares the
 * code, point, velocity or flags that come back. The query kind picks the rules: a position check,
 * a motion step, a firestorm wall, or the details of a detonation. Most limits are tested on both
 * sides, so the number on each side of a boundary matters. The fake world also records some of the
 * questions it receives, which lets a test prove that a question was or was not asked.
 */
#include "sim/strikes/projectile_collision.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "util/native_x87/sqrt_approx.h"

namespace {

using namespace sim::world::projectile_collision;
using sim::intern::InternedId;

// Red owns the firing entity and blue owns most targets. A red target therefore tests the rule for
// objects of the same owner.
constexpr InternedId kRed{1};
constexpr InternedId kBlue{2};

// The bits pass through unchanged, so a value such as 189.5 reaches the code under test exactly as
// written and velocities can be compared for equality.
NativeF64Bits f64(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }
double native(NativeF64Bits bits) { return std::bit_cast<double>(bits.bits()); }
Vec3 vec(double x, double y, double z) { return {f64(x), f64(y), f64(z)}; }

// A flat world: every cell real with ground 0 unless the test says
// otherwise; objects, houses and rules as the test lays them out. The fake
// does its arithmetic in native doubles: it stands for the flight, not for
// the simulation.
struct World : CollisionWorldHost {
  // Cells, grounds and occupants are keyed by cell, not by lepton position; entities and terrain
  // are keyed by id.
  std::map<std::pair<int, int>, CellFacts> cells;
  std::map<std::pair<int, int>, std::int32_t> grounds;
  std::map<std::uint64_t, EntityFacts> entities;
  std::map<std::uint64_t, TerrainFacts> terrain;
  // The ground-layer occupants per cell, in order.
  std::map<std::pair<int, int>, std::vector<std::uint64_t>> occupants;
  // While this is empty the map has no size, and a cell's real flag decides whether a step left
  // the playfield.
  std::optional<std::pair<std::int32_t, std::int32_t>> size;
  bool grid = true;
  bool blocked = false;
  bool onyx = false;
  bool walls = true;
  std::uint16_t wall_overlay = 0xFFFF;
  bool firestorm_empty = false;
  // The outer optional tells whether the question was asked at all; the inner one is empty when it
  // was asked without an owner.
  std::optional<std::pair<std::uint64_t, std::optional<InternedId>>> firestorm_asked;
  std::optional<Vec3> reflection;
  // Stays empty until slope_reflect runs, so an empty value proves that no reflection was
  // requested. It is mutable because slope_reflect is const.
  mutable std::optional<std::uint8_t> reflected_slope;

  // A cell is 256 leptons wide, so the shift by 8 gives its index: 600 lies in cell 2, 800 in cell
  // 3. The shift rounds down, so -10 falls in cell -1 and not in cell 0.
  static std::pair<int, int> key(std::int32_t x, std::int32_t y) { return {x >> 8, y >> 8}; }
  // Creates the cell on first use and returns the same one afterwards, so a test can call it
  // repeatedly to set one field at a time. A cell laid out this way is real even when grid is
  // false.
  CellFacts& cell(int x, int y) {
    auto& c = cells[{x, y}];
    c.cell = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
    c.real = true;
    return c;
  }

  // A cell that no test laid out gets default facts and is real only when there is a grid and
  // neither coordinate is negative. The playfield test relies on this for x = -10.
  CellFacts cell_at(std::int32_t x, std::int32_t y) const override {
    const auto at = cells.find(key(x, y));
    if (at != cells.end()) return at->second;
    CellFacts facts;
    facts.cell = {static_cast<std::uint16_t>(x >> 8), static_cast<std::uint16_t>(y >> 8)};
    facts.real = grid && x >= 0 && y >= 0;
    return facts;
  }
  // The ground is level across a whole cell, since the height is looked up by cell; a cell without
  // an entry has height 0.
  std::int32_t ground_z(const Point& at) const override {
    const auto found = grounds.find(key(at.x, at.y));
    return found == grounds.end() ? 0 : found->second;
  }
  // The flag is ignored, so a bridge deck never raises the surface in this fake. Deck heights
  // reach the code under test only through the cell facts.
  std::int32_t surface_z(const Point& at, bool) const override { return ground_z(at); }
  bool line_of_fire_blocked(const Point&, CellRef, CellRef, CellRef, const CollidingProjectile&) const override {
    return blocked;
  }
  bool has_terrain_grid() const override { return grid; }
  std::optional<std::pair<std::int32_t, std::int32_t>> map_size() const override { return size; }
  std::optional<EntityFacts> entity(std::uint64_t id) const override {
    const auto at = entities.find(id);
    if (at == entities.end()) return std::nullopt;
    return at->second;
  }
  std::optional<TerrainFacts> terrain_object(std::uint64_t id) const override {
    const auto at = terrain.find(id);
    if (at == terrain.end()) return std::nullopt;
    return at->second;
  }
  // Offers the listed ids in their order, each with its offset inside the cell: 700 & 255 is 188,
  // because 700 = 2 * 256 + 188. An id with no entity is skipped, and an entity missing from the
  // list is never offered.
  std::vector<sim::occupancy::SpotCandidate> ground_candidates(CellRef cell) const override {
    std::vector<sim::occupancy::SpotCandidate> out;
    const auto at = occupants.find({cell.x, cell.y});
    if (at == occupants.end()) return out;
    for (const std::uint64_t id : at->second) {
      if (const auto e = entity(id)) out.push_back({id, e->location.x & 255, e->location.y & 255, std::nullopt});
    }
    return out;
  }
  // No two houses are allied here, so an allied result can only come from both entities having the
  // same owner.
  bool houses_allied(InternedId, InternedId) const override { return false; }
  // 640 = 2 * 256 + 128 is the middle of cell 2. Only the aim variant is raised to 50, which lets
  // a test tell which of the two was requested. Id 0 stands for a cell target that no longer
  // resolves.
  std::optional<Point> cell_coordinate(const ProjectileTarget& target, bool aim) const override {
    if (target.id == 0) return std::nullopt;
    return aim ? Point{640, 640, 50} : Point{640, 640, 0};
  }
  bool onyx_rules() const override { return onyx; }
  bool wall_switch() const override { return walls; }
  bool is_wall_overlay(std::uint16_t overlay) const override { return overlay == wall_overlay; }
  // Overlay 7 blocks by this rule and overlay 26 does not, so the wall cases can tell the Onyx
  // rule from the retail one.
  bool overlay_blocks(std::uint16_t overlay) const override { return overlay == 7; }
  bool ignores_firestorm(InternedId type) const override { return type == InternedId{9}; }
  bool warhead_flag(InternedId warhead) const override { return warhead == InternedId{5}; }
  bool firestorm_houses_empty() const override { return firestorm_empty; }
  // Building 40 is the one active wall. The question is stored for the test to read back; writing
  // through the const_cast is defined only while the World object itself is not const, which holds
  // for each Fixture here.
  bool active_firestorm_wall(std::uint64_t building, std::optional<InternedId> owner) const override {
    const_cast<World*>(this)->firestorm_asked = std::pair(building, owner);
    return building == 40;
  }
  NativeF64Bits magnitude(const Vec3& v) const override {
    return f64(std::sqrt(native(v.x) * native(v.x) + native(v.y) * native(v.y) + native(v.z) * native(v.z)));
  }
  // Answers whatever the test placed in reflection and does no geometry, so a returned velocity
  // equal to it must have come from here.
  std::optional<Vec3> slope_reflect(const Vec3&, std::uint8_t slope, NativeF64Bits) const override {
    reflected_slope = slope;
    return reflection;
  }
};

// Puts all three points of the entity at the same place. A test that needs them apart, such as a
// building with a raised aim, changes them afterwards.
EntityFacts unit_at(InternedId owner, Point at) {
  EntityFacts e;
  e.owner = owner;
  e.coords = at;
  e.location = at;
  e.aim = at;
  return e;
}

// A projectile at (600, 600) 300 leptons up, fired by entity 1 at cell
// (10, 10); entity 1 stands far away.
struct Fixture {
  // The world must be declared before the view, because members are initialised in this order and
  // the view is built from it. Changes a test makes to the world later are seen by the view.
  World world;
  CollidingProjectile projectile;
  ProjectileCollisionWorld view{world};

  Fixture() {
    world.entities[1] = unit_at(kRed, {5000, 5000, 0});
    projectile.source_id = 1;
    projectile.position = {600, 600, 300};
    projectile.launch_origin = {5000, 5000, 0};
    // 2688 = 10 * 256 + 128, the middle of cell 10.
    projectile.launch_target = {2688, 2688, 0};
  }
  CollisionAnswer position(Point at) const { return view.collide(projectile, {QueryKind::Position, {}, {}, at}); }
  // The step runs from the projectile's current position to end. The z of end is not used; end_z
  // replaces it so that fractional heights such as 189.5 can be tested. The carried velocity (1,
  // 2, 3) differs from the step's default, so the answer shows which of the two was returned.
  CollisionAnswer step(Point end, double end_z, Vec3 velocity = vec(5, 5, -20)) const {
    CollisionQuery query;
    query.kind = QueryKind::Motion;
    query.carried = vec(1, 2, 3);
    query.motion = {vec(end.x, end.y, end_z), velocity};
    return view.collide(projectile, query);
  }
  // Removes only the entity. The projectile keeps source_id 1, which then finds nothing, as when
  // the shooter has died in flight.
  void source_gone() { world.entities.erase(1); }
};

TEST(ProjectileCollision, AntiAirCollidesWithinLessThan128LeptonsOfAHighFlyingTarget) {
  for (const std::int32_t dx : {127, 128}) {
    Fixture f;
    auto target = unit_at(kBlue, {1000 + dx, 1000, 900});
    target.high_flying = true;
    f.world.entities[2] = target;
    f.projectile.target = {TargetCode::Entity, 2};
    f.projectile.collision.anti_air = true;
    // Makes sure the distance function gives exactly dx for these points; otherwise 127 and 128
    // would not sit on the two sides of the limit.
    ASSERT_EQ(util::native_x87::object_distance({1000, 1000, 900}, {1000 + dx, 1000, 900}, std::nullopt), dx);
    const auto answer = f.position({1000, 1000, 900});
    EXPECT_EQ(answer.code, dx == 127 ? kCollidedAtPoint : kNoCollision);
    // A target that does not fly high never stops an anti-air projectile.
    f.world.entities[2].high_flying = false;
    EXPECT_EQ(f.position({1000, 1000, 900}).code, kNoCollision);
  }
}

TEST(ProjectileCollision, ThePositionCheckAppliesItsRulesInOrder) {
  struct Case {
    std::string what;
    std::function<void(Fixture&)> set;
    Point at;
    std::uint8_t code;
  };
  // The point (600, 600) of each row lies in cell (2, 2), so that is the cell the rows change.
  const std::vector<Case> cases = {
      {"flat air", [](Fixture&) {}, {600, 600, 300}, kNoCollision},
      {"blocked line of fire",
       [](Fixture& f) {
         f.projectile.collision.subject_to_walls = true;
         f.world.blocked = true;
       },
       {600, 600, 300},
       kCollidedAtPoint},
      {"blocked line, solid without Onyx",
       [](Fixture& f) {
         // A projectile subject to solids takes notice of the blocked line only under the Onyx
         // rules; the next row differs in nothing but that switch.
         f.projectile.collision.subject_to_solid = true;
         f.world.blocked = true;
       },
       {600, 600, 300},
       kNoCollision},
      {"blocked line, solid under Onyx",
       [](Fixture& f) {
         f.projectile.collision.subject_to_solid = true;
         f.world.blocked = true;
         f.world.onyx = true;
       },
       {600, 600, 300},
       kCollidedAtPoint},
      // Over a deck without on_bridge: only more than 415 below the ground.
      {"415 below", [](Fixture& f) { f.world.cell(2, 2).deck_level = 4; }, {600, 600, -415}, kNoCollision},
      {"416 below", [](Fixture& f) { f.world.cell(2, 2).deck_level = 4; }, {600, 600, -416}, kCollidedAtPoint},
      {"on a deck, at the ground",
       [](Fixture& f) {
         f.world.cell(2, 2).deck_level = 4;
         // With on_bridge set, the limit moves from 416 below the ground up to the ground itself:
         // 0 collides and 1 does not, with or without a deck.
         f.projectile.on_bridge = true;
       },
       {600, 600, 0},
       kCollidedAtPoint},
      {"on a deck, 1 above",
       [](Fixture& f) {
         f.world.cell(2, 2).deck_level = 4;
         f.projectile.on_bridge = true;
       },
       {600, 600, 1},
       kNoCollision},
      {"on a bridge without a deck, 0 above",
       [](Fixture& f) { f.projectile.on_bridge = true; },
       {600, 600, 0},
       kCollidedAtPoint},
      {"on a bridge without a deck, 1 above",
       [](Fixture& f) { f.projectile.on_bridge = true; },
       {600, 600, 1},
       kNoCollision},
      {"level over land", [](Fixture& f) { f.projectile.collision.level = true; }, {600, 600, 300}, kCollidedAtPoint},
      {"level over water",
       [](Fixture& f) {
         f.projectile.collision.level = true;
         // The same flight at height 300 collides over land, so water alone makes the difference.
         f.world.cell(2, 2).water = true;
       },
       {600, 600, 300},
       kNoCollision},
      {"flak below its aim, under the surface",
       [](Fixture& f) {
         f.projectile.collision.flak_scatter = true;
         f.projectile.target = {TargetCode::Cell, 1};
         // Raising the ground to 20 puts the point at 19 just under the surface. The next row at
         // 30 is also below the aim height of 50 but stays above ground 0, so it passes.
         f.world.grounds[{2, 2}] = 20;
       },
       {600, 600, 19},
       kCollidedAtPoint},
      {"flak below its aim, over the surface",
       [](Fixture& f) {
         f.projectile.collision.flak_scatter = true;
         f.projectile.target = {TargetCode::Cell, 1};
       },
       {600, 600, 30},
       kNoCollision},
  };
  for (const Case& c : cases) {
    // A new fixture for each row keeps one row's settings from leaking into the next.
    Fixture f;
    c.set(f);
    const auto answer = f.position(c.at);
    EXPECT_EQ(answer.code, c.code) << c.what;
    if (c.code == kCollidedAtPoint) {
      EXPECT_EQ(answer.point, c.at) << c.what;
    }
  }
}

// The deck at 416 is a boundary between two sides. From 415 to 416 the projectile rises into it
// and stops 20 below, at 396; from 416 to 415 it lands on top, at 416. From 416 to 417 and from
// 300 to 415 it stays on one side and nothing is hit.
TEST(ProjectileCollision, DeckCrossingsCollideUnderOrOnTheDeck) {
  // The step ends in cell (3, 2), which carries a bridge deck at level 4
  // (416 leptons).
  struct Case {
    std::int32_t start;
    double end;
    std::optional<std::int32_t> height;
  };
  for (const Case& c :
       {Case{415, 416, 396}, Case{416, 415, 416}, Case{416, 417, std::nullopt}, Case{300, 415, std::nullopt}}) {
    for (const bool source : {true, false}) {
      SCOPED_TRACE(fmt::format("{} to {}, source {}", c.start, c.end, source));
      Fixture f;
      auto& deck = f.world.cell(3, 2);
      deck.bridge_bit = true;
      deck.deck_level = 4;
      // A slope other than 0, so that the reflection check below can show the deck does not use
      // the slope of its cell.
      deck.slope = 3;
      f.world.reflection = vec(-1, -1, 4);
      if (!source) f.source_gone();
      f.projectile.position = {600, 600, c.start};
      // 800 lies in cell 3 and 610 in cell 2, so the step leaves cell (2, 2) and ends over the
      // deck.
      const auto answer = f.step({800, 610, 0}, c.end);
      EXPECT_EQ(answer.code, kMotionAnswer);
      EXPECT_EQ(answer.collided, c.height.has_value());
      EXPECT_EQ(answer.point.z, c.height.value_or(static_cast<std::int32_t>(c.end)));
      if (c.height && !source) {
        // A deck from a deck level reflects off slope 0.
        EXPECT_EQ(f.world.reflected_slope, 0);
        EXPECT_EQ(answer.velocity, vec(-1, -1, 4));
      } else {
        // With the source alive the crossing still counts as a collision at the deck height, but
        // no reflection is requested and the step's velocity comes back.
        EXPECT_FALSE(f.world.reflected_slope.has_value());
        EXPECT_EQ(answer.velocity, vec(5, 5, -20));
      }
    }
  }
}

TEST(ProjectileCollision, WallsAndBuildingsInTheLowBandStopOnlyProjectilesWhoseSourceIsGone) {
  struct Case {
    std::string what;
    std::function<void(Fixture&)> set;
    bool obstacle;
  };
  const std::vector<Case> cases = {
      {"wall overlay",
       [](Fixture& f) {
         f.world.cell(2, 2).overlay = 12;
         f.world.wall_overlay = 12;
       },
       true},
      {"wall overlay, walls off",
       [](Fixture& f) {
         f.world.cell(2, 2).overlay = 12;
         f.world.wall_overlay = 12;
         f.world.walls = false;
       },
       false},
      {"retail blocking overlay", [](Fixture& f) { f.world.cell(2, 2).overlay = 26; }, true},
      {"other overlay", [](Fixture& f) { f.world.cell(2, 2).overlay = 7; }, false},
      {"Onyx blocking overlay",
       [](Fixture& f) {
         // The row before has the same overlay without Onyx and lets the projectile through.
         f.world.cell(2, 2).overlay = 7;
         f.world.onyx = true;
       },
       true},
      {"building",
       [](Fixture& f) {
         f.world.cell(2, 2).first_ground_building = 30;
         // The entity stands at x = 5000, far from the step's end at 610, so the hit must come
         // from the building recorded in the cell and not from the distance to an object.
         f.world.entities[30] = unit_at(kBlue, {5000, 600, 0});
       },
       true},
      {"one-cell building with a known undeploy type",
       [](Fixture& f) {
         f.world.cell(2, 2).first_ground_building = 30;
         f.world.entities[30] = unit_at(kBlue, {5000, 600, 0});
         f.world.entities[30].one_cell_with_known_undeploy = true;
         // Overlay 26 would stop the projectile by itself. That it does not here shows the exempt
         // building clears the whole cell, overlay included.
         f.world.cell(2, 2).overlay = 26;
       },
       false},
  };
  for (const Case& c : cases) {
    for (const bool source : {true, false}) {
      SCOPED_TRACE(fmt::format("{}, source {}", c.what, source));
      Fixture f;
      c.set(f);
      // The band is measured from the ground and not from height 0, which a raised ground of 40
      // makes visible. A hit is placed on the ground at 40, while a miss reports the end height
      // 189.5 cut to 189.
      f.world.grounds[{2, 2}] = 40;
      f.world.cell(2, 2).slope = 3;
      if (!source) f.source_gone();
      // 149.5 above the ground: inside the band.
      const auto answer = f.step({610, 610, 0}, 189.5);
      const bool hit = c.obstacle && !source;
      EXPECT_EQ(answer.collided, hit);
      EXPECT_EQ(answer.point.z, hit ? 40 : 189);
      // Unlike a deck, which reflects off slope 0, an obstacle here reflects off the slope of its
      // cell.
      EXPECT_EQ(f.world.reflected_slope, hit ? std::optional<std::uint8_t>(3) : std::nullopt);
    }
  }
  // At 150 above the ground nothing in the band counts.
  Fixture f;
  // This overlay with a missing source gives a hit in the table above, so height alone decides the
  // result here.
  f.world.cell(2, 2).overlay = 26;
  f.source_gone();
  EXPECT_FALSE(f.step({610, 610, 0}, 150).collided);
}

TEST(ProjectileCollision, AGroundHitSnapsToTheGroundUnlessBuriedAHundredLeptonsDeep) {
  // Both ends count as collisions and only the reported height differs: -99.5 is lifted to the
  // ground at 0, while -100 is already too deep and stays.
  for (const auto& [end, height] : std::vector<std::pair<double, std::int32_t>>{{-99.5, 0}, {-100, -100}}) {
    Fixture f;
    f.source_gone();
    const auto answer = f.step({610, 610, 0}, end);
    EXPECT_TRUE(answer.collided);
    EXPECT_EQ(answer.point.z, height) << end;
  }
}

TEST(ProjectileCollision, ObjectsWithin127LeptonsOfTheStepsEndAreHit) {
  struct Case {
    std::int32_t dx;
    std::int32_t dy;
    bool inaccurate;
    InternedId owner;
    bool hit;
  };
  // (91, 90) is 127.99 leptons away, truncated to 127; (91, 91) is 128.69.
  for (const Case& c : {Case{91, 90, false, kBlue, true}, Case{91, 90, true, kBlue, true},
                        Case{91, 91, false, kBlue, false}, Case{10, 0, false, kRed, false}}) {
    SCOPED_TRACE(fmt::format("({}, {}) inaccurate {} owner {}", c.dx, c.dy, c.inaccurate, c.owner.value));
    Fixture f;
    f.projectile.collision.inaccurate = c.inaccurate;
    f.world.entities[2] = unit_at(c.owner, {700, 700, 300});
    // The object has to be listed in the cell as well, because the search goes through
    // ground_candidates and not through all entities.
    f.world.occupants[{2, 2}] = {2};
    // For (91, 90) the step ends at (609, 610), still in cell (2, 2) with the object. The last row
    // is only 10 leptons away but has the shooter's owner, so it is not hit.
    const Point end{700 - c.dx, 700 - c.dy, 300};
    const auto answer = f.step(end, 300);
    EXPECT_EQ(answer.collided, c.hit);
    if (c.hit) {
      // An accurate projectile is moved onto the object at (700, 700, 300); an inaccurate one
      // stays where its step ended.
      EXPECT_EQ(answer.point, (c.inaccurate ? end : Point{700, 700, 300}));
    }
    // A hit answers the carried velocity, a miss the step's.
    EXPECT_EQ(answer.velocity, c.hit ? vec(1, 2, 3) : vec(5, 5, -20));
  }
}

TEST(ProjectileCollision, AProjectileReachesItsTargetsCellOrBuildingFromLowEnough) {
  struct Case {
    std::int32_t start;
    bool building;
    bool reached;
  };
  // The limit on height is 208: a start at 207 reaches the target and one at 208 passes over it.
  for (const Case& c : {Case{207, false, true}, Case{208, false, false}, Case{207, true, true}}) {
    Fixture f;
    f.projectile.position = {600, 600, c.start};
    Point end = {2690, 2690, 0};
    if (c.building) {
      // A two-cell building over the target's cell and the step's end.
      f.world.cell(10, 10).first_ground_building = 30;
      f.world.cell(11, 10).first_ground_building = 30;
      // 2900 lies in cell 11, next to the target's cell 10. The target still counts as reached
      // because both cells name building 30.
      end = {2900, 2690, 0};
    }
    const auto answer = f.step(end, c.start);
    EXPECT_EQ(answer.reached_target, c.reached);
    EXPECT_EQ(answer.collided, c.reached);
  }
}

TEST(ProjectileCollision, LeavingThePlayfieldCollidesAtTheStartOfTheStep) {
  Fixture f;
  // The cell itself is still real in this world, so the map size alone puts the step outside.
  f.world.size = std::pair(10, 10);
  // Cell (2, 2) lies outside the diamond of a 10 x 10 map.
  const auto answer = f.step({610, 610, 0}, 300);
  EXPECT_TRUE(answer.collided);
  EXPECT_TRUE(answer.left_playfield);
  // The answer goes back to the start of the step, (600, 600, 300), and not to the point where the
  // projectile left.
  EXPECT_EQ(answer.point, f.projectile.position);

  // Without a map size, a cell the grid does not hold; without a grid,
  // nothing leaves.
  Fixture g;
  EXPECT_TRUE(g.step({-10, 610, 0}, 300).left_playfield);
  g.world.grid = false;
  EXPECT_FALSE(g.step({-10, 610, 0}, 300).left_playfield);
}

TEST(ProjectileCollision, ASlowProjectileNearTheSurfaceCollides) {
  struct Case {
    std::int32_t start;
    double speed;
    bool collided;
  };
  // Both limits are strict, and both must hold: the start has to be less than 10 above the surface
  // and the speed less than 10. The step ends at height 300, so it is the start that is judged.
  for (const Case& c : {Case{9, 9.9, true}, Case{10, 9.9, false}, Case{9, 10.0, false}}) {
    Fixture f;
    f.projectile.position = {600, 600, c.start};
    const auto answer = f.step({610, 610, 0}, 300, vec(c.speed, 0, 0));
    EXPECT_EQ(answer.collided, c.collided) << c.start << " " << c.speed;
    EXPECT_EQ(answer.velocity, vec(c.speed, 0, 0));
  }
  // A vertical flight skips the deck and ground tests and keeps the carried
  // velocity.
  Fixture f;
  f.projectile.trajectory = ProjectileTrajectory::Vertical;
  // For other trajectories, an end below the ground with the source gone is a ground hit, which
  // makes the miss below meaningful.
  f.source_gone();
  const auto answer = f.step({610, 610, 0}, -50);
  EXPECT_FALSE(answer.collided);
  EXPECT_EQ(answer.point.z, -50);
  EXPECT_EQ(answer.velocity, vec(1, 2, 3));
}

TEST(ProjectileCollision, AlliedNeedsBothEntitiesAndCountsTheSameOwnerAsAllied) {
  Fixture f;
  f.world.entities[2] = unit_at(kRed, {});
  f.world.entities[3] = unit_at(kBlue, {});
  EXPECT_TRUE(f.view.allied(1, 2));
  EXPECT_FALSE(f.view.allied(1, 3));
  EXPECT_FALSE(f.view.allied(std::nullopt, 2));
  // Entity 4 does not exist, so the answer is false and not an error.
  EXPECT_FALSE(f.view.allied(1, 4));
}

TEST(ProjectileCollision, AFirestormWallStopsProjectilesThatDoNotIgnoreIt) {
  struct Case {
    std::string what;
    std::function<void(Fixture&)> set;
    std::uint8_t code;
  };
  const std::vector<Case> cases = {
      {"wall", [](Fixture&) {}, kFirestormWall},
      {"no firestorm houses", [](Fixture& f) { f.world.firestorm_empty = true; }, kNoCollision},
      {"ignores firestorm", [](Fixture& f) { f.projectile.projectile_type = InternedId{9}; }, kNoCollision},
      {"no building", [](Fixture& f) { f.world.cells.clear(); }, kNoCollision},
      {"inactive wall", [](Fixture& f) { f.world.cell(2, 2).first_ground_building = 41; }, kNoCollision},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Laid out before the row's own change, so that a row can clear the cell or put another
    // building in it.
    f.world.cell(2, 2).first_ground_building = 40;
    c.set(f);
    EXPECT_EQ(f.view.collide(f.projectile, {QueryKind::Firestorm, {}, {}, {600, 600, 0}}).code, c.code) << c.what;
  }
  // The source's owner goes with the question while the source exists.
  Fixture f;
  f.world.cell(2, 2).first_ground_building = 40;
  f.view.collide(f.projectile, {QueryKind::Firestorm, {}, {}, {600, 600, 0}});
  EXPECT_EQ(f.world.firestorm_asked, std::pair(std::uint64_t{40}, std::optional(kRed)));
  // The wall is asked about again, now with an empty owner, although the projectile still carries
  // source_id 1.
  f.source_gone();
  f.view.collide(f.projectile, {QueryKind::Firestorm, {}, {}, {600, 600, 0}});
  EXPECT_EQ(f.world.firestorm_asked, std::pair(std::uint64_t{40}, std::optional<InternedId>()));
}

TEST(ProjectileCollision, DetonationDescribesTheTargetForTheWarhead) {
  Fixture f;
  // Warhead 5 is the one the fake flags. The flag decides the answer code: 1 here, and 0 for
  // warhead 6 at the end on the same target.
  f.projectile.warhead = InternedId{5};
  auto building = unit_at(kBlue, {1000, 1000, 0});
  building.building = true;
  building.aim = {1000, 1000, 60};
  building.ground_display_layer = true;
  building.target_coord_offset = Point{0, 0, 60};
  f.world.entities[2] = building;
  f.world.terrain[3] = {{4, 4}, 0, true, {}};

  // Aims the same projectile anew on each call, so the warhead set last applies to the calls that
  // follow.
  const auto detonate = [&](ProjectileTarget target) {
    f.projectile.target = target;
    return f.view.collide(f.projectile, {QueryKind::Detonation, {}, {}, {1000, 1100, 0}});
  };
  const auto entity = detonate({TargetCode::Entity, 2});
  EXPECT_EQ(entity.code, 1);
  ASSERT_TRUE(entity.detonation);
  // The expected distance is taken from the view, so this checks that the detonation reports the
  // same value as target_distance for the query's point, not what that value is.
  EXPECT_EQ(*entity.detonation, (DetonationDetails{{1000, 1000, 0},
                                                   {1000, 1000, 0},
                                                   {1000, 1000, 60},
                                                   *f.view.target_distance({1000, 1100, 0}, TargetCode::Entity, 2),
                                                   false,
                                                   true,
                                                   true}));
  const auto terrain = detonate({TargetCode::Terrain, 3});
  ASSERT_TRUE(terrain.detonation);
  // Terrain is placed in the middle of its cell: 4 * 256 + 128 = 1152.
  EXPECT_EQ(terrain.detonation->place, (Point{1152, 1152, 0}));
  // In the air at height 0 still stands on the ground.
  EXPECT_TRUE(terrain.detonation->flies_high);
  EXPECT_TRUE(terrain.detonation->on_ground);
  const auto cell = detonate({TargetCode::Cell, 1});
  ASSERT_TRUE(cell.detonation);
  EXPECT_EQ(cell.detonation->place, (Point{640, 640, 0}));
  // Only the measuring point uses the raised variant of the cell coordinate; the place and the aim
  // stay at height 0.
  EXPECT_EQ(cell.detonation->measured_to, (Point{640, 640, 50}));
  EXPECT_EQ(cell.detonation->aim, (Point{640, 640, 0}));
  EXPECT_TRUE(cell.detonation->on_ground);
  // Each of these fails to resolve: no target, two ids missing from their maps, and cell id 0. The
  // details are then left out altogether.
  for (const ProjectileTarget gone :
       {ProjectileTarget{TargetCode::None, 0}, ProjectileTarget{TargetCode::Entity, 9},
        ProjectileTarget{TargetCode::Terrain, 9}, ProjectileTarget{TargetCode::Cell, 0}}) {
    EXPECT_FALSE(detonate(gone).detonation.has_value());
  }
  f.projectile.warhead = InternedId{6};
  EXPECT_EQ(detonate({TargetCode::Entity, 2}).code, 0);
}

TEST(ProjectileCollision, TargetCoordinatesAddABuildingsOffsetOnlyWhenAsked) {
  Fixture f;
  auto building = unit_at(kBlue, {1000, 1000, 0});
  building.building = true;
  building.target_coord_offset = Point{1, 2, 3};
  f.world.entities[2] = building;
  // The flag adds the building's offset (1, 2, 3) to its position; for a cell target it selects
  // the variant raised to 50.
  EXPECT_EQ(f.view.target_coordinate({TargetCode::Entity, 2}, true), (Point{1001, 1002, 3}));
  EXPECT_EQ(f.view.target_coordinate({TargetCode::Entity, 2}, false), (Point{1000, 1000, 0}));
  EXPECT_EQ(f.view.target_coordinate({TargetCode::DummyCell, 1}, true), (Point{640, 640, 50}));
  EXPECT_EQ(f.view.target_coordinate({TargetCode::None, 0}, true), std::nullopt);
}

}  // namespace
