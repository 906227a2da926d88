/*
 * Checks what an infantryman's arrival in a cell does, and in which order, by running the real
 * step against a recording fake and comparing its log. A fixture builds a small world with the
 * man, often a building or truck in his cell, and a destination; the test then presets the fake's
 * answers and runs the arrival. The logs go from capture and garrison through being taken in,
 * admission, boarding and sabotage to sight and the foot tail. An early end shows as missing
 * lines, and the returned flag is a separate matter from success.
 */
#include "sim/world_movers/infantry_arrival.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infantry_arrival_fake.h"
#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/occupancy/raw_occupation.h"

namespace {

using arrival_fake::Lines;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::object_type::ObjectCategory;
using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::intern::InternedId;
using sim::movement::locomotor::MovementLayer;
using sim::movement::per_cell::Cell;
using sim::world::Simulation;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace ia = sim::world::infantry_arrival;
using infantry_arrival_fake::Fake;

// The ids appear as numbers in the log: "capture 60 by 7" is the man taking the truck.
constexpr std::uint64_t kMan = 7;
constexpr std::uint64_t kBuilding = 50;
constexpr std::uint64_t kTruck = 60;
constexpr std::uint16_t kSide = 6;
constexpr Cell kAt{2, 3};

// The foot per-cell tail on an ordinary cell.
const Lines kFootTail{"sensor", "apply",      "threat",          "uncloak",
                      "apply",  "range stop", "trigger effects", "temporal",
                      "apply",  "cloak",      "apply",           "own tag 7 event 34 source 7 at 0,0",
                      "apply",  "playfield",  "discovery 2,3"};
// What follows the boarding steps when nothing ends the arrival early.
const Lines kAfterBoarding{"c4", "append idle", "append commence", "apply", "sight", "sight border"};
// The same for an infantryman with a target, which commences instead of idling.
const Lines kAfterBoardingBusy{"c4", "sight", "sight border"};

Lines joined(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Tests that loop build a new fixture for each pass, so neither log lines nor a removed
// infantryman carry over. The rules are declared before the inputs because the inputs are
// initialised from them; later changes to the rules, such as reads_onyx_way, are expected to show
// in the run.
struct Fixture {
  rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({.seed = 3});
  FrameInputs inputs{rules, {}, 0, {}};
  Fake fake;

  Fixture() {
    fake.install(world);
    // Frame 44 comes back in the error of a failed scatter.
    world.session.binary_frame = 44;
    add_type(ObjectCategory::Infantry, "Trooper");
    add_type(ObjectCategory::Infantry, "Squatter").transport.occupier = true;
    add_type(ObjectCategory::Infantry, "Raider").transport.vehicle_thief = true;
    add_type(ObjectCategory::Vehicle, "Truck");
    add_type(ObjectCategory::Aircraft, "Kite");
    add_type(ObjectCategory::Building, "Hall");
    terrain(path_grid_support::open_cells(kSide, kSide));
  }
  // Keeps the tables in step: the index is taken before the push, the sounds grow to the same
  // length, and the category index maps the name to a handle of that index. Use the returned
  // reference at once, since the next add may move the elements it points into.
  rules::object_type::ObjectType& add_type(ObjectCategory category, const std::string& name) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    type.name = name;
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    rules.object_type_sounds.resize(rules.objects.size());
    rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                                rules.issue<rules::ruleset::TypeHandle>(index));
    return rules.objects.back();
  }
  void terrain(std::vector<map::resolved_terrain::grid::ResolvedTerrainCell> cells) {
    world.install_resolved_terrain_for_new_map(ResolvedTerrainGrid::from_cells(kSide, kSide, std::move(cells)));
  }
  // Places the entity both in the store, for lookup by id, and in the cell's occupancy, for
  // searches by cell. Its owner gets the same number as the entity, which is why building 50
  // belongs to house #50 in the tunnel lines.
  GameEntity& add(std::uint64_t id, EntityCategory category, const std::string& type, Cell at = kAt,
                  MovementLayer layer = MovementLayer::Ground) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.type_ref = world.interner.intern(type);
    e.owner = InternedId{static_cast<std::uint32_t>(id)};
    e.lifecycle.object_alive = true;
    e.lifecycle.in_limbo = false;
    // Centres the entity in its cell of 256 by 256 units: cell (2, 3) gives 640, 896.
    e.position.put_world_xy({at.x * 256 + 128, at.y * 256 + 128});
    e.on_bridge.value = layer == MovementLayer::Bridge;
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    world.substrate.occupancy.add(at.x, at.y, id, layer, std::nullopt, category == EntityCategory::Structure);
    // The local entity has been moved from, so the stored one is fetched by id.
    return *world.substrate.store.get_mut(id);
  }
  GameEntity& man(const std::string& type = "Trooper", std::int32_t mission = -1) {
    GameEntity& e = add(kMan, EntityCategory::Infantry, type);
    e.mission.current = mission;
    return e;
  }
  GameEntity& building() { return add(kBuilding, EntityCategory::Structure, "Hall"); }
  GameEntity& truck(Cell at = kAt) { return add(kTruck, EntityCategory::Unit, "Truck", at); }
  // Needs the man to have been added already, as the lookup is dereferenced unchecked. The NavCom
  // also makes him busy, so a log that gets past boarding holds kAfterBoardingBusy and not
  // kAfterBoarding.
  void head_for(std::uint64_t object) {
    world.substrate.store.get_mut(kMan)->navigation.nav_com = NavTargetRef::object(object);
  }
  // The result holds either an error or the flag, so ASSERT_TRUE on it proves only that no step
  // failed. To check the flag, dereference the result or compare it with StepResult<bool>(value).
  StepResult<bool> run(bool arrived = true) {
    return ia::infantry_per_cell_process(world, inputs, kMan, arrived, fake);
  }
};

