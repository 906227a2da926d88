// A firer whose weapon launches it with its shot: it leaves the map with
// the shell, the shell carries it as its source, and where the shell lands
// the firer takes hold of its victim, the same on every road of the object
// pass.

#include "sim/combat/limbo_launch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/projectile_type.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/game_entity/combat/parasite.h"
#include "sim/parallel/worker_pool.h"
#include "sim/projectile/launch_record.h"
#include "sim/projectile/store.h"
#include "tank_field_support.h"

namespace {

using sim::combat::attack_target::EntityTarget;
using sim::world::Simulation;
namespace limbo_launch = sim::combat::limbo_launch;

constexpr std::uint64_t kFirer = 5;
constexpr std::uint64_t kBystander = 6;
constexpr std::uint64_t kVictim = 20;
constexpr std::int32_t kSleep = 0;
constexpr std::int32_t kGuard = 5;

class LimboLaunchTest : public tank_field::TankFieldTest {
 protected:
  // The cannon fires a "Seeker" shell; `parasite` makes its warhead a
  // parasite's, `launch` makes the weapon launch its firer.
  void build_launcher(bool parasite, bool launch = true) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      for (auto& w : rules.warheads) w.parasite = parasite;
      for (auto& w : rules.weapons) {
        w.limbo_launch = launch;
        w.projectile = "Seeker";
        w.speed = 20;
      }
      rules::projectile_type::ProjectileType shell;
      shell.name = "Seeker";
      shell.rot = 10;
      shell.firers_palette = true;
      rules.projectiles.push_back(shell);
      rules.projectile_names.insert_or_assign("Seeker", rules.issue<rules::ruleset::ProjectileHandle>(0));
    });
    match_->world().native_unique_ids.emplace();
  }

  // A guarding tank; a sleeping one acquires no target of its own.
  sim::entity_store::GameEntity& fighter(std::uint64_t id, tank_field::Cell at, std::string_view owner,
                                         bool guards = false) {
    auto& e = tank(id, at, owner);
    e.mission.current = guards ? kGuard : kSleep;
    e.in_playfield.value = true;
    e.parasite.class_ = std::make_unique<sim::combat::parasite::ParasiteState>();
    match_->world().logic.join(id);
    return e;
  }

  // The firer aims at the victim three cells off; a bystander of its house
  // takes its turns right behind it in the logic list. With `all_guard` the
  // others guard too (and the victim may fire back).
  void set_up_fight(bool all_guard = false) {
    fighter(kFirer, {10, 7}, "Alpha", true).attack_target.target = EntityTarget{kVictim};
    fighter(kBystander, {4, 4}, "Alpha", all_guard);
    fighter(kVictim, {10, 10}, "Beta", all_guard);
  }

  const sim::entity_store::GameEntity* get(std::uint64_t id) { return match_->world().substrate.store.get(id); }

  // The shell whose source is the id, when one flies.
  const sim::projectile::Projectile* shell_of(std::uint64_t source) {
    for (const auto& [id, p] : match_->world().substrate.projectiles.iter()) {
      if (p.source_id == source) return &p;
    }
    return nullptr;
  }

  void advance() {
    auto advanced = match_->world().advance_app_frame({}, match_->rules(), 0, false, {});
    ASSERT_TRUE(advanced) << advanced.error().message();
  }
};

// The frame the shell leaves, the firer is off the map, locked for 20
// frames, and the shell carries it with its house; the shell lands and the
// firer holds its victim from inside it.
TEST_F(LimboLaunchTest, TheFirerFliesWithItsShellAndTakesHoldOfItsVictim) {
  build_launcher(true);
  set_up_fight();
  std::optional<std::uint32_t> launched_at;
  bool carried = false;
  for (int frame = 0; frame < 120 && !get(kVictim)->parasite.eater; ++frame) {
    advance();
    if (launched_at || !get(kFirer)->in_limbo()) continue;
    launched_at = match_->world().session.binary_frame;
    const auto* shell = shell_of(kFirer);
    ASSERT_NE(shell, nullptr);
    const auto alpha = match_->world().interner.intern("Alpha");
    EXPECT_EQ(shell->firer_house, alpha);
    EXPECT_EQ(shell->helios_firer_house, alpha);
    EXPECT_TRUE(match_->world().logic.membership(kFirer) == std::nullopt);
    const std::uint32_t lock = get(kFirer)->parasite.launch_lock;
    EXPECT_GE(lock, 20u);
    EXPECT_LE(lock, *launched_at + 20);
    carried = true;
  }
  ASSERT_TRUE(carried);
  ASSERT_EQ(get(kVictim)->parasite.eater, kFirer);
  EXPECT_EQ(get(kFirer)->parasite.class_->victim, kVictim);
  EXPECT_TRUE(get(kFirer)->in_limbo());
  EXPECT_EQ(get(kFirer)->position.rx, get(kVictim)->position.rx);
  EXPECT_EQ(get(kFirer)->position.ry, get(kVictim)->position.ry);
}

