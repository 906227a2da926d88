/*
 * Runs weapon fire in a small built match: units are placed by id, given a target and advanced
 * frame by frame, and then shots, timers, latches and targets are checked. The fixture's match()
 * puts a ShotLog in the shot role, which records shots instead of flying them; tests that need
 * real projectiles build the match themselves. Rule changes go through the fixture's pointers and
 * must come before the build, since the match takes its rules there. Other tests call the range,
 * aiming, healing and report helpers directly, without running frames.
 */
#include "sim/combat/world_fire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/tests/mix_test_writer.h"
#include "assets/tests/tmp_test_writer.h"
#include "clear_field_support.h"
#include "map/tests/map_file_test_writer.h"
#include "map/tests/theater_test_support.h"
#include "passed_impacts.h"
#include "rules/animation_sequence.h"
#include "rules/infantry_sequence.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/aim_coord.h"
#include "sim/combat/fire_decisions.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/fire_tail.h"
#include "sim/combat/infantry_fire.h"
#include "sim/combat/shot_sink.h"
#include "sim/combat/threat_range.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/match/match.h"
#include "sim/parallel/worker_pool.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/shot_admission.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/projectile_impacts.h"
#include "sim/superweapon/invulnerability.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using packed_test::Bytes;
using sim::combat::attack_target::EntityTarget;
using sim::combat::fire_error::FireError;
using sim::combat::shot_sink::FiredShot;

// Frames between shots, before the small random addition.
constexpr std::int32_t kRof = 20;
// Five cells at 256 leptons a cell, 1280 in all. A target three cells off (768) is in range and
// one six cells off (1536) is not.
constexpr std::int32_t kRange = 5 * 256;

// Records every shot with the frame it left in and admits it under a new id.
class ShotLog final : public sim::combat::shot_sink::ShotSink {
 public:
  struct Entry {
    std::uint32_t frame;
    FiredShot shot;
  };
  std::vector<Entry> shots;
  // Returning an id tells the firer its shot was admitted, so it rearms as usual, yet nothing is
  // added to the world. The ids begin at 1001, well away from the units' small ones.
  std::optional<std::uint64_t> admit(sim::world::Simulation& world, const FiredShot& shot) override {
    shots.push_back({world.session.binary_frame, shot});
    return 1000 + shots.size();
  }
};

