// Shrapnel on the tank field: the count, the ground head of a cell, the
// scan of the rings around the point and the random cells, the children's
// spawn settings, and the detonation commit that throws them.

#include "sim/combat/shrapnel.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <span>
#include <variant>
#include <vector>

#include "sim/combat/damage_area.h"
#include "sim/combat/detonation.h"
#include "sim/combat/receiver_run.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/store.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/map_stores.h"
#include "tank_field_support.h"

namespace {

namespace projectile = sim::projectile;
namespace shrapnel = sim::combat::shrapnel;
using projectile::ProjectileTarget;
using sim::movement::locomotor::MovementLayer;

constexpr std::uint64_t kShot = 90;
constexpr std::uint64_t kFirer = 5;

using tank_field::centre;

ProjectileTarget entity(std::uint64_t id) { return projectile::EntityTarget{id}; }

// Terrain objects standing where the test puts them.
class Trees final : public shrapnel::TerrainObjects {
 public:
  std::map<std::pair<int, int>, std::uint64_t> at;
  std::map<std::uint64_t, std::optional<shrapnel::TerrainObjectPlace>> held_objects;

  void plant(std::uint64_t id, int x, int y) {
    at[{x, y}] = id;
    held_objects[id] = shrapnel::TerrainObjectPlace{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0};
  }
  std::optional<std::uint64_t> member_at(const sim::world::Simulation&, shrapnel::Cell c) const override {
    const auto found = at.find({c.x, c.y});
    if (found == at.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::optional<shrapnel::TerrainObjectPlace>> held(const sim::world::Simulation&,
                                                                  std::uint64_t id) const override {
    const auto found = held_objects.find(id);
    if (found == held_objects.end()) return std::nullopt;
    return found->second;
  }
};

class QuietNeighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  explicit QuietNeighbours(const shrapnel::TerrainObjects* terrain = nullptr) : terrain_(terrain) {}
  bool allied(const sim::world::Simulation&, sim::intern::InternedId a, sim::intern::InternedId b) override {
    return a == b;
  }
  void queue_deletion(sim::world::Simulation&, std::uint8_t, std::uint64_t) override {}
  const shrapnel::TerrainObjects* terrain_objects() override { return terrain_; }

 private:
  const shrapnel::TerrainObjects* terrain_;
};

struct Volley {
  std::int32_t count = 2;
  std::int32_t range = 512;
  std::int32_t speed = 30;
  bool onyx = false;
};

class ShrapnelTest : public tank_field::TankFieldTest {
 protected:
  // A projectile type "Shell" throwing "Sliver"s of the weapon "Splinter".
  void build_shrapnel(Volley s = {}) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.onyx_plays = s.onyx;
      const auto add_type = [&](rules::projectile_type::ProjectileType type) {
        rules.projectile_names.insert_or_assign(type.name, rules.issue<rules::ruleset::ProjectileHandle>(
                                                               static_cast<std::uint32_t>(rules.projectiles.size())));
        rules.projectiles.push_back(std::move(type));
      };
      rules::projectile_type::ProjectileType shell;
      shell.name = "Shell";
      shell.shrapnel_weapon = "Splinter";
      shell.shrapnel_count = s.count;
      add_type(shell);
      rules::projectile_type::ProjectileType sliver;
      sliver.name = "Sliver";
      sliver.rot = 8;
      sliver.arcing = false;
      sliver.ranged = false;
      add_type(sliver);
      rules::weapon_type::WeaponType splinter;
      splinter.name = "Splinter";
      splinter.damage = 12;
      splinter.speed = s.speed;
      splinter.range_leptons = s.range;
      splinter.bright = true;
      splinter.projectile = "Sliver";
      splinter.warhead = "AP";
      rules.weapon_names.insert_or_assign(
          "Splinter", rules.issue<rules::ruleset::WeaponHandle>(static_cast<std::uint32_t>(rules.weapons.size())));
      rules.weapons.push_back(splinter);
    });
  }

  projectile::ProjectileDetonation source(std::uint64_t firer = kFirer) {
    projectile::ProjectileDetonation d;
    d.id = kShot;
    d.source_id = firer;
    d.payload.projectile_type = match_->world().interner.intern("Shell");
    d.payload.warhead = match_->world().interner.intern("AP");
    return d;
  }

  void emit_at(int x, int y, std::uint64_t firer = kFirer) {
    shrapnel::emit_projectile_shrapnel(match_->world(), match_->rules(), trees_, source(firer),
                                       {centre(x), centre(y), 0});
  }

  // The admitted projectiles, in id order.
  std::vector<const projectile::Projectile*> admitted() const {
    std::vector<const projectile::Projectile*> out;
    for (const auto& [id, p] : match_->world().substrate.projectiles.iter()) {
      if (id != kShot) out.push_back(&p);
    }
    return out;
  }
  std::vector<ProjectileTarget> targets() const {
    std::vector<ProjectileTarget> out;
    for (const auto* p : admitted()) out.push_back(p->target);
    return out;
  }

  Trees trees_;
};

