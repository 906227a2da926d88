#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "cannon_rules.h"
#include "clear_field_support.h"
#include "rules/animation_sequence.h"
#include "rules/infantry_sequence.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/shot_sink.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/locomotion/walk_head.h"
#include "sim/match/match.h"
#include "sim/movement/motion_query.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/fire_approach_world.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using map::entities::EntityCategory;
using sim::entity_store::GameEntity;
namespace doing = sim::movement::infantry_action::doing;

constexpr std::int32_t kRange = 5 * 256;
// The field's last row: from x 6 on it lies inside the map's playfield, so
// the objects placed on it are in the playfield where they stand.
constexpr int kRow = 23;
constexpr std::int32_t kFrames = 9;
constexpr std::int32_t kAutoDeployDelay = 30;
constexpr std::uint32_t kPast = kAutoDeployDelay + 1;
constexpr std::int32_t kGuard = 5;
constexpr std::int32_t kSticky = 6;
constexpr std::int32_t kMove = 2;
constexpr std::int32_t kAttack = 1;
constexpr std::int32_t kHunt = 15;

// A clear field of 24 x 24 cells; a deploy-firing deployer armed with a
// cannon of five cells' range, every action of its sequences kFrames long,
// not crushable while deployed, and an unarmed crawler to shoot at.
class InfantryDeployTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,24,24\nLocalSize=0,0,24,24\nTheater=TEMPERATE\n" + clear_cells(24));
    build();
  }

  void build() {
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    cannon_rules::add_cannon(*rules, {.range_leptons = kRange, .rof = 20, .damage = 50, .speed = 40});
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "CRAWLER", 300, 8);
    auto& gunner = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Infantry, "GUNNER", 100, 8);
    gunner.weapon_names[0] = "Cannon";
    gunner.projected.weapon_count = 1;
    gunner.building_services.deployer = true;
    gunner.transport.deploy_fire = true;
    gunner.movement.deployed_crushable = false;
    // A radiation-firing deployer: its deploy weapon (index 1) lays
    // radiation at its own cell.
    rules::weapon_type::WeaponType burst = rules->weapons.front();
    burst.name = "Burst";
    burst.rad_level = rad_level_;
    burst.range_leptons = 512;
    rules->weapons.push_back(burst);
    rules->weapon_names.insert_or_assign("Burst", rules->issue<rules::ruleset::WeaponHandle>(1));
    auto& sower = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Infantry, "SOWER", 100, 8);
    sower.weapon_names[0] = "Cannon";
    sower.weapon_names[1] = "Burst";
    sower.projected.weapon_count = 2;
    sower.building_services.deployer = true;
    sower.transport.deploy_fire = true;
    sower.combat.immune_to_radiation = true;
    rules->sequence_index.resize(rules->objects.size());
    for (const std::size_t infantry : {rules->objects.size() - 2, rules->objects.size() - 1}) {
      rules->sequence_index[infantry] = rules::animation_sequence::build_sequence_set_from_records(
          std::vector<rules::infantry_sequence::InfantrySequenceEntry>(43, {0, kFrames, 1, std::nullopt}));
    }
    rules->ai_lists.ai_auto_deploy_frame_delay = {kAutoDeployDelay, kAutoDeployDelay, kAutoDeployDelay};
    auto& clear = rules->land.rows[0].speed_costs;
    clear.foot = clear.track = clear.wheel =
        util::native_x87::NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(1.0F));
    auto& entries = rules->mission_control.entries;
    entries[kGuard].rate = 20;
    entries[kSticky].rate = 20;
    entries[kMove].rate = 20;
    entries[kAttack].rate = 20;
    entries[kHunt].rate = 20;
    auto store = open();
    auto built = sim::match::build_match(rules, store, "field.map", {.seed = 7});
    ASSERT_TRUE(built) << built.error().message();
    match_ = std::move(*built);
  }

  sim::world::Simulation& world() { return match_->world(); }
  GameEntity& get(std::uint64_t id) { return *world().substrate.store.get_mut(id); }
  const sim::mission::leaf::InfantryMissionLeaf& leaf(std::uint64_t id) {
    return std::get<sim::mission::leaf::InfantryMissionLeaf>(get(id).mission_leaf);
  }

  bool in_playfield(Cell at) {
    return sim::occupancy::cell_is_in_playfield_height_aware(at.first, at.second, world().playfield_bounds,
                                                             world().resolved_terrain_grid());
  }

  void house(std::string_view name, bool human) {
    auto added = sim::house::add_house(
        world(), sim::house::HouseState::fresh(world().interner.intern(name), 0, std::nullopt, human, 0, 1));
    ASSERT_TRUE(added) << added.error().message();
  }

  // Alpha's gunner on the mission, its guard point its own cell.
  GameEntity& gunner(std::uint64_t id, Cell at, std::int32_t mission, std::string_view type = "GUNNER") {
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    GameEntity& e = wall_field::add_infantry(world(), inputs, match_->movement(), id, at, type, 100, true);
    e.owner = world().interner.intern("Alpha");
    e.mission.current = mission;
    e.mission.mission_start_frame = 0;
    EXPECT_TRUE(in_playfield(at));
    e.in_playfield.value = true;
    e.seldom->base_defense_response.archive_target = sim::combat::attack_target::CellTarget{
        static_cast<std::uint16_t>(at.first), static_cast<std::uint16_t>(at.second)};
    world().logic.join(id);
    return get(id);
  }

  GameEntity& deployed_gunner(std::uint64_t id, Cell at, std::int32_t mission, std::string_view type = "GUNNER") {
    GameEntity& e = gunner(id, at, mission, type);
    std::get<sim::mission::leaf::InfantryMissionLeaf>(e.mission_leaf).doing = doing::kDeployed;
    e.seldom->native_crush_immunity.value = 1;
    return e;
  }

  GameEntity& crawler(std::uint64_t id, Cell at) {
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    GameEntity& e = wall_field::add_vehicle(world(), inputs, match_->movement(), id, at, "CRAWLER", 300,
                                            rules::locomotor_type::LocomotorKind::Drive);
    e.owner = world().interner.intern("Beta");
    EXPECT_TRUE(in_playfield(at));
    e.in_playfield.value = true;
    world().logic.join(id);
    return get(id);
  }

  // One AI visit at the frame.
  void visit(std::uint64_t id, std::uint32_t frame) {
    world().session.binary_frame = frame;
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    auto visited = match_->frame_roles().missions->ai_visit(world(), inputs, id);
    ASSERT_TRUE(visited) << visited.error().message();
  }

  void advance() {
    auto advanced = world().advance_app_frame({}, match_->rules(), 0, false, {});
    ASSERT_TRUE(advanced) << advanced.error().message();
  }

  // Advances the frames; true when the unit was seen in its deployed fire.
  bool advance_watching_deployed_fire(std::uint64_t id, int frames) {
    bool fired = false;
    for (int i = 0; i < frames; ++i) {
      advance();
      fired = fired || leaf(id).doing == doing::kDeployedFire;
    }
    return fired;
  }

  std::unique_ptr<sim::match::Match> match_;
  std::int32_t rad_level_ = 30;
};

