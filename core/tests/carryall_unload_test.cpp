/*
 * Runs carryall_unload on a small three-row map and checks the drop height and facing helpers it
 * goes with. The World fixture puts a carryall and its cargo into the simulation, and the fake
 * services write the calls they get as text lines, so a test compares the whole sequence at once.
 * Fields of the fake choose its answers and must be set before unload() runs. The flag set by
 * onyx() switches on extra steps, and several tests run with and without it to show the
 * difference.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "path_grid_support.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/world_movers/carryall_unload.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using rules::locomotor_type::LocomotorKind;
using sim::components::NavTargetRef;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_inputs::FrameInputs;
namespace cu = sim::world::carryall_unload;

// These ids also stand as plain digits in the expected log lines, such as "depart 3 kind 5" and
// "sight 8", so changing one means changing those texts.
constexpr std::uint64_t kCarryall = 3;
constexpr std::uint64_t kCargo = 8;

// Records the calls in order; answers come from its fields.
class FakeCarryServices final : public cu::CarryallUnloadServices {
 public:
  std::vector<std::string> log;
  // The drop passed to the last departure, empty until one is asked for. It is stored even when
  // the departure is refused.
  std::optional<cu::DropPlacement> placement;
  // When false the departure answers with no cargo id, which is how the fake expresses a refused
  // drop.
  bool departs = true;
  // When set, per_cell_process logs its line and then fails with this text.
  std::optional<std::string> arrival_error;
  // The cell the carryall is sent to afterwards. A value of (0, 0) leads to no destination, as the
  // test of the missing location shows.
  cu::CellXy nearby{5, 6};
  std::optional<std::uint64_t> team;
  // The outer optional tells whether a destination was assigned at all, the inner one whether it
  // named a target. An assignment of no target thus differs from no assignment.
  std::optional<std::optional<NavTargetRef>> destination;

  const sim::pathfinding::core::PathGrid* bridges() const override { return nullptr; }
  util::Result<std::optional<std::uint64_t>> depart_cargo_head(Simulation&, FrameInputs&, std::uint64_t carrier,
                                                               std::int32_t kind,
                                                               const cu::DropPlacement& drop) override {
    log.push_back(fmt::format("depart {} kind {}", carrier, kind));
    placement = drop;
    // The answer is the fixed cargo id whatever the carrier's contacts hold, so a test can change
    // the contacts and still have the cargo leave.
    return departs ? std::optional<std::uint64_t>{kCargo} : std::nullopt;
  }
  util::Result<void> destroy_refused_carryall(Simulation&, FrameInputs&, std::uint64_t carryall) override {
    log.push_back(fmt::format("destroy {}", carryall));
    return {};
  }
  void refresh_object_sight(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("sight {}", id)); }
  void refresh_object_sight_border_on(Simulation&, std::uint64_t id) override {
    log.push_back(fmt::format("border {}", id));
  }
  util::Result<void> per_cell_process(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("arrival {}", id));
    if (arrival_error) return std::unexpected(util::Error(*arrival_error));
    return {};
  }
  cu::CellXy techno_nearby_location(Simulation&, std::uint64_t id) override {
    log.push_back(fmt::format("nearby {}", id));
    return nearby;
  }
  std::uint32_t transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t sender, std::uint32_t message) override {
    log.push_back(fmt::format("radio {} {}", sender, message));
    // The reply is fixed at 1; the tests check which messages are sent and in what order.
    return 1;
  }
  void mark_changed(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("changed {}", id)); }
  void mission_queue_exact(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t mission,
                           std::int32_t frame) override {
    log.push_back(fmt::format("queue {} mission {} frame {}", id, mission, frame));
  }
  // The query leaves no line in the log; its effect shows through the "team ... add ..." line.
  std::optional<std::uint64_t> team_of(const Simulation&, std::uint64_t) const override { return team; }
  void team_add_member(Simulation&, FrameInputs&, std::uint64_t to, std::uint64_t id) override {
    log.push_back(fmt::format("team {} add {}", to, id));
  }
  util::Result<void> assign_aircraft_destination(Simulation&, FrameInputs&, std::uint64_t aircraft,
                                                 const std::optional<NavTargetRef>& target) override {
    log.push_back(fmt::format("destination {}", aircraft));
    destination = target;
    return {};
  }
};

struct World {
  Simulation world = Simulation::construct({.seed = 7});
  RuleSet rules;
  FakeCarryServices services;
  // Initialised from rules, which therefore has to be declared above it.
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  // Level 0 but (1, 1) at level 3; (2, 1) a high-bridge cell of level 1
  // without a deck level.
  World() {
    auto grid = path_grid_support::grid_from_rows({"........", ".31.....", "........"});
    // Cells lie row by row with eight to a row, so 1 * 8 + 2 is index 10, the cell (2, 1).
    grid.cells.at_mut(1 * 8 + 2).bridge_facts.raw_flags = 0x100;
    world.install_resolved_terrain_for_new_map(std::move(grid));
    // This frame number returns in the expected line "queue 8 mission 5 frame 40".
    world.session.binary_frame = 40;
  }

  // A carryall at the lepton position, 600 up, with the cargo as its first
  // contact; the cargo on board.
  GameEntity& add(std::int32_t x, std::int32_t y) {
    GameEntity carrier = object_at(kCarryall, EntityCategory::Aircraft, x, y, 600);
    // Contact and cargo are tied from both sides: the carrier lists the cargo here, and the cargo
    // names its transporter and has on_carryall set below.
    carrier.seldom->radio_contacts.write().slots = {kCargo};
    world.substrate.store.insert_with_hot(std::move(carrier), sim::entity_store::HotRow{});
    GameEntity cargo = object_at(kCargo, EntityCategory::Unit, x, y, 600);
    cargo.seldom->on_carryall = true;
    cargo.locomotor = LocomotorState{.kind = LocomotorKind::Drive,
                                     .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0)};
    // Starts powered so that a test can tell whether the unloading left the power alone or
    // switched it off.
    cargo.locomotor->powered = true;
    cargo.passenger_role.write().transporter = kCarryall;
    world.substrate.store.insert_with_hot(std::move(cargo), sim::entity_store::HotRow{});
    // Looked up in the store after both insertions, so the reference is to the stored carryall and
    // not to the local one that was moved away.
    return carryall();
  }
  // This and cargo() dereference the lookup without a check, so add() has to run first.
  GameEntity& carryall() { return *world.substrate.store.get_mut(kCarryall); }
  GameEntity& cargo() { return *world.substrate.store.get_mut(kCargo); }
  void onyx() { rules.reads_onyx_way = true; }
  util::Result<void> unload() { return cu::carryall_unload(world, inputs, kCarryall, services); }
};

TEST(CarryallUnload, DropHeightFollowsTheGroundAndTheBridgeDeck) {
  struct Case {
    std::int32_t x;
    std::int32_t y;
    std::int32_t height;
  };
  World w;
  // Positions are in leptons, 256 to a cell, and one level is 104 high. (384, 384) is cell (1, 1)
  // at level 3, and 3 * 104 = 312. (640, 300) is cell (2, 1) at level 1, where the bridge adds
  // four levels, and 5 * 104 = 520.
  for (const Case c : {Case{128, 128, 0}, Case{384, 384, 312}, Case{640, 300, 520}}) {
    EXPECT_EQ(cu::drop_height(w.world, nullptr, c.x, c.y), c.height) << c.x << "," << c.y;
  }
}

// The results agree with adding half a step, 0x80, and keeping the high byte of the 16-bit sum.
// 0x7F80 becomes 0x8000 and gives 128, 0xFF80 wraps round to 0, and 0x00BF becomes 0x013F and
// gives 1.
TEST(CarryallUnload, DropFacingRoundsToTheNearestOf256) {
  struct Case {
    std::uint16_t facing;
    std::uint8_t direction;
  };
  for (const Case c : {Case{0, 0}, Case{0x7F80, 128}, Case{0xFF80, 0}, Case{0x4000, 64}, Case{0x00C0, 1},
                       Case{0x00BF, 1}, Case{0x003F, 0}}) {
    EXPECT_EQ(cu::drop_facing(c.facing), c.direction) << c.facing;
  }
}

TEST(CarryallUnload, TheDropPlacementLiesUnderTheCarryall) {
  struct Case {
    bool onyx;
    bool barrel;
    std::uint8_t facing;
  };
  // A barrel facing counts only with the extension on. The first case has a barrel but no
  // extension, the third the extension but no barrel, and both expect 0.
  for (const Case c : {Case{false, true, 0}, Case{true, true, 128}, Case{true, false, 0}}) {
    World w;
    if (c.onyx) w.onyx();
    // x is 612 and y is 296, which split into cell (2, 1) and the offsets 100 and 40 checked
    // below. The cell is the bridge cell, hence a height of 520 and a level of 520 / 104 = 5.
    w.add(2 * 256 + 100, 256 + 40);
    if (c.barrel) {
      sim::movement::facing_class::FacingClass barrel;
      // Rounds up to 128, the facing the second case expects.
      barrel.current = 0x7F80;
      barrel.prev = 0x7F80;
      w.carryall().barrel_facing = barrel;
    }
    ASSERT_TRUE(w.unload());
    ASSERT_TRUE(w.services.placement);
    const cu::DropPlacement& drop = *w.services.placement;
    EXPECT_EQ(drop.cell_x, 2);
    EXPECT_EQ(drop.cell_y, 1);
    EXPECT_EQ(drop.sub_x, sim::movement::ground_pose::FixedI32::from_int(100));
    EXPECT_EQ(drop.sub_y, sim::movement::ground_pose::FixedI32::from_int(40));
    EXPECT_EQ(drop.height, 520);
    EXPECT_EQ(drop.level, 5);
    EXPECT_TRUE(drop.high_bridge);
    EXPECT_EQ(drop.facing, c.facing) << c.onyx << c.barrel;
  }
}

TEST(CarryallUnload, UnloadsTheCargoAndSendsTheCarryallOn) {
  World w;
  w.add(384, 384);
  ASSERT_TRUE(w.unload());
  // The cargo leaves first, then its sight is refreshed, and only after that does the carryall
  // look for a place to go, send its two radio messages and take its new destination.
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"depart 3 kind 5", "sight 8", "border 8", "nearby 3",
                                                      "radio 3 25", "radio 3 3", "destination 3"}));
  EXPECT_FALSE(w.cargo().seldom->on_carryall);
  EXPECT_EQ(w.services.destination, std::optional<NavTargetRef>{NavTargetRef::cell(5, 6)});
  // Without the extension the cargo keeps its role and power.
  EXPECT_EQ(w.cargo().passenger_role->transporter, kCarryall);
  EXPECT_TRUE(w.cargo().locomotor->powered);
}

TEST(CarryallUnload, NoNearbyLocationOrAnotherContactChangesTheEnd) {
  World w;
  // add() returns the carryall, so this replaces its contact list. With 99 in place of the cargo
  // the two radio lines drop out of the expected log.
  w.add(384, 384).seldom->radio_contacts.write().slots = {std::uint64_t{99}};
  w.services.nearby = {0, 0};
  ASSERT_TRUE(w.unload());
  EXPECT_EQ(w.services.log,
            (std::vector<std::string>{"depart 3 kind 5", "sight 8", "border 8", "nearby 3", "destination 3"}));
  // The outer value shows that an assignment took place and the inner one that it carried no
  // target.
  ASSERT_TRUE(w.services.destination);
  EXPECT_FALSE(*w.services.destination);
}

TEST(CarryallUnload, WithTheExtensionTheCargoArrivesAndJoinsTheTeam) {
  struct Case {
    std::optional<std::string> arrival_error;
    bool deactivated;
    std::optional<std::uint64_t> team;
  };
  // The second case combines a failing arrival, a deactivated cargo and a team. The unloading
  // still succeeds and runs to its end, so the arrival error is not passed on to the caller.
  for (const Case& c : {Case{std::nullopt, false, std::nullopt}, Case{"stuck", true, 12}}) {
    World w;
    w.onyx();
    w.add(384, 384);
    w.cargo().deactivated.value = c.deactivated;
    w.services.arrival_error = c.arrival_error;
    w.services.team = c.team;
    ASSERT_TRUE(w.unload());
    // Compared with the plain run, the arrival comes between the two sight refreshes, and the
    // change mark and the queued mission follow the radio messages.
    std::vector<std::string> log{"depart 3 kind 5", "sight 8",   "arrival 8",
                                 "border 8",        "nearby 3",  "radio 3 25",
                                 "radio 3 3",       "changed 8", "queue 8 mission 5 frame 40"};
    // Joining the team comes after the mission is queued and before the carryall gets its
    // destination.
    if (c.team) log.push_back("team 12 add 8");
    log.push_back("destination 3");
    EXPECT_EQ(w.services.log, log);
    // With the extension the cargo gives up its transporter, and its locomotor ends powered unless
    // the cargo is deactivated.
    EXPECT_EQ(w.cargo().passenger_role->transporter, std::nullopt);
    EXPECT_EQ(w.cargo().locomotor->powered, !c.deactivated);
  }
}

TEST(CarryallUnload, ARefusedDropDestroysTheCarryallOnlyWithTheExtension) {
  for (const bool onyx : {false, true}) {
    World w;
    if (onyx) w.onyx();
    w.add(384, 384);
    w.services.departs = false;
    ASSERT_TRUE(w.unload());
    // A refusal ends the run after the departure line: no sight refresh, no radio and no new
    // destination. The call still reports success in both cases.
    std::vector<std::string> log{"depart 3 kind 5"};
    if (onyx) log.push_back("destroy 3");
    EXPECT_EQ(w.services.log, log);
    // The flag is cleared only once the cargo has left, so it is still set here, even after the
    // destroy call.
    EXPECT_TRUE(w.cargo().seldom->on_carryall);
  }
}

TEST(CarryallUnload, AnAbsentCarryallChangesNothing) {
  World w;
  // add() was not called, so the store holds no entity with the carryall's id. The call succeeds
  // without asking a service for anything.
  ASSERT_TRUE(w.unload());
  EXPECT_TRUE(w.services.log.empty());
}

}  // namespace
