/*
 * Drives the attack states of an aircraft one call at a time: beginning, re-engaging, approaching,
 * turning toward the target, and leaving through retreat or a cleared target. AttackWorld supplies
 * the entity and its types, and Services gives preset answers to the questions that the attack
 * code asks of the rest of the game. Services also writes the main calls into a log, so a test can
 * check the returned state together with what was asked or queued, and in which order. The
 * returned values are the number of the next state, in some calls paired with a delay.
 */
#include "sim/world_movers/aircraft_attack.h"

#include <gtest/gtest.h>

#include "aircraft_host_support.h"
#include "sim/components/ammo.h"
#include "sim/locomotion/rocket_movement.h"
#include "util/direction_tables/native_angle.h"

namespace {

using namespace aircraft_hosts;
namespace aa = sim::world::aircraft_attack;
using aa::ApproachContinue;
using aa::ApproachStep;
using aa::AttackStep;
using aa::TargetKind;
using rules::object_type::ObjectCategory;
using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::locomotion::runtime_payload::FlyRuntime;

constexpr std::uint64_t kAircraft = 1;
// No test adds an object under this id. Whether the target is present, where it is and how far
// away it is all come from Services, so the attack code has to get these facts through that
// interface.
constexpr std::uint64_t kVictim = 2;
constexpr std::uint64_t kMissing = 99;

// A speed of 0 for every owner. It decides the case of the aircraft with a Drive locomotor, which
// has to count as standing still.
struct NoSpeeds final : sim::movement::ready_producer::OwnerSpeedHost {
  std::int32_t owner_current_speed(const GameEntity&) const override { return 0; }
};

// Relies on a target being either an entity or a cell: std::get throws if it is neither, which
// would fail the test.
std::string text(const TargetKind& target) {
  if (const auto* e = std::get_if<EntityTarget>(&target)) return fmt::format("object {}", e->id);
  const auto& c = std::get<CellTarget>(target);
  return fmt::format("cell {},{}", c.x, c.y);
}

struct Services final : aa::AircraftAttackServices {
  // Only some methods write here. The queries for presence, weapon range, target coordinates, fire
  // coordinate and centre stay silent, so a test that expects an empty log does not rule those
  // out.
  Log log;
  NoSpeeds speeds;
  bool present = true;
  std::optional<NavTargetRef> fire_location = NavTargetRef::cell(6, 6);
  bool strafes = false;
  std::optional<std::int32_t> range = 1000;
  // The default distance of 2000 lies beyond the range of 1000. A test that wants the aircraft
  // within range has to lower it.
  std::optional<std::int32_t> distance = 2000;
  // Seen from the aircraft at (1000, 1000), the target lies along x and the centre of the fire
  // location along y. The two give different facings, so a test can tell which of them the
  // aircraft turned to.
  std::optional<DriveCoord> target_coords = DriveCoord{3000, 1000, 0};
  DriveCoord fire_coord{1000, 1000, 100};
  std::optional<DriveCoord> centre = DriveCoord{1000, 3000, 0};
  bool preflight = true;

  bool target_present(const Simulation&, const TargetKind&) override { return present; }
  std::optional<NavTargetRef> aircraft_find_fire_location(Simulation&, FrameInputs&, std::uint64_t id,
                                                          const NavTargetRef& target) override {
    log.push_back(fmt::format("fire location {} {}", id, aircraft_hosts::text(target)));
    return fire_location;
  }
  void queue_aircraft_destination(Simulation&, std::uint64_t id,
                                  const std::optional<NavTargetRef>& destination) override {
    log.push_back(fmt::format("destination {} {}", id, aircraft_hosts::text(destination)));
  }
  bool aircraft_strafes(const Simulation&, const FrameInputs&, std::uint64_t, std::int32_t rank) override {
    log.push_back(fmt::format("strafes at {}", rank));
    return strafes;
  }
  std::optional<std::int32_t> primary_weapon_range(const Simulation&, const FrameInputs&, std::uint64_t,
                                                   std::int32_t) override {
    return range;
  }
  std::optional<std::int32_t> object_distance_to(const Simulation&, std::uint64_t, const TargetKind& target) override {
    log.push_back(fmt::format("distance to {}", text(target)));
    return distance;
  }
  std::optional<DriveCoord> resolve_target_coords(const Simulation&, const TargetKind&) override {
    return target_coords;
  }
  DriveCoord fire_coordinate(const Simulation&, const FrameInputs&, std::uint64_t, std::int32_t) override {
    return fire_coord;
  }
  std::optional<DriveCoord> fire_location_center(const Simulation&, const NavTargetRef&) override { return centre; }
  const sim::movement::ready_producer::OwnerSpeedHost& owner_speeds() override { return speeds; }
  bool preflight_represented(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("preflight {}", id));
    return preflight;
  }
  void apply_empty_target(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("clear target {}", id));
  }
};