// An infantryman that had entered the playfield and walks outside it, with
// no team to keep it, leaves the game at the end of its hop; inside the
// playfield the same walk keeps it (the deployer below).
TEST_F(InfantryDeployTest, AnInfantrymanWalkingOutsideThePlayfieldLeavesTheGame) {
  house("Alpha", false);
  constexpr Cell kOutside{10, 10};
  ASSERT_FALSE(in_playfield(kOutside));
  sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
  GameEntity& e = wall_field::add_infantry(world(), inputs, match_->movement(), 3, kOutside, "GUNNER", 100, true);
  e.owner = world().interner.intern("Alpha");
  e.mission.current = kGuard;
  e.in_playfield.value = true;
  world().logic.join(3);
  auto* walk = e.locomotor->runtime_payload.get_if<sim::locomotion::runtime_payload::WalkRuntime>();
  ASSERT_NE(walk, nullptr);
  sim::components::DriveCoord hop = sim::locomotion::walk_head::current_point(e);
  hop.x += 64;
  walk->head = hop;
  walk->moving = true;
  const auto in_game = [&] {
    const GameEntity* left = world().substrate.store.get(3);
    return left != nullptr && left->lifecycle.object_alive;
  };
  for (int i = 0; i < 30 && in_game(); ++i) advance();
  EXPECT_FALSE(in_game());
  EXPECT_EQ(world().logic.membership(3), std::nullopt);
}

