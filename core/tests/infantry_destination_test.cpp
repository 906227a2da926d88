/*
 * Exercises how an order turns into infantry movement, how an entry request is settled by radio,
 * and how an infantryman is given a spot inside a cell. The order tests build a small world,
 * preset the answers its fake services give, issue the order, then compare the result, the
 * entity's fields and the log of service calls. That log keeps its order and grows across calls,
 * so it proves both which steps ran and in what sequence. The placement tests need no services and
 * run on a seeded generator, an occupancy grid and a terrain grid instead.
 */
#include "sim/world_movers/infantry_destination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_grid_support.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/rng/sim_rng.h"
#include "world_scatter_support.h"

namespace {

using namespace scatter_world;
using rules::object_type::ObjectCategory;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::movement::locomotor::MovementLayer;
using sim::occupancy::RawCell;
using sim::world::infantry_destination::assign_infantry_destination;
using sim::world::infantry_destination::EntryArm;
using sim::world::infantry_destination::infantry_enter_radio_arm;
using sim::world::infantry_destination::place_infantry_in_ground_cell;
using sim::world::infantry_destination::place_infantry_spot_in_cell;
using Log = std::vector<std::string>;

// This id also appears as the 1 in logged calls such as "begin 1", so changing it means changing
// the expected logs.
constexpr std::uint64_t kMan = 1;
// In leptons the centre of this cell is 5 * 256 + 128 = 1408 by 6 * 256 + 128 = 1664, the figures
// the teleport log shows.
const NavTargetRef kTarget = NavTargetRef::cell(5, 6);

// Registers the types up front because an entity whose type name is not registered makes the order
// fail with an error, as the "Nobody" case shows.
struct DestinationWorld : World {
  DestinationWorld() {
    add_type(ObjectCategory::Infantry, "Trooper");
    add_type(ObjectCategory::Infantry, "Coward", {.fraidycat = true});
    add_type(ObjectCategory::Infantry, "Plated", {.cyborg = true});
    add_type(ObjectCategory::Infantry, "Rocketeer", {.jumpjet = true});
    add_type(ObjectCategory::Aircraft, "Glider");
    add_type(ObjectCategory::Vehicle, "Hauler");
  }
  // Stands at (3, 3), away from the default target, so a plain order asks for a real move. Call it
  // once per world before assign, since it takes the id that assign looks up.
  GameEntity& trooper(const std::string& type = "Trooper", LocomotorKind kind = LocomotorKind::Walk) {
    return add(kMan, EntityCategory::Infantry, type, 3, 3, kind);
  }
  util::Result<bool> assign(const NavTargetRef& target = kTarget) {
    return assign_infantry_destination(world, inputs, kMan, target, services);
  }
  // The typed lookup only matches a payload that holds a walk runtime, so use this on entities
  // created with the Walk locomotor.
  const WalkRuntime* walk() { return object(kMan).locomotor->runtime_payload.get_if<WalkRuntime>(); }
};

// A plain false means the order was declined without an error. Each row changes the category or
// the locomotor of an otherwise ordinary entity, and neither navigation nor the service log may
// show a trace.
TEST(AssignInfantryDestination, LeavesAnythingButAReceivingInfantrymanAlone) {
  struct Case {
    const char* name;
    EntityCategory category;
    const char* type;
    std::optional<LocomotorKind> kind;
  };
  for (const Case c : {
           Case{"aircraft", EntityCategory::Aircraft, "Glider", LocomotorKind::Walk},
           Case{"fly", EntityCategory::Infantry, "Trooper", LocomotorKind::Fly},
           Case{"rocket", EntityCategory::Infantry, "Trooper", LocomotorKind::Rocket},
           Case{"tunnel", EntityCategory::Infantry, "Trooper", LocomotorKind::Tunnel},
           Case{"no locomotor", EntityCategory::Infantry, "Trooper", std::nullopt},
       }) {
    DestinationWorld w;
    w.add(kMan, c.category, c.type, 3, 3, c.kind);
    // This has to be a copy taken before the order; a reference would follow the entity and the
    // comparison below would prove nothing.
    const auto before = w.object(kMan).navigation;
    EXPECT_EQ(w.assign(), util::Result<bool>(false)) << c.name;
    EXPECT_EQ(w.object(kMan).navigation, before) << c.name;
    EXPECT_EQ(w.services.log, Log{}) << c.name;
  }
  // A jumpjet locomotor needs its jumpjet runtime.
  DestinationWorld w;
  // The locomotor kind stays Jumpjet while its payload becomes one for Walk, so the two disagree
  // and the order is declined.
  w.trooper("Trooper", LocomotorKind::Jumpjet).locomotor->runtime_payload =
      sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Walk, 0);
  EXPECT_EQ(w.assign(), util::Result<bool>(false));
}