// The two types differ in the fighter flag, which by itself changes whether a moving aircraft goes
// on approaching. Each test creates its own world, so no log or mission state carries over.
struct AttackWorld : World {
  Services services;
  AttackWorld() {
    add_type(ObjectCategory::Aircraft, "BOMBER");
    add_type(ObjectCategory::Aircraft, "JET", {.fighter = true});
  }
  // Gives the aircraft a target from the start but no destination and no ammunition record.
  // Passing nullopt as the kind leaves it without a locomotor.
  GameEntity& aircraft(std::optional<LocomotorKind> kind = LocomotorKind::Fly, const std::string& type = "BOMBER") {
    auto& e = add(kAircraft, EntityCategory::Aircraft, type, 1000, 1000, kind);
    e.attack_target.target = EntityTarget{kVictim};
    return e;
  }
  // Usable only when the aircraft was made with the Fly kind; for another kind get_if returns
  // null, and it is dereferenced here.
  FlyRuntime& fly() { return *object(kAircraft).locomotor->runtime_payload.get_if<FlyRuntime>(); }
  // Until this is called the aircraft has no ammunition record, which the attack code treats as
  // unlimited. Calling it again replaces the whole record.
  void ammo(std::int32_t count) {
    sim::ammo::TechnoAmmo ammo;
    ammo.current = count;
    ammo.max = 5;
    object(kAircraft).seldom->ammo = ammo;
  }
  ApproachStep approach() { return aa::aircraft_approach(world, inputs, kAircraft, services); }
  std::int32_t face() { return aa::aircraft_approach_face(world, inputs, kAircraft, EntityTarget{kVictim}, services); }
};

// Both conditions are needed: a target on the entity, and Services confirming that it is present.
// Without a target the answer is exit even though Services would say yes. The delay is 1 in each
// case.
TEST(AircraftAttack, BeginAttackNeedsAPresentTarget) {
  struct Case {
    bool has_target;
    bool present;
    AttackStep step;
  };
  for (const auto& c : {Case{true, true, {aa::kStateReengage, 1}}, Case{true, false, {aa::kStateExit, 1}},
                        Case{false, true, {aa::kStateExit, 1}}}) {
    AttackWorld w;
    auto& e = w.aircraft();
    if (!c.has_target) e.attack_target.target.reset();
    w.services.present = c.present;
    EXPECT_EQ(aa::aircraft_begin_attack(w.world, kAircraft, w.services), c.step) << c.has_target << c.present;
  }
}

// The ammunition and the target's presence are checked before anything is looked up, so a refusal
// leaves the log empty. On success the fire location is found first and then queued as the
// destination, which the order of the log lines fixes.
TEST(AircraftAttack, ReengageQueuesTheFireLocationWhileArmed) {
  struct Case {
    std::string name;
    std::optional<std::int32_t> ammo;
    bool present;
    bool reengaged;
  };
  for (const auto& c : {Case{"unlimited", std::nullopt, true, true}, Case{"one shot left", 1, true, true},
                        Case{"spent", 0, true, false}, Case{"target gone", std::nullopt, false, false}}) {
    AttackWorld w;
    w.aircraft();
    if (c.ammo) w.ammo(*c.ammo);
    w.services.present = c.present;
    EXPECT_EQ(aa::aircraft_reengage(w.world, w.inputs, kAircraft, w.services), c.reengaged) << c.name;
    const Log expected = c.reengaged ? Log{"fire location 1 object 2", "destination 1 cell 6,6"} : Log{};
    EXPECT_EQ(w.services.log, expected) << c.name;
  }
}