// A clear field of 16 x 16 cells and tanks armed with one cannon that fires
// homing shots: the
// first house's tank and the second house's tank.
class WorldFireTest : public clear_field::ClearFieldTest {
 protected:
  // Fixed ids, so tests can name units without searching. The projectile test also relies on the
  // target's 4 being the highest id stored when the first shot takes 5.
  static constexpr std::uint64_t kShooter = 3;
  static constexpr std::uint64_t kTarget = 4;

  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    const std::string cells = clear_cells(16);
    loose("field.map", "[Map]\nSize=0,0,16,16\nLocalSize=0,0,16,16\nTheater=TEMPERATE\n" + cells);
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules::warhead_type::WarheadType warhead;
    warhead.name = "AP";
    rules->warheads.push_back(warhead);
    // The handle carries the position in the warhead list, so 0 means the entry just pushed. The
    // lists and the name tables must stay in step in this way.
    rules->warhead_names.insert_or_assign("AP", rules->issue<rules::ruleset::WarheadHandle>(0));
    rules::weapon_type::WeaponType cannon;
    cannon.name = "Cannon";
    cannon.rof = kRof;
    cannon.damage = 50;
    cannon.speed = 40;
    cannon.range_leptons = kRange;
    cannon.warhead = "AP";
    cannon.projectile = "Seeker";
    rules->weapons.push_back(cannon);
    rules::projectile_type::ProjectileType seeker;
    seeker.name = "Seeker";
    // A turn rate above zero is what makes the shell a homing one.
    seeker.rot = 10;
    rules->projectiles.push_back(seeker);
    rules->projectile_names.insert_or_assign("Seeker", rules->issue<rules::ruleset::ProjectileHandle>(0));
    rules->weapon_names.insert_or_assign("Cannon", rules->issue<rules::ruleset::WeaponHandle>(0));
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "TANK", 300, 8).weapon_names[0] =
        "Cannon";
    wall_field::add_type(*rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 100, 4).weapon_names[0] =
        "Cannon";
    // These pointers are taken after the last type and weapon are in, because adding to the lists
    // may move their elements.
    tank_type_ = &rules->objects[0];
    cannon_ = &rules->weapons[0];
    trooper_type_ = &rules->objects[1];
    // The trooper's sequences: standing, firing upright over six frames and
    // firing in flight.
    rules::animation_sequence::SequenceSet set;
    // The step from one facing to the next equals the frame count, so a sequence's eight facings
    // lie end to end.
    const auto sequence = [](std::uint16_t start, std::uint16_t count) {
      rules::animation_sequence::SequenceDef def;
      def.start = start;
      def.count = count;
      def.facing_count = 8;
      def.step = count;
      def.rate = 1;
      return def;
    };
    using rules::infantry_sequence::SequenceKind;
    // The starts follow from the layout: standing takes 8 facings of 1 frame, 0 to 7; the upright
    // fire takes 8 of 6 from frame 8, up to 55; the flight fire begins at 56.
    set.sequences[SequenceKind::Stand] = sequence(0, 1);
    set.sequences[SequenceKind::Attack] = sequence(8, 6);
    set.sequences[SequenceKind::FireFly] = sequence(56, 6);
    // Parallel to the object list, so slot 1 is the trooper's and the tank's slot stays empty.
    rules->sequence_index.resize(rules->objects.size());
    rules->sequence_index[1] = set;
    // Both pointers share one rule set. Matches are built from the const one, and add_shrapnel()
    // edits through the other.
    rules_ = rules;
    editable_rules_ = rules;
  }

  // Gives the cannon's shells a shrapnel weapon of two "Sliver"s, which
  // throw none themselves. Only before a match is built.
  void add_shrapnel() {
    rules::ruleset::RuleSet& rules = *editable_rules_;
    rules::projectile_type::ProjectileType sliver;
    sliver.name = "Sliver";
    // The handle is issued before the push, so the list's present size is the index the new entry
    // is about to get.
    rules.projectile_names.insert_or_assign(
        "Sliver", rules.issue<rules::ruleset::ProjectileHandle>(static_cast<std::uint32_t>(rules.projectiles.size())));
    rules.projectiles.push_back(sliver);
    rules::weapon_type::WeaponType splinter;
    splinter.name = "Splinter";
    splinter.damage = 20;
    splinter.speed = 30;
    splinter.range_leptons = 512;
    splinter.warhead = "AP";
    splinter.projectile = "Sliver";
    rules.weapon_names.insert_or_assign(
        "Splinter", rules.issue<rules::ruleset::WeaponHandle>(static_cast<std::uint32_t>(rules.weapons.size())));
    rules.weapons.push_back(splinter);
    // Adding a weapon may move the list, which would leave the old pointer dangling, so it is
    // taken again.
    cannon_ = &rules.weapons[0];
    // Found by name, so that Seeker alone gets the shrapnel weapon. Were Sliver given it too, the
    // children would throw children of their own.
    for (auto& type : rules.projectiles) {
      if (type.name != "Seeker") continue;
      type.shrapnel_weapon = "Splinter";
      type.shrapnel_count = 2;
    }
  }

  // Builds a match that reports its shots to the log. The match keeps the log's address, so the
  // log must outlive it; the tests declare the log first for that reason.
  std::unique_ptr<sim::match::Match> match(ShotLog& log) {
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    EXPECT_TRUE(built) << built.error().message();
    (*built)->override_roles({.shots = &log});
    return std::move(*built);
  }

  static sim::entity_store::GameEntity& tank(sim::match::Match& m, std::uint64_t id, Cell at, std::string_view owner) {
    sim::world::Simulation& world = m.world();
    sim::world::frame_inputs::FrameInputs inputs{m.rules(), {}, 0, {}};
    auto& e = wall_field::add_vehicle(world, inputs, m.movement(), id, at, "TANK", 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    e.owner = world.interner.intern(owner);
    // Entered the playfield, so that a tank in range stays where it is.
    e.in_playfield.value = true;
    // Joining the logic list is what gives the unit its turn in advance(); a stored unit outside
    // the list would stand idle.
    world.logic.join(id);
    // Looked up again by id, so the caller gets the stored object as it is after the join.
    return *world.substrate.store.get_mut(id);
  }

  // The shooter north-aimed at the target three cells north of it.
  static void duel(sim::match::Match& m, Cell target_at = {5, 5}) {
    tank(m, kShooter, {5, 8}, "Alpha");
    tank(m, kTarget, target_at, "Beta");
    // The target is held as an id, which is why the target tank can be lost or changed without
    // touching the shooter.
    m.world().substrate.store.get_mut(kShooter)->attack_target.target = EntityTarget{kTarget};
  }

  // Asks for the shooter's fire error without running a frame, so the answer reflects exactly the
  // state the test has set up. The session's frame is passed in because timers are judged against
  // it.
  FireError error_now(sim::match::Match& m) {
    const sim::world::Simulation& world = m.world();
    const auto& shooter = *world.substrate.store.get(kShooter);
    const auto* type = sim::combat::fire_error_world::type_of(world, m.rules(), shooter);
    const sim::combat::fire_error_world::FireSubject subject{world,
                                                             m.rules(),
                                                             shooter,
                                                             *type,
                                                             shooter.attack_target.target,
                                                             0,
                                                             static_cast<std::int32_t>(world.session.binary_frame)};
    return sim::combat::fire_error_world::fire_error(subject, true);
  }

  // The infantry counterpart of tank(), with the same need to join the logic list.
  static sim::entity_store::GameEntity& trooper(sim::match::Match& m, std::uint64_t id, Cell at,
                                                std::string_view owner) {
    sim::world::Simulation& world = m.world();
    sim::world::frame_inputs::FrameInputs inputs{m.rules(), {}, 0, {}};
    auto& e = wall_field::add_infantry(world, inputs, m.movement(), id, at, "TROOPER", 100, false);
    e.owner = world.interner.intern(owner);
    world.logic.join(id);
    return *world.substrate.store.get_mut(id);
  }

  std::shared_ptr<const rules::ruleset::RuleSet> rules_;
  // The same object as rules_, kept writable for changes made ahead of the build.
  std::shared_ptr<rules::ruleset::RuleSet> editable_rules_;
  // The tanks' and the troopers' types, to be changed before the match is
  // built.
  rules::object_type::ObjectType* tank_type_ = nullptr;
  rules::object_type::ObjectType* trooper_type_ = nullptr;
  rules::weapon_type::WeaponType* cannon_ = nullptr;
};

// The shooter already faces north toward a target in range, so the first shot needs no turn. With
// gaps of at most 23 frames, 100 frames leave room for at least four shots.
TEST_F(WorldFireTest, ATankFiresAtTheEnemyTankAtItsRateOfFire) {
  ShotLog log;
  auto m = match(log);
  duel(*m);
  for (int i = 0; i < 100; ++i) {
    auto ran = m->advance();
    ASSERT_TRUE(ran) << ran.error().message();
  }
  ASSERT_GE(log.shots.size(), 4u);
  const FiredShot& first = log.shots.front().shot;
  EXPECT_EQ(first.firer, kShooter);
  EXPECT_EQ(first.target, (sim::combat::attack_target::TargetKind{EntityTarget{kTarget}}));
  EXPECT_EQ(first.weapon, "Cannon");
  EXPECT_EQ(first.warhead, "AP");
  EXPECT_EQ(first.damage, 50);
  // The centre of the target's cell (5, 5): 5 * 256 + 128 is 1408 on both axes.
  EXPECT_EQ(first.aim, (sim::combat::shot_sink::ShotPoint{5 * 256 + 128, 5 * 256 + 128, 0}));
  // Each rearm takes the rate of fire and 0 to 2 frames drawn.
  for (std::size_t i = 1; i < log.shots.size(); ++i) {
    const std::uint32_t gap = log.shots[i].frame - log.shots[i - 1].frame;
    EXPECT_GE(gap, static_cast<std::uint32_t>(kRof)) << i;
    EXPECT_LE(gap, static_cast<std::uint32_t>(kRof + 3)) << i;
  }
  const auto& shooter = *m->world().substrate.store.get(kShooter);
  // The last fire frame and the start of the rearm timer must both be the frame of the newest
  // shot, since the next gap is measured from there.
  EXPECT_EQ(m->world().substrate.store.hot_of(kShooter)->last_fire_frame.frame, log.shots.back().frame);
  EXPECT_EQ(shooter.seldom->rearm_timer.start_frame(), static_cast<std::int32_t>(log.shots.back().frame));
}