// The baseline for the other logs: no NavCom, nothing else in the cell and the fake's default
// answers.
TEST(InfantryArrival, AnOrdinaryArrivalRunsEveryStepThenTheFootTail) {
  Fixture f;
  f.man();
  const auto flag = f.run();
  ASSERT_TRUE(flag);
  EXPECT_FALSE(*flag);
  EXPECT_EQ(f.fake.log, joined({{"eaten", "admission"}, kAfterBoarding, kFootTail}));
}

// With Onyx rules on, this is the setup that captures the truck once arrived is true, so the empty
// log is owed to that argument alone.
TEST(InfantryArrival, NotArrivedDoesNothingEvenUnderOnyxRules) {
  for (const bool onyx : {false, true}) {
    Fixture f;
    f.rules.reads_onyx_way = onyx;
    f.man("Raider", ia::kMissionCapture);
    f.truck();
    f.head_for(kTruck);
    ASSERT_EQ(f.run(false), StepResult<bool>(false)) << onyx;
    EXPECT_EQ(f.fake.log, Lines{}) << onyx;
  }
}

// The preset capture holds whether the infantryman is used up and the flag to return. An accepted
// capture ends the arrival ahead of "eaten" in either case. When he is consumed, his own tag event
// 48 comes before his removal, and afterwards the store no longer holds him.
TEST(InfantryArrival, OnyxThiefTakesAVehicleOrAnUndeployingBuilding) {
  struct Case {
    std::string name;
    bool structure;
    bool undeploying;
    bool consumed;
    bool flag;
    Lines log;
  };
  const std::vector<Case> cases{
      {"vehicle kept", false, false, false, true, {"capture 60 by 7", "apply"}},
      {"vehicle consumed",
       false,
       false,
       true,
       false,
       {"capture 60 by 7", "apply", "own tag 7 event 48 source 7 at 2,3", "apply", "uninit 7", "apply"}},
      {"undeploying building", true, true, false, true, {"capture 60 by 7", "apply"}},
      // Any other building is left to the garrison and entry steps.
      {"other building", true, false, false, false, joined({{"eaten", "admission"}, kAfterBoardingBusy, kFootTail})},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.rules.reads_onyx_way = true;
    f.man("Raider", ia::kMissionCapture);
    // Both kinds of target take the truck's id, so the expected capture line is the same for a
    // vehicle and a building.
    if (c.structure) {
      f.add(kTruck, EntityCategory::Structure, "Hall");
    } else {
      f.truck();
    }
    f.head_for(kTruck);
    f.fake.undeploying_building = c.undeploying;
    f.fake.capture = {c.consumed, c.flag};
    ASSERT_EQ(f.run(), StepResult<bool>(c.flag)) << c.name;
    EXPECT_EQ(f.fake.log, c.log) << c.name;
    EXPECT_EQ(f.world.substrate.store.get(kMan) == nullptr, c.consumed) << c.name;
  }
  // Only the current mission counts: a queued Capture steals nothing.
  Fixture f;
  f.rules.reads_onyx_way = true;
  f.man("Raider").mission.queued = ia::kMissionCapture;
  f.truck();
  f.head_for(kTruck);
  ASSERT_TRUE(f.run());
  // A capture would be logged ahead of "eaten", so the first line is enough to rule it out.
  EXPECT_EQ(f.fake.log.front(), "eaten");
}