TEST(AssignInfantryDestination, AnOffMapCellIsRefusedAndLeavesTheInfantrymanAsItWas) {
  DestinationWorld w;
  // A 4 by 4 map has cells 0 to 3 on each axis: the start at (3, 3) is its last cell, (2, 1) lies
  // inside and (9, 9) outside.
  w.world.resolved_terrain =
      map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(4, 4, path_grid_support::open_cells(4, 4));
  w.trooper();
  const auto before = w.object(kMan).navigation;
  EXPECT_EQ(w.assign(NavTargetRef::cell(9, 9)), util::Result<bool>(false));
  EXPECT_EQ(w.object(kMan).navigation, before);
  EXPECT_EQ(w.services.log, Log{});
  // A cell of the map is taken as before.
  EXPECT_EQ(w.assign(NavTargetRef::cell(2, 1)), util::Result<bool>(true));
  EXPECT_EQ(w.object(kMan).navigation.nav_com, NavTargetRef::cell(2, 1));
}

TEST(AssignInfantryDestination, ErrorsNameWhatIsMissing) {
  DestinationWorld w;
  // No entity has been added yet, so the lookup of the actor fails first. Adding one with an
  // unregistered type then gets past that check and reaches the next.
  EXPECT_EQ(w.assign().error().message(), "Infantry destination lost actor");
  w.add(kMan, EntityCategory::Infantry, "Nobody", 3, 3, LocomotorKind::Walk);
  EXPECT_EQ(w.assign().error().message(), "Infantry destination requires type");
  // A walker without its walk runtime gives no motion answer.
  DestinationWorld bare;
  // Empties the payload but leaves the locomotor kind at Walk. Unlike the mismatched jumpjet
  // above, this is reported as an error and not as false.
  bare.trooper().locomotor->runtime_payload = {};
  EXPECT_EQ(bare.assign().error().message(), "Infantry destination requires available class inputs");
}

TEST(AssignInfantryDestination, AWalkerHeadsForTheCellAndRestartsItsPathTimers) {
  DestinationWorld w;
  // Starts as blocked so that the final check can tell a cleared flag from one that was never set.
  w.trooper().navigation.path_runtime.path_blocked = true;
  ASSERT_EQ(w.assign(), util::Result<bool>(true));
  EXPECT_EQ(w.services.log, (Log{"begin 1"}));
  EXPECT_EQ(w.object(kMan).navigation.nav_com, kTarget);
  EXPECT_EQ(w.walk()->destination, (DriveCoord{5 * 256 + 128, 6 * 256 + 128, 0}));
  const auto& runtime = w.object(kMan).navigation.path_runtime;
  // Both timers start at the same value, 40, and differ in length: the movement timer gets 0, the
  // blocked timer the blockage delay from the rules.
  EXPECT_EQ(runtime.movement_timer, sim::timer::CdTimer::started(40, 0));
  EXPECT_EQ(runtime.blocked_timer, sim::timer::CdTimer::started(40, w.rules.general.blockage_path_delay));
  EXPECT_FALSE(runtime.path_blocked);

  // A hover move that restarted takes its first path step.
  DestinationWorld hover;
  hover.trooper();
  // With this answer a "path step" follows the begin call; with the default answer above, the log
  // ends at "begin 1".
  hover.services.hover_answer = 2;
  ASSERT_EQ(hover.assign(), util::Result<bool>(true));
  EXPECT_EQ(hover.services.log, (Log{"begin 1", "path step 1"}));
}

