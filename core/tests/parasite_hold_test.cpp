#include "sim/combat/parasite/hold.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clear_field_support.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/detonation.h"
#include "sim/combat/parasite/grapple.h"
#include "sim/game_entity/combat/parasite.h"
#include "sim/game_entity/saved_codec.h"
#include "sim/game_entity/wire.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/match/match.h"
#include "sim/subsystem_records/bomb.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash_entity.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using sim::combat::attack_target::EntityTarget;
using sim::combat::parasite::GrappleState;
using sim::combat::parasite::ParasiteState;
using sim::entity_store::GameEntity;
using sim::timer::CdTimer;
namespace parasite = sim::combat::parasite;

TEST(ParasiteGrapple, RollIsTheTableSineOfTenthsOfPiTimesAQuarterPi) {
  EXPECT_EQ(parasite::grapple_roll(0, false), 0);
  EXPECT_EQ(parasite::grapple_roll(0, true), 0);
  // Stage 5 is a right angle: the roll is pi/4 as a single, in 16.16.
  EXPECT_EQ(parasite::grapple_roll(5, false), 51472);
  for (std::int32_t stage = 1; stage <= 9; ++stage) {
    const std::int32_t roll = parasite::grapple_roll(stage, false);
    EXPECT_GT(roll, 0) << stage;
    EXPECT_LE(roll, 51472) << stage;
    // The other side's index is truncated the other way through a table of
    // even steps: it mirrors the roll only to within a thousandth of a
    // radian.
    EXPECT_NEAR(parasite::grapple_roll(stage, true), -roll, 80) << stage;
  }
  // Past a half turn the sine, and the roll, change sign.
  EXPECT_LT(parasite::grapple_roll(12, false), 0);
}

TEST(ParasiteGrapple, TheStageClockFinishesAPhaseWhenItsStagePassesNine) {
  struct Case {
    std::int32_t phase;
    std::int32_t frames_per_stage;
  };
  for (const Case c : {Case{0, 3}, Case{1, 3}, Case{2, 4}, Case{3, 4}, Case{4, 4}, Case{7, 4}}) {
    GrappleState g;
    g.phase = c.phase;
    int frames = 0;
    while (!parasite::tick_grapple(g)) {
      ++frames;
      ASSERT_LT(frames, 100) << c.phase;
    }
    EXPECT_EQ(frames + 1, 10 * c.frames_per_stage) << c.phase;
    EXPECT_EQ(g.stage, 10) << c.phase;
    EXPECT_EQ(g.delay, 0) << c.phase;
  }
  EXPECT_EQ(parasite::grapple_frame(2, 3, 4), 80 + 30 + 4);
  EXPECT_EQ(parasite::grapple_frame(4, 7, 9), 160 + 70 + 9);
}

TEST(ParasiteGrapple, SuppressionExitFacingAndCulling) {
  EXPECT_EQ(parasite::suppression_for_damage(100, 40, 500), CdTimer::started(500, 160));
  EXPECT_EQ(parasite::suppression_for_damage(40, 40, 500), std::nullopt);
  EXPECT_EQ(parasite::suppression_for_damage(30, 40, 500), std::nullopt);
  // Wraps rather than overflows.
  EXPECT_EQ(parasite::suppression_for_damage(0x7FFFFFFF, 0, 0)->duration, -2);

  EXPECT_EQ(parasite::exit_facing(0x0000), 0x3FFF);  // north turns east
  EXPECT_EQ(parasite::exit_facing(0x4000), 0x7FFF);  // east turns south
  EXPECT_EQ(parasite::exit_facing(0x8000), 0x4001);  // south turns back east
  EXPECT_EQ(parasite::exit_facing(0xE000), 0xA001);  // north-west, wrapped
  EXPECT_EQ(parasite::direction_step(2), (std::array<std::int32_t, 2>{1, 0}));
  EXPECT_EQ(parasite::direction_step(7), (std::array<std::int32_t, 2>{-1, -1}));

  // Red always culls; yellow only for an elite parasite; green never.
  EXPECT_TRUE(parasite::culls_by_health(0, false));
  EXPECT_FALSE(parasite::culls_by_health(1, false));
  EXPECT_TRUE(parasite::culls_by_health(1, true));
  EXPECT_FALSE(parasite::culls_by_health(2, true));

  // Facing east (angle 0) keeps the offset; facing north turns it onto the
  // other axis.
  const auto east = parasite::rotate_grapple_offset(0x4000, 100, 0);
  EXPECT_NEAR(east[0], 100, 1);
  EXPECT_NEAR(east[1], 0, 1);
  const auto north = parasite::rotate_grapple_offset(0x0000, 100, 0);
  EXPECT_NEAR(north[0], 0, 1);
  EXPECT_NEAR(std::abs(north[1]), 100, 1);
}