TEST_F(WorldFireTest, AShotLeavesFromTheWeaponOffsetAndAimsAtTheTarget) {
  // 100 forward, 0 sideways and 50 up from the tank. It is set before match() because the match is
  // built from these rules.
  tank_type_->bound.weapon_offsets.base[0].flh = {100, 0, 50};
  ShotLog log;
  auto m = match(log);
  duel(*m);
  for (int i = 0; i < 40 && log.shots.empty(); ++i) {
    auto ran = m->advance();
    ASSERT_TRUE(ran) << ran.error().message();
  }
  ASSERT_FALSE(log.shots.empty());
  const FiredShot& first = log.shots.front().shot;
  const std::int32_t tank_x = 5 * 256 + 128;
  const std::int32_t tank_y = 8 * 256 + 128;
  EXPECT_EQ(first.source.z, 50);
  // Facing north, the forward 100 comes off y alone: 8 * 256 + 128 is 2176, so the shot leaves
  // near 2076. The margin of 2 allows for rounding when the offset is turned to the facing.
  EXPECT_NEAR(first.source.x, tank_x, 2) << "straight ahead, north";
  EXPECT_NEAR(first.source.y, tank_y - 100, 2);
  EXPECT_EQ(first.aim, (sim::combat::shot_sink::ShotPoint{5 * 256 + 128, 5 * 256 + 128, 0}));
}

TEST_F(WorldFireTest, FireErrorsOfTheWorldForRangeRearmAndFacing) {
  struct Case {
    std::string name;
    Cell target_at;
    bool rearming;
    FireError expected;
  };
  // Distances decide the first two cases: three cells is 768 leptons of the 1280 allowed, and six
  // is 1536. The eastern target is also three cells away, so its error can come from the facing
  // alone.
  for (const Case& c :
       {Case{"ready", {5, 5}, false, FireError::Ok}, Case{"six cells away", {5, 2}, false, FireError::OutOfRange},
        Case{"rearming", {5, 5}, true, FireError::Rearm},
        Case{"to the east, not faced", {8, 8}, false, FireError::Facing}}) {
    ShotLog log;
    auto m = match(log);
    duel(*m, c.target_at);
    // Started at frame 0 for 30 frames while the match is still at frame 0, so the whole delay is
    // left.
    if (c.rearming)
      m->world().substrate.store.get_mut(kShooter)->seldom->rearm_timer.timer = sim::timer::CdTimer::started(0, 30);
    EXPECT_EQ(error_now(*m), c.expected) << c.name;
  }
}

// A computer's tank may not fire at a target under a curtain with time
// left; once the time is up it may.
TEST_F(WorldFireTest, ACurtainedTargetIsIllegalForAComputersFirerWhileItsTimeLasts) {
  struct Case {
    std::string name;
    bool human;
    std::uint32_t frame;
    FireError expected;
  };
  for (const Case& c : {Case{"computer, curtained", false, 10, FireError::Illegal},
                        Case{"computer, time used up", false, 50, FireError::Ok}}) {
    ShotLog log;
    auto m = match(log);
    auto& world = m->world();
    // The curtain rule depends on who plays the firer's house, so Alpha is registered as a
    // computer's house before the tanks are placed.
    ASSERT_TRUE(sim::house::add_house(
        world, sim::house::HouseState::fresh(world.interner.intern("Alpha"), 0, std::nullopt, c.human, 0, 1)));
    duel(*m);
    sim::superweapon::invulnerability::InvulnerabilityState curtain;
    // Runs from frame 0 for 50 frames: at frame 10 there are 40 left and the target is barred, at
    // frame 50 none are left and it may be fired at.
    curtain.timer = sim::timer::CdTimer::started(0, 50);
    world.substrate.store.get_mut(kTarget)->invulnerability = curtain;
    // The clock is set by hand and no frame is run, so nothing but the curtain's remaining time
    // differs between the two cases.
    world.session.binary_frame = c.frame;
    EXPECT_EQ(error_now(*m), c.expected) << c.name;
  }
}

TEST_F(WorldFireTest, ATankThatDoesNotFaceItsTargetTurnsAndThenFires) {
  ShotLog log;
  auto m = match(log);
  duel(*m, {8, 8});
  // The first frame begins the turn and must not fire. The target lies due east, so the body
  // facing has already left 0, which is north.
  ASSERT_TRUE(m->advance());
  EXPECT_TRUE(log.shots.empty());
  EXPECT_NE(m->world().substrate.store.get(kShooter)->body_facing.current, 0);
  for (int i = 0; i < 60 && log.shots.empty(); ++i) ASSERT_TRUE(m->advance());
  EXPECT_FALSE(log.shots.empty());
}

TEST_F(WorldFireTest, ADeadOrMissingTargetIsDroppedAndNothingFires) {
  ShotLog log;
  auto m = match(log);
  duel(*m);
  // The target stays stored with no health left, so this covers a dead target that its id can
  // still find.
  m->world().substrate.store.get_mut(kTarget)->health.current = 0;
  ASSERT_TRUE(m->advance());
  EXPECT_TRUE(log.shots.empty());
  EXPECT_FALSE(m->world().substrate.store.get(kShooter)->attack_target.target.has_value());
}

TEST_F(WorldFireTest, WithoutANativeIdCursorNoShotLeavesAndNothingRearms) {
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built);
  (*built)->world().native_unique_ids.reset();
  duel(**built);
  ASSERT_TRUE((*built)->advance());
  // A start of -1 marks a timer never started. A shot that cannot be given an id must not cost the
  // shooter its rearm delay either.
  EXPECT_EQ((*built)->world().substrate.store.get(kShooter)->seldom->rearm_timer.start_frame(), -1);
}