// A refusal from the begin service is not a failure of the order: the result is still true. What
// it prevents is the later work, so the walker gets no destination and the blocked flag keeps its
// earlier value.
TEST(AssignInfantryDestination, ARefusedBeginTakesTheOrderWithoutMoving) {
  DestinationWorld w;
  w.trooper().navigation.path_runtime.path_blocked = true;
  w.services.begin_accepts = false;
  ASSERT_EQ(w.assign(), util::Result<bool>(true));
  EXPECT_FALSE(w.walk()->destination.has_value());
  EXPECT_TRUE(w.object(kMan).navigation.path_runtime.path_blocked);
}

TEST(AssignInfantryDestination, AHumanPlayersDeployedInfantrymanIgnoresTheOrder) {
  // The values 27 to 30 make a human player's infantryman ignore the order, and 31 is the first
  // value past that range. The computer's infantryman obeys with all five.
  for (const std::int32_t doing : {27, 28, 29, 30, 31}) {
    for (const bool human : {false, true}) {
      DestinationWorld w;
      w.services.human = human;
      w.trooper().mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = doing};
      // An ignored order still returns true, so only the empty log and the unset nav_com reveal
      // that nothing happened.
      ASSERT_EQ(w.assign(), util::Result<bool>(true));
      const bool ignored = human && doing != 31;
      EXPECT_EQ(w.services.log.empty(), ignored) << doing << " " << human;
      EXPECT_EQ(w.object(kMan).navigation.nav_com.has_value(), !ignored) << doing << " " << human;
    }
  }
}

TEST(AssignInfantryDestination, AJumpjetOrderedIntoItsOwnCellAsksForNothing) {
  DestinationWorld w;
  w.trooper("Rocketeer", LocomotorKind::Jumpjet);
  // The entity stands at (3, 3), so this target is its own cell. The order counts as taken, yet
  // not even the flight preparation is requested.
  ASSERT_EQ(w.assign(NavTargetRef::cell(3, 3)), util::Result<bool>(true));
  EXPECT_EQ(w.services.log, Log{});

  // Elsewhere it prepares its flight; no destination gives a null one.
  ASSERT_EQ(w.assign(), util::Result<bool>(true));
  EXPECT_EQ(w.services.log, (Log{"prepare jumpjet 1", "null 1"}));
  // The log accumulates over calls, so without this the two entries of the previous order would
  // precede the expected ones.
  w.services.log.clear();
  // Once the preparation yields a target, the order goes on to begin and then to the jumpjet
  // destination, where before it ended in the null call.
  w.services.jumpjet_target = NavTargetRef::cell(7, 7);
  ASSERT_EQ(w.assign(), util::Result<bool>(true));
  EXPECT_EQ(w.services.log, (Log{"prepare jumpjet 1", "begin 1", "jumpjet destination 1"}));
}