// Not finding a fire location still counts as re-engaged. The destination is then queued as none,
// replacing an earlier one, and it is the missing destination that the next state has to notice. A
// cell target is passed on as a cell.
TEST(AircraftAttack, ReengageQueuesNoneWhenNoFireLocationIsFound) {
  AttackWorld w;
  w.aircraft().attack_target.target = CellTarget{8, 9};
  w.services.fire_location.reset();
  EXPECT_TRUE(aa::aircraft_reengage(w.world, w.inputs, kAircraft, w.services));
  EXPECT_EQ(w.services.log, (Log{"fire location 1 cell 8,9", "destination 1 none"}));
}

// The delay is the mission's rate plus a draw from 0 to 2, so 20 to 22 here. The draw also happens
// on the way to exit; skipping it there would shift the random numbers for everything that
// follows.
TEST(AircraftAttack, ReengageStateDrawsTheDelayEveryTime) {
  struct Case {
    bool reengaged;
    bool nav;
    std::int32_t state;
  };
  for (const auto& c :
       {Case{true, true, aa::kStateApproach}, Case{true, false, aa::kStateExit}, Case{false, true, aa::kStateExit}}) {
    AttackWorld w;
    w.rules.mission_control.entries[aa::kMissionAttack].rate = 20;
    auto& e = w.aircraft();
    if (c.nav) e.navigation.nav_com = NavTargetRef::cell(1, 1);
    // Cloned before the call, so that the same draw can be made on the copy. Equal states
    // afterwards show that the call drew exactly once.
    auto expected_rng = w.world.clone_scenario_rng();
    const auto draw = static_cast<std::int32_t>(expected_rng.next_range_u32_inclusive(0, 2));
    const auto step = aa::aircraft_reengage_state(w.world, w.rules, kAircraft, c.reengaged);
    EXPECT_EQ(step, (AttackStep{c.state, 20 + draw})) << c.reengaged << c.nav;
    EXPECT_EQ(w.world.clone_scenario_rng().logical_state(), expected_rng.logical_state());
  }
}

// The range itself still counts as too far: at 1000 the approach goes on and the target is queued
// as the destination, and 999 is the first distance that starts the firing run. In that case the
// distance query is the last entry, so no new destination was queued.
TEST(AircraftAttack, StrafingApproachKeepsGoingAtOrBeyondTheRange) {
  struct Case {
    std::int32_t distance;
    bool continues;
  };
  for (const auto& c : {Case{1001, true}, Case{1000, true}, Case{999, false}}) {
    AttackWorld w;
    w.aircraft();
    w.services.strafes = true;
    w.services.distance = c.distance;
    const ApproachStep step = w.approach();
    if (c.continues) {
      EXPECT_EQ(step, ApproachStep{ApproachContinue{EntityTarget{kVictim}}}) << c.distance;
      EXPECT_EQ(w.services.log.back(), "destination 1 object 2") << c.distance;
    } else {
      EXPECT_EQ(step, ApproachStep{aa::kStateFiringRun}) << c.distance;
      EXPECT_EQ(w.services.log.back(), "distance to object 2") << c.distance;
    }
  }
}

// The elite veterancy value reaches the query as 200. Being at the front of the log, the question
// about strafing comes before the distance and the destination.
TEST(AircraftAttack, ApproachAsksAboutStrafingAtTheRankValue) {
  AttackWorld w;
  w.aircraft().veterancy.raw = util::native_x87::NativeF32Bits::from_bits(sim::combat::veterancy::kRawElite);
  (void)w.approach();
  EXPECT_EQ(w.services.log.front(), "strafes at 200");
}