// Both outcomes end the arrival ahead of "eaten" with a false flag. The building's tag event 1
// belongs to the garrison only, and comes before the man is handed over; being turned away raises
// no event.
TEST(InfantryArrival, OccupierGarrisonsItsBuildingOrIsTurnedAway) {
  for (const bool occupiable : {true, false}) {
    Fixture f;
    f.man("Squatter", ia::kMissionCapture);
    f.building();
    f.head_for(kBuilding);
    f.fake.occupiable = occupiable;
    ASSERT_EQ(f.run(), StepResult<bool>(false)) << occupiable;
    const Lines log = occupiable ? Lines{"own tag 50 event 1 source 7 at 2,3", "apply", "garrison 7 in 50", "apply"}
                                 : Lines{"turn away 7 from 50", "apply"};
    EXPECT_EQ(f.fake.log, log) << occupiable;
  }
  // A plain infantryman on a Capture mission does not garrison.
  Fixture f;
  f.man("Trooper", ia::kMissionCapture);
  f.building();
  f.head_for(kBuilding);
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.fake.log.front(), "eaten");
}

// Not even the admission question is asked after "eaten", so no later step acts on an infantryman
// who has already been taken in.
TEST(InfantryArrival, TakenInEndsTheArrival) {
  Fixture f;
  f.man();
  f.fake.eaten = true;
  ASSERT_EQ(f.run(), StepResult<bool>(false));
  EXPECT_EQ(f.fake.log, Lines{"eaten"});
}

// The preset entry holds whether the arrival ends and the flag to return. With {false, true} the
// arrival runs on through the foot tail and must still return true, so the later steps may not
// overwrite the flag.
TEST(InfantryArrival, AdmittedBuildingIsEnteredAndItsFlagCarried) {
  for (const bool ended : {true, false}) {
    Fixture f;
    f.man();
    f.building();
    f.fake.admission = {ia::Admission::Building, kBuilding};
    f.fake.entry = {ended, true};
    ASSERT_EQ(f.run(), StepResult<bool>(true)) << ended;
    const Lines entry{"eaten", "admission", "own tag 50 event 1 source 7 at 2,3", "apply", "building entry 7 into 50",
                      "apply"};
    EXPECT_EQ(f.fake.log, ended ? entry : joined({entry, kAfterBoarding, kFootTail})) << ended;
  }
  // The entry's error travels up unchanged.
  Fixture f;
  f.man();
  f.building();
  f.fake.admission = {ia::Admission::Building, kBuilding};
  // These numbers differ from the man's id 7 and the frame 44, so an error rebuilt on its way up
  // would fail the comparison.
  f.fake.entry_error = FrameAdvanceError{"entry lost", 1, 2, 3};
  EXPECT_EQ(f.run(), StepResult<bool>(std::unexpected(FrameAdvanceError{"entry lost", 1, 2, 3})));
}