// Every condition must hold at once: a human owner, a prone man, a current target equal to the
// ordered one, and a type that is neither fraidycat nor cyborg. Each row after the first breaks
// exactly one of them.
TEST(AssignInfantryDestination, AProneHumanInfantrymanStandsUpForItsOwnTarget) {
  struct Case {
    const char* name;
    const char* type;
    bool human;
    NavTargetRef current;
    bool prone;
    bool stands;
  };
  for (const Case c : {
           Case{"plain", "Trooper", true, kTarget, true, true},
           Case{"fraidycat", "Coward", true, kTarget, true, false},
           Case{"cyborg", "Plated", true, kTarget, true, false},
           Case{"computer", "Trooper", false, kTarget, true, false},
           Case{"other target", "Trooper", true, NavTargetRef::cell(9, 9), true, false},
           Case{"standing", "Trooper", true, kTarget, false, false},
       }) {
    DestinationWorld w;
    w.services.human = c.human;
    GameEntity& man = w.trooper(c.type);
    man.navigation.nav_com = c.current;
    man.infantry->is_prone = c.prone;
    ASSERT_EQ(w.assign(), util::Result<bool>(true)) << c.name;
    // Standing up is logged ahead of begin, so the change of posture comes before the move starts.
    EXPECT_EQ(w.services.log, c.stands ? (Log{"do 1 7", "begin 1"}) : (Log{"begin 1"})) << c.name;
  }
}

// Passability answers 0 and 1 lead to a stop before the new move, while 2 does not. Mission 1
// suppresses the stop only if the current target equals the ordered one; with (7, 7) as current
// target the man stops again.
TEST(AssignInfantryDestination, AMovingInfantrymanOnAClearCellStopsFirst) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> passability;
    std::int32_t mission;
    NavTargetRef current;
    bool stops;
  };
  for (const Case c : {
           Case{"clear", 0, -1, kTarget, true},
           Case{"answer 1", 1, -1, kTarget, true},
           Case{"blocked", 2, -1, kTarget, false},
           Case{"attacking the same target", 0, 1, kTarget, false},
           Case{"attacking elsewhere", 0, 1, NavTargetRef::cell(7, 7), true},
       }) {
    DestinationWorld w;
    w.world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........"));
    w.services.passability = c.passability;
    GameEntity& man = w.trooper();
    // The stop depends on the walker already being in motion, so the flag is set by hand before
    // the order.
    man.locomotor->runtime_payload.get_if<WalkRuntime>()->moving = true;
    man.mission.current = c.mission;
    man.navigation.nav_com = c.current;
    ASSERT_EQ(w.assign(), util::Result<bool>(true)) << c.name;
    EXPECT_EQ(w.services.log, c.stops ? (Log{"stop 1", "begin 1"}) : (Log{"begin 1"})) << c.name;
  }
  DestinationWorld w;
  w.world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........"));
  w.trooper().locomotor->runtime_payload.get_if<WalkRuntime>()->moving = true;
  // A failing stop ends the order, and its message reaches the caller unchanged.
  w.services.stop_answer = util::fail("driver jammed");
  EXPECT_EQ(w.assign().error().message(), "driver jammed");
}

TEST(AssignInfantryDestination, ATeleporterPublishesItsTargetAndWarps) {
  DestinationWorld w;
  w.world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........"));
  w.trooper("Trooper", LocomotorKind::Teleport);
  w.services.teleport_answer = false;
  // The teleport's own answer becomes the result. Here false does not mean an untouched entity:
  // the target and the movement timer have been written by then.
  ASSERT_EQ(w.assign(), util::Result<bool>(false));
  EXPECT_EQ(w.services.log, (Log{"begin 1", "teleport 1 1408 1664 0"}));
  EXPECT_EQ(w.object(kMan).navigation.nav_com, kTarget);
  EXPECT_EQ(w.object(kMan).navigation.path_runtime.movement_timer, sim::timer::CdTimer::started(40, 0));
}

constexpr std::uint64_t kCarrier = 9;