// Exit is decided before the question about strafing, as the empty log shows. The second half
// restores the ammunition so that only the missing target can be the cause.
TEST(AircraftAttack, ApproachEndsWithoutTargetOrAmmunition) {
  AttackWorld w;
  w.aircraft();
  w.ammo(0);
  EXPECT_EQ(w.approach(), ApproachStep{aa::kStateExit});
  w.ammo(2);
  w.services.present = false;
  EXPECT_EQ(w.approach(), ApproachStep{aa::kStateExit});
  EXPECT_TRUE(w.services.log.empty());
}

TEST(AircraftAttack, NonStrafingApproachContinuesOnlyWhileMoving) {
  // Only the sign bit is set, which is the double -0. It equals 0 as a number but not as bits, so
  // a test for movement that compared the raw bits would take a stopped aircraft for a moving one.
  const std::uint64_t negative_zero = 0x8000'0000'0000'0000ull;
  const std::uint64_t one = 0x3FF0'0000'0000'0000ull;
  struct Case {
    std::string name;
    std::optional<LocomotorKind> kind;
    std::string type;
    std::uint64_t fly_speed;
    std::int32_t rocket_state;
    bool continues;
  };
  // What counts as moving depends on the locomotor: a speed other than 0 for Fly, mission states 3
  // and 5 for a rocket but not 2 or 6, and the owner's speed for Drive. A fighter goes to the
  // firing run even at speed.
  for (const auto& c : {Case{"fly at speed", LocomotorKind::Fly, "BOMBER", one, 0, true},
                        Case{"fly stopped", LocomotorKind::Fly, "BOMBER", 0, 0, false},
                        Case{"fly stopped at -0", LocomotorKind::Fly, "BOMBER", negative_zero, 0, false},
                        Case{"fighter at speed", LocomotorKind::Fly, "JET", one, 0, false},
                        Case{"no locomotor", std::nullopt, "BOMBER", 0, 0, false},
                        Case{"rocket paused", LocomotorKind::Rocket, "BOMBER", 0, 2, false},
                        Case{"rocket climbing", LocomotorKind::Rocket, "BOMBER", 0, 3, true},
                        Case{"rocket closing in", LocomotorKind::Rocket, "BOMBER", 0, 5, true},
                        Case{"rocket taking off", LocomotorKind::Rocket, "BOMBER", 0, 6, false},
                        Case{"drive at rest", LocomotorKind::Drive, "BOMBER", 0, 0, false}}) {
    AttackWorld w;
    w.aircraft(c.kind, c.type);
    if (c.kind == LocomotorKind::Fly) w.fly().current_speed_bits = rules::saved_real::Real64::from_bits(c.fly_speed);
    if (c.kind == LocomotorKind::Rocket) {
      w.object(kAircraft)
          .locomotor->runtime_payload.get_if<sim::locomotion::rocket_movement::RocketRuntime>()
          ->mission_state = c.rocket_state;
    }
    // The distance stays at its default of 2000, beyond the range, in all these cases. Without
    // strafing, a stopped aircraft therefore starts its firing run however far away it is.
    const ApproachStep expected =
        c.continues ? ApproachStep{ApproachContinue{EntityTarget{kVictim}}} : ApproachStep{aa::kStateFiringRun};
    EXPECT_EQ(w.approach(), expected) << c.name;
  }
}

// At 16 the aircraft keeps approaching; at 15 or less it goes to the firing run and its
// destination is cleared.
TEST(AircraftAttack, ApproachFaceEndsWithinFifteenLeptons) {
  struct Case {
    std::int32_t distance;
    std::int32_t state;
    bool queued_none;
  };
  for (const auto& c :
       {Case{16, aa::kStateApproach, false}, Case{15, aa::kStateFiringRun, true}, Case{0, aa::kStateFiringRun, true}}) {
    AttackWorld w;
    w.aircraft().navigation.nav_com = NavTargetRef::object(kVictim);
    w.services.distance = c.distance;
    EXPECT_EQ(w.face(), c.state) << c.distance;
    // Taking the last entry is sound even when no destination is queued, because the distance
    // query has already written one.
    EXPECT_EQ(w.services.log.back() == "destination 1 none", c.queued_none) << c.distance;
  }
}

