// Onyx shots at a garrisoned building reach its occupants: the occupant the
// scenario generator picks dies at once or takes a share of the damage by
// its armour, a killed occupant leaves the list, the fire index stays inside
// it and the shot's own damage is spent.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "rules/onyx_building_type.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/detonation.h"
#include "sim/combat/garrison_damage.h"
#include "sim/combat/receiver_run.h"
#include "sim/projectile/store.h"
#include "tank_field_support.h"

namespace {

namespace projectile = sim::projectile;
namespace detonation = sim::combat::detonation;
namespace garrison_damage = sim::combat::garrison_damage;

constexpr std::uint64_t kFirer = 5;
constexpr std::uint64_t kHall = 30;
constexpr std::uint64_t kFirstGuard = 40;
// The light armour, against which AP deals half.
constexpr std::uint32_t kLight = 3;

using tank_field::centre;

rules::saved_real::Real64 real64(double v) {
  return rules::saved_real::Real64::from_bits(std::bit_cast<std::uint64_t>(v));
}

// The garrison as a list per building, with what the occupants' leaving
// asked for.
class Garrison final : public garrison_damage::GarrisonOccupants {
 public:
  struct Held {
    std::vector<std::uint64_t> ids;
    std::int32_t fire_index = 0;
  };
  std::map<std::uint64_t, Held> held;
  std::vector<std::string> calls;

  std::vector<std::uint64_t> ids(const sim::world::Simulation&, std::uint64_t building) const override {
    const auto found = held.find(building);
    return found != held.end() ? found->second.ids : std::vector<std::uint64_t>{};
  }
  std::int32_t fire_index(const sim::world::Simulation&, std::uint64_t building) const override {
    return held.at(building).fire_index;
  }
  void set_fire_index(sim::world::Simulation&, std::uint64_t building, std::int32_t index) override {
    held.at(building).fire_index = index;
  }
  void remove_expired(sim::world::Simulation&, std::uint64_t building, std::uint64_t occupant) override {
    auto& ids = held.at(building).ids;
    if (const auto at = std::find(ids.begin(), ids.end(), occupant); at != ids.end()) ids.erase(at);
  }
  void garrison_left(sim::world::Simulation&, std::uint64_t, std::uint64_t occupant) override {
    calls.push_back("left " + std::to_string(occupant));
  }
  void remove_without_exit(sim::world::Simulation&, std::uint64_t occupant) override {
    calls.push_back("removed " + std::to_string(occupant));
  }
  void refresh_spatial_threat(sim::world::Simulation&, std::uint64_t) override { calls.push_back("threat"); }
  void eval_raid_status(sim::world::Simulation&, std::uint64_t) override { calls.push_back("raid"); }
};

class Neighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  explicit Neighbours(Garrison& garrison) : garrison_(garrison) {}
  bool allied(const sim::world::Simulation&, sim::intern::InternedId a, sim::intern::InternedId b) override {
    return a == b;
  }
  void queue_deletion(sim::world::Simulation&, std::uint8_t, std::uint64_t) override {}
  garrison_damage::GarrisonOccupants* garrison_occupants() override { return &garrison_; }

 private:
  Garrison& garrison_;
};

struct Hall {
  double pass_through = 1.0;
  double fatal_rate = 0;
  double damage_multiplier = 0.5;
  bool onyx = true;
};

class GarrisonDamageTest : public tank_field::TankFieldTest {
 protected:
  // A hall at (10, 10) with guards of light armour inside, AP at half
  // against them.
  void build_hall(const Hall& h, const std::vector<std::int32_t>& guards) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.onyx_plays = h.onyx;
      rules.warheads[0].verses[kLight] = tank_field::real(0.5);
      auto& hall = wall_field::add_type(rules, rules::object_type::ObjectCategory::Building, "HALL", 500, 0);
      rules::onyx_building_type::BuildingTypeExtRules ext;
      ext.uc_pass_through = real64(h.pass_through);
      ext.uc_fatal_rate = real64(h.fatal_rate);
      ext.uc_damage_multiplier = real64(h.damage_multiplier);
      rules::object_type::ObjectType::bind_building_type_ext(hall, ext);
      auto& guard = wall_field::add_type(rules, rules::object_type::ObjectCategory::Infantry, "GUARD", 100, 4);
      guard.role.armor_id = rules::armor::ArmorId::from_index(kLight);
    });
    sim::world::Simulation& world = match_->world();
    tank(kFirer, {3, 3}, "Alpha");
    auto& hall =
        live_object::add(world, kHall, sim::entity_store::EntityCategory::Structure, world.interner.intern("Beta"));
    hall.type_ref = world.interner.intern("HALL");
    hall.health.current = 500;
    hall.position.put_world_xy(wall_field::in_cell({10, 10}));
    auto& held = garrison_.held[kHall];
    for (std::size_t i = 0; i < guards.size(); ++i) {
      const std::uint64_t id = kFirstGuard + i;
      auto& guard =
          live_object::add(world, id, sim::entity_store::EntityCategory::Infantry, world.interner.intern("Beta"), true);
      guard.type_ref = world.interner.intern("GUARD");
      guard.health.current = guards[i];
      guard.infantry.emplace();
      held.ids.push_back(id);
    }
    held.fire_index = static_cast<std::int32_t>(guards.size()) - 1;
  }

  // A shell of 100 stored on the hall's centre, or `offset` leptons off it,
  // detonating there.
  detonation::CombatEmit shoot(std::uint64_t shell, std::int32_t offset = 0) {
    sim::world::Simulation& world = match_->world();
    projectile::Projectile p;
    p.id = shell;
    p.source_id = kFirer;
    p.target = projectile::EntityTarget{kHall};
    p.position = {centre(10) + offset, centre(10), 0};
    p.payload.warhead = world.interner.intern("AP");
    p.payload.base_damage = 100;
    world.substrate.projectiles.insert(p);
    const detonation::DetonationFacts facts{.projectile = shell,
                                            .source = kFirer,
                                            .warhead = p.payload.warhead,
                                            .base_damage = 100,
                                            .x = p.position.x,
                                            .y = p.position.y,
                                            .z = 0,
                                            .target = kHall,
                                            .aimed = p.target};
    sim::combat::receiver_run::ReceiverRun run;
    Neighbours neighbours(garrison_);
    return detonation::commit_projectiles(world, run, std::span(&facts, 1), match_->rules(), neighbours);
  }

  std::int32_t health(std::uint64_t id) const { return match_->world().substrate.store.get(id)->health.current; }
  std::int32_t multiplier(std::uint64_t shell) const {
    return match_->world().substrate.projectiles.get(shell)->payload.damage_multiplier;
  }

  Garrison garrison_;
};

