/*
 * Exercises the life of a locomotor lift: a shot imbues a victim with another locomotor, the
 * holder and victim point at each other, and a release or a null destination breaks that link. The
 * fixture builds a small world and hands the steps a fake that logs each follow-up call as a line
 * of text. Tests therefore check two things, the lift records left on both objects and the exact
 * order of the logged calls. Logs are cleared after the setup shot wherever only the later step
 * matters.
 */
#include "sim/subsystem_records/locomotor_lift.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "lift_world_support.h"
#include "sim/world/substrate.h"
#include "sim/world_movers/locomotor_lift_world.h"

namespace {

using lift_world::EntityCategory;
using lift_world::GameEntity;
using lift_world::Lines;
using lift_world::LocomotorKind;
using lift_world::ObjectCategory;
using util::native_x87::NativeF64Bits;
namespace llw = sim::world::locomotor_lift_world;

constexpr std::uint64_t kFirer = 10;
constexpr std::uint64_t kSecond = 11;
constexpr std::uint64_t kVictim = 20;
// 3.0
constexpr std::uint64_t kSizeThree = 0x4008000000000000ull;

struct Fixture : lift_world::World {
  lift_world::FakeLift fake;

  Fixture() {
    add_type(ObjectCategory::Vehicle, "Beamer");
    // Size 3.0 makes strength 3 too weak and strength 4 the smallest integer that lifts a Tank.
    add_type(ObjectCategory::Vehicle, "Tank").transport.size = NativeF64Bits::from_bits(kSizeThree);
    // The gatherer flag is what sets a Reaper apart from a Tank in these tests: it changes how an
    // already piggybacking victim is treated and which missions are queued.
    add_type(ObjectCategory::Vehicle, "Reaper").combat.resource_gatherer = true;
    add_type(ObjectCategory::Aircraft, "Wing");
    add_type(ObjectCategory::Infantry, "Trooper");
    add_type(ObjectCategory::Building, "Depot");
    world.hosts.follow_ups = &fake;
    add(kFirer, EntityCategory::Unit, "Beamer", 2, 2);
    add(kSecond, EntityCategory::Unit, "Beamer", 2, 5);
  }
  GameEntity& victim(EntityCategory category = EntityCategory::Unit, const std::string& type = "Tank") {
    return add(kVictim, category, type, 4, 4);
  }
  // Fires at kVictim, so a victim must have been added first. A true result means the step ran
  // without error, not that anything was lifted; refused shots return true as well, so callers
  // check the lift records or the log.
  lift_world::StepResult<> hit(std::uint64_t firer, std::int32_t strength, LocomotorKind kind = LocomotorKind::Jumpjet,
                               std::int32_t mode = 0) {
    return llw::locomotor_detonation(world, inputs, firer, mode, kVictim, strength, kind, std::nullopt, fake);
  }
  // A hold counts only when both directions agree, target on the holder and source on the victim,
  // and the victim is marked as swapping. Both objects must exist and have a locomotor lift record
  // to read.
  bool holds(std::uint64_t holder) {
    return object(holder).lift->target == kVictim && object(kVictim).lift->source == holder &&
           object(kVictim).lift->swap_active;
  }
};

TEST(ShotStrengthExceedsSize, ComparesTheIntegerWithTheDouble) {
  struct Case {
    std::int32_t strength;
    std::uint64_t size;
    bool exceeds;
  };
  // The comparison is strict and made on the fractional value: 2 exceeds 1.5, which it would not
  // if the size were rounded up to 2. Negative zero equals 0, so strength 0 does not exceed it.
  // NaN is unordered and refuses the shot, and the infinities lie beyond the whole integer range
  // on either side.
  const Case cases[] = {
      {3, kSizeThree, false},
      {4, kSizeThree, true},
      {2, 0x3FF8000000000000ull, true},    // 1.5
      {1, 0x3FF8000000000000ull, false},   // 1.5
      {-1, 0x8000000000000000ull, false},  // -0.0
      {0, 0x8000000000000000ull, false},
      {1, 0x7FF8000000000000ull, false},  // NaN
      {2147483647, 0x7FF0000000000000ull, false},
      {-2147483647, 0xFFF0000000000000ull, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sim::locomotor_lift::shot_strength_exceeds_size(c.strength, NativeF64Bits::from_bits(c.size)), c.exceeds)
        << c.strength << " " << std::hex << c.size;
  }
}

TEST(LocomotorDetonation, ImbuesOnlyAShotStrongerThanTheSize) {
  // Equal strength is not enough: 3 against 3.0 leaves the Drive locomotor in force, while 4 puts
  // a Jumpjet on top and stashes the Drive beneath it.
  for (const std::int32_t strength : {3, 4}) {
    Fixture f;
    f.victim();
    ASSERT_TRUE(f.hit(kFirer, strength)) << strength;
    const bool lifted = strength == 4;
    EXPECT_EQ(f.holds(kFirer), lifted) << strength;
    const auto& loco = *f.object(kVictim).locomotor;
    EXPECT_EQ(loco.kind, lifted ? LocomotorKind::Jumpjet : LocomotorKind::Drive) << strength;
    EXPECT_EQ(loco.piggyback.has_value(), lifted) << strength;
    if (lifted) {
      EXPECT_EQ(loco.piggyback->kind, LocomotorKind::Drive);
    }
  }
}

TEST(LocomotorDetonation, AnImbueRunsItsStepsInOrderAndQueuesHuntOnlyForAComputer) {
  struct Case {
    std::string type;
    bool computer;
    bool hunts;
  };
  // The three cases separate the two conditions for the extra mission 15: the victim must be
  // computer owned and must not be a resource gatherer. All three are still lifted and get mission
  // 5.
  for (const auto& c : {Case{"Tank", true, true}, Case{"Tank", false, false}, Case{"Reaper", true, false}}) {
    Fixture f;
    f.victim(EntityCategory::Unit, c.type);
    if (c.computer) f.fake.computer_owned.insert(kVictim);
    ASSERT_TRUE(f.hit(kFirer, 4)) << c.type;
    // The whole log is compared, so order matters: the victim leaves its tracks and drops its
    // orders before it is given the firer as its destination, and missions are queued last.
    Lines expected{"parasite exit 20",         "track marks 20 false", "cancel track 20",   "reset orders 20",
                   "destination 20 object 10", "leave team 20",        "queue mission 20 5"};
    if (c.hunts) expected.push_back("queue mission 20 15");
    EXPECT_EQ(f.fake.log, expected) << c.type << " " << c.computer;
    EXPECT_TRUE(f.holds(kFirer)) << c.type;
  }
}

TEST(LocomotorDetonation, APiggybackingHarvesterEndsItsPiggybackOrStops) {
  struct Case {
    LocomotorKind top;
    Lines log;
    LocomotorKind after;
  };
  // The parasite exit comes before the branch, so both logs start with it. A Jumpjet on top is
  // ended and the Drive beneath returns; a Teleport on top stays in force and the victim is
  // stopped and given missions instead.
  const Case cases[] = {
      {LocomotorKind::Jumpjet, {"parasite exit 20"}, LocomotorKind::Drive},
      {LocomotorKind::Teleport,
       {"parasite exit 20", "stop 20", "mission 20 -1", "queue mission 20 13"},
       LocomotorKind::Teleport},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.victim(EntityCategory::Unit, "Reaper").locomotor->begin_piggyback(c.top, 40);
    ASSERT_TRUE(f.hit(kFirer, 4));
    EXPECT_EQ(f.fake.log, c.log);
    EXPECT_EQ(f.object(kVictim).locomotor->kind, c.after);
    // Either way the shot is used up without a hold, although strength 4 lifts a Reaper that is
    // not piggybacking.
    EXPECT_FALSE(f.object(kFirer).lift->target);
  }
}

TEST(LocomotorDetonation, ARefusedDestinationDoesNotStopTheImbue) {
  Fixture f;
  f.victim();
  // The fake turns down the new destination. The hold must be set up regardless, so a refusal
  // there is not treated as a failure of the step.
  f.fake.destination_refused = true;
  ASSERT_TRUE(f.hit(kFirer, 4));
  EXPECT_TRUE(f.holds(kFirer));
}

TEST(LocomotorDetonation, KindsWithoutAHoldStillTakeTheVictimOffTheMap) {
  // These kinds run the first four steps and then stop: no destination, no team change, no
  // mission, no link on either side and no stashed locomotor. Compared with a Jumpjet shot, the
  // log ends right after the orders are reset.
  for (const auto kind : {LocomotorKind::Fly, LocomotorKind::Hover, LocomotorKind::Rocket}) {
    Fixture f;
    f.victim();
    ASSERT_TRUE(f.hit(kFirer, 4, kind));
    EXPECT_EQ(f.fake.log, (Lines{"parasite exit 20", "track marks 20 false", "cancel track 20", "reset orders 20"}));
    EXPECT_FALSE(f.object(kFirer).lift->target);
    EXPECT_FALSE(f.object(kVictim).lift->source);
    EXPECT_FALSE(f.object(kVictim).locomotor->piggyback.has_value());
  }
}

TEST(LocomotorDetonation, VictimsThatDoNotQualifyAreLeftAlone) {
  struct Case {
    std::string what;
    EntityCategory category = EntityCategory::Unit;
    std::string type = "Tank";
    std::int32_t mode = 0;
  };
  // Rows that name only a description use the defaults, a Unit of type Tank hit in mode 0, so
  // exactly one condition differs from a shot that would lift.
  const Case cases[] = {
      {"infantry", EntityCategory::Infantry, "Trooper"},
      {"building", EntityCategory::Structure, "Depot"},
      {"invulnerable"},
      {"off the ground"},
      {"at a factory"},
      {"already swapping"},
      {"firer held"},
      {"mode 1", EntityCategory::Unit, "Tank", 1},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.victim(c.category, c.type);
    // The description doubles as the switch that sets up the condition. Its text must match the
    // table exactly, or the case would run as an ordinary lift and fail.
    if (c.what == "invulnerable") f.fake.invulnerable.insert(kVictim);
    if (c.what == "off the ground") f.fake.off_ground.insert(kVictim);
    if (c.what == "at a factory") f.fake.factory_contact.insert(kVictim);
    if (c.what == "already swapping") f.object(kVictim).lift.write().swap_active = true;
    if (c.what == "firer held") f.object(kFirer).lift.write().source = kSecond;
    // Strength 100 is far above the Tank's size of 3, so strength cannot be the reason for
    // refusal. The log must stay empty, which means the checks come before even the parasite exit.
    ASSERT_TRUE(f.hit(kFirer, 100, LocomotorKind::Jumpjet, c.mode)) << c.what;
    EXPECT_EQ(f.fake.log, Lines{}) << c.what;
    EXPECT_FALSE(f.object(kFirer).lift->target) << c.what;
  }
}

TEST(LocomotorDetonation, LiftingAHolderReleasesItsHoldOnTheWay) {
  Fixture f;
  f.victim();
  ASSERT_TRUE(f.hit(kFirer, 4));
  f.fake.log.clear();
  // Object 11 now lifts object 10, which is itself holding object 20. Object 10 cannot stay both
  // holder and victim, so its hold on 20 is released within the same step.
  ASSERT_TRUE(llw::locomotor_detonation(f.world, f.inputs, kSecond, 0, kFirer, 4, LocomotorKind::Jumpjet, std::nullopt,
                                        f.fake));
  EXPECT_FALSE(f.object(kVictim).lift->source);
  EXPECT_EQ(f.object(kFirer).lift->target, std::nullopt);
  EXPECT_EQ(f.object(kFirer).lift->source, kSecond);
  EXPECT_EQ(f.object(kSecond).lift->target, kFirer);
  // The first hold ends (null destination, target cleared) after the new
  // victim left the map and before the new hold is set up.
  const Lines expected{"parasite exit 10",         "track marks 10 false", "cancel track 10",
                       "reset orders 10",          "null destination 20",  "no target 10",
                       "destination 10 object 11", "leave team 10",        "queue mission 10 5"};
  EXPECT_EQ(f.fake.log, expected);
  // A repeated hit of the same holder changes nothing.
  f.fake.log.clear();
  ASSERT_TRUE(llw::locomotor_detonation(f.world, f.inputs, kSecond, 0, kFirer, 4, LocomotorKind::Jumpjet, std::nullopt,
                                        f.fake));
  EXPECT_EQ(f.fake.log, Lines{});
  EXPECT_EQ(f.object(kSecond).lift->target, kFirer);
}

TEST(ReleaseLocomotor, AVictimInTheAirIsCreditedStunnedAndMayEnd) {
  for (const bool airborne : {false, true}) {
    Fixture f;
    f.victim();
    ASSERT_TRUE(f.hit(kFirer, 4));
    // Height alone decides the outcome here. At 300 leptons the victim counts as airborne;
    // otherwise it keeps the height the fixture gave it.
    if (airborne) f.object(kVictim).position.exact_z_leptons = 300;
    f.fake.log.clear();
    ASSERT_TRUE(llw::release_locomotor(f.world, f.inputs, kFirer, false, f.fake)) << airborne;
    const auto& v = f.object(kVictim);
    EXPECT_FALSE(v.lift->source) << airborne;
    EXPECT_FALSE(f.object(kFirer).lift->target) << airborne;
    // Only an airborne victim may end its imbued locomotor at once. It is also stunned before its
    // destination is cleared, and it records both the holder and the holder's owner, so a later
    // death can be credited.
    EXPECT_EQ(v.lift->may_end, airborne) << airborne;
    const auto& credit = v.seldom->drop_credit;
    if (airborne) {
      EXPECT_EQ(f.fake.log, (Lines{"stun 20", "null destination 20"}));
      EXPECT_TRUE(credit.being_manipulated);
      EXPECT_EQ(credit.manipulated_by, kFirer);
      EXPECT_EQ(credit.warped_by_house, f.object(kFirer).owner);
    } else {
      // On the ground the destination is still cleared, but there is no stun and the drop credit
      // stays at its default value.
      EXPECT_EQ(f.fake.log, Lines{"null destination 20"});
      EXPECT_EQ(credit, sim::locomotor_lift::DropCredit{});
    }
  }
}

TEST(ReleaseLocomotor, ClearsTheHoldersTargetWhenAskedAndQuietlyOnARefusal) {
  for (const bool refused : {false, true}) {
    Fixture f;
    f.victim();
    ASSERT_TRUE(f.hit(kFirer, 4));
    f.fake.log.clear();
    // A refused target change only drops the log line. The step still succeeds and the holder's
    // link is cleared in both cases.
    f.fake.target_refused = refused;
    ASSERT_TRUE(llw::release_locomotor(f.world, f.inputs, kFirer, true, f.fake));
    Lines expected{"null destination 20"};
    if (!refused) expected.push_back("no target 10");
    EXPECT_EQ(f.fake.log, expected) << refused;
    EXPECT_FALSE(f.object(kFirer).lift->target);
  }
  // A holder that holds nothing, and an absent one, change nothing.
  Fixture f;
  ASSERT_TRUE(llw::release_locomotor(f.world, f.inputs, kFirer, true, f.fake));
  ASSERT_TRUE(llw::release_locomotor(f.world, f.inputs, 99, true, f.fake));
  EXPECT_EQ(f.fake.log, Lines{});
}

TEST(RecordManipulatedKill, CreditsTheManipulatorElseTheHouseElseNobody) {
  struct Case {
    std::optional<std::uint64_t> manipulator;
    std::optional<std::uint32_t> house;
    bool recorded;
    Lines log;
  };
  // The manipulator takes precedence: with both object 10 and house 7 recorded, the kill goes to
  // the object. With neither, not even the fatal hook runs.
  const Case cases[] = {
      {kFirer, 7, true, {"fatal hook 20", "kill 20 by object 10"}},
      {std::nullopt, 7, true, {"fatal hook 20", "kill 20 by house 7"}},
      {std::nullopt, std::nullopt, false, {}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.victim();
    // The credit is read from the second object passed, here object 11, not from the object 20
    // named in the log lines.
    auto& holder = f.object(kSecond);
    holder.seldom->drop_credit.manipulated_by = c.manipulator;
    if (c.house) holder.seldom->drop_credit.warped_by_house = sim::intern::InternedId{*c.house};
    const auto recorded = llw::record_manipulated_kill(f.world, f.inputs, kVictim, kSecond, f.fake);
    // Two answers are nested here: the outer one says the step ran, the inner one whether a kill
    // was recorded. Testing only the outer one would accept the case with no credit.
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, c.recorded);
    EXPECT_EQ(f.fake.log, c.log);
  }
  Fixture f;
  const auto absent = llw::record_manipulated_kill(f.world, f.inputs, kVictim, 99, f.fake);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
}

TEST(LiftedNullDestination, BreaksTheHoldOnlyWhileSwapping) {
  for (const bool swapping : {false, true}) {
    Fixture f;
    f.victim();
    // The link is written by hand instead of by a shot, because a shot also sets swap_active and
    // the case without it could not be reached.
    f.object(kFirer).lift.write().target = kVictim;
    auto& lift = f.object(kVictim).lift.write();
    lift.source = kFirer;
    lift.swap_active = swapping;
    llw::lifted_null_destination(f.world.substrate, kVictim);
    // While swapping, both ends of the link are cleared and the victim may end its locomotor.
    // Otherwise all three values stay as they were.
    EXPECT_EQ(f.object(kFirer).lift->target.has_value(), !swapping);
    EXPECT_EQ(f.object(kVictim).lift->source.has_value(), !swapping);
    EXPECT_EQ(f.object(kVictim).lift->may_end, swapping);
  }
}

TEST(ReleaseFootAirTrackerBeforeLimbo, ClearsTheEntryOfAMapObjectThatIsNotABuilding) {
  struct Case {
    EntityCategory category;
    bool in_limbo;
    bool cleared;
  };
  for (const auto& c : {Case{EntityCategory::Aircraft, false, true}, Case{EntityCategory::Aircraft, true, false},
                        Case{EntityCategory::Structure, false, false}}) {
    Fixture f;
    auto& e = f.add(kVictim, c.category, c.category == EntityCategory::Structure ? "Depot" : "Wing", 4, 4);
    e.lifecycle.in_limbo = c.in_limbo;
    // The structure gets a tracker entry too, so its unchanged cell shows that the category was
    // checked, not that there was nothing to clear.
    e.foot_air.emplace();
    e.foot_air->air_tracker_cell = {4, 4};
    llw::release_foot_air_tracker_before_limbo(f.world.substrate, kVictim);
    const auto cell = f.object(kVictim).foot_air->air_tracker_cell;
    // Cell (0, 0) stands for a cleared entry, which is why the starting cell must be something
    // else, here (4, 4).
    EXPECT_EQ(cell == (sim::game_entity::foot_air::AirCell{0, 0}), c.cleared);
  }
}

}  // namespace