TEST(AircraftAttack, ApproachFaceTurnsTowardTheCentreFarAndTheTargetNear) {
  namespace angle = util::direction_tables::native_angle;
  // From the fire coordinate (1000, 1000) the NavCom centre lies south; from
  // the aircraft at (1000, 1000) the target lies east.
  const auto south = static_cast<std::uint16_t>(angle::facing16_between({1000, 1000}, {1000, 3000}));
  const auto east = static_cast<std::uint16_t>(angle::facing16_between({1000, 1000}, {3000, 1000}));
  // Without this check the cases below could pass while the wrong point was used for the turn.
  ASSERT_NE(south, east);
  struct Case {
    std::int32_t distance;
    std::uint16_t facing;
  };
  // From 512 on, the aircraft faces the centre of its destination as seen from the fire
  // coordinate. At 511 it faces the target as seen from its own position.
  for (const auto& c : {Case{512, south}, Case{511, east}}) {
    AttackWorld w;
    auto& e = w.aircraft();
    e.navigation.nav_com = NavTargetRef::cell(4, 11);
    e.body_facing = sim::movement::facing_class::FacingClass{std::nullopt, 0x2000, 0x2000, 0, 0};
    w.services.distance = c.distance;
    EXPECT_EQ(w.face(), aa::kStateApproach);
    // Without a turret facing one is made from the body facing; a turn rate
    // of 0 sets it at once.
    const auto& turret = w.find(kAircraft)->barrel_facing;
    ASSERT_TRUE(turret) << c.distance;
    EXPECT_EQ(turret->current, c.facing) << c.distance;
    EXPECT_EQ(w.services.log, Log{"distance to cell 4,11"}) << c.distance;
  }
}

TEST(AircraftAttack, ApproachFaceMakesTheTurretFromTheBodysEndValue) {
  // The body is half way through a turn from 0 to 0x4000: the new turret
  // starts from the turn's end value, not from where the body is now.
  AttackWorld w;
  auto& e = w.aircraft();
  e.navigation.nav_com = NavTargetRef::object(kVictim);
  e.body_facing = sim::movement::facing_class::FacingClass{25, 0x4000, 0, 10, 0x0666};
  // Makes sure that the body really is between its two values at frame 30. If the turn were
  // already over, its current value and its end value would be the same and the test would show
  // nothing.
  ASSERT_NE(e.body_facing.reached(30), 0x4000);
  w.services.distance = 100;
  // A distance of 100 is below 512, so these coordinates and not the centre decide the turn. It is
  // also above 15, so the call does not end in the firing run.
  w.services.target_coords = DriveCoord{1000, 3000, 0};
  (void)w.face();
  const auto& turret = *w.find(kAircraft)->barrel_facing;
  EXPECT_EQ(turret.prev, 0x4000);
  EXPECT_EQ(turret.rot_per_frame, 0x0666);
  EXPECT_EQ(turret.start_frame, std::optional<std::uint32_t>(30));
}

// The destination is checked before the distance: the state goes back to re-engaging, and nothing
// was asked.
TEST(AircraftAttack, ApproachFaceWithoutNavComReengages) {
  AttackWorld w;
  w.aircraft();
  EXPECT_EQ(w.face(), aa::kStateReengage);
  EXPECT_TRUE(w.services.log.empty());
}

