// A deployable vehicle becomes its building on a small match and the
// building undeploys back into a vehicle: ids, owner, health ratio, the
// cells each one marks, the attackers that follow the conversion; the turn
// to the deploy direction, the blocked site, the undeploy's unit cell and
// its refund, and the checks that start an undeploy sale.

#include "sim/world/world_spawn/vehicle_deploy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clear_field_support.h"
#include "fmt/format.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/match/match.h"
#include "sim/movement/foot_mark.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "sim/world_movers/movement_wiring.h"
#include "test_support/capture_log.h"
#include "wall_field_builders.h"

namespace {

using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using sim::combat::attack_target::EntityTarget;
using sim::combat::attack_target::TargetKind;
using sim::intern::InternedId;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace construction = sim::world::world_spawn::construction;
namespace lifecycle = sim::world::lifecycle;
using namespace sim::world::world_spawn::vehicle_deploy;

using Log = std::vector<std::string>;

// Foundation codes, not cell counts. A building type given k3x3 covers nine cells, as the first
// test checks for the DEPOT on (9..11, 9..11).
constexpr std::uint8_t k2x2 = 3;
constexpr std::uint8_t k3x3 = 6;

// Plays the rest of the game for the deploy code and for the cell entry checks of an unlimbo. Many
// calls append a line to the log, so comparing the whole log checks the order of the calls as well
// as their arguments. Marks and targets are written into the real world instead, where the tests
// read them back. The two pointers stay null until start() sets them, so no mark call may come
// before that.
struct Host final : DeployHost, lifecycle::UnlimboEntryChecks {
  Simulation* world = nullptr;
  sim::movement::foot_mark::FootMarkHost* marks = nullptr;
  Log log;
  bool placeable = true;
  bool turning = false;
  // Answer to both cell entry checks below: 0 lets a unit into a cell, while 5 makes the undeploy
  // test pay a refund. The same host also serves the unlimbo inside place(), so a test changes
  // this after placing its objects.
  std::uint8_t entry = 0;