TEST_F(WorldFireTest, SerialAndBatchedPassesGiveTheSameStateHash) {
  ShotLog serial_log;
  ShotLog batched_log;
  auto serial = match(serial_log);
  auto batched = match(batched_log);
  // Both matches use separate turn streams, so the two passes draw their random numbers under the
  // same scheme and may be compared.
  serial->world().separate_turn_streams(true);
  serial->world().serial_path = 1;
  batched->world().separate_turn_streams(true);
  // Hashes a copy with the pass flag cleared. The flag is meant to differ between the two worlds,
  // so it has to be levelled before the hashes can agree.
  const auto hash = [](const sim::world::Simulation& world) {
    sim::world::Simulation copy = world.clone();
    copy.serial_path = 0;
    return copy.state_hash();
  };
  for (auto* m : {serial.get(), batched.get()}) {
    duel(*m, {8, 8});
    // A third tank fires at the shooter, so more than one unit acts in a pass and the order of
    // their work can matter.
    tank(*m, 5, {10, 10}, "Beta");
    m->world().substrate.store.get_mut(5)->attack_target.target = EntityTarget{kShooter};
  }
  for (int frame = 0; frame < 80; ++frame) {
    ASSERT_TRUE(serial->advance());
    ASSERT_TRUE(batched->advance());
    // Compared after each frame and not just at the end, so a difference is caught in the frame
    // where it first appears.
    ASSERT_EQ(hash(serial->world()), hash(batched->world())) << "frame " << frame;
  }
  EXPECT_EQ(serial_log.shots.size(), batched_log.shots.size());
  // Guards against a hollow pass: two worlds in which nobody fired would agree too easily.
  EXPECT_FALSE(serial_log.shots.empty());
}

// Real shells against worn tanks: each hit kills, and the dead leave the
// logic list in the middle of the pass. The batched pass, on any number of
// helpers, gives the serial pass's world every frame; so it does when the
// shells throw shrapnel, whose children draw their cells from the scenario
// generator inside the detonation commit.
TEST_F(WorldFireTest, SerialAndBatchedPassesGiveTheSameStateHashAcrossKills) {
  auto pool = sim::parallel::WorkerPool::build({.threads = 3});
  ASSERT_TRUE(pool);
  bool slivers_seen = false;
  // Plays the same battle from the same seed and returns its hash per frame with the number of
  // dead Beta tanks. The pass and the number of helpers are all that vary.
  const auto play = [&](std::uint8_t serial_path, std::size_t helpers) {
    // Lasts for this one play. Dispatch is forced because a handful of tanks might otherwise be
    // too little work to hand to helpers.
    sim::parallel::PoolOverride use(**pool, helpers, sim::parallel::Dispatch::Always);
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    EXPECT_TRUE(built) << built.error().message();
    sim::match::Match& m = **built;
    // Shots need the id cursor to become projectiles. With it in place, and no ShotLog, shells fly
    // and do damage.
    m.world().native_unique_ids.emplace();
    m.world().separate_turn_streams(true);
    m.world().serial_path = serial_path;
    for (std::uint64_t i = 0; i < 3; ++i) {
      // Both rows lie inside the map's diamond.
      tank(m, 10 + i, {static_cast<int>(8 + 3 * i), 14}, "Alpha");
      // 50 health equals the damage of one cannon shell, so a single hit kills.
      tank(m, 20 + i, {static_cast<int>(8 + 3 * i), 10}, "Beta").health.current = 50;
    }
    for (std::uint64_t i = 0; i < 3; ++i) {
      // Alpha's aim is shifted by one column: tank 10 aims at 21, 11 at 22 and 12 at 20. The first
      // two pairs are 3 cells across and 4 up, five cells apart and just at the cannon's range;
      // the last is 6 across and 4 up, further than that.
      m.world().substrate.store.get_mut(10 + i)->attack_target.target = EntityTarget{20 + (i + 1) % 3};
      m.world().substrate.store.get_mut(20 + i)->attack_target.target = EntityTarget{10 + i};
    }
    std::vector<std::uint64_t> hashes;
    const auto sliver = m.world().interner.intern("Sliver");
    for (int frame = 0; frame < 90; ++frame) {
      EXPECT_TRUE(m.advance()) << "frame " << frame;
      sim::world::Simulation copy = m.world().clone();
      copy.serial_path = 0;
      hashes.push_back(copy.state_hash());
      // Looks at the projectiles in flight after every frame, since a sliver may be gone again a
      // few frames later.
      for (const auto& [id, p] : m.world().substrate.projectiles.iter()) {
        if (p.payload.projectile_type == sliver) slivers_seen = true;
      }
    }
    std::size_t dead = 0;
    // A killed tank may have left the store or may still be in it without life; both count as
    // dead.
    for (std::uint64_t id : {20, 21, 22}) {
      const auto* e = m.world().substrate.store.get(id);
      if (e == nullptr || !e->is_object_alive()) ++dead;
    }
    return std::pair{hashes, dead};
  };
  for (const bool shrapnel : {false, true}) {
    // Changes the shared rules for good, which is why the round without shrapnel comes first.
    if (shrapnel) add_shrapnel();
    slivers_seen = false;
    // The serial run without helpers is the reference for all three batched runs below it.
    const auto [serial, dead] = play(1, 0);
    EXPECT_GE(dead, 2u) << shrapnel;
    // The round must really throw slivers when it claims to and must see none otherwise; without
    // this the shrapnel round could pass while testing nothing new.
    EXPECT_EQ(slivers_seen, shrapnel);
    for (const std::size_t helpers : {0u, 1u, 3u}) {
      const auto batched = play(0, helpers).first;
      ASSERT_EQ(batched.size(), serial.size());
      for (std::size_t frame = 0; frame < serial.size(); ++frame) {
        ASSERT_EQ(batched[frame], serial[frame]) << shrapnel << " " << helpers << " helpers, frame " << frame;
      }
    }
  }
}

// Reads the infantry part of the mission state. std::get throws for a unit of another kind, so the
// id must be a trooper's.
std::int32_t doing_of(const sim::match::Match& m, std::uint64_t id) {
  return std::get<sim::mission::leaf::InfantryMissionLeaf>(m.world().substrate.store.get(id)->mission_leaf).doing;
}