TEST(ShrapnelCount, FollowsTheSourceAndItsDistance) {
  struct Case {
    std::int32_t count;
    std::optional<std::int32_t> distance;
    std::uint32_t expected;
  };
  const std::vector<Case> cases{
      {4, std::nullopt, 4}, {-6, std::nullopt, 3}, {0, std::nullopt, 0}, {3, 5000, 3},
      {-5, 800, 2},         {-5, 1400, 0},         {-5, 1279, 1},        {-5, 255, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shrapnel::shrapnel_count(c.count, c.distance), c.expected) << c.count << " " << c.distance.value_or(-1);
  }
}

// The head of a cell: the first ground occupant, a terrain object unless a
// non-building stands first; bridge occupants and unheld terrain objects do
// not count.
TEST_F(ShrapnelTest, GroundHeadOfACell) {
  build_shrapnel();
  sim::world::Simulation& world = match_->world();
  sim::occupancy::OccupancyGrid grid;
  grid.add(1, 1, 11, MovementLayer::Ground, std::nullopt, false);
  grid.add(2, 2, 12, MovementLayer::Ground, std::nullopt, true);
  grid.add(3, 3, 13, MovementLayer::Bridge, std::nullopt, false);
  grid.add(5, 5, 15, MovementLayer::Ground, std::nullopt, false);
  grid.add(6, 6, 16, MovementLayer::Ground, std::nullopt, true);
  Trees trees;
  trees.plant(104, 4, 4);
  trees.plant(105, 5, 5);
  trees.plant(106, 6, 6);
  trees.plant(107, 7, 7);
  trees.held_objects.erase(107);
  struct Case {
    std::optional<shrapnel::Cell> cell;
    shrapnel::GroundHead expected;
  };
  const std::vector<Case> cases{
      {std::nullopt, shrapnel::NoHead{}},
      {shrapnel::Cell{0, 0}, shrapnel::NoHead{}},
      {shrapnel::Cell{1, 1}, shrapnel::EntityHead{11}},
      {shrapnel::Cell{2, 2}, shrapnel::EntityHead{12}},
      {shrapnel::Cell{3, 3}, shrapnel::NoHead{}},
      {shrapnel::Cell{4, 4}, shrapnel::TerrainHead{104}},
      {shrapnel::Cell{5, 5}, shrapnel::EntityHead{15}},
      {shrapnel::Cell{6, 6}, shrapnel::TerrainHead{106}},
      {shrapnel::Cell{7, 7}, shrapnel::NoHead{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shrapnel::ground_head(world, grid, trees, c.cell), c.expected)
        << (c.cell ? c.cell->x : -1) << "," << (c.cell ? c.cell->y : -1);
  }
}

// The scan takes the enemies of the first rings in table order up to the
// count: the firer's ally is passed over, a tree is a target, and no random
// cell is drawn.
TEST_F(ShrapnelTest, ScanTargetsEnemiesAndTreesInTableOrder) {
  build_shrapnel({.count = 3});
  tank(kFirer, {3, 3}, "Alpha");
  tank(20, {10, 10}, "Beta");
  tank(21, {10, 9}, "Alpha");
  tank(22, {10, 11}, "Beta");
  tank(23, {11, 11}, "Beta");
  tank(24, {9, 12}, "Beta");
  trees_.plant(300, 11, 10);
  const sim::rng::SimRng before = match_->world().scenario_rng;
  emit_at(10, 10);
  // Table order around the centre: (1,-1) (0,-1) (-1,-1) (-1,0) (1,0)
  // (-1,1) (0,1) (1,1), then the second ring.
  EXPECT_EQ(targets(), (std::vector<ProjectileTarget>{projectile::TerrainTarget{300}, entity(22), entity(23)}));
  EXPECT_TRUE(match_->world().scenario_rng.same_state_as(before));
}

// With a count of 0 every qualifying cell of the scan gets a child, the
// second ring included; with the firer gone no child flies.
TEST_F(ShrapnelTest, CountZeroTargetsEveryQualifyingCell) {
  build_shrapnel({.count = 0});
  tank(kFirer, {3, 3}, "Alpha");
  tank(20, {10, 10}, "Beta");
  tank(22, {10, 11}, "Beta");
  tank(24, {12, 10}, "Beta");
  tank(25, {14, 10}, "Beta");
  emit_at(10, 10);
  EXPECT_EQ(targets(), (std::vector<ProjectileTarget>{entity(22), entity(24)}));

  build_shrapnel({.count = 0});
  tank(20, {10, 10}, "Beta");
  tank(22, {10, 11}, "Beta");
  emit_at(10, 10);
  EXPECT_TRUE(targets().empty());
}

// No shrapnel on an empty cell or a cell headed by a building, whatever the
// count.
TEST_F(ShrapnelTest, NothingFliesFromAnEmptyOrBuildingCell) {
  build_shrapnel({.count = 4});
  tank(kFirer, {3, 3}, "Alpha");
  tank(22, {10, 11}, "Beta");
  emit_at(10, 10);
  EXPECT_TRUE(targets().empty());

  auto& hall = tank(30, {10, 10}, "Beta");
  hall.category = map::entities::EntityCategory::Structure;
  emit_at(10, 10);
  EXPECT_TRUE(targets().empty());
}

// The firer gone: a positive count goes to random cells of the 5 x 5
// square, a negative one throws 3; a weapon of less than a cell's range
// never scans.
TEST_F(ShrapnelTest, RandomCellsStayInTheSquare) {
  struct Case {
    std::int32_t count;
    std::int32_t range;
    bool firer;
    std::size_t expected;
  };
  const std::vector<Case> cases{{4, 512, false, 4}, {-6, 512, false, 3}, {3, 200, true, 3}};
  for (const Case& c : cases) {
    build_shrapnel({.count = c.count, .range = c.range});
    if (c.firer) tank(kFirer, {3, 3}, "Alpha");
    tank(20, {10, 10}, "Beta");
    tank(22, {10, 11}, "Beta");
    emit_at(10, 10);
    const auto kids = targets();
    ASSERT_EQ(kids.size(), c.expected) << c.count;
    for (const ProjectileTarget& t : kids) {
      const auto* at = std::get_if<projectile::CellTarget>(&t);
      ASSERT_NE(at, nullptr) << c.count;
      EXPECT_LE(std::abs(at->rx - 10), 2);
      EXPECT_LE(std::abs(at->ry - 10), 2);
    }
  }
}

// Off the map a random cell is the dummy cell; a firer within reach of a
// negative count throws the count less its distance in cells.
TEST_F(ShrapnelTest, OffTheMapIsTheDummyCellAndDistanceShortensTheCount) {
  build_shrapnel({.count = 25, .range = 0});
  tank(20, {1, 1}, "Beta");
  emit_at(1, 1, 999);
  const auto kids = targets();
  ASSERT_EQ(kids.size(), 25u);
  EXPECT_NE(std::find(kids.begin(), kids.end(), ProjectileTarget{projectile::DummyCellTarget{}}), kids.end());

  build_shrapnel({.count = -5, .range = 0});
  tank(kFirer, {10, 7}, "Alpha");
  tank(20, {10, 10}, "Beta");
  emit_at(10, 10);
  EXPECT_EQ(targets().size(), 2u);
}

// Each child carries the weapon's payload from the point, flies ballistic
// without guidance at least at speed 1, takes the next native id and is
// credited to the firer.
TEST_F(ShrapnelTest, ChildrenCarryTheWeaponsPayload) {
  for (const bool onyx : {false, true}) {
    build_shrapnel({.count = 2, .speed = 0, .onyx = onyx});
    sim::world::Simulation& world = match_->world();
    tank(kFirer, {3, 3}, "Alpha");
    tank(20, {10, 10}, "Beta");
    tank(22, {10, 11}, "Beta");
    const auto first = world.native_unique_ids->value;
    emit_at(10, 10);
    const auto kids = admitted();
    ASSERT_EQ(kids.size(), 2u);
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const projectile::Projectile& p = *kids[i];
      EXPECT_EQ(p.source_id, kFirer);
      EXPECT_EQ(p.native_unique_id, static_cast<std::uint32_t>(first + 1 + static_cast<std::int32_t>(i)));
      EXPECT_EQ(p.payload.base_damage, 12);
      EXPECT_EQ(p.payload.damage_multiplier, 256);
      EXPECT_TRUE(p.payload.bright);
      EXPECT_FALSE(p.payload.source_house.has_value());
      EXPECT_EQ(world.interner.name(p.payload.warhead), "AP");
      EXPECT_EQ(world.interner.name(*p.payload.projectile_type), "Sliver");
      EXPECT_EQ(p.payload.installed_weapon.has_value(), onyx);
      EXPECT_TRUE(std::holds_alternative<projectile::BallisticTrajectory>(p.trajectory));
      EXPECT_FALSE(p.guidance.has_value());
      EXPECT_FALSE(p.collision.native_cell_collision);
      EXPECT_EQ(p.speed_leptons_per_frame, 1);
    }
  }
}