TEST(ParasiteDetonation, AWarheadClaimsItsFirstSpecialAction) {
  using Action = sim::projectile::SpecialDetonationAction;
  rules::warhead_type::WarheadType plain;
  EXPECT_EQ(sim::combat::detonation::claimed_action(plain, true), Action::OrdinaryDamage);
  rules::warhead_type::WarheadType gnaw;
  gnaw.parasite = true;
  EXPECT_EQ(sim::combat::detonation::claimed_action(gnaw, false), Action::Parasite);
  gnaw.mind_control = true;
  EXPECT_EQ(sim::combat::detonation::claimed_action(gnaw, false), Action::MindControl);
  rules::warhead_type::WarheadType rocker;
  rocker.direct_rocker = true;
  EXPECT_EQ(sim::combat::detonation::claimed_action(rocker, false), Action::OrdinaryDamage);
  EXPECT_EQ(sim::combat::detonation::claimed_action(rocker, true), Action::DirectRocker);
}

// A clear field of 16 x 16 cells: unarmed tanks, and drones whose jaws put
// them inside their victim.
class ParasiteWorldTest : public clear_field::ClearFieldTest {
 protected:
  static constexpr std::uint64_t kDrone = 3;
  static constexpr std::uint64_t kTank = 4;
  static constexpr std::int32_t kBite = 40;
  static constexpr std::int32_t kBiteRof = 15;

  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    const std::string cells = clear_cells(16);
    loose("field.map", "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + cells);
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules::warhead_type::WarheadType ap;
    ap.name = "AP";
    rules::warhead_type::WarheadType gnaw;
    gnaw.name = "Gnaw";
    gnaw.parasite = true;
    gnaw.paralyzes = 6;
    rules::warhead_type::WarheadType sonic;
    sonic.name = "Sonic";
    sonic.sonic = true;
    rules->warheads = {ap, gnaw, sonic};
    for (std::uint32_t i = 0; i < rules->warheads.size(); ++i) {
      rules->warhead_names.insert_or_assign(rules->warheads[i].name, rules->issue<rules::ruleset::WarheadHandle>(i));
    }
    rules::weapon_type::WeaponType cannon;
    cannon.name = "Cannon";
    cannon.rof = 20;
    cannon.damage = 50;
    cannon.speed = 40;
    cannon.range_leptons = 5 * 256;
    cannon.warhead = "AP";
    cannon.projectile = "Seeker";
    rules::weapon_type::WeaponType jaws = cannon;
    jaws.name = "Jaws";
    jaws.rof = kBiteRof;
    jaws.damage = kBite;
    jaws.warhead = "Gnaw";
    rules->weapons = {cannon, jaws};
    rules->weapon_names.insert_or_assign("Cannon", rules->issue<rules::ruleset::WeaponHandle>(0));
    rules->weapon_names.insert_or_assign("Jaws", rules->issue<rules::ruleset::WeaponHandle>(1));
    rules::projectile_type::ProjectileType seeker;
    seeker.name = "Seeker";
    seeker.rot = 10;
    rules->projectiles.push_back(seeker);
    rules->projectile_names.insert_or_assign("Seeker", rules->issue<rules::ruleset::ProjectileHandle>(0));
    // Unarmed, so that nothing shoots the drone down on its way in.
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "TANK", 300, 8);
    auto& drone = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "DRONE", 100, 8);
    drone.weapon_names[0] = "Jaws";
    drone.behaviour.suppression_threshold = 40;
    rules_ = rules;
  }

  std::unique_ptr<sim::match::Match> match() {
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    EXPECT_TRUE(built) << built.error().message();
    (*built)->world().native_unique_ids.emplace();
    return std::move(*built);
  }

  static GameEntity& unit(sim::match::Match& m, std::uint64_t id, Cell at, std::string_view type, std::int32_t strength,
                          std::string_view owner) {
    sim::world::Simulation& world = m.world();
    sim::world::frame_inputs::FrameInputs inputs{m.rules(), {}, 0, {}};
    auto& e = wall_field::add_vehicle(world, inputs, m.movement(), id, at, type, strength,
                                      rules::locomotor_type::LocomotorKind::Drive);
    e.owner = world.interner.intern(owner);
    e.in_playfield.value = true;
    world.logic.join(id);
    return *world.substrate.store.get_mut(id);
  }

  // The drone, a parasite, aimed at the enemy tank three cells north.
  static void hunt(sim::match::Match& m) {
    auto& drone = unit(m, kDrone, {5, 8}, "DRONE", 100, "Alpha");
    drone.parasite.class_ = std::make_unique<ParasiteState>();
    drone.attack_target.target = EntityTarget{kTank};
    unit(m, kTank, {5, 5}, "TANK", 300, "Beta");
  }

  static const GameEntity& at(const sim::match::Match& m, std::uint64_t id) {
    const GameEntity* e = m.world().substrate.store.get(id);
    if (e == nullptr) ADD_FAILURE() << id << " is gone";
    return *e;
  }

  // Runs the hold's step with the lifecycle through the match's movement.
  template <class Step>
  static void in_hold(sim::match::Match& m, Step&& step) {
    sim::world::frame_inputs::FrameInputs inputs{m.rules(), {}, 0, {}};
    sim::world::movement_wiring::WorldModuleServices services(m.world(), inputs, m.movement());
    const sim::world::lifecycle::UninitContext context{
        .rules = &m.rules(), .effects = &inputs.effects, .marks = &services.foot_mark_host()};
    parasite::ContextSteps steps(context);
    parasite::Hold hold{m.world(), m.rules(), steps};
    step(hold);
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
};