// Shell after shell at three guards: each shell's occupant is the scenario
// generator's pick after its pass-through draw, and takes ceil(0.5 × 100)
// halved by its armour; the shell is spent on the occupants, not the hall.
// The guard that dies leaves the list and the fire index comes back inside.
TEST_F(GarrisonDamageTest, TheDrawnOccupantTakesItsShareUntilOneDies) {
  build_hall({}, {100, 60, 80});
  std::map<std::uint64_t, std::int32_t> expected{{40, 100}, {41, 60}, {42, 80}};
  std::vector<std::uint64_t> inside{40, 41, 42};
  std::uint64_t shell = 90;
  while (inside.size() == 3) {
    ASSERT_LT(shell, 120u) << "no guard died";
    auto rng = match_->world().clone_scenario_rng();
    rng.next_range_i32_inclusive(1, std::numeric_limits<std::int32_t>::max());
    const std::uint64_t hit = inside[static_cast<std::size_t>(rng.next_range_i32_inclusive(0, 2))];
    expected[hit] -= 25;
    if (expected[hit] <= 0) inside.erase(std::find(inside.begin(), inside.end(), hit));

    const auto emit = shoot(shell);
    for (const auto& [id, left] : expected) {
      if (left > 0) {
        EXPECT_EQ(health(id), left) << "guard " << id << " after shell " << shell;
      }
    }
    EXPECT_EQ(garrison_.held[kHall].ids, inside) << shell;
    EXPECT_EQ(multiplier(shell), 0) << shell;
    ASSERT_EQ(emit.receivers.size(), 1u);
    EXPECT_EQ(std::get<sim::combat::combat_aoe::ObjectReceiver>(emit.receivers[0]).target, hit);
    if (inside.size() == 2) {
      // Died of the hit: its body goes through the death handling.
      EXPECT_EQ(emit.death.uninit, std::vector<std::uint64_t>{hit});
    }
    ++shell;
  }
  EXPECT_EQ(garrison_.held[kHall].fire_index, 0);
  EXPECT_EQ(garrison_.calls, std::vector<std::string>(shell - 90, "raid"));
}

// Whether a shell reaches the occupant of a one-guard hall, and how.
TEST_F(GarrisonDamageTest, PassThroughFatalRateAndReach) {
  struct Case {
    std::string name;
    Hall hall;
    std::int32_t offset;
    bool reached;
    bool killed;
  };
  const std::vector<Case> cases{
      {"passes and hurts", {}, 0, true, false},
      {"within 64 leptons of the hall", {}, 63 + 2 * 64, true, false},
      {"further off", {}, 64 + 2 * 64, false, false},
      {"no pass-through", {.pass_through = 0}, 0, false, false},
      {"never passes below the smallest draw", {.pass_through = 1.0 / 4294967296.0}, 0, false, false},
      {"fatal", {.fatal_rate = 1.0}, 0, true, true},
      {"the retail rules", {.fatal_rate = 1.0, .onyx = false}, 0, false, false},
  };
  for (const Case& c : cases) {
    garrison_ = {};
    build_hall(c.hall, {100});
    const auto emit = shoot(90, c.offset);
    EXPECT_EQ(multiplier(90), c.reached ? 0 : 256) << c.name;
    EXPECT_EQ(health(kFirstGuard), c.reached && !c.killed ? 75 : 100) << c.name;
    const std::vector<std::uint64_t> inside =
        c.killed ? std::vector<std::uint64_t>{} : std::vector<std::uint64_t>{kFirstGuard};
    EXPECT_EQ(garrison_.held[kHall].ids, inside) << c.name;
    std::vector<std::string> calls;
    if (c.killed) calls = {"left 40", "removed 40", "threat"};
    if (c.reached) calls.push_back("raid");
    EXPECT_EQ(garrison_.calls, calls) << c.name;
    // A guard killed at once is announced lost; its body is the garrison's
    // to remove.
    EXPECT_EQ(emit.death.unit_lost.size(), c.killed ? 1u : 0u) << c.name;
    EXPECT_TRUE(emit.death.uninit.empty()) << c.name;
  }
}

TEST(OccupantDamageTest, RoundsUpAndSaturates) {
  EXPECT_EQ(garrison_damage::occupant_damage(0.5, 101), 51);
  EXPECT_EQ(garrison_damage::occupant_damage(1.0, 100), 100);
  EXPECT_EQ(garrison_damage::occupant_damage(0.5, -101), -50);
  EXPECT_EQ(garrison_damage::occupant_damage(1e12, 100), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(garrison_damage::occupant_damage(-1e12, 100), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