  sim::movement::foot_mark::MarkWorld mark_world() {
    return {world->substrate.store, world->substrate.occupancy, world->resolved_terrain_grid(), *marks};
  }
  bool can_deploy(const Simulation&, std::uint64_t) const override { return true; }
  bool is_moving(const Simulation&, std::uint64_t) const override { return false; }
  bool is_moving_now(const Simulation&, std::uint64_t) const override { return turning; }
  void start_turn(Simulation&, std::uint64_t id, std::uint16_t facing) override {
    log.push_back(fmt::format("turn {} {}", id, facing));
  }
  // Lifting and putting marks change the real occupancy grid and leave no log line. That is how
  // the blocked site test can tell that a vehicle whose deploy was refused got its marks back.
  void lift_marks(Simulation&, std::uint64_t id) override {
    auto at = mark_world();
    sim::movement::foot_mark::foot_mark_remove_with(at, id, true);
  }
  void put_marks(Simulation&, std::uint64_t id) override {
    auto at = mark_world();
    sim::movement::foot_mark::foot_mark_put(at, id, true);
  }
  bool can_place_building_at(const Simulation&, const ObjectType&, InternedId, Cell) const override {
    return placeable;
  }
  void flush_for_placement(Simulation&, const ObjectType&, InternedId, Cell origin) override {
    log.push_back(fmt::format("flush {} {}", origin.x, origin.y));
  }
  bool base_plan_empty(const Simulation&, InternedId) const override { return true; }
  bool preflight_recalc(const Simulation&, InternedId) const override { return true; }
  void base_deployed(Simulation&, InternedId, Cell origin, bool) override {
    log.push_back(fmt::format("base {} {}", origin.x, origin.y));
  }
  void refused_deploy_notice(Simulation&, InternedId) override { log.push_back("notice"); }
  void deploy_sound(Simulation&, std::string_view sound, sim::movement::ground_pose::WorldCoord,
                    std::optional<InternedId> owner) override {
    log.push_back(fmt::format("sound {} {}", sound, owner.has_value()));
  }
  void transmit_to_contact(Simulation&, std::uint64_t from, std::uint8_t message) override {
    log.push_back(fmt::format("radio {} {}", from, message));
  }
  bool deploy_allowed(Simulation&, std::uint64_t) override { return true; }
  void raise_conversion_events(Simulation&, std::uint64_t from, std::uint64_t to) override {
    log.push_back(fmt::format("events {} {}", from, to));
  }
  // Records the order without touching the object's mission, so the mission numbers the tests
  // expect exist in the log alone.
  void queue_mission(Simulation&, std::uint64_t id, std::int32_t mission) override {
    log.push_back(fmt::format("mission {} {}", id, mission));
  }
  // Writes straight to the attacker in the store and logs nothing. An empty target clears the
  // attack, which is what happens to the thief when its vehicle becomes a building.
  void assign_target(Simulation& w, std::uint64_t id, const std::optional<TargetKind>& target) override {
    w.substrate.store.get_mut(id)->attack_target.target = target;
  }
  void carry_limpets(Simulation&, std::uint64_t, std::uint64_t) override {}
  void transfer_standing(Simulation&, std::uint64_t, std::uint64_t, bool) override {}
  void discover(Simulation&, std::uint64_t) override {}
  void initialize_cloak(Simulation&, std::uint64_t) override {}
  void set_grand_opening(Simulation&) override {}
  void mark_ai_repairable(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("repairable {}", id)); }
  // A fixed amount, so a refund shows up in the log as exactly "credits 700".
  std::int32_t techno_refund(const Simulation&, std::uint64_t) const override { return 700; }
  void add_credits(Simulation&, InternedId, std::int32_t amount) override {
    log.push_back(fmt::format("credits {}", amount));
  }
  // The kind tells the two ways of starting a sale apart: the last test expects 3 for a command
  // and 1 for the policy. Returning true reports the sale as accepted.
  bool leave_sell_back(Simulation&, std::uint64_t id, std::uint8_t kind) override {
    log.push_back(fmt::format("sell {} {}", id, kind));
    return true;
  }
  void light_off(Simulation&, std::uint64_t) override {}
  bool set_unit_destination(Simulation&, std::uint64_t, const TargetKind&) override { return true; }
  bool no_redeploy(const Simulation&, std::uint64_t) const override { return false; }

  std::uint8_t aircraft_can_enter_cell(const Simulation&, std::uint64_t, std::uint16_t, std::uint16_t) const override {
    return entry;
  }
  util::Result<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, std::uint16_t,
                                            std::uint16_t) const override {
    return entry;
  }
};