// A computer's deployer whose dispatch finds it on its last hop inside its
// guard cell stops and leaves its deploy pending; it deploys on the frame
// its walk stops, well before its next guard cadence, and Deployed follows
// its Deploy sequence.
TEST_F(InfantryDeployTest, AWalkingDeployerDeploysAtItsStopAndThenStandsDeployed) {
  house("Alpha", false);
  GameEntity& e = gunner(3, {10, kRow}, kGuard);
  auto* walk = e.locomotor->runtime_payload.get_if<sim::locomotion::runtime_payload::WalkRuntime>();
  ASSERT_NE(walk, nullptr);
  sim::components::DriveCoord hop = sim::locomotion::walk_head::current_point(e);
  hop.x += 64;
  walk->head = hop;
  walk->moving = true;
  visit(3, kPast);
  ASSERT_EQ(leaf(3).pending_deploy, 1) << "the walk is stopping";
  ASSERT_NE(leaf(3).doing, doing::kDeploy);
  const std::uint32_t cadence = kPast + static_cast<std::uint32_t>(get(3).mission.dispatch_timer.duration);

  std::optional<std::uint32_t> stopped;
  std::optional<std::uint32_t> deployed;
  for (int i = 0; i < 60 && leaf(3).doing != doing::kDeployed; ++i) {
    advance();
    const std::uint32_t frame = world().session.binary_frame;
    if (!stopped && sim::movement::motion_query::is_moving(get(3)) == sim::movement::motion_query::kFalse) {
      stopped = frame;
    }
    if (!deployed && leaf(3).doing == doing::kDeploy) deployed = frame;
  }
  ASSERT_TRUE(stopped && deployed);
  EXPECT_EQ(*deployed, *stopped) << "deployed at the stop";
  EXPECT_LT(*deployed, cadence) << "not at its next cadence";
  EXPECT_EQ(leaf(3).doing, doing::kDeployed);
  EXPECT_EQ(leaf(3).pending_deploy, 0);
  EXPECT_EQ(get(3).seldom->native_crush_immunity.value, 1) << "not crushable while deployed";
  EXPECT_EQ(get(3).mission.current, kGuard);
}

