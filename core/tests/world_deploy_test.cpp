// The deploy's and the type change's questions answered from a small
// match's world: the motion and turn, the foot marks, the site check over
// the open cells, the mission queue, the target setter, the limpets, the
// credits and the sound of a deploy; a whole deploy through them; and a
// live type change's record swap, house counts, turn rate and locomotor.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clear_field_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/match/match.h"
#include "sim/match/world_conversion.h"
#include "sim/match/world_deploy.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "sim/world_movers/movement_wiring.h"
#include "wall_field_builders.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using rules::object_type::ObjectCategory;
using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::combat::attack_target::TargetKind;
using sim::match::world_deploy::WorldDeploy;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace construction = sim::world::world_spawn::construction;
namespace lifecycle = sim::world::lifecycle;
namespace vehicle_deploy = sim::world::world_spawn::vehicle_deploy;
namespace type_conversion = sim::game_entity::type_conversion;

// The foundation code given to DEPOT. The whole-deploy test expects a rover in cell (10, 10) to
// leave the building's mark on (9, 9), one cell back on both axes.
constexpr std::uint8_t k3x3 = 6;

// Every cell admits a placement.
struct FreeEntry final : lifecycle::UnlimboEntryChecks {
  // Zero is the entry code that lets a placement go ahead. place() depends on it, since it expects
  // the object to come out Revealed wherever it is put.
  std::uint8_t aircraft_can_enter_cell(const Simulation&, std::uint64_t, std::uint16_t, std::uint16_t) const override {
    return 0;
  }
  util::Result<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, std::uint16_t,
                                            std::uint16_t) const override {
    return std::uint8_t{0};
  }
};