TEST(AssignInfantryDestination, EnteringABusyTransportWaitsButABusyAircraftIsOnlyArchived) {
  constexpr std::uint64_t kPassenger = 10;
  for (const EntityCategory category : {EntityCategory::Unit, EntityCategory::Aircraft}) {
    DestinationWorld w;
    w.trooper().mission.current = 7;
    // The single contact slot is held by the other passenger, which is what makes the carrier busy
    // for the newcomer.
    w.add(kCarrier, category, category == EntityCategory::Unit ? "Hauler" : "Glider", 6, 6, LocomotorKind::Drive)
        .seldom->radio_contacts.write()
        .slots = {kPassenger};
    w.add(kPassenger, EntityCategory::Infantry, "Trooper", 6, 6, LocomotorKind::Walk);
    ASSERT_EQ(w.assign(NavTargetRef::object(kCarrier)), util::Result<bool>(true));
    const GameEntity& man = w.object(kMan);
    if (category == EntityCategory::Unit) {
      // A busy vehicle cancels the present move and is remembered as the pending entry. A busy
      // aircraft gets neither: the move begins and the carrier is stored as the archive target.
      EXPECT_EQ(w.services.log, (Log{"null 1"}));
      EXPECT_EQ(man.pending_entry.id, kCarrier);
      EXPECT_FALSE(man.archive_target().has_value());
    } else {
      EXPECT_EQ(w.services.log, (Log{"begin 1"}));
      EXPECT_FALSE(man.pending_entry.id.has_value());
      EXPECT_EQ(man.archive_target(),
                sim::combat::attack_target::TargetKind{sim::combat::attack_target::EntityTarget{kCarrier}});
    }
  }
}

// The exchange goes on only if hello is answered with 1 and the carrier is among the man's
// contacts. Then docking reply 14 means taken, 1 ends quietly, and the other reply tried, 10,
// draws one more radio message, 3.
TEST(InfantryEnterRadioArm, TheRepliesDecideTheOutcome) {
  struct Case {
    const char* name;
    std::uint32_t hello;
    bool contact;
    std::uint32_t docking;
    EntryArm arm;
    Log log;
  };
  for (const Case& c : {
           Case{"refused", 10, true, 1, EntryArm::NotArmed, {"radio 1 9 2"}},
           Case{"no contact", 1, false, 1, EntryArm::NotArmed, {"radio 1 9 2"}},
           Case{"bay free", 1, true, 1, EntryArm::NotArmed, {"radio 1 9 2", "receive 9 1 14"}},
           Case{"taken in", 1, true, 14, EntryArm::Taken, {"radio 1 9 2", "receive 9 1 14"}},
           Case{"other reply", 1, true, 10, EntryArm::NotArmed, {"radio 1 9 2", "receive 9 1 14", "radio 1 9 3"}},
       }) {
    DestinationWorld w;
    w.trooper();
    w.add(kCarrier, EntityCategory::Unit, "Hauler", 6, 6, LocomotorKind::Drive);
    w.services.hello_reply = c.hello;
    w.services.docking_reply = c.docking;
    if (c.contact) {
      // The contact is written while hello is being handled, not before, so the check for it must
      // read the entity after that call returns.
      w.services.on_hello = [](Simulation& world) {
        world.substrate.store.get_mut(kMan)->seldom->radio_contacts.write().slots = {kCarrier};
      };
    }
    EXPECT_EQ(infantry_enter_radio_arm(w.world, w.inputs, kMan, kCarrier, w.services), c.arm) << c.name;
    EXPECT_EQ(w.services.log, c.log) << c.name;
  }
}

// Answers no to all three questions, so alliances, invulnerability and open gates play no part in
// the placement results.
struct FreeGates final : sim::movement::bump_crush::CrushHost {
  bool is_allied(sim::intern::InternedId, sim::intern::InternedId) const override { return false; }
  bool invulnerable(const GameEntity&, std::int32_t) const override { return false; }
  bool is_open_gate(std::uint64_t) const override { return false; }
};

// The fixed seeds make the draws repeatable. Every row has the 2 at column 10, so any cell with x
// = 10 is raised and its neighbours are not.
struct Placing {
  Simulation world = Simulation::construct({.seed = 1});
  FreeGates gates;
  sim::rng::SimRng rng{77};
  map::resolved_terrain::grid::ResolvedTerrainGrid terrain =
      path_grid_support::grid_from_rows(std::vector<std::string_view>(24, "..........2..."));
};

