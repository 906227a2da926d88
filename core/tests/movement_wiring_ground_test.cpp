/*
 * Checks how one set of movement services carries out landings, sinkings, lift releases, the end
 * of an unload and infantry arrivals. Every case builds a fresh Ground, so no log line or object
 * carries over from one loop pass to the next. A test places objects in the store, sets the
 * answers the fakes are to give, and only then calls the service, either directly, through a
 * jumpjet or air wrapper, or through the infantry arrival process. The outcome is read from two
 * places: the text logs the fakes keep, which fix the order of side effects, and the objects' own
 * fields, looked up again by id after the call.
 */
#include "sim/world_movers/movement_wiring/ground.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "infantry_arrival_fake.h"
#include "live_object_support.h"
#include "movement_neighbours_fake.h"
#include "path_search_world.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/infantry_arrival.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/movement_wiring/air.h"

namespace {

using rules::object_type::ObjectCategory;
using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
using sim::world::track_marks::CellObject;
namespace mw = sim::world::movement_wiring;
namespace ia = sim::world::infantry_arrival;
using Lines = std::vector<std::string>;

// These ids appear as plain digits in the expected log lines, such as "crushed 30 by 20", so
// changing one means changing those strings too.
constexpr std::uint64_t kHolder = 10;
constexpr std::uint64_t kDropped = 20;
constexpr std::uint64_t kBelow = 30;
constexpr std::uint64_t kMan = 7;
constexpr std::uint64_t kDepot = 50;

// The infantry arrival's own services are the recording arrival fake.
class Neighbours final : public mw::QuietNeighbours {
 public:
  explicit Neighbours(const Simulation& world) : QuietNeighbours(world) {}
  infantry_arrival_fake::Fake arrival_services;
  // Hands out the same recorder whichever world is passed, so an admission a test sets on
  // arrival_services is the one the arrival process receives.
  ia::InfantryArrivalServices& infantry_arrival_services(Simulation&) override { return arrival_services; }
};

// Member order matters: members are built in the order declared, and inputs, neighbours and
// services are each initialised from members above them.
struct Ground {
  rules::ruleset::RuleSet rules;
  Simulation world = path_search_world::world_on({"......", "......", "......", "......", "......", "......"});
  FrameInputs inputs{rules, {}, 0, {}};
  Neighbours neighbours{world};
  mw::WorldModuleServices services{world, inputs, neighbours};

  Ground() {
    // The world keeps a pointer into this Ground's own neighbours, so a Ground is built in place
    // and used there; a copy's world would still point at the first one's fake.
    world.hosts.follow_ups = &neighbours.dropped.lift_fake;
    add_type(ObjectCategory::Vehicle, "ROVER");
    add_type(ObjectCategory::Infantry, "STROLLER");
    add_type(ObjectCategory::Building, "DEPOT");
  }

  rules::object_type::ObjectType& add_type(ObjectCategory category, const std::string& name) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    type.name = name;
    type.role.strength = 100;
    // Read before the push, so it is the position the new type is about to take: with two types
    // already listed, the third gets index 2.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    // Registers by the name parameter because the local type has just been moved from.
    rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                                rules.issue<rules::ruleset::TypeHandle>(index));
    return rules.objects.back();
  }
  // The name must already be registered, since the search result is dereferenced directly.
  rules::object_type::ObjectType& type(std::string_view name) {
    return *std::find_if(rules.objects.begin(), rules.objects.end(), [&](const auto& t) { return t.id == name; });
  }

  GameEntity& add(std::uint64_t id, EntityCategory category, const std::string& type, int x, int y) {
    GameEntity& e = live_object::add(world, id, category);
    e.type_ref = world.interner.intern(type);
    e.health.current = 100;
    // Puts the object at the middle of its cell, 256 units to a side: cell 2 gives 2 * 256 + 128 =
    // 640.
    e.position.put_world_xy({x * 256 + 128, y * 256 + 128});
    return e;
  }
  GameEntity& object(std::uint64_t id) { return *world.substrate.store.get_mut(id); }
  // Crush, hook, kill, stun and destination lines share this one log, so comparing it also checks
  // their order relative to each other.
  Lines& lift_log() { return neighbours.dropped.log; }
};