// A shell that launches nothing still takes its firer's houses when it is
// admitted: the construction scheme runs on every admission.
TEST_F(LimboLaunchTest, EveryAdmittedShellTakesItsFirersHouses) {
  build_launcher(false, false);
  set_up_fight();
  const sim::projectile::Projectile* shell = nullptr;
  for (int frame = 0; frame < 60 && shell == nullptr; ++frame) {
    advance();
    shell = shell_of(kFirer);
  }
  ASSERT_NE(shell, nullptr);
  const auto alpha = match_->world().interner.intern("Alpha");
  EXPECT_EQ(shell->firer_house, alpha);
  EXPECT_EQ(shell->helios_firer_house, alpha);
  EXPECT_FALSE(get(kFirer)->in_limbo());
}

// A launch needs a parasite warhead and the shot's bullet: without either
// (a shot is not admitted without a native-id cursor) the firer stays on the
// map.
TEST_F(LimboLaunchTest, NoParasiteWarheadOrNoBulletLeavesTheFirerOnTheMap) {
  struct Case {
    std::string_view name;
    bool parasite;
    bool cursor;
  };
  for (const Case& c : {Case{"no parasite warhead", false, true}, Case{"no bullet", true, false}}) {
    build_launcher(c.parasite);
    if (!c.cursor) match_->world().native_unique_ids.reset();
    set_up_fight();
    bool fired = false;
    for (int frame = 0; frame < 60; ++frame) {
      advance();
      fired = fired || shell_of(kFirer) != nullptr;
      ASSERT_FALSE(get(kFirer)->in_limbo()) << c.name << " frame " << frame;
    }
    EXPECT_EQ(fired, c.cursor) << c.name;
    EXPECT_FALSE(get(kVictim)->parasite.eater) << c.name;
  }
}

// The finish with its own visuals: a refused concealment stops the launch
// after the lock; mode 0 only locks; a warhead that is not a parasite's
// changes nothing.
TEST_F(LimboLaunchTest, TheFinishLocksAndLaunchesOnlyAsItsModeAndVisualsSay) {
  class Visuals final : public limbo_launch::LaunchVisuals {
   public:
    bool conceal = true;
    std::vector<std::uint64_t> shapes;
    bool conceal_particle_system(Simulation&, std::uint64_t) override { return conceal; }
    void unlimbo_alpha_shape(Simulation&, std::uint64_t projectile) override { shapes.push_back(projectile); }
  };
  struct Case {
    std::string_view name;
    bool parasite;
    std::uint8_t mode;
    bool conceal;
    std::uint32_t lock;
    std::uint64_t source;
  };
  constexpr std::uint64_t kShell = 90;
  for (const Case& c :
       {Case{"a launch", true, 1, true, 120, kFirer}, Case{"mode 0", true, 0, true, 120, 0},
        Case{"concealment refused", true, 1, false, 120, 0}, Case{"no parasite warhead", false, 1, true, 0, 0}}) {
    build_launcher(c.parasite);
    set_up_fight();
    Simulation& world = match_->world();
    sim::projectile::ProjectilePayload payload;
    payload.projectile_type = world.interner.intern("Seeker");
    world.substrate.projectiles.construct(kShell, 1, 0, 0, sim::projectile::EntityTarget{kVictim}, payload);
    Visuals visuals;
    visuals.conceal = c.conceal;
    const limbo_launch::LaunchFacts facts{.target_present = true, .target_id = kVictim, .bullet = kShell};
    limbo_launch::finish_limbo_launch(world, match_->rules(), kFirer, match_->rules().weapons[0], facts, c.mode, 100,
                                      visuals);
    EXPECT_EQ(get(kFirer)->parasite.launch_lock, c.lock) << c.name;
    EXPECT_EQ(world.substrate.projectiles.get(kShell)->source_id, c.source) << c.name;
    const bool launched = c.source != 0;
    EXPECT_EQ(visuals.shapes, launched ? std::vector<std::uint64_t>{kShell} : std::vector<std::uint64_t>{}) << c.name;
    EXPECT_EQ(world.logic.membership(kShell).has_value(), launched) << c.name;
  }
}