// A computer's deployed gunner whose target has gone out of its reach
// turns on the enemy in reach and fires from its deployed sequence; with
// nothing in reach it drops its target and, on Guard, stays deployed, while
// on Sticky it enters idle mode.
TEST_F(InfantryDeployTest, ADeployedGunnerReacquiresWhatItCanFireAt) {
  struct Case {
    std::string_view what;
    std::int32_t mission;
    bool enemy_in_reach;
  };
  constexpr Case kCases[] = {
      {"on Guard with an enemy in reach", kGuard, true},
      {"on Guard with nothing in reach", kGuard, false},
      {"on Sticky with nothing in reach", kSticky, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    build();
    house("Alpha", false);
    deployed_gunner(3, {6, kRow}, c.mission);
    crawler(5, {20, kRow});
    if (c.enemy_in_reach) crawler(6, {9, kRow});
    get(3).attack_target.target = sim::combat::attack_target::EntityTarget{5};
    const bool fired = advance_watching_deployed_fire(3, 40);
    const GameEntity& after = get(3);
    if (c.enemy_in_reach) {
      EXPECT_EQ(after.attack_target.target,
                std::optional<sim::combat::attack_target::TargetKind>(sim::combat::attack_target::EntityTarget{6}));
      EXPECT_TRUE(fired);
      EXPECT_LT(get(6).health.current, 300);
    } else {
      EXPECT_FALSE(after.attack_target.target);
      EXPECT_FALSE(fired);
    }
    EXPECT_EQ(get(5).health.current, 300) << "the enemy out of reach is never hit";
    EXPECT_TRUE(after.is_deployed());
    EXPECT_EQ(after.mission.current != c.mission || after.mission.queued != -1, c.mission == kSticky)
        << "only Sticky leaves for idle mode";
  }
}

// A human's deployed gunner on Attack fires from where it stands: it turns
// on the enemy in reach when its target is out of reach, and with nothing
// in reach drops its target and falls back to Guard, still deployed.
TEST_F(InfantryDeployTest, AHumansDeployedGunnerAttacksFromWhereItStands) {
  for (const bool enemy_in_reach : {true, false}) {
    SCOPED_TRACE(enemy_in_reach ? "an enemy in reach" : "nothing in reach");
    build();
    house("Alpha", true);
    deployed_gunner(3, {6, kRow}, kAttack);
    crawler(5, {20, kRow});
    if (enemy_in_reach) crawler(6, {9, kRow});
    get(3).attack_target.target = sim::combat::attack_target::EntityTarget{5};
    const bool fired = advance_watching_deployed_fire(3, 40);
    const GameEntity& after = get(3);
    EXPECT_TRUE(after.is_deployed());
    EXPECT_EQ(after.position.rx, 6) << "it never walks";
    EXPECT_EQ(get(5).health.current, 300);
    if (enemy_in_reach) {
      EXPECT_EQ(after.attack_target.target,
                std::optional<sim::combat::attack_target::TargetKind>(sim::combat::attack_target::EntityTarget{6}));
      EXPECT_TRUE(fired);
      EXPECT_LT(get(6).health.current, 300);
      EXPECT_EQ(after.mission.current, kAttack);
    } else {
      EXPECT_FALSE(after.attack_target.target);
      EXPECT_FALSE(fired);
      EXPECT_EQ(after.mission.current, kGuard) << "idle mode";
    }
  }
}

// A deployed gunner's Hunt dispatch: without a live target a computer's
// undeploys and looks again a frame later; a human's, or one whose target
// still stands, stays deployed and hunts from where it is.
TEST_F(InfantryDeployTest, ADeployedHunterWithoutALiveTargetUndeploysForAComputer) {
  enum class Target { None, Dying, Live };
  struct Case {
    std::string_view what;
    bool human;
    Target target;
    bool undeploys;
  };
  constexpr Case kCases[] = {
      {"a computer's without a target", false, Target::None, true},
      {"a computer's whose target is dying", false, Target::Dying, true},
      {"a computer's whose target stands", false, Target::Live, false},
      {"a human's without a target", true, Target::None, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    build();
    house("Alpha", c.human);
    deployed_gunner(3, {6, kRow}, kHunt);
    if (c.target != Target::None) {
      crawler(5, {8, kRow}).death.dying = c.target == Target::Dying;
      get(3).attack_target.target = sim::combat::attack_target::EntityTarget{5};
    }
    visit(3, 1);
    EXPECT_EQ(leaf(3).doing == doing::kUndeploy, c.undeploys);
    EXPECT_EQ(get(3).mission.dispatch_timer.duration == 1, c.undeploys);
    EXPECT_EQ(get(3).mission.current, kHunt);
  }
}

// A radiation-firing deployer on Guard fires its deploy weapon at its own
// cell, drops the cell again and waits out its DeployedFire; where the site
// already holds a third of the weapon's level it holds fire and waits its
// Rate plus 10 to 20.
TEST_F(InfantryDeployTest, ARadiationDeployerFiresAtItsOwnCellUntilTheSiteHoldsAThird) {
  class ShotLog final : public sim::combat::shot_sink::ShotSink {
   public:
    std::vector<sim::combat::shot_sink::FiredShot> shots;
    std::optional<std::uint64_t> admit(sim::world::Simulation&,
                                       const sim::combat::shot_sink::FiredShot& shot) override {
      shots.push_back(shot);
      return 1000 + shots.size();
    }
  };
  for (const std::int32_t rad_level : {30, 2}) {
    SCOPED_TRACE(rad_level);
    rad_level_ = rad_level;
    build();
    ShotLog log;
    match_->override_roles({.shots = &log});
    house("Alpha", false);
    deployed_gunner(3, {6, kRow}, kGuard, "SOWER");
    visit(3, 1);
    const GameEntity& after = get(3);
    EXPECT_FALSE(after.attack_target.target) << "the cell is dropped again";
    EXPECT_TRUE(after.is_deployed());
    if (rad_level == 30) {
      ASSERT_EQ(log.shots.size(), 1u);
      EXPECT_EQ(log.shots[0].weapon, "Burst");
      EXPECT_EQ(log.shots[0].target,
                sim::combat::attack_target::TargetKind(sim::combat::attack_target::CellTarget{6, kRow}));
      EXPECT_EQ(leaf(3).doing, doing::kDeployedFire);
      EXPECT_EQ(after.mission.dispatch_timer.duration, kFrames);
    } else {
      EXPECT_TRUE(log.shots.empty());
      EXPECT_EQ(leaf(3).doing, doing::kDeployed);
      EXPECT_GE(after.mission.dispatch_timer.duration, 30);
      EXPECT_LE(after.mission.dispatch_timer.duration, 40);
    }
  }
}

// A deployed gunner ordered to move: a computer's undeploys and walks
// only once its Undeploy has played; a human's stays deployed where it is.
TEST_F(InfantryDeployTest, ADeployedGunnerOrderedToMoveUndeploysFirst) {
  for (const bool human : {false, true}) {
    SCOPED_TRACE(human ? "a human's" : "a computer's");
    build();
    house("Alpha", human);
    deployed_gunner(3, {6, kRow}, kMove);
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    auto ordered = wall_field::order_infantry(world(), inputs, match_->movement(), 3, {10, kRow});
    ASSERT_TRUE(ordered) << ordered.error().message();
    // Each new action with the frame it began.
    std::vector<std::pair<std::int32_t, int>> doings;
    for (int i = 0; i < 100 || (!human && i < 300 && get(3).navigation.nav_com); ++i) {
      advance();
      if (doings.empty() || doings.back().first != leaf(3).doing) doings.emplace_back(leaf(3).doing, i);
    }
    const GameEntity& after = get(3);
    if (human) {
      EXPECT_EQ(doings, (std::vector<std::pair<std::int32_t, int>>{{doing::kDeployed, 0}}));
      EXPECT_EQ(after.position.rx, 6);
    } else {
      ASSERT_GE(doings.size(), 2u);
      EXPECT_EQ(doings[0], std::pair(doing::kUndeploy, 0));
      EXPECT_EQ(doings[1], std::pair(doing::kWalk, kFrames)) << "it walks once its Undeploy has played";
      EXPECT_EQ(after.position.rx, 10) << "and arrives";
      EXPECT_EQ(after.seldom->native_crush_immunity.value, 0) << "crushable again";
    }
  }
}

// The foot approach's deploy request starts Deploy through the movement's
// infantry actions, and fails for an object that is gone.
TEST_F(InfantryDeployTest, TheApproachsDeployRequestStartsDeploy) {
  house("Alpha", false);
  gunner(3, {6, kRow}, kGuard);
  sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
  sim::world::fire_approach_world::WorldApproachServices services(world(), inputs, match_->movement());
  ASSERT_TRUE(services.infantry_request_deploy(3));
  EXPECT_EQ(leaf(3).doing, doing::kDeploy);
  EXPECT_FALSE(services.infantry_request_deploy(99));
}

}  // namespace
