/*
 * Checks the power-off, stop, landing, take-off, move and pad departure orders through three
 * things: the return value, the state left on the object and the texts gathered by the fake
 * services. Tables of cases build a new Fixture for each row, so logs, random state and objects do
 * not carry over. The usual order is to register the type, add the plane, override single fields
 * and then call the order. Fields are often preset to the opposite of the expected result, so that
 * an order that does nothing cannot pass.
 */
#include "sim/world_movers/fly_orders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fly_orders_fake.h"
#include "map/playfield.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/rng/sim_rng.h"

namespace {

using namespace fly_orders_fake;
namespace fo = sim::world::fly_orders;

// The expected texts spell this id out, as in "destination 5 cell 4,4", so the two must change
// together.
constexpr std::uint64_t kPlane = 5;
constexpr std::uint64_t kPad = 40;
// Mission numbers as the entity stores them; the tests use -1 where the mission should be neither
// of these.
constexpr std::int32_t kAttack = 1;
constexpr std::int32_t kEnter = 7;

struct Fixture : FlyWorld {
  FakeFlyServices services;
  explicit Fixture(bool map = true) : FlyWorld(map) {}

  // The object names the type Kestrel even if the test has not registered it; a test that depends
  // on type rules calls type() first. By default the plane is moving at height 600 over cell 4,4,
  // the cell where the pad tests put their building.
  GameEntity& plane(DriveCoord at = centre(4, 4, 600), bool moving = true) {
    GameEntity& e = add_flyer(kPlane, EntityCategory::Aircraft, at, "Kestrel");
    fly(kPlane).moving = moving;
    return e;
  }
};

TEST(FlyOrders, PowerOffOfAMovingFlyerSpinsBySidesOfTheSecondDraw) {
  // The side draw's boundary: below 50 turns left.
  for (const std::int32_t wanted : {49, 50}) {
    Fixture f;
    f.type(ObjectCategory::Aircraft, "Kestrel");
    f.plane();
    std::int32_t rate = 0;
    std::int32_t side = -1;
    // Moves the world's generator forward until its next two ranged draws would give the wanted
    // side. The draws are tried on a copy, so the world itself advances by one raw step per failed
    // try and stands right before the matching pair when the loop ends.
    while (side != wanted) {
      sim::rng::SimRng ahead = f.world.scenario_rng;
      rate = ahead.next_range_i32_inclusive(20, 30);
      side = ahead.next_range_i32_inclusive(0, 99);
      if (side != wanted) f.world.scenario_rng.next_u32();
    }
    // Replays the two draws on a copy. Comparing states afterwards proves that the order consumed
    // exactly these draws, the rate before the side.
    sim::rng::SimRng expected = f.world.scenario_rng;
    expected.next_range_i32_inclusive(20, 30);
    expected.next_range_i32_inclusive(0, 99);

    EXPECT_TRUE(fo::fly_power_off(f.world, f.inputs, kPlane, f.services));
    EXPECT_TRUE(f.fly(kPlane).spinning);
    // A side of 49 negates the rate and 50 keeps it positive, so both signs share the range 20 to
    // 30.
    EXPECT_EQ(f.fly(kPlane).spin_rate, wanted == 49 ? -rate : rate);
    EXPECT_GE(rate, 20);
    EXPECT_LE(rate, 30);
    EXPECT_EQ(f.world.scenario_rng.state(), expected.state());
    // The stop's destination first, then the completion.
    EXPECT_EQ(f.services.follow_ups, (std::vector<std::string>{"destination 5 cell 4,4", "power-off 5"}));
  }
}

TEST(FlyOrders, PowerOffWithoutAQueuedStopZeroesTheFallCounter) {
  // A flyer that is no aircraft stops without a follow-up.
  Fixture f;
  // Being a Unit is what matters here: the aircraft in the test above queues a follow-up and
  // returns true, while this one queues none, returns false and has its counter cleared at once.
  f.add_flyer(kPlane, EntityCategory::Unit, centre(4, 4, 600));
  f.fly(kPlane).moving = true;
  f.fly(kPlane).fall_counter = 9;
  EXPECT_FALSE(fo::fly_power_off(f.world, f.inputs, kPlane, f.services));
  EXPECT_EQ(f.fly(kPlane).fall_counter, 0);
  EXPECT_TRUE(f.fly(kPlane).spinning);
  EXPECT_TRUE(f.services.follow_ups.empty());
}

TEST(FlyOrders, PowerOffOfAHoveringOrNonFlyObjectDrawsNothing) {
  Fixture f;
  f.plane(centre(4, 4, 600), false);
  // Unlike the moving flyer above, a hovering one must keep this 9, which shows that the order
  // left before touching the counter.
  f.fly(kPlane).fall_counter = 9;
  const auto before = f.world.scenario_rng.state();
  EXPECT_FALSE(fo::fly_power_off(f.world, f.inputs, kPlane, f.services));
  EXPECT_FALSE(f.fly(kPlane).spinning);
  EXPECT_EQ(f.fly(kPlane).fall_counter, 9);

  // Changing just the kind is enough for a refusal. Id 99 does not exist, and the generator state
  // saved earlier covers all three calls.
  f.entity(kPlane).locomotor->kind = LocomotorKind::Drive;
  EXPECT_FALSE(fo::fly_power_off(f.world, f.inputs, kPlane, f.services));
  EXPECT_FALSE(fo::fly_power_off(f.world, f.inputs, 99, f.services));
  EXPECT_EQ(f.world.scenario_rng.state(), before);
  EXPECT_TRUE(f.services.follow_ups.empty());
}

TEST(FlyOrders, StopMovingQueuesTheStopAtCellZeroAndTheDestinationElsewhere) {
  struct Case {
    DriveCoord at;
    std::int32_t mission;
    bool moving;
    std::vector<std::string> follow_ups;
    std::vector<std::string> log;
  };
  // Position 100,200 is below 256 on both axes and so lies in cell 0,0. At cell 4,6 a queued
  // attack asks for the airfield and gets 9,9, while -1 asks for an attack cell and gets 4,6
  // echoed back. The last row does not move, so it neither asks nor queues.
  const std::vector<Case> cases = {
      // Cell (0, 0) gets the stop even though an airfield exists.
      {{100, 200, 600}, kAttack, true, {"stop 5"}, {}},
      {centre(4, 6, 600), kAttack, true, {"destination 5 cell 9,9"}, {"airfield"}},
      {centre(4, 6, 600), -1, true, {"destination 5 cell 4,6"}, {"attack cell near cell 4,6"}},
      {centre(4, 6, 600), -1, false, {}, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.plane(c.at, c.moving).mission.queued = c.mission;
    // True is expected in each row, even the one that queues nothing, so the return value does not
    // tell whether a stop was needed.
    EXPECT_TRUE(fo::fly_stop_moving(f.world, f.inputs, kPlane, f.services));
    EXPECT_EQ(f.services.follow_ups, c.follow_ups);
    EXPECT_EQ(f.services.log, c.log);
  }
}

TEST(FlyOrders, StopMovingOutsideThePlayfieldGoesToTheEdgeUnlessMissionOnlyOrLeaving) {
  const map::playfield::PlayfieldBounds bounds{16, 2, 2, 4, 6};
  const DriveCoord outside = centre(1, 14, 600);
  Fixture probe;
  // These two preconditions keep the cases meaningful: the start cell must lie outside the bounds,
  // and its edge cell must differ from it. Otherwise both expected texts would be the same and the
  // test could not tell the outcomes apart.
  ASSERT_FALSE(sim::occupancy::cell_is_in_playfield_height_aware(1, 14, bounds, probe.world.resolved_terrain_grid()));
  const auto edge = map::playfield::playfield_edge_cell(bounds, {1, 14}, 1);
  ASSERT_NE(edge, (map::cell_grid::PackedCell{1, 14}));
  struct Case {
    bool mission_only;
    bool may_leave;
    std::string near;
  };
  const std::string own = "attack cell near cell 1,14";
  const std::string moved = fmt::format("attack cell near cell {},{}", edge.first, edge.second);
  // Either flag alone is enough to keep the plane's own cell; with both unset the search starts
  // from the edge cell.
  for (const Case& c : {Case{false, false, moved}, Case{true, false, own}, Case{false, true, own}}) {
    Fixture f;
    f.world.playfield_bounds = bounds;
    f.services.may_leave = c.may_leave;
    f.plane(outside).seldom->mission_only = c.mission_only;
    fo::fly_stop_moving(f.world, f.inputs, kPlane, f.services);
    EXPECT_EQ(f.services.log, std::vector<std::string>{c.near});
  }
}

TEST(FlyOrders, LandingStartOfAnAirportBoundAircraftNeedsItsContactBuildingBelow) {
  struct Case {
    bool airport_bound;
    bool on_pad;
    bool contact;
    bool idle;
  };
  // The order returns true and queues idle when an airport-bound plane lacks either the building
  // below or the contact with it. The third row has both and lands; the fourth is not airport
  // bound and lands with neither.
  for (const Case c : {Case{true, false, false, true}, Case{true, true, false, true}, Case{true, true, true, false},
                       Case{false, false, false, false}}) {
    Fixture f;
    f.type(ObjectCategory::Aircraft, "Kestrel").movement.airport_bound = c.airport_bound;
    f.type(ObjectCategory::Building, "Pad");
    if (c.on_pad) f.add_building(kPad, 4, 4, "Pad");
    f.plane();
    if (c.contact) f.entity(kPlane).seldom->radio_contacts.write().slots[0] = kPad;
    // These three start out opposite to what a landing leaves (0, false, false), so the checks
    // below show both that a landing resets them and that the idle path leaves them alone.
    f.fly(kPlane).target_height = 600;
    f.fly(kPlane).landing_effect_latched = true;
    f.fly(kPlane).taking_off = true;

    EXPECT_EQ(fo::begin_fly_landing(f.world, f.inputs, kPlane, f.services), c.idle);
    EXPECT_EQ(f.services.follow_ups, c.idle ? std::vector<std::string>{"idle 5"} : std::vector<std::string>{});
    const FlyRuntime& fly = f.fly(kPlane);
    EXPECT_EQ(fly.landing, !c.idle);
    EXPECT_EQ(fly.taking_off, c.idle);
    EXPECT_EQ(fly.target_height, c.idle ? 600 : 0);
    EXPECT_EQ(fly.landing_effect_latched, c.idle);
  }
}

TEST(FlyOrders, LandingStartGivesWayToAPlannedOrderOutsideEnter) {
  for (const std::int32_t mission : {-1, kEnter}) {
    Fixture f;
    f.services.planning_starts = true;
    // The landing start looks at the current mission, whereas the stop tests set the queued one.
    f.plane().mission.current = mission;
    EXPECT_FALSE(fo::begin_fly_landing(f.world, f.inputs, kPlane, f.services));
    // The return value is false both times, so this flag tells the outcomes apart. With kEnter the
    // planning service is not even asked, hence the empty log.
    EXPECT_EQ(f.fly(kPlane).landing, mission == kEnter);
    EXPECT_EQ(f.services.log.size(), mission == kEnter ? 0u : 1u);
  }
}

TEST(FlyOrders, TakeOffRaisesTheTargetTracksAndMakesTheSecondaryFacing) {
  Fixture f;
  // Differs from the general level of 600, so reaching 700 proves that the type's own level wins.
  f.type(ObjectCategory::Aircraft, "Kestrel").movement.flight_level = 700;
  GameEntity& e = f.plane(centre(4, 4, 0));
  // Current and previous facing get different values so that a copy that mixed them up would show
  // in the secondary facing.
  e.body_facing.current = 0x4000;
  e.body_facing.prev = 0x2000;
  e.body_facing.rot_per_frame = 512;
  // Set so that the take-off has a landing to cancel.
  f.fly(kPlane).landing = true;

  EXPECT_TRUE(fo::begin_fly_takeoff(f.world, f.rules, kPlane));
  const FlyRuntime& fly = f.fly(kPlane);
  EXPECT_TRUE(fly.taking_off);
  EXPECT_FALSE(fly.landing);
  EXPECT_EQ(fly.target_height, 700);
  EXPECT_TRUE(f.entity(kPlane).air_spatial_bucket().has_value());
  const auto& secondary = f.entity(kPlane).barrel_facing;
  ASSERT_TRUE(secondary);
  EXPECT_EQ(secondary->rot_per_frame, 512);
  EXPECT_EQ(secondary->current, 0x4000);
  EXPECT_EQ(secondary->prev, 0x2000);
  // On the ground the facing is snapped to its value at the frame.
  EXPECT_EQ(secondary->start_frame, 0u);
  EXPECT_TRUE(secondary->resting_at(0));
  // This type names no take-off sound, so no event may appear.
  EXPECT_TRUE(f.world.sound_events.events().empty());
}

TEST(FlyOrders, TakeOffPlaysAuxSoundOneAtTheObject) {
  Fixture f;
  f.type(ObjectCategory::Aircraft, "Kestrel").behaviour.aux_sound1 = "Liftoff";
  // The event splits the position into cell and offset: x is 1054, which is cell 4 with 30 left
  // over, and y is 1350, which is cell 5 with 70 left over. The height passes through unchanged.
  f.plane(DriveCoord{4 * 256 + 30, 5 * 256 + 70, 333});
  ASSERT_TRUE(fo::begin_fly_takeoff(f.world, f.rules, kPlane));
  const auto events = f.world.sound_events.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].sound, rules::sound_ini::SoundReference::by_name("Liftoff"));
  EXPECT_EQ(events[0].cell_x, 4);
  EXPECT_EQ(events[0].cell_y, 5);
  EXPECT_EQ(events[0].offset_x, 30);
  EXPECT_EQ(events[0].offset_y, 70);
  EXPECT_EQ(events[0].height, 333);
}