// An ordinary detonation throws shrapnel from the stored projectile's
// position, not from the record's point (an empty cell here).
TEST_F(ShrapnelTest, DetonationThrowsFromTheStoredProjectile) {
  build_shrapnel({.count = 1});
  sim::world::Simulation& world = match_->world();
  tank(kFirer, {3, 3}, "Alpha");
  tank(20, {10, 10}, "Beta");
  tank(22, {10, 11}, "Beta");
  projectile::Projectile shot;
  shot.id = kShot;
  shot.source_id = kFirer;
  shot.position = {centre(10), centre(10), 0};
  shot.payload = source().payload;
  world.substrate.projectiles.insert(shot);
  const sim::combat::detonation::DetonationFacts facts{.projectile = kShot,
                                                       .source = kFirer,
                                                       .projectile_type = shot.payload.projectile_type,
                                                       .warhead = shot.payload.warhead,
                                                       .x = centre(2),
                                                       .y = centre(2),
                                                       .z = 0};
  sim::combat::receiver_run::ReceiverRun run;
  QuietNeighbours neighbours(&trees_);
  sim::combat::detonation::commit_projectiles(world, run, std::span(&facts, 1), match_->rules(), neighbours);
  EXPECT_EQ(targets(), std::vector<ProjectileTarget>{entity(22)});
}

}  // namespace

