/*
 * Checks what surrounds a flying object's landing: whether a spot is clear, the retry when landing
 * fails, the radio calls at a layer change, dropping the destination, a hunter seeker's return to
 * the attack, and the height above a bridge deck. A test builds a World, puts the aircraft in it
 * under id 1 and sets the state its case needs. The landing functions act on the rest of the game
 * through FakeServices, whose log records actions as text. Comparing the whole log pins which
 * calls were made, with what arguments and in what order.
 */
#include "sim/world_movers/fly_landing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fly_world_support.h"
#include "sim/world/frame_effects.h"

namespace {

using namespace fly_world_support;
using map::cell_grid::NativeCellIdentity;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::locomotion::runtime_payload::FlyRuntime;
using sim::movement::locomotor::MovementLayer;
using sim::world::frame_inputs::FrameInputs;
namespace fl = sim::world::fly_landing;
using fl::CellXy;

constexpr std::uint64_t kAircraft = 1;

class FakeServices final : public fl::FlyLandingServices {
 public:
  std::vector<std::string> log;
  std::optional<CellXy> nearby;
  // Returned by landing_base; the destination test compares it with the aircraft's flight height.
  std::int32_t base = 0;

  void acquire_hunter_seeker_target(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("acquire {}", id));
  }
  void send_radio_message(Simulation&, FrameInputs&, std::uint64_t from, std::uint64_t to,
                          std::uint8_t message) override {
    log.push_back(fmt::format("radio {} to {}: {}", from, to, message));
  }
  void broadcast_radio_message(Simulation&, FrameInputs&, std::uint64_t from, std::uint8_t message) override {
    log.push_back(fmt::format("broadcast {}: {}", from, message));
  }
  void mission_queue_exact(Simulation& world, FrameInputs&, std::uint64_t id, std::int32_t mission) override {
    log.push_back(fmt::format("queue {} mission {}", id, mission));
    // This fake also changes the world. The resumption test expects the queue to be back at -1
    // afterwards, which means something only if a mission was really queued here.
    world.substrate.store.get_mut(id)->mission.queued = mission;
  }
  util::Result<void> begin_fly_takeoff(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("take off {}", id));
    return {};
  }
  std::optional<CellXy> nearby_passable_cell(const Simulation&, std::uint64_t, CellXy near) const override {
    // The search has to start from the aircraft's own cell, so a test that gets this far must
    // place the aircraft at (3, 4).
    EXPECT_EQ(near, (CellXy{3, 4}));
    return nearby;
  }
  util::Result<void> move_air_coordinate(Simulation&, FrameInputs&, std::uint64_t id, const DriveCoord& to) override {
    log.push_back(fmt::format("move {} to {},{},{}", id, to.x, to.y, to.z));
    return {};
  }
  void queue_null_destination(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("null {}", id)); }
  void refresh_object_sight(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("sight {}", id));
  }
  std::int32_t landing_base(const Simulation&, std::uint64_t) const override { return base; }
};

std::vector<std::string_view> rows_with(std::int32_t x, std::int32_t y, char c) {
  // The returned views point into this static storage, which keeps them valid after the return but
  // only until the next call refills it. A caller that needs more than one special cell copies the
  // rows first.
  static std::vector<std::string> rows;
  rows.assign(kMapSide, std::string(kMapSide, '.'));
  // The row comes first: y picks the string and x the character in it.
  rows[y][x] = c;
  return {rows.begin(), rows.end()};
}