TEST(FlyOrders, TakeOffRefusesObjectsThatDoNotFly) {
  Fixture f;
  // Added without a locomotor, so an aircraft category alone does not make an object able to take
  // off.
  f.add(kPlane, EntityCategory::Aircraft, centre(4, 4, 0));
  EXPECT_FALSE(fo::begin_fly_takeoff(f.world, f.rules, kPlane));
  EXPECT_FALSE(fo::begin_fly_takeoff(f.world, f.rules, 99));
}

TEST(FlyOrders, AirCoordinateRefusals) {
  struct Case {
    std::string name;
    DriveCoord to;
    bool landing;
    bool powered;
  };
  // The stored destination is the centre of cell 3,3, which is 896,896. The first row asks for
  // 778,1018, a different point in the same cell, so the match is by cell and not by exact
  // coordinate. The zero row is refused although the plane is powered and not landing.
  const std::vector<Case> cases = {
      {"destination cell while landing", {3 * 256 + 10, 3 * 256 + 250, 0}, true, true},
      {"zero", {0, 0, 0}, false, true},
      {"unpowered", centre(6, 6, 0), false, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.plane();
    f.fly(kPlane).moving = false;
    f.fly(kPlane).landing = c.landing;
    f.fly(kPlane).destination = centre(3, 3, 0);
    f.entity(kPlane).locomotor->powered = c.powered;
    // Comparing the whole runtime shows that a refusal changes no field, not just that the
    // destination stays.
    const FlyRuntime before = f.fly(kPlane);
    EXPECT_FALSE(fo::move_air_coordinate(f.world, f.inputs, kPlane, c.to, std::nullopt, f.services)) << c.name;
    EXPECT_EQ(f.fly(kPlane), before) << c.name;
  }
}

TEST(FlyOrders, AirCoordinateCruisesAboveOneHundredTwentyLeptons) {
  struct Case {
    std::int32_t z;
    bool landable;
    bool cruise;
  };
  // The limit is exclusive: 121 cruises and 120 does not. A type that is not landable cruises even
  // to height 0.
  for (const Case c : {Case{121, true, true}, Case{120, true, false}, Case{0, false, true}}) {
    Fixture f;
    f.type(ObjectCategory::Aircraft, "Kestrel").movement.landable = c.landable;
    f.plane();
    // Well above its landing base: no take-off.
    f.services.landing_base_height = -1;
    ASSERT_TRUE(fo::move_air_coordinate(f.world, f.inputs, kPlane, centre(8, 8, c.z), std::nullopt, f.services));
    EXPECT_EQ(f.fly(kPlane).cruise_mode, c.cruise) << c.z;
    EXPECT_EQ(f.fly(kPlane).destination, centre(8, 8, c.z));
    EXPECT_TRUE(f.fly(kPlane).moving);
    EXPECT_FALSE(f.fly(kPlane).taking_off);
  }
}

TEST(FlyOrders, ArmedAirCoordinateFliesAtTheFlightLevelAndStartsTheTimers) {
  Fixture f;
  f.type(ObjectCategory::Aircraft, "Kestrel").movement.landable = true;
  GameEntity& e = f.plane(centre(4, 4, 0));
  // A target and ammunition make this an armed move. The requested height 50 is then replaced by
  // the flight level 600, while x and y stay. On a landable type, 50 by itself would not switch
  // cruise_mode on.
  e.attack_target.target = sim::combat::attack_target::CellTarget{8, 8};
  e.seldom->ammo = sim::ammo::TechnoAmmo{2, 2, false, std::nullopt};
  f.world.session.binary_frame = 30;
  ASSERT_TRUE(fo::move_air_coordinate(f.world, f.inputs, kPlane, centre(8, 8, 50),
                                      fo::PathTimers{.start_frame = 30, .blocked_duration = 45}, f.services));
  const FlyRuntime& fly = f.fly(kPlane);
  EXPECT_EQ(fly.destination, centre(8, 8, 600));
  EXPECT_TRUE(fly.cruise_mode);
  // On the ground at its landing base height: it takes off.
  EXPECT_TRUE(fly.taking_off);
  const auto& runtime = f.entity(kPlane).navigation.path_runtime;
  // Both timers start at the given frame 30; the movement timer has no duration and the blocked
  // one runs for 45.
  EXPECT_EQ(runtime.movement_timer, sim::timer::CdTimer::started(30, 0));
  EXPECT_EQ(runtime.blocked_timer, sim::timer::CdTimer::started(30, 45));
  EXPECT_FALSE(runtime.path_blocked);
}

TEST(FlyOrders, AirCoordinateOfALandingAircraftStartsATakeOff) {
  Fixture f;
  f.plane(centre(4, 4, 300));
  // The landing base is again below the plane, which without a landing in progress means no
  // take-off, so this flag is what triggers it.
  f.fly(kPlane).landing = true;
  f.services.landing_base_height = -1;
  ASSERT_TRUE(fo::move_air_coordinate(f.world, f.inputs, kPlane, centre(9, 9, 0), std::nullopt, f.services));
  EXPECT_TRUE(f.fly(kPlane).taking_off);
  EXPECT_FALSE(f.fly(kPlane).landing);
}

TEST(FlyOrders, JumpjetMoveToEndsTheLandingForDeployOnLiftOff) {
  // An answer of 1 counts as lift-off: it clears landing_for_deploy and ends the unload after the
  // jumpjet order has run. With 0 the flag stays and one line is logged, yet the move still
  // returns true.
  for (const std::int32_t answer : {1, 0}) {
    Fixture f;
    GameEntity& e = f.add(kPlane, EntityCategory::Unit, centre(4, 4, 0));
    e.locomotor = LocomotorState{.kind = LocomotorKind::Jumpjet,
                                 .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Jumpjet, 0)};
    e.seldom->deploy_attachment.landing_for_deploy = true;
    f.services.jumpjet_answer = answer;
    EXPECT_TRUE(fo::aircraft_locomotor_move_to(f.world, f.inputs, kPlane, centre(6, 6, 0), f.services));
    EXPECT_EQ(f.entity(kPlane).seldom->deploy_attachment.landing_for_deploy, answer != 1);
    const std::vector<std::string> lifted = {"jumpjet 5 to 1664,1664,0", "unload ends 5"};
    EXPECT_EQ(f.services.log, answer == 1 ? lifted : std::vector<std::string>{lifted[0]});
  }
}