// The latch says a fire action has begun and its shot is still owed.
bool latched(const sim::match::Match& m, std::uint64_t id) {
  return sim::combat::infantry_fire::foot_firing_sequence_latch(*m.world().substrate.store.get(id));
}

// The trooper's fire frame is left at its default here, so the shot goes out as the fire action
// starts. The next test sets a later frame and covers the wait.
TEST_F(WorldFireTest, ATrooperWhoseFireFrameIsItsFirstStageFiresAsItStartsToFire) {
  ShotLog log;
  auto m = match(log);
  trooper(*m, kShooter, {5, 8}, "Alpha");
  tank(*m, kTarget, {5, 5}, "Beta");
  m->world().substrate.store.get_mut(kShooter)->attack_target.target = EntityTarget{kTarget};
  for (int i = 0; i < 60 && log.shots.size() < 2; ++i) ASSERT_TRUE(m->advance());
  ASSERT_EQ(log.shots.size(), 2u);
  EXPECT_EQ(log.shots[0].shot.firer, kShooter);
  EXPECT_EQ(log.shots[0].shot.weapon, "Cannon");
  // The second shot must still respect the full rate of fire, whatever the animation does.
  EXPECT_GE(log.shots[1].frame - log.shots[0].frame, static_cast<std::uint32_t>(kRof));
  EXPECT_EQ(doing_of(*m, kShooter), 4) << "FireUp";
  EXPECT_FALSE(latched(*m, kShooter)) << "the shot spends the latch";
}

TEST_F(WorldFireTest, ALatchedTrooperWaitsForItsFireFrameAndThenFires) {
  // Puts the shot at stage 2 of the six-frame upright fire sequence, so there are two frames in
  // which the latch has to hold.
  trooper_type_->infantry_art.discharge_frames[0] = 2;
  ShotLog log;
  auto m = match(log);
  trooper(*m, kShooter, {5, 8}, "Alpha");
  tank(*m, kTarget, {5, 5}, "Beta");
  auto& shooter = *m->world().substrate.store.get_mut(kShooter);
  shooter.attack_target.target = EntityTarget{kTarget};
  // Turned east, a quarter circle off the target. Infantry snaps round as it starts to fire, so
  // one frame later the facing must read 0.
  shooter.body_facing.snap(0x4000, 0);
  // Reads the stage from the store on every call, as advance() changes it.
  const auto stage = [&] { return m->world().substrate.store.stage(kShooter)->value(); };
  ASSERT_TRUE(m->advance());
  EXPECT_TRUE(log.shots.empty());
  EXPECT_TRUE(latched(*m, kShooter));
  EXPECT_EQ(doing_of(*m, kShooter), 4) << "FireUp";
  EXPECT_EQ(m->world().substrate.store.get(kShooter)->body_facing.current, 0) << "snapped toward the tank, north";
  // The frame that began the fire action (the counter has moved past it).
  const std::uint32_t began = m->world().session.binary_frame - 1;
  // The fire animation steps one stage a frame (its rate is 1) through the
  // object turn's stage step; the shot waits for stage 2.
  ASSERT_EQ(stage(), 0);
  // Counting from the frame the action began, the stage is 0, then 1 here, then 2 a frame later,
  // when the shot leaves. The latch must stay set up to that point.
  ASSERT_TRUE(m->advance());
  EXPECT_EQ(stage(), 1);
  EXPECT_TRUE(log.shots.empty()) << "a stage before the fire frame";
  EXPECT_TRUE(latched(*m, kShooter));
  ASSERT_TRUE(m->advance());
  EXPECT_EQ(stage(), 2);
  ASSERT_EQ(log.shots.size(), 1u) << "at the fire frame";
  EXPECT_EQ(log.shots[0].frame, began + 2);
  EXPECT_EQ(log.shots[0].shot.firer, kShooter);
  EXPECT_FALSE(latched(*m, kShooter));
  ASSERT_TRUE(m->advance());
  EXPECT_EQ(stage(), 3) << "the animation plays on after the shot";
  // The stages after the fire frame must not fire again, because the latch has been spent.
  EXPECT_EQ(log.shots.size(), 1u);

  // A latched trooper whose target has gone clears its latch.
  m->world().substrate.store.get_mut(kShooter)->attack_target.target.reset();
  // Set by hand after the target is cleared, so that the next frame meets a latch with nothing to
  // fire at.
  sim::combat::infantry_fire::set_foot_firing_sequence(*m->world().substrate.store.get_mut(kShooter), true);
  ASSERT_TRUE(m->advance());
  EXPECT_FALSE(latched(*m, kShooter));
}

TEST_F(WorldFireTest, AJumpJetTrooperInFlightFiresWithFireFly) {
  trooper_type_->movement.jump_jet = true;
  ShotLog log;
  auto m = match(log);
  auto& flyer = trooper(*m, kShooter, {5, 8}, "Alpha");
  // The type's flag alone leaves the trooper on its walking locomotor, so a jumpjet one is given
  // here. The reference is finished with before the target tank is added to the store.
  wall_field::give_locomotor(flyer, rules::locomotor_type::LocomotorKind::Jumpjet);
  flyer.attack_target.target = EntityTarget{kTarget};
  tank(*m, kTarget, {5, 5}, "Beta");
  // Checked first, so that a failure below points at the choice of action and not at the flight
  // set-up.
  ASSERT_TRUE(sim::combat::infantry_fire::flying_for_fire(*m->world().substrate.store.get(kShooter)));
  ASSERT_TRUE(m->advance());
  EXPECT_EQ(doing_of(*m, kShooter), 26) << "FireFly";
  EXPECT_EQ(log.shots.size(), 1u);
}

using CountedImpacts = passed_impacts::PassedImpacts;