// Idling depends on the mission, scattering on a building in the cell. On Area Guard the man only
// scatters; on Patrol he idles first and then scatters, or just idles when the cell is open. The
// arrival goes on to its end in all three cases.
TEST(InfantryArrival, NothingToEnterIdlesUnlessGuardingAndScattersOffABuilding) {
  struct Case {
    std::string name;
    std::int32_t mission;
    bool building;
    Lines steps;
  };
  const std::vector<Case> cases{
      {"area guard", ia::kMissionAreaGuard, true, {"scatter", "apply"}},
      {"patrol", ia::kMissionPatrol, true, {"idle mode", "apply", "scatter", "apply"}},
      {"patrol, open cell", ia::kMissionPatrol, false, {"idle mode", "apply"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.man("Trooper", c.mission);
    if (c.building) f.building();
    f.fake.admission = {ia::Admission::NothingToEnter, std::nullopt};
    ASSERT_TRUE(f.run()) << c.name;
    EXPECT_EQ(f.fake.log, joined({{"eaten", "admission"}, c.steps, kAfterBoarding, kFootTail})) << c.name;
  }
  // A NavCom keeps it from idling; a scatter error stops the arrival.
  Fixture kept;
  kept.man("Trooper", ia::kMissionPatrol);
  kept.building();
  kept.head_for(kBuilding);
  kept.fake.admission = {ia::Admission::NothingToEnter, std::nullopt};
  ASSERT_TRUE(kept.run());
  // Position 2 is the first line after "eaten" and "admission". Finding "c4" there shows that the
  // scatter is skipped as well, though a building stands in the cell.
  EXPECT_EQ(kept.fake.log[2], "c4");
  Fixture failed;
  failed.man("Trooper", ia::kMissionAreaGuard);
  failed.building();
  failed.fake.admission = {ia::Admission::NothingToEnter, std::nullopt};
  failed.fake.scatter_result = std::unexpected(util::Error("no room"));
  const auto flag = failed.run();
  ASSERT_FALSE(flag);
  // The scatter's plain error is wrapped with the infantryman's id and the current frame, 7 and 44
  // here.
  EXPECT_EQ(flag.error(), (FrameAdvanceError{"no room", 0, kMan, 44}));
}

// The truck's tag event comes before the radio question, so it is raised even when the truck
// refuses. Agreement boards the man and returns false; a refusal clears his destination, scatters
// him, queues mission 5 and returns true. Neither course reaches the c4 step.
TEST(InfantryArrival, EnteringATransportAsksItFirst) {
  struct Case {
    std::string name;
    std::int32_t reply;
    Lines steps;
    bool queued_guard;
  };
  const Lines head{"eaten", "admission", "own tag 60 event 1 source 7 at 2,3", "apply", "radio 60 15"};
  const std::vector<Case> cases{
      {"agreed", ia::kRadioRoger, {"board 7 into 60 direct true", "apply"}, false},
      {"refused", 0, {"null destination 7", "apply", "scatter in place 7", "apply"}, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.man("Trooper", ia::kMissionEnter);
    f.truck();
    f.head_for(kTruck);
    f.fake.transport_reply = c.reply;
    ASSERT_EQ(f.run(), StepResult<bool>(c.queued_guard)) << c.name;
    EXPECT_EQ(f.fake.log, joined({head, c.steps})) << c.name;
    EXPECT_EQ(f.world.substrate.store.get(kMan)->mission.queued == 5, c.queued_guard) << c.name;
  }
}

// The man shares cell (2, 3) with the truck while his NavCom is cell (4, 4). The truck is accepted
// only when the target cell lists the same id on its bridge layer; the same entry on the ground
// layer is no match.
TEST(InfantryArrival, EnteringTowardsACellNeedsTheSameObjectOnItsBridgeLayer) {
  constexpr Cell kTarget{4, 4};
  for (const bool on_bridge : {true, false}) {
    Fixture f;
    f.man("Trooper", ia::kMissionEnter).navigation.nav_com = NavTargetRef::cell(kTarget.x, kTarget.y);
    f.truck();
    // Lists the truck a second time, in the target cell, without changing the entity's position,
    // so the match rests on the occupancy entry.
    f.world.substrate.occupancy.add(kTarget.x, kTarget.y, kTruck,
                                    on_bridge ? MovementLayer::Bridge : MovementLayer::Ground, std::nullopt, false);
    ASSERT_TRUE(f.run()) << on_bridge;
    // Accepted, but only a NavCom object is radioed: the arrival goes on.
    const Lines accepted{"eaten", "admission", "own tag 60 event 1 source 7 at 2,3", "apply"};
    const Lines rejected{"eaten", "admission"};
    EXPECT_EQ(f.fake.log, joined({on_bridge ? accepted : rejected, kAfterBoardingBusy, kFootTail})) << on_bridge;
  }
}

// A building is asked through the contact with message 21, where a truck is radioed by its id.
// Once it agrees, Onyx rules with a tunnel index lead to the tunnel and do not fall back to
// boarding: a closed tunnel is refused without an attempt, a full one after it. Without Onyx rules
// the index is ignored and the man boards with direct false.
TEST(InfantryArrival, EnteringABuildingGoesThroughItsContactAndTunnels) {
  struct Case {
    std::string name;
    std::int32_t reply;
    bool onyx;
    std::optional<std::int32_t> tunnel;
    bool tunnel_open;
    bool tunnel_takes;
    Lines steps;
  };
  const Lines head{"eaten", "admission", "own tag 50 event 1 source 7 at 2,3", "apply", "radio contact 21"};
  const Lines refused{"null destination 7", "apply", "scatter in place 7", "apply"};
  const std::vector<Case> cases{
      {"boards", ia::kRadioRoger, false, std::nullopt, false, false, {"board 7 into 50 direct false", "apply"}},
      {"tunnel without onyx", ia::kRadioRoger, false, 0, false, false, {"board 7 into 50 direct false", "apply"}},
      {"tunnel takes", ia::kRadioRoger, true, 0, true, true, {"tunnel 7 into 50 house #50", "apply"}},
      {"tunnel closed", ia::kRadioRoger, true, 0, false, true, refused},
      {"tunnel full", ia::kRadioRoger, true, 0, true, false,
       joined({{"tunnel 7 into 50 house #50", "apply"}, refused})},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.rules.reads_onyx_way = c.onyx;
    f.man("Trooper", ia::kMissionEnter);
    f.building();
    f.head_for(kBuilding);
    f.fake.contact_reply = c.reply;
    f.fake.tunnel = c.tunnel;
    f.fake.tunnel_open = c.tunnel_open;
    f.fake.tunnel_takes = c.tunnel_takes;
    ASSERT_TRUE(f.run()) << c.name;
    EXPECT_EQ(f.fake.log, joined({head, c.steps})) << c.name;
  }
  // A contact that does not agree leaves the infantryman to the later steps.
  Fixture f;
  f.man("Trooper", ia::kMissionEnter);
  f.building();
  f.head_for(kBuilding);
  f.fake.contact_reply = 0;
  ASSERT_TRUE(f.run());
  // Unlike a refusing truck, this contact leaves the destination alone and scatters nobody. The
  // NavCom still stands, so the busy form of the later steps follows.
  EXPECT_EQ(f.fake.log, joined({head, kAfterBoardingBusy, kFootTail}));
}

// The aircraft and the truck share the cell, with the aircraft added first. The thief settles on
// the truck, which is his NavCom, and raises its tag event; a trooper in the same place does not
// and goes on to c4.
TEST(InfantryArrival, VehicleThiefLooksAtUnitsBeforeAircraft) {
  for (const std::string type : {"Raider", "Trooper"}) {
    Fixture f;
    f.man(type, ia::kMissionEnter);
    f.add(70, EntityCategory::Aircraft, "Kite");
    f.truck();
    f.head_for(kTruck);
    ASSERT_TRUE(f.run()) << type;
    const bool thief = type == "Raider";
    EXPECT_EQ(f.fake.log[2], thief ? "own tag 60 event 1 source 7 at 2,3" : "c4") << type;
  }
}

// The first preset value ends the arrival and the second is the flag it returns, so no idling,
// sight or foot tail follows "c4".
TEST(InfantryArrival, SabotageEndsTheArrivalWithItsFlag) {
  Fixture f;
  f.man();
  f.fake.sabotage = {true, true};
  ASSERT_EQ(f.run(), StepResult<bool>(true));
  EXPECT_EQ(f.fake.log, (Lines{"eaten", "admission", "c4"}));
}

// The hand-over falls between the c4 and idle steps, so the expected log spells out "c4" itself
// and takes kAfterBoarding from its second line. No truck is added to the world: the partner id
// alone makes the man tethered.
TEST(InfantryArrival, TetheredInfantryAlwaysRadiosAndScattersAFullCell) {
  for (const bool full : {false, true}) {
    Fixture f;
    f.man().seldom->tether.partner = kTruck;
    if (full) {
      // Marks all the cell's spots as taken without adding entities, so the extra scatter follows
      // from the raw occupation alone.
      f.world.substrate.raw_occupation.write_occupant(sim::occupancy::RawCell::at(kAt.x, kAt.y), MovementLayer::Ground,
                                                      sim::movement::per_cell::kAllQuadrantSpots, std::nullopt, true);
    }
    ASSERT_TRUE(f.run()) << full;
    Lines hand_over{"radio object contact 8", "apply"};
    if (full) hand_over = joined({hand_over, {"scatter cell 2,3 options 257", "apply"}});
    EXPECT_EQ(f.fake.log, joined({{"eaten", "admission", "c4"},
                                  hand_over,
                                  Lines(kAfterBoarding.begin() + 1, kAfterBoarding.end()),
                                  kFootTail}))
        << full;
  }
}

// The position splits into cell and offset: x is 2 * 256 + 40 = 552 and y is 3 * 256 + 200 = 968,
// so the event names cell (2, 3) with offsets 40 and 200. A type with a single move sound yields
// no arrival sound, and neither does an id that is not in the store, such as 99.
TEST(InfantryArrival, ArrivalSoundIsTheSecondMoveSoundAtTheInfantrysPlace) {
  Fixture f;
  GameEntity& man = f.man();
  man.position.put_world_xy({2 * 256 + 40, 3 * 256 + 200});
  // Index 0 is Trooper, the first type the fixture adds, so keep it first there. The reference
  // reaches into the rules, and the push below changes what the second call finds.
  auto& sounds = f.rules.object_type_sounds[0].move_sound;
  sounds = {"StepA"};
  EXPECT_EQ(ia::infantry_arrival_sound(f.world, f.inputs, kMan), std::nullopt);
  sounds.push_back("StepB");
  const auto sound = ia::infantry_arrival_sound(f.world, f.inputs, kMan);
  ASSERT_TRUE(sound);
  EXPECT_EQ(*sound, (sim::world::frame_effects::SimSoundEvent{rules::sound_ini::SoundReference::by_name("StepB"),
                                                              std::nullopt, 2, 3, 40, 200, 0}));
  EXPECT_EQ(ia::infantry_arrival_sound(f.world, f.inputs, 99), std::nullopt);
  // A tethered arrival emits it into the frame's sound events.
  f.world.substrate.store.get_mut(kMan)->seldom->tether.partner = kTruck;
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.world.sound_events.events().size(), 1u);
  EXPECT_EQ(f.world.sound_events.events()[0].sound, rules::sound_ini::SoundReference::by_name("StepB"));
}

// The water takes effect only after the sight steps. Damage then stands in place of the whole foot
// tail, and the flag is false.
TEST(InfantryArrival, DrownedInfantryNeverReachesTheFootTail) {
  Fixture f;
  auto cells = path_grid_support::open_cells(kSide, kSide);
  // Cells are stored row by row, so (2, 3) is index 3 * 6 + 2 = 20.
  cells[std::size_t{kAt.y} * kSide + kAt.x].land_type = 2;  // Water
  f.terrain(std::move(cells));
  f.man();
  ASSERT_EQ(f.run(), StepResult<bool>(false));
  EXPECT_EQ(f.fake.log, joined({{"eaten", "admission"}, kAfterBoarding, {"append damage 7 0 #1", "apply"}}));
}

}  // namespace