struct World : FlyWorld {
  FakeServices services;
  FrameInputs inputs{
      .rules = rules, .effects = sim::world::frame_effects::FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  explicit World(bool map = true, bool bounds = true, std::vector<std::string_view> rows = {})
      : FlyWorld(map, bounds, std::move(rows)) {
    // The types differ in one trait each: AIRS and DRONE are spawned, and AIRH has a flight level
    // of its own, while AIRA, TANK and PAD are left plain.
    add_type(ObjectCategory::Aircraft, "AIRA");
    add_type(ObjectCategory::Aircraft, "AIRS").building_services.spawned = true;
    add_type(ObjectCategory::Aircraft, "AIRH").movement.flight_level = 700;
    add_type(ObjectCategory::Vehicle, "TANK");
    add_type(ObjectCategory::Vehicle, "DRONE").building_services.spawned = true;
    add_type(ObjectCategory::Building, "PAD");
  }

  GameEntity& aircraft(std::int32_t x, std::int32_t y, std::string_view type = "AIRA") {
    return add(kAircraft, EntityCategory::Aircraft, x, y, type);
  }
  // Needs the aircraft to be in the world already, with a fly runtime in its locomotor, since
  // nothing is checked on the way.
  FlyRuntime& fly() { return *entity(kAircraft).locomotor->runtime_payload.get_if<FlyRuntime>(); }
  // The order of the slots matters, and nullopt is an empty slot: the first slot decides which
  // object counts as the contact to land at.
  void contacts(std::vector<std::optional<std::uint64_t>> slots) {
    entity(kAircraft).seldom->radio_contacts.write().slots = std::move(slots);
  }
  bool clear(const NavTargetRef& target, const fl::AircraftNavClaims* claims = nullptr) {
    return fl::foot_land_zone_clear(world, rules, nullptr, kAircraft, target, claims);
  }
};

TEST(FlyLandingZone, OccupantsDecideByWhoTheyAre) {
  struct Case {
    const char* name;
    std::string_view aircraft_type;
    std::string_view occupant_type;  // empty: the aircraft itself stands there
    bool carrier;
    bool in_contact;
    bool clear;
  };
  // The third row gives the occupant both traits that let a spawned aircraft in, a spawned type
  // and a spawn manager, and the plain aircraft is still refused. The last three rows then take
  // those traits one at a time.
  const Case cases[] = {
      {"the aircraft itself", "AIRA", "", false, false, true},
      {"its first radio contact", "AIRA", "TANK", false, true, true},
      {"anything else refuses a plain aircraft", "AIRA", "DRONE", true, false, false},
      {"a carrier takes a spawned aircraft", "AIRS", "TANK", true, false, true},
      {"so does a spawned object", "AIRS", "DRONE", false, false, true},
      {"but not a plain one", "AIRS", "TANK", false, false, false},
  };
  for (const Case& c : cases) {
    World w;
    if (c.occupant_type.empty()) {
      w.aircraft(6, 6, c.aircraft_type);
    } else {
      w.aircraft(2, 2, c.aircraft_type);
      GameEntity& occupant = w.add(2, EntityCategory::Unit, 6, 6, c.occupant_type);
      // Having a spawn manager is what makes the occupant a carrier, whatever its type is.
      if (c.carrier) occupant.spawn_manager.emplace();
      if (c.in_contact) w.contacts({2});
    }
    EXPECT_EQ(w.clear(NavTargetRef::cell(6, 6)), c.clear) << c.name;
  }
}

TEST(FlyLandingZone, EmptyCellsMustBePassableAndInThePlayfield) {
  World rock(true, true, rows_with(6, 6, '#'));
  rock.aircraft(2, 2);
  EXPECT_FALSE(rock.clear(NavTargetRef::cell(6, 6)));
  EXPECT_TRUE(rock.clear(NavTargetRef::cell(7, 6)));
  // No rock stands here; the cell is refused for lying outside the playfield.
  EXPECT_FALSE(rock.clear(NavTargetRef::cell(30, 20)));

  // Without playfield bounds even the open cell that passed above is refused.
  World unbounded(true, false);
  unbounded.aircraft(2, 2);
  EXPECT_FALSE(unbounded.clear(NavTargetRef::cell(7, 6)));

  // A building target lands on its own cell, where it stands.
  World pad;
  pad.aircraft(2, 2);
  pad.add(5, EntityCategory::Structure, 8, 8, "PAD");
  EXPECT_FALSE(pad.clear(NavTargetRef::object(5)));
  // The building stands in the very cell to land on, so it blocks its own pad until it is the
  // aircraft's radio contact.
  pad.contacts({5});
  EXPECT_TRUE(pad.clear(NavTargetRef::object(5)));
  // An object that does not exist cannot be landed on.
  EXPECT_FALSE(pad.clear(NavTargetRef::object(77)));
  // This world has no aircraft at all; a missing lander gives false, not an error.
  World gone;
  EXPECT_FALSE(gone.clear(NavTargetRef::cell(7, 6)));
}

TEST(FlyLandingZone, OtherAircraftHeadingThereTakeTheSpot) {
  World w;
  w.aircraft(2, 2);
  // Far away, but heading for the same cell.
  w.add(2, EntityCategory::Aircraft, 25, 2, "AIRA");
  w.head_for(2, NavTargetRef::cell(6, 6));
  // An aircraft in limbo does not reserve its destination, and neither does the tank below,
  // because it is not an aircraft. That is why (7, 7) and (8, 8) stay clear.
  w.add(3, EntityCategory::Aircraft, 26, 2, "AIRA").lifecycle.in_limbo = true;
  w.head_for(3, NavTargetRef::cell(7, 7));
  w.add(4, EntityCategory::Unit, 27, 2, "TANK");
  w.head_for(4, NavTargetRef::cell(8, 8));
  EXPECT_FALSE(w.clear(NavTargetRef::cell(6, 6)));
  EXPECT_TRUE(w.clear(NavTargetRef::cell(7, 7)));
  EXPECT_TRUE(w.clear(NavTargetRef::cell(8, 8)));

  // With the pass's claimed spots only those count.
  const fl::AircraftNavClaims claims{{NativeCellIdentity::real(7 * 32 + 7)}, {9}};
  EXPECT_TRUE(w.clear(NavTargetRef::cell(6, 6), &claims));
  EXPECT_FALSE(w.clear(NavTargetRef::cell(7, 7), &claims));
  // Buildings not marked in their cells: only the claims decide.
  for (const std::uint64_t id : {9, 10}) {
    const auto x = static_cast<std::int32_t>(id) + 3;
    w.add(id, EntityCategory::Structure, x, 12, "PAD");
    w.world.substrate.occupancy.remove_on_layer(static_cast<std::uint16_t>(x), 12, id, MovementLayer::Ground);
  }
  EXPECT_FALSE(w.clear(NavTargetRef::object(9), &claims));
  EXPECT_TRUE(w.clear(NavTargetRef::object(10), &claims));
}

TEST(FlyLandingRetry, TakesOffAndHeadsForTheNearestPassableCell) {
  struct Case {
    const char* name;
    bool bounds;
    std::optional<CellXy> nearby;
    std::uint8_t answer;
    std::vector<std::string> log;
  };
  // The take-off comes first in every row, even when no cell is found afterwards. The move goes to
  // the middle of the cell, 5 * 256 + 128 = 1408, and up to the deck if there is one: 416 for an
  // unset level, 6 * 104 = 624 for level 6.
  const Case cases[] = {
      {"without bounds", false, CellXy{5, 5}, fl::kRetryNoBounds, {"take off 1"}},
      {"no cell near", true, std::nullopt, fl::kRetryNoCell, {"take off 1"}},
      {"open ground", true, CellXy{5, 5}, fl::kRetryMoved, {"take off 1", "move 1 to 1408,1408,0"}},
      {"deck level unset", true, CellXy{9, 9}, fl::kRetryMoved, {"take off 1", "move 1 to 2432,2432,416"}},
      {"deck of level 6", true, CellXy{11, 11}, fl::kRetryMoved, {"take off 1", "move 1 to 2944,2944,624"}},
  };
  for (const Case& c : cases) {
    auto rows = rows_with(9, 9, 'b');
    // A copy is needed because rows_with places a single character. The views below point into it,
    // so it has to outlive their use.
    std::vector<std::string> copy(rows.begin(), rows.end());
    copy[11][11] = 'B';
    std::vector<std::string_view> views(copy.begin(), copy.end());
    World w(true, c.bounds, views);
    w.aircraft(3, 4);
    w.services.nearby = c.nearby;
    const auto answer = fl::retry_fly_landing(w.world, w.inputs, kAircraft, w.services);
    // Stops the test on an error, since the answer below may be read only from a successful
    // result.
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(*answer, c.answer) << c.name;
    EXPECT_EQ(w.services.log, c.log) << c.name;
  }
}

TEST(FlyLandingLayer, RadioAndFollowUpsByTheRegisteredLayer) {
  struct Case {
    const char* name;
    std::optional<MovementLayer> layer;
    std::vector<std::optional<std::uint64_t>> contacts;
    std::optional<NavTargetRef> nav_com;
    std::vector<std::string> log;
  };
  // Coming from the air clears the destination, broadcasts 24 and refreshes sight. Any other
  // layer, or none, broadcasts 25, followed by 3 only if there are a contact and a destination
  // other than the first contact. In "heading elsewhere" object 5 is a contact but sits in the
  // second slot, so it does not count as the first and the 3 is sent.
  const Case cases[] = {
      {"from the air", MovementLayer::Air, {5}, NavTargetRef::cell(3, 3), {"null 1", "broadcast 1: 24", "sight 1"}},
      {"no contacts", MovementLayer::Ground, {std::nullopt}, NavTargetRef::cell(3, 3), {"broadcast 1: 25"}},
      {"a contact and a cell",
       MovementLayer::Ground,
       {5},
       NavTargetRef::cell(3, 3),
       {"broadcast 1: 25", "broadcast 1: 3"}},
      {"heading for the first contact", std::nullopt, {5}, NavTargetRef::object(5), {"broadcast 1: 25"}},
      {"heading elsewhere",
       MovementLayer::Ground,
       {std::nullopt, 5},
       NavTargetRef::object(5),
       {"broadcast 1: 25", "broadcast 1: 3"}},
      {"nowhere to go", MovementLayer::Ground, {5}, std::nullopt, {"broadcast 1: 25"}},
  };
  for (const Case& c : cases) {
    World w;
    w.aircraft(3, 4);
    w.contacts(c.contacts);
    w.entity(kAircraft).navigation.nav_com = c.nav_com;
    ASSERT_TRUE(fl::finish_fly_layer_transition(w.world, w.inputs, kAircraft, c.layer, w.services)) << c.name;
    EXPECT_EQ(w.services.log, c.log) << c.name;
  }
}

TEST(FlyLandingDestination, LandedAircraftKeepWhereTheyAreOrNothing) {
  struct Case {
    const char* name;
    std::int32_t base;
    bool taking_off;
    bool landing;
    bool powered;
    bool warped_out;
    std::optional<DriveCoord> destination;  // none: left as it was
  };
  const DriveCoord here{centre(3), centre(4), 300};
  // A base at or above the flight height of 300 clears the destination, while 299 sets it to where
  // the aircraft is. Taking off keeps the position even with the base at 300, but landing clears
  // it even with the base at 0 and the take-off flag set.
  const Case cases[] = {
      {"base at the flight height", 300, false, false, true, false, DriveCoord{}},
      {"base below it", 299, false, false, true, false, here},
      {"taking off", 300, true, false, true, false, here},
      {"landing", 0, true, true, true, false, DriveCoord{}},
      {"unpowered", 300, false, false, false, false, std::nullopt},
      {"warped out", 300, false, false, true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    World w;
    w.aircraft(3, 4).position.exact_z_leptons = 300;
    w.entity(kAircraft).locomotor->powered = c.powered;
    w.entity(kAircraft).being_warped_out = c.warped_out;
    w.services.base = c.base;
    // Equal to neither the aircraft's position nor an empty coordinate, so the three outcomes can
    // be told apart.
    const DriveCoord before{1, 2, 3};
    w.fly().destination = before;
    w.fly().cruise_mode = true;
    w.fly().taking_off = c.taking_off;
    w.fly().landing = c.landing;
    fl::clear_landed_fly_destination(w.world, kAircraft, w.services);
    EXPECT_EQ(w.fly().destination, c.destination.value_or(before)) << c.name;
    // Cruise mode ends together with a write to the destination. An unpowered or warped-out
    // aircraft keeps both, yet the null destination is queued in all cases.
    EXPECT_EQ(w.fly().cruise_mode, !c.destination) << c.name;
    EXPECT_EQ(w.services.log, std::vector<std::string>{"null 1"}) << c.name;
  }
}

TEST(FlyLandingHunterSeeker, ReacquiresWithoutATargetAndResumesWithOne) {
  World w;
  w.aircraft(3, 4);
  EXPECT_FALSE(fl::hunter_has_target(w.world, kAircraft));
  EXPECT_EQ(fl::onyx_hunter_seeker_reacquire(w.world, w.inputs, kAircraft, w.services), true);
  EXPECT_EQ(w.services.log, std::vector<std::string>{"acquire 1"});
  ASSERT_TRUE(fl::onyx_hunter_seeker_resume(w.world, w.inputs, kAircraft, w.services));
  // The log is not emptied in between, so a single line still means that resuming without a target
  // did nothing, and it counts as success.
  EXPECT_EQ(w.services.log, std::vector<std::string>{"acquire 1"});

  // No object 8 exists in this world; a target that is set is enough to count as having one.
  w.entity(kAircraft).attack_target.target = sim::combat::attack_target::EntityTarget{8};
  EXPECT_TRUE(fl::hunter_has_target(w.world, kAircraft));
  EXPECT_EQ(fl::onyx_hunter_seeker_reacquire(w.world, w.inputs, kAircraft, w.services), false);
  // An unknown id has no target, but that must not start a search: the reacquire call below
  // returns false as well.
  EXPECT_FALSE(fl::hunter_has_target(w.world, 99));
  EXPECT_EQ(fl::onyx_hunter_seeker_reacquire(w.world, w.inputs, 99, w.services), false);
}

TEST(FlyLandingHunterSeeker, ResumptionMakesAttackCurrentAtOnce) {
  struct Case {
    const char* name;
    std::string_view type;
    std::int32_t current;
    std::vector<std::optional<std::uint64_t>> contacts;
    std::int32_t height;
    std::uint8_t latch;
    std::vector<std::string> log;
  };
  // The height is the type's own flight level, 700 for AIRH, or else the general 500. The first
  // contact gets message 3 before the mission is queued, and an empty first slot sends nothing.
  // The action latch is cleared, except when the current mission is 30.
  const Case cases[] = {
      {"own flight level", "AIRH", 5, {4}, 700, 0, {"radio 1 to 4: 3", "queue 1 mission 1"}},
      {"the general one", "AIRA", 5, {std::nullopt}, 500, 0, {"queue 1 mission 1"}},
      {"spyplane approach keeps the latch", "AIRA", 30, {}, 500, 1, {"queue 1 mission 1"}},
  };
  for (const Case& c : cases) {
    World w;
    w.aircraft(3, 4, c.type);
    w.world.session.binary_frame = 40;
    w.contacts(c.contacts);
    GameEntity& e = w.entity(kAircraft);
    e.attack_target.target = sim::combat::attack_target::EntityTarget{8};
    e.mission.current = c.current;
    // These start out nonzero, and the landing flag below starts out set, so that the checks can
    // tell a reset from a value that was never touched.
    e.mission.movement_bypass_latch = 1;
    e.mission.ai_counter = 9;
    std::get<sim::mission::leaf::AircraftMissionLeaf>(e.mission_leaf).action_latch = 1;
    w.fly().landing = true;

    ASSERT_TRUE(fl::onyx_hunter_seeker_resume(w.world, w.inputs, kAircraft, w.services)) << c.name;
    const GameEntity& after = w.entity(kAircraft);
    EXPECT_FALSE(w.fly().landing) << c.name;
    EXPECT_EQ(w.fly().target_height, c.height) << c.name;
    EXPECT_EQ(w.services.log, c.log) << c.name;
    EXPECT_EQ(std::get<sim::mission::leaf::AircraftMissionLeaf>(after.mission_leaf).action_latch, c.latch) << c.name;
    EXPECT_EQ(after.mission.current, fl::kMissionAttack) << c.name;
    EXPECT_EQ(after.mission.queued, -1) << c.name;
    EXPECT_EQ(after.mission.movement_bypass_latch, 0) << c.name;
    EXPECT_EQ(after.mission.mission_start_frame, 40u) << c.name;
    EXPECT_EQ(after.mission.ai_counter, 0u) << c.name;
    // The timer starts at the current frame, 40, with a duration of 0, so there is nothing to wait
    // for before the attack is dispatched.
    EXPECT_EQ(after.mission.dispatch_timer.start_frame, 40) << c.name;
    EXPECT_EQ(after.mission.dispatch_timer.duration, 0) << c.name;
  }
}

TEST(FlyBridgeHeight, SubtractsTheDeckUnderTheObject) {
  struct Case {
    const char* name;
    std::int32_t x;
    std::int32_t height;
    bool on_bridge;
    bool ignore;
    std::int32_t expected;
  };
  // Cell (9, 9) has a deck of unset level, cell (11, 9) one of level 6.
  const Case cases[] = {
      {"open ground", 5, 600, false, false, 600},
      {"unset deck", 9, 600, false, false, 184},
      {"unset deck, low", 9, 415, false, false, 415},
      {"known deck", 11, 700, false, false, 76},
      {"known deck, below it", 11, 600, false, false, 600},
      {"on the bridge", 11, 700, true, false, 700},
      {"on the bridge, ignored, known deck", 11, 700, true, true, 700},
      {"on the bridge, ignored, unset deck", 9, 900, true, true, 484},
  };
  for (const Case& c : cases) {
    auto rows = rows_with(9, 9, 'b');
    std::vector<std::string> copy(rows.begin(), rows.end());
    // Both decks lie in row 9, so the x of a case alone chooses between them and open ground.
    copy[9][11] = 'B';
    std::vector<std::string_view> views(copy.begin(), copy.end());
    World w(true, true, views);
    GameEntity& e = w.aircraft(c.x, 9);
    e.on_bridge.value = c.on_bridge;
    // The flight height reads from the surface: the deck for an object on
    // the bridge of an unset deck, which lies 416 above the ground.
    e.position.exact_z_leptons = c.height + (c.on_bridge && c.x == 9 ? 416 : 0) + (c.on_bridge && c.x == 11 ? 624 : 0);
    EXPECT_EQ(fl::fly_bridge_relative_height(w.world, kAircraft, c.ignore), c.expected) << c.name;
  }
  // Without a map there is no deck to look up, and the flight height comes back unchanged. An
  // object that does not exist gives 0.
  World bare(false);
  bare.aircraft(9, 9).position.exact_z_leptons = 600;
  EXPECT_EQ(fl::fly_bridge_relative_height(bare.world, kAircraft, false), 600);
  EXPECT_EQ(fl::fly_bridge_relative_height(bare.world, 99, false), 0);
}

}  // namespace