TEST(AircraftAttack, ApproachFaceStartsATimedTurnOnAnExistingTurret) {
  AttackWorld w;
  auto& e = w.aircraft();
  e.navigation.nav_com = NavTargetRef::object(kVictim);
  // This turret is at rest at 0 and turns 256 per frame, so the change takes time: the turn starts
  // at frame 30 and prev keeps the old value of 0 as its starting point.
  e.barrel_facing = sim::movement::facing_class::FacingClass{std::nullopt, 0, 0, 0, 256};
  w.services.distance = 100;
  (void)w.face();
  const auto& turret = *w.find(kAircraft)->barrel_facing;
  EXPECT_EQ(turret.start_frame, std::optional<std::uint32_t>(30));
  EXPECT_EQ(turret.prev, 0);
}

// A queued value of -1 means that nothing is queued. Retreat is queued unless the aircraft is
// selling, or is retreating with nothing else queued; another mission waiting behind a retreat is
// replaced. The current mission itself is not changed.
TEST(AircraftAttack, RetreatQueuesRetreatUnlessSellingOrAlreadyRetreating) {
  struct Case {
    std::string name;
    std::int32_t current;
    std::int32_t queued;
    std::int32_t queued_after;
    std::uint8_t latch_after;
  };
  for (const auto& c :
       {Case{"attacking", aa::kMissionAttack, -1, aa::kMissionRetreat, 0},
        Case{"selling", aa::kMissionSelling, -1, -1, 1},
        Case{"retreating, nothing queued", aa::kMissionRetreat, -1, -1, 1},
        Case{"retreating, retreat queued", aa::kMissionRetreat, aa::kMissionRetreat, aa::kMissionRetreat, 1},
        Case{"retreating, guard queued", aa::kMissionRetreat, 5, aa::kMissionRetreat, 0}}) {
    AttackWorld w;
    auto& mission = w.aircraft().mission;
    mission.current = c.current;
    mission.queued = c.queued;
    // Set beforehand so that clearing it can be seen. It drops to 0 exactly in the cases where a
    // retreat is queued, and stays 1 where the call does nothing.
    mission.movement_bypass_latch = 1;
    aa::WorldExit(w.world, w.inputs, kAircraft, w.services).retreat();
    const auto& after = w.find(kAircraft)->mission;
    EXPECT_EQ(after.queued, c.queued_after) << c.name;
    EXPECT_EQ(after.movement_bypass_latch, c.latch_after) << c.name;
    EXPECT_EQ(after.current, c.current) << c.name;
  }
}

TEST(AircraftAttack, ClearTargetRunsThePreflightFirst) {
  AttackWorld w;
  w.aircraft();
  aa::WorldExit(w.world, w.inputs, kAircraft, w.services).clear_target();
  EXPECT_EQ(w.services.log, (Log{"preflight 1", "clear target 1"}));
}

// The expected texts tell the checks apart, so a stop at the wrong place also fails. Each
// EXPECT_DEATH runs in a child process, which leaves the world usable and lets the settings build
// up from one step to the next.
TEST(AircraftAttackDeathTest, BrokenInvariantsStop) {
  AttackWorld w;
  EXPECT_DEATH(aa::aircraft_begin_attack(w.world, kMissing, w.services), "aircraft dispatch");
  EXPECT_DEATH((void)aa::aircraft_approach(w.world, w.inputs, kMissing, w.services), "aircraft approach owner");
  EXPECT_DEATH(aa::WorldExit(w.world, w.inputs, kMissing, w.services).retreat(), "aircraft dispatch");
  w.aircraft(LocomotorKind::Fly, "NOSUCH");
  EXPECT_DEATH((void)w.approach(), "aircraft type");
  w.services.preflight = false;
  EXPECT_DEATH(aa::WorldExit(w.world, w.inputs, kAircraft, w.services).clear_target(), "aircraft dispatch");
  w.object(kAircraft).navigation.nav_com = NavTargetRef::object(kVictim);
  // A destination is set but its distance cannot be determined. This is treated as a broken
  // invariant and not as a reason to re-engage, unlike an aircraft that has no destination at all.
  w.services.distance.reset();
  EXPECT_DEATH((void)w.face(), "live aircraft NavCom");
}

}  // namespace