// The drone's shot puts it inside the tank; it bites every rate of fire for
// the jaws' damage until the tank dies, and then comes out beside the wreck
// free of it.
TEST_F(ParasiteWorldTest, AParasiteAttachesBitesEachPeriodAndIsReleasedWhenItsHostDies) {
  auto m = match();
  hunt(*m);
  int frame = 0;
  for (; frame < 120 && !at(*m, kTank).parasite.eater; ++frame) ASSERT_TRUE(m->advance());
  ASSERT_EQ(at(*m, kTank).parasite.eater, kDrone) << "the drone never got in";
  EXPECT_EQ(at(*m, kDrone).parasite.class_->victim, kTank);
  EXPECT_TRUE(at(*m, kDrone).in_limbo());
  EXPECT_FALSE(m->world().logic.membership(kDrone).has_value());
  // The shot itself does no damage: the parasite action takes its place.
  EXPECT_EQ(at(*m, kTank).health.current, 300);

  std::vector<std::pair<int, std::int32_t>> bites;
  std::int32_t health = 300;
  for (; frame < 400 && m->world().substrate.store.get(kTank) != nullptr && at(*m, kTank).health.current > 0; ++frame) {
    ASSERT_TRUE(m->advance());
    const GameEntity* tank = m->world().substrate.store.get(kTank);
    const std::int32_t now = tank != nullptr ? tank->health.current : 0;
    if (now != health) {
      bites.emplace_back(frame, health - now);
      // Each bite paralyses the victim for the warhead's frames.
      // (in the frame just run).
      if (tank != nullptr && now > 0) {
        EXPECT_EQ(tank->parasite.paralysis.duration, 6);
        EXPECT_EQ(tank->parasite.paralysis.start_frame + 1, static_cast<std::int32_t>(m->world().session.binary_frame));
      }
    }
    health = now;
  }
  // 300 strength, 40 a bite: seven bites and the eighth kills.
  ASSERT_EQ(bites.size(), 8u);
  for (std::size_t i = 0; i + 1 < bites.size(); ++i) EXPECT_EQ(bites[i].second, kBite) << i;
  EXPECT_EQ(bites.back().second, 20);
  for (std::size_t i = 1; i < bites.size(); ++i) EXPECT_EQ(bites[i].first - bites[i - 1].first, kBiteRof) << i;

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(m->advance());
  const GameEntity& drone = at(*m, kDrone);
  EXPECT_FALSE(drone.in_limbo());
  EXPECT_GE(drone.health.current, 1);
  EXPECT_FALSE(drone.parasite.class_->victim.has_value());
  EXPECT_FALSE(drone.attack_target.target.has_value());
  EXPECT_TRUE(m->world().logic.membership(kDrone).has_value());
  EXPECT_LE(std::abs(drone.position.rx - 5), 2);
  EXPECT_LE(std::abs(drone.position.ry - 5), 2);
}