TEST(MovementWiringGround, ADroppedObjectLandsThroughTheDroppedObjects) {
  struct Case {
    const char* name;
    EntityCategory below;
    bool blocked;
    Lines log;
  };
  const Case cases[] = {
      {"a unit below blocks the landing", EntityCategory::Unit, true, {}},
      {"an infantryman below is crushed and credited to the dropper",
       EntityCategory::Infantry,
       false,
       {"crushed 30 by 20", "fatal hook 30", "kill 30 by object 20", "uninit 30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ground g;
    g.add(kDropped, EntityCategory::Unit, "ROVER", 2, 2);
    g.add(kBelow, c.below, c.below == EntityCategory::Unit ? "ROVER" : "STROLLER", 2, 2);
    // The falling object is itself listed in the cell, and the expected logs show it must neither
    // block its own landing nor be crushed.
    g.neighbours.dropped.content = {CellObject{kBelow, false}, CellObject{kDropped, false}};
    mw::WorldJumpjetServices jumpjet(g.services);
    const auto blocked = jumpjet.dropped_impact(g.world, g.inputs, kDropped);
    // The call returns a value or an error: this asks only that it succeeded, while the answer
    // itself is compared through *blocked.
    ASSERT_TRUE(blocked) << blocked.error().message();
    EXPECT_EQ(*blocked, c.blocked);
    EXPECT_EQ(g.lift_log(), c.log);
    // A blocked landing leaves the object below in the store; a crushed one is gone from it, so
    // both cases match the blocked flag.
    EXPECT_EQ(g.world.substrate.store.contains(kBelow), c.blocked);
  }
}

TEST(MovementWiringGround, ADroppedObjectSinksAndItsDeathIsCreditedToWhoDroppedIt) {
  Ground g;
  g.add(kDropped, EntityCategory::Unit, "ROVER", 2, 2).seldom->drop_credit.manipulated_by = kHolder;
  mw::WorldJumpjetServices jumpjet(g.services);
  ASSERT_TRUE(jumpjet.dropped_sink(g.world, g.inputs, kDropped));
  EXPECT_EQ(g.lift_log(), (Lines{"sink 20", "free slaves 20", "fatal hook 20", "kill 20 by object 10"}));
}

// The jumpjet cruise's release is the lift's release with its holder's
// attack target cleared; a victim in the air falls, stunned and credited.
TEST(MovementWiringGround, AReleasedLiftedUnitFallsCreditedToItsHolder) {
  for (const bool airborne : {false, true}) {
    SCOPED_TRACE(airborne);
    Ground g;
    // The hold is recorded at both ends, target on the holder and source on the victim, and the
    // release has to clear both.
    g.add(kHolder, EntityCategory::Unit, "ROVER", 1, 1).lift.write().target = kDropped;
    GameEntity& victim = g.add(kDropped, EntityCategory::Unit, "ROVER", 2, 2);
    victim.lift.write().source = kHolder;
    // Height is the only difference between the two passes; it decides the stun, the credit and
    // may_end.
    if (airborne) victim.position.exact_z_leptons = 300;
    mw::WorldJumpjetServices jumpjet(g.services);
    ASSERT_TRUE(jumpjet.release_locomotor(g.world, g.inputs, kHolder));
    EXPECT_FALSE(g.object(kHolder).lift->target);
    EXPECT_FALSE(g.object(kDropped).lift->source);
    EXPECT_EQ(g.object(kDropped).lift->may_end, airborne);
    EXPECT_EQ(g.object(kDropped).seldom->drop_credit.manipulated_by,
              airborne ? std::optional<std::uint64_t>{kHolder} : std::nullopt);
    Lines expected{"null destination 20", "no target 10"};
    // The stun must come before the destination and target are cleared; on the ground those two
    // lines stand alone.
    if (airborne) expected.insert(expected.begin(), "stun 20");
    EXPECT_EQ(g.lift_log(), expected);
  }
}

TEST(MovementWiringGround, ANulledDestinationOfALiftedObjectEndsItsHold) {
  Ground g;
  g.add(kHolder, EntityCategory::Unit, "ROVER", 1, 1).lift.write().target = kDropped;
  auto& lift = g.add(kDropped, EntityCategory::Unit, "ROVER", 2, 2).lift.write();
  lift.source = kHolder;
  lift.swap_active = true;
  g.services.lifted_null_destination(kDropped);
  EXPECT_FALSE(g.object(kHolder).lift->target);
  EXPECT_FALSE(g.object(kDropped).lift->source);
  EXPECT_TRUE(g.object(kDropped).lift->may_end);
}

TEST(MovementWiringGround, AJumpjetLiftOffEndsOnlyAnUnloadMission) {
  for (const std::int32_t mission : {16, 5}) {
    SCOPED_TRACE(mission);
    Ground g;
    g.add(kHolder, EntityCategory::Infantry, "STROLLER", 1, 1).mission.current = mission;
    mw::WorldAirServices air(g.services);
    air.jumpjet_lift_ends_unload(g.world, g.inputs, kHolder);
    // No object has id 99, so this call must change nothing: the list still holds the holder once
    // for mission 16 and stays empty for mission 5.
    air.jumpjet_lift_ends_unload(g.world, g.inputs, 99);
    EXPECT_EQ(g.neighbours.unloads_completed,
              mission == 16 ? std::vector<std::uint64_t>{kHolder} : std::vector<std::uint64_t>{});
  }
}

// An infantryman admitted to an enemy building is taken in by the
// building entry: a man who is no engineer goes to the infiltrator entry,
// and its answer ends the arrival.
TEST(MovementWiringGround, AnInfantrymanAdmittedToABuildingIsTakenInByTheEntry) {
  for (const bool flag : {false, true}) {
    SCOPED_TRACE(flag);
    Ground g;
    g.type("STROLLER").infantry_infiltration.infiltrate = true;
    g.add(kMan, EntityCategory::Infantry, "STROLLER", 2, 2);
    g.add(kDepot, EntityCategory::Structure, "DEPOT", 2, 2);
    g.neighbours.arrival_services.admission = {ia::Admission::Building, kDepot};
    g.neighbours.entry.infiltrator_flag = flag;
    const auto arrived =
        ia::infantry_per_cell_process(g.world, g.inputs, kMan, true, g.services.infantry_arrival_services(g.world));
    ASSERT_TRUE(arrived) << arrived.error().message();
    EXPECT_EQ(*arrived, flag);
    // The same line is expected in both passes, so its "flag true" is not the infiltrator_flag
    // answer, which shows only in the arrival's result.
    EXPECT_EQ(g.neighbours.entry.log, Lines{"infiltrator entry 7 into 50 flag true"});
  }
}

// A saboteur with C4 on its NavCom cell blasts the cell and moves on: the
// sabotage is the building entry's, its stop the neighbours' foot stop.
TEST(MovementWiringGround, ASaboteurOnItsTargetCellBlastsIt) {
  Ground g;
  g.type("STROLLER").infantry_infiltration.c4 = true;
  GameEntity& man = g.add(kMan, EntityCategory::Infantry, "STROLLER", 2, 2);
  man.mission.current = 17;
  // The target is the very cell the man stands in, which is what makes this arrival a blast; no
  // building is placed and the admission keeps the fake's default.
  man.navigation.nav_com = NavTargetRef::cell(2, 2);
  const auto arrived =
      ia::infantry_per_cell_process(g.world, g.inputs, kMan, true, g.services.infantry_arrival_services(g.world));
  ASSERT_TRUE(arrived) << arrived.error().message();
  EXPECT_EQ(g.neighbours.entry.log, (Lines{"c4 cell blast 7", "scatter from 7", "mission queue exact 7 2",
                                           "c4 cell blast 0", "c4 cell blast 0"}));
}

}  // namespace