TEST(FlyOrders, RocketMoveToStartsItsMachine) {
  Fixture f;
  f.type(ObjectCategory::Aircraft, "Kestrel");
  GameEntity& e = f.add(kPlane, EntityCategory::Aircraft, centre(4, 4, 0), "Kestrel");
  e.locomotor = LocomotorState{.kind = LocomotorKind::Rocket,
                               .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Rocket, 0)};
  EXPECT_TRUE(fo::aircraft_locomotor_move_to(f.world, f.inputs, kPlane, centre(6, 6, 0), f.services));
  // The destination is kept in the rocket's own runtime, not in the Fly runtime that fly() reads.
  EXPECT_EQ(f.entity(kPlane).locomotor->rocket_runtime_mut()->destination, centre(6, 6, 0));
}

TEST(FlyOrders, PadDepartureSaysOverAndOutToThePadItLeaves) {
  struct Case {
    std::string name;
    bool reload;
    bool contact;
    std::optional<NavTargetRef> target;
    bool powered;
    bool message;
  };
  // Leaving a pad does two separate things. Power comes back in the first three rows, even without
  // contact or when the target is the pad itself. The message needs both contact and a target
  // other than the pad. The last building does not reload units, so nothing happens despite the
  // contact.
  const std::vector<Case> cases = {
      {"leaving", true, true, NavTargetRef::cell(9, 9), true, true},
      {"back to the pad", true, true, NavTargetRef::object(kPad), true, false},
      {"not in contact", true, false, NavTargetRef::cell(9, 9), true, false},
      {"not a pad", false, true, NavTargetRef::cell(9, 9), false, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.type(ObjectCategory::Building, "Pad").behaviour.unit_reload = c.reload;
    f.add_building(kPad, 4, 4, "Pad");
    // Starts unpowered so that switching the power on is visible.
    f.plane(centre(4, 4, 0)).locomotor->powered = false;
    if (c.contact) f.entity(kPlane).seldom->radio_contacts.write().slots[0] = kPad;
    fo::aircraft_pad_departure(f.world, f.inputs, kPlane, c.target, f.services);
    EXPECT_EQ(f.entity(kPlane).locomotor->powered, c.powered) << c.name;
    EXPECT_EQ(f.services.log, c.message ? std::vector<std::string>{"contact 5 message 3"} : std::vector<std::string>{})
        << c.name;
  }
}

TEST(FlyOrders, PadDepartureStopsOnAHighBridgeCell) {
  Fixture f;
  f.type(ObjectCategory::Building, "Pad").behaviour.unit_repair = true;
  f.add_building(kPad, 4, 4, "Pad");
  f.plane(centre(4, 4, 0)).locomotor->powered = false;
  auto& terrain = *f.world.resolved_terrain;
  const auto identity = terrain.native_cell_identity(4, 4);
  // The bit is or-ed in so that the cell keeps its other flags. With it set, the plane must remain
  // unpowered.
  terrain.write_native_cell_flags(identity, terrain.native_cell_flags(identity) | 0x100);
  fo::aircraft_pad_departure(f.world, f.inputs, kPlane, NavTargetRef::cell(9, 9), f.services);
  EXPECT_FALSE(f.entity(kPlane).locomotor->powered);
}

TEST(FlyOrders, BuildingUnderACoordinateReadsTheGroundLayerAndOuterCells) {
  Fixture f(false);
  f.add_building(kPad, 4, 4, "Pad");
  // Cell 1100 lies far outside the 16 x 16 map, and this Fixture installs no terrain, so the
  // lookup has to work from occupancy alone.
  f.add_building(41, 1100, 3, "Pad");
  // An occupant entered without the final true that add_building passes; the lookup must not
  // report it as a building.
  f.world.substrate.occupancy.add(6, 6, 42, sim::movement::locomotor::MovementLayer::Ground, std::nullopt, false);
  EXPECT_EQ(fo::fly_building_at(f.world, centre(4, 4, 500)), kPad);
  EXPECT_EQ(fo::fly_building_at(f.world, centre(1100, 3, 0)), 41u);
  EXPECT_EQ(fo::fly_building_at(f.world, centre(6, 6, 0)), std::nullopt);
  // A negative x lies before cell 0 and gives no building.
  EXPECT_EQ(fo::fly_building_at(f.world, {-300, 10, 0}), std::nullopt);
}

TEST(FlyOrders, WaypointEdgeOfTheOwnersHouse) {
  Fixture f;
  f.plane();
  // With no edge known the answer is 0, the same as for the missing id 99 below, even though the
  // service would answer 3 by then. A caller cannot tell these cases from a real edge 0.
  EXPECT_EQ(fo::aircraft_house_waypoint_edge(f.world, kPlane, f.services), 0);
  f.services.waypoint_edge = 3;
  EXPECT_EQ(fo::aircraft_house_waypoint_edge(f.world, kPlane, f.services), 3);
  EXPECT_EQ(fo::aircraft_house_waypoint_edge(f.world, 99, f.services), 0);
}

}  // namespace