// Saved and read back, a hold keeps both of its ends and its timers, and
// each end hashes as it did.
TEST_F(ParasiteWorldTest, AnAttachedHoldRoundTripsThroughTheSavedForm) {
  auto m = match();
  hunt(*m);
  in_hold(*m, [](parasite::Hold& hold) { parasite::attach(hold, kDrone, kTank); });
  auto& drone = *m->world().substrate.store.get_mut(kDrone);
  drone.parasite.class_->suppression = CdTimer::started(12, 34);
  drone.parasite.class_->grapple = GrappleState{.anim = 99, .phase = 2, .stage = 5, .delay = 1, .invalidated = true};
  drone.parasite.launch_lock = 77;
  ASSERT_EQ(at(*m, kTank).parasite.eater, kDrone);

  const sim::bomb::BombList bombs;
  const auto digest = [&](const GameEntity& e) {
    util::state_hasher::StateHasher h;
    sim::world::world_hash::entity::hash_entity_owed(e, {}, bombs, 0, 0, h);
    return h.finish();
  };
  for (const std::uint64_t id : {kDrone, kTank}) {
    const GameEntity& before = at(*m, id);
    auto bytes = util::save_codec::serialize(sim::game_entity::wire::GameEntityWireRef::from_parts(before, {}, 0));
    ASSERT_TRUE(bytes) << bytes.error().message();
    auto read = util::save_codec::deserialize<sim::game_entity::wire::GameEntityWire>(*bytes);
    ASSERT_TRUE(read) << read.error().message();
    auto [after, hot] = std::move(read->value).into_parts();
    EXPECT_EQ(after.parasite, before.parasite) << id;
    EXPECT_EQ(digest(after), digest(before)) << id;
  }
  const auto json = util::save_codec::to_json_text(at(*m, kDrone).parasite);
  ASSERT_TRUE(json);
  auto back = util::save_codec::from_json_text<sim::combat::parasite::FootParasite>(*json);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, at(*m, kDrone).parasite);

  // The hold shows in the hash: an untouched grapple and a held one differ.
  GameEntity untouched = at(*m, kDrone);
  untouched.parasite.class_->grapple = GrappleState{};
  EXPECT_NE(digest(untouched), digest(at(*m, kDrone)));
}

// A hit by another on the victim suppresses the parasite above its
// threshold; a sonic hit drives it out beside the victim, paralysed for
// three rates of fire; a suppressed parasite driven out dies instead, and
// so does one driven out by healing, which suppresses it first.
TEST_F(ParasiteWorldTest, HitsOnTheVictimSuppressOrDriveOutItsParasite) {
  struct Case {
    std::string name;
    std::int32_t damage;
    std::string warhead;
    bool suppressed_before;
    bool driven_out;
    bool dies;
  };
  for (const Case& c :
       {Case{"a hard hit", 100, "AP", false, false, false}, Case{"a light hit", 30, "AP", false, false, false},
        Case{"healing", -20, "AP", false, true, true}, Case{"a sonic hit", 10, "Sonic", false, true, false},
        Case{"a sonic hit while suppressed", 10, "Sonic", true, true, true}}) {
    auto m = match();
    hunt(*m);
    unit(*m, 5, {10, 10}, "TANK", 300, "Gamma").attack_target.target = EntityTarget{kTank};
    in_hold(*m, [](parasite::Hold& hold) { parasite::attach(hold, kDrone, kTank); });
    const auto now = static_cast<std::int32_t>(m->world().session.binary_frame);
    if (c.suppressed_before) {
      m->world().substrate.store.get_mut(kDrone)->parasite.class_->suppression = CdTimer::started(now, 500);
    }
    in_hold(*m, [&](parasite::Hold& hold) { parasite::damage_prefix(hold, kTank, 5, c.damage, c.warhead); });
    const GameEntity* drone = m->world().substrate.store.get(kDrone);
    ASSERT_NE(drone, nullptr) << c.name;
    if (c.name == "healing") {
      EXPECT_EQ(drone->parasite.class_->suppression, CdTimer::started(now, 50)) << c.name;
    }
    if (c.dies) {
      EXPECT_EQ(drone->health.current, 0) << c.name;
      EXPECT_FALSE(at(*m, kTank).parasite.eater.has_value()) << c.name;
      continue;
    }
    EXPECT_EQ(at(*m, kTank).parasite.eater.has_value(), !c.driven_out) << c.name;
    EXPECT_EQ(drone->in_limbo(), !c.driven_out) << c.name;
    const auto& state = *drone->parasite.class_;
    if (c.name == "a hard hit") {
      EXPECT_EQ(state.suppression, CdTimer::started(now, 160)) << c.name;
    }
    if (c.name == "a light hit") {
      EXPECT_EQ(state.suppression.time_left(now), 0) << c.name;
    }
    if (c.driven_out) {
      EXPECT_FALSE(state.victim.has_value()) << c.name;
      EXPECT_EQ(drone->parasite.paralysis, CdTimer::started(now, 3 * kBiteRof)) << c.name;
      const bool on_victim = drone->position.rx == 5 && drone->position.ry == 5;
      EXPECT_FALSE(on_victim) << c.name;
    }
    if (c.warhead == "Sonic") {
      EXPECT_FALSE(at(*m, 5).attack_target.target.has_value()) << c.name;
    }
  }
}

