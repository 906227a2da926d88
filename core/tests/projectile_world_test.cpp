/*
 * Runs shells through a complete match on a small clear map and checks where they end up. The
 * fixture builds the rules, match() starts a game with one tank and puts a recorder in front of
 * the impact handling, and fire() admits a shot as a projectile. Tests then advance the match
 * frame by frame and read the recorded detonations, the victim's health and the projectile store.
 * The last two tests look at admission alone: the id a projectile receives and the point it is
 * aimed at.
 */
#include "sim/projectile/world_collision.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clear_field_support.h"
#include "passed_impacts.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/shot_sink.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/match/match.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/shot_admission.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/projectile_impacts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/movement_wiring.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using sim::combat::shot_sink::FiredShot;
using sim::projectile::ProjectileCoord;

using RecordedImpacts = passed_impacts::PassedImpacts;

// A clear 16 x 16 field (cells with x + y above 16 lie inside the map's
// diamond), an unarmed tank of the first house at (10, 14), and shells that
// neither home nor are stopped by cliffs or walls.
class ProjectileWorldTest : public clear_field::ClearFieldTest {
 protected:
  // Projectiles draw ids from the same counter as these objects, so the id test depends on 3 being
  // the highest id in use when no victim is placed.
  static constexpr std::uint64_t kShooter = 3;
  static constexpr std::uint64_t kVictim = 4;
  static constexpr Cell kShooterCell{10, 14};

  // Rules are built by hand: an entry goes into a vector, and the name map gets a handle to its
  // index. Both halves are needed, since shots name their warhead and projectile by string.
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + clear_cells(16));
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules::warhead_type::WarheadType warhead;
    warhead.name = "HE";
    rules->warheads.push_back(warhead);
    rules->warhead_names.insert_or_assign("HE", rules->issue<rules::ruleset::WarheadHandle>(0));
    for (const bool arcing : {true, false}) {
      rules::projectile_type::ProjectileType shell;
      shell.name = arcing ? "Lob" : "Flat";
      shell.arcing = arcing;
      // Read before the push, so it is the slot the shell is about to take: Lob gets 0 and Flat
      // gets 1.
      const auto index = static_cast<std::uint32_t>(rules->projectiles.size());
      rules->projectiles.push_back(shell);
      rules->projectile_names.insert_or_assign(shell.name, rules->issue<rules::ruleset::ProjectileHandle>(index));
    }
    rules::weapon_type::WeaponType cannon;
    cannon.name = "Cannon";
    cannon.speed = 100;
    cannon.projectile = "Flat";
    rules->weapons.push_back(cannon);
    rules->weapon_names.insert_or_assign("Cannon", rules->issue<rules::ruleset::WeaponHandle>(0));
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "TANK", 300, 8);
    rules_ = rules;
  }

  std::unique_ptr<sim::match::Match> match() {
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    EXPECT_TRUE(built) << built.error().message();
    auto m = std::move(*built);
    m->world().native_unique_ids.emplace();
    // The recorder wraps the match's own impact role, so it has to be created before the override
    // replaces that role; hits still cost health through it. The match keeps a raw pointer to it,
    // and a second call to match() replaces the recorder, so use one match at a time. The new
    // recorder also starts without detonations.
    impacts_ = std::make_unique<RecordedImpacts>(*m->frame_roles().impacts);
    m->override_roles({.frame = {.impacts = impacts_.get()}});
    tank(*m, kShooter, kShooterCell, "Alpha");
    return m;
  }

  // Owners are interned by name, so two tanks given the same name belong to the same house. The
  // victim counts as an ally or an enemy of the shooter on that basis.
  static sim::entity_store::GameEntity& tank(
      sim::match::Match& m, std::uint64_t id, Cell at, std::string_view owner,
      rules::locomotor_type::LocomotorKind locomotor = rules::locomotor_type::LocomotorKind::Drive) {
    sim::world::Simulation& world = m.world();
    sim::world::frame_inputs::FrameInputs inputs{m.rules(), {}, 0, {}};
    auto& e = wall_field::add_vehicle(world, inputs, m.movement(), id, at, "TANK", 300, locomotor);
    e.owner = world.interner.intern(owner);
    world.logic.join(id);
    return *world.substrate.store.get_mut(id);
  }

  // Fires the shell from 50 leptons over the centre of the shooter's cell
  // (or of `from`) at the centre of the cell.
  std::uint64_t fire(sim::match::Match& m, std::string_view shell, Cell at, std::int32_t speed,
                     Cell from = kShooterCell) {
    FiredShot shot;
    shot.firer = kShooter;
    shot.target = sim::combat::attack_target::CellTarget{static_cast<std::uint16_t>(at.first),
                                                         static_cast<std::uint16_t>(at.second)};
    shot.warhead = "HE";
    shot.projectile = shell;
    shot.damage = 40;
    shot.speed = speed;
    // A cell is 256 leptons wide and 128 reaches its centre, so cell 10 gives 10 * 256 + 128 =
    // 2688.
    shot.source = {from.first * 256 + 128, from.second * 256 + 128, 50};
    shot.aim = {at.first * 256 + 128, at.second * 256 + 128, 0};
    sim::projectile::WorldShots shots(m.rules());
    const auto id = shots.admit(m.world(), shot);
    EXPECT_TRUE(id.has_value());
    // EXPECT_TRUE does not stop the test, so a refused shot returns 0 here instead of reading an
    // empty optional.
    return id.value_or(0);
  }

  // Advances until the first detonation, at most the frames given.
  void fly(sim::match::Match& m, int frames) {
    // A failing ASSERT_TRUE leaves this helper but not the calling test. Callers therefore check
    // the number of detonations themselves before they index the list.
    for (int i = 0; i < frames && impacts_->detonations.empty(); ++i) ASSERT_TRUE(m.advance());
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
  std::unique_ptr<RecordedImpacts> impacts_;
};