TEST(PlaceInfantrySpotInCell, TheSpotLiesAtTheCellCornerPlusItsOffset) {
  struct Case {
    std::int32_t sub_x;
    std::int32_t sub_y;
    DriveCoord at;
  };
  // Cell (10, 20) stands at level 2.
  for (const Case c : {
           Case{250, 250, {2752, 5312, 208}},
           Case{250, 10, {2752, 5184, 208}},
           Case{10, 250, {2624, 5312, 208}},
       }) {
    Placing p;
    const auto placed = place_infantry_spot_in_cell(p.world, p.rng, p.gates, &p.terrain, RawCell::at(10, 20),
                                                    {10 * 256 + c.sub_x, 20 * 256 + c.sub_y});
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(*placed, std::optional(c.at)) << c.sub_x << "," << c.sub_y;
  }
  // A centre arrival draws its order: spots 1 and 0 are passed over, so the
  // first free spot is 2, 3 or 4.
  Placing p;
  // Copied before the call so that it can replay the same draw. Equal states at the end show that
  // the placement used up exactly what this copy did.
  sim::rng::SimRng expected = p.rng;
  // Indexed by the draw: 0 and 1 both end at spot 2, because the spots passed over lead on to it,
  // while 2 and 3 give spots 3 and 4.
  constexpr std::array<std::int32_t, 4> kFirstFree = {2, 2, 3, 4};
  const auto drawn = static_cast<std::size_t>(expected.next_range_i32_inclusive(0, 3));
  const auto offset = util::lepton::subcell_offset(static_cast<std::uint8_t>(kFirstFree[drawn]));
  const auto placed = place_infantry_spot_in_cell(p.world, p.rng, p.gates, &p.terrain, RawCell::at(10, 20),
                                                  {10 * 256 + 128, 20 * 256 + 128});
  EXPECT_EQ(placed, util::Result<std::optional<DriveCoord>>(DriveCoord{2560 + offset[0], 5120 + offset[1], 208}));
  EXPECT_TRUE(p.rng.same_state_as(expected));
}

TEST(PlaceInfantrySpotInCell, RefusalsAndErrors) {
  Placing p;
  // A null terrain is an error, whereas a cell that cannot take the man is a success holding no
  // coordinate. Callers have to check both layers.
  EXPECT_EQ(
      place_infantry_spot_in_cell(p.world, p.rng, p.gates, nullptr, RawCell::at(1, 1), {300, 300}).error().message(),
      "PlaceInfantryInCell requires map cells");
  p.world.substrate.raw_occupation.write_occupant(RawCell::at(1, 1), MovementLayer::Ground, 0x20, {}, true);
  EXPECT_EQ(place_infantry_spot_in_cell(p.world, p.rng, p.gates, &p.terrain, RawCell::at(1, 1), {300, 300}),
            util::Result<std::optional<DriveCoord>>(std::nullopt));
}

TEST(PlaceInfantryInGroundCell, FindsTheCellUnderThePosition) {
  for (const bool with_terrain : {false, true}) {
    Placing p;
    const auto* terrain = with_terrain ? &p.terrain : nullptr;
    // 0x1C is 4 + 8 + 16, bits 2, 3 and 4, which match the three spots a man can be given. With
    // all of them set the cell refuses him.
    p.world.substrate.raw_occupation.write_occupant(RawCell::at(10, 20), MovementLayer::Ground, 0x1C, {}, true);
    EXPECT_EQ(place_infantry_in_ground_cell(p.world, p.rng, p.gates, terrain, {10 * 256 + 250, 20 * 256 + 250}),
              (sim::movement::bump_crush::Placement{false, 1}));
    // The same offset one cell further east finds free ground and gets spot 4. Unlike the spot
    // lookup above, this call accepts a null terrain and answers alike either way.
    EXPECT_EQ(place_infantry_in_ground_cell(p.world, p.rng, p.gates, terrain, {11 * 256 + 250, 20 * 256 + 250}),
              (sim::movement::bump_crush::Placement{true, 4}));
  }
}

}  // namespace