// SetUp writes the map and the rules once per test, while start() builds the match and may run
// many times in one test. Every test has to call start() before place() or deploy(), because those
// use the match, the context and the host it prepares.
class VehicleDeployTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,32,32\nLocalSize=0,0,32,32\nTheater=TEMPERATE\n" + clear_cells(32));
    rules_ = std::make_shared<rules::ruleset::RuleSet>();
    // The strengths, 300 here and 800 for the buildings, carry the health ratio through a
    // conversion: 150 of 300 is one half, which gives 400 of 800, and the way back gives 150
    // again.
    auto& rover = wall_field::add_type(*rules_, ObjectCategory::Vehicle, "ROVER", 300, 8);
    rover.movement.locomotor = rules::locomotor_type::LocomotorKind::Drive;
    rover.deploys_into = "DEPOT";
    rover.behaviour.deploy_sound = "PLANTED";
    auto& hauler = wall_field::add_type(*rules_, ObjectCategory::Vehicle, "HAULER", 300, 8);
    hauler.movement.locomotor = rules::locomotor_type::LocomotorKind::Drive;
    hauler.deploys_into = "DEPOT";
    // The gatherer flag is what keeps the refusal notice away from this type in the blocked site
    // test. A ROVER of the same house on the same cell does get the notice.
    hauler.combat.resource_gatherer = true;
    auto& depot = wall_field::add_type(*rules_, ObjectCategory::Building, "DEPOT", 800, 0);
    depot.projected.foundation = k3x3;
    // Marks the DEPOT as a yard. Undeploying a yard depends on its house, the policy bit and the
    // redeploy option, while the SHED, which lacks this flag, is sold for the computer house
    // without the policy bit.
    depot.building_services.construction_yard = true;
    depot.undeploys_into = "ROVER";
    auto& shed = wall_field::add_type(*rules_, ObjectCategory::Building, "SHED", 800, 0);
    shed.projected.foundation = k2x2;
    // Same unit as the DEPOT's but a smaller foundation, so the two types show that the cell of
    // the undeployed unit depends on the building's size.
    shed.undeploys_into = "ROVER";
    auto& thief = wall_field::add_type(*rules_, ObjectCategory::Infantry, "THIEF", 100, 4);
    thief.transport.vehicle_thief = true;
    thief.movement.locomotor = rules::locomotor_type::LocomotorKind::Walk;
    wall_field::add_type(*rules_, ObjectCategory::Infantry, "SENTRY", 100, 4).movement.locomotor =
        rules::locomotor_type::LocomotorKind::Walk;
  }

  // The match, a human house "Alpha" and a computer house "Beta".
  void start() {
    // The services were built from the inputs and the match's world and movement, so they are
    // dropped before either. Resetting the match first would leave them referring to a world that
    // is gone.
    services_.reset();
    inputs_.reset();
    match_.reset();
    auto store = open();
    // The fixed seed gives each start() the same beginning, which the comparison of state hashes
    // over two runs relies on.
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    ASSERT_TRUE(built) << built.error().message();
    match_ = std::move(*built);
    Simulation& world = match_->world();
    for (const auto& [name, human] : {std::pair{"Alpha", true}, std::pair{"Beta", false}}) {
      const auto owner = world.interner.intern(name);
      // A house the match has already set up is left as it is, and just a missing one is
      // registered.
      if (!world.houses.contains(owner)) {
        ASSERT_TRUE(world.houses.register_house(sim::house::HouseState::fresh(owner, 0, std::nullopt, human, 0, 10)));
      }
    }
    inputs_ = std::make_unique<FrameInputs>(FrameInputs{match_->rules(), {}, 0, {}});
    services_ = std::make_unique<sim::world::movement_wiring::WorldModuleServices>(world, *inputs_, match_->movement());
    // Holds pointers into the match and the services, so it has to be filled again after each
    // rebuild of them.
    context_ = lifecycle::UninitContext{.rules = &match_->rules(), .marks = &services_->foot_mark_host()};
    // A fresh host clears the log and puts placeable, turning and entry back to their defaults.
    // Tests therefore set these switches after start(), never before it.
    host_ = Host{};
    host_.world = &world;
    host_.marks = &services_->foot_mark_host();
  }

  // An object placed on the map at the cell's centre.
  std::uint64_t place(std::string_view type, std::string_view owner, std::uint16_t x, std::uint16_t y,
                      std::uint8_t facing = 128) {
    // The default facing of 128 is the deploy direction, so a vehicle placed without a facing
    // converts on the first deploy call. The turn test passes 96 to force a turn.
    Simulation& world = match_->world();
    auto made =
        construction::construct_runtime_techno(world, type, world.interner.intern(owner),
                                               {.cell_x = x, .cell_y = y, .z = 0, .facing = facing}, match_->rules());
    // Two layers are checked: the result says whether construction failed, and the optional inside
    // it whether an object came out. Both must hold before the double dereference below.
    EXPECT_TRUE(made && made->has_value()) << type << (made ? "" : made.error().message());
    // Copied out first because the next line moves the object into the store. It is stored in
    // limbo, off the map, and the unlimbo then reveals it at this position.
    const auto position = (**made).position;
    const std::uint64_t id = construction::store_spawned_limbo(world, std::move(**made));
    const auto placed = lifecycle::unlimbo_constructed_parent(world, id, position, false, context_, hosts());
    EXPECT_TRUE(std::holds_alternative<lifecycle::Revealed>(placed.outcome)) << type;
    return id;
  }
  lifecycle::UnlimboHosts hosts() { return {.crush = nullptr, .entry = &host_}; }
  // True does not mean the vehicle has become a building: a call that just starts or awaits a turn
  // returns true as well. Tests look at the pending delete state, the store or the log to tell
  // these apart.
  bool deploy(std::uint64_t id, const DeploySwitches& switches = {}) {
    return deploy_mcv(match_->world(), id, switches, context_, hosts(), host_);
  }
  bool on(std::uint64_t id, int x, int y) const {
    return match_->world().substrate.occupancy.contains_entity(x, y, id);
  }
  // The object stored last.
  std::optional<std::uint64_t> newest() const { return match_->world().substrate.store.keys_sorted().back(); }

  std::shared_ptr<rules::ruleset::RuleSet> rules_;
  // The order of these members matters at the end of a test. They are destroyed from the bottom
  // up, so the services go before the inputs and the match they were built from.
  std::unique_ptr<sim::match::Match> match_;
  std::unique_ptr<FrameInputs> inputs_;
  std::unique_ptr<sim::world::movement_wiring::WorldModuleServices> services_;
  lifecycle::UninitContext context_;
  Host host_;
};