// The target is four cells up the column, 1024 leptons away, so 120 frames is a generous limit
// that merely ends a flight that never lands.
TEST_F(ProjectileWorldTest, ABallisticShellFiredAtACellLandsThereAndDetonatesOnTheGround) {
  auto m = match();
  const std::uint64_t id = fire(*m, "Lob", {10, 10}, 80);
  fly(*m, 120);
  ASSERT_EQ(impacts_->detonations.size(), 1u) << "the shell never came down";
  const auto& boom = impacts_->detonations[0];
  EXPECT_EQ(boom.id, id);
  EXPECT_EQ(boom.kind, 2) << "an impact";
  // Reaching the target's cell snaps the shell onto the cell's ground point.
  EXPECT_EQ(boom.coord, (ProjectileCoord{10 * 256 + 128, 10 * 256 + 128, 0}));
  // A detonation has to take the shell out of both places that hold it, the projectile store and
  // the logic list.
  EXPECT_FALSE(m->world().substrate.projectiles.contains(id));
  EXPECT_FALSE(m->world().logic.membership(id).has_value());
}

TEST_F(ProjectileWorldTest, AShellThatMeetsAnEnemyOnTheWayHitsItAndNotItsFirerOrAnAlly) {
  struct Case {
    std::string_view owner;
    bool hit;
  };
  // A new match per case, because a hit changes the victim's health and the recorder keeps its
  // detonations.
  for (const Case c : {Case{"Beta", true}, Case{"Alpha", false}}) {
    SCOPED_TRACE(c.owner);
    auto m = match();
    tank(*m, kVictim, {10, 12}, c.owner);
    // Shooter, victim and target share column 10 at rows 14, 12 and 8, so the path passes straight
    // over the victim. The flat shell would cover the 1536 leptons in about 16 frames at speed
    // 100, within the 30 allowed.
    const std::uint64_t id = fire(*m, "Flat", {10, 8}, 100);
    fly(*m, 30);
    ASSERT_EQ(impacts_->detonations.size(), 1u);
    const auto& boom = impacts_->detonations[0];
    EXPECT_EQ(boom.id, id);
    // The height is 0 although the shot starts at 50: a hit is reported at the victim's own
    // location, not at the shell's position in the air.
    const ProjectileCoord victim{10 * 256 + 128, 12 * 256 + 128, 0};
    if (c.hit) {
      EXPECT_EQ(boom.coord, victim) << "the shell detonates at the object's location";
      EXPECT_LT(m->world().substrate.store.get(kVictim)->health.current, 300);
    } else {
      EXPECT_NE(boom.coord, victim) << "an object of the firer's own house is flown through";
      EXPECT_EQ(m->world().substrate.store.get(kVictim)->health.current, 300);
    }
  }
}