// A parasite whose victim stands boxed in, with no free cell near it, dies
// when it must come out and leaves the victim free.
TEST_F(ParasiteWorldTest, AParasiteWithNoPlaceBesideItsVictimDies) {
  auto m = match();
  hunt(*m);
  in_hold(*m, [](parasite::Hold& hold) { parasite::attach(hold, kDrone, kTank); });
  std::uint64_t id = 10;
  for (int y = 3; y <= 7; ++y) {
    for (int x = 3; x <= 7; ++x) {
      if (x != 5 || y != 5) unit(*m, id++, {x, y}, "TANK", 300, "Beta");
    }
  }
  in_hold(*m, [](parasite::Hold& hold) { parasite::exit_unit(hold, kDrone); });
  EXPECT_EQ(at(*m, kDrone).health.current, 0);
  EXPECT_FALSE(at(*m, kDrone).parasite.class_->victim.has_value());
  EXPECT_FALSE(at(*m, kTank).parasite.eater.has_value());
}

// A crash stuns the held tank through the match's movement: its parasite
// comes out beside it and enters idle mode as it is revealed, its Guard
// started in the same call.
TEST_F(ParasiteWorldTest, AParasiteLetOutByItsVictimsStunEntersIdleModeAtOnce) {
  constexpr std::int32_t kGuard = 5;
  auto m = match();
  hunt(*m);
  in_hold(*m, [](parasite::Hold& hold) { parasite::attach(hold, kDrone, kTank); });
  ASSERT_TRUE(at(*m, kDrone).in_limbo());
  ASSERT_EQ(at(*m, kDrone).mission.current, -1);
  sim::world::frame_inputs::FrameInputs inputs{m->rules(), {}, 0, {}};
  m->movement().crash_stun(m->world(), inputs, kTank);
  const GameEntity& drone = at(*m, kDrone);
  EXPECT_FALSE(drone.in_limbo());
  EXPECT_FALSE(at(*m, kTank).parasite.eater.has_value());
  EXPECT_EQ(drone.mission.current, kGuard);
  EXPECT_EQ(drone.mission.queued, -1);
}

TEST_F(ParasiteWorldTest, OnlyAnUnhurtPlacedParasiteableObjectCanBeInfected) {
  auto m = match();
  hunt(*m);
  const auto infectable = [&] { return parasite::can_infect(m->world(), m->rules(), kDrone, kTank); };
  EXPECT_TRUE(infectable());
  auto& tank = *m->world().substrate.store.get_mut(kTank);
  tank.health.current = 0;
  EXPECT_FALSE(infectable());
  tank.health.current = 300;
  tank.parasite.eater = 42;
  EXPECT_FALSE(infectable());
  tank.parasite.eater.reset();
  tank.lifecycle.in_limbo = true;
  EXPECT_FALSE(infectable());
  tank.lifecycle.in_limbo = false;
  EXPECT_FALSE(parasite::can_infect(m->world(), m->rules(), kDrone, 999));
  // Only a type whose slot-0 warhead is a parasite's gets a hold.
  EXPECT_TRUE(
      parasite::type_allocates_parasite(m->rules(), m->rules().objects[1], sim::entity_store::EntityCategory::Unit, 0));
  EXPECT_FALSE(parasite::type_allocates_parasite(m->rules(), m->rules().objects[1],
                                                 sim::entity_store::EntityCategory::Structure, 0));
  EXPECT_FALSE(
      parasite::type_allocates_parasite(m->rules(), m->rules().objects[0], sim::entity_store::EntityCategory::Unit, 0));
}

}  // namespace