TEST_F(WorldFireTest, AFiredShotFliesAsAProjectileAndItsDetonationDamagesTheTargetOnce) {
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built) << built.error().message();
  sim::match::Match& m = **built;
  // Wraps the match's own impact role, recording detonations and passing them on; the damage
  // checked at the end depends on the passing on. Just the impacts are overridden, so shots still
  // become projectiles.
  CountedImpacts impacts(*m.frame_roles().impacts);
  m.override_roles({.frame = {.impacts = &impacts}});
  m.world().native_unique_ids.emplace();
  duel(m);

  std::optional<std::uint64_t> shot;
  for (int i = 0; i < 60 && impacts.detonations.empty(); ++i) {
    ASSERT_TRUE(m.advance());
    // Catches the projectile in the first frame it is seen, while it is still in flight, and keeps
    // its id to match against the detonation.
    if (!shot && !m.world().substrate.projectiles.iter().empty()) {
      shot = m.world().substrate.projectiles.iter().begin()->first;
      const auto& p = m.world().substrate.projectiles.iter().begin()->second;
      EXPECT_EQ(p.source_id, kShooter);
      EXPECT_EQ(p.payload.base_damage, 50);
      // A projectile flies by taking turns in the logic list, so it must be a member as soon as it
      // is admitted.
      EXPECT_TRUE(m.world().logic.membership(*shot).has_value());
    }
  }
  ASSERT_TRUE(shot.has_value()) << "no projectile left the shooter";
  // The projectile takes the id above every object's.
  EXPECT_EQ(*shot, kTarget + 1);
  ASSERT_EQ(impacts.detonations.size(), 1u);
  EXPECT_EQ(impacts.detonations[0].id, *shot);
  // The shell bursts at the centre of the target's cell, the same point the recorded shots aim at.
  EXPECT_EQ(impacts.detonations[0].coord, (sim::projectile::ProjectileCoord{5 * 256 + 128, 5 * 256 + 128, 0}));
  // Once it has detonated the projectile must be gone from the store, or it could strike a second
  // time.
  EXPECT_FALSE(m.world().substrate.projectiles.contains(*shot));
  // One hit of the cannon's 50 at full verses.
  EXPECT_EQ(m.world().substrate.store.get(kTarget)->health.current, 250);
}

TEST_F(WorldFireTest, WithoutANativeIdCursorTheWorldsShotsAdmitNothing) {
  auto store = open();
  auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
  ASSERT_TRUE(built);
  (*built)->world().native_unique_ids.reset();
  duel(**built);
  // Calls the world's own shot sink directly, without a firing pass, so the refusal is seen at its
  // source.
  sim::projectile::WorldShots shots((*built)->rules());
  FiredShot fired;
  fired.firer = kShooter;
  fired.target = EntityTarget{kTarget};
  fired.speed = 40;
  EXPECT_FALSE(shots.admit((*built)->world(), fired).has_value());
  // A refused shot must leave no half-made projectile behind.
  EXPECT_TRUE((*built)->world().substrate.projectiles.iter().empty());
}

}  // namespace

namespace {

// A speed host that knows nothing: no country multipliers, no modifier, no type, and 0 for
// veterancy. It is enough for these aims, because a standing tank and a cell have no movement to
// predict.
class NoSpeeds final : public sim::movement::foot_speed::SpeedHost {
 public:
  std::optional<std::array<util::native_x87::NativeF32Bits, 3>> country_speed_mults(
      sim::intern::InternedId) const override {
    return std::nullopt;
  }
  std::int32_t veterancy_speed(const sim::movement::foot_speed::VeterancySpeedInputs&,
                               const sim::entity_store::GameEntity&) const override {
    return 0;
  }
  std::optional<util::native_x87::NativeF64Bits> speed_modifier(const sim::entity_store::GameEntity&) const override {
    return std::nullopt;
  }
  const rules::object_type::ObjectType* object_type(const sim::entity_store::GameEntity&) const override {
    return nullptr;
  }
};

TEST_F(WorldFireTest, AStandingTargetAndACellAreAimedAtDirectly) {
  ShotLog log;
  auto m = match(log);
  duel(*m);
  namespace aim = sim::combat::aim_coord;
  const NoSpeeds speeds;
  const auto& world = m->world();
  const auto* cannon = &m->rules().weapons[0];
  // With no target the decision is the default one, neither a lead nor a point.
  EXPECT_EQ(aim::aim_decision(world, m->rules(), speeds, 0, kShooter, std::nullopt, cannon), aim::AimDecision{});

  // The aim must be the target's own point, as fire_error_world gives it, so that aiming and the
  // range check agree on where the tank is.
  const auto at_tank = aim::aim_decision(world, m->rules(), speeds, 0, kShooter, EntityTarget{kTarget}, cannon);
  EXPECT_FALSE(at_tank.lead) << "a standing vehicle is not led";
  const auto point =
      sim::combat::fire_error_world::entity_point(m->rules(), world, *world.substrate.store.get(kTarget));
  EXPECT_EQ(at_tank.plain.x, point.x);
  EXPECT_EQ(at_tank.plain.y, point.y);

  const auto at_cell =
      aim::aim_decision(world, m->rules(), speeds, 0, kShooter, sim::combat::attack_target::CellTarget{7, 2}, cannon);
  EXPECT_FALSE(at_cell.lead);
  // A cell is aimed at through its centre: 7 * 256 + 128 is 1920 and 2 * 256 + 128 is 640.
  EXPECT_EQ(at_cell.plain.x, 7 * 256 + 128);
  EXPECT_EQ(at_cell.plain.y, 2 * 256 + 128);
}

}  // namespace