// Holds one match and the hosts built over it. A test first edits rules_ where it needs to and
// then calls start(), because SetUp builds the rules and the map but no match.
class WorldDeployTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,32,32\nLocalSize=0,0,32,32\nTheater=TEMPERATE\n" + clear_cells(32));
    rules_ = std::make_shared<rules::ruleset::RuleSet>();
    // The reference is used up before the next type is added, so nothing here depends on the
    // object list keeping its elements in place as it grows.
    auto& rover = wall_field::add_type(*rules_, ObjectCategory::Vehicle, "ROVER", 300, 8);
    rover.movement.locomotor = LocomotorKind::Drive;
    rover.combat.rot = 4;
    rover.deploys_into = "DEPOT";
    // SKIFF differs from ROVER in strength, turn rate and locomotor, so the type change test can
    // tell a swapped record from one left as it was.
    auto& skiff = wall_field::add_type(*rules_, ObjectCategory::Vehicle, "SKIFF", 200, 8);
    skiff.movement.locomotor = LocomotorKind::Hover;
    skiff.combat.rot = 5;
    // The third type added, so it sits at index 2 of the object list; the whole-deploy test edits
    // it through that index.
    auto& depot = wall_field::add_type(*rules_, ObjectCategory::Building, "DEPOT", 800, 0);
    depot.projected.foundation = k3x3;
    depot.building_services.construction_yard = true;
    wall_field::add_type(*rules_, ObjectCategory::Infantry, "SENTRY", 100, 4).movement.locomotor = LocomotorKind::Walk;
  }

  // The match with a human house "Alpha" holding 10 credits.
  void start() {
    // Some tests call start() again inside a loop. The old objects go in reverse order of their
    // making, because deploy_ was built over the services and the services over the world and the
    // inputs.
    deploy_.reset();
    services_.reset();
    inputs_.reset();
    match_.reset();
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    ASSERT_TRUE(built) << built.error().message();
    match_ = std::move(*built);
    Simulation& world = match_->world();
    const auto alpha = world.interner.intern("Alpha");
    // Registers the house just when the match has not made it already. The starting 10 credits are
    // what the later total of 710 rests on.
    if (!world.houses.contains(alpha)) {
      ASSERT_TRUE(world.houses.register_house(sim::house::HouseState::fresh(alpha, 0, std::nullopt, true, 10, 10)));
    }
    // Kept on the heap because the services are built over this object and it has to stay put for
    // as long as they live.
    inputs_ = std::make_unique<FrameInputs>(FrameInputs{match_->rules(), {}, 0, {}});
    services_ = std::make_unique<sim::world::movement_wiring::WorldModuleServices>(world, *inputs_, match_->movement());
    // The context points at the match's rules and at the services' mark host, so it is renewed
    // with every match; one kept from an earlier match would point at freed objects.
    context_ = lifecycle::UninitContext{.rules = &match_->rules(), .marks = &services_->foot_mark_host()};
    deploy_ = std::make_unique<WorldDeploy>(*services_);
  }

  // Takes an object the whole way onto the map: it is constructed for Alpha, stored in limbo under
  // a new id, and then brought out of limbo at its own position. The default facing of 128 is half
  // of the 256 steps in a circle.
  std::uint64_t place(std::string_view type, std::uint16_t x, std::uint16_t y, std::uint8_t facing = 128) {
    Simulation& world = match_->world();
    auto made =
        construction::construct_runtime_techno(world, type, world.interner.intern("Alpha"),
                                               {.cell_x = x, .cell_y = y, .z = 0, .facing = facing}, match_->rules());
    EXPECT_TRUE(made && made->has_value()) << type;
    // Copied out first, since the next statement moves the object into the store.
    const auto position = (**made).position;
    const std::uint64_t id = construction::store_spawned_limbo(world, std::move(**made));
    const lifecycle::UnlimboHosts hosts{.crush = nullptr, .entry = &entry_};
    const auto placed = lifecycle::unlimbo_constructed_parent(world, id, position, false, context_, hosts);
    EXPECT_TRUE(std::holds_alternative<lifecycle::Revealed>(placed.outcome)) << type;
    return id;
  }
  // Asks the occupancy grid and not the object's position, so it shows whether the foot marks are
  // down.
  bool on(std::uint64_t id, int x, int y) const {
    return match_->world().substrate.occupancy.contains_entity(x, y, id);
  }
  // The id must still be stored, as the pointer is followed unchecked. A deployed vehicle waiting
  // for deletion is looked up by id elsewhere, not through here.
  const sim::game_entity::GameEntity& object(std::uint64_t id) const {
    return *match_->world().substrate.store.get(id);
  }
  const rules::object_type::ObjectType& depot() const {
    return *match_->rules().object_in_category(static_cast<std::uint32_t>(ObjectCategory::Building), "DEPOT");
  }

  // Members are destroyed in reverse order of declaration, so deploy_ and the services go before
  // the inputs, the match and the rules they were built from.
  std::shared_ptr<rules::ruleset::RuleSet> rules_;
  std::unique_ptr<sim::match::Match> match_;
  std::unique_ptr<FrameInputs> inputs_;
  std::unique_ptr<sim::world::movement_wiring::WorldModuleServices> services_;
  FreeEntry entry_;
  lifecycle::UninitContext context_;
  std::unique_ptr<WorldDeploy> deploy_;
};