namespace {

// The world's answer reads its terrain-object store: a cell's head, and
// where a held object stands.
TEST(WorldTerrainObjects, AnswerFromTheWorldsStore) {
  auto world = sim::world::Simulation::construct({});
  auto& store = world.map_stores->terrain_objects;
  sim::terrain_object::TerrainObjectState tree;
  tree.stable_id = 6;
  tree.location = sim::terrain_object::CenteredLocation{{3, 4}, 16};
  sim::terrain_object::TerrainObjectState lifted;
  lifted.stable_id = 7;
  store.objects.write().emplace(6, tree);
  store.objects.write().emplace(7, lifted);
  store.cells.write().emplace(sim::terrain_object::Cell{3, 4}, 6);

  const shrapnel::WorldTerrainObjects objects;
  EXPECT_EQ(objects.member_at(world, {3, 4}), std::optional<std::uint64_t>{6});
  EXPECT_EQ(objects.member_at(world, {4, 3}), std::nullopt);
  const auto place = objects.held(world, 6);
  ASSERT_TRUE(place && *place);
  EXPECT_EQ((*place)->cell_x, 3);
  EXPECT_EQ((*place)->cell_y, 4);
  EXPECT_EQ((*place)->z, 16);
  const auto off_map = objects.held(world, 7);
  ASSERT_TRUE(off_map);
  EXPECT_FALSE(*off_map);
  EXPECT_EQ(objects.held(world, 8), std::nullopt);
}

}  // namespace