namespace {

TEST_F(WorldFireTest, TheThreatRangeIsTwiceTheGuardRangeOrTheLongerWeaponReach) {
  ShotLog log;
  {
    auto m = match(log);
    duel(*m);
    // Without a guard range the weapon's reach counts, doubled: 2 * 1280 is 2560.
    EXPECT_EQ(sim::combat::threat_range::object_threat_range(m->world(), m->rules(), kShooter), 2u * kRange);
    EXPECT_EQ(sim::combat::threat_range::object_threat_range(m->world(), m->rules(), 99), 0u) << "not stored";
  }
  // A guard range that is set replaces the weapon's reach even when it is the shorter: 768 doubled
  // gives 1536 and not 2560. A new match is built for each value.
  tank_type_->combat.guard_range = 3 * 256;
  {
    auto m = match(log);
    duel(*m);
    EXPECT_EQ(sim::combat::threat_range::object_threat_range(m->world(), m->rules(), kShooter), 6u * 256);
  }
  // 2304 doubled would be 4608, so the limit of 4096 applies.
  tank_type_->combat.guard_range = 9 * 256;
  {
    auto m = match(log);
    duel(*m);
    EXPECT_EQ(sim::combat::threat_range::object_threat_range(m->world(), m->rules(), kShooter), 4096u) << "at most";
  }
}

// In the mask, 0x8000 admits infantry, 0x0002 units, 0x0040 structures and 0x0004 aircraft. The
// unit bit also reaches objects that merely resemble vehicles.
TEST(ThreatMaskTest, TheVehicleBitAdmitsVehicleLikeObjectsButNeverInfantry) {
  using map::entities::EntityCategory;
  using sim::combat::threat_range::admits_class;
  rules::object_type::ObjectType plain;
  rules::object_type::ObjectType non_vehicle;
  non_vehicle.behaviour.non_vehicle = true;
  const auto low = [] { return true; };
  const auto high = [] { return false; };
  EXPECT_TRUE(admits_class(0x8000, EntityCategory::Infantry, &plain, high));
  EXPECT_FALSE(admits_class(0x0002, EntityCategory::Infantry, &plain, low));
  EXPECT_TRUE(admits_class(0x0002, EntityCategory::Unit, &plain, high));
  EXPECT_TRUE(admits_class(0x0002, EntityCategory::Unit, &non_vehicle, high)) << "the unit class bit itself";
  // The flagged type is not vehicle-like, yet the check above admits it, because the unit's own
  // class bit is tested apart from this rule.
  EXPECT_FALSE(sim::combat::threat_range::vehicle_like(EntityCategory::Unit, true, false, high));
  // A structure can count as vehicle-like through its own flag. The plain structure below lacks it
  // and is refused under the unit bit.
  EXPECT_TRUE(sim::combat::threat_range::vehicle_like(EntityCategory::Structure, false, true, high));
  EXPECT_TRUE(admits_class(0x0040, EntityCategory::Structure, &plain, high));
  EXPECT_TRUE(admits_class(0x0002, EntityCategory::Aircraft, &plain, low));
  EXPECT_FALSE(admits_class(0x0002, EntityCategory::Aircraft, &plain, high));
  EXPECT_TRUE(admits_class(0x0004, EntityCategory::Aircraft, &plain, high));
  EXPECT_FALSE(admits_class(0x0002, EntityCategory::Structure, &plain, low));
  EXPECT_FALSE(admits_class(0, EntityCategory::Unit, &plain, low));
}

}  // namespace