// Calls the deploy host's methods one by one, without running a deploy. The steps share one world,
// so later ones see what earlier ones left behind.
TEST_F(WorldDeployTest, TheWorldAnswersTheDeploysQuestions) {
  start();
  Simulation& world = match_->world();
  WorldDeploy& host = *deploy_;
  const std::uint64_t rover = place("ROVER", 10, 10);
  const std::uint64_t sentry = place("SENTRY", 20, 20);

  // Motion: a standing vehicle; a started turn moves it now.
  EXPECT_FALSE(host.is_moving(world, rover));
  EXPECT_FALSE(host.is_moving_now(world, rover));
  // The rover starts at facing 128, which is 0x8000 in sixteen bits, so 0x4000 is a quarter turn
  // away. The current facing reads as the new heading at once, while is_moving_now() still reports
  // the turn as under way.
  host.start_turn(world, rover, 0x4000);
  EXPECT_EQ(object(rover).body_facing.current, 0x4000);
  EXPECT_TRUE(host.is_moving_now(world, rover));
  EXPECT_FALSE(host.is_moving(world, rover)) << "turning is not moving";

  // Marks come off and go back on.
  host.lift_marks(world, rover);
  EXPECT_FALSE(on(rover, 10, 10));
  host.put_marks(world, rover);
  EXPECT_TRUE(on(rover, 10, 10));

  // The mission authority queues; the target setter sets and clears.
  host.queue_mission(world, rover, vehicle_deploy::kMissionGuard);
  EXPECT_EQ(object(rover).mission.queued, vehicle_deploy::kMissionGuard);
  host.assign_target(world, sentry, TargetKind{EntityTarget{rover}});
  EXPECT_EQ(object(sentry).attack_target.target, TargetKind{EntityTarget{rover}});
  host.assign_target(world, sentry, std::nullopt);
  EXPECT_EQ(object(sentry).attack_target.target, std::nullopt);

  // Limpets pass on; credits wrap onto the house and skip an unknown one.
  world.substrate.store.get_mut(rover)->seldom->limpets.attached = std::make_unique<sim::limpet::LimpetHouses>();
  world.substrate.store.get_mut(rover)->seldom->limpets.attached->houses.insert(world.interner.intern("Alpha"));
  host.carry_limpets(world, rover, sentry);
  // The equality also needs the rover to keep its own record: had it been moved out, the two would
  // differ.
  EXPECT_EQ(object(sentry).seldom->limpets, object(rover).seldom->limpets);
  // Alpha goes from 10 to 710. "Nobody" is a name without a house, and the second call must pass
  // it over without failing.
  host.add_credits(world, world.interner.intern("Alpha"), 700);
  host.add_credits(world, world.interner.intern("Nobody"), 700);
  EXPECT_EQ(world.houses.get(world.interner.intern("Alpha"))->economy.credits(), 710);

  // The sound: at the coordinate, or for the owner without a place.
  const std::size_t before = world.sound_events.events().size();
  // 0x0A80 is 10 * 256 + 0x80 and 0x0B40 is 11 * 256 + 0x40, which gives cell (10, 11) with
  // offsets 0x80 and 0x40. The height of 16 passes through unsplit.
  host.deploy_sound(world, "PLANTED", {0x0A80, 0x0B40, 16}, std::nullopt);
  host.deploy_sound(world, "PLANTED", {0x0A80, 0x0B40, 16}, world.interner.intern("Alpha"));
  const auto events = world.sound_events.events().subspan(before);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].sound, rules::sound_ini::SoundReference::by_name("PLANTED"));
  EXPECT_EQ((std::vector<std::int32_t>{events[0].cell_x, events[0].cell_y, events[0].offset_x, events[0].offset_y,
                                       events[0].height}),
            (std::vector<std::int32_t>{10, 11, 0x80, 0x40, 16}));
  EXPECT_EQ(events[0].audience, std::nullopt);
  ASSERT_TRUE(events[1].audience.has_value());
  EXPECT_EQ(events[1].audience->house, world.interner.intern("Alpha").value);

  // The unit's destination setter takes a cell on the map.
  EXPECT_TRUE(host.set_unit_destination(world, rover, TargetKind{CellTarget{14, 10}}));
}

TEST_F(WorldDeployTest, TheSiteCheckReadsTheOpenCells) {
  struct Case {
    const char* what;
    bool place_anywhere;
    // A depth above zero means the scenario is still being set up.
    std::uint32_t scenario_init;
    vehicle_deploy::Cell origin;
    bool placeable;
  };
  // At (9, 9) either the type's flag or the set-up depth is enough to allow the site, and without
  // both it is refused. Neither overrides a bad origin: (0, 0) fails during set-up, and x = -1
  // fails for a type placed anywhere.
  const std::vector<Case> cases = {
      {"an open cell is not known clear", false, 0, {9, 9}, false}, {"a type placed anywhere", true, 0, {9, 9}, true},
      {"during the scenario's set-up", false, 1, {9, 9}, true},     {"the origin cell (0, 0)", false, 1, {0, 0}, false},
      {"an origin off the map", true, 0, {-1, 9}, false},
  };
  for (const Case& c : cases) {
    start();
    Simulation& world = match_->world();
    // A copy, so the changed flag reaches the check through the argument and the shared rules stay
    // as they were.
    rules::object_type::ObjectType type = depot();
    type.behaviour.place_anywhere = c.place_anywhere;
    world.scenario_init_depth = c.scenario_init;
    EXPECT_EQ(deploy_->can_place_building_at(world, type, world.interner.intern("Alpha"), c.origin), c.placeable)
        << c.what;
  }
}

