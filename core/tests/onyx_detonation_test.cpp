// The detonation commit on the tank field: the damage of the projectile as
// the store holds it now, and the Onyx warhead effects (the ion ripples at
// the impact point, a permanent mind control taking the place of the area
// damage).

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "rules/warhead_type.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/detonation.h"
#include "sim/combat/onyx_warhead_effects.h"
#include "sim/combat/receiver_run.h"
#include "sim/projectile/store.h"
#include "tank_field_support.h"

namespace {

namespace projectile = sim::projectile;
namespace detonation = sim::combat::detonation;

constexpr std::uint64_t kShot = 90;
constexpr std::uint64_t kFirer = 5;
constexpr std::uint64_t kVictim = 20;

using tank_field::centre;

class Takeovers final : public sim::combat::onyx_warhead_effects::PermanentMindControl {
 public:
  explicit Takeovers(bool succeeds) : succeeds_(succeeds) {}
  std::vector<std::pair<std::uint64_t, sim::intern::InternedId>> asked;
  bool apply(sim::world::Simulation&, const rules::ruleset::RuleSet&, std::uint64_t victim,
             sim::intern::InternedId house) override {
    asked.emplace_back(victim, house);
    return succeeds_;
  }

 private:
  bool succeeds_;
};

class Neighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  explicit Neighbours(sim::combat::onyx_warhead_effects::PermanentMindControl* control) : control_(control) {}
  bool allied(const sim::world::Simulation&, sim::intern::InternedId a, sim::intern::InternedId b) override {
    return a == b;
  }
  void queue_deletion(sim::world::Simulation&, std::uint8_t, std::uint64_t) override {}
  sim::combat::onyx_warhead_effects::PermanentMindControl* permanent_mind_control() override { return control_; }

 private:
  sim::combat::onyx_warhead_effects::PermanentMindControl* control_;
};

class OnyxDetonationTest : public tank_field::TankFieldTest {
 protected:
  void build_onyx(const std::function<void(rules::onyx_warhead::OnyxWarheadRules&)>& edit) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.onyx_plays = true;
      for (auto& w : rules.warheads) {
        if (w.name != "AP") continue;
        w.onyx_combat_rules.emplace();
        edit(*w.onyx_combat_rules);
      }
    });
  }

  // A shot of the firer at the victim, stored at `at`, detonating at the
  // record's point `point`.
  detonation::DetonationFacts shot(projectile::ProjectileCoord at, projectile::ProjectileCoord point) {
    sim::world::Simulation& world = match_->world();
    projectile::Projectile p;
    p.id = kShot;
    p.source_id = kFirer;
    p.target = projectile::EntityTarget{kVictim};
    p.position = at;
    p.payload.warhead = world.interner.intern("AP");
    p.payload.base_damage = 100;
    world.substrate.projectiles.insert(p);
    return {.projectile = kShot,
            .source = kFirer,
            .warhead = p.payload.warhead,
            .base_damage = 100,
            .x = point.x,
            .y = point.y,
            .z = point.z,
            .target = kVictim,
            .aimed = p.target};
  }

  void commit(const detonation::DetonationFacts& facts, Neighbours& neighbours) {
    sim::combat::receiver_run::ReceiverRun run;
    detonation::commit_projectiles(match_->world(), run, std::span(&facts, 1), match_->rules(), neighbours);
  }
};

// A permanent mind control that takes the victim over replaces the area
// damage; one that fails, or a firer that is gone, leaves the damage.
TEST_F(OnyxDetonationTest, PermanentMindControlTakesThePlaceOfTheDamage) {
  struct Case {
    bool succeeds;
    bool firer;
    std::size_t asked;
    bool damaged;
  };
  const std::vector<Case> cases{{true, true, 1, false}, {false, true, 1, true}, {true, false, 0, true}};
  for (const Case& c : cases) {
    build_onyx([](auto& onyx) { onyx.combat.mind_control_permanent = true; });
    if (c.firer) tank(kFirer, {3, 3}, "Alpha");
    tank(kVictim, {10, 10}, "Beta");
    Takeovers takeovers(c.succeeds);
    Neighbours neighbours(&takeovers);
    const projectile::ProjectileCoord at{centre(10), centre(10), 0};
    commit(shot(at, at), neighbours);
    ASSERT_EQ(takeovers.asked.size(), c.asked) << c.succeeds << c.firer;
    if (c.asked != 0) {
      EXPECT_EQ(takeovers.asked[0].first, kVictim);
      EXPECT_EQ(match_->world().interner.name(takeovers.asked[0].second), "Alpha");
    }
    EXPECT_EQ(match_->world().substrate.store.get(kVictim)->health.current < 300, c.damaged) << c.succeeds << c.firer;
  }
}

// The area damage is the stored projectile's: a neutered one deals none,
// whatever the record carried.
TEST_F(OnyxDetonationTest, TheStoredProjectilesDamageApplies) {
  for (const bool neutered : {false, true}) {
    build({});
    tank(kFirer, {3, 3}, "Alpha");
    tank(kVictim, {10, 10}, "Beta");
    Neighbours neighbours(nullptr);
    const projectile::ProjectileCoord at{centre(10), centre(10), 0};
    const auto facts = shot(at, at);
    if (neutered) match_->world().substrate.projectiles.neuter(kShot);
    commit(facts, neighbours);
    EXPECT_EQ(match_->world().substrate.store.get(kVictim)->health.current < 300, !neutered) << neutered;
  }
}

// An ion-cannon warhead's ripples start at its target when the projectile
// ended within 64 leptons of it, else at the detonation point.
TEST_F(OnyxDetonationTest, RipplesStartAtTheImpactPoint) {
  struct Case {
    std::int32_t offset;
    bool at_target;
  };
  for (const Case& c : {Case{40, true}, Case{200, false}}) {
    build_onyx([](auto& onyx) { onyx.combat.ion_cannon.ripple_radius = 3; });
    tank(kFirer, {3, 3}, "Alpha");
    tank(kVictim, {10, 10}, "Beta");
    Neighbours neighbours(nullptr);
    const projectile::ProjectileCoord at{centre(10) + c.offset, centre(10), 0};
    commit(shot(at, at), neighbours);
    const auto blasts = match_->world().ion_blasts();
    ASSERT_EQ(blasts.size(), 1u) << c.offset;
    const std::int32_t x = c.at_target ? centre(10) : centre(10) + c.offset;
    EXPECT_EQ(blasts[0].coord[0], x) << c.offset;
    EXPECT_EQ(blasts[0].coord[1], centre(10)) << c.offset;
  }
}

}  // namespace