// The construction scheme: the firer's house always as the extension's
// firer house, and as the firer house only for a FirersPalette type; a
// firer that is gone leaves both empty.
TEST_F(LimboLaunchTest, TheBulletSchemeTakesTheFirersHouseAsItsTypeSays) {
  struct Case {
    std::string_view name;
    bool palette;
    std::uint64_t source;
    bool firer_house;
    bool helios_house;
  };
  constexpr std::uint64_t kShell = 90;
  for (const Case& c : {Case{"palette", true, kFirer, true, true}, Case{"no palette", false, kFirer, false, true},
                        Case{"firer gone", true, 77, false, false}}) {
    build_launcher(true);
    set_up_fight();
    Simulation& world = match_->world();
    for (auto& p : rules_->projectiles) p.firers_palette = c.palette;
    sim::projectile::ProjectilePayload payload;
    payload.projectile_type = world.interner.intern("Seeker");
    world.substrate.projectiles.construct(kShell, 1, 0, c.source, sim::projectile::CellTarget{3, 3}, payload);
    sim::projectile::construct_bullet_scheme(world, match_->rules(), kShell);
    const auto* p = world.substrate.projectiles.get(kShell);
    const auto alpha = world.interner.intern("Alpha");
    EXPECT_EQ(p->firer_house, c.firer_house ? std::optional(alpha) : std::nullopt) << c.name;
    EXPECT_EQ(p->helios_firer_house, c.helios_house ? std::optional(alpha) : std::nullopt) << c.name;
  }
}

// The launch takes the firer off the logic list during its own turn, so
// the serial pass passes over the entry behind it that frame. The batched
// pass takes the serial walk while a firer that may launch itself is on the
// list: both roads, at 0, 1 and 3 helpers, give the same state every frame.
TEST_F(LimboLaunchTest, EveryRoadOfTheObjectPassGivesTheSameHashesAtEveryHelperCount) {
  struct Road {
    std::uint8_t serial_path;
    std::size_t helpers;
  };
  auto play = [&](Road road) {
    auto pool = sim::parallel::WorkerPool::build({.threads = 3});
    EXPECT_TRUE(pool);
    sim::parallel::PoolOverride use(**pool, road.helpers, sim::parallel::Dispatch::Always);
    build_launcher(true);
    match_->world().separate_turn_streams(true);
    match_->world().serial_path = road.serial_path;
    set_up_fight(true);
    std::vector<std::uint64_t> hashes;
    bool launched = false;
    for (int frame = 0; frame < 90; ++frame) {
      advance();
      const auto* firer = get(kFirer);
      launched = launched || (firer != nullptr && firer->in_limbo());
      Simulation copy = match_->world().clone();
      copy.serial_path = 0;
      hashes.push_back(copy.state_hash());
    }
    EXPECT_TRUE(launched) << int{road.serial_path} << ", " << road.helpers << " helpers";
    return hashes;
  };
  const std::vector<std::uint64_t> serial = play({1, 0});
  for (const std::uint8_t serial_path : {std::uint8_t{1}, std::uint8_t{0}}) {
    for (const std::size_t helpers : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
      const std::vector<std::uint64_t> road = play({serial_path, helpers});
      ASSERT_EQ(road.size(), serial.size());
      for (std::size_t frame = 0; frame < road.size(); ++frame) {
        ASSERT_EQ(road[frame], serial[frame]) << int{serial_path} << ", " << helpers << " helpers, frame " << frame;
      }
    }
  }
}

}  // namespace
