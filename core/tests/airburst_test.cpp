// Airburst children: the retail ring of nine, the Onyx spread and the Onyx
// split, on the tank field; and the cluster scatter of the detonation.

#include "sim/combat/airburst.h"

#include <gtest/gtest.h>

#include <bit>
#include <variant>
#include <vector>

#include "sim/combat/damage_area.h"
#include "sim/combat/detonation.h"
#include "sim/combat/inviso_scatter.h"
#include "sim/combat/receiver_run.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/store.h"
#include "tank_field_support.h"

namespace {

using sim::combat::projectile_delivery::FiredBullet;
namespace projectile = sim::projectile;

constexpr std::uint64_t kShot = 90;
// The tests place no entity under this id themselves. It is carried along as a plain number and
// must come out again as the source_id of the children.
constexpr std::uint64_t kFirer = 5;

class AirburstTest : public tank_field::TankFieldTest {
 protected:
  // A bursting projectile type "Burster" whose children are "Shard"s of the
  // weapon "Frag".
  void build_burst(const std::function<void(rules::projectile_type::ProjectileType&)>& edit = {}, bool onyx = false) {
    // Each call sets up the match anew with these rules, so it has to come before burst_at and
    // before any tank is placed. The onyx flag selects between the retail ring and the Onyx rules
    // for spreading and splitting.
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.onyx_plays = onyx;
      const auto add_type = [&](rules::projectile_type::ProjectileType type) {
        // The handle is the index the type will have, taken from the size before the push.
        // Registering after the push would make the name point one past its type.
        rules.projectile_names.insert_or_assign(type.name, rules.issue<rules::ruleset::ProjectileHandle>(
                                                               static_cast<std::uint32_t>(rules.projectiles.size())));
        rules.projectiles.push_back(std::move(type));
      };
      rules::projectile_type::ProjectileType burster;
      burster.name = "Burster";
      burster.airburst = true;
      burster.airburst_weapon = "Frag";
      // The edit runs after the defaults are set and before the type is stored. A test can
      // therefore undo a default, such as switching airburst off or removing the weapon, and still
      // have the change reach the rules.
      if (edit) edit(burster);
      add_type(burster);
      rules::projectile_type::ProjectileType shard;
      shard.name = "Shard";
      add_type(shard);
      rules::weapon_type::WeaponType frag;
      frag.name = "Frag";
      frag.damage = 15;
      frag.speed = 40;
      frag.projectile = "Shard";
      frag.warhead = "AP";
      // As with the projectiles, the index is read before the push. The weapon names "Shard" as
      // its projectile, so both types have to be registered for the burst to resolve from type to
      // weapon to child.
      rules.weapon_names.insert_or_assign(
          "Frag", rules.issue<rules::ruleset::WeaponHandle>(static_cast<std::uint32_t>(rules.weapons.size())));
      rules.weapons.push_back(frag);
    });
  }

  // Puts the bursting shot into the store and returns the detonation that belongs to it. The two
  // are linked by the id alone, and the type to burst is read from the stored shot's payload, so a
  // detonation without a stored shot yields no children.
  projectile::ProjectileDetonation burst_at(projectile::ProjectileCoord at,
                                            projectile::ProjectileTarget target = projectile::NoTarget{}) {
    sim::world::Simulation& world = match_->world();
    projectile::Projectile shot;
    shot.id = kShot;
    shot.source_id = kFirer;
    shot.target = target;
    shot.position = at;
    shot.payload.projectile_type = world.interner.intern("Burster");
    shot.payload.warhead = world.interner.intern("AP");
    world.substrate.projectiles.insert(shot);
    projectile::ProjectileDetonation d;
    d.id = kShot;
    d.source_id = kFirer;
    d.target = target;
    d.coord = at;
    return d;
  }

  // Computes the bullets without admitting them to the store. The call does change the world,
  // though: each child takes a native id from the world's counter, so calling it twice gives
  // different ids.
  std::vector<FiredBullet> children(const projectile::ProjectileDetonation& d) {
    return sim::combat::airburst::children(match_->world(), match_->rules(), d);
  }
};