// The rover stands on (10, 10) at half health; the depot covers (9..11,
// 9..11). Two guards and a thief aim at the rover.
TEST_F(VehicleDeployTest, AVehicleDeploysIntoItsBuildingAndTheBuildingUndeploysBack) {
  std::vector<std::uint64_t> hashes;
  // The whole round trip runs twice from the same seed, and the final state hashes must agree. A
  // conversion that depended on anything outside the simulation state could make them differ.
  for (int run = 0; run < 2; ++run) {
    start();
    Simulation& world = match_->world();
    const std::uint64_t rover = place("ROVER", "Alpha", 10, 10);
    world.substrate.store.get_mut(rover)->health.current = 150;
    std::vector<std::uint64_t> attackers = {place("SENTRY", "Beta", 20, 20), place("THIEF", "Beta", 21, 20),
                                            place("SENTRY", "Beta", 22, 20)};
    for (const auto id : attackers) world.substrate.store.get_mut(id)->attack_target.target = EntityTarget{rover};
    ASSERT_TRUE(on(rover, 10, 10));

    ASSERT_TRUE(deploy(rover));
    // The highest id in the store belongs to the object created last, here the building made by
    // the conversion.
    const std::uint64_t depot = *newest();
    ASSERT_NE(depot, rover);
    const auto* building = world.substrate.store.get(depot);
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(world.interner.name(building->type_ref), "DEPOT");
    EXPECT_EQ(world.interner.name(building->owner), "Alpha");
    EXPECT_EQ(building->health.current, 400) << "half of the building's strength";
    // The converted vehicle is marked for deletion rather than expected to vanish at once, but its
    // cell mark must already be gone so that the building can hold the cell.
    EXPECT_TRUE(lifecycle::object_is_pending_delete(world, rover));
    EXPECT_FALSE(on(rover, 10, 10));
    // The building's origin is one cell up and left of the vehicle, (10 - 1, 10 - 1) = (9, 9),
    // which puts the vehicle's cell in the middle of the 3x3 foundation. Cell (12, 10) lies just
    // outside it.
    for (int y = 9; y <= 11; ++y) {
      for (int x = 9; x <= 11; ++x) EXPECT_TRUE(on(depot, x, y)) << x << "," << y;
    }
    EXPECT_FALSE(on(depot, 12, 10));
    EXPECT_EQ(world.substrate.store.get(attackers[0])->attack_target.target, TargetKind{EntityTarget{depot}});
    EXPECT_EQ(world.substrate.store.get(attackers[1])->attack_target.target, std::nullopt) << "the thief lets go";
    EXPECT_EQ(world.substrate.store.get(attackers[2])->attack_target.target, TargetKind{EntityTarget{depot}});
    // The log was not cleared after placing, so this covers the placements too. A human house gets
    // no flush or base line, and the deploy sound is raised without an owner.
    EXPECT_EQ(host_.log, (Log{fmt::format("mission {} 18", depot), fmt::format("radio {} 3", rover),
                              fmt::format("events {} {}", rover, depot), "sound PLANTED false"}));

    host_.log.clear();
    // Calls the last step of an undeploy directly. The sale that leads up to it has its own test
    // at the end.
    finish_undeploy(world, depot, {}, context_, hosts(), host_);
    const std::uint64_t unit = *newest();
    ASSERT_NE(unit, depot);
    const auto* rebuilt = world.substrate.store.get(unit);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(world.interner.name(rebuilt->type_ref), "ROVER");
    EXPECT_EQ(world.interner.name(rebuilt->owner), "Alpha");
    EXPECT_EQ(rebuilt->health.current, 150);
    EXPECT_TRUE(lifecycle::object_is_pending_delete(world, depot));
    for (int y = 9; y <= 11; ++y) {
      for (int x = 9; x <= 11; ++x) EXPECT_FALSE(on(depot, x, y)) << x << "," << y;
    }
    EXPECT_TRUE(on(unit, 10, 10)) << "one cell right and down of the depot's cell";
    EXPECT_EQ(world.substrate.store.get(attackers[0])->attack_target.target, TargetKind{EntityTarget{unit}});
    // The way back queues another mission than the deploy did and neither radios a contact nor
    // plays a sound.
    EXPECT_EQ(host_.log, (Log{fmt::format("mission {} 2", unit), fmt::format("events {} {}", depot, unit)}));
    hashes.push_back(world.state_hash());
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(VehicleDeployTest, AVehicleTurnsToTheDeployDirectionFirst) {
  start();
  const std::uint64_t rover = place("ROVER", "Alpha", 10, 10, 96);
  EXPECT_TRUE(deploy(rover));
  // Facing 128 becomes 128 * 256 = 32768 in the 16-bit form that the turn takes. The radio message
  // goes out although nothing has been converted yet.
  EXPECT_EQ(host_.log, (Log{fmt::format("turn {} 32768", rover), fmt::format("radio {} 3", rover)}));
  EXPECT_TRUE(match_->world().substrate.store.get(rover)->seldom->mcv_deploy_pending);
  EXPECT_TRUE(on(rover, 10, 10)) << "still standing";
  // A turn already running is not started again.
  host_.log.clear();
  host_.turning = true;
  EXPECT_TRUE(deploy(rover));
  EXPECT_EQ(host_.log, (Log{fmt::format("radio {} 3", rover)}));
  // Once it faces the deploy direction it deploys.
  match_->world().substrate.store.get_mut(rover)->body_facing.snap(128 << 8, 0);
  // The host still reports a running turn here, so it is the body's facing that lets the
  // conversion go ahead.
  EXPECT_TRUE(deploy(rover));
  EXPECT_TRUE(lifecycle::object_is_pending_delete(match_->world(), rover));
}

TEST_F(VehicleDeployTest, ABlockedSiteRefusesWithAGuardAndANoticeForAllButGatherers) {
  struct Case {
    std::string type;
    std::string owner;
    Log log;
  };
  // A computer house flushes the site before the refusal, at the building's origin (9, 9) rather
  // than at the vehicle's cell. The notice depends on the type: ROVER gets one for both houses,
  // HAULER does not.
  const std::vector<Case> cases = {
      {"ROVER", "Alpha", {"notice", "mission 1 5"}},
      {"HAULER", "Alpha", {"mission 1 5"}},
      {"ROVER", "Beta", {"flush 9 9", "notice", "mission 1 5"}},
  };
  for (const Case& c : cases) {
    start();
    host_.placeable = false;
    host_.log.clear();
    const std::uint64_t id = place(c.type, c.owner, 10, 10);
    // Throws away the messages captured while the match was built and the vehicle placed, so the
    // search below sees those of the deploy alone.
    test_log::capture().take();
    EXPECT_FALSE(deploy(id));
    Log expected;
    // The table is written before any object exists, so the 1 in its mission line is replaced by
    // the id the vehicle really received.
    for (const auto& line : c.log) expected.push_back(line == "mission 1 5" ? fmt::format("mission {} 5", id) : line);
    EXPECT_EQ(host_.log, expected) << c.type << " " << c.owner;
    const Log lines = test_log::capture().take_messages();
    EXPECT_NE(std::ranges::find(lines, "MCV deploy blocked at origin (9, 9)"), lines.end());
    EXPECT_TRUE(on(id, 10, 10)) << "its marks are back";
    // A refusal must not leave the vehicle waiting to deploy, unlike the turn test, where the same
    // flag is set.
    EXPECT_FALSE(match_->world().substrate.store.get(id)->seldom->mcv_deploy_pending);
  }
}

TEST_F(VehicleDeployTest, AnUndeployedUnitStandsByTheBuildingsSizeOrTheRefundIsPaid) {
  struct Case {
    std::string building;
    std::uint8_t entry;
    int x;
    int y;
    Log log;
  };
  // From a building on (10, 10) the 3x3 DEPOT puts its unit at (11, 11) and the 2x2 SHED at (10,
  // 10) itself. The entry answer 5 keeps the unit off the map and pays the refund instead. A
  // negative x selects that branch, the one that compares the log.
  const std::vector<Case> cases = {
      {"DEPOT", 0, 11, 11, {}},
      {"SHED", 0, 10, 10, {}},
      {"SHED", 5, -1, -1, {"credits 700"}},
  };
  for (const Case& c : cases) {
    start();
    Simulation& world = match_->world();
    const std::uint64_t building = place(c.building, "Alpha", 10, 10);
    host_.entry = c.entry;
    host_.log.clear();
    finish_undeploy(world, building, {}, context_, hosts(), host_);
    EXPECT_TRUE(lifecycle::object_is_pending_delete(world, building)) << c.building;
    // The unit is created and stored before its cell is tried, so the newest object is the unit
    // even when it could not be placed.
    const std::uint64_t unit = *newest();
    if (c.x < 0) {
      EXPECT_EQ(host_.log, c.log);
      EXPECT_TRUE(world.substrate.store.get(unit)->in_limbo()) << "left for its caller without the cleanup";
      continue;
    }
    EXPECT_TRUE(on(unit, c.x, c.y)) << c.building;
    EXPECT_FALSE(on(building, 10, 10)) << c.building;
  }
}

TEST_F(VehicleDeployTest, AnUndeploySaleStartsOnlyWhenTheChecksPass) {
  struct Case {
    std::string what;
    std::string building;
    std::string owner;
    bool by_policy;
    std::function<void(Simulation&, std::uint64_t)> set;
    bool started;
  };
  // A yard sold by command needs a human house and the redeploy option, and by policy it needs bit
  // 15 of the policy flags. Mission 18, the one a deploy queues for its new building, blocks the
  // sale.
  const std::vector<Case> cases = {
      {"a human's yard by command", "DEPOT", "Alpha", false, [](Simulation&, std::uint64_t) {}, true},
      {"a computer's yard by command", "DEPOT", "Beta", false, [](Simulation&, std::uint64_t) {}, false},
      {"a yard by policy without the policy bit", "DEPOT", "Beta", true, [](Simulation&, std::uint64_t) {}, false},
      {"a yard by policy with the bit", "DEPOT", "Beta", true,
       [](Simulation& w, std::uint64_t) { w.session.rule_policy.flags |= std::uint64_t{1} << 15; }, true},
      {"redeploy switched off", "DEPOT", "Alpha", false,
       [](Simulation& w, std::uint64_t) { w.session.game_options.mcv_redeploy = false; }, false},
      {"a building under construction", "SHED", "Beta", false,
       [](Simulation& w, std::uint64_t id) { w.substrate.store.get_mut(id)->mission.current = 18; }, false},
      {"any other undeploying building", "SHED", "Beta", false, [](Simulation&, std::uint64_t) {}, true},
  };
  for (const Case& c : cases) {
    start();
    Simulation& world = match_->world();
    const std::uint64_t building = place(c.building, c.owner, 10, 10);
    // Clears the current and the queued mission, so that what is left over from placement cannot
    // decide a case. The case's own change has to follow this, since one of them sets the current
    // mission.
    world.substrate.store.get_mut(building)->mission.current = -1;
    world.substrate.store.get_mut(building)->mission.queued = -1;
    c.set(world, building);
    host_.log.clear();
    EXPECT_EQ(undeploy_building(world, building, c.by_policy, match_->rules(), host_), c.started) << c.what;
    // A refused sale must leave no trace at all, hence the empty log.
    const Log expected = c.started ? Log{fmt::format("sell {} {}", building, c.by_policy ? 1 : 3)} : Log{};
    EXPECT_EQ(host_.log, expected) << c.what;
  }
}

}  // namespace