TEST_F(ProjectileWorldTest, AShellLeavingTheTerrainIsRemovedWithoutADetonation) {
  auto m = match();
  // Fired from beside the map's edge (cells whose x + y is at most the
  // map's width lie outside its diamond), the shell leaves the map before it
  // comes down.
  const std::uint64_t id = fire(*m, "Flat", {10, 0}, 100, {10, 8});
  // Waits for the shell to vanish instead of using fly(), which stops on a detonation, and none is
  // expected here. The start cell has x + y = 18, just inside the diamond, and row 6 brings the
  // sum down to 16, which is outside.
  for (int i = 0; i < 40 && m->world().substrate.projectiles.contains(id); ++i) ASSERT_TRUE(m->advance());
  EXPECT_FALSE(m->world().substrate.projectiles.contains(id));
  EXPECT_TRUE(impacts_->detonations.empty());
}

TEST_F(ProjectileWorldTest, ProjectileIdsComeFromTheSharedStableIdCounter) {
  auto m = match();
  // A reference to the live counter: writing it sets up the next shot, and reading it after the
  // shots shows how far they moved it.
  auto& next = m->world().substrate.next_stable_object_id;
  // Below the ids the stores hold, the counter is raised past them first.
  next = 1;
  EXPECT_EQ(fire(*m, "Flat", {10, 10}, 100), kShooter + 1);
  next = 40;
  EXPECT_EQ(fire(*m, "Flat", {10, 10}, 100), 40u);
  EXPECT_EQ(fire(*m, "Flat", {10, 10}, 100), 41u);
  // Two shots from 40 took 40 and 41, so the counter stands one past the last projectile.
  EXPECT_EQ(next, 42u) << "the next object constructed takes an id no projectile has";
}

TEST_F(ProjectileWorldTest, AMovingVehicleIsLedAlongItsFacingAndAStandingOneIsNot) {
  for (const bool moving : {false, true}) {
    SCOPED_TRACE(moving);
    auto m = match();
    // Hover is needed for the payload fetched below, which get_if returns only for that kind of
    // runtime state.
    auto& victim = tank(*m, kVictim, {10, 10}, "Beta", rules::locomotor_type::LocomotorKind::Hover);
    // Set in both cases, so the destination is the one difference between the moving and the
    // standing vehicle.
    victim.foot_speed.set_speed_fraction(65536);
    if (moving) {
      victim.locomotor->runtime_payload.get_if<sim::locomotion::runtime_payload::HoverRuntime>()->destination =
          sim::components::DriveCoord{10 * 256 + 128, 4 * 256 + 128, 0};
    }
    // Built by hand because fire() aims at a cell and names no weapon, while leading needs an
    // entity target.
    FiredShot shot;
    shot.firer = kShooter;
    shot.target = sim::combat::attack_target::EntityTarget{kVictim};
    shot.weapon = "Cannon";
    shot.warhead = "HE";
    shot.projectile = "Flat";
    shot.speed = 100;
    shot.source = {kShooterCell.first * 256 + 128, kShooterCell.second * 256 + 128, 50};
    shot.aim = {10 * 256 + 128, 10 * 256 + 128, 0};
    sim::projectile::WorldShots shots(m->rules());
    // Supplies the vehicle speeds from which the lead is worked out; the shots made by fire() do
    // without them.
    shots.set_speeds(&m->movement().foot_speed_host());
    const auto id = shots.admit(m->world(), shot);
    ASSERT_TRUE(id.has_value());
    const auto& aimed = m->world().substrate.projectiles.get(*id)->launch_target;
    if (!moving) {
      EXPECT_EQ(aimed, (ProjectileCoord{shot.aim.x, shot.aim.y, shot.aim.z}));
    } else {
      // A body facing of 0 is north: the aim point moves ahead up the map.
      EXPECT_EQ(aimed.x, shot.aim.x);
      // The aim starts at y = 2688, so the led point must lie below 2588. The shell needs about 10
      // frames for the 1024 leptons to the target, so this asks for a lead of just over 10 leptons
      // a frame.
      EXPECT_LT(aimed.y, shot.aim.y - 100) << "the aim point moves ahead by the distance covered in flight";
      EXPECT_EQ(aimed.z, shot.aim.z);
    }
  }
}

}  // namespace