// Keeps the order of the bullets, so that comparing the result checks the number of children and
// their sequence as well as where they aim.
std::vector<projectile::ProjectileTarget> targets_of(const std::vector<FiredBullet>& bullets) {
  std::vector<projectile::ProjectileTarget> out;
  for (const FiredBullet& b : bullets) out.push_back(b.target);
  return out;
}

projectile::ProjectileTarget cell(int x, int y) {
  return projectile::CellTarget{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

// In the map's corner the retail ring still has nine children: those off
// the map aim at the dummy cell; each takes the next native id and carries
// the weapon's payload from the burst point.
TEST_F(AirburstTest, RetailRingInACornerHasNineChildren) {
  build_burst();
  // Read before the burst because the counter is advanced for each child. The counter holds the
  // last id given out, so the first child gets this value plus 1 and the ninth this value plus 9.
  const auto first_id = match_->world().native_unique_ids->value;
  const auto kids = children(burst_at({128, 128, 300}));
  const projectile::ProjectileTarget dummy = projectile::DummyCellTarget{};
  // The ring starts at the neighbour with y - 1, goes round through x + 1, y + 1 and x - 1, and
  // ends with the burst cell itself. From cell (0, 0) the neighbours with a negative x or y are
  // the five dummies, and (1, 0), (1, 1) and (0, 1) are on the map.
  EXPECT_EQ(targets_of(kids), (std::vector<projectile::ProjectileTarget>{dummy, dummy, cell(1, 0), cell(1, 1),
                                                                         cell(0, 1), dummy, dummy, dummy, cell(0, 0)}));
  for (std::size_t i = 0; i < kids.size(); ++i) {
    EXPECT_EQ(kids[i].native_unique_id, static_cast<std::uint32_t>(first_id + 1 + static_cast<std::int32_t>(i)));
    EXPECT_EQ(kids[i].source_id, kFirer);
    EXPECT_EQ(kids[i].source_coord, (projectile::ProjectileCoord{128, 128, 300}));
    // The retail ring launches at 50 and not at the weapon's speed of 40; the Onyx split further
    // down does use the 40. The damage of 15, by contrast, comes from the weapon here too.
    EXPECT_EQ(kids[i].launch_speed, 50);
    EXPECT_EQ(kids[i].payload.base_damage, 15);
    EXPECT_EQ(kids[i].payload.damage_multiplier, 256);
    EXPECT_EQ(match_->world().interner.name(kids[i].payload.warhead), "AP");
  }
}

// Nothing bursts without a stored projectile, a bursting type or a weapon
// that resolves.
TEST_F(AirburstTest, NothingBurstsWithoutItsParts) {
  struct Case {
    const char* what;
    std::function<void(rules::projectile_type::ProjectileType&)> edit;
  };
  // Each edit breaks one link of the chain and leaves the others intact: the type's flag, the
  // weapon's name, and the lookup of that name. An unknown weapon name must end in an empty list
  // and not in a failed lookup.
  const std::vector<Case> cases{
      {"not airburst", [](auto& t) { t.airburst = false; }},
      {"no weapon", [](auto& t) { t.airburst_weapon.reset(); }},
      {"unknown weapon", [](auto& t) { t.airburst_weapon = "Nothing"; }},
  };
  for (const Case& c : cases) {
    build_burst(c.edit);
    EXPECT_TRUE(children(burst_at({2000, 2000, 300})).empty()) << c.what;
  }
  build_burst();
  // The rules are complete again here, but burst_at was not called after the new build, so the id
  // finds no projectile in the store.
  projectile::ProjectileDetonation gone;
  gone.id = kShot;
  EXPECT_TRUE(children(gone).empty());
}

// The Onyx spread: 1.5 takes the burst cell and its eight neighbours row by
// row, 0 the burst cell alone, and a cluster larger than the cells emits one
// child per cell.
TEST_F(AirburstTest, OnyxSpreadAimsAtTheCellsInReach) {
  struct Case {
    double spread;
    std::int32_t cluster;
    std::vector<projectile::ProjectileTarget> expected;
  };
  // The spread is a distance in cells. A diagonal neighbour is about 1.41 away and so lies within
  // 1.5, while the next cell along a row is 2 away and does not. The cluster then limits the list
  // from its front: 3 keeps the first row, 40 cannot go beyond the nine cells, and 0 leaves
  // nothing.
  const std::vector<Case> cases{
      {1.5,
       9,
       {cell(6, 6), cell(7, 6), cell(8, 6), cell(6, 7), cell(7, 7), cell(8, 7), cell(6, 8), cell(7, 8), cell(8, 8)}},
      {1.5, 3, {cell(6, 6), cell(7, 6), cell(8, 6)}},
      {1.5,
       40,
       {cell(6, 6), cell(7, 6), cell(8, 6), cell(6, 7), cell(7, 7), cell(8, 7), cell(6, 8), cell(7, 8), cell(8, 8)}},
      {0.0, 4, {cell(7, 7)}},
      {1.5, 0, {}},
  };
  for (const Case& c : cases) {
    build_burst(
        [&](auto& t) {
          t.cluster = c.cluster;
          t.onyx_ext.airburst_spread = tank_field::real(c.spread);
        },
        true);
    // The offset of 100 places the burst inside cell 7 but away from its centre, and the expected
    // cells are still grouped evenly around (7, 7).
    EXPECT_EQ(targets_of(children(burst_at({7 * 256 + 100, 7 * 256 + 100, 300}))), c.expected)
        << c.spread << " " << c.cluster;
  }
}

// Splitting with nothing in reach fills the cluster with random cells
// within three cells; with full retarget accuracy every child keeps the
// detonation's target.
TEST_F(AirburstTest, OnyxSplitsFillWithNearbyCellsOrKeepTheTarget) {
  build_burst(
      [](auto& t) {
        t.cluster = 5;
        t.onyx_ext.splits = true;
      },
      true);
  // The cells are drawn at random, so the test holds only what is certain: exactly five children,
  // each aimed at a cell, and each at most 3 away from cell 10 on either axis.
  const auto kids = children(burst_at({10 * 256 + 128, 10 * 256 + 128, 300}));
  ASSERT_EQ(kids.size(), 5u);
  for (const FiredBullet& b : kids) {
    const auto* c = std::get_if<projectile::CellTarget>(&b.target);
    ASSERT_NE(c, nullptr);
    EXPECT_LE(std::abs(c->rx - 10), 3);
    EXPECT_LE(std::abs(c->ry - 10), 3);
    EXPECT_EQ(b.launch_speed, 40);
  }

  build_burst(
      [](auto& t) {
        t.cluster = 4;
        t.onyx_ext.splits = true;
        t.onyx_ext.retarget_accuracy = tank_field::real(1.0);
      },
      true);
  // The tank has to be added after build_burst, which sets up a new match. With an accuracy of 1.0
  // the four children all keep entity 20 as their target, so no cells are drawn for them.
  tank(20, {12, 12}, "Beta");
  const auto kept = children(burst_at({10 * 256, 10 * 256, 300}, projectile::EntityTarget{20}));
  EXPECT_EQ(targets_of(kept), std::vector<projectile::ProjectileTarget>(4, projectile::EntityTarget{20}));
}

// Stands in for the systems that area damage calls on. Owners count as allied only with
// themselves, and deletion requests are dropped, so the detonation tests look only at projectiles
// and the random generator.
class QuietNeighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  bool allied(const sim::world::Simulation&, sim::intern::InternedId a, sim::intern::InternedId b) override {
    return a == b;
  }
  void queue_deletion(sim::world::Simulation&, std::uint8_t, std::uint64_t) override {}
};

// The detonation commit admits the children of a bursting projectile into
// the store, aimed at their cells, and a burst is not repeated.
TEST_F(AirburstTest, DetonationAdmitsTheChildren) {
  // The cluster of 3 is there to be ignored. The ring still has its nine children, neither cut
  // down to three nor repeated into twenty-seven.
  build_burst([](auto& t) { t.cluster = 3; });
  sim::world::Simulation& world = match_->world();
  const auto d = burst_at({7 * 256 + 128, 7 * 256 + 128, 300});
  const sim::combat::detonation::DetonationFacts facts{.projectile = kShot,
                                                       .source = kFirer,
                                                       .projectile_type = world.interner.intern("Burster"),
                                                       .warhead = world.interner.intern("AP"),
                                                       .x = d.coord.x,
                                                       .y = d.coord.y,
                                                       .z = d.coord.z};
  sim::combat::receiver_run::ReceiverRun run;
  QuietNeighbours neighbours;
  sim::combat::detonation::commit_projectiles(world, run, std::span(&facts, 1), match_->rules(), neighbours);
  std::vector<projectile::ProjectileTarget> admitted;
  for (const auto& [id, p] : world.substrate.projectiles.iter()) {
    // The bursting shot itself may still be in the store after the commit, so it is left out by
    // its id. What remains must come out in the order of the ring, which means the store walks the
    // children as they were created.
    if (id != kShot) admitted.push_back(p.target);
  }
  EXPECT_EQ(admitted,
            (std::vector<projectile::ProjectileTarget>{cell(7, 6), cell(8, 6), cell(8, 7), cell(8, 8), cell(7, 8),
                                                       cell(6, 8), cell(6, 7), cell(6, 6), cell(7, 7)}));
}

// A cluster's repetitions after the first draw their points from the
// scenario generator; a single detonation draws nothing.
TEST_F(AirburstTest, ClusterRepetitionsAfterTheFirstDrawTheirPoints) {
  for (const std::int32_t cluster : {1, 3}) {
    // With airburst off, the cluster means repeated detonations of the same shot instead of
    // children. The match is built again for each value, so the second round does not start from a
    // generator that the first one has moved on.
    build_burst([&](auto& t) {
      t.airburst = false;
      t.cluster = cluster;
    });
    sim::world::Simulation& world = match_->world();
    const auto d = burst_at({7 * 256 + 128, 7 * 256 + 128, 0});
    const sim::combat::detonation::DetonationFacts facts{.projectile = kShot,
                                                         .source = kFirer,
                                                         .projectile_type = world.interner.intern("Burster"),
                                                         .warhead = world.interner.intern("AP"),
                                                         .x = d.coord.x,
                                                         .y = d.coord.y};
    // A copy taken before the commit. Comparing whole generator states notices even a draw whose
    // value had no visible effect, which matters because an extra draw would shift every later
    // random result.
    const sim::rng::SimRng before = world.scenario_rng;
    sim::combat::receiver_run::ReceiverRun run;
    QuietNeighbours neighbours;
    sim::combat::detonation::commit_projectiles(world, run, std::span(&facts, 1), match_->rules(), neighbours);
    EXPECT_EQ(world.scenario_rng.same_state_as(before), cluster == 1) << cluster;
  }
}

// A splitting type bursts once however large its cluster.
TEST_F(AirburstTest, ASplittingTypeIsNotRepeated) {
  // The count is worked out from the type's rules and the facts alone, so no shot has to be
  // stored. The cluster of 5 already sets the number of children for a splitting type; repeating
  // as well would multiply it.
  build_burst(
      [](auto& t) {
        t.airburst = false;
        t.cluster = 5;
        t.onyx_ext.splits = true;
      },
      true);
  sim::world::Simulation& world = match_->world();
  const sim::combat::detonation::DetonationFacts facts{
      .projectile = kShot, .projectile_type = world.interner.intern("Burster"), .warhead = world.interner.intern("AP")};
  EXPECT_EQ(sim::combat::detonation::repetitions(facts, match_->rules(), world.interner), 1);
}

// The scatter tables re-derived from their rule, the four axis entries
// aside.
TEST(InvisoScatterTest, TablesFollowTheirRule) {
  namespace is = sim::combat::inviso_scatter;
  // The cast to float rounds to the nearest value, which may lie further from zero than the
  // double. In that case one step back toward zero gives the truncated value. The bits are
  // returned so that the comparison is exact and tells 0 from -0.
  const auto toward_zero = [](double v) {
    auto f = static_cast<float>(v);
    if (std::abs(static_cast<double>(f)) > std::abs(v)) f = std::nextafter(f, 0.0f);
    return std::bit_cast<std::uint32_t>(f);
  };
  // The 256 entries cover a full turn, so entry 64 is a quarter of it. The table called
  // kCosineSamples follows the sine of the angle and kSineSamples the cosine; code that uses them
  // has to keep to that pairing.
  for (int k = 0; k < 256; ++k) {
    const double angle = 2.0 * 3.14159265358979323846 * k / 256.0;
    // At these two entries the sine crosses zero, and the stored value does not follow from the
    // rule. They are compared bit for bit after the loop, as are entries 64 and 192 of the other
    // table.
    if (k != 0 && k != 128) {
      EXPECT_EQ(is::kCosineSamples[k], toward_zero(std::sin(angle))) << k;
    }
    if (k != 64 && k != 192) {
      EXPECT_EQ(is::kSineSamples[k], toward_zero(std::cos(angle))) << k;
    }
  }
  EXPECT_EQ(is::kCosineSamples[0], 0x250D3000u);
  EXPECT_EQ(is::kCosineSamples[128], 0xA58D3000u);
  EXPECT_EQ(is::kSineSamples[64], 0u);
  EXPECT_EQ(is::kSineSamples[192], 0x250D3000u);
}

// A frozen generator points to negative y; a point moved off the map comes
// back unchanged, one just below 0 still counts as cell 0; the snap centres
// the cell.
TEST(InvisoScatterTest, MovesOnTheMapOnly) {
  namespace is = sim::combat::inviso_scatter;
  struct Case {
    std::int32_t x, y, distance;
    bool snap;
    std::pair<std::int32_t, std::int32_t> expected;
  };
  // A y of 100 moved by 300 gives -200, and -200 / 256 is 0 in integer division, so the point is
  // kept. Moved by 400 it gives -300, which is cell -1, and the start comes back. Snapping turns
  // 5000 into 19 * 256 + 128 = 4992 and 4700 into 4736.
  const std::vector<Case> cases{
      {5000, 5000, 300, false, {5000, 4700}},
      {5000, 100, 300, false, {5000, 100 - 300}},
      {5000, 100, 400, false, {5000, 100}},
      {5000, 5000, 300, true, {5000 / 256 * 256 + 128, 4700 / 256 * 256 + 128}},
  };
  for (const Case& c : cases) {
    sim::rng::SimRng frozen(1);
    // Disabling the generator fixes the direction, which makes the expected points exact numbers.
    frozen.set_disabled(1);
    EXPECT_EQ(is::random_direction_coord(512, frozen, c.x, c.y, c.distance, c.snap), c.expected) << c.y << c.distance;
  }
  // With 0 as the first argument no moved point counts as being on the map, so the start is
  // returned even though this generator is free to pick a direction.
  sim::rng::SimRng live(3);
  EXPECT_EQ(is::random_direction_coord(0, live, 700, 900, 300, false),
            (std::pair<std::int32_t, std::int32_t>{700, 900}));
}

}  // namespace