namespace {

TEST_F(WorldFireTest, AHealingWeaponDropsATargetAtFullStrengthOrOfAnotherKind) {
  ShotLog log;
  auto m = match(log);
  duel(*m);
  using sim::combat::fire_decisions::heal_weapon_drops_target;
  // Negative damage is what makes a weapon a healing one.
  rules::weapon_type::WeaponType repair;
  repair.damage = -50;
  const EntityTarget target{kTarget};
  // 300 is the TANK type's full strength, so there is nothing left to heal. At 120 the target is
  // worth keeping.
  m->world().substrate.store.get_mut(kTarget)->health.current = 300;
  EXPECT_TRUE(heal_weapon_drops_target(m->world(), m->rules(), &repair, target, false)) << "full strength";
  m->world().substrate.store.get_mut(kTarget)->health.current = 120;
  EXPECT_FALSE(heal_weapon_drops_target(m->world(), m->rules(), &repair, target, false));
  // The last argument marks the healer as a medic, for whom a tank is the wrong kind of patient at
  // any strength.
  EXPECT_TRUE(heal_weapon_drops_target(m->world(), m->rules(), &repair, target, true)) << "a medic and a tank";
  EXPECT_TRUE(heal_weapon_drops_target(m->world(), m->rules(), &repair, EntityTarget{99}, false)) << "gone";
  // A cell has no health to restore, so it is dropped like a missing target.
  EXPECT_TRUE(
      heal_weapon_drops_target(m->world(), m->rules(), &repair, sim::combat::attack_target::CellTarget{2, 2}, false));
  // The ambient damage of 50 offsets the -50 and leaves 0. The rule then no longer applies, and
  // even the medic keeps the tank.
  repair.ambient_damage = 50;
  EXPECT_FALSE(heal_weapon_drops_target(m->world(), m->rules(), &repair, target, true)) << "no longer healing";
  // No weapon means no healing rule to apply, so the target is kept.
  EXPECT_FALSE(heal_weapon_drops_target(m->world(), m->rules(), nullptr, target, true));
}

TEST_F(WorldFireTest, AFireOnceShotOrADistributedFireShotOffAnAttackMissionDropsTheTarget) {
  struct Case {
    std::string name;
    bool fire_once;
    bool distributed;
    std::int32_t mission;
    bool keeps_target;
  };
  // Mission 1 is the attack and 5 is guarding. Distributed fire drops the target off the attack
  // mission, while fire once drops it here whatever the type's flag says.
  for (const Case& c : {Case{"fire once", true, false, 5, false}, Case{"distributed, guarding", false, true, 5, false},
                        Case{"distributed, attacking", false, true, 1, true}, Case{"plain", false, false, 5, true}}) {
    // Both flags are written in every case, because the rules outlive the match and would carry
    // over from the case before.
    cannon_->fire_once = c.fire_once;
    tank_type_->combat.distributed_fire = c.distributed;
    ShotLog log;
    auto m = match(log);
    duel(*m);
    m->world().substrate.store.get_mut(kShooter)->mission.current = c.mission;
    // Stops in the frame of the first shot, so the target is looked at before a later frame could
    // change it.
    for (int i = 0; i < 30 && log.shots.empty(); ++i) ASSERT_TRUE(m->advance());
    ASSERT_EQ(log.shots.size(), 1u) << c.name;
    const auto& shooter = *m->world().substrate.store.get(kShooter);
    EXPECT_EQ(shooter.attack_target.target.has_value(), c.keeps_target) << c.name;
    // The history notes the target that distributed fire let go, so that case alone has an entry;
    // a fire-once drop records nothing.
    const auto& history = shooter.seldom->distributed_fire->history;
    EXPECT_EQ(history.size(), c.distributed && !c.keeps_target ? 1u : 0u) << c.name;
  }
}

TEST_F(WorldFireTest, AGattlingTankSpinsUpWhileItFacesOrFiresAndDecaysWithoutATarget) {
  tank_type_->projected.is_gattling = true;
  auto& block = tank_type_->projected.gattling_stages.block;
  // Two stages with limits 1000 and 2000. The values reached in this test stay far below the first
  // limit, so the stage remains 0.
  block[0] = 2;     // WeaponStages
  block[1] = 1000;  // Stage1
  block[2] = 2000;  // Stage2
  block[13] = 5;    // RateUp
  block[14] = 10;   // RateDown
  ShotLog log;
  auto m = match(log);
  // The target is to the east, so the tank spends its first frames turning. The value has to rise
  // then as well: 10 frames at 5 make 50.
  duel(*m, {8, 8});
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(m->advance());
  const auto& spin = *m->world().substrate.store.get(kShooter)->gattling;
  EXPECT_EQ(spin.value, 50) << "five a frame, turning and firing";
  EXPECT_EQ(spin.stage, 0);
  EXPECT_FALSE(log.shots.empty());
  m->world().substrate.store.get_mut(kShooter)->attack_target.target.reset();
  // Four frames at 10 bring 50 down to 10, and the fifth reaches 0, where the whole state is
  // dropped instead of being kept at zero.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(m->advance());
  EXPECT_EQ(m->world().substrate.store.get(kShooter)->gattling->value, 10);
  ASSERT_TRUE(m->advance());
  EXPECT_FALSE(m->world().substrate.store.get(kShooter)->gattling.is_present()) << "at rest, dropped";
}

TEST_F(WorldFireTest, AHumanPlayersUnitOutOfRangeRetaliatesOnlyWithinItsSight) {
  using sim::combat::fire_decisions::retaliation_reaches;
  struct Case {
    std::string name;
    bool human;
    Cell attacker_at;
    std::int32_t sight;
    bool reaches;
  };
  // Seven cells is beyond the cannon's five. There a human's unit answers with a sight of 8 but
  // not of 5; the computer's answers at the same distance with a sight of 5. Within range, sight
  // does not decide.
  for (const Case& c :
       {Case{"computer, far", false, {5, 15}, 5, true}, Case{"human, in range", true, {5, 11}, 5, true},
        Case{"human, far, sight 5", true, {5, 15}, 5, false}, Case{"human, far, sight 8", true, {5, 15}, 8, true}}) {
    tank_type_->combat.sight = c.sight;
    ShotLog log;
    auto m = match(log);
    auto& world = m->world();
    ASSERT_TRUE(sim::house::add_house(
        world, sim::house::HouseState::fresh(world.interner.intern("Alpha"), 0, std::nullopt, c.human, 0, 1)));
    tank(*m, kShooter, {5, 8}, "Alpha");
    tank(*m, kTarget, c.attacker_at, "Beta");
    EXPECT_EQ(retaliation_reaches(world, m->rules(), kShooter, kTarget), c.reaches) << c.name;
    // An attacker that is not stored is never reached, whoever plays the house.
    EXPECT_FALSE(retaliation_reaches(world, m->rules(), kShooter, 99)) << "gone";
  }
}

// The number picks the report by its remainder over the list, so the same number always plays the
// same sound.
TEST(FireTailTest, AnObjectAlwaysPlaysTheSameReportAndAGattlingNone) {
  rules::weapon_type::WeaponType weapon;
  using sim::combat::fire_tail::per_shot_report;
  // An empty list has to be caught before the remainder is taken, as there is nothing to divide
  // by.
  EXPECT_EQ(per_shot_report(weapon, false, 7), std::nullopt) << "no reports";
  weapon.report = {"BangA", "BangB", "BangC"};
  // 7 leaves 1 over 3, the second report. 65535 divides evenly by 3, which gives the first.
  EXPECT_EQ(per_shot_report(weapon, false, 7), "BangB");
  EXPECT_EQ(per_shot_report(weapon, false, 65535), "BangA");
  EXPECT_EQ(per_shot_report(weapon, true, 7), std::nullopt) << "a gattling";
}

// Quiet means that the selection made earlier can stand without choosing again.
TEST_F(WorldFireTest, ALatchedTargetIsQuietWhileItStandsOnTheWorld) {
  ShotLog log;
  auto m = match(log);
  duel(*m);
  using sim::combat::fire_decisions::selection_is_quiet;
  EXPECT_TRUE(selection_is_quiet(m->world(), m->rules(), sim::combat::attack_target::CellTarget{2, 2}));
  EXPECT_TRUE(selection_is_quiet(m->world(), m->rules(), EntityTarget{kTarget}));
  EXPECT_FALSE(selection_is_quiet(m->world(), m->rules(), EntityTarget{99})) << "gone: choose again";
  // Cell (40, 40) lies outside the 16 by 16 map. The tank is still stored, so here the position
  // alone ends the quiet.
  m->world().substrate.store.get_mut(kTarget)->position.put_world_xy({40 * 256, 40 * 256});
  EXPECT_FALSE(selection_is_quiet(m->world(), m->rules(), EntityTarget{kTarget})) << "off the map";
}

// The bits are the double 0.5, and 45 * 0.5 is 22.5. The result is cut toward zero, so it becomes
// 22, and -22 for the negative delay, where rounding down would give -23. Without a factor the
// delay is returned unchanged.
TEST(FireDecisionsTest, TheBerserkFactorScalesTheRearmDelay) {
  using sim::combat::fire_decisions::onyx_berserk_rearm_frames;
  EXPECT_EQ(onyx_berserk_rearm_frames(45, std::nullopt), 45);
  EXPECT_EQ(onyx_berserk_rearm_frames(45, util::native_x87::NativeF64Bits::from_bits(0x3FE0000000000000ull)), 22);
  EXPECT_EQ(onyx_berserk_rearm_frames(-45, util::native_x87::NativeF64Bits::from_bits(0x3FE0000000000000ull)), -22);
}

}  // namespace