// With the open cells the site refuses (Guard queued, marks back); a type
// placed anywhere stands and the attacker follows the conversion.
TEST_F(WorldDeployTest, AVehicleDeploysThroughTheWorld) {
  for (const bool anywhere : {false, true}) {
    // Set before start(), which builds the match from these rules. It is written on both rounds
    // because rules_ outlives the match.
    rules_->objects[2].behaviour.place_anywhere = anywhere;
    start();
    Simulation& world = match_->world();
    const std::uint64_t rover = place("ROVER", 10, 10);
    const std::uint64_t sentry = place("SENTRY", 20, 20);
    // Set directly, so that the last check can show the deploy handing the sentry's aim from the
    // vehicle to the building.
    world.substrate.store.get_mut(sentry)->attack_target.target = EntityTarget{rover};
    const lifecycle::UnlimboHosts hosts{.crush = nullptr, .entry = &entry_};
    const bool deployed = vehicle_deploy::deploy_mcv(world, rover, {}, context_, hosts, *deploy_);
    EXPECT_EQ(deployed, anywhere);
    if (!anywhere) {
      EXPECT_EQ(object(rover).mission.queued, vehicle_deploy::kMissionGuard);
      EXPECT_TRUE(on(rover, 10, 10));
      continue;
    }
    // Ids rise as objects are made, so the highest one stored belongs to the building the deploy
    // has just created.
    const std::uint64_t building = world.substrate.store.keys_sorted().back();
    EXPECT_EQ(world.interner.name(object(building).type_ref), "DEPOT");
    EXPECT_TRUE(on(building, 9, 9));
    // The rover is not gone yet: it is marked for deletion and its removal comes later.
    EXPECT_TRUE(lifecycle::object_is_pending_delete(world, rover));
    EXPECT_EQ(object(building).mission.queued, vehicle_deploy::kMissionConstruction);
    EXPECT_EQ(object(sentry).attack_target.target, TargetKind{EntityTarget{building}});
  }
}

TEST_F(WorldDeployTest, ALiveVehicleChangesItsTypeThroughTheWorld) {
  start();
  Simulation& world = match_->world();
  const std::uint64_t rover = place("ROVER", 10, 10);
  // 150 of ROVER's 300 is half strength. The change keeps the ratio and not the number, so SKIFF's
  // 200 gives 100.
  world.substrate.store.get_mut(rover)->health.current = 150;
  const auto alpha = world.interner.intern("Alpha");
  // Cleared here so that finding it set at the end proves the type change asked for the recheck.
  world.houses.get_mut(alpha)->tech_recheck = false;
  sim::match::world_conversion::WorldConversion host(world, match_->rules());

  // An unknown type has to be refused before anything is written, which the name check after it
  // confirms.
  EXPECT_FALSE(
      type_conversion::convert_techno_type(world.substrate.store, rover, {"NONE", ObjectCategory::Vehicle}, host));
  EXPECT_EQ(world.interner.name(object(rover).type_ref), "ROVER") << "a type the rules lack changes nothing";

  ASSERT_TRUE(
      type_conversion::convert_techno_type(world.substrate.store, rover, {"SKIFF", ObjectCategory::Vehicle}, host));
  const auto& skiff = object(rover);
  EXPECT_EQ(world.interner.name(skiff.type_ref), "SKIFF");
  EXPECT_EQ(skiff.health.current, 100) << "half of the new strength";
  // The type's turn rate counts in steps of 256 a frame, so a rate of 5 becomes 1280. ROVER's rate
  // of 4 would have given 1024.
  EXPECT_EQ(skiff.body_facing.rot_per_frame, 5 * 256);
  ASSERT_TRUE(skiff.locomotor.has_value());
  EXPECT_EQ(skiff.locomotor->kind, LocomotorKind::Hover);
  const auto& house = *world.houses.get(alpha);
  // get() looks a name up without adding it, so both names must have been interned by now.
  const auto rover_name = *world.interner.get("ROVER");
  const auto skiff_name = *world.interner.get("SKIFF");
  // at() throws on a missing key, so the old type's entry must stay in the table with a count of 0
  // and not be erased.
  EXPECT_EQ(house.tracking.unit_types.at(rover_name), 0);
  EXPECT_EQ(house.tracking.unit_types.at(skiff_name), 1);
  EXPECT_EQ(house.tracking.active_unit_types.at(rover_name), 0);
  EXPECT_EQ(house.tracking.active_unit_types.at(skiff_name), 1);
  EXPECT_TRUE(house.tech_recheck);
}

}  // namespace
